// The name-master dialog.
#include "dialogs/ZoUnitNameForm.h"

#include "foundation/FileHelpers.h"
#include "foundation/NumberText.h"
#include "foundation/SystemCtrl.h"
#include "platform/DialogService.h"
#include "platform/Files.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

// Edits ten name lists, one sheet to a tab, and writes them back when the user confirms. LoadAll
// fills the sheets through the system controller and must run before StoreAll, which compares the
// check box with the controller's flag and writes the sheets marked modified. A page number is the
// shared index of the tabs, of NameSheet and of this table of kinds, so the three must keep the
// same order. An open cell editor blocks the tab bar, because OK and Cancel deal with the current
// page's editor alone.
const std::array<int, 10> kNameMasterKinds = {0, 2, 12, 13, 14, 15, 16, 17, 18, 19};

void LoadNameSheet(TSystemCtrl& system, int kind, TSpreadSheet& sheet) {
  sheet.SetTracking(false);
  system.LoadNameMaster(kind);
  const std::vector<std::string>& names = system.NameCache();
  // A list of 999 names needs 1001 rows and fits a new sheet; 1000 names need 1002, so the sheet
  // grows and still ends with a blank row.
  const int needed = static_cast<int>(names.size()) + 2;  // the fixed row and one to add a name
  if (needed > sheet.RowCount()) sheet.SetRowCount(needed);
  // Row 0 is the heading, so name i goes to row i + 1. Cells below the last name are not cleared:
  // the sheet is expected to be a new one.
  const int rows = std::min(static_cast<int>(names.size()), sheet.RowCount() - 1);
  for (int i = 0; i < rows; ++i) sheet.SetCellString(i + 1, 1, names[static_cast<std::size_t>(i)]);
  sheet.SetTracking(true);
  sheet.SetModified(false);
}

std::vector<std::string> NameSheetNames(const TSpreadSheet& sheet) {
  std::vector<std::string> names;
  for (int r = 1; r <= sheet.LastRecord(); ++r) {
    std::string text = sheet.GetCellDisplayText(r, 1);
    if (text.empty()) continue;
    // Each text is compared with the names kept so far, so the first spelling wins: "Abc", an
    // empty cell and "ABC" give the single name "Abc".
    const bool known = std::any_of(names.begin(), names.end(),
                                   [&](const std::string& n) { return vela::SjisSameText(n, text); });
    if (!known) names.push_back(std::move(text));
  }
  return names;
}

bool StoreNameSheet(TSystemCtrl& system, int kind, TSpreadSheet& sheet, std::string* errorText) {
  // An unedited page never reaches the filter in NameSheetNames, so repeats already in its list
  // stay as they are.
  if (!sheet.Modified()) return true;
  if (!system.SaveNameMaster(kind, NameSheetNames(sheet), errorText)) return false;
  // The flag is cleared only after a successful save; a page that failed stays modified and is
  // tried again at the next OK.
  sheet.SetModified(false);
  return true;
}

namespace {

void SetUpNameSheet(TSpreadSheet& s) {
  s.SetColCount(2);
  s.SetFixedCols(1);
  s.SetRowCount(kNameSheetRows);
  s.SetFixedRows(1);
  s.SetFlat(true);
  s.SetOptions({goColSizing, goRowMoving, goRangeSelect, goEditing});
  s.SetGridDrawMode(0);
  s.SetSheetReference(0);
  s.SetClipFormatUsed(false);
  s.SetLinesDrawing(0);
  s.SetEntryDrawing(true);
  s.SetMovedMessage(false);
  s.SetEnterKeyDown(true);
  s.SetFixedColWidth(0, 1000);
  s.SetColMmmWidth(1, 9000);
  s.OnGuideText = [](TSpreadSheet*, int row, int col, std::uint8_t&) -> std::string {
    if (row != 0) return {};
    if (col == 0) return vela::SjisFromUtf8("№");
    if (col == 1) return vela::SjisFromUtf8("名　称 ");
    return {};
  };
  // A lone "." is refused as an entry. Other text has its line breaks flattened, so a name stays
  // on one line.
  s.OnUpdateCells = [](TSpreadSheet*, int, int, const std::string& value, int, bool& accept) -> std::string {
    if (value == ".") {
      accept = false;
      return value;
    }
    return FlattenLineBreaks(value);
  };
}

}  // namespace

// The dialog keeps a reference to the system controller, which must outlive it.
TZoUnitNameForm::TZoUnitNameForm(TSystemCtrl& system, TClipboardCtrl* clipboard, QWidget* parent)
    : QDialog(parent), system_(system) {
  setWindowTitle(QString::fromUtf8("名称マスタ設定"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  cxNamePageControl = new QTabWidget(this);
  cxNamePageControl->setObjectName(QStringLiteral("cxNamePageControl"));
  cxNamePageControl->tabBar()->setExpanding(false);
  cxNamePageControl->setUsesScrollButtons(false);
  for (int i = 0; i < 10; ++i) {
    // The sheet is created without a parent; addTab hands it to the tab widget, which deletes it.
    // NameSheet only points to it.
    auto* sheet = new TSpreadSheet;
    sheet->setObjectName(QStringLiteral("NameSheet%1").arg(i));
    SetUpNameSheet(*sheet);
    sheet->SetClipboardCtrl(clipboard);
    NameSheet[static_cast<std::size_t>(i)] = sheet;
    cxNamePageControl->addTab(sheet, i == 0 ? QString::fromUtf8("ﾂﾘｰ表示") : QString::fromUtf8("名称 %1").arg(i));
  }
  cxNamePageControl->setCurrentIndex(0);
  // The filter sees the tab bar's events before the bar does, so eventFilter can stop a page
  // change before it starts.
  cxNamePageControl->tabBar()->installEventFilter(this);
  TreeTextCheckBox = new QCheckBox(QString::fromUtf8(" ﾂﾘｰ表示欄の利用"), this);
  TreeTextCheckBox->setObjectName(QStringLiteral("TreeTextCheckBox"));
  OKBtn = new QPushButton(QString::fromUtf8("　ＯＫ　"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  CancelBtn = new QPushButton(QString::fromUtf8("キャンセル"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  // Enter moves down in the sheets; only a click confirms.
  OKBtn->setAutoDefault(false);
  CancelBtn->setAutoDefault(false);
  // A click leaves the focus in the sheet, so an open editor is closed by the button's own
  // rule (OK stores its text, Cancel drops it) and not by losing the focus first.
  OKBtn->setFocusPolicy(Qt::NoFocus);
  CancelBtn->setFocusPolicy(Qt::NoFocus);
  connect(OKBtn, &QPushButton::clicked, this, &TZoUnitNameForm::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TZoUnitNameForm::reject);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(TreeTextCheckBox);
  bottom->addStretch(1);
  bottom->addWidget(OKBtn);
  bottom->addWidget(CancelBtn);
  auto* all = new QVBoxLayout(this);
  all->addWidget(cxNamePageControl, 1);
  all->addLayout(bottom);
  resize(460, 520);
}

void TZoUnitNameForm::LoadAll() {
  for (std::size_t i = 0; i < NameSheet.size(); ++i) LoadNameSheet(system_, kNameMasterKinds[i], *NameSheet[i]);
  TreeTextCheckBox->setChecked(system_.TreeTextList() == 1);
}

// A failed page does not stop the loop; the remaining pages and the flag are still tried.
bool TZoUnitNameForm::StoreAll(std::string* errorText) {
  bool ok = true;
  // The text pointer is passed on only until the first failure, so a later one cannot overwrite
  // the first reason.
  for (std::size_t i = 0; i < NameSheet.size(); ++i)
    if (!StoreNameSheet(system_, kNameMasterKinds[i], *NameSheet[i], ok ? errorText : nullptr)) ok = false;
  const std::uint8_t flag = TreeTextCheckBox->isChecked() ? 1 : 0;
  if (flag != system_.TreeTextList()) {
    system_.SetTreeTextList(flag);
    std::string why;
    if (!system_.SaveEnvFile(vela::NativePath(system_.RootFolder(), "MASTER\\SYSENV.VQV"), &why)) {
      if (ok && errorText) *errorText = why;
      ok = false;
    }
  }
  // Done after a failure too, since other pages may have been written by then and the cached names
  // would be out of date.
  system_.ResetNameMaster();
  return ok;
}

TSpreadSheet* TZoUnitNameForm::CurrentSheet() const {
  const int i = cxNamePageControl->currentIndex();
  return i >= 0 && i < 10 ? NameSheet[static_cast<std::size_t>(i)] : nullptr;
}

bool TZoUnitNameForm::PageChanging() const {
  const TSpreadSheet* sheet = CurrentSheet();
  return !sheet || !sheet->EditorMode();
}

void TZoUnitNameForm::OKBtnClick() {
  // The editor must close before StoreAll: its text has to be in the cell when the sheet is asked
  // whether it was modified.
  if (TSpreadSheet* sheet = CurrentSheet()) sheet->CloseEditor(true);
  std::string why;
  if (!StoreAll(&why)) {
    // When the reason cannot be converted to Shift-JIS, the message goes out without it.
    ShowMessageDialog(vela::SjisFromUtf8("名称マスタを保存できませんでした。\r\n\r\n") + vela::Utf8ToSjisChecked(why).value_or(std::string()), vela::mtError, vela::mbOK);
    return;
  }
  // accept() is overridden to call this method, so the base version is named here; a plain
  // accept() would recurse without end.
  QDialog::accept();
}

// Qt also comes here for Esc and for the window's close button, so those drop the open text as
// Cancel does.
void TZoUnitNameForm::reject() {
  if (TSpreadSheet* sheet = CurrentSheet()) sheet->CloseEditor(false);
  QDialog::reject();
}

bool TZoUnitNameForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == cxNamePageControl->tabBar() && !PageChanging()) {
    // These are the inputs by which the user can switch tabs. Returning true swallows them; other
    // events, such as painting, still reach the bar.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
        event->type() == QEvent::Wheel || event->type() == QEvent::KeyPress)
      return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TZoUnitNameForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  NameSheet[0]->setFocus();
}

bool RunUnitNameDialog(TSystemCtrl& system, TClipboardCtrl* clipboard, QWidget* parent) {
  TZoUnitNameForm form(system, clipboard, parent);
  form.LoadAll();
  // Accepted is reached only through OKBtnClick after StoreAll succeeded, so true also means that
  // nothing failed to be written.
  return vela::TDialogService::RunDialog(form) == QDialog::Accepted;
}
