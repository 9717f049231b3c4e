// What a formula reads from a rate cell of a simulation column: arithmetic reads the rate; a
// lone reference copies the cell, which stays a rate cell only in another simulation column.
#include "foundation/GridCtrl.h"
#include "foundation/SheetCtrl.h"
#include "sheet/SSheet.h"
#include "sheet/SheetDefs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using testsupport::SJ;

namespace {

// Fields: A and B simulation columns, C a number column, D a text column. A1 names the rate "tax".
class RateReference : public ::testing::Test {
 protected:
  RateReference() {
    defs.Defines().SetRecord(0, Def(ckSimulation, "rate"));
    defs.Defines().SetRecord(1, Def(ckSimulation, "rate2"));
    defs.Defines().SetRecord(2, Def(ckNumber, "number"));
    defs.Defines().SetRecord(3, Def(ckText, "text"));
    ctrl.Rates().AddRate(4, "tax", 0.08);
    sheet.SetColCount(10);
    sheet.SetRowCount(20);
    sheet.SetSheetCtrl(&defs);
    sheet.SetGridCtrl(&ctrl);
    sheet.ForceCell(3, 3).SetString(3, 3, std::nullopt, "tax", sheet.FindColumnRateId(3, "tax"));
  }
  TSheetCtrl defs;
  TGridCtrl ctrl;
  TSpreadSheet sheet;
};

TEST_F(RateReference, FormulasOverARateCell) {
  struct Case {
    int col;  // grid column of the formula, in row 5
    const char* formula;
    int kind;
    double value;
    const char* text;
    int rateId;
  } cases[] = {
      {5, "=A1*1", cvFormulaNumber, 0.08, nullptr, -1},
      {5, "=A1*100+1", cvFormulaNumber, 9, nullptr, -1},
      {5, "=SUM(A1)", cvFormulaNumber, 0.08, nullptr, -1},
      {5, "=SUM(A1,A1)", cvFormulaNumber, 0.16, nullptr, -1},
      // A range reads the cells' values, a text cell's being 0.
      {5, "=SUM(A1:A2)", cvFormulaNumber, 0, nullptr, -1},
      // A lone reference copies the cell: its text, a rate again only in a simulation column.
      {5, "=A1", cvFormulaText, 0, "tax", -1},
      {4, "=A1", cvFormulaText, 0, "tax", 4},
      {6, "=A1", cvFormulaText, 0, "tax", -1},
      {6, "=A1&\"\"", cvFormulaText, 0, "tax", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.formula << " in column " << c.col);
    ASSERT_TRUE(sheet.EnterCellText(5, c.col, c.formula, true));
    const TssCellView cell = sheet.GetCell(5, c.col);
    EXPECT_EQ(cell->Kind, c.kind);
    EXPECT_NEAR(static_cast<double>(cell->Value), c.value, 1e-12);
    if (c.text) {
      EXPECT_EQ(sheet.GetCellText(5, c.col), c.text);
    }
    EXPECT_EQ(cell->RateId, c.rateId);
    sheet.ClearCell(5, c.col, true, true);
  }
}

// A copied rate cell of a simulation column still reads as its rate in arithmetic.
TEST_F(RateReference, ACopiedRateCellReadsItsRate) {
  ASSERT_TRUE(sheet.EnterCellText(5, 4, "=A1", true));
  ASSERT_TRUE(sheet.EnterCellText(5, 5, "=B3*100", true));
  EXPECT_NEAR(static_cast<double>(sheet.GetCell(5, 5)->Value), 8, 1e-12);
}

}  // namespace
