// Merged cell blocks and the covering rectangle of a cell.
#include "sheet/SSheetMerge.h"

#include <algorithm>

int TCellMergeList::Add(const TCellMergeItem& rect) {
  // Kept in reading order, so that a merge removed and given back by an undo step takes its
  // old place and the sheet file is written as before.
  const auto at = std::upper_bound(items_.begin(), items_.end(), rect, [](const TCellMergeItem& a, const TCellMergeItem& b) {
    return a.Top != b.Top ? a.Top < b.Top : a.Left < b.Left;
  });
  return static_cast<int>(items_.insert(at, rect) - items_.begin());
}

void TCellMergeList::Delete(int i) {
  if (i >= 0 && i < Count()) items_.erase(items_.begin() + i);
}

const TCellMergeItem* TCellMergeList::GetItem(int i) const {
  return i >= 0 && i < Count() ? &items_[static_cast<std::size_t>(i)] : nullptr;
}

int TCellMergeList::IndexOfCell(int row, int col) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<std::size_t>(i)].Contains(row, col)) return i;
  return -1;
}

const TCellMergeItem* TCellMergeList::FindMerge(int row, int col) const { return GetItem(IndexOfCell(row, col)); }

bool TCellMergeList::HasRect(const TCellMergeItem& rect) const {
  return std::any_of(items_.begin(), items_.end(), [&](const TCellMergeItem& m) { return m.SameRect(rect); });
}

int TCellMergeList::CountOverlapping(const TCellMergeItem& rect) const {
  return static_cast<int>(
      std::count_if(items_.begin(), items_.end(), [&](const TCellMergeItem& m) { return m.Overlaps(rect); }));
}

TCellMergeItem MergedCellRectOf(const TCellMergeList& list, int row, int col, int maxCol, int maxRow,
                                const TMergeShown& shown, bool& visible) {
  TCellMergeItem rect{col, row, col, row, 0};
  visible = false;
  if (const TCellMergeItem* m = list.FindMerge(row, col)) {
    rect = *m;
    rect.Right = std::min(rect.Right, maxCol);
    rect.Bottom = std::min(rect.Bottom, maxRow);
  }
  // A partly hidden block is drawn and hit over its shown columns and rows only.
  int firstCol = -1, lastCol = -1, firstRow = -1, lastRow = -1;
  for (int c = rect.Left; c <= rect.Right; ++c)
    if (!shown.Col || shown.Col(c)) {
      if (firstCol < 0) firstCol = c;
      lastCol = c;
    }
  for (int r = rect.Top; r <= rect.Bottom; ++r)
    if (!shown.Row || shown.Row(r)) {
      if (firstRow < 0) firstRow = r;
      lastRow = r;
    }
  if (firstCol >= 0 && firstRow >= 0) {
    rect = {firstCol, firstRow, lastCol, lastRow, rect.Flag};
    visible = true;
  }
  return rect;
}
