// The page-setup dialog.
#include "dialogs/ZoPageSetupForm.h"

#include "controls/QeNumEdit.h"
#include "dialogs/PrinterObject.h"
#include "foundation/FileHelpers.h"
#include "foundation/LengthUnits.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Runs the page-setup dialog on top of a shared printer object, which holds the pending and
// applied printer settings. Prepare must come first: it loads the margins and puts the starting
// paper into the printer object. Each change of paper, bin or orientation goes to the printer
// object, and RefreshPrinterControls then refills the controls from it. OK checks the margins,
// applies the pending changes and may keep the dialog open for another look. However the dialog
// ends, done discards whatever is still pending.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

void Say(const char* utf8, int type) { ShowMessageDialog(vela::SjisFromUtf8(utf8), type, vela::mbOK); }

// Margins are counted in 0.01 mm, so the limits are 0.01 mm and 99.99 mm, whichever unit the edits
// show.
constexpr int kMinMargin = 1;
constexpr int kMaxMargin = 9999;

// A sheet of paper upright or lying, for the orientation group.
QPixmap PaperPicture(bool landscape) {
  QPixmap pix(48, 48);
  // A new pixmap holds undefined pixels, so it is cleared before the sheet is drawn on it.
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  const QRect r = landscape ? QRect(4, 12, 40, 28) : QRect(10, 4, 28, 40);
  p.fillRect(r, Qt::white);
  p.setPen(Qt::black);
  p.drawRect(r);
  p.drawText(r, Qt::AlignCenter, QStringLiteral("A"));
  return pix;
}

// Sets up an edit for millimetres with two integer digits and one decimal, thus up to 99.9 mm, or
// 9990 in 0.01 mm. Prepare changes the digits and the unit mark when the sheet uses inches.
TQeNumEdit* MarginEdit(QWidget* parent, const char* name) {
  auto* e = new TQeNumEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->SetComma(false);
  e->SetDecimalFixed(true);
  e->SetMinus(false);
  e->SetEnterFocusMove(true);
  e->SetErrorBeep(false);
  e->SetIntegerLength(2);
  e->SetDecimalLength(1);
  e->SetRightMark(" mm");
  e->setMinimumWidth(90);
  return e;
}

}  // namespace

TZoPageSetupForm::TZoPageSetupForm(TPrinterObject& printer, QWidget* parent) : QDialog(parent), printer_(printer) {
  setWindowTitle(U("ページ設定"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* paperGroup = new QGroupBox(U(" 用紙 "), this);
  PaperSizeBox = new QComboBox(paperGroup);
  PaperSizeBox->setObjectName(QStringLiteral("PaperSizeBox"));
  PaperSizeBox->setMaxVisibleItems(12);
  PaperSizeBox->setMinimumWidth(200);
  PaperBinBox = new QComboBox(paperGroup);
  PaperBinBox->setObjectName(QStringLiteral("PaperBinBox"));
  PaperBinBox->setMaxVisibleItems(12);
  auto* pg = new QGridLayout(paperGroup);
  pg->addWidget(new QLabel(U("サイズ"), paperGroup), 0, 0);
  pg->addWidget(PaperSizeBox, 0, 1);
  pg->addWidget(new QLabel(U("給紙方法"), paperGroup), 1, 0);
  pg->addWidget(PaperBinBox, 1, 1);

  OrientationGroup = new QGroupBox(U(" 印刷の向き "), this);
  OrientationGroup->setObjectName(QStringLiteral("OrientationGroup"));
  PortraitBtn = new QRadioButton(U("縦"), OrientationGroup);
  PortraitBtn->setObjectName(QStringLiteral("PortraitBtn"));
  LandscapeBtn = new QRadioButton(U("横"), OrientationGroup);
  LandscapeBtn->setObjectName(QStringLiteral("LandscapeBtn"));
  OrientationPicture = new QLabel(OrientationGroup);
  OrientationPicture->setPixmap(PaperPicture(false));
  auto* orientationButtons = new QButtonGroup(this);
  orientationButtons->addButton(PortraitBtn, 0);
  orientationButtons->addButton(LandscapeBtn, 1);
  // idClicked reports clicks by the user only, so setting a radio button from
  // RefreshPrinterControls does not come back through here.
  connect(orientationButtons, &QButtonGroup::idClicked, this, [this](int) { OrientationChange(); });
  auto* og = new QHBoxLayout(OrientationGroup);
  og->addWidget(OrientationPicture);
  auto* ob = new QVBoxLayout;
  ob->addWidget(PortraitBtn);
  ob->addWidget(LandscapeBtn);
  og->addLayout(ob);

  MarginGroup = new QGroupBox(U(" 余白（ミリ） "), this);
  MarginGroup->setObjectName(QStringLiteral("MarginGroup"));
  LeftMarginEdit = MarginEdit(MarginGroup, "LeftMarginEdit");
  RightMarginEdit = MarginEdit(MarginGroup, "RightMarginEdit");
  TopMarginEdit = MarginEdit(MarginGroup, "TopMarginEdit");
  BottomMarginEdit = MarginEdit(MarginGroup, "BottomMarginEdit");
  auto* mg = new QGridLayout(MarginGroup);
  mg->addWidget(new QLabel(U("左"), MarginGroup), 0, 0);
  mg->addWidget(LeftMarginEdit, 0, 1);
  mg->addWidget(new QLabel(U("右"), MarginGroup), 0, 2);
  mg->addWidget(RightMarginEdit, 0, 3);
  mg->addWidget(new QLabel(U("上"), MarginGroup), 1, 0);
  mg->addWidget(TopMarginEdit, 1, 1);
  mg->addWidget(new QLabel(U("下"), MarginGroup), 1, 2);
  mg->addWidget(BottomMarginEdit, 1, 3);

  PaperFixedNote = new QLabel(
      U("このシートはレイアウトで印刷します。レイアウトは用紙に合わせて拡大・縮小されないため、"
        "用紙サイズと印刷の向きはレイアウトの設定に従います。変更はレイアウト設定で行ってください。"),
      this);
  PaperFixedNote->setObjectName(QStringLiteral("PaperFixedNote"));
  PaperFixedNote->setWordWrap(true);
  PaperFixedNote->hide();

  auto* optionGroup = new QGroupBox(U(" オプション "), this);
  PaperSave = new QCheckBox(U(" 用紙情報の保存"), optionGroup);
  PaperSave->setObjectName(QStringLiteral("PaperSave"));
  (new QVBoxLayout(optionGroup))->addWidget(PaperSave);

  OKBtn = new QPushButton(U("　ＯＫ　"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(U("キャンセル"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  PrinterBtn = new QPushButton(U("プリンタ設定"), this);
  PrinterBtn->setObjectName(QStringLiteral("PrinterBtn"));
  connect(OKBtn, &QPushButton::clicked, this, &TZoPageSetupForm::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(PrinterBtn, &QPushButton::clicked, this, &TZoPageSetupForm::PrinterBtnClick);
  // Unlike idClicked, currentIndexChanged also fires when the program fills or clears a box. Both
  // handlers therefore check busy_.
  connect(PaperSizeBox, &QComboBox::currentIndexChanged, this, &TZoPageSetupForm::PaperSizeBoxChange);
  connect(PaperBinBox, &QComboBox::currentIndexChanged, this, &TZoPageSetupForm::PaperBinBoxChange);

  auto* top = new QHBoxLayout;
  top->addWidget(paperGroup, 1);
  top->addWidget(OrientationGroup);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(PrinterBtn);
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addWidget(PaperFixedNote);
  all->addWidget(MarginGroup);
  all->addWidget(optionGroup);
  all->addLayout(buttons);
}

void TZoPageSetupForm::Prepare(const TPageSetupStart& start) {
  const std::array<int, 4>& margins = start.Margins;
  const bool inch = start.Inch;
  const int paperCode = start.PaperCode, orientation = start.Orientation;
  inch_ = inch;
  // Orientation 0 means the printer's own settings, so there is no layout paper to hold to and the
  // controls stay open even if PaperFixed is set.
  paperFixed_ = start.PaperFixed && orientation != 0;
  PaperFixedNote->setVisible(paperFixed_);
  if (inch) {
    MarginGroup->setTitle(U(" 余白（インチ） "));
    for (TQeNumEdit* e : {LeftMarginEdit, RightMarginEdit, TopMarginEdit, BottomMarginEdit}) {
      // One integer digit and two decimals allow up to 9.99 in, which is beyond kMaxMargin. 3.93
      // in is about 9982 and passes, 3.94 in is about 10008 and is refused on OK.
      e->SetIntegerLength(1);
      e->SetDecimalLength(2);
      e->SetRightMark(" in");
    }
  }
  // The array runs left, top, right, bottom, while the edits are usually listed left, right, top,
  // bottom. Index 1 is therefore the top margin and index 2 the right one.
  LeftMarginEdit->SetText(MmmToText(margins[0], inch));
  TopMarginEdit->SetText(MmmToText(margins[1], inch));
  RightMarginEdit->SetText(MmmToText(margins[2], inch));
  BottomMarginEdit->SetText(MmmToText(margins[3], inch));
  // With a given orientation the paper code and orientation are put into the printer object and
  // remembered for the caller. With 0 the printer settings are restored instead, and paperCode_
  // keeps the value it had.
  if (orientation != 0) {
    printer_.ApplyPaperSettings(paperCode, orientation);
    paperCode_ = paperCode;
    orientation_ = orientation;
  } else {
    printer_.RestorePrinterSettings();
    orientation_ = 0;
  }
  busy_ = false;
  // This has to follow the printer calls above, because the controls are filled from the printer
  // object, and it also needs paperFixed_ to be set.
  RefreshPrinterControls();
  PaperSave->setEnabled(start.PaperSaveAllowed);
  for (TQeNumEdit* e : {LeftMarginEdit, RightMarginEdit, TopMarginEdit, BottomMarginEdit})
    e->setEnabled(start.MarginsEditable);
}

// Rebuilds the paper, bin and orientation controls from the printer object. busy_ is raised
// throughout, because clearing a box, adding its first item and selecting an entry all emit
// currentIndexChanged; without the flag the handlers would write those passing indexes back to the
// printer.
void TZoPageSetupForm::RefreshPrinterControls() {
  if (busy_) return;
  busy_ = true;
  PaperSizeBox->clear();
  PaperBinBox->clear();
  // Without a working printer the boxes stay empty and disabled. busy_ must be lowered on this way
  // out too, or later changes would be ignored.
  if (!printer_.CurrentWorks()) {
    PaperSizeBox->setEnabled(false);
    PaperBinBox->setEnabled(false);
    OrientationGroup->setEnabled(false);
    busy_ = false;
    return;
  }
  const auto papers = printer_.Papers();
  // A fixed paper locks the size here and the orientation below, but the bin remains open to
  // choice.
  PaperSizeBox->setEnabled(!papers.empty() && !paperFixed_);
  for (const TPaperChoice& p : papers) PaperSizeBox->addItem(p.Name);
  // An index of -1 leaves the box without a selection.
  PaperSizeBox->setCurrentIndex(printer_.PaperIndex());
  const auto bins = printer_.Bins();
  PaperBinBox->setEnabled(!bins.empty());
  for (const QString& b : bins) PaperBinBox->addItem(b);
  if (!bins.empty()) PaperBinBox->setCurrentIndex(printer_.BinIndex());
  OrientationGroup->setEnabled(printer_.SupportsOrientation() && !paperFixed_);
  const bool landscape = printer_.Orientation() == 2;
  (landscape ? LandscapeBtn : PortraitBtn)->setChecked(true);
  OrientationPicture->setPixmap(PaperPicture(landscape));
  busy_ = false;
}

void TZoPageSetupForm::PaperSizeBoxChange(int index) {
  // An index of -1 means that the box has no selection, so there is nothing to pass to the
  // printer.
  if (busy_ || index < 0) return;
  printer_.SetPaperIndex(index);
  // The whole set is read back, so the bins and the orientation also show the printer object's
  // state after the change.
  RefreshPrinterControls();
}

void TZoPageSetupForm::PaperBinBoxChange(int index) {
  if (busy_ || index < 0) return;
  printer_.SetBinIndex(index);
  RefreshPrinterControls();
}

void TZoPageSetupForm::OrientationChange() {
  if (busy_) return;
  // The printer object counts orientation as 1 for upright and 2 for landscape, unlike the button
  // ids 0 and 1.
  printer_.SetOrientation(PortraitBtn->isChecked() ? 1 : 2);
  RefreshPrinterControls();
}

void TZoPageSetupForm::PrinterBtnClick() {
  if (!printer_.CurrentWorks()) {
    Say("有効なプリンタが登録されていません。", vela::mtWarning);
    return;
  }
  // If the setup leaves papers to choose from but none selected, the current printer is selected
  // once more before the pending changes are applied.
  if (printer_.RunPrinterSetup() && !printer_.Papers().empty() && printer_.PaperIndex() < 0)
    printer_.SetPrinterIndex(printer_.PrinterIndex());
  printer_.ApplyPending();
  printer_.CapturePrinterSettings();
  RefreshPrinterControls();
}

// Reads an edit in 0.01 mm, whichever unit it shows. Text whose conversion throws counts as 0,
// which lies below kMinMargin, so FirstBadMargin reports it like any margin that is too small.
int TZoPageSetupForm::MarginOf(const TQeNumEdit* edit) const {
  try {
    return UnitToMmm(inch_, edit->GetTextExtended());
  } catch (const std::invalid_argument&) {
    return 0;
  }
}

std::array<int, 4> TZoPageSetupForm::Margins() const {
  return {MarginOf(LeftMarginEdit), MarginOf(TopMarginEdit), MarginOf(RightMarginEdit), MarginOf(BottomMarginEdit)};
}

TQeNumEdit* TZoPageSetupForm::FirstBadMargin() const {
  for (TQeNumEdit* e : {LeftMarginEdit, RightMarginEdit, TopMarginEdit, BottomMarginEdit}) {
    // Margins that cannot be edited are not checked, as the user could not correct them.
    if (!e->isEnabled()) continue;
    const int v = MarginOf(e);
    if (v < kMinMargin || v > kMaxMargin) return e;
  }
  // Prepare enables or disables the four edits together, so the left one answers for all of them.
  if (!LeftMarginEdit->isEnabled()) return nullptr;
  // Margins within their limits may still cover the whole paper.
  const QSizeF paper = printer_.PaperSizeMm();
  const std::array<int, 4> m = Margins();
  // The paper size is in mm and the margins in 0.01 mm, hence the factor 100. On paper 148 mm
  // wide, 80.0 and 70.0 mm give 8000 + 7000 = 15000 against 14800, and the right edit is reported.
  // Equal values are refused too, since no width would remain.
  if (m[0] + m[2] >= paper.width() * 100) return RightMarginEdit;
  if (m[1] + m[3] >= paper.height() * 100) return BottomMarginEdit;
  return nullptr;
}

void TZoPageSetupForm::OKBtnClick() {
  if (TQeNumEdit* bad = FirstBadMargin()) {
    Say("マージンの値が正しくありません。", vela::mtWarning);
    bad->setFocus();
    return;
  }
  // Taken before ApplyPending so that the comparison below can tell whether applying changed the
  // paper.
  const int remembered = printer_.AppliedPaperCode();
  printer_.ApplyPending();
  RefreshPrinterControls();
  // Tested only after the pending changes are applied, so that it concerns the printer that will
  // really be used.
  if (!printer_.CurrentWorks()) {
    Say("設定されたプリンタは動作していません。\r\n\r\nプリンタ設定でプリンタを変更してください。", vela::mtInformation);
    return;
  }
  paperCode_ = printer_.AppliedPaperCode();
  // The user-defined paper code cannot be kept with the sheet. It is refused only when saving is
  // checked.
  if (PaperSave->isChecked() && paperCode_ == kUserPaperCode) {
    Say("当用紙サイズは選択できません。", vela::mtWarning);
    return;
  }
  printer_.CapturePrinterSettings();
  // If applying moved the code from 9 to 8, say, the dialog stays open with the refreshed
  // controls. The next OK starts from 8 and passes if applying leaves it at 8.
  if (paperCode_ != remembered) {
    Say("用紙サイズが変わりました。確認してください。", vela::mtInformation);
    return;
  }
  // The orientation for the caller changes only when the paper is to be saved; otherwise it stays
  // as Prepare set it. Anything but 2 becomes 1, so a saved orientation is never 0.
  if (PaperSave->isChecked()) orientation_ = printer_.AppliedOrientation() == 2 ? 2 : 1;
  accept();
}

// QDialog's accept and reject both end here, which makes this the one place for the clean-up.
// After OK the changes have already been applied, so discarding does not undo them.
void TZoPageSetupForm::done(int result) {
  printer_.DiscardPending();
  QDialog::done(result);
}
