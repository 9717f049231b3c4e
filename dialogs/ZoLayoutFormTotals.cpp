// The layout designer's totals and input-order commands: what the detail band holds goes into
// the dialogs, and what they answer into the layout (dialogs/ZoLayoutForm.h).
#include "dialogs/ZoLayoutForm.h"

#include "dialogs/ZoInputOrderForm.h"
#include "dialogs/ZoLayoutSumForm.h"
#include "foundation/GridCtrl.h"
#include "foundation/SheetCtrl.h"
#include "platform/DialogService.h"
#include "platform/Sjis.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>

#include <algorithm>

namespace {

// Moves totals and input-order settings between the sheet and two dialogs. Both commands walk the
// detail band with ScanDetailBand, turn each cell's text into a column number with
// DetailColumnOfText, and fill the dialog from that. Nothing is written back unless the dialog is
// accepted. The totals command then stores only values that differ, while the input-order command
// replaces its whole list.
std::string Reference(const TSheetCtrl& area, int field) { return "[" + area.GetFieldTitle(field) + "]"; }

// The detail cells in scan order: column by column, top to bottom within a column.
template <typename F>
void ScanDetailBand(TReportSheet& s, F&& visit) {
  for (int col = s.FixedCols(); col < s.ColCount(); ++col)
    for (int row = kDetailFirstRow; row <= 10 + s.DetailCount(); ++row) {
      // The display text wins and the stored text is the fallback; a cell with neither is skipped.
      std::string text = s.GetCellDisplayText(row, col);
      if (text.empty()) text = s.GetCellText(row, col);
      if (!text.empty()) visit(row, col, text);
    }
}

// Text that cannot be converted to Shift-JIS yields the old value, so the caller's comparison sees
// no change.
std::string EditText(const QLineEdit* edit, const std::string& old) {
  return vela::QStringToSjisChecked(edit->text()).value_or(old);
}

}  // namespace

void TZoLayoutForm::SheetTotalCommand() {
  EditSheetTotals(QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
}

// Returns true only if an accepted dialog changed a setting. In detail mode it also edits which
// upper column each sum column without an upper total of its own goes to.
bool TZoLayoutForm::EditSheetTotals(bool detailMode) {
  TSheetCtrl* area = sheet_->DetailSheetCtrl;
  if (state_ < 0 || !area) return false;
  sheet_->HideEditor(true, false);
  TZoLayoutSumForm form(this);
  form.SetPageMode(sheet_->PageTotalMode);
  form.SetSheetMode(sheet_->SheetTotalMode);
  form.PageEdit->setText(vela::SjisToQString(sheet_->PageTotalTitle));
  form.SheetEdit->setText(vela::SjisToQString(sheet_->SheetTotalTitle));
  form.RoundEdit->setText(vela::SjisToQString(sheet_->RestatedTotalTitle));
  int pagePos = -1, sheetPos = -1;
  ScanDetailBand(*sheet_, [&](int, int, const std::string& text) {
    if (text.size() <= 1) return;
    const int dc = sheet_->DetailColumnOfText(text);
    if (dc < 0) return;
    if (area->GetFieldKind(dc) != ckSumNumber) {
      // The count before adding is the index the new item will get. Both boxes receive the same
      // items, but each remembers its own stored column.
      if (dc == sheet_->PageTotalCol) pagePos = form.PageComboBox->count();
      if (dc == sheet_->SheetTotalCol) sheetPos = form.SheetComboBox->count();
      form.PageComboBox->addItem(vela::SjisToQString(text));
      form.SheetComboBox->addItem(vela::SjisToQString(text));
    } else if (detailMode && area->GetFieldUpperTotal(dc) < 0) {
      const TLayoutMapEntry* upper = FindLayoutMap(sheet_->UpperColumns, dc);
      form.Untransferred.push_back({dc, text, upper ? Reference(*area, upper->Value) : std::string()});
    }
  });
  // The scan delivers cells by position on the sheet; the dialog gets them by column number, with
  // equal numbers kept in scan order.
  std::stable_sort(form.Untransferred.begin(), form.Untransferred.end(),
                   [](const TUntransferredColumn& a, const TUntransferredColumn& b) { return a.DetailCol < b.DetailCol; });
  for (int f = 0; f < kDataFieldCount; ++f)
    if (area->IsFieldDefined(f)) form.AllItems.push_back(Reference(*area, f));
  // Set after filling, because Qt selects the first item added to an empty box. A position of -1
  // clears that, and the empty text later leaves the stored column alone.
  form.PageComboBox->setCurrentIndex(pagePos);
  form.SheetComboBox->setCurrentIndex(sheetPos);
  form.SetDetailMode(detailMode);
  const int result = vela::TDialogService::RunDialog(form);
  if (result != QDialog::Accepted) return false;

  TReportSheet& s = *sheet_;
  bool changed = false;
  // Writes a field only when the value differs, so accepting the dialog untouched does not mark
  // the layout as modified.
  auto store = [&changed](auto& field, auto value) {
    if (field == value) return;
    field = value;
    changed = true;
  };
  store(s.PageTotalMode, static_cast<std::uint8_t>(form.PageMode()));
  store(s.SheetTotalMode, static_cast<std::uint8_t>(form.SheetMode()));
  if (!form.PageComboBox->currentText().isEmpty())
    store(s.PageTotalCol, s.DetailColumnOfText(vela::QStringToSjisChecked(form.PageComboBox->currentText()).value_or("")));
  if (!form.SheetComboBox->currentText().isEmpty())
    store(s.SheetTotalCol, s.DetailColumnOfText(vela::QStringToSjisChecked(form.SheetComboBox->currentText()).value_or("")));
  store(s.PageTotalTitle, EditText(form.PageEdit, s.PageTotalTitle));
  store(s.SheetTotalTitle, EditText(form.SheetEdit, s.SheetTotalTitle));
  store(s.RestatedTotalTitle, EditText(form.RoundEdit, s.RestatedTotalTitle));
  if (detailMode && form.Edited) {
    // The map is built anew from the dialog's rows; a row whose upper text names no column gets no
    // entry.
    std::vector<TLayoutMapEntry> upper;
    for (const TUntransferredColumn& c : form.Untransferred)
      if (const int dc = s.DetailColumnOfText(c.Upper); dc >= 0) upper.push_back({c.DetailCol, dc});
    store(s.UpperColumns, upper);
  }
  if (changed) s.SetModified(true);
  return changed;
}

// Lists the items of unprotected detail cells in input order. With stored orders A = 1 and C = 0
// and none for B, the keys are 1, 0 and 1061, which gives C, A, B.
std::vector<std::string> TZoLayoutForm::CollectInputItems() {
  struct TItem {
    int Key;
    std::string Text;
  };
  std::vector<TItem> items;
  // Stored orders count from 0, so items without one follow them in scan order as long as the
  // stored values stay below this start.
  int next = 1061;
  TGridCtrl* pool = sheet_->GridCtrl();
  ScanDetailBand(*sheet_, [&](int row, int col, const std::string& text) {
    if (text.size() <= 2) return;
    const TssCell* cell = sheet_->Cells().FindCell(row, col);
    // Only a cell whose style can be looked up is tested for protection; without a pool or a cell
    // record the item is kept.
    if (pool && cell && (pool->GetAttrib(cell->StyleIndex).BitInfo & biProtected)) return;
    const TLayoutMapEntry* order = FindLayoutMap(sheet_->InputOrders, sheet_->DetailColumnOfText(text));
    items.push_back({order ? order->Value : next++, text});
  });
  std::stable_sort(items.begin(), items.end(), [](const TItem& a, const TItem& b) { return a.Key < b.Key; });
  std::vector<std::string> texts;
  for (const TItem& i : items) texts.push_back(i.Text);
  return texts;
}

void TZoLayoutForm::InputOrderCommand() {
  if (state_ < 0) return;
  sheet_->HideEditor(true, false);
  const std::vector<std::string> items = CollectInputItems();
  // With nothing to order the dialog is not shown and the stored orders stay as they are.
  if (items.empty()) return;
  TZoInputOrderForm form(this);
  form.SetItems(items);
  const int result = vela::TDialogService::RunDialog(form);
  if (result != QDialog::Accepted) return;
  sheet_->InputOrders.clear();
  const std::vector<std::string> ordered = form.Items();
  // The stored value is the position in the dialog's list, so a text that names no column leaves a
  // gap: if the second of three fails, 0 and 2 are stored. Gaps do no harm, as the values are only
  // compared when sorting here.
  for (std::size_t i = 0; i < ordered.size(); ++i)
    if (const int dc = sheet_->DetailColumnOfText(ordered[i]); dc >= 0)
      sheet_->InputOrders.push_back({dc, static_cast<int>(i)});
  sheet_->ResetUndo(nullptr);
  sheet_->SetModified(true);
}
