// The row-type table against the fixed meaning of the codes the sheets and files carry.
#include "sheet/RowTypes.h"

#include <gtest/gtest.h>

namespace {

// Every byte code (and one on each side): totals 8..13, rates 9, 11 and 13, grand totals 12
// and 13, owners 3 and 4, level images those with 5 (an open owner) and 15 (the root); sheet
// rows carry codes up to 13.
TEST(RowTypeTable, ThePredicatesKeepTheMeaningOfEveryCode) {
  for (int t = -1; t <= 256; ++t) {
    EXPECT_EQ(IsTotalRowType(t), t >= 8 && t <= 13) << t;
    EXPECT_EQ(IsRateRowType(t), t == 9 || t == 11 || t == 13) << t;
    EXPECT_EQ(IsGrandTotalRowType(t), t == 12 || t == 13) << t;
    EXPECT_EQ(IsOwnerRowType(t), t == 3 || t == 4) << t;
    EXPECT_EQ(IsLevelImage(t), t == 3 || t == 4 || t == 5 || t == 15) << t;
    EXPECT_EQ(IsSheetRowType(t), t >= 0 && t <= 13) << t;
  }
}

// A code listed twice would leave the lookup with the later entry's traits.
TEST(RowTypeTable, CodesAscendOnce) {
  for (std::size_t i = 1; i < std::size(kRowTypes); ++i) EXPECT_LT(kRowTypes[i - 1].Code, kRowTypes[i].Code) << i;
}

}  // namespace
