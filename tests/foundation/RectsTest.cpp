/*
 * Pins down rectangle helpers whose edges are inclusive, and the table that turns a border preset
 * number into an edge mask and line record. Rectangles are given as left, top, right, bottom.
 */
#include "foundation/Rects.h"

#include <gtest/gtest.h>

TEST(Rects, Arithmetic) {
  EXPECT_EQ(NormalizeRect(MakeRect(5, 8, 2, 3)), MakeRect(2, 3, 5, 8));
  EXPECT_TRUE(RectsOverlap(MakeRect(1, 1, 3, 3), MakeRect(3, 3, 4, 4)));
  EXPECT_FALSE(RectsOverlap(MakeRect(1, 1, 3, 3), MakeRect(4, 1, 5, 3)));
  // Columns 1 to 2 end just left of the rectangle's column 3; extending the span to 3 hits it,
  // while row 10 lies below its bottom row 9.
  EXPECT_FALSE(RowSpanHitsRect(1, 2, 5, MakeRect(3, 1, 6, 9)));
  EXPECT_TRUE(RowSpanHitsRect(1, 3, 5, MakeRect(3, 1, 6, 9)));
  EXPECT_FALSE(RowSpanHitsRect(1, 3, 10, MakeRect(3, 1, 6, 9)));
  EXPECT_TRUE(ColSpanHitsRect(0, 1, 4, MakeRect(3, 1, 6, 9)));
  EXPECT_FALSE(ColSpanHitsRect(0, 1, 7, MakeRect(3, 1, 6, 9)));
  EXPECT_TRUE(CellInRect(3, 9, MakeRect(3, 1, 6, 9)));
  EXPECT_TRUE(IsNullRect(TRect{}));
  EXPECT_FALSE(IsNullRect(MakeRect(0, 0, 0, 1)));
}

TEST(Rects, BorderPresets) {
  struct Case {
    int preset;
    std::uint8_t mask;
    TRangeLineRecord lines;
  };
  const std::int32_t c = 0x123456;
  TRangeLineRecord none{};
  TRangeLineRecord bottomThin = none;
  bottomThin.bottom = lcThin, bottomThin.bottomColor = c;
  TRangeLineRecord topBottom = bottomThin;
  topBottom.top = lcThin, topBottom.topColor = c;
  TRangeLineRecord rightDouble = none;
  rightDouble.right = lcDouble, rightDouble.rightColor = c;
  TRangeLineRecord innerDots = none;
  innerDots.innerHorz = innerDots.innerVert = lcDots;
  innerDots.innerHorzColor = innerDots.innerVertColor = c;
  TRangeLineRecord boxThick = none;
  boxThick.left = boxThick.top = boxThick.right = boxThick.bottom = lcThick3;
  boxThick.leftColor = boxThick.topColor = boxThick.rightColor = boxThick.bottomColor = c;
  // Bit 0x80 stands for bottom, 0x40 right, 0x20 top and the low four bits cover the inner lines,
  // so 0xA0 is bottom plus top. Preset 0 selects all eight bits with no lines, unlike 19 and -1,
  // which select nothing.
  const Case cases[] = {
      {0, 0xFF, none},        {1, 0x80, bottomThin}, {3, 0xA0, topBottom}, {10, 0x40, rightDouble},
      {12, 0x0F, innerDots},  {17, 0xF0, boxThick},  {19, 0, none},        {-1, 0, none},
  };
  for (const auto& k : cases) {
    TBorderPreset p = BorderPresetToEdges(k.preset, c);
    EXPECT_EQ(p.Mask, k.mask) << k.preset;
    EXPECT_EQ(p.Lines, k.lines) << k.preset;
  }
}
