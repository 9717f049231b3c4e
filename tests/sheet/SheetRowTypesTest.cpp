// Row types and row flags applied over records: totals placed, recomputed and undone.
#include "foundation/UndoRedoCtrl.h"
#include "platform/MessageService.h"
#include "sheet/SSheet.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// An estimate whose data columns A and B are summed numbers and C a text column.
class Estimate : public TSpreadSheet {
 public:
  // Columns 3 and 4 return 6; column 5 and the fixed columns return 1. The tests see total
  // formulas placed in columns 3 and 4 and none in the text column.
  int GetColumnKind(int col) override { return col >= 3 && col != 5 ? 6 : 1; }
};

// Grid rows 3, 4 and 6 hold 100, 200 and 50, which formulas see as A1, A2 and A4. Row 5 stays
// empty so that a total can be placed between the records.
class RowTypes : public ::testing::Test {
 protected:
  RowTypes() {
    sheet.SetColCount(6);
    sheet.SetRowCount(20);
    undo.SetUndoFileName(dir / "undo.dat");
    undo.SetUndoRedoObject(&shared);
    sheet.SetUndoRedoCtrl(&undo);
    sheet.SetTracking(true);
    // The inputs are checked with EXPECT because a fatal assertion cannot be used in a
    // constructor.
    for (const auto& [row, text] : std::vector<std::pair<int, const char*>>{{3, "100"}, {4, "200"}, {6, "50"}})
      EXPECT_TRUE(sheet.InputCellText(row, 3, text, true));
  }
  double Value(int r, int c = 3) { return static_cast<double>(sheet.GetCell(r, c)->Value); }
  testsupport::TempDir dir;
  TUndoRedoObject shared;
  TUndoRedoCtrl undo;
  Estimate sheet;
  vela::ScriptedMessages messages;
};

// The subtotal at 5 gives 100 + 200 = 300 and the one at 7 only the 50 after it. The total at 8 is
// 300 + 50 = 350, the rate row 350 * 0.1 = 35, and the grand total 350 again, so neither the
// subtotals nor the 35 are counted on top.
TEST_F(RowTypes, TotalsAppliedToAnEstimateComputeTheHandValues) {
  sheet.ApplyRowType(5, 1, rtSubTotal, 0, false, false);
  EXPECT_EQ(sheet.GetRowType(5), rtSubTotal);
  // The total ranges are placed: the rows above up to the sheet's start.
  EXPECT_EQ(sheet.GetCellInputText(5, 3), "=TTL(A1:A2)");
  // With false as the last argument the total row is marked as not added; passing true leaves the
  // flag off.
  EXPECT_NE(sheet.GetRowFlags(5) & raNoSum, 0);
  EXPECT_EQ(undo.Kind(), ukStructure);
  sheet.ApplyRowType(7, 1, rtSubTotal, 0, false, false);
  sheet.ApplyRowType(8, 1, rtTotal, 0, false, false);
  sheet.ApplyRowType(9, 1, rtPercent, 0.1L, false, false);
  sheet.ApplyRowType(10, 1, rtAllTotal, 0, false, false);
  EXPECT_DOUBLE_EQ(Value(5), 300);
  EXPECT_DOUBLE_EQ(Value(7), 50);
  EXPECT_DOUBLE_EQ(Value(8), 350);
  EXPECT_DOUBLE_EQ(Value(9), 35);
  EXPECT_DOUBLE_EQ(Value(10), 350);
  EXPECT_EQ(static_cast<double>(sheet.GetRowFactor(9)), 0.1);
}

}  // namespace

namespace {

std::string SheetBytes(const TSpreadSheet& s) {
  vela::TMemoryStream m;
  s.WriteSheetStream(m);
  return m.TakeData();
}

TEST_F(RowTypes, ATypeOrFlagStepIsUndoneAndANormalRowLosesItsTotals) {
  const std::string before = SheetBytes(sheet);
  sheet.ApplyRowType(5, 1, rtSubTotal, 0, false, false);
  ASSERT_DOUBLE_EQ(Value(5), 300);
  EXPECT_TRUE(sheet.Undo());
  EXPECT_EQ(SheetBytes(sheet), before);

  sheet.ApplyRowType(5, 1, rtSubTotal, 0, false, false);
  // Going back to a normal row removes both things the total type brought: the formula in the cell
  // and the not-added flag.
  sheet.ApplyRowType(5, 1, rtNormal, 0, false, false);
  EXPECT_EQ(sheet.GetRowType(5), rtNormal);
  EXPECT_EQ(sheet.GetCellInputText(5, 3), "");
  EXPECT_EQ(sheet.GetRowFlags(5) & raNoSum, 0);

  // A summation start at row 3 makes the subtotal at 5 sum only the rows after it.
  sheet.ApplyRowType(5, 1, rtSubTotal, 0, false, false);
  const std::string typed = SheetBytes(sheet);
  // With the start at row 3 the sum loses the 100 and keeps the 200. The undo step carries a note
  // that ranges were recomputed, and undoing it must return the total to 300.
  sheet.SetRowFlags(3, 1, raBreak, true);
  EXPECT_EQ(sheet.GetRowFlags(3), raBreak);
  EXPECT_TRUE(undo.RecomputeTotals());
  EXPECT_DOUBLE_EQ(Value(5), 200);
  EXPECT_TRUE(sheet.Undo());
  EXPECT_EQ(SheetBytes(sheet), typed);
  EXPECT_DOUBLE_EQ(Value(5), 300);

  // The page-break flag alone recalculates nothing and recomputes no ranges.
  sheet.SetRowFlags(4, 1, raLF, true);
  EXPECT_FALSE(undo.RecomputeTotals());
  EXPECT_DOUBLE_EQ(Value(5), 300);
}

}  // namespace

namespace {

TEST_F(RowTypes, ATotalTypeGetsTheTotalFormulasLosesItsPeriodsAndGivesThemUpAgain) {
  // A lone period in the text column is removed when the row becomes a total, while the two number
  // columns receive their formulas.
  sheet.SetCellString(5, 5, ".");
  sheet.ApplyRowType(5, 1, rtSubTotal, 0, false, true);
  EXPECT_EQ(sheet.GetCellInputText(5, 3), "=TTL(A1:A2)");
  EXPECT_EQ(sheet.GetCellInputText(5, 4), "=TTL(B1:B2)");
  EXPECT_EQ(sheet.GetCellInputText(5, 5), "");
  EXPECT_EQ(sheet.GetRowFlags(5) & raNoSum, 0);  // added, as asked
  EXPECT_DOUBLE_EQ(Value(5), 300);
  sheet.ApplyRowType(5, 1, rtNormal, 0, false, true);
  EXPECT_EQ(sheet.GetCellKind(5, 3), cvEmpty);
  EXPECT_EQ(sheet.GetCellKind(5, 4), cvEmpty);
}

TEST_F(RowTypes, ASubtotalBecomingAMiddleTotalWithRateKeepsItsCellsAndTakesTheFactor) {
  sheet.ApplyRowType(5, 1, rtSubTotal, 0, false, false);
  sheet.ApplyRowType(7, 1, rtSubTotal, 0, false, false);
  // The row changes type in place without being reset first. Its range widens from the 50 alone to
  // the subtotal of 300 as well, so the result is (300 + 50) * 0.5 = 175.
  sheet.ApplyRowType(7, 1, rtPercent, 0.5L, false, false);
  EXPECT_EQ(sheet.GetRowType(7), rtPercent);
  EXPECT_EQ(static_cast<double>(sheet.GetRowFactor(7)), 0.5);
  EXPECT_TRUE(sheet.GetCell(7, 3)->IsFormulaCell());
  // Recomputed as a middle total: half of the subtotal above and the row after it.
  EXPECT_DOUBLE_EQ(Value(7), 175);
}

TEST_F(RowTypes, TheSameTotalAgainOnlyTogglesTheNonAddedFlag) {
  sheet.ApplyRowType(5, 1, rtSubPercent, 0.5L, false, false);
  ASSERT_NE(sheet.GetRowFlags(5) & raNoSum, 0);
  const std::string input = sheet.GetCellInputText(5, 3);
  // Repeating the call with the same last argument leaves the flag set; only the different
  // argument in the next call clears it. Type, formula and the value (100 + 200) * 0.5 = 150 stay
  // as they are.
  sheet.ApplyRowType(5, 1, rtSubPercent, 0.5L, false, false);
  EXPECT_NE(sheet.GetRowFlags(5) & raNoSum, 0);
  sheet.ApplyRowType(5, 1, rtSubPercent, 0.5L, false, true);
  EXPECT_EQ(sheet.GetRowFlags(5) & raNoSum, 0);
  EXPECT_EQ(sheet.GetRowType(5), rtSubPercent);
  EXPECT_EQ(sheet.GetCellInputText(5, 3), input);
  EXPECT_DOUBLE_EQ(Value(5), 150);
}

TEST_F(RowTypes, ResettingASummationStartRowClearsItsFlagAndWidensTheTotals) {
  sheet.SetRowFlags(3, 1, raBreak, true);
  sheet.ApplyRowType(5, 1, rtSubTotal, 0, false, false);
  ASSERT_EQ(sheet.GetCellInputText(5, 3), "=TTL(A2)");  // the rows after the start
  // Type 0 resets the row: it reads back as rtNormal with no flags. As row 3 is no longer a start,
  // the total below takes in A1 again and goes from 200 to 300.
  sheet.ApplyRowType(3, 1, 0, 0, false, false);
  EXPECT_EQ(sheet.GetRowFlags(3), 0);
  EXPECT_EQ(sheet.GetRowType(3), rtNormal);
  EXPECT_EQ(sheet.GetCellInputText(5, 3), "=TTL(A1:A2)");
  EXPECT_DOUBLE_EQ(Value(5), 300);
}

TEST_F(RowTypes, ClearingTheFlagsOfAStartAndANonAddedRowRecomputesTheTotals) {
  sheet.SetRowFlags(3, 1, raBreak, true);
  sheet.SetRowFlags(6, 1, raNoSum, true);
  sheet.ApplyRowType(7, 1, rtSubTotal, 0, false, false);
  // The start flag shortens the range, but the not-added row 6 stays inside it as A4 and is passed
  // over when summing. That is why A2:A4 gives 200 and not 250.
  ASSERT_EQ(sheet.GetCellInputText(7, 3), "=TTL(A2:A4)");
  ASSERT_DOUBLE_EQ(Value(7), 200);
  // A flag value of 0 over the four rows 3 to 6 clears both kinds of flag in one step. The range
  // then begins at A1 and counts all records: 100 + 200 + 50 = 350.
  sheet.SetRowFlags(3, 4, 0, false);
  EXPECT_EQ(sheet.GetRowFlags(3), 0);
  EXPECT_EQ(sheet.GetRowFlags(6), 0);
  EXPECT_TRUE(undo.RecomputeTotals());
  EXPECT_EQ(sheet.GetCellInputText(7, 3), "=TTL(A1:A4)");
  EXPECT_DOUBLE_EQ(Value(7), 350);
}

}  // namespace
