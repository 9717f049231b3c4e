/*
 * Defines the plain value types for cell positions and rectangles, the tests on them, and the
 * description of lines around and inside a range. Rectangle edges are inclusive, and the tests
 * expect them in ascending order, which NormalizeRect provides. Border presets turn a number and a
 * colour into a line record plus a mask that names the edges concerned.
 */
#pragma once
// Cell-rectangle arithmetic (inclusive edges) and the border lines of a cell range.
#include <cstdint>

struct TPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const TPoint&) const = default;
};

// Columns 2 to 4 are Left 2 and Right 4, so a width is Right - Left + 1. The default value is what
// IsNullRect accepts.
struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  bool operator==(const TRect&) const = default;
};

TPoint MakePoint(std::int32_t x, std::int32_t y);
TRect MakeRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
TRect NormalizeRect(const TRect& r);
bool PointInRect(std::int32_t x, std::int32_t y, const TRect& r);
bool CellInRect(std::int32_t col, std::int32_t row, const TRect& r);
bool RectsOverlap(const TRect& a, const TRect& b);
bool RangesOverlap(const TRect& a, const TRect& b);
bool RectsEqual(const TRect& a, const TRect& b);
bool IsNullRect(const TRect& r);
bool RowSpanHitsRect(std::int32_t firstCol, std::int32_t lastCol, std::int32_t row, const TRect& r);
bool ColSpanHitsRect(std::int32_t firstRow, std::int32_t lastRow, std::int32_t col, const TRect& r);

// Line codes.
enum : std::uint8_t {
  lcNone = 0,
  lcDots = 11,
  lcDash = 12,
  lcThin = 18,
  lcThick3 = 38,
  lcThick5 = 58,
  lcDouble = 138,
};

// Zero in a code field is lcNone, so a default record has no lines at all.
struct TRangeLineRecord {
  std::uint8_t left = 0, top = 0, right = 0, bottom = 0;
  std::uint8_t innerHorz = 0, innerVert = 0;
  std::int32_t leftColor = 0, topColor = 0, rightColor = 0, bottomColor = 0;
  std::int32_t innerHorzColor = 0, innerVertColor = 0;
  bool operator==(const TRangeLineRecord&) const = default;
};

// Edge mask bits.
enum : std::uint8_t {
  // Inner edges use the low four bits and outer edges the high four, so 0x0F and 0xF0 select each
  // group whole.
  emInnerLeft = 0x01,
  emInnerTop = 0x02,
  emInnerRight = 0x04,
  emInnerBottom = 0x08,
  emOuterLeft = 0x10,
  emOuterTop = 0x20,
  emOuterRight = 0x40,
  emOuterBottom = 0x80,
};

void InitRangeLines(TRangeLineRecord& rec);

struct TBorderPreset {
  std::uint8_t Mask = 0;
  TRangeLineRecord Lines;
};
TBorderPreset BorderPresetToEdges(int preset, std::int32_t color);
