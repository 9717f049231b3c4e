// Rectangles of cells: which data cells a grid rectangle shows, and merging.
#include "sheet/SSheet.h"

#include "sheet/SSheetFileRecords.h"

#include <algorithm>

namespace {

// Finds the data cells that a grid position or rectangle shows, and adds or removes merged cells.
// The position lookups answer with a real cell or with a 0 or -1 marker, which lets a walk over a
// rectangle count a cell once though it covers several positions. Merging and unmerging keep one
// order: check, open the undo step, record the merges while the old ones still stand, change the
// list, close the step, repaint.
constexpr std::uint16_t kUndoCell = PlaneTag(591, TTagPlane::Undo);  // the whole cell
// A difference, so 99 columns or rows at most: columns 1 to 99 give 98 and pass, 1 to 100 give 99
// and are refused.
constexpr int kMaxMergeSpan = 98;                                    // right - left, bottom - top

bool Overlap(const TGridRect& a, const TGridRect& b) {
  return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

TCellMergeItem ItemOf(const TGridRect& r) { return {r.Left, r.Top, r.Right, r.Bottom, 0}; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Geometry

void TSpreadSheet::GetReferenceCell(int row, int col, TPoint& dataCell) {
  int realCol = col, record = row;
  GridToData(col, row, realCol, record);
  dataCell = {realCol, record};
}

// Gives (-1, -1) for a fixed cell or a cover outside AClip, the data cell at the cover's first
// position in the clip, and (0, 0) at its other positions. With a cover over columns 2 to 4 of row
// 3 and a clip from column 3, row 1, column 3 gets the cell and column 4 gets (0, 0).
void TSpreadSheet::GetReferenceCell(int ARow, int ACol, const TGridRect& AClip, TGridRect& ACover,
                                    TPoint& ADataCell) {
  TGridCellInfo info;
  GridCellInfo(ACol, ARow, info);
  ACover = info.Rect;
  if (info.RealCol < FixedCols() || info.MajorRow < FixedRows() || !Overlap(ACover, AClip)) {
    ADataCell = {-1, -1};
    return;
  }
  // The cover's first cell inside the clip stands for it.
  const int col = std::max(ACover.Left, AClip.Left), row = std::max(ACover.Top, AClip.Top);
  ADataCell = col == ACol && row == ARow ? TPoint{info.RealCol, info.MajorRow} : TPoint{0, 0};
}

bool TSpreadSheet::BoundDataCells(const TGridRect& ARect, int& ACount, TGridRect& ABounds) {
  ACount = 0;
  ABounds = {kInvalidRangeCol, kInvalidRangeRow, 0, 0};
  for (int r = ARect.Top; r <= ARect.Bottom; ++r)
    for (int c = ARect.Left; c <= ARect.Right; ++c) {
      TGridRect cover;
      TPoint cell;
      GetReferenceCell(r, c, ARect, cover, cell);
      if (cell.x == -1 && cell.y == -1) {
        // This position is counted although it has no data cell; after false, count and bounds
        // tell only about the part walked.
        ++ACount;
        return false;
      }
      if (cell.x == 0 && cell.y == 0) continue;
      ++ACount;
      ABounds.Left = std::min(ABounds.Left, cell.x);
      ABounds.Top = std::min(ABounds.Top, cell.y);
      ABounds.Right = std::max(ABounds.Right, cell.x);
      ABounds.Bottom = std::max(ABounds.Bottom, cell.y);
    }
  return true;
}

// The cells fill a block when their number equals the area of their bounds: columns 2 to 4 with
// rows 5 to 6 need 6 cells, and 5 mean a gap. On failure only Right and Bottom are set to the
// invalid marks.
bool TSpreadSheet::GetRealRange(const TGridRect& ARect, int& ACount, TGridRect& ARange) {
  const bool walked = BoundDataCells(ARect, ACount, ARange);
  const long long area = static_cast<long long>(ARange.Right - ARange.Left + 1) * (ARange.Bottom - ARange.Top + 1);
  if (walked && ACount > 0 && ARange.Right >= ARange.Left && area == ACount) return true;
  ARange.Right = kInvalidRangeCol;
  ARange.Bottom = kInvalidRangeRow;
  return false;
}

int TSpreadSheet::GetLayoutCellColumn(int ACol, int ABandRow, int ALeft, int ARight, TGridRect& ACover) {
  const int record = GridDrawMode() == 1 ? 1 : 0;
  const int row = RecordBandToRow(record, ABandRow);
  TGridCellInfo info;
  GridCellInfo(ACol, row, info);
  ACover = info.Rect;
  if (info.RealCol < FixedCols() || ACover.Right < ALeft || ACover.Left > ARight) return -1;
  const int col = std::max(ACover.Left, ALeft);
  // A cover that begins above the record is met in the record's first band, so it still gives its
  // column once; its other positions give 0.
  const int top = std::max(ACover.Top, RecordToRow(record, false));
  return col == ACol && top == row ? info.RealCol : 0;
}

// ---------------------------------------------------------------------------------------------
// Merging

bool TSpreadSheet::MergeCells(const TGridRect& ARect, bool ARepaint, bool AWithUndo) {
  const TGridRect& r = ARect;
  if (!Plain() || r.Left < FixedCols() || r.Top < FixedRows() || r.Right < r.Left || r.Bottom < r.Top ||
      r.Right >= ColCount() || r.Bottom >= RowCount() || r.Right - r.Left > kMaxMergeSpan ||
      r.Bottom - r.Top > kMaxMergeSpan)
    return false;
  // A single cell that a merge covers goes on: the old merge is removed and no new one is added.
  const bool single = r.Left == r.Right && r.Top == r.Bottom;
  // A cell on its own that no merge covers has nothing to change: the last undo step stays.
  if (single && fMerges.CountOverlapping(ItemOf(r)) == 0) return false;
  if (AWithUndo) {
    BeginRangeUndo(r, false);
    WriteUndoMergeRecords(r, true);
  }
  for (int row = r.Top; row <= r.Bottom; ++row)
    for (int col = r.Left; col <= r.Right; ++col) {
      const bool topLeft = row == r.Top && col == r.Left;
      // Every covered cell, also one that does not exist (recorded with the column defaults).
      if (AWithUndo && !topLeft) WriteUndoRecord(kUndoCell, row, col);
      // Deleting shifts the indexes, so the cell is looked up afresh until no merge covers it. A
      // merge that reaches beyond the rectangle goes as a whole.
      for (int i = fMerges.IndexOfCell(row, col); i >= 0; i = fMerges.IndexOfCell(row, col)) fMerges.Delete(i);
      if (!topLeft) ClearCell(row, col, true, true);
    }
  if (!single) fMerges.Add(ItemOf(r));
  if (AWithUndo) EndUndo(false);
  if (Tracking()) SetModified(true);
  if (ARepaint) {
    SetCurrentCell(r.Left, r.Top, true, true);
    InvalidateGrid();
  }
  return true;
}

bool TSpreadSheet::UnmergeCells(const TGridRect& ARect, bool ARepaint, bool AWithUndo) {
  if (!Plain()) return false;
  // Unlike merging, which refuses a rectangle that leaves the data area, this cuts it to fit.
  const TGridRect r{std::max(ARect.Left, FixedCols()), std::max(ARect.Top, FixedRows()),
                    std::min(ARect.Right, ColCount() - 1), std::min(ARect.Bottom, RowCount() - 1)};
  if (r.Left > r.Right || r.Top > r.Bottom) return false;
  // Nothing to remove: no step, so the last one stays.
  if (fMerges.CountOverlapping(ItemOf(r)) == 0) return false;
  if (AWithUndo) {
    BeginRangeUndo(r, false);
    WriteUndoMergeRecords(r, false);
  }
  // Backwards, so that a deletion does not move the items still to be tested.
  for (int i = fMerges.Count() - 1; i >= 0; --i)
    if (fMerges.GetItem(i)->Overlaps(ItemOf(r))) fMerges.Delete(i);
  if (AWithUndo) EndUndo(false);
  if (Tracking()) SetModified(true);
  if (ARepaint) {
    SetCurrentCell(r.Left, r.Top, true, true);
    InvalidateGrid();
  }
  return true;
}
