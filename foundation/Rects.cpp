// Cell-rectangle arithmetic and border lines.
#include "foundation/Rects.h"

#include <utility>

TPoint MakePoint(std::int32_t x, std::int32_t y) { return TPoint{x, y}; }

TRect MakeRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  return TRect{left, top, right, bottom};
}

// Sorts each axis by itself: (5, 1, 2, 3) becomes (2, 1, 5, 3). The tests below compare edges as
// given, so a rectangle with swapped edges should pass through here first.
TRect NormalizeRect(const TRect& r) {
  TRect n = r;
  if (n.Left > n.Right) std::swap(n.Left, n.Right);
  if (n.Top > n.Bottom) std::swap(n.Top, n.Bottom);
  return n;
}

// All four edges belong to the rectangle, so one with Left equal to Right is still one column
// wide.
bool PointInRect(std::int32_t x, std::int32_t y, const TRect& r) {
  return r.Left <= x && x <= r.Right && r.Top <= y && y <= r.Bottom;
}

bool CellInRect(std::int32_t col, std::int32_t row, const TRect& r) { return PointInRect(col, row, r); }

// Two rectangles overlap when neither ends before the other starts on either axis. Sharing an edge
// counts: columns 1 to 3 and 3 to 5 overlap if their rows do.
bool RectsOverlap(const TRect& a, const TRect& b) {
  return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

bool RangesOverlap(const TRect& a, const TRect& b) { return RectsOverlap(a, b); }

bool RectsEqual(const TRect& a, const TRect& b) { return a == b; }

// The rectangle that covers just cell 0, 0 has the same four zeros and therefore counts as null
// too.
bool IsNullRect(const TRect& r) { return r.Left == 0 && r.Top == 0 && r.Right == 0 && r.Bottom == 0; }

// Treats the columns firstCol to lastCol of one row as a rectangle one cell high; firstCol must
// not exceed lastCol.
bool RowSpanHitsRect(std::int32_t firstCol, std::int32_t lastCol, std::int32_t row, const TRect& r) {
  return r.Top <= row && row <= r.Bottom && firstCol <= r.Right && lastCol >= r.Left;
}

bool ColSpanHitsRect(std::int32_t firstRow, std::int32_t lastRow, std::int32_t col, const TRect& r) {
  return r.Left <= col && col <= r.Right && firstRow <= r.Bottom && lastRow >= r.Top;
}

void InitRangeLines(TRangeLineRecord& rec) { rec = TRangeLineRecord{}; }

// Lines holds the codes and colours, Mask the edges the preset covers. Edges outside the mask keep
// code and colour 0.
TBorderPreset BorderPresetToEdges(int preset, std::int32_t color) {
  TBorderPreset p;
  TRangeLineRecord& l = p.Lines;
  // These bits are the outer mask bits shifted down by four: eTop and eBottom make 10, and 10 * 16
  // is the 0xA0 of preset 3.
  enum TEdge : unsigned { eLeft = 1, eTop = 2, eRight = 4, eBottom = 8, eAround = 15 };
  auto outer = [&](unsigned edges, std::uint8_t code) {
    if (edges & eLeft) l.left = code, l.leftColor = color;
    if (edges & eTop) l.top = code, l.topColor = color;
    if (edges & eRight) l.right = code, l.rightColor = color;
    if (edges & eBottom) l.bottom = code, l.bottomColor = color;
  };
  // One pair of fields serves all four inner mask bits, hence 0x0F in every preset that calls
  // this.
  auto inner = [&](std::uint8_t code) {
    l.innerHorz = l.innerVert = code;
    l.innerHorzColor = l.innerVertColor = color;
  };
  switch (preset) {
    // Covers all eight edges while their codes stay lcNone, unlike an unknown preset, whose mask
    // of 0 covers none.
    case 0: p.Mask = 0xFF; break;
    case 1: p.Mask = 0x80; outer(eBottom, lcThin); break;
    case 2: p.Mask = 0x40; outer(eRight, lcThin); break;
    case 3: p.Mask = 0xA0; outer(eTop | eBottom, lcThin); break;
    case 4: p.Mask = 0x50; outer(eLeft | eRight, lcThin); break;
    case 5: p.Mask = 0x80; outer(eBottom, lcDots); break;
    case 6: p.Mask = 0x40; outer(eRight, lcDots); break;
    case 7: p.Mask = 0x80; outer(eBottom, lcThick3); break;
    case 8: p.Mask = 0x40; outer(eRight, lcThick3); break;
    case 9: p.Mask = 0x80; outer(eBottom, lcDouble); break;
    case 10: p.Mask = 0x40; outer(eRight, lcDouble); break;
    case 11: p.Mask = 0x0F; inner(lcThin); break;
    case 12: p.Mask = 0x0F; inner(lcDots); break;
    case 13: p.Mask = 0x0F; inner(lcThick3); break;
    case 14: p.Mask = 0x0F; inner(lcDouble); break;
    case 15: p.Mask = 0xF0; outer(eAround, lcThin); break;
    case 16: p.Mask = 0xF0; outer(eAround, lcDots); break;
    case 17: p.Mask = 0xF0; outer(eAround, lcThick3); break;
    case 18: p.Mask = 0xF0; outer(eAround, lcDouble); break;
    default: break;
  }
  return p;
}
