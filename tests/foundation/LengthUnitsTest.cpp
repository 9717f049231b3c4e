/*
 * Checks conversions between hundredths of a millimetre, pixels, inches and text, above all how
 * each rounds.
 */
#include "foundation/LengthUnits.h"

#include <gtest/gtest.h>

TEST(LengthUnits, Conversions) {
  // 2000 * 96 / 2540 is 75.6, hence 76; converting back gives 2011, so the round trip is not
  // exact.
  EXPECT_EQ(MmmToPixel(2000, 96), 76);
  EXPECT_EQ(PixelToMmm(76, 96), 2011);
  EXPECT_EQ(MmmToPixel(1270, 1), 0);  // 0.5 rounds to even
  EXPECT_EQ(MmmToPixel(3810, 1), 2);  // 1.5 rounds to even
  // 12.5 rounds to the even 12.
  EXPECT_EQ(UnitToMmm(false, 0.125L), 12);
  EXPECT_EQ(UnitToMmm(true, 1), 2540);
  EXPECT_EQ(PixelToMmm(5, 0), 0);  // no resolution: no division by zero
  EXPECT_EQ(ScaleToDpi(1, 96), 1);
  EXPECT_EQ(ScaleToDpi(-3, 96), -2);
  EXPECT_EQ(ScaleToDpi(0, 96), 0);
  // 3 * 600 / 144 is 12.5.
  EXPECT_EQ(ScaleToDpi(3, 600), 13);  // 12.5 rounds away from zero
  EXPECT_EQ(MmmToText(1234, false), "12.3");
  EXPECT_EQ(MmmToText(1234, true), "0.49");
  EXPECT_EQ(MmmToShortText(1234, false), "12");
  EXPECT_EQ(MmmToShortText(1234, true), "0.5");
  EXPECT_EQ(MmmToText(2000, false), "20");
  EXPECT_DOUBLE_EQ(static_cast<double>(PixelToMmmFloat(48, 96)), 1270.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(MmmToPixelFloat(1270, 96)), 48.0);
}
