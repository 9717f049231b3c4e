// The layout designer's editing commands on its layout sheet: band counts, sizes, hiding,
// inserting and deleting rows and columns; the input-order clear (dialogs/ZoLayoutForm.h).
#include "dialogs/ZoLayoutForm.h"

#include "controls/QeNumEdit.h"
#include "dialogs/SheetCommands.h"
#include "dialogs/ZoValueForm.h"
#include "foundation/FileHelpers.h"
#include "foundation/LengthUnits.h"
#include "foundation/SheetCtrl.h"
#include "foundation/SystemCtrl.h"
#include "grid/InplaceEdit.h"
#include "platform/DialogService.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QLabel>
#include <QTimer>
#include <QLineEdit>

#include <algorithm>
#include <set>

namespace {

// Applies the designer's editing commands to the sheet and keeps the change flags in step with
// undo. Commands that need a number ask for it in a dialog and pass it to an Apply method, which
// checks it again and returns false when nothing changed. Bands sit ten rows apart: band b ends at
// row b * 10 plus its count, so a detail band of 3 ends at row 13. As an undo step opens,
// UndoStepChanged saves the sheet's change flags, and UndoCommand puts them back once the sheet
// has undone that step.
const char* const kBandCaptions[3][3] = {
    {"ページヘッダ設定", " ヘッダ行数 ", " 行"},
    {"データ段数設定", " データ段数 ", " 段"},
    {"ページフッタ設定", " フッタ行数 ", " 行"},
};

}  // namespace

void TZoLayoutForm::EditBandCount(int band) {
  if (state_ < 0 || band < 0 || band > 2) return;
  const int current = band == 0 ? sheet_->HeaderCount() : band == 1 ? sheet_->DetailCount() : sheet_->FooterCount();
  TZoValueForm form(this);
  form.setWindowTitle(QString::fromUtf8(kBandCaptions[band][0]));
  form.Title->setText(QString::fromUtf8(kBandCaptions[band][1]));
  form.ValueEdit->SetIntegerLength(1);
  form.ValueEdit->SetDecimalLength(0);
  form.ValueEdit->SetRightMark(kBandCaptions[band][2]);
  // Header and footer may go down to 0, the detail band not below 1. The upper limit of 9 fits the
  // single digit the edit takes.
  form.SetRange(band != 1, band == 1 ? 1 : 0, 9);
  form.SetValue(current);
  if (vela::TDialogService::RunDialog(form) == QDialog::Accepted && form.ValueIsValid())
    ApplyBandCount(band, static_cast<int>(form.Value()));
}

bool TZoLayoutForm::ApplyBandCount(int band, int count) {
  if (state_ < 0 || count < (band == 1 ? 1 : 0) || count > 9) return false;
  const int current = band == 0 ? sheet_->HeaderCount() : band == 1 ? sheet_->DetailCount() : sheet_->FooterCount();
  if (count == current) return false;
  // The editor is closed before the step begins, so whatever closing it does to the sheet stays
  // outside the snapshot.
  sheet_->HideEditor(true, false);
  // The whole sheet, so the step carries the band counts too.
  sheet_->BeginSnapshotUndo(ukStructure, {0, 0, sheet_->ColCount() - 1, sheet_->RowCount() - 1},
                            spFormulaTexts | spRowHeights);
  if (band == 0) sheet_->SetHeaderCount(count);
  else if (band == 1) sheet_->SetDetailCount(count);
  else sheet_->SetFooterCount(count);
  sheet_->EndUndo(false);
  // Raised after the step has begun: the marks taken at its start must still hold the earlier
  // value for undo to restore.
  sheet_->SetModified(true);
  return true;
}

// Inserts or deletes as many rows or columns as are selected, starting at the first one: with rows
// 12 to 14 selected, 3 rows at row 12. Any other kind of selection does nothing.
void TZoLayoutForm::EditRowsColumns(bool insert) {
  if (state_ < 0) return;
  const TGridRect r = sheet_->GetRecordSelection();
  switch (SelectionKindOf(sheet_, 0, false)) {
    case skRows: {
      const int count = r.Bottom - r.Top + 1;
      if (insert ? sheet_->InsertBandRows(r.Top, count) : sheet_->DeleteBandRows(r.Top, count)) sheet_->SetModified(true);
      break;
    }
    case skColumns: {
      const int count = r.Right - r.Left + 1;
      if (insert) sheet_->InsertColumns(r.Left, count);
      else sheet_->DeleteColumns(r.Left, count);
      sheet_->SetModified(true);
      break;
    }
    default:
      break;
  }
}

bool TZoLayoutForm::CanHideRows(int top, int bottom) {
  // Every band keeps a shown row: refused while one has none (also a band with a count of 0)
  // and when the selection covers all shown rows of one.
  for (int band = 0; band < 3; ++band) {
    const int first = sheet_->GetBandFirstRow(band);
    const int last = sheet_->GetBandLastRow(band);
    if (first < 0 || last < 0) return false;
    // Tested band by band, so a selection across bands fails as soon as it covers one of them.
    // With rows 11 to 13 shown, hiding 11 to 13 is refused and 12 to 13 passes this band.
    if (top <= first && bottom >= last) return false;
  }
  return true;
}

// Needs a selection that starts at column 0 below the fixed rows. Returns true only when the
// height of some selected row really changed, found by comparing the extents before and after.
bool TZoLayoutForm::ApplyRowHeight(int mmm) {
  TGridRect r = sheet_->GetRecordSelection();
  if (state_ < 0 || r.Left != 0 || r.Top < sheet_->FixedRows()) return false;
  // The limit is in pixels at the current zoom, so a small height refused here may be accepted at
  // a larger zoom.
  if (MmmToPixel(mmm, sheet_->ZoomedPixelsPerInchY()) < 2) return false;
  r.Bottom = std::min(r.Bottom, sheet_->RowCount() - 1);
  sheet_->HideEditor(true, false);
  const std::vector<int> before = SheetExtents(*sheet_, true, r);
  // Both flags are read before SetRowsHeight, which may change them; the code below decides what
  // they end up as.
  const bool detailBefore = sheet_->DetailBandChanged;
  const bool modifiedBefore = sheet_->Modified();
  // One range step over the shown rows whose height differs; separators are never shown.
  sheet_->SetRowsHeight(r, mmm);
  const std::vector<int> after = SheetExtents(*sheet_, true, r);
  if (after == before) {
    // The sheet ends even an empty row step as a change; here nothing changed.
    sheet_->SetModified(modifiedBefore);
    return false;
  }
  bool detail = false;
  for (int row = r.Top; row <= r.Bottom; ++row)
    if (IsDetailRow(row) && after[static_cast<std::size_t>(row - r.Top)] != before[static_cast<std::size_t>(row - r.Top)])
      detail = true;
  // Raised only when a detail row changed its height. After resizing header or footer rows alone
  // the flag returns to its earlier value.
  sheet_->DetailBandChanged = detailBefore || detail;
  sheet_->SetModified(true);
  return true;
}

bool TZoLayoutForm::ApplyColWidth(int mmm) {
  TGridRect r = sheet_->GetRecordSelection();
  if (state_ < 0 || r.Top != 0 || r.Left < sheet_->FixedCols()) return false;
  if (MmmToPixel(mmm, sheet_->ZoomedPixelsPerInchX()) < 2) return false;
  r.Right = std::min(r.Right, sheet_->ColCount() - 1);
  sheet_->HideEditor(true, false);
  const std::vector<int> before = SheetExtents(*sheet_, false, r);
  sheet_->SetColsWidth(r, mmm);
  if (SheetExtents(*sheet_, false, r) == before) return false;
  sheet_->SetModified(true);
  return true;
}

// Modes 1 to 4 act on rows and 5 to 8 on columns, in the same order: ask for a size, default size,
// hide, show. The selection must be of the matching kind, otherwise nothing happens.
void TZoLayoutForm::EditRowColSize(int mode) {
  if (state_ < 0) return;
  const TGridRect r = sheet_->GetRecordSelection();
  const int kind = SelectionKindOf(sheet_, 0, false);
  const bool rows = mode <= 4;
  if ((rows && kind != skRows) || (!rows && kind != skColumns)) return;
  switch (mode) {
    case 1:
    case 5: {
      const int current = rows ? sheet_->GetRowMmmHeight(r.Top) : sheet_->GetColMmmWidth(r.Left);
      const bool inch = sheet_->SystemCtrl() && sheet_->SystemCtrl()->InchInput();
      std::optional<long double> value;
      TZoValueForm form(this);
      PrepareSizeForm(form, rows, inch, current);
      if (vela::TDialogService::RunDialog(form) == QDialog::Accepted && form.ValueIsValid()) value = form.Value();
      // A cancelled or invalid dialog leaves the value unset and ends here. The two upper limits
      // nearly agree: 11.81 inches is 299.97 mm.
      if (!value || *value <= 0 || *value > (inch ? 11.81L : 300)) return;
      const int mmm = UnitToMmm(inch, *value);
      rows ? ApplyRowHeight(mmm) : ApplyColWidth(mmm);
      break;
    }
    case 2: ApplyRowHeight(sheet_->DefaultMmmHeight()); break;
    case 6: ApplyColWidth(sheet_->DefaultMmmWidth()); break;
    case 3:
      if (!CanHideRows(r.Top, r.Bottom)) return;
      sheet_->HideRows(r);
      sheet_->SetModified(true);
      break;
    case 4: {
      TGridRect show = r;
      // Hidden rows at the end of the footer have no shown row below them to extend the selection
      // to. When the selection ends on the last shown footer row, it is stretched to the end of
      // the band: with a count of 4 and row 22 the last shown, 21 to 22 becomes 21 to 24.
      const int lastFooter = sheet_->GetBandLastRow(2);
      if (show.Bottom == lastFooter && lastFooter >= 0 && lastFooter < 20 + sheet_->FooterCount())
        show.Bottom = 20 + sheet_->FooterCount();
      sheet_->ShowRows(show);
      sheet_->SetModified(true);
      break;
    }
    case 7: sheet_->HideColumns(r); sheet_->SetModified(true); break;
    case 8: sheet_->ShowColumns(r); sheet_->SetModified(true); break;
    default: break;
  }
}

void TZoLayoutForm::ClearInputOrderCommand() {
  if (state_ < 0 || sheet_->InputOrders.empty()) return;
  sheet_->InputOrders.clear();
  sheet_->SetModified(true);
  // This change opens no undo step of its own; the undo state is reset instead.
  sheet_->ResetUndo(nullptr);
}

// Lists the defined fields, in field order, that the cell at row and col may show. That cell is
// left out of the search for taken items, so its present item stays on offer.
std::vector<std::string> TZoLayoutForm::DetailItemList(int row, int col) const {
  std::vector<std::string> list;
  const TSheetCtrl* area = sheet_->DetailSheetCtrl;
  if (!area || !IsDetailRow(row)) return list;
  // Each item is placed once: what another detail cell shows is not offered.
  std::set<std::string> taken;
  for (int r = kDetailFirstRow; r <= kDetailLastRow; ++r)
    for (int c = sheet_->FixedCols(); c < sheet_->ColCount(); ++c)
      if (r != row || c != col) taken.insert(sheet_->GetCellText(r, c));
  for (int f = 0; f < kDataFieldCount; ++f) {
    if (!area->IsFieldDefined(f)) continue;
    // Built in the bracketed form the cells hold, since the lookup compares whole texts.
    std::string item = "[" + area->GetFieldTitle(f) + "]";
    if (!taken.count(item)) list.push_back(std::move(item));
  }
  return list;
}

bool TZoLayoutForm::MergeSelection() {
  if (state_ < 0) return false;
  TGridRect r = sheet_->GetRecordSelection();
  if (r.Left < sheet_->FixedCols() || r.Top < sheet_->FixedRows()) return false;
  const int band = LayoutBandOf(r.Top);
  if (band != LayoutBandOf(r.Bottom) || IsSeparatorRow(r.Top)) return false;
  // A merge never reaches past the last row its band shows.
  const int last = band * 10 + (band == 0 ? sheet_->HeaderCount() : band == 1 ? sheet_->DetailCount() : sheet_->FooterCount());
  // With a detail count of 2 the last row is 12, so a selection of 11 to 15 merges 11 to 12. One
  // that starts at row 14 ends up with its bottom above its top and is refused.
  r.Bottom = std::min(r.Bottom, last);
  if (r.Bottom < r.Top || !sheet_->MergeCells(r)) return false;
  sheet_->SetModified(true);
  return true;
}

void TZoLayoutForm::UndoCommand() {
  QWidget* editor = FocusedEditor();
  // A focused line edit keeps the command to itself even when it has nothing left to undo, so the
  // sheet is not undone while text is being typed.
  if (auto* box = qobject_cast<QLineEdit*>(editor)) {
    if (box->isUndoAvailable()) box->undo();
    return;
  }
  if (state_ < 0 || sheet_->GetUndoKind() == ukNone) return;
  // Kind and marks are read before Undo, because the marks are dropped right after it, whether it
  // succeeds or not.
  const int kind = ReportUndoCtrl.Kind();
  const std::optional<TChangeMarks> marks = kind == ukCellEdit ? cellMarks_ : rangeMarks_;
  // Makes UndoStepChanged ignore notices raised during the undo, which would otherwise overwrite
  // or drop marks and queue a refresh.
  undoing_ = true;
  const bool undone = sheet_->Undo();
  undoing_ = false;
  rangeMarks_.reset();
  cellMarks_.reset();
  if (!undone) return;
  if (marks) {
    // Modified goes back too, so undoing the first change to an unmodified layout leaves it
    // unmodified. Without marks the earlier state is unknown and the layout counts as modified.
    sheet_->ColWidthsChanged = marks->ColWidths;
    sheet_->DetailBandChanged = marks->DetailBand;
    sheet_->DetailCellDropped = marks->DetailDropped;
    sheet_->SetModified(marks->Modified);
  } else {
    sheet_->SetModified(true);
  }
  UpdateCellToolbars();
}

TZoLayoutForm::TChangeMarks TZoLayoutForm::Marks() const {
  // Filled by position: the order must follow the fields of TChangeMarks.
  return {sheet_->Modified(), sheet_->ColWidthsChanged, sheet_->DetailBandChanged, sheet_->DetailCellDropped};
}

void TZoLayoutForm::UndoStepChanged() {
  if (undoing_) return;
  // Several steps within one event produce a single refresh, run from the event loop after the
  // current command has returned. Passing this as context cancels the call if the form is
  // destroyed first.
  if (!refreshPending_) {
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
      refreshPending_ = false;
      RefreshCommands();
    });
  }
  // Steps start before they change anything. A one-cell step parks the range step before it,
  // which comes back when the edit is cancelled: its marks stay.
  const int kind = ReportUndoCtrl.Kind();
  if (kind == ukCellEdit) {
    cellMarks_ = Marks();
  } else if (kind >= ukRange && kind <= ukStructureLast) {
    // Range marks are taken only while the undo control has a stream; otherwise the earlier ones
    // stay. Any kind outside the cell and range groups drops both sets.
    if (ReportUndoCtrl.UndoStream()) rangeMarks_ = Marks();
    cellMarks_.reset();
  } else {
    rangeMarks_.reset();
    cellMarks_.reset();
  }
}
