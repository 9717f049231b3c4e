// The print-layout sheet: its set-up, the three bands and their row counts, rows inserted and
// deleted inside a band, and the sheet operations it answers differently (separator rows
// refuse everything, detail cells name level columns).
#include "sheet/ReportSheet.h"

#include "controls/Colors.h"
#include "foundation/SheetCtrl.h"
#include "sheet/SSheetRecalc.h"

#include <algorithm>
#include <cctype>

namespace {

// Splits a sheet of fixed row numbers into three bands, each of which uses its first counts_[band]
// rows and keeps the rest in place, emptied and with height 0. SetBandCount is the step that shows
// or hides rows. Inserting and deleting go through ShiftBandRows, which pairs a removal with an
// equal insertion so the other bands keep their row numbers. Most overrides test the row with
// IsSeparatorRow, IsDetailRow or RowInUse and then hand the rest to TSpreadSheet. Changes made
// while Tracking() is on set the flags that IsDetailChanged reads later.
constexpr int kBandBase[3] = {0, 10, 20};
constexpr int kGuideRowHeight = 430;

}  // namespace

TReportSheet::TReportSheet(QWidget* parent) : TSpreadSheet(parent) {
  SetFitAcross(true);
  SetGridDrawMode(3);
  SetColCount(kLayoutColCount);
  SetRowCount(kLayoutRowCount);
  SetSheetReference(2);
  // CellReferenceText reads this setting: a cell pointed at is then named by its column and "0"
  // instead of its row.
  SetOnlyColRefer(true);
  SetGridMarginLeft(11);
  SetGridMarginTop(10);
  // Nothing of the spreadsheet's fixed columns and rows stays behind.
  ResetView(true);
}

// The last digit of the row is its place in the band: row 13 is place 3 of the detail band, so it
// is in use from a count of 3 upwards.
bool TReportSheet::RowInUse(int row) const {
  if (IsSeparatorRow(row)) return false;
  // Rows past the layout belong to no band, so they are answered before counts_ is indexed.
  if (row >= kLayoutRowCount) return true;
  return row % 10 <= counts_[LayoutBandOf(row)];
}

int TReportSheet::StoredRowHeight(int row) const {
  // An entry wins even when its value is 0, as for a hidden row; the default is only for rows
  // without an entry.
  if (const TExtentsItem* item = RowExtents().GetItem(row)) return item->Value;
  return StoredDefaultMmmHeight();
}

// ---- bands ----

void TReportSheet::SetBandCount(int band, int count) {
  const int old = counts_[band];
  if (count < 0 || count > kBandRows || count == old) return;
  const int b = kBandBase[band];
  int v = count;
  if (v < old) {
    if (band == 1 && v == 0) {
      // The detail band keeps one row, emptied and of default height.
      StoreRowMmmHeight(kDetailFirstRow, StoredDefaultMmmHeight(), false);
      v = 1;
    }
    // Example: a header going from 5 rows to 2 clears rows 3 to 5, cuts merges back to row 2 and
    // sets the three heights to 0.
    if (v < old) {
      ClearRows(b + v + 1, old - v, false);
      ShrinkMergesAbove(b + v + 1, b + old);
      for (int r = b + v + 1; r <= b + old; ++r) StoreRowMmmHeight(r, 0, false);
      // A current cell on a row being hidden has to move. Rows above are tried first, nearest
      // first, then rows below; if none can be selected, target stays -1 and the cell stays where
      // it is.
      const int cur = CurrentCell().Top;
      if (cur > b + v && cur <= b + old) {
        int target = -1;
        for (int r = cur - 1; r >= FixedRows() && target < 0; --r)
          if (CanSelectCell(CurrentCell().Left, r) && RecordVisible(r)) target = r;
        for (int r = cur + 1; r < RowCount() && target < 0; ++r)
          if (CanSelectCell(CurrentCell().Left, r) && RecordVisible(r)) target = r;
        if (target >= 0) SetCurrentCell(CurrentCell().Left, target, false, true);
      }
    }
  } else {
    // Growing only gives rows a height; it does not clear them. It relies on hidden rows having
    // been emptied when they were hidden.
    for (int r = b + old + 1; r <= b + v; ++r) StoreRowMmmHeight(r, StoredDefaultMmmHeight(), false);
  }
  // Stored before the announcements below, so anything they call that asks for the band's rows
  // gets the new count.
  counts_[band] = v;
  RowExtentsChanged();
  UpdateScrollRange();
  InvalidateGrid();
  // Tracking is off while a layout is being loaded, so filling the sheet does not count as an
  // edit.
  if (Tracking()) {
    SetModified(true);
    if (band == 1) DetailBandChanged = true;
  }
}

// Rows first..last are being hidden: a merge that starts in them goes, one that ends in them
// keeps its rows above them. Rows below keep their numbers (hidden, not deleted), so a merge
// reaching past the hidden rows stays as it is.
void TReportSheet::ShrinkMergesAbove(int first, int last) {
  // Walked from the end, so deleting an entry does not move those still to be visited. A shortened
  // merge that is met again ends above first and is skipped.
  for (int i = Merges().Count() - 1; i >= 0; --i) {
    // A copy, because the entry is deleted before its shortened form is added.
    TCellMergeItem m = *Merges().GetItem(i);
    if (m.Bottom < first || m.Top > last || (m.Top < first && m.Bottom > last)) continue;
    Merges().Delete(i);
    m.Bottom = first - 1;
    // With rows 3 to 5 hidden, a merge over rows 2 to 4 shrinks to row 2. It is kept if it spans
    // several columns and dropped if only a single cell is left.
    if (m.Top < first && !(m.Left == m.Right && m.Top == m.Bottom)) Merges().Add(m);
  }
}

// insertAt counts rows as they stand after the deletion. Inserting 2 rows at 13 deletes 18 and 19,
// then inserts at 13; deleting 13 and 14 inserts at 18, where old row 20 has moved up to, and so
// brings it back to 20.
void TReportSheet::ShiftBandRows(int deleteAt, int insertAt, int count) {
  TssRowsList& rows = Cells().Rows;
  AdjustFormulaTexts(0, deleteAt, ckDeleteRows, count, 0);
  AdjustReferenceLists(0, deleteAt, ckDeleteRows, count, 0);
  // The list is zero-based, so row n is entry n - 1. It can be shorter than the sheet, and the
  // loop stops once no stored row is left at deleteAt.
  for (int i = 0; i < count && rows.Count() >= deleteAt; ++i) {
    rows.Delete(deleteAt - 1);
  }
  // The heights make the same two moves as the cells, so each row keeps its own height.
  InsertRowExtents(deleteAt, -count);
  AdjustFormulaTexts(0, insertAt, ckInsertRows, count, 0);
  AdjustReferenceLists(0, insertAt, ckInsertRows, count, 0);
  // With no stored row at or below insertAt there is nothing to push down. A null entry stands for
  // a row without cells.
  if (rows.Count() >= insertAt)
    for (int i = 0; i < count; ++i) rows.Insert(insertAt - 1, nullptr);
  while (rows.Count() >= RowCount()) rows.Delete(rows.Count() - 1);
  rows.Trim();
  InsertRowExtents(insertAt, count);
  // Done once after both moves, when the row numbers are final again.
  RecomputeTotalRanges();
  RecalcAll();
}

bool TReportSheet::InsertBandRows(int row, int count) {
  if (RowCount() <= 0 || count <= 0 || row < 1 || row >= kLayoutRowCount) return false;
  const int band = LayoutBandOf(row);
  const int b = kBandBase[band];
  const int last = b + kBandRows;
  // The row must be one in use, so a band with no rows refuses every insertion. With 8 rows in
  // use, one more fits and two are refused.
  if (row > b + counts_[band] || counts_[band] + count > kBandRows || row < b + 1 || row + count > last)
    return false;
  // Closed before the snapshot and the move, while the edited cell still has its old row number.
  CloseEditor(true);
  // The whole sheet, so that the step carries the band counts too.
  BeginSnapshotUndo(ukStructure, {0, 0, ColCount() - 1, RowCount() - 1}, spFormulaTexts | spRowHeights);
  // The band's last rows make room: rows of the other bands keep their numbers.
  ShiftBandRows(last - count + 1, row, count);
  EndUndo(true);
  // Not through SetBandCount: that would give default heights to the last rows of the band, which
  // now hold moved rows with heights of their own.
  counts_[band] += count;
  if (Tracking()) {
    SetModified(true);
    if (band == 1) DetailBandChanged = true;
  }
  UpdateScrollRange();
  InvalidateGrid();
  return true;
}

bool TReportSheet::DeleteBandRows(int row, int count) {
  if (RowCount() <= 0 || count <= 0 || row < 1 || row >= kLayoutRowCount) return false;
  const int band = LayoutBandOf(row);
  const int b = kBandBase[band];
  const int last = b + kBandRows;
  const int old = counts_[band];
  if (row > b + old || count > old || row < b + 1 || row + count > last + 1) return false;
  CloseEditor(true);
  BeginSnapshotUndo(ukStructure, {0, 0, ColCount() - 1, RowCount() - 1}, spFormulaTexts | spRowHeights);
  ShiftBandRows(row, last - count + 1, count);
  EndUndo(true);
  if (Tracking() && band == 1) DetailBandChanged = true;
  // Claiming all nine rows makes the setter hide everything past the new count, including the rows
  // just inserted at the band's end. With 5 header rows and 2 deleted, rows 4 to 9 are cleared and
  // set to height 0. For the detail band the setter turns 0 into 1.
  counts_[band] = kBandRows;
  SetBandCount(band, std::max(0, old - count));
  return true;
}

int TReportSheet::GetBandFirstRow(int band) {
  if (band < 0 || band > 2) return -1;
  // A row within the count can still be invisible, so each one is asked instead of taking the
  // first number.
  for (int r = kBandBase[band] + 1; r <= kBandBase[band] + counts_[band]; ++r)
    if (RecordVisible(r)) return r;
  return -1;
}

int TReportSheet::GetBandLastRow(int band) {
  if (band < 0 || band > 2) return -1;
  for (int r = kBandBase[band] + counts_[band]; r > kBandBase[band]; --r)
    if (RecordVisible(r)) return r;
  return -1;
}

bool TReportSheet::HasDetailText() const {
  // Only rows in use are searched. The cell count is itself a valid column number, hence the <=.
  for (int r = kDetailFirstRow; r <= 10 + counts_[1]; ++r)
    for (int c = FixedCols(); c <= GetRowCellCount(r); ++c)
      if (!GetCellText(r, c).empty()) return true;
  return false;
}

// The flags cover what a scan of the cells cannot show, such as a changed cell that has since been
// dropped. The scan takes in all detail rows, hidden ones too.
bool TReportSheet::IsDetailChanged() const {
  if (counts_[1] != LoadedDetailCount || ColWidthsChanged || DetailBandChanged || DetailCellDropped) return true;
  for (int r = kDetailFirstRow; r <= kDetailLastRow; ++r)
    for (int c = FixedCols(); c <= GetRowCellCount(r); ++c)
      if (const TssCell* cell = Cells().FindCell(r, c); cell && cell->Changed != 0) return true;
  return false;
}

int TReportSheet::DetailColumnOfText(const std::string& text) const {
  // The first and last characters are cut off unchecked, so a caller that needs real brackets has
  // to test for them, as CanPasteCell does. "[Price]" looks up "Price".
  if (!DetailSheetCtrl || text.size() <= 2) return -1;
  return DetailSheetCtrl->FindFieldByTitle(text.substr(1, text.size() - 2));
}

// The text must match the input text of a used detail cell exactly. Even then the answer is -1 if
// no field has that title.
int TReportSheet::FindDetailColumn(const std::string& text) const {
  if (!DetailSheetCtrl || text.size() <= 2) return -1;
  for (int r = kDetailFirstRow; r <= 10 + counts_[1]; ++r)
    for (int c = FixedCols(); c <= GetRowCellCount(r); ++c)
      if (GetCellInputText(r, c) == text) return DetailColumnOfText(text);
  return -1;
}

int TReportSheet::GetUpperColumn(int detailCol) {
  const TLayoutMapEntry* e = FindLayoutMap(UpperColumns, detailCol);
  return e ? e->Value : -1;
}

void TReportSheet::ClearLayout() {
  ClearSheet();
  ResetView(true);
  for (int band = 0; band < 3; ++band) {
    if (counts_[band] != 1) {
      // Through the setter, so hidden rows are emptied; the count goes up from 0 first.
      if (counts_[band] == 0) SetBandCount(band, 1);
      SetBandCount(band, 1);
    }
  }
  // Must follow the counts, because it gives height 0 to the rows past them: with one row per
  // band, 2 to 9, 12 to 19 and 22 to 29.
  ApplyFixedRowHeights();
  LayoutFileId = -1;
  Revision = CatalogueRevision = 0;
  RevisionFlags = 0;
  FileMarks.clear();
  FileMarksKnown = false;
  LoadedDetailCount = 1;
  PageTotalCol = SheetTotalCol = -1;
  PageTotalMode = SheetTotalMode = 0;
  PageTotalTitle.clear();
  SheetTotalTitle.clear();
  RestatedTotalTitle.clear();
  // Cleared after the bands are reset, since SetBandCount can set DetailBandChanged.
  // DetailSheetCtrl and callOwnPrint_ are not touched here.
  ColWidthsChanged = DetailBandChanged = DetailCellDropped = false;
  BaseCells.clear();
  InputOrders.clear();
  UpperColumns.clear();
}

// ---- grid operations ----

bool TReportSheet::CanSelectCell(int ALayCol, int AMinorRow) {
  if (AMinorRow > 0 && IsSeparatorRow(AMinorRow)) return false;
  return TSpreadSheet::CanSelectCell(ALayCol, AMinorRow);
}

bool TReportSheet::CanSizeExtents(bool) { return Tracking(); }

bool TReportSheet::RecordVisible(int AMajorRow) const {
  if (IsSeparatorRow(AMajorRow)) return false;
  return TSpreadSheet::RecordVisible(AMajorRow);
}

bool TReportSheet::LineVisible(int AMinorRow) const {
  if (!OnScreen()) {
    // In output, the lines of rows 0 and 10 are left out while the first detail line is printed,
    // and that of row 20 once the last one is done.
    if (print_.BandState == -1 && (AMinorRow == 0 || AMinorRow == 10)) return false;
    if (print_.BandState == 1 && AMinorRow >= 20 && IsSeparatorRow(AMinorRow)) return false;
  }
  return TSpreadSheet::LineVisible(AMinorRow);
}

bool TReportSheet::AnyLineVisible(int AFromRow, int AToRow) const {
  if (IsSeparatorRow(AFromRow)) return false;
  return TSpreadSheet::AnyLineVisible(AFromRow, AToRow);
}

void TReportSheet::ApplyFixedRowHeights() {
  // Guide drawing 3 leaves the height of row 0 alone, 2 sets it to 0, and other values give it the
  // guide height.
  if (RowGuideDrawing() != 3) SetFixedRowHeight(0, RowGuideDrawing() == 2 ? 0 : kGuideRowHeight);
  if (RowCount() > 10) StoreRowMmmHeight(10, kSeparatorRowHeight, false);
  if (RowCount() > 20) StoreRowMmmHeight(20, kSeparatorRowHeight, false);
  for (int band = 0; band < 3; ++band)
    for (int r = kBandBase[band] + counts_[band] + 1; r <= kBandBase[band] + kBandRows && r < RowCount(); ++r)
      StoreRowMmmHeight(r, 0, false);
}

// ---- cells ----

bool TReportSheet::EnterCellText(int row, int col, const std::string& text, bool recalc) {
  // The prefix compared below has 8 characters, so the text needs a ninth for the first column
  // letter.
  if (!callOwnPrint_ || !DetailSheetCtrl || text.size() <= 8) return TSpreadSheet::EnterCellText(row, col, text, recalc);
  std::string upper = text;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (upper.compare(0, 8, "=TITLE(!") != 0) return TSpreadSheet::EnterCellText(row, col, text, recalc);
  const auto letter = [](char ch) { return ch >= 'A' && ch <= 'Z' ? ch - 'A' + 1 : -1; };
  // One or two letters are read as a column number counted from 1, and the field index is one
  // less. "=TITLE(!C0)" gives 3 and index 2; "=TITLE(!AB0)" gives 1 * 26 + 2 = 28 and index 27. A
  // character that is no letter gives -1 and is refused.
  int n = letter(upper[8]);
  if (n > 0 && upper.size() > 9 && letter(upper[9]) > 0) n = n * 26 + letter(upper[9]);
  if (n - 1 < 0 || !DetailSheetCtrl->IsFieldDefined(n - 1)) {
    SetInputError(-1);
    return false;
  }
  return TSpreadSheet::EnterCellText(row, col, upper, recalc);
}

bool TReportSheet::CanDropCell(TssCell& cell, int row, int col) {
  // Once the cell is gone its Changed mark is gone too, so IsDetailChanged needs this flag.
  if (IsDetailRow(row) && cell.Changed != 0) DetailCellDropped = true;
  return TSpreadSheet::CanDropCell(cell, row, col);
}

void TReportSheet::GetCellColors(const TCellBox& box, const TPixelRect& rect, int flags, TCellColors& colors) {
  if (IsSeparatorRow(box.MajorRow)) {
    colors = {OnScreen() ? clBtnFace : 0xFFFFFFu, 0xC0C0C0, 0};
    return;
  }
  TSpreadSheet::GetCellColors(box, rect, flags, colors);
}

bool TReportSheet::ShowInCell(int row, int col, int bitInfo) {
  if (OnScreen() && callOwnPrint_ && IsDetailRow(row)) return true;
  return TSpreadSheet::ShowInCell(row, col, bitInfo);
}

bool TReportSheet::CanEditCell(int row, int col) {
  if (IsSeparatorRow(row)) return false;
  return TSpreadSheet::CanEditCell(row, col);
}

// Hidden rows refuse formats because a style put there would show up when the band grows.
bool TReportSheet::CanFormatCell(int row, int) { return RowInUse(row); }

std::uint8_t TReportSheet::CanPasteCell(int row, int col, bool editTest, const std::string& text) {
  if (!RowInUse(row)) return 0;
  std::uint8_t answer = TSpreadSheet::CanPasteCell(row, col, editTest, text);
  if (IsDetailRow(row) && answer != 0 && !text.empty()) {
    // A text in a detail cell keeps the full answer only as the bracketed title of a known field;
    // other texts reduce it to 1.
    const bool named = text.size() > 2 && text.front() == '[' && text.back() == ']' && DetailColumnOfText(text) >= 0;
    if (!named) answer = 1;
  }
  return answer;
}

bool TReportSheet::CanSizeRow(int row) { return RowInUse(row); }

void TReportSheet::ColRowSized(bool side, const TGridRect& rect) {
  if (Tracking()) {
    if (!side) {
      // Here side is false for columns and true for rows. Rows count only if the range touches 11
      // to 19: sizing rows 8 to 12 does, sizing 1 to 10 does not.
      ColWidthsChanged = true;
    } else if (rect.Top < 20 && rect.Bottom > 10) {
      DetailBandChanged = true;
    }
  }
  TSpreadSheet::ColRowSized(side, rect);
}

void TReportSheet::GetDisplayText(int row, int col, int& kind, int& hJust, int& vJust, std::string& text) {
  if (!OnScreen()) {
    // An empty placeholder means the cell has none, and its ordinary text is used.
    text = PlaceholderText(row, col, kind, hJust);
    if (!text.empty()) return;
  } else if (callOwnPrint_ && DetailSheetCtrl && DisplayFormulas()) {
    const std::string input = GetCellInputText(row, col);
    // While formulas are displayed, a detail cell naming a known field shows that field's column
    // letters in brackets instead of its title.
    const int dc = IsDetailRow(row) ? DetailColumnOfText(input) : -1;
    if (dc >= 0) {
      text = "[" + DetailColumnLetters(dc) + "]";
      kind = cvText;
      return;
    }
  }
  TSpreadSheet::GetDisplayText(row, col, kind, hJust, vJust, text);
}

std::string TReportSheet::CellReferenceText(int row, int col, int extra, int mark) {
  if (mark != rmOwn && mark != rmTab) return TSpreadSheet::CellReferenceText(row, col, extra, mark);
  const std::string letters = GetColumnLetters(col);
  // Numbers start at 1 on the first row that is not fixed; a fixed row gives "0".
  const std::string number = row < FixedRows() ? std::string("0") : std::to_string(row - FixedRows() + 1);
  if (mark == rmOwn) return letters + number;
  // Pointing (no formula row) names the column only. A formula's own text keeps the row it
  // was written with: only the row that "!x0" compiles to (2) is the column total "0".
  if (extra <= 0 && OnlyColRefer()) return "!" + letters + "0";
  return "!" + letters + (row == 2 ? std::string("0") : number);
}
