// Columns inserted, deleted, cleared, moved, sized, hidden and shown.
#include "sheet/SSheet.h"

#include "platform/Log.h"
#include "sheet/SSheetFileRecords.h"

#include <algorithm>

namespace {

// Edits columns in three places that must stay in step: the cell slots of each row, the column
// definitions and the grid's column widths. Column c lies in slot c - 1 of both rows and
// definitions. Insert, delete and move open an action and a snapshot undo, call AdjustStructure
// while the cells are still in their old slots, shift the slots and widths, and then call
// FinishStructure before undo and action are closed. Setting, hiding and showing widths move no
// cells and use a range undo that ends through EndExtentStep.
constexpr std::uint16_t kUndoColWidth = PlaneTag(skColWidth, TTagPlane::Undo);

}  // namespace

void TSpreadSheet::InsertColumns(int ACol, int ACount) {
  if (IsLayoutView() || ACount <= 0 || ACol < FixedCols() || ACol >= RealColCount()) return;
  // Column numbers run from 0 to RealColCount() - 1. With 10 columns and 2 to insert, edge is 8: a
  // cell in column 8 would land in 10, past the last column 9, so the user is asked before any
  // action or undo is opened.
  const int edge = RealColCount() - ACount;
  bool reaches = false;
  for (int r = 1; r <= fStore.Rows.Count() && !reaches; ++r)
    if (const TssRow* row = GetRow(r)) reaches = row->Count() >= edge;
  // A replayed stroke asks nothing; what passes the edge goes, as its definition went.
  if (reaches && !Replaying() && !AskPartLost()) return;
  const int limit = RealColCount() - ACount;
  const TGridRect rect{ACol, 0, RealColCount() - 1, RowCount() - 1};
  BeginAction(saColsInserted, rect, 0, 0);
  BeginSnapshotUndo(ukStructure, rect, spFormulaTexts | spColWidths);
  AdjustStructure(0, ACol, ckInsertCols, ACount, 0);
  for (int r = 1; r <= fStore.Rows.Count(); ++r) {
    TssRow* row = GetRow(r);
    // A row with fewer than ACol slots has no cell at or right of the insertion point, so nothing
    // in it shifts.
    if (!row || row->Count() < ACol) continue;
    for (int c = row->Count(); c > limit; --c) row->PutCell(c - 1, nullptr);
    row->InsertSlots(ACol - 1, ACount);
  }
  fStore.Rows.Trim();
  for (int c = fStore.Columns.Count(); c > limit; --c) fStore.Columns.Put(c - 1, nullptr);
  fStore.Columns.Trim();
  fStore.Columns.InsertSlots(ACol - 1, ACount);
  InsertColExtents(ACol, ACount);
  FinishStructure(false, true, ACol, ckInsertCols, ACount, 0);
  if (OnAcceptTabAction) OnAcceptTabAction(this, ACol, 0, ACount, acCOLADD);
  EndUndo(false);
  EndAction(saColsInserted, rect);
  if (OnStrokeStore) OnStrokeStore(this, saColsInserted, ACol, 0, ACount);
}

void TSpreadSheet::DeleteColumns(int ACol, int ACount) {
  if (IsLayoutView() || ACount <= 0 || ACol < FixedCols() || ACol >= RealColCount()) return;
  // A count that runs past the last column is cut: with 10 columns, deleting 5 from column 8
  // deletes 2.
  ACount = std::min(ACount, RealColCount() - ACol);
  const TGridRect rect{ACol, 0, RealColCount() - 1, RowCount() - 1};
  BeginAction(saColsDeleted, rect, 0, 0);
  BeginSnapshotUndo(ukStructure, rect, spFormulaTexts | spColWidths);
  AdjustStructure(0, ACol, ckDeleteCols, ACount, 0);
  for (int r = 1; r <= fStore.Rows.Count(); ++r)
    if (TssRow* row = GetRow(r); row && row->Count() >= ACol) row->RemoveSlots(ACol - 1, ACount);
  fStore.Rows.Trim();
  fStore.Columns.RemoveSlots(ACol - 1, ACount);
  // The negative count takes the widths out, so the columns that close up keep their own.
  InsertColExtents(ACol, -ACount);
  FinishStructure(false, true, ACol, ckDeleteCols, ACount, 0);
  if (OnAcceptTabAction) OnAcceptTabAction(this, ACol, 0, ACount, acCOLDEL);
  EndUndo(false);
  EndAction(saColsDeleted, rect);
  if (OnStrokeStore) OnStrokeStore(this, saColsDeleted, ACol, 0, ACount);
}

void TSpreadSheet::ClearColumns(int ACol, int ACount, bool AWithUndo) {
  // A range past the last column is refused here, not cut as in DeleteColumns. The columns keep
  // their places and widths; only cells and definitions go.
  if (IsLayoutView() || ACount < 1 || ACol < FixedCols() || ACol + ACount > RealColCount()) return;
  const TGridRect rect{ACol, 0, ACol + ACount - 1, LastRecord()};
  BeginAction(saColsCleared, rect, 0, 0);
  if (AWithUndo) BeginSnapshotUndo(ukStructure, rect, {});
  AdjustStructure(0, ACol, ckClearCols, ACount, 0);
  for (int r = 1; r <= fStore.Rows.Count(); ++r)
    if (TssRow* row = GetRow(r))
      for (int c = ACol; c < ACol + ACount; ++c) row->PutCell(c - 1, nullptr);
  fStore.Rows.Trim();
  for (int c = ACol; c < ACol + ACount; ++c) fStore.Columns.Put(c - 1, nullptr);
  fStore.Columns.Trim();
  // FinishStructure is not called on this path, so recalculation and the refresh of the selection
  // are done here, except during a replay.
  if (!Replaying()) {
    RecalcAll();
    const TGridRect& cur = CurrentCell();
    SelectChange(cur.Left, cur.Top);
  }
  if (AWithUndo) EndUndo(false);
  EndAction(saColsCleared, rect);
  if (OnStrokeStore) OnStrokeStore(this, saColsCleared, ACol, 0, ACount);
}

void TSpreadSheet::ColumnsMoved(int AFrom, int ATo, int ACount) {
  const int last = RealColCount() - 1;
  // A block cannot move to the right into itself: columns 3 to 5 with ATo 5 are refused, since 3 +
  // 3 - 1 >= 5, while ATo 6 passes.
  if (IsLayoutView() || AFrom == ATo || ACount <= 0 || (AFrom < ATo && AFrom + ACount - 1 >= ATo) ||
      AFrom < FixedCols() || AFrom + ACount - 1 > last || ATo < FixedCols() || ATo > last)
    return;
  if (!AskMove(false)) return;
  const TGridRect rect{std::min(AFrom, ATo), 0, RealColCount() - 1, RowCount() - 1};
  BeginAction(saColsMoved, rect, 0, 0);
  BeginSnapshotUndo(ukStructure, rect, spFormulaTexts | spColWidths);
  // Cells of the moved block are parked under their old row and column, so this must come before
  // AdjustStructure and the slot moves; they are unparked once rows, definitions and widths have
  // their new order.
  std::vector<TParkedCell> parked;
  for (int r = 1; r <= fStore.Rows.Count(); ++r)
    if (const TssRow* row = GetRow(r); row && row->Count() >= AFrom)
      for (int c = AFrom; c < AFrom + ACount; ++c)
        if (row->GetCell(c - 1)) ParkMovedCell(r, c, ckMoveCols, ACount, ATo, AFrom, parked);
  AdjustStructure(0, AFrom, ckMoveCols, ACount, ATo);
  // Short rows take part too: with AFrom 6 and ATo 2, a row that ends at column 4 still has cells
  // that must make way.
  for (int r = 1; r <= fStore.Rows.Count(); ++r)
    if (TssRow* row = GetRow(r)) row->MoveSlots(AFrom - 1, ATo - 1, ACount);
  fStore.Rows.Trim();
  fStore.Columns.MoveSlots(AFrom - 1, ATo - 1, ACount);
  // The qualified call reaches the grid's own version; without the qualifier this method would
  // call itself again.
  TExtGrid::ColumnsMoved(AFrom, ATo, ACount);
  UnparkCells(parked);
  FinishStructure(false, true, AFrom, ckMoveCols, ACount, ATo);
  if (OnAcceptTabAction) OnAcceptTabAction(this, AFrom, ATo, ACount, acCOLMOVE);
  EndUndo(false);
  EndAction(saColsMoved, rect);
  if (OnStrokeStore) OnStrokeStore(this, saColsMoved, AFrom, ATo, ACount);
}

// ---------------------------------------------------------------------------------------------
// Column widths

void TSpreadSheet::SetColsWidth(const TGridRect& ARect, int AWidth) {
  // The rectangle must start in grid row 0. A width of 0 is no way to hide a column; HideColumns
  // does that.
  if (AWidth <= 0 || ARect.Left < FixedCols() || ARect.Top != 0) return;
  TGridRect rect = ARect;
  rect.Right = std::min(rect.Right, ColCount() - 1);
  BeginRangeUndo(rect, false);
  bool changed = false;
  for (int c = rect.Left; c <= rect.Right; ++c) {
    // Hidden columns keep their hidden width.
    if (!ColVisible(c) || GetColMmmWidth(c) == AWidth) continue;
    // Record the old width before it is overwritten. Columns that are skipped leave no undo
    // record.
    WriteUndoRecord(kUndoColWidth, 0, c);
    StoreColMmmWidth(c, AWidth, false);
    changed = true;
  }
  if (EndExtentStep(changed, false, saRangeChange, rect)) ColRowSized(false, rect);
}

void TSpreadSheet::HideColumns(const TGridRect& ARect) {
  if (ARect.Top != 0 || ARect.Left < FixedCols()) return;
  TGridRect rect = ARect;
  rect.Right = std::min(rect.Right, ColCount() - 1);
  BeginRangeUndo(rect, false);
  // HideExtents fills in the column that the current cell moves to; it is used only when
  // EndExtentStep reports a change.
  int target = -1;
  if (!EndExtentStep(HideExtents(false, rect.Left, rect.Right, target), false, saRangeChange, rect)) return;
  SetCurrentCell(target, CurrentCell().Top, true, true);
  ColRowSized(false, rect);
}

void TSpreadSheet::ShowColumns(const TGridRect& ARect) {
  if (ARect.Top != 0 || ARect.Left < FixedCols()) return;
  TGridRect rect = ARect;
  rect.Right = std::min(rect.Right, ColCount() - 1);
  BeginRangeUndo(rect, false);
  if (EndExtentStep(ShowExtents(false, rect.Left, rect.Right), false, saRangeChange, rect)) ColRowSized(false, rect);
}

// ---------------------------------------------------------------------------------------------
// Column formulas ("." stands for the column's formula in a cell)

void TSpreadSheet::SetColumnFormulaCells(int ACol, int ACount, int AAction, bool AWithUndo) {
  if (IsLayoutView() || ACount <= 0 || LastRecord() < FixedRows() ||
      (AAction != saColFormulaSet && AAction != saColFormulaRemoved) || ACol < FixedCols() || ACol >= RealColCount())
    return;
  const int last = std::min(ACol + ACount - 1, RealColCount() - 1);
  const TGridRect rect{ACol, FixedRows(), last, LastRecord()};
  BeginAction(AAction, rect, 0, 0);
  if (AWithUndo) BeginSnapshotUndo(ukStructure, rect, {});
  // Looks at the whole row, not just the columns being treated: a text in any column makes an
  // ordinary row count as filled, and rows without one get no formula.
  const auto holdsText = [](const TssRow& row) {
    for (int i = 0; i < row.Count(); ++i)
      if (const TssCell* cell = row.GetCell(i); cell && !cell->GetInputText().empty()) return true;
    return false;
  };
  for (int r = FixedRows(); r <= LastRecord(); ++r) {
    const TssRow* row = GetRow(r);
    if (!row || (row->RowType <= 1 && !holdsText(*row))) continue;
    const int type = row->RowType;
    for (int c = ACol; c <= last; ++c) {
      if (IsTotalCell(r, c)) continue;
      if ((type == rtLowerEmpty || type == rtLowerData) && GetLowerSourceColumn(c) >= FixedCols()) continue;
      const TssCell* cell = fStore.FindCell(r, c);
      if (AAction == saColFormulaSet) {
        // Existing entries win; the column formula goes only into cells without text.
        if (cell && !cell->GetInputText().empty()) continue;
        // The "." is tried first and judged by its result: if it is refused or gives an error, the
        // cell is emptied again.
        const bool entered = EnterCellText(r, c, ".", false);
        const int kind = GetCellKind(r, c);
        if (!entered || InputError() != 0 || kind == cvFormulaError || kind == cvError)
          (void)EnterCellText(r, c, std::string(), false);
      } else {
        // Only a text of exactly "." is removed, so other entries stay.
        if (!cell || cell->GetInputText() != ".") continue;
        (void)EnterCellText(r, c, std::string(), false);
      }
      // Cleared after each cell, or an error left by one could make the next good entry look
      // refused.
      SetInputError(0);
    }
  }
  if (!Replaying()) {
    RecalcAll();
    const TGridRect& cur = CurrentCell();
    SelectChange(cur.Left, cur.Top);
  }
  if (AWithUndo) EndUndo(false);
  EndAction(AAction, rect);
}
