// The cell properties dialog: its pages and the loading from the current cell.
#include "dialogs/ZoCellAttribForm.h"

#include "controls/ColorPicker.h"
#include "controls/FlatButtonEx.h"
#include "controls/FontComboBox.h"
#include "controls/LinePicker.h"
#include "controls/QeNumEdit.h"
#include "controls/RoundComboBox.h"
#include "foundation/GridCtrl.h"
#include "foundation/LengthUnits.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Builds the pages of the dialog in code and fills their controls from the sheet's current cell.
// The constructor makes all pages before it wires the signals, since the wiring needs the controls
// to exist. LoadCellAttributes then takes the sheet and its settings, hides the tabs that do not
// suit them, and passes parts of the cell to the smaller loading methods. Borders differ: they
// describe the whole selection and are asked for through the caller's range operations. Loading
// ends by resetting the attribute mask, so nothing entered there while the controls were being
// filled survives.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The box belongs to its parent widget, which deletes it. The name is read as Latin-1 and must
// stay plain ASCII, while the caption is UTF-8.
QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QCheckBox(U(caption), parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

// The glyph of a border toggle: a grey square with the position's line drawn black.
QPixmap PositionGlyph(int position) {
  QPixmap pix(16, 16);
  pix.fill(Qt::white);
  QPainter p(&pix);
  p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DotLine));
  // The frame runs from 1 to 14 in both directions, the same coordinates as the black lines below,
  // so each of these covers its grey counterpart. The grey parts must therefore be drawn first.
  p.drawRect(1, 1, 13, 13);
  p.drawLine(8, 1, 8, 14);
  p.drawLine(1, 8, 14, 8);
  p.setPen(QPen(Qt::black, 2));
  switch (position) {
    case lpTop: p.drawLine(1, 1, 14, 1); break;
    case lpInnerHorz: p.drawLine(1, 8, 14, 8); break;
    case lpBottom: p.drawLine(1, 14, 14, 14); break;
    case lpLeft: p.drawLine(1, 1, 1, 14); break;
    case lpInnerVert: p.drawLine(8, 1, 8, 14); break;
    case lpRight: p.drawLine(14, 1, 14, 14); break;
    default: break;
  }
  return pix;
}

}  // namespace

TZoCellAttribForm::TZoCellAttribForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(U("セルのプロパティ"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  cxCellAttrControl = new QTabWidget(this);
  cxCellAttrControl->setObjectName(QStringLiteral("cxCellAttrControl"));
  // The pages are made without a parent; addTab below hands them to the tab widget, which then
  // owns them. The order of the addTab calls is the order of the tabs.
  RoundPage = MakeRoundPage();
  DisplayPage = MakeDisplayPage();
  FontPage = MakeFontPage();
  LinesPage = MakeLinesPage();
  BackPage = MakeBackPage();
  OtherPage = MakeOtherPage();
  cxCellAttrControl->addTab(RoundPage, U(" ラウンド "));
  cxCellAttrControl->addTab(DisplayPage, U(" 表示 "));
  cxCellAttrControl->addTab(FontPage, U(" フォント "));
  cxCellAttrControl->addTab(LinesPage, U(" 罫線 "));
  cxCellAttrControl->addTab(BackPage, U(" 背景 "));
  cxCellAttrControl->addTab(OtherPage, U(" その他 "));

  OKBtn = new QPushButton(U("ＯＫ"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(U("キャンセル"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* all = new QVBoxLayout(this);
  all->addWidget(cxCellAttrControl);
  all->addLayout(buttons);
  // Stands last because by now every page and both buttons have been created.
  Connect();
}

QWidget* TZoCellAttribForm::MakeRoundPage() {
  auto* page = new QWidget;
  RoundComboBox = new TRoundCombBoxEx(page);
  RoundComboBox->setObjectName(QStringLiteral("RoundComboBox"));
  RoundGroup = new QGroupBox(U(" 端数処理 "), page);
  // The three buttons share the group box as parent, and Qt lets only one radio button per parent
  // be checked, so no button group is needed.
  RoundBtn = new QRadioButton(U(" 四捨五入"), RoundGroup);
  RoundUpBtn = new QRadioButton(U(" 切り上げ"), RoundGroup);
  RoundDownBtn = new QRadioButton(U(" 切り捨て"), RoundGroup);
  RoundBtn->setObjectName(QStringLiteral("RoundBtn"));
  RoundUpBtn->setObjectName(QStringLiteral("RoundUpBtn"));
  RoundDownBtn->setObjectName(QStringLiteral("RoundDownBtn"));
  auto* methods = new QVBoxLayout(RoundGroup);
  methods->addWidget(RoundBtn);
  methods->addWidget(RoundUpBtn);
  methods->addWidget(RoundDownBtn);
  auto* layout = new QFormLayout(page);
  layout->addRow(U("有効桁数"), RoundComboBox);
  layout->addRow(RoundGroup);
  return page;
}

QWidget* TZoCellAttribForm::MakeDisplayPage() {
  auto* page = new QWidget;
  FormatComboBox = new QComboBox(page);
  FormatComboBox->setObjectName(QStringLiteral("FormatComboBox"));
  FormatComboBox->setEditable(true);
  // A format typed by the user stays in the edit field and is not added to the list, which holds
  // the formats of the sheet's pool.
  FormatComboBox->setInsertPolicy(QComboBox::NoInsert);
  HorzComboBox = new QComboBox(page);
  HorzComboBox->setObjectName(QStringLiteral("HorzComboBox"));
  // The position of an entry is its meaning: LoadDisplay selects by the index from HorzChoiceOf
  // and passes that index to IndentAllowed. Reordering the texts would show the wrong alignment.
  HorzComboBox->addItems({U("標準"), U("左詰め"), U("中央揃え"), U("右詰め"), U("文字のみ中央揃え")});
  VertComboBox = new QComboBox(page);
  VertComboBox->setObjectName(QStringLiteral("VertComboBox"));
  // Here too the order is fixed, by the index that VertChoiceOf returns.
  VertComboBox->addItems({U("上詰め"), U("中央揃え"), U("下詰め")});
  IndentEdit = new TQeNumEdit(page);
  IndentEdit->setObjectName(QStringLiteral("IndentEdit"));
  IndentEdit->SetComma(false);
  IndentEdit->SetMinus(false);
  // Sets up whole millimetres of two digits; LoadCellAttributes changes mark and digits when the
  // system uses inches.
  IndentEdit->SetIntegerLength(2);
  IndentEdit->SetDecimalLength(0);
  IndentEdit->SetRightMark(" mm");
  IndentEdit->setMinimumWidth(80);

  auto* calcGroup = new QGroupBox(U(" 再計算時の表示形式"), page);
  CalcCheckBox = Check(calcGroup, "CalcCheckBox", " チェックを行う");
  (new QVBoxLayout(calcGroup))->addWidget(CalcCheckBox);
  auto* cellGroup = new QGroupBox(U(" セル "), page);
  HideCheckBox = Check(cellGroup, "HideCheckBox", " セル非表示");
  ZeroHideCheckBox = Check(cellGroup, "ZeroHideCheckBox", " ゼロ(0)非表示");
  InCellCheckBox = Check(cellGroup, "InCellCheckBox", " セル内表示");
  SpinCheckBox = Check(cellGroup, "SpinCheckBox", " ワードブレイク");
  // Starts disabled because word break is offered only together with display within the cell;
  // LoadDisplay enables it when the cell has biShrink.
  SpinCheckBox->setEnabled(false);
  LockCheckBox = Check(cellGroup, "LockCheckBox", " 入力保護");
  auto* cells = new QGridLayout(cellGroup);
  cells->addWidget(HideCheckBox, 0, 0);
  cells->addWidget(ZeroHideCheckBox, 0, 1);
  cells->addWidget(InCellCheckBox, 1, 0);
  cells->addWidget(SpinCheckBox, 1, 1);
  cells->addWidget(LockCheckBox, 2, 0);

  auto* form = new QFormLayout;
  form->addRow(U("表示形式"), FormatComboBox);
  form->addRow(U("横位置"), HorzComboBox);
  form->addRow(U("縦位置"), VertComboBox);
  form->addRow(U("インデント"), IndentEdit);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(form);
  layout->addWidget(calcGroup);
  layout->addWidget(cellGroup);
  layout->addStretch(1);
  return page;
}

QWidget* TZoCellAttribForm::MakeFontPage() {
  auto* page = new QWidget;
  FontComboBox = new TFontComboBoxRx(page);
  FontComboBox->setObjectName(QStringLiteral("FontComboBox"));
  FontSizeComboBox = new TFontSizeComboBoxRx(page);
  FontSizeComboBox->setObjectName(QStringLiteral("FontSizeComboBox"));
  FontColorComboBox = new TColorComboBoxEx(page);
  FontColorComboBox->setObjectName(QStringLiteral("FontColorComboBox"));
  FontColorComboBox->SetSelection(ColorSet({csSystemJ, csCustom}));
  FontColorComboBox->SetDefaultColor(clBlack);
  auto* styleGroup = new QGroupBox(U(" スタイル "), page);
  BoldCheckBox = Check(styleGroup, "BoldCheckBox", "  太字");
  ItalicCheckBox = Check(styleGroup, "ItalicCheckBox", "  斜体");
  UnderCheckBox = Check(styleGroup, "UnderCheckBox", "  下線");
  StrikeOutCheckBox = Check(styleGroup, "StrikeOutCheckBox", "  取り消し線");
  auto* styles = new QVBoxLayout(styleGroup);
  for (QCheckBox* b : {BoldCheckBox, ItalicCheckBox, UnderCheckBox, StrikeOutCheckBox}) styles->addWidget(b);
  FontSamplePanel = new QLabel(QStringLiteral("AaBbYyZz"), page);
  FontSamplePanel->setObjectName(QStringLiteral("FontSamplePanel"));
  FontSamplePanel->setAlignment(Qt::AlignCenter);
  FontSamplePanel->setFrameShape(QFrame::Panel);
  FontSamplePanel->setFrameShadow(QFrame::Sunken);
  FontSamplePanel->setMinimumSize(200, 60);
  // Without this the label would not paint its background, and the white set in the palette would
  // have no effect.
  FontSamplePanel->setAutoFillBackground(true);
  QPalette pal = FontSamplePanel->palette();
  pal.setColor(QPalette::Window, Qt::white);
  FontSamplePanel->setPalette(pal);

  auto* form = new QFormLayout;
  form->addRow(U("フォント名"), FontComboBox);
  form->addRow(U("サイズ"), FontSizeComboBox);
  form->addRow(U("色"), FontColorComboBox);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(form);
  layout->addWidget(styleGroup);
  layout->addWidget(FontSamplePanel);
  return page;
}

QWidget* TZoCellAttribForm::MakeLinesPage() {
  auto* page = new QWidget;
  StyleLineBox = new TSelLineBox(page);
  StyleLineBox->setObjectName(QStringLiteral("StyleLineBox"));
  StyleLineBox->setFixedSize(60, 128);
  LineColorComboBox = new TColorComboBoxEx(page);
  LineColorComboBox->setObjectName(QStringLiteral("LineColorComboBox"));
  LineColorComboBox->SetSelection(ColorSet({csSystemJ, csCustom}));
  LineColorComboBox->SetDefaultColor(clBlack);
  LineColorComboBox->SetColorValue(clBlack);
  LinesNoBtn = new QPushButton(U("なし"), page);
  LinesOutBtn = new QPushButton(U("外枠"), page);
  LinesInBtn = new QPushButton(U("内側"), page);
  LinesAllBtn = new QPushButton(U("全て"), page);
  LinesNoBtn->setObjectName(QStringLiteral("LinesNoBtn"));
  LinesOutBtn->setObjectName(QStringLiteral("LinesOutBtn"));
  LinesInBtn->setObjectName(QStringLiteral("LinesInBtn"));
  LinesAllBtn->setObjectName(QStringLiteral("LinesAllBtn"));
  // The names must follow the numeric order of the lp positions, because the same index picks the
  // name, the glyph and the slot in lineButtons_.
  static const char* const names[6] = {"LinesHorzTop", "LinesHorzMid", "LinesHorzBottom",
                                       "LinesVertLeft", "LinesVertMid", "LinesVertRight"};
  for (int i = 0; i < 6; ++i) {
    auto* b = new TFlatButtonEx(page);
    b->setObjectName(QString::fromLatin1(names[i]));
    b->SetDownUsed(true);
    b->SetGlyph(PositionGlyph(i));
    b->setFixedSize(26, 26);
    lineButtons_[static_cast<std::size_t>(i)] = b;
  }
  // These members are second names for the buttons in the array, not further widgets. LoadBorders
  // resets through the array and enables the two inner ones by name.
  LinesHorzTop = lineButtons_[lpTop];
  LinesHorzMid = lineButtons_[lpInnerHorz];
  LinesHorzBottom = lineButtons_[lpBottom];
  LinesVertLeft = lineButtons_[lpLeft];
  LinesVertMid = lineButtons_[lpInnerVert];
  LinesVertRight = lineButtons_[lpRight];
  LinesPaintBox = new TLinesPaintBox(this);
  // The box is constructed with the form and then moved to the page, so that it lies within this
  // tab and is hidden and shown with it.
  LinesPaintBox->setParent(page);
  LinesPaintBox->setObjectName(QStringLiteral("LinesPaintBox"));
  LinesPaintBox->setFixedSize(150, 110);

  auto* presets = new QHBoxLayout;
  for (QPushButton* b : {LinesNoBtn, LinesOutBtn, LinesInBtn, LinesAllBtn}) presets->addWidget(b);
  // The toggles of the horizontal positions stand left of the preview, the vertical ones below.
  auto* horz = new QVBoxLayout;
  horz->setContentsMargins(0, 0, 0, 0);
  horz->addWidget(LinesHorzTop);
  horz->addStretch(1);
  horz->addWidget(LinesHorzMid);
  horz->addStretch(1);
  horz->addWidget(LinesHorzBottom);
  auto* horzBox = new QWidget(page);
  horzBox->setLayout(horz);
  // The column is a little taller than the preview, 110 + 8 = 118 pixels, and the stretches
  // between the buttons push them to its top, middle and bottom, beside the lines they switch. A
  // new preview height carries over by itself.
  horzBox->setFixedHeight(LinesPaintBox->height() + 8);
  auto* vert = new QHBoxLayout;
  vert->addWidget(LinesVertLeft);
  vert->addStretch(1);
  vert->addWidget(LinesVertMid);
  vert->addStretch(1);
  vert->addWidget(LinesVertRight);
  auto* column = new QVBoxLayout;
  column->addWidget(LinesPaintBox);
  column->addLayout(vert);
  auto* preview = new QHBoxLayout;
  preview->addWidget(horzBox, 0, Qt::AlignTop);
  preview->addLayout(column);
  preview->addStretch(1);
  auto* left = new QVBoxLayout;
  left->addLayout(presets);
  left->addLayout(preview);
  left->addStretch(1);
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel(U("線のスタイル"), page));
  right->addWidget(StyleLineBox);
  right->addWidget(new QLabel(U("色"), page));
  right->addWidget(LineColorComboBox);
  right->addStretch(1);
  auto* layout = new QHBoxLayout(page);
  layout->addLayout(left, 1);
  layout->addLayout(right);
  return page;
}

QWidget* TZoCellAttribForm::MakeBackPage() {
  auto* page = new QWidget;
  BackColorComboBox = new TColorComboBoxEx(page);
  BackColorComboBox->setObjectName(QStringLiteral("BackColorComboBox"));
  BackColorComboBox->SetSelection(ColorSet({csSystemJ, csCustom}));
  BackColorComboBox->SetDefaultColor(clWhite);
  BackStyleComboBox = new TColorStyleComboBoxEx(page);
  BackStyleComboBox->setObjectName(QStringLiteral("BackStyleComboBox"));
  BackStyleColorComboBox = new TColorComboBoxEx(page);
  BackStyleColorComboBox->setObjectName(QStringLiteral("BackStyleColorComboBox"));
  BackStyleColorComboBox->SetSelection(ColorSet({csSystemJ, csCustom}));
  // The hatch is kept in the form but not offered.
  for (QWidget* w : {static_cast<QWidget*>(BackStyleComboBox), static_cast<QWidget*>(BackStyleColorComboBox)}) {
    // An explicit hide lasts when the page is shown, whereas child widgets that were never hidden
    // appear together with their parent.
    w->setVisible(false);
    w->setEnabled(false);
  }
  auto* layout = new QFormLayout(page);
  layout->addRow(U("背景色"), BackColorComboBox);
  layout->addRow(BackStyleComboBox);
  layout->addRow(BackStyleColorComboBox);
  return page;
}

// The tab for this page is shown in draw mode 3 only, and the boxes are loaded from the cell's
// option bits in that mode alone.
QWidget* TZoCellAttribForm::MakeOtherPage() {
  auto* page = new QWidget;
  auto* group = new QGroupBox(U(" オプション "), page);
  PrSumHideCheckBox = Check(group, "PrSumHideCheckBox", " ページ計・シート計を印刷しない");
  PrRoundHideCheckBox = Check(group, "PrRoundHideCheckBox", " 改め計を印刷しない");
  InpImeCheckBox = Check(group, "InpImeCheckBox", " かな漢字変換の起動");
  auto* options = new QVBoxLayout(group);
  for (QCheckBox* b : {PrSumHideCheckBox, PrRoundHideCheckBox, InpImeCheckBox}) options->addWidget(b);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(group);
  layout->addStretch(1);
  return page;
}

// ---- loading ----

void TZoCellAttribForm::LoadCellAttributes(TSpreadSheet* sheet, int drawMode, bool lines, bool inch,
                                           const TRangeOps& ops) {
  // The fields are set before any loading, since LoadDisplay reads inch_ and LoadBorders reads
  // sheet_ and ops_.
  sheet_ = sheet;
  drawMode_ = drawMode;
  linesShown_ = lines;
  inch_ = inch;
  ops_ = ops;
  // Tabs are looked up by page, so the calls stay right if the order of the tabs changes.
  cxCellAttrControl->setTabVisible(cxCellAttrControl->indexOf(RoundPage), drawMode == 1);
  cxCellAttrControl->setTabVisible(cxCellAttrControl->indexOf(OtherPage), drawMode == 3);
  cxCellAttrControl->setTabVisible(cxCellAttrControl->indexOf(LinesPage), lines);
  // The page chosen here is one that was not just hidden: the rounding page is visible in draw
  // mode 1, and the display page is not hidden by these calls.
  cxCellAttrControl->setCurrentWidget(drawMode == 1 ? RoundPage : DisplayPage);
  // There is no branch back to millimetres; that case relies on the settings from MakeDisplayPage.
  if (inch) {
    IndentEdit->SetRightMark(" in");
    IndentEdit->SetIntegerLength(1);
    IndentEdit->SetDecimalLength(1);
  }
  // Without a sheet or its pool the controls keep their initial state, but the mask is still reset
  // and the focus set.
  if (sheet && sheet->GridCtrl()) {
    const TGridCtrl& pool = *sheet->GridCtrl();
    // The values come from the current cell even when many are selected. The view is kept in a
    // variable because cell is a reference obtained through it and is read down to the end of the
    // block.
    const TssCellView view = sheet->GetCell(sheet->CurrentRecord(), sheet->CurrentRealCol());
    const TssCell& cell = *view;
    if (drawMode == 1) LoadRounding(cell.RoundCode);
    // Emptying the list first keeps a second load from doubling the formats. The list must also be
    // filled before LoadDisplay, because the first item added to an empty combo box becomes
    // current and would replace the cell's format text.
    FormatComboBox->clear();
    for (const std::string& f : pool.FormatList()) FormatComboBox->addItem(vela::SjisToQString(f));
    LoadDisplay(cell.GetJustification(), cell.GetIndent(), cell.GetBitInfo(), cell.GetFormatText());
    LoadFont(cell.GetFontName(), cell.GetFontSize(), cell.GetTextColor(), cell.GetFontStyle());
    if (lines) LoadBorders();
    // GetBackground fills these by reference; white and silver apply if it leaves them unchanged.
    TColor back = clWhite, styleColor = clSilver;
    std::uint8_t backStyle = 0;
    cell.GetBackground(back, styleColor, backStyle);
    BackColorComboBox->SetColorValue(back);
    BackStyleComboBox->SetPattern(backStyle);
    BackStyleComboBox->SetGroundColor(back);
    BackStyleComboBox->SetLineColor(styleColor);
    BackStyleColorComboBox->SetColorValue(styleColor);
    if (drawMode == 3) {
      // Each option is one bit: a value of 0x06 ticks both print boxes and leaves the input box
      // clear.
      PrSumHideCheckBox->setChecked(cell.Options & 0x02);
      PrRoundHideCheckBox->setChecked(cell.Options & 0x04);
      InpImeCheckBox->setChecked(cell.Options & 0x01);
    }
  }
  // Has to follow the loading above: the mask selects what a range change applies, and values
  // merely loaded must not count as chosen.
  mask_ = InitAttribMask();
  if (drawMode == 1) {
    // The focus goes to the first field of the page selected above, since a control on another tab
    // could not show it.
    RoundComboBox->setFocus();
  } else {
    FormatComboBox->setFocus();
  }
}

// One code holds both the digit position and the method, and the two helpers take it apart. Code 0
// means no rounding: the position box still gets its value, but on a fresh form no method is
// checked and the group is disabled.
void TZoCellAttribForm::LoadRounding(int code) {
  RoundComboBox->SetRoundCode(RoundPositionOf(code));
  const int method = RoundMethodOf(code);
  RoundBtn->setChecked(code != 0 && method == 1);
  RoundUpBtn->setChecked(code != 0 && method == 2);
  RoundDownBtn->setChecked(code != 0 && method == 3);
  SetRoundMethodEnabled(code != 0);
}

void TZoCellAttribForm::SetRoundMethodEnabled(bool on) {
  RoundGroup->setEnabled(on);
  for (QRadioButton* b : {RoundBtn, RoundUpBtn, RoundDownBtn}) b->setEnabled(on);
}

void TZoCellAttribForm::LoadDisplay(int justify, int indent, int bitInfo, const std::string& formatText) {
  FormatComboBox->setEditText(vela::SjisToQString(formatText));
  // One justify value carries both directions, and each helper picks out its own part.
  HorzComboBox->setCurrentIndex(HorzChoiceOf(justify));
  VertComboBox->setCurrentIndex(VertChoiceOf(justify));
  IndentEdit->SetText(MmmToShortText(indent, inch_));
  // Reads the index just set, so it must come after the horizontal choice.
  IndentEdit->setEnabled(IndentAllowed(HorzComboBox->currentIndex()));
  // The stored bit has the opposite sense: biNoFormatCheck set means the box is not ticked.
  CalcCheckBox->setChecked(!(bitInfo & biNoFormatCheck));
  ZeroHideCheckBox->setChecked(bitInfo & biZeroHidden);
  HideCheckBox->setChecked(bitInfo & biHidden);
  // A hidden cell shows nothing, so hiding zeros has no separate effect; the box is disabled but
  // its tick still shows the stored bit.
  ZeroHideCheckBox->setEnabled(!(bitInfo & biHidden));
  SpinCheckBox->setChecked(bitInfo & biWordBreak);
  InCellCheckBox->setChecked(bitInfo & biShrink);
  SpinCheckBox->setEnabled(bitInfo & biShrink);
  LockCheckBox->setChecked(bitInfo & biProtected);
}

void TZoCellAttribForm::LoadFont(const std::string& name, int size, TColor color, int style) {
  FontComboBox->SetFontName(name);
  // The size box gets the font name as well as the size, so it must be loaded again when the font
  // changes.
  FontSizeComboBox->SetNameAndSize(name, size);
  FontColorComboBox->SetColorValue(color);
  // The style is a sum of bits: 5 is 1 + 4, bold and underlined.
  BoldCheckBox->setChecked(style & 1);
  ItalicCheckBox->setChecked(style & 2);
  UnderCheckBox->setChecked(style & 4);
  StrikeOutCheckBox->setChecked(style & 8);
  // Comes last so that the sample is drawn from the values just loaded.
  UpdateFontSample();
}

void TZoCellAttribForm::LoadBorders() {
  // Clears what an earlier load left behind, because the loop below handles only lines with a code
  // other than 0 and would leave old ones standing.
  for (int i = 0; i < 6; ++i) {
    lines_[static_cast<std::size_t>(i)] = {};
    lineButtons_[static_cast<std::size_t>(i)]->setEnabled(true);
    lineButtons_[static_cast<std::size_t>(i)]->SetDown(false);
  }
  const TGridRect sel = sheet_->GetSelection();
  std::uint8_t can = 0;
  TRangeLineRecord found;
  // Gives the record defined values for the case in which no range operation is set and nothing
  // else fills it.
  InitRangeLines(found);
  if (ops_.GetRangeLines) {
    ops_.GetRangeLines(*sheet_, sel, can, found);
  } else {
    // Without the sheet's answer only the shape of the selection is known.
    can = 0xF0 | (sel.Bottom > sel.Top ? 0x0A : 0) | (sel.Right > sel.Left ? 0x05 : 0);
  }
  // For three rows of a single column the fallback gives 0xF0 | 0x0A = 0xFA: the inner horizontal
  // toggle stays enabled and the inner vertical one is switched off.
  LinesHorzMid->setEnabled(can & 0x0A);
  LinesVertMid->setEnabled(can & 0x05);
  const struct {
    int Position;
    std::uint8_t Code;
    TColor Color;
  } order[6] = {{lpLeft, found.left, static_cast<TColor>(found.leftColor)},
                {lpTop, found.top, static_cast<TColor>(found.topColor)},
                {lpRight, found.right, static_cast<TColor>(found.rightColor)},
                {lpBottom, found.bottom, static_cast<TColor>(found.bottomColor)},
                {lpInnerVert, found.innerVert, static_cast<TColor>(found.innerVertColor)},
                {lpInnerHorz, found.innerHorz, static_cast<TColor>(found.innerHorzColor)}};
  bool styleChosen = false;
  // The order of the array decides which line sets the style and colour pickers: the first one
  // with a code. If left has none and top has one, top sets them and later lines do not change
  // them. With no lines at all the pickers stay as they are.
  for (const auto& o : order) {
    if (o.Code != 0) SetLine(o.Position, o.Code, o.Color);
    if (o.Code != 0 && !styleChosen) {
      StyleLineBox->SetLineCode(o.Code);
      StyleLineBox->SetLineColor(o.Color);
      LineColorComboBox->SetColorValue(o.Color);
      styleChosen = true;
    }
  }
  // Asks for one repaint after all six positions are settled, which also covers a selection where
  // every line was cleared.
  LinesPaintBox->update();
}
