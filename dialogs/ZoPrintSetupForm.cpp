// The document's print dialog.
#include "dialogs/ZoPrintSetupForm.h"

#include "controls/QeNumEdit.h"
#include "dialogs/PrinterObject.h"
#include "foundation/FileHelpers.h"
#include "foundation/WorkFolderNames.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace {

// Collects the choices for printing a document and keeps the controls consistent with each other.
// The caller fills OfferedSheets, then calls Prepare, which notes per area whether rows are
// selected and whether lower-level rows exist. A chosen target passes through SelectTarget into
// SelectPageMode, which enables the current-sheet options from those notes. OK runs CheckChoices
// first and ConfirmPrinter second, and only then accepts; the caller reads the result from the
// getters and the public controls.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QRadioButton* Radio(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QRadioButton(U(caption), parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

// A whole-number field of up to five digits. Only the starting page number is created with minus
// allowed; the range fields are not.
TQeNumEdit* PageEdit(QWidget* parent, const char* name, bool minus, const char* value) {
  auto* e = new TQeNumEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->SetIntegerLength(5);
  e->SetDecimalLength(0);
  e->SetComma(false);
  e->SetMinus(minus);
  e->SetText(value);
  e->setMinimumWidth(70);
  return e;
}

// Text that is not a number, reported as invalid_argument, counts as 0. CheckChoices relies on
// this: it does not compare a range with a page of 0 in it.
int Rounded(const TQeNumEdit* e) {
  try {
    return static_cast<int>(std::lround(e->GetTextExtended()));
  } catch (const std::invalid_argument&) {
    return 0;
  }
}

}  // namespace

TZoPrintSetupForm::TZoPrintSetupForm(TPrinterObject& printer, QWidget* parent) : TZoPrinterChoiceBase(printer, parent) {
  auto* printerGroup = new QGroupBox(U(" プリンタ "), this);
  auto* pg = new QGridLayout(printerGroup);
  pg->addWidget(new QLabel(U("名前"), printerGroup), 0, 0);
  pg->addWidget(PrinterNameBox, 0, 1);
  pg->addWidget(PrinterBtn, 0, 2);
  pg->addWidget(new QLabel(U("場所"), printerGroup), 1, 0);
  pg->addWidget(PortNameLabel, 1, 1, 1, 2);

  auto* targetGroup = new QGroupBox(U(" 印刷対象 "), this);
  auto* tg = new QVBoxLayout(targetGroup);
  TitleFormBtn = Radio(targetGroup, "TitleFormBtn", " 表題シート");
  MitLayoutFormBtn = Radio(targetGroup, "MitLayoutFormBtn", " 書類シート");
  TanLayoutFormBtn = Radio(targetGroup, "TanLayoutFormBtn", " 参照シート");
  MitDBFormBtn = Radio(targetGroup, "MitDBFormBtn", " 書類シート一覧表");
  TanDBFormBtn = Radio(targetGroup, "TanDBFormBtn", " 参照シート一覧表");
  SynDBFormBtn = Radio(targetGroup, "SynDBFormBtn", " 拡張シート一覧表");
  auto* targets = new QButtonGroup(this);
  int id = 0;
  // The ids 0 to 5 handed out here are the target numbers used throughout, so this order has to
  // match TargetButton and AreaOfTarget.
  for (QRadioButton* b : {TitleFormBtn, MitLayoutFormBtn, TanLayoutFormBtn, MitDBFormBtn, TanDBFormBtn, SynDBFormBtn}) {
    tg->addWidget(b);
    targets->addButton(b, id++);
  }
  // Hidden at first, but it keeps id 5 and is still handled by Prepare and SelectTarget.
  SynDBFormBtn->setVisible(false);
  TitleFormBtn->setChecked(true);
  // idClicked comes from user clicks only, so the setChecked calls in SelectTarget do not trigger
  // it again.
  connect(targets, &QButtonGroup::idClicked, this, &TZoPrintSetupForm::SelectTarget);

  auto* pageGroup = new QGroupBox(U(" 印刷ページ "), this);
  auto* pgl = new QGridLayout(pageGroup);
  PrintPageAllBtn = Radio(pageGroup, "PrintPageAllBtn", " 全て");
  PrintPageNumBtn = Radio(pageGroup, "PrintPageNumBtn", " ページ指定");
  PrintPageSelBtn = Radio(pageGroup, "PrintPageSelBtn", " カレントシート（印刷シートにて指定）");
  StartPageEdit = PageEdit(pageGroup, "StartPageEdit", false, "1");
  StopPageEdit = PageEdit(pageGroup, "StopPageEdit", false, "9999");
  UserPageEdit = PageEdit(pageGroup, "UserPageEdit", true, "1");
  auto* pages = new QButtonGroup(this);
  // These ids are the page modes: 0 all, 1 a page range, 2 the current sheet.
  pages->addButton(PrintPageAllBtn, 0);
  pages->addButton(PrintPageNumBtn, 1);
  pages->addButton(PrintPageSelBtn, 2);
  PrintPageAllBtn->setChecked(true);
  connect(pages, &QButtonGroup::idClicked, this, &TZoPrintSetupForm::SelectPageMode);
  pgl->addWidget(PrintPageAllBtn, 0, 0, 1, 5);
  pgl->addWidget(PrintPageNumBtn, 1, 0);
  pgl->addWidget(StartPageEdit, 1, 1);
  pgl->addWidget(new QLabel(U("ページから"), pageGroup), 1, 2);
  pgl->addWidget(StopPageEdit, 1, 3);
  pgl->addWidget(new QLabel(U("ページまで"), pageGroup), 1, 4);
  pgl->addWidget(PrintPageSelBtn, 2, 0, 1, 5);
  pgl->addWidget(new QLabel(U("印刷開始ページ番号"), pageGroup), 3, 0);
  pgl->addWidget(UserPageEdit, 3, 1);
  pgl->addWidget(new QLabel(U("より"), pageGroup), 3, 2);

  auto* sheetGroup = new QGroupBox(U(" 印刷シート "), this);
  auto* sg = new QVBoxLayout(sheetGroup);
  CurrentAllBtn = Radio(sheetGroup, "CurrentAllBtn", " カレントシート全体");
  CurrentRowBtn = Radio(sheetGroup, "CurrentRowBtn", " カレントシートの選択行");
  CurrentUpperBox = new QCheckBox(U("カレントシートの印刷"), sheetGroup);
  CurrentUpperBox->setObjectName(QStringLiteral("CurrentUpperBox"));
  CurrentLowerBox = new QCheckBox(U("下位階層の印刷"), sheetGroup);
  CurrentLowerBox->setObjectName(QStringLiteral("CurrentLowerBox"));
  CurrentAllBtn->setChecked(true);
  CurrentRowBtn->setEnabled(false);
  CurrentUpperBox->setChecked(true);
  for (QWidget* w : std::initializer_list<QWidget*>{CurrentAllBtn, CurrentRowBtn, CurrentUpperBox, CurrentLowerBox})
    sg->addWidget(w);
  // Choosing the selected rows unticks the current-sheet box, so CheckChoices then asks for that
  // box or the lower-level box to be ticked.
  connect(CurrentRowBtn, &QRadioButton::clicked, this, [this] { CurrentUpperBox->setChecked(false); });

  auto* orderGroup = new QGroupBox(U(" 階層印刷 "), this);
  auto* og = new QVBoxLayout(orderGroup);
  PrintTreeBtn = Radio(orderGroup, "PrintTreeBtn", " ツリー順印刷（標準）");
  PrintLevelBtn = Radio(orderGroup, "PrintLevelBtn", " 階層順印刷");
  PrintTreeBtn->setChecked(true);
  og->addWidget(PrintTreeBtn);
  og->addWidget(PrintLevelBtn);

  connect(OKBtn, &QPushButton::clicked, this, &TZoPrintSetupForm::OKBtnClick);
  auto* grid = new QGridLayout;
  grid->addWidget(targetGroup, 0, 0, 2, 1);
  grid->addWidget(pageGroup, 0, 1);
  grid->addWidget(sheetGroup, 1, 1);
  grid->addWidget(orderGroup, 2, 0);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* all = new QVBoxLayout(this);
  all->addWidget(printerGroup);
  all->addLayout(grid);
  all->addLayout(buttons);
  // Has to come after all the groups are built, because both calls enable and disable controls
  // across them.
  SelectTarget(0);
  SelectPageMode(0);
}

// Returns null for a number outside 0 to 5; SelectTarget depends on that to ignore unknown
// targets.
QRadioButton* TZoPrintSetupForm::TargetButton(int target) const {
  const std::array<QRadioButton*, 6> b{TitleFormBtn, MitLayoutFormBtn, TanLayoutFormBtn,
                                       MitDBFormBtn, TanDBFormBtn,     SynDBFormBtn};
  return target >= 0 && target < 6 ? b[target] : nullptr;
}

// Maps a target to its index in OfferedSheets and the flag arrays: layout target 2 and list target
// 4 both give area 1. The title sheet has no area and gives -1, so callers must test the result
// before indexing.
int TZoPrintSetupForm::AreaOfTarget(int target) {
  switch (target) {
    case 1:
    case 3:
      return 0;
    case 2:
    case 4:
      return 1;
    case 5:
      return 2;
    default:
      return -1;
  }
}

void TZoPrintSetupForm::Prepare(int defaultTarget) {
  // Flags from an earlier call are dropped, and an area without a sheet keeps both false.
  rowsSelected_ = {};
  lowerAvailable_ = {};
  const std::array<std::array<QRadioButton*, 2>, kAreaCount> targets{{{MitLayoutFormBtn, MitDBFormBtn},
                                                             {TanLayoutFormBtn, TanDBFormBtn},
                                                             {SynDBFormBtn, nullptr}}};
  for (int area = 0; area < kAreaCount; ++area) {
    TSpreadSheet* sheet = OfferedSheets[area];
    if (!sheet) {
      for (QRadioButton* b : targets[area])
        if (b) b->setEnabled(false);
      continue;
    }
    const TGridRect sel = sheet->GetRecordSelection();
    // Without a row selection the search covers the data rows below the fixed ones: with 1 fixed
    // row and 10 rows in total, rows 1 to 9.
    int first = sheet->FixedRows(), last = sheet->RowCount() - 1;
    // A selection starting in column 0 but not in row 0 counts as whole rows. The search for
    // lower-level rows then narrows to it, so selecting rows 4 to 6 looks at those three alone.
    if (sel.Left == 0 && sel.Top != 0) {
      rowsSelected_[area] = true;
      first = sel.Top;
      last = sel.Bottom;
    }
    // Stops at the first lower-level row, since one is enough to offer the lower-level option.
    for (int row = first; row <= last && !lowerAvailable_[area]; ++row)
      lowerAvailable_[area] = sheet->GetRowType(row) == rtLowerData;
  }
  RefreshPrinters();
  // Comes last because it reads the enabled state of the buttons and the flags set above.
  SelectTarget(defaultTarget);
}

int TZoPrintSetupForm::GetTarget() const {
  for (int t = 0; t < 6; ++t)
    if (TargetButton(t)->isChecked()) return t;
  return -1;
}

int TZoPrintSetupForm::GetPageMode() const {
  if (PrintPageAllBtn->isChecked()) return 0;
  if (PrintPageNumBtn->isChecked()) return 1;
  if (PrintPageSelBtn->isChecked()) return 2;
  return -1;
}

// Switches to a target and adapts the page options. A target that is disabled or out of range
// changes nothing, so the previous choice stays. inTarget_ blocks re-entry.
void TZoPrintSetupForm::SelectTarget(int target) {
  if (inTarget_) return;
  inTarget_ = true;
  // No checked page mode gives -1, which is treated as 0, all pages.
  int mode = std::max(GetPageMode(), 0);
  if (target == 0) {
    TitleFormBtn->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{PrintPageSelBtn, UserPageEdit, PrintTreeBtn, PrintLevelBtn})
      w->setEnabled(false);
    // The title sheet has no current-sheet printing, so mode 2 falls back to all pages; a page
    // range is kept.
    if (mode == 2) mode = 0;
    SelectPageMode(mode);
  } else if (QRadioButton* b = TargetButton(target); b && b->isEnabled()) {
    // Checked before SelectPageMode runs, because that reads the chosen target to find its area.
    b->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{PrintPageSelBtn, UserPageEdit, PrintTreeBtn, PrintLevelBtn})
      w->setEnabled(true);
    SelectPageMode(mode);
  }
  inTarget_ = false;
}

// Enables the fields that belong to the mode: the range fields for 1, the current-sheet options
// for 2. It also runs after a target change, since the row and lower-level options depend on the
// target's area.
void TZoPrintSetupForm::SelectPageMode(int mode) {
  if (inPageMode_) return;
  inPageMode_ = true;
  const bool range = mode == 1;
  const bool current = mode == 2;
  if (mode == 0) PrintPageAllBtn->setChecked(true);
  if (range) PrintPageNumBtn->setChecked(true);
  if (current) PrintPageSelBtn->setChecked(true);
  StartPageEdit->setEnabled(range);
  StopPageEdit->setEnabled(range);
  CurrentAllBtn->setEnabled(current);
  CurrentUpperBox->setEnabled(current);
  const int area = AreaOfTarget(GetTarget());
  // With target 4 in mode 2 the area is 1, so rowsSelected_[1] decides. The area test comes first
  // because the title sheet's -1 is no valid index.
  CurrentRowBtn->setEnabled(current && area >= 0 && rowsSelected_[area]);
  CurrentLowerBox->setEnabled(current && area >= 0 && lowerAvailable_[area]);
  // A disabled choice is not left chosen.
  if (!CurrentRowBtn->isEnabled() && CurrentRowBtn->isChecked()) CurrentAllBtn->setChecked(true);
  inPageMode_ = false;
}

int TZoPrintSetupForm::StartPage() const { return Rounded(StartPageEdit); }
int TZoPrintSetupForm::StopPage() const { return Rounded(StopPageEdit); }
int TZoPrintSetupForm::UserPage() const { return Rounded(UserPageEdit); }

// Mode 2 needs the current sheet or the lower levels ticked, and a tick in a disabled lower-level
// box does not count. Mode 1 refuses a range such as 5 to 3; equal pages pass, and the comparison
// is skipped when either page is 0 or less.
std::string TZoPrintSetupForm::CheckChoices(int* type) const {
  const int mode = GetPageMode();
  if (type) *type = vela::mtInformation;
  if (mode == 2 && !CurrentUpperBox->isChecked() && !(CurrentLowerBox->isEnabled() && CurrentLowerBox->isChecked()))
    return vela::SjisFromUtf8("印刷シートの指定がされていません。");
  // A range that ends before it starts would print nothing without a word.
  if (mode == 1 && StartPage() > 0 && StopPage() > 0 && StartPage() > StopPage()) {
    if (type) *type = vela::mtWarning;
    return vela::SjisFromUtf8("印刷ページの指定が正しくありません。開始ページに終了ページより後のページが指定されています。");
  }
  return {};
}

// Choices are checked before the printer, so ConfirmPrinter is not reached while they are
// unusable. In mode 1 the only possible problem is the range, hence the focus on its first field.
void TZoPrintSetupForm::OKBtnClick() {
  int type = vela::mtInformation;
  const std::string problem = CheckChoices(&type);
  if (!problem.empty()) {
    ShowMessageDialog(problem, type, vela::mbOK);
    if (GetPageMode() == 1) StartPageEdit->setFocus();
    return;
  }
  if (ConfirmPrinter()) accept();
}
