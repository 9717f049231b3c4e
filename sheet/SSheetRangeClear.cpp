// A rectangle of cells cleared: everything, the values only or the formats only.
#include "sheet/SSheet.h"

#include "sheet/SSheetFileRecords.h"

#include <algorithm>

namespace {

// Resets a rectangle's values, formats or both, working from the column settings down to the
// stored cells. The range is cut to the data area, then the action and the undo step are opened;
// each column or cell writes its undo record before it changes, and step and action are closed
// before the repaint. Merged cells matter to the order, since the walk finds its cells through
// their covers.
constexpr std::uint16_t kUndoColStyle = PlaneTag(skColStyle, TTagPlane::Undo);
constexpr std::uint16_t kUndoColRound = PlaneTag(skColRound, TTagPlane::Undo);
constexpr std::uint16_t kUndoCellStyle = PlaneTag(skCellStyle, TTagPlane::Undo);
constexpr std::uint16_t kUndoCellRound = PlaneTag(skCellRound, TTagPlane::Undo);
constexpr std::uint16_t kUndoCellEntry = PlaneTag(skCellEntry, TTagPlane::Undo);
constexpr std::uint16_t kUndoCell = PlaneTag(591, TTagPlane::Undo);

enum : int { kClearAll = 7, kClearValues = 8, kClearFormats = 9 };

// Kinds whose shown text the number format decides.
bool Formatted(int kind) { return kind != cvEmpty && kind != cvSecondOnly && kind != cvText && kind != cvFormulaText; }

}  // namespace

void TSpreadSheet::ClearRange(const TGridRect& ARect, int AMode, bool ADoAction, bool AWithUndo) {
  if (AMode != kClearAll && AMode != kClearValues && AMode != kClearFormats) return;
  // Only the top left corner decides; the right and bottom ends are not looked at.
  const bool wholeSheet = AMode == kClearAll && ARect.Left == 0 && ARect.Top == 0;
  const int firstRow = RecordToRow(FixedRows(), false);
  TGridRect range{std::max(ARect.Left, FixedCols()), ARect.Top, std::min(ARect.Right, ColCount() - 1),
                  std::min(ARect.Bottom, GridRowCount() - 1)};
  bool wholeCols = false;
  if (range.Top < firstRow) {
    range.Top = firstRow;
    // A range that starts above the first data row selects whole columns, so their own format and
    // rounding are reset too. Clearing values leaves them alone.
    wholeCols = AMode != kClearValues;
  }
  if (range.Left > range.Right || range.Top > range.Bottom) return;
  // Only stored cells change: the walk ends at the records in use.
  const int cellBottom = std::min(range.Bottom, LastRecord() >= FixedRows() ? RecordToRow(LastRecord(), true) : -1);
  const TGridRect action{ARect.Left, RecordOfRow(std::max(ARect.Top, 0)), ARect.Right, RecordOfRow(range.Bottom)};
  if (ADoAction) BeginAction(saRangeChange, action, 0, 0);
  if (AWithUndo) {
    BeginRangeUndo(action, true);
    // Written before either call of UnmergeCells below; those run without undo because this step
    // is already open.
    if (AMode == kClearAll) WriteUndoMergeRecords(range, false);
  }
  bool changed = false;
  // With the merges gone first, the walk meets the cells they covered one by one. For a smaller
  // range they go after the walk.
  if (wholeSheet) changed |= UnmergeCells(range, false, false);
  const bool undo = AWithUndo;
  const auto record = [this, undo](int tag, int row, int col) {
    if (undo) WriteUndoRecord(tag, row, col);
  };
  const auto resetSumCell = [&](int col, int style, int round) {
    // Row 2 of a record sheet holds the column's sum, formatted as the column.
    TssCell* sum = fStore.FindCell(2, col);
    if (!sum) return;
    record(kUndoCellStyle, 2, col);
    // The old text must be read before the style changes, as RefreshDisplayText takes it for
    // comparison or reuse by the cell.
    const std::string shown = sum->GetDisplayText();
    sum->SetStyle(style);
    if (AMode == kClearAll) {
      record(kUndoCellRound, 2, col);
      sum->SetRoundCode(2, col, round);
    }
    if (Formatted(sum->Kind)) sum->RefreshDisplayText(2, col, shown);
    CellChanged(2, col);
  };
  // Ends at the last record in use. Without records cellBottom is -1 and the cell loop does not
  // run, while the column settings are still reset.
  const TGridRect clip{range.Left, range.Top, range.Right, cellBottom};
  for (int c = range.Left; c <= range.Right; ++c) {
    if (wholeCols) {
      for (int b = 0; b < RowsPerRecord(); ++b) {
        TGridRect cover;
        const int col = GetLayoutCellColumn(c, b, range.Left, range.Right, cover);
        if (col < FixedCols()) continue;
        if (AMode == kClearAll) record(kUndoColRound, 0, col);
        record(kUndoColStyle, 0, col);
        TssColumn* column = GetColumn(col);
        // A column without an object already reads as the defaults, so there is nothing to reset.
        if (!column) continue;
        if (AMode == kClearAll) column->RoundCode = static_cast<std::int8_t>(GetColumnRoundCode(col));
        column->StyleIndex = GetColumnStyle(col);
        changed = true;
        if (GridDrawMode() == 1) resetSumCell(col, column->StyleIndex, column->RoundCode);
      }
    }
    for (int r = range.Top; r <= cellBottom; ++r) {
      TGridRect cover;
      TPoint at;
      GetReferenceCell(r, c, clip, cover, at);
      const int row = at.y, col = at.x;
      // Skips fixed cells and the (-1, -1) marker, and with fixed rows or columns also the (0, 0)
      // of a cover met before.
      if (col < FixedCols() || row < FixedRows()) continue;
      TssCell* cell = fStore.FindCell(row, col);
      if (!cell) continue;
      record(AMode == kClearAll ? kUndoCell : AMode == kClearValues ? kUndoCellEntry : kUndoCellStyle, row, col);
      if (AMode != kClearValues) {
        const std::string shown = cell->GetDisplayText();
        changed |= cell->SetStyle(GetDefaultStyle(row, col));
        if (AMode == kClearFormats) {
          if (Formatted(cell->Kind)) cell->RefreshDisplayText(row, col, shown);
          CellChanged(row, col);
          continue;
        }
      }
      // A cell that may not be edited keeps its value and rounding; clearing everything has still
      // reset its format above.
      if (!CanEditCell(row, col)) {
        CellChanged(row, col);
        continue;
      }
      if (AMode == kClearAll) cell->SetRoundCode(row, col, GetDefaultRoundCode(row, col));
      // Clearing the values of a cell that holds none asks for no repaint.
      changed |= cell->Kind > cvSecondOnly || AMode == kClearAll;
      // The last step for the cell: the pointer is not used after it.
      ClearCell(row, col, true, false);
    }
  }
  if (AMode == kClearAll && !wholeSheet) changed |= UnmergeCells(range, false, false);
  if (AWithUndo) EndUndo(false);
  if (ADoAction) EndAction(saRangeChange, action);
  if (changed) InvalidateRows(range.Top, range.Bottom);
}
