// The value texts of a cell (what a search by value reads, what is stored beside the entry) and
// the search by value texts. The sheets are never shown.
#include "foundation/GridCtrl.h"
#include "sheet/SSheet.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tells Put to leave the cell's format alone; ChangeFormat is then not called.
constexpr int kNoFormat = -1;
constexpr int kThousands = 4;  // "#,##0"

// One fixed row and column: A1 is (1, 1) and holds 1234.
struct ValueSheet : ::testing::Test {
  TGridCtrl ctrl;  // outlives the sheet
  TSpreadSheet sheet;
  ValueSheet() {
    sheet.SetColCount(12);
    sheet.SetRowCount(40);
    sheet.SetFixedRows(1);
    sheet.SetFixedCols(1);
    sheet.SetGridCtrl(&ctrl);
    sheet.SetTracking(true);
    // The formula cases read this cell: "=A1*2" gives 2468 and "=A1>1" gives TRUE.
    sheet.InputCellText(1, 1, "1234", true);
  }
  // typed text, or with errorKind 14 / 15 the text SetCellError keeps.
  void Put(int row, int col, const std::string& text, int format = kNoFormat, int errorKind = 0, int round = 0) {
    // The rounding code goes in before the text because a number is rounded when it is stored.
    // With code 21, 1.2345 becomes 1.23.
    if (round != 0) sheet.ForceCell(row, col).SetRoundCode(row, col, round);
    if (errorKind != 0) {
      sheet.SetCellError(row, col, errorKind, text);
    } else {
      // A failed ASSERT returns from Put only; the calling test carries on.
      ASSERT_TRUE(sheet.InputCellText(row, col, text, true)) << text;
    }
    if (format != kNoFormat) sheet.ForceCell(row, col).ChangeFormat(row, col, format);
  }
};

// Compares the four texts of one cell. The shown text follows the format ("1,234"), while the
// value text ignores it ("1234"). The search text equals the value text except for errors, which
// have an empty value text and are searched by a mark such as "!ERROR".
TEST_F(ValueSheet, ValueSearchAndStoredValueTextsByKind) {
  struct Case {
    const char* text;
    int format, errorKind, round;
    std::uint8_t kind;
    const char* shown;
    const char* value;
    const char* search;
    // Empty where the entry by itself gives the value back, as for a typed number, text, logical
    // or date. Formulas, errors and numbers changed by rounding need their result stored beside
    // the entry.
    const char* stored;
  } cases[] = {
      {"1234", kThousands, 0, 0, cvNumber, "1,234", "1234", "1234", ""},
      {"1.2345", kNoFormat, 0, 21, cvNumber, "1.23", "1.23", "1.23", "1.23"},  // rounded: differs from its entry
      {"'abc", kNoFormat, 0, 0, cvText, "abc", "'abc", "'abc", ""},
      {"true", kNoFormat, 0, 0, cvLogical, "TRUE", "TRUE", "TRUE", ""},
      {"2004/05/06", kNoFormat, 0, 0, cvDate, "04/05/06", "2004/05/06", "2004/05/06", ""},
      {"=A1*2", kThousands, 0, 0, cvFormulaNumber, "2,468", "2468", "2468", "2468"},
      {"=A1&\"x\"", kNoFormat, 0, 0, cvFormulaText, "1234x", "1234x", "1234x", "1234x"},
      {"=A1>1", kNoFormat, 0, 0, cvFormulaLogical, "TRUE", "TRUE", "TRUE", "TRUE"},
      {"=1/0", kNoFormat, 0, 0, cvFormulaError, "!NUM/0", "", "!ERROR", "!ERROR"},
      {"=A(", kNoFormat, cvError, 0, cvError, "!ERROR", "", "!ERROR", "!ERROR"},
      {"=X", kNoFormat, cvRef, 0, cvRef, "!REF", "", "!REF", "!REF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Put(3, 3, c.text, c.format, c.errorKind, c.round);
    const TssCellView cell = sheet.GetCell(3, 3);
    EXPECT_EQ(cell->Kind, c.kind);
    EXPECT_EQ(cell->GetDisplayText(), c.shown);
    EXPECT_EQ(cell->GetValueText(), c.value);
    EXPECT_EQ(cell->GetSearchText(), c.search);
    EXPECT_EQ(cell->GetStoreValueText(), c.stored);
    sheet.ClearCell(3, 3, true, true);
    // Put sets a code only when it is not 0, so the 21 of the rounded case has to be taken back
    // here or it could round later cases.
    sheet.ForceCell(3, 3).SetRoundCode(3, 3, 0);
  }
}

TEST_F(ValueSheet, RateTextsStoreTheirRateId) {
  TssCell& c = sheet.ForceCell(3, 3);
  // The last argument is the rate id. The value text stays the name "rate", but what is stored
  // refers to id 5 as "%ID5".
  c.SetString(3, 3, std::nullopt, std::string_view("rate"), 5);
  EXPECT_EQ(c.GetValueText(), "rate");
  EXPECT_EQ(c.GetStoreValueText(), "%ID5");
}

// Value texts of the cells a search by value compares, and whole-cell matches on them.
TEST_F(ValueSheet, SearchByValueTexts) {
  // The fixture's A1 also holds 1234 and would be a second hit for the first case.
  sheet.ClearCell(1, 1, true, true);
  Put(3, 3, "1234", kThousands);
  Put(3, 4, "2004/05/06");
  Put(3, 5, "'abc");
  Put(3, 6, "=1/0");
  Put(4, 3, "=A(", kNoFormat, cvError);
  Put(4, 4, "=X", kNoFormat, cvRef);
  const auto findAll = [&](const char* text, bool values, bool whole) {
    TSpreadSheet::TSearchInfo info;
    info.Text = text;
    // 1 compares the value texts, 0 the input texts. That is why "!ERROR" is found by value but
    // not by input.
    info.ValueTexts = values ? 1 : 0;
    info.WholeCell = whole ? 1 : 0;
    std::vector<std::string> got;
    // The point is both the start and the result: each call moves it to the hit and the next call
    // goes on from there. Hits are written as row,column, which is y before x.
    TPoint p{1, 1};
    // The limit of ten ends the loop if a search keeps returning hits, so such a case fails on the
    // comparison instead of hanging.
    while (sheet.SearchText(info, 0, p, nullptr) && got.size() < 10)
      got.push_back(std::to_string(p.y) + "," + std::to_string(p.x));
    return got;
  };
  struct Case {
    const char* text;
    bool values, whole;
    // The order counts, because whole vectors are compared: "!ERROR" must report row 3 before row
    // 4. The shown texts "1,234" and "04/05/06" find nothing by value, and "abc" matches the
    // stored "'abc" only when part of a cell is enough.
    std::vector<std::string> found;
  } cases[] = {
      {"1234", true, true, {"3,3"}},
      {"1,234", true, false, {}},
      {"2004/05/06", true, true, {"3,4"}},
      {"04/05/06", true, true, {}},
      {"'abc", true, true, {"3,5"}},
      {"abc", true, true, {}},
      {"abc", true, false, {"3,5"}},
      {"!ERROR", true, true, {"3,6", "4,3"}},
      {"!REF", true, true, {"4,4"}},
      {"!NUM/0", true, false, {}},
      {"!ERROR", false, false, {}},
      {"'=A(", false, true, {"4,3"}},  // an error input keeps its "=" quoted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.values ? " by value" : " by input"));
    EXPECT_EQ(findAll(c.text, c.values, c.whole), c.found);
  }
}

}  // namespace
