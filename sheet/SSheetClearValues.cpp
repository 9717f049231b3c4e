// The Delete key: the values of the selection are emptied as one range step; styles stay.
#include "sheet/SSheet.h"

#include "sheet/SSheetFileRecords.h"

#include <algorithm>

// Empties the cells of the selection as one undoable range step and recalculates the sheet once at
// the end. The key handler stops while an editor is open, lets OnUpdateCells veto, then runs the
// clearing and reports the current cell through OnInputChange, even when nothing was cleared. Grid
// positions go through GridToData before they serve as data coordinates.
bool TSpreadSheet::ClearSelectedValues() {
  const TGridRect sel = GetSelection();
  int left = sel.Left, top = sel.Top, right = sel.Right, bottom = sel.Bottom;
  GridToData(sel.Left, sel.Top, left, top);
  GridToData(sel.Right, sel.Bottom, right, bottom);
  const TGridRect rect{std::max(left, FixedCols()), std::max(top, FixedRows()), std::min(right, RealColCount() - 1),
                       std::min({bottom, RowCount() - 1, LastRecord()})};
  if (rect.Left > rect.Right || rect.Top > rect.Bottom) return false;
  BeginAction(saRangeChange, rect, 0, 0);
  BeginRangeUndo(rect, true);
  bool changed = false;
  for (int r = rect.Top; r <= rect.Bottom; ++r)
    for (int c = rect.Left; c <= rect.Right; ++c) {
      const TssCell* cell = fStore.FindCell(r, c);
      if (!cell || cell->Kind <= cvSecondOnly || !CanEditCell(r, c)) continue;
      // Written before ClearCell, while the cell still holds the content to restore.
      WriteUndoRecord(PlaneTag(591, TTagPlane::Undo), r, c);
      // No recalculation per cell and no style reset: RecalcAll below serves the whole range.
      ClearCell(r, c, false, false);
      changed = true;
    }
  EndUndo(false);
  if (!changed) {
    ResetUndo(nullptr);
    return false;
  }
  RecalcAll();
  EndAction(saRangeChange, rect);
  return true;
}

void TSpreadSheet::DeleteKeyPressed() {
  if (TExtGrid::EditorMode() || !Options().Contains(goEditing) || GetSharedState() != 0) return;
  bool status = true;
  if (OnUpdateCells) (void)OnUpdateCells(this, -1, -1, std::string(), ucDelete, status);
  if (!status) return;
  ClearSelectedValues();
  const TGridRect& cur = CurrentCell();
  int col = cur.Left, row = cur.Top;
  GridToData(cur.Left, cur.Top, col, row);
  if (OnInputChange && row >= FixedRows() && col >= FixedCols()) OnInputChange(this, row, col, 46, GetCellInputText(row, col));
}
