// The sheet-total settings dialog (dialogs/ZoLayoutSumForm.h).
#include "dialogs/ZoLayoutSumForm.h"

#include "dialogs/DialogButtons.h"
#include "dialogs/ZoUpColumnForm.h"
#include "foundation/FileHelpers.h"
#include "platform/DialogService.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Builds the dialog for page-total and sheet-total settings and checks it before OK may close it.
// The caller fills the public widgets, combo boxes and lists, sets the two modes, and reads the
// same members back afterwards. No mode is checked after construction, so both modes read -1 until
// they are set. The state of the detail button depends on detail mode, the sheet mode and the list
// of columns, and UpdateUpperBtn works it out afresh from all three.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The position of a text is its button's index and so the mode number: the third text is mode 2.
// Reordering the texts changes what a stored mode means.
const char* const kPageModes[3] = {"印刷しない", "タイトルのみ", "タイトル＋ページ集計額"};
const char* const kSheetModes[5] = {"印刷しない", "合計のみ", "改め計のみ", "合計＋改め計（常に印刷）",
                                    "合計＋改め計（改め計発生時のみ）"};

// N is deduced from the array, so the same loop serves the three page buttons and the five sheet
// buttons without a separate count.
template <std::size_t N>
int CheckedIndex(QRadioButton* const (&buttons)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (buttons[i]->isChecked()) return static_cast<int>(i);
  return -1;
}

}  // namespace

TZoLayoutSumForm::TZoLayoutSumForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Q("シート計設定"));
  auto* box = new QVBoxLayout(this);
  auto* pageForm = new QFormLayout;
  PageEdit = new QLineEdit(this);
  pageForm->addRow(Q("ページ計のタイトル"), PageEdit);
  box->addLayout(pageForm);
  auto* pageGroup = new QGroupBox(Q(" ページ計の印刷指定 "), this);
  auto* pageBox = new QVBoxLayout(pageGroup);
  auto* pageButtons = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    PageBtn[i] = new QRadioButton(Q(kPageModes[i]), pageGroup);
    pageButtons->addButton(PageBtn[i], i);
    pageBox->addWidget(PageBtn[i]);
  }
  box->addWidget(pageGroup);
  auto* pagePos = new QFormLayout;
  PageComboBox = new QComboBox(this);
  pagePos->addRow(Q("ページ計タイトルの印刷位置"), PageComboBox);
  box->addLayout(pagePos);
  auto* sheetGroup = new QGroupBox(Q(" シート計の印刷指定 "), this);
  auto* sheetBox = new QVBoxLayout(sheetGroup);
  auto* sheetButtons = new QButtonGroup(this);
  for (int i = 0; i < 5; ++i) {
    SheetBtn[i] = new QRadioButton(Q(kSheetModes[i]), sheetGroup);
    sheetButtons->addButton(SheetBtn[i], i);
    sheetBox->addWidget(SheetBtn[i]);
    // Moving between modes toggles two buttons, and only the one switched on triggers the update.
    // No button may be checked before UpperBtn is created further down, because UpdateUpperBtn
    // uses it.
    connect(SheetBtn[i], &QRadioButton::toggled, this, [this](bool on) { if (on) UpdateUpperBtn(); });
  }
  box->addWidget(sheetGroup);
  auto* sheetForm = new QFormLayout;
  SheetEdit = new QLineEdit(this);
  RoundEdit = new QLineEdit(this);
  SheetComboBox = new QComboBox(this);
  sheetForm->addRow(Q("シート計のタイトル"), SheetEdit);
  sheetForm->addRow(Q("改め計のタイトル"), RoundEdit);
  sheetForm->addRow(Q("シート計タイトルの印刷位置"), SheetComboBox);
  box->addLayout(sheetForm);
  auto* buttons = new QDialogButtonBox(this);
  UpperBtn = buttons->addButton(Q("詳細設定"), QDialogButtonBox::ActionRole);
  const TOkCancelButtons okCancel = AddOkCancel(*buttons);
  OKBtn = okCancel.Ok;
  CancelBtn = okCancel.Cancel;
  // Push buttons in a QDialog are auto-default, so Enter could press whichever one has the focus.
  // Switching this off for all three prevents that.
  for (QPushButton* b : {UpperBtn, OKBtn, CancelBtn}) b->setAutoDefault(false);
  UpperBtn->hide();
  UpperBtn->setEnabled(false);
  connect(OKBtn, &QPushButton::clicked, this, &TZoLayoutSumForm::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &TZoLayoutSumForm::reject);
  connect(UpperBtn, &QPushButton::clicked, this, &TZoLayoutSumForm::UpperBtnClick);
  box->addWidget(buttons);
}

int TZoLayoutSumForm::PageMode() const { return CheckedIndex(PageBtn); }
int TZoLayoutSumForm::SheetMode() const { return CheckedIndex(SheetBtn); }

void TZoLayoutSumForm::SetPageMode(int mode) { PageBtn[mode == 1 || mode == 2 ? mode : 0]->setChecked(true); }

void TZoLayoutSumForm::SetSheetMode(int mode) {
  // Values outside 0..4 fall back to mode 0, so 7 or -1 checks the first button.
  SheetBtn[mode >= 1 && mode <= 4 ? mode : 0]->setChecked(true);
  // Checking a button that is already checked emits no toggled signal, so the update is called
  // directly as well.
  UpdateUpperBtn();
}

void TZoLayoutSumForm::SetDetailMode(bool on) {
  detailMode_ = on;
  UpperBtn->setVisible(on);
  UpdateUpperBtn();
}

// Only modes 2 to 4 enable the button; -1 for no choice fails the same test. Filling Untransferred
// does not trigger this update, so the list has to be in place before SetSheetMode or
// SetDetailMode is called.
void TZoLayoutSumForm::UpdateUpperBtn() {
  const int mode = SheetMode();
  UpperBtn->setEnabled(detailMode_ && !Untransferred.empty() && mode >= 2);
}

std::string TZoLayoutSumForm::CheckSettings() const {
  const char* fault = nullptr;
  // The tests for -1 come first, since -1 is also unequal to 0 and would otherwise be taken for a
  // printing mode. Only the first fault found is reported. Mode 0 prints nothing and needs no
  // position; page mode 1 with an empty combo box text is a fault.
  if (PageMode() < 0) fault = "ページ計の印刷指定が設定されていません。";
  else if (SheetMode() < 0) fault = "シート計の印刷指定が設定されていません。";
  else if (PageMode() != 0 && PageComboBox->currentText().isEmpty()) fault = "ページ計の印刷位置が設定されていません。";
  else if (SheetMode() != 0 && SheetComboBox->currentText().isEmpty()) fault = "シート計の印刷位置が設定されていません。";
  return fault ? vela::SjisFromUtf8(fault) : std::string();
}

void TZoLayoutSumForm::accept() {
  const std::string fault = CheckSettings();
  if (!fault.empty()) {
    ShowMessageDialog(fault, vela::mtWarning, vela::mbOK);
    return;
  }
  QDialog::accept();
}

void TZoLayoutSumForm::UpperBtnClick() {
  if (Untransferred.empty()) return;
  TZoUpColumnForm form(this);
  form.SetColumns(Untransferred, AllItems);
  const int result = vela::TDialogService::RunDialog(form);
  if (result != QDialog::Accepted || !form.Modified()) return;
  // The list is rewritten as soon as the inner dialog is accepted with changes, while this dialog
  // is still open. Edited is only ever raised here, so a later visit without changes does not
  // clear it.
  form.StoreColumns(Untransferred);
  Edited = true;
}
