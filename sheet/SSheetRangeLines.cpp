// The border lines that a rectangle of cells shows alike, as the cell-attribute dialog offers
// them: each edge as painting resolves it between the two cells that share it.
#include "sheet/SSheet.h"

#include "sheet/SSheetPaint.h"

#include <algorithm>

namespace {

enum : int { rlLeft, rlTop, rlRight, rlBottom, rlInnerHorz, rlInnerVert };

struct TEdgeLine {
  std::uint8_t Code = 0;
  TColor Color = 0;
};

// The shared-edge rule of painting: 255 yields, the larger code wins, then the smaller colour.
TEdgeLine Resolve(TEdgeLine a, TEdgeLine b) {
  if (a.Code == lcInner) return b;
  if (b.Code == lcInner) return a;
  if (a.Code != b.Code) return a.Code > b.Code ? a : b;
  return {a.Code, std::min(a.Color, b.Color)};
}

// One of the six lines while the cells are walked: uniform until a second value differs.
struct TLineState {
  bool Seen = false;
  bool Mixed = false;
  TEdgeLine Line;
  void Add(TEdgeLine l) {
    if (l.Code == lcInner) return;
    if (!Seen) {
      Seen = true;
      Line = l;
    } else if (l.Code != Line.Code || l.Color != Line.Color) {
      Mixed = true;
    }
  }
};

}  // namespace

void TSpreadSheet::GetRangeLines(const TGridRect& ARect, std::uint8_t& AMask, TRangeLineRecord& ALines) {
  InitRangeLines(ALines);
  AMask = 0;
  if (!GridCtrl()) return;
  AMask = 0xF0;
  TGridRect range{std::max(ARect.Left, FixedCols()), ARect.Top, std::min(ARect.Right, ColCount() - 1), ARect.Bottom};
  const int firstRow = RecordToRow(FixedRows(), false);
  if (range.Top < firstRow) {
    // A whole-column selection: the records in use and the one after them.
    const int lastRecord = LastRecord() < FixedRows() ? FixedRows() : LastRecord() + 1;
    range.Top = firstRow;
    range.Bottom = RecordToRow(std::min(lastRecord, RowCount() - 1), true);
    AMask |= 0x0A;
  }
  range.Bottom = std::min(range.Bottom, GridRowCount() - 1);
  if (range.Left > range.Right || range.Top > range.Bottom) return;

  // The lines of a grid cell as painting reads them (inner edges of a cover read 255).
  const auto cellLines = [this](int row, int col) {
    TLineRecord l;
    GetCellLines(row, col, -1, -1, l);
    return l;
  };
  std::array<TLineState, 6> st;
  for (int r = range.Top; r <= range.Bottom; ++r) {
    if ((GridDrawMode() == 3 && r % 10 == 0) || !LineVisible(r)) continue;
    for (int c = range.Left; c <= range.Right; ++c) {
      if (!ColVisible(c)) continue;
      TGridRect cover;
      CoveringCellRect(c, r, cover);
      const TLineRecord own = cellLines(r, c);
      const int left = NextShownCol(c, false), right = NextShownCol(c, true);
      const int up = NextShownRow(r, false), down = NextShownRow(r, true);
      const auto edge = [&](TEdgeLine mine, int row, int col, auto facing) {
        if (row == r && col == c) return mine;
        return Resolve(mine, facing(cellLines(row, col)));
      };
      const TEdgeLine l = edge({own.Left, own.LeftColor}, r, left, [](const TLineRecord& x) { return TEdgeLine{x.Right, x.RightColor}; });
      const TEdgeLine t = edge({own.Top, own.TopColor}, up, c, [](const TLineRecord& x) { return TEdgeLine{x.Bottom, x.BottomColor}; });
      const TEdgeLine rt = edge({own.Right, own.RightColor}, r, right, [](const TLineRecord& x) { return TEdgeLine{x.Left, x.LeftColor}; });
      const TEdgeLine b = edge({own.Bottom, own.BottomColor}, down, c, [](const TLineRecord& x) { return TEdgeLine{x.Top, x.TopColor}; });
      if (c == range.Left) st[rlLeft].Add(l);
      if (r == range.Top) st[rlTop].Add(t);
      if (c == range.Right) st[rlRight].Add(rt);
      if (r == range.Bottom) st[rlBottom].Add(b);
      // An edge inside the range is counted once, from the cell above it or left of it.
      if (r < range.Bottom) st[rlInnerHorz].Add(b);
      if (c < range.Right) st[rlInnerVert].Add(rt);
      if (cover.Bottom < range.Bottom || cover.Top > range.Top) AMask |= 0x0A;
      if (cover.Right < range.Right || cover.Left > range.Left) AMask |= 0x05;
    }
  }
  // A line that is not the same everywhere reads as none.
  const auto put = [&st](int which, std::uint8_t& code, std::int32_t& color) {
    const TLineState& s = st[static_cast<std::size_t>(which)];
    if (!s.Seen || s.Mixed || s.Line.Code == 0) return;
    code = s.Line.Code;
    color = static_cast<std::int32_t>(s.Line.Color);
  };
  put(rlLeft, ALines.left, ALines.leftColor);
  put(rlTop, ALines.top, ALines.topColor);
  put(rlRight, ALines.right, ALines.rightColor);
  put(rlBottom, ALines.bottom, ALines.bottomColor);
  put(rlInnerHorz, ALines.innerHorz, ALines.innerHorzColor);
  put(rlInnerVert, ALines.innerVert, ALines.innerVertColor);
}
