// The cell-format toolbar, its palettes and the cell-edit box (dialogs/CellFormatBars.h).
#include "dialogs/CellFormatBars.h"

#include "controls/CellEditBox.h"
#include "controls/Colors.h"
#include "controls/FontComboBox.h"
#include "foundation/AttribList.h"
#include "foundation/NumberText.h"
#include "foundation/Rects.h"
#include "grid/InplaceEdit.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDockWidget>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace {

// Clicks on the toolbar and the two palettes end in SetRange calls on the selection of the sheet
// that Target() gives. The other way round, ShowCellFormat and ShowCellText load the controls from
// a cell, and styleLocked_ keeps the style and alignment buttons from writing while no format is
// shown. colorTarget_ says what the colour palette sets (0 text, 1 background, 2 lines) and
// colorIndex_ remembers a colour for each. Typing in the cell-edit box is mirrored into the
// sheet's in-place editor, while Enter and Esc go out through EditKey.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QToolButton* MakeButton(QWidget* parent, const char* name, const char* hint, bool checkable) {
  auto* b = new QToolButton(parent);
  // The name is more than a label: JustificationBtnClick tells its buttons apart by it.
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(U(hint));
  b->setStatusTip(U(hint));
  b->setCheckable(checkable);
  b->setAutoRaise(true);
  return b;
}

QToolButton* MakeArrow(QWidget* parent, const char* name) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setArrowType(Qt::DownArrow);
  b->setAutoRaise(true);
  b->setFixedWidth(13);
  return b;
}

QIcon LetterIcon(const QString& letter, int fontFlags) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  QFont f(QStringLiteral("Serif"));
  f.setPixelSize(14);
  // The bits are those of the cell attribute's FontStyle: 1 bold, 2 italic, 4 underline, so 3
  // would draw a bold italic letter.
  f.setBold(fontFlags & 1);
  f.setItalic(fontFlags & 2);
  f.setUnderline(fontFlags & 4);
  p.setFont(f);
  p.drawText(pm.rect(), Qt::AlignCenter, letter);
  return QIcon(pm);
}

QIcon JustifyIcon(int how) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(Qt::black);
  const int widths[4] = {12, 8, 12, 8};
  for (int i = 0; i < 4; ++i) {
    const int w = widths[i];
    // how uses the alignment codes: 1 left, 2 centre, otherwise right. Only the 8-pixel lines
    // move, to x 2..9, 4..11 or 6..13; the 12-pixel lines span 2..13 in all three.
    const int x = how == 1 ? 2 : how == 2 ? (16 - w) / 2 : 14 - w;
    p.drawLine(x, 3 + i * 3, x + w - 1, 3 + i * 3);
  }
  return QIcon(pm);
}

// A glyph with a colour bar under it: "A" for text, a bucket-like square for the background.
QIcon ColourButtonIcon(bool text, TColor colour) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  if (text) {
    QFont f(QStringLiteral("Sans"));
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 12), Qt::AlignCenter, QStringLiteral("A"));
  } else {
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(3, 1, 9, 9);
    p.drawLine(3, 5, 12, 5);
  }
  // The bar takes rows 12 to 14, which is why the glyphs above stay within the first twelve rows.
  p.fillRect(1, 12, 14, 3, ToQColor(colour));
  return QIcon(pm);
}

void DrawPresetLine(QPainter& p, int code, QPoint a, QPoint b) {
  // A code not tested below keeps this plain one-pixel solid pen.
  QPen pen(Qt::black);
  if (code == lcDots) pen.setStyle(Qt::DotLine);
  if (code == lcThick3) pen.setWidth(2);
  p.setPen(pen);
  p.drawLine(a, b);
  if (code == lcDouble) {
    // The second stroke lies two pixels to the left of a vertical line or above a horizontal one:
    // an edge at x 13 gets its twin at x 11, one at x 2 at x 0, still inside the icon.
    const QPoint shift = a.x() == b.x() ? QPoint(-2, 0) : QPoint(0, -2);
    p.drawLine(a + shift, b + shift);
  }
}

}  // namespace

QIcon ColourIcon(std::uint32_t bgr) {
  QPixmap pm(14, 14);
  pm.fill(ToQColor(bgr));
  QPainter p(&pm);
  p.setPen(Qt::gray);
  // An outline drawn with a one-pixel pen covers one pixel more than the size given, so 13 frames
  // all 14 pixels.
  p.drawRect(0, 0, 13, 13);
  return QIcon(pm);
}

QIcon LinePresetIcon(int preset) {
  QPixmap pm(16, 16);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setPen(QPen(QColor(200, 200, 200), 1, Qt::DotLine));
  p.drawRect(2, 2, 11, 11);
  p.drawLine(8, 2, 8, 13);
  p.drawLine(2, 8, 13, 8);
  // ApplyLineStyle takes its edges from the same function, so the picture on a button matches what
  // the button does. Colour 0 is enough here because the strokes are drawn in black.
  const TBorderPreset b = BorderPresetToEdges(preset, 0);
  const TRangeLineRecord& l = b.Lines;
  // An edge is stroked only if the preset includes it and gives it a line code; otherwise the grey
  // dotted guide stays visible.
  if (b.Mask & emOuterLeft && l.left) DrawPresetLine(p, l.left, {2, 2}, {2, 13});
  if (b.Mask & emOuterTop && l.top) DrawPresetLine(p, l.top, {2, 2}, {13, 2});
  if (b.Mask & emOuterRight && l.right) DrawPresetLine(p, l.right, {13, 2}, {13, 13});
  if (b.Mask & emOuterBottom && l.bottom) DrawPresetLine(p, l.bottom, {2, 13}, {13, 13});
  if (b.Mask & emInnerTop && l.innerHorz) DrawPresetLine(p, l.innerHorz, {2, 8}, {13, 8});
  if (b.Mask & emInnerLeft && l.innerVert) DrawPresetLine(p, l.innerVert, {8, 2}, {8, 13});
  if (preset == 0) {
    p.setPen(QPen(Qt::red, 1));
    p.drawLine(3, 12, 12, 3);  // "no lines"
  }
  return QIcon(pm);
}

// colorTarget and colorIndex are kept as references, so the caller's variables must outlive this
// object, and a change on either side is seen by both.
TCellFormatBars::TCellFormatBars(QMainWindow* host, std::int32_t& colorTarget, std::int32_t (&colorIndex)[3])
    : QObject(host), host_(host), colorTarget_(colorTarget), colorIndex_(colorIndex) {
  // The order matters: BuildPalettes ends by setting the icon of a button made by
  // BuildCellToolbar, and DisableAll touches widgets of all three steps.
  BuildCellToolbar();
  BuildPalettes();
  BuildEditBoxes();
  DisableAll();
}

void TCellFormatBars::BuildCellToolbar() {
  CellToolbar = new QToolBar(U("ｾﾙ書式"), host_);
  CellToolbar->setObjectName(QStringLiteral("CellToolbar"));
  CellToolbar->setFloatable(false);
  FontNameBox = new TFontComboBoxEx(CellToolbar);
  FontNameBox->setObjectName(QStringLiteral("FontNameBox"));
  FontNameBox->setToolTip(U("フォント"));
  FontNameBox->SetSorted(true);
  FontNameBox->setMaxVisibleItems(30);
  FontNameBox->setMinimumWidth(150);
  FontNameBox->RebuildList();
  FontSizeBox = new TFontSizeComboBoxEx(CellToolbar);
  FontSizeBox->setObjectName(QStringLiteral("FontSizeBox"));
  FontSizeBox->setToolTip(U("フォントサイズ"));
  FontSizeBox->setMaxVisibleItems(30);
  FontSizeBox->setMinimumWidth(48);
  FontSizeBox->SetNameAndSize(DefaultFontFace(), 10);
  CellToolbar->addWidget(FontNameBox);
  CellToolbar->addWidget(FontSizeBox);
  CellToolbar->addSeparator();
  BoldBtn = MakeButton(CellToolbar, "BoldBtn", "太字", true);
  ItalicBtn = MakeButton(CellToolbar, "ItalicBtn", "斜体", true);
  UnderBtn = MakeButton(CellToolbar, "UnderBtn", "下線", true);
  BoldBtn->setIcon(LetterIcon(QStringLiteral("B"), 1));
  ItalicBtn->setIcon(LetterIcon(QStringLiteral("I"), 2));
  UnderBtn->setIcon(LetterIcon(QStringLiteral("U"), 4));
  for (QToolButton* b : {BoldBtn, ItalicBtn, UnderBtn}) {
    CellToolbar->addWidget(b);
    // The clicked signal comes from the user and not from setChecked, so ShowCellFormat can set
    // the buttons without changing the sheet.
    connect(b, &QToolButton::clicked, this, [this] { FontStyleBtnClick(); });
  }
  CellToolbar->addSeparator();
  LeftBtn = MakeButton(CellToolbar, "LeftBtn", "左詰め", true);
  CenterBtn = MakeButton(CellToolbar, "CenterBtn", "中央揃え", true);
  RightBtn = MakeButton(CellToolbar, "RightBtn", "右詰め", true);
  // Counts 1, 2, 3 along the list, so the order of the buttons must stay left, centre, right.
  int how = 1;
  for (QToolButton* b : {LeftBtn, CenterBtn, RightBtn}) {
    b->setIcon(JustifyIcon(how++));
    CellToolbar->addWidget(b);
    connect(b, &QToolButton::clicked, this, [this, b] { JustificationBtnClick(b); });
  }
  CellToolbar->addSeparator();
  TextColorBtn = MakeButton(CellToolbar, "TextColorBtn", "文字色", false);
  TextColorDrop = MakeArrow(CellToolbar, "TextColorDrop");
  BackColorBtn = MakeButton(CellToolbar, "BackColorBtn", "背景色", false);
  BackColorDrop = MakeArrow(CellToolbar, "BackColorDrop");
  LineDrawBtn = MakeButton(CellToolbar, "LineDrawBtn", "罫線", false);
  LineDrawDrop = MakeArrow(CellToolbar, "LineDrawDrop");
  TextColorBtn->setIcon(ColourButtonIcon(true, ColorValues[0]));
  BackColorBtn->setIcon(ColourButtonIcon(false, ColorValues[1]));
  for (QToolButton* b : {TextColorBtn, TextColorDrop, BackColorBtn, BackColorDrop, LineDrawBtn, LineDrawDrop})
    CellToolbar->addWidget(b);
  connect(TextColorBtn, &QToolButton::clicked, this, [this] { TextColorBtnClick(); });
  connect(BackColorBtn, &QToolButton::clicked, this, [this] { BackColorBtnClick(); });
  connect(LineDrawBtn, &QToolButton::clicked, this, [this] { LineDrawBtnClick(); });
  connect(TextColorDrop, &QToolButton::clicked, this, [this] { TextColorBtnDropdown(); });
  connect(BackColorDrop, &QToolButton::clicked, this, [this] { BackColorBtnDropdown(); });
  connect(LineDrawDrop, &QToolButton::clicked, this, [this] { LineDrawBtnDropdown(); });
  // Set last, so that filling the boxes above cannot reach the change handlers.
  FontNameBox->OnChange = [this](TOwnerDrawComboBox*) { FontNameBoxChange(); };
  FontSizeBox->OnChange = [this](TOwnerDrawComboBox*) { FontSizeBoxChange(); };
}

void TCellFormatBars::BuildPalettes() {
  auto makePalette = [this](const char* title, const char* name) {
    auto* dock = new QDockWidget(U(title), host_);
    dock->setObjectName(QString::fromLatin1(name));
    // With no area allowed the palette can be dragged but not docked; the top area named below
    // only attaches it to the window before it floats.
    dock->setAllowedAreas(Qt::NoDockWidgetArea);
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    // Hidden before it floats: a floating dock not hidden is shown as a window at once.
    dock->hide();
    host_->addDockWidget(Qt::TopDockWidgetArea, dock);
    dock->setFloating(true);
    return dock;
  };
  ColorToolbar = makePalette("色指定", "ColorToolbar");
  auto* colours = new QWidget;
  auto* grid = new QGridLayout(colours);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->setSpacing(1);
  // Button groups are exclusive by default, so checking one target, colour or line button releases
  // the one checked before.
  auto* targets = new QButtonGroup(colours);
  const char* hints[3] = {"文字色", "背景色", "罫線"};
  for (int i = 0; i < 3; ++i) {
    const std::string name = "CSel" + std::to_string(i);
    CSel[static_cast<std::size_t>(i)] = MakeButton(colours, name.c_str(), hints[i], true);
    QToolButton* b = CSel[static_cast<std::size_t>(i)];
    // ColorActiveBtnClick reads this number back as the colour target, so the text must stay the
    // plain index.
    b->setText(QString::number(i));
    b->setIcon(i == 0 ? ColourButtonIcon(true, 0) : i == 1 ? ColourButtonIcon(false, 0xFFFFFF) : LinePresetIcon(0));
    targets->addButton(b);
    grid->addWidget(b, 0, i);
    connect(b, &QToolButton::clicked, this, [this, b] { ColorActiveBtnClick(b); });
  }
  auto* group = new QButtonGroup(colours);
  for (int i = 0; i < 16; ++i) {
    const std::string name = "Color" + std::to_string(i);
    QToolButton* b = MakeButton(colours, name.c_str(), "", true);
    b->setToolTip(vela::SjisToQString(ColorNamesJp()[static_cast<std::size_t>(i)]));
    b->setIcon(ColourIcon(ColorValues[static_cast<std::size_t>(i)]));
    Color[static_cast<std::size_t>(i)] = b;
    group->addButton(b);
    // Row 0 holds the three target buttons, so the colours start in row 1, four to a row: colour 6
    // lands in row 2, column 2.
    grid->addWidget(b, 1 + i / 4, i % 4);
    connect(b, &QToolButton::clicked, this, [this, i] { ColorSelectAction(i); });
  }
  ColorToolbar->setWidget(colours);

  LineToolbar = makePalette("罫線指定", "LineToolbar");
  auto* lines = new QWidget;
  auto* lineGrid = new QGridLayout(lines);
  lineGrid->setContentsMargins(2, 2, 2, 2);
  lineGrid->setSpacing(1);
  auto* lineGroup = new QButtonGroup(lines);
  for (int i = 0; i < 19; ++i) {
    const std::string name = "Line" + std::to_string(i);
    QToolButton* b = MakeButton(lines, name.c_str(), "", true);
    b->setIcon(LinePresetIcon(i));
    Line[static_cast<std::size_t>(i)] = b;
    lineGroup->addButton(b);
    // Five to a row: the last preset, 18, lands in row 3, column 3, and leaves column 4 free for
    // the line colour button.
    lineGrid->addWidget(b, i / 5, i % 5);
    connect(b, &QToolButton::clicked, this, [this, i] { LineSelectAction(i); });
  }
  LineColor = MakeButton(lines, "LineColor", "罫線の色", false);
  LineColor->setIcon(ColourButtonIcon(false, 0));
  lineGrid->addWidget(LineColor, 3, 4);
  connect(LineColor, &QToolButton::clicked, this, [this] { LineColorClick(); });
  LineToolbar->setWidget(lines);
  // Has to wait until CSel[2] exists, because it sets that button's icon as well as the toolbar's.
  SetLineGlyph(0);
}

void TCellFormatBars::BuildEditBoxes() {
  CellPoint = new QLabel(host_);
  CellPoint->setObjectName(QStringLiteral("CellPoint"));
  CellPoint->setMinimumWidth(90);
  CellEdit = new TExtEdit97(host_);
  CellEdit->setObjectName(QStringLiteral("CellEdit"));
  CellEdit->setMinimumWidth(240);
  CellEdit->OnKeyPress = [this](TExtEdit97*, char16_t& key) { CellEditKeyPress(key); };
  CellEdit->installEventFilter(this);
  // textEdited is sent for typing but not for text set by the program, so showing another cell's
  // text does not start an edit in the sheet.
  connect(CellEdit, &QLineEdit::textEdited, this, [this] { CellEditChange(); });
  // Entering a font box closes the sheet's editor.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // now is null when the focus leaves the application, and then nothing is closed.
    if (now && (now == FontNameBox || now == FontSizeBox)) HasFocusedEnter();
  });
}

void TCellFormatBars::DisableAll() {
  FontNameBox->setEnabled(false);
  FontSizeBox->setEnabled(false);
  for (QToolButton* b : {BoldBtn, ItalicBtn, UnderBtn, LeftBtn, CenterBtn, RightBtn, TextColorBtn, BackColorBtn,
                         LineDrawBtn, TextColorDrop, BackColorDrop, LineDrawDrop})
    b->setEnabled(false);
  // Disabled buttons cannot be clicked anyway; the lock stays in force until ShowCellFormat lifts
  // it together with enabling them.
  styleLocked_ = true;
  CellPoint->clear();
  CellEdit->SetText("");
  CellEdit->setReadOnly(true);
  CellEdit->setEnabled(false);
  ShowColorPalette(false);
  ShowLinePalette(false);
}

void TCellFormatBars::ShowCellFormat(const std::string& fontName, const TAttribRecord& attrib) {
  FontNameBox->setEnabled(true);
  FontSizeBox->setEnabled(true);
  FontNameBox->SetFontName(fontName);
  // The name is read back from the name box, so the size list belongs to the font that box really
  // holds.
  FontSizeBox->SetNameAndSize(FontNameBox->FontName(), attrib.FontSize);
  // Style bits are independent, so FontStyle 5 presses bold and underline. Alignment is the low
  // four bits alone: 0x12 gives 2 and presses centre, and a value outside 1..3 leaves all three
  // up.
  const std::array<std::pair<QToolButton*, bool>, 6> downs{{{BoldBtn, (attrib.FontStyle & 1) != 0},
                                                            {ItalicBtn, (attrib.FontStyle & 2) != 0},
                                                            {UnderBtn, (attrib.FontStyle & 4) != 0},
                                                            {LeftBtn, (attrib.Justify & 0x0F) == 1},
                                                            {CenterBtn, (attrib.Justify & 0x0F) == 2},
                                                            {RightBtn, (attrib.Justify & 0x0F) == 3}}};
  for (auto [button, down] : downs) {
    button->setEnabled(true);
    button->setChecked(down);
  }
  for (QToolButton* b : {TextColorBtn, BackColorBtn, LineDrawBtn, TextColorDrop, BackColorDrop, LineDrawDrop})
    b->setEnabled(true);
  styleLocked_ = false;
}

void TCellFormatBars::ClearCellFormat() {
  // Only the font boxes are greyed out. The buttons keep their state, but the lock below makes
  // style and alignment clicks leave the sheet alone; colour and line clicks do not look at it.
  FontNameBox->setEnabled(false);
  FontSizeBox->setEnabled(false);
  styleLocked_ = true;
}

void TCellFormatBars::ShowCellText(const QString& position, const std::string& text, bool writable) {
  CellPoint->setText(position);
  CellEdit->setEnabled(true);
  CellEdit->SetText(text);
  // A box that may not be written stays enabled, so its text can still be selected and copied.
  CellEdit->setReadOnly(!writable);
}

void TCellFormatBars::ClearCellText() {
  CellPoint->clear();
  CellEdit->SetText("");
  // Unlike DisableAll, this leaves the box enabled and only makes it empty and read-only.
  CellEdit->setReadOnly(true);
}

void TCellFormatBars::FontNameBoxChange() {
  // Done before the sheet is looked up, so the size list follows the chosen font even when there
  // is no sheet to format.
  FontSizeBox->SetFontName(FontNameBox->FontName());
  TSpreadSheet* sheet = Target();
  if (!sheet) return;
  // Focus goes back to the sheet so that the next keys reach the cells and not the combo box.
  sheet->setFocus();
  FontNameBox->ResetMouseInControl();
  sheet->SetRangeFontName(sheet->GetSelection(), FontNameBox->FontName());
}

void TCellFormatBars::FontSizeBoxChange() {
  TSpreadSheet* sheet = Target();
  if (!sheet) return;
  sheet->setFocus();
  FontSizeBox->ResetMouseInControl();
  sheet->SetRangeFontSize(sheet->GetSelection(), FontSizeBox->GetFontSize());
}

void TCellFormatBars::HasFocusedEnter() {
  // Target() is the fallback only when no EditingSheet callback is set; a callback that returns
  // null means no editor is closed.
  TSpreadSheet* sheet = EditingSheet ? EditingSheet() : Target();
  if (sheet && sheet->EditorMode()) sheet->CloseEditor(true);
}

void TCellFormatBars::FontStyleBtnClick() {
  TSpreadSheet* sheet = Target();
  if (styleLocked_ || !sheet) {
    return;
  }
  // All three buttons make up the value, whichever was clicked: bold and underline down give 5.
  // The whole selection gets this one style, so differences between its cells are lost.
  const int style = (BoldBtn->isChecked() ? 1 : 0) | (ItalicBtn->isChecked() ? 2 : 0) | (UnderBtn->isChecked() ? 4 : 0);
  sheet->SetRangeFontStyle(sheet->GetSelection(), style);
}

void TCellFormatBars::JustificationBtnClick(QToolButton* button) {
  // One group that may be all up: pressing one releases the others.
  if (button->isChecked())
    for (QToolButton* b : {LeftBtn, CenterBtn, RightBtn})
      if (b != button) b->setChecked(false);
  TSpreadSheet* sheet = Target();
  if (styleLocked_ || !sheet) return;
  // Releasing the pressed button leaves all three up and sends 0, no explicit alignment.
  int value = 0;
  if (button->isChecked()) {
    const QString name = button->objectName();
    value = name == QLatin1String("LeftBtn") ? 1 : name == QLatin1String("CenterBtn") ? 2 : 3;
  }
  sheet->SetRangeJustification(sheet->GetSelection(), value, 1);
}

void TCellFormatBars::TextColorBtnClick() {
  if (TSpreadSheet* sheet = Target())
    sheet->SetRangeTextColor(sheet->GetSelection(), ColorValues[static_cast<std::size_t>(colorIndex_[0])]);
  ShowColorPalette(false);
}

void TCellFormatBars::BackColorBtnClick() {
  if (TSpreadSheet* sheet = Target())
    sheet->SetRangeBackColor(sheet->GetSelection(), ColorValues[static_cast<std::size_t>(colorIndex_[1])]);
  ShowColorPalette(false);
}

void TCellFormatBars::LineDrawBtnClick() {
  // While the sheet's grid lines are off no lines are drawn, but both palettes still close.
  if (TSpreadSheet* sheet = Target(); sheet && sheet->GridLinesShown())
    ApplyLineStyle(*sheet, linePreset_, ColorValues[static_cast<std::size_t>(colorIndex_[2])]);
  ShowColorPalette(false);
  ShowLinePalette(false);
}

void TCellFormatBars::ColorDropdown(int target) {
  if (Target()) {
    // The target is set and the buttons are synchronised before the palette appears, so it opens
    // with this target's current colour marked and the next pick goes to it.
    colorTarget_ = target;
    SyncColorButtons(target, colorIndex_[target]);
    ShowColorPalette(true);
  } else {
    ShowColorPalette(false);
  }
  ShowLinePalette(false);
}

void TCellFormatBars::LineDrawBtnDropdown() {
  TSpreadSheet* sheet = Target();
  if (!sheet || !sheet->GridLinesShown()) return;
  // From now on a colour picked is a line colour; if the colour palette is already open, the last
  // line here moves its marks to match.
  colorTarget_ = 2;
  SyncLineButton(linePreset_);
  ShowLinePalette(true);
  if (ColorToolbar->isVisible()) SyncColorButtons(2, colorIndex_[2]);
}

void TCellFormatBars::ColorSelectAction(int colour) {
  TSpreadSheet* sheet = Target();
  if (!sheet || colour < 0 || colour > 15) return;
  // The value is shared with the caller, so it is forced into the range of the three slots before
  // use: 5 would act as 2.
  const int target = std::clamp(colorTarget_, 0, 2);
  // Remembered here for later clicks on the button body, which take their colour from this slot.
  colorIndex_[target] = colour;
  const TColor value = ColorValues[static_cast<std::size_t>(colour)];
  if (target == 0) {
    sheet->SetRangeTextColor(sheet->GetSelection(), value);
    TextColorBtn->setIcon(ColourButtonIcon(true, value));
  } else if (target == 1) {
    sheet->SetRangeBackColor(sheet->GetSelection(), value);
    BackColorBtn->setIcon(ColourButtonIcon(false, value));
  } else {
    // A line colour changes no cell by itself; it is used the next time a line preset is applied.
    LineColor->setIcon(ColourButtonIcon(false, value));
  }
  ShowColorPalette(false);
}

void TCellFormatBars::ColorActiveBtnClick(QToolButton* button) {
  bool ok = false;
  const int target = button->text().toInt(&ok);
  // Choosing another target only redirects the next colour pick; the sheet is left untouched. A
  // click on the target already active has nothing to do.
  if (!ok || target < 0 || target >= 3 || target == colorTarget_) return;
  colorTarget_ = target;
  SyncColorButtons(target, colorIndex_[target]);
}

void TCellFormatBars::LineSelectAction(int preset) {
  TSpreadSheet* sheet = Target();
  if (!sheet || preset < 0 || preset > 18) return;
  // The preset is remembered as well as applied, so a later click on the toolbar's line button
  // repeats it.
  SetLineGlyph(preset);
  ApplyLineStyle(*sheet, preset, ColorValues[static_cast<std::size_t>(colorIndex_[2])]);
  ShowColorPalette(false);
  ShowLinePalette(false);
}

void TCellFormatBars::LineColorClick() {
  // The line palette stays open, so the user can pick a colour and then a preset that uses it.
  colorTarget_ = 2;
  SyncColorButtons(2, colorIndex_[2]);
  ShowColorPalette(true);
}

void TCellFormatBars::SetLineGlyph(int preset) {
  linePreset_ = preset;
  LineDrawBtn->setIcon(LinePresetIcon(preset));
  CSel[2]->setIcon(LinePresetIcon(preset));
}

void TCellFormatBars::ApplyLineStyle(TSpreadSheet& sheet, int preset, std::int32_t colour) {
  if (preset < 0 || preset > 18) return;
  const TBorderPreset b = BorderPresetToEdges(preset, colour);
  sheet.SetRangeLines(sheet.GetSelection(), b.Mask, b.Lines);
}

void TCellFormatBars::PassEditKey(TSpreadSheet& sheet, int key) {
  // An editor that exists but is not visible does not count; the key then goes to the sheet
  // itself.
  const bool editor = sheet.EditorMode() && sheet.InplaceEditor() && sheet.InplaceEditor()->isVisible();
  QWidget* target = editor ? static_cast<QWidget*>(sheet.InplaceEditor()) : &sheet;
  int qtKey = 0;
  QString text;
  if (key == 13) {
    // With an editor open Enter stays Enter; without one it becomes the arrow key for the
    // direction in which the sheet moves after Enter.
    qtKey = editor ? Qt::Key_Return : sheet.EnterKeyDown() ? Qt::Key_Down : Qt::Key_Right;
    if (editor) text = QStringLiteral("\r");
  } else if (key == 27 && editor) {
    qtKey = Qt::Key_Escape;
  }
  if (!qtKey) return;
  QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
  // sendEvent delivers before it returns, which is why the event may live on the stack; a posted
  // event would have to be allocated.
  QApplication::sendEvent(target, &press);
}

void TCellFormatBars::SyncColorButtons(int target, int colour) {
  // Values outside the range are ignored, so an index without a button leaves the marks as they
  // are.
  if (target >= 0 && target < 3) CSel[static_cast<std::size_t>(target)]->setChecked(true);
  if (colour >= 0 && colour < 16) Color[static_cast<std::size_t>(colour)]->setChecked(true);
}

void TCellFormatBars::SyncLineButton(int preset) {
  if (preset >= 0 && preset < 19) Line[static_cast<std::size_t>(preset)]->setChecked(true);
}

void TCellFormatBars::ShowColorPalette(bool on) { ShowPalette(ColorToolbar, on, true); }

void TCellFormatBars::ShowLinePalette(bool on) { ShowPalette(LineToolbar, on, false); }

void TCellFormatBars::ShowPalette(QDockWidget* palette, bool on, bool leftOfPoint) {
  if (!on) {
    palette->hide();
    return;
  }
  // Noted before the state changes below. Only a palette that was hidden or docked is placed; one
  // already open stays where the user dragged it.
  const bool newly = !palette->isFloating() || palette->isHidden();
  palette->setFloating(true);
  if (newly) PlacePalette(palette, leftOfPoint);
  palette->show();
  palette->raise();
}

void TCellFormatBars::PlacePalette(QDockWidget* palette, bool leftOfPoint) {
  // Gives the palette its final size first, since the position is worked out from its width and
  // height.
  palette->adjustSize();
  const QPoint point = LineDrawBtn->mapToGlobal(QPoint(0, LineDrawBtn->height()));
  // The colour palette ends at the line button's left edge and the line palette begins there, so
  // both can be open side by side: with the point at x 500 and a width of 120 they start at 380
  // and 501.
  QPoint at = leftOfPoint ? QPoint(point.x() - palette->width(), point.y() + 4) : QPoint(point.x() + 1, point.y() + 4);
  if (const QScreen* screen = host_->screen()) {
    const QRect work = screen->availableGeometry();
    // Keeps the palette inside the screen's usable area: with columns 0 to 1919 and a width of
    // 120, x is held between 0 and 1799.
    at.setX(std::clamp(at.x(), std::max(0, work.left()), std::max(work.left(), work.right() - palette->width())));
    at.setY(std::clamp(at.y(), std::max(0, work.top()), std::max(work.top(), work.bottom() - palette->height())));
  }
  palette->move(std::max(0, at.x()), std::max(0, at.y()));
}

void TCellFormatBars::CellEditKeyPress(char16_t& key) {
  // A read-only box sets the key to 0 and does not pass Enter on.
  if (CellEdit->isReadOnly()) {
    key = 0;
    return;
  }
  if (key == 13) {
    // EditKey is optional; without it Enter has no effect on the sheet from here.
    if (EditKey) EditKey(13);
  }
}

void TCellFormatBars::CellEditKeyDown(int& key) {
  if (CellEdit->isReadOnly()) {
    key = 0;
    return;
  }
  if (key == 27) {
    if (EditKey) EditKey(27);
  }
}

void TCellFormatBars::CellEditChange() {
  // Only typing by the user in a writable box may change the sheet, so the box must have the
  // focus.
  if (!CellEdit->hasFocus() || CellEdit->isReadOnly()) return;
  TSpreadSheet* sheet = Target();
  if (!sheet) return;
  const std::string text = CellEdit->Text();
  if (!sheet->EditorMode() || !sheet->InplaceEditor()) {
    const int record = sheet->CurrentRecord();
    const int col = sheet->CurrentRealCol();
    if (record < 0 || col < 0) return;
    // The editor is opened only when the text really differs from the cell's input, so typing that
    // ends at the same text does not start an edit.
    if (sheet->GetCellInputText(record, col) != text) {
      // The box keeps the focus; the sheet opens its editor as the window's active control.
      const bool always = sheet->AlwaysActive();
      sheet->SetAlwaysActive(true);
      sheet->OpenEditor();
      sheet->SetAlwaysActive(always);
    }
  }
  // Fetched anew, since OpenEditor may have brought up an editor just now, or none at all, which
  // the next line checks.
  TInplaceEdit* editor = sheet->InplaceEditor();
  if (!sheet->EditorMode() || !editor || editor->SjisText() == text) return;
  editor->TakeText(text);
  CellEdit->setFocus();  // typing goes on in the box
  static const std::string ends = "&(*+,-/<=>^";
  // A formula that breaks off at an operator still lacks an operand, so pointing mode is switched
  // on: "=A1+" does it, while "=" alone and "A1+" without the equals sign do not.
  if (text.size() > 1 && text.front() == '=' && ends.find(text.back()) != std::string::npos) sheet->SetPointingMode(1);
}

// Esc reaches the box as a key-down; it goes to the document window like Enter.
bool TCellFormatBars::eventFilter(QObject* watched, QEvent* event) {
  if (watched == CellEdit && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      int code = 27;
      CellEditKeyDown(code);
      // True swallows the key, so neither the edit box nor its parents handle Esc a second time;
      // this holds for a read-only box too.
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
