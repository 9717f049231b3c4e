#pragma once
// Merged cell blocks of a sheet without a layout controller. Plain C++.
#include <cstdint>
#include <functional>
#include <vector>

// One merged block: data columns and rows, inclusive.
struct TCellMergeItem {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  std::uint8_t Flag = 0;
  bool Contains(int row, int col) const { return Top <= row && row <= Bottom && Left <= col && col <= Right; }
  bool SameRect(const TCellMergeItem& r) const {
    return Left == r.Left && Top == r.Top && Right == r.Right && Bottom == r.Bottom;
  }
  bool Overlaps(const TCellMergeItem& r) const {
    return Left <= r.Right && r.Left <= Right && Top <= r.Bottom && r.Top <= Bottom;
  }
};

class TCellMergeList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // Inserts in reading order (top, then left); returns the index.
  int Add(const TCellMergeItem& rect);
  void Delete(int i);
  void Clear() { items_.clear(); }
  const TCellMergeItem* GetItem(int i) const;  // nullptr outside the list
  int IndexOfCell(int row, int col) const;     // first block holding the cell; -1 none
  const TCellMergeItem* FindMerge(int row, int col) const;
  bool HasRect(const TCellMergeItem& rect) const;
  int CountOverlapping(const TCellMergeItem& rect) const;

 private:
  std::vector<TCellMergeItem> items_;
};

// The covering rectangle of (row, col): the cell, or its block with Right and Bottom clipped to
// maxCol and maxRow, narrowed to the block's shown columns and rows when it has at least one of
// each (visible true).
struct TMergeShown {
  std::function<bool(int col)> Col;
  std::function<bool(int row)> Row;
};
TCellMergeItem MergedCellRectOf(const TCellMergeList& list, int row, int col, int maxCol, int maxRow,
                                const TMergeShown& shown, bool& visible);
