// Typed input and recalculation through the spreadsheet control and its cell store, and the
// longest text a cell takes: what a sheet file keeps (2,047 bytes). Longer entries are refused
// wherever text enters a cell, and a structure change that would outgrow the limit turns the
// formula into a broken-reference input.
#include "foundation/GridCtrl.h"
#include "foundation/NumberText.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"
#include "sheet/SSheetDisplay.h"
#include "sheet/SSheetQuickInput.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::SJ;
using testsupport::TempDir;

namespace {

// A plain sheet: one fixed row and column, A1 = (1, 1).
struct Sheet : TSpreadSheet {
  Sheet() {
    SetColCount(12);
    SetRowCount(40);
    SetFixedRows(1);
    SetFixedCols(1);
    SetTracking(true);
  }
};

}  // namespace

TEST(SheetInput, TypedTextsAreClassifiedAndShown) {
  struct Case {
    const char* typed;
    std::uint8_t kind;
    const char* input;
    const char* shown;
  } cases[] = {
      {"+A1", cvFormulaNumber, "=A1", "5"},
      {"-A1", cvFormulaNumber, "=-A1", "-5"},
      {"-5", cvNumber, "-5", "-5"},
      {"'123", cvText, "'123", "123"},
      {"true", cvLogical, "TRUE", "TRUE"},
      {"False", cvLogical, "FALSE", "FALSE"},
      {"2004/5/6", cvDate, "2004/5/6", "2004/05/06"},
      {"abc", cvText, "abc", "abc"},
      {".", cvText, ".", "."},
      {"=A1&\"x\"", cvFormulaText, "=A1&\"x\"", "5x"},
      {"=A1>1", cvFormulaLogical, "=A1>1", "TRUE"},
      {"=1/0", cvFormulaError, "=1/0", "!NUM/0"},
  };
  for (const Case& c : cases) {
    Sheet s;
    s.InputCellText(1, 1, "5", true);
    ASSERT_TRUE(s.InputCellText(2, 2, c.typed, true)) << c.typed;
    EXPECT_EQ(s.GetCellKind(2, 2), c.kind) << c.typed;
    EXPECT_EQ(s.GetCellInputText(2, 2), c.input) << c.typed;
    EXPECT_EQ(s.GetCellDisplayText(2, 2), c.shown) << c.typed;
    EXPECT_EQ(s.InputError(), 0);
  }
}

// Texts on both sides of what the quick classification takes.
std::vector<std::string> QuickCases() {
  return {"", "0", "7", "-7", "-0", "007", "-007", "123456789012345", "-123456789012345", "1234567890123456",
          "999999999999999", "1000000000000000", "1,234", "1.5", "1.", ".5", "1e5", "1E5", "+5", "-", "--5",
          "5-", " 5", "5 ", "\t5", "$5", "\\5", "50%", "%", "\x82\x50\x82\x51", "\x81\x7C\x82\x51",
          "1\x82\x50", "\x82\xA0", "item 5", "abc", "Z9", "true", "TRUE", "t", "False", "f", "Tx", "fish",
          "E5", "e", "inf", "nan", "=A1*2", "=", "=1/0", "=A1+", "'12", "'", ".", "2004/5/6", "5/6",
          " 5/6", "RATE", std::string(3000, 'a'), std::string(3000, '1'), std::string(20, '9'),
          "=" + std::string(3000, '1'), std::string(2047, 'x')};
}

TEST(SheetInput, TheQuickClassificationAgreesWithTheGeneralOne) {
  int taken = 0;
  for (const std::string& text : QuickCases()) {
    long double number = 0;
    const TssQuickInput quick = QuickInputClass(text, number);
    const TssCellInput in = ClassifyCellInput(text, "", false, [](std::string_view) { return -1; });
    if (quick == TssQuickInput::General) continue;
    ++taken;
    EXPECT_EQ(in.Text, text);
    EXPECT_FALSE(in.InputText) << text;
    EXPECT_EQ(in.RateId, -1) << text;
    const TssInputClass expected = quick == TssQuickInput::Text      ? TssInputClass::Text
                                   : quick == TssQuickInput::Formula ? TssInputClass::Formula
                                                                     : TssInputClass::Number;
    EXPECT_EQ(in.Class, expected) << text;
    if (quick == TssQuickInput::WholeNumber) {
      EXPECT_EQ(in.Number, number) << text;
      EXPECT_TRUE(IsWholeNumberText(in.Number, in.Text)) << text;
    }
  }
  EXPECT_GE(taken, 20);
}

// An update handler that changes nothing sends every text the general way.
TEST(SheetInput, QuickAndGeneralEntriesStoreTheSame) {
  const auto general = [](TSpreadSheet*, int, int, const std::string& v, int, bool&) { return v; };
  // Before each entry: nothing, a number, a text, a formula, a cell rounding to tens, a column
  // with a number format.
  struct Counting : Sheet {
    void DisplayTextChanged(int, int) override { ++shown; }
    int shown = 0;
  };
  const auto prepare = [](Counting& s, TGridCtrl& ctrl, int before) {
    s.SetGridCtrl(&ctrl);
    if (before == 5) {
      int style = 0;
      ASSERT_TRUE(ctrl.SetFormatIndex(style, 6));
      s.Cells().ForceColumn(2).StyleIndex = style;
    }
    s.InputCellText(1, 1, "5", true);
    if (before == 1) s.InputCellText(2, 2, "12", true);
    if (before == 2) s.InputCellText(2, 2, "item", true);
    if (before == 3) s.InputCellText(2, 2, "=A1*3", true);
    if (before == 4) s.ForceCell(2, 2).SetRoundCode(2, 2, MakeRoundCode(-1, 1));
    s.InputCellText(3, 2, "=B2", true);
  };
  for (int before = 0; before <= 5; ++before) {
    for (const std::string& text : QuickCases()) {
      TGridCtrl quickCtrl, slowCtrl;
      Counting quick, slow;
      slow.OnUpdateCells = general;
      prepare(quick, quickCtrl, before);
      prepare(slow, slowCtrl, before);
      const std::string at = text.substr(0, 20) + " / " + std::to_string(before);
      EXPECT_EQ(quick.InputCellText(2, 2, text, true), slow.InputCellText(2, 2, text, true)) << at;
      EXPECT_EQ(quick.InputError(), slow.InputError()) << at;
      EXPECT_EQ(quick.shown, slow.shown) << at;
      for (const auto& [row, col] : {std::pair{2, 2}, std::pair{3, 2}}) {
        const TssCell* q = quick.Cells().FindCell(row, col);
        const TssCell* g = slow.Cells().FindCell(row, col);
        ASSERT_EQ(q != nullptr, g != nullptr) << at;
        if (!q) continue;
        EXPECT_EQ(q->Kind, g->Kind) << at;
        EXPECT_EQ(q->Text, g->Text) << at;
        EXPECT_EQ(q->GetInputText(), g->GetInputText()) << at;
        EXPECT_EQ(q->GetDisplayText(), g->GetDisplayText()) << at;
        EXPECT_EQ(q->DisplayText != nullptr, g->DisplayText != nullptr) << at;
        EXPECT_EQ(q->Value, g->Value) << at;
        EXPECT_EQ(q->RateId, g->RateId) << at;
        EXPECT_EQ(q->RoundCode, g->RoundCode) << at;
        EXPECT_EQ(q->Changed, g->Changed) << at;
        EXPECT_EQ(q->StyleIndex, g->StyleIndex) << at;
      }
      EXPECT_EQ(quick.GetRowType(2), slow.GetRowType(2)) << at;
    }
  }
}

TEST(SheetInput, RefusedFormulasKeepTheCell) {
  struct Case {
    const char* typed;
    int error;
  } cases[] = {{"=A1+", ieIncomplete}, {"=A1+(", ieIncomplete}, {"=A1)", ieOther}, {"=B2", ieCircular}, {"=C2*2", ieCircular}};
  for (const Case& c : cases) {
    Sheet s;
    s.InputCellText(1, 1, "5", true);
    s.InputCellText(2, 3, "=B2+1", true);  // C2 reads B2
    s.InputCellText(2, 2, "7", true);
    EXPECT_FALSE(s.InputCellText(2, 2, c.typed, true)) << c.typed;
    EXPECT_EQ(s.InputError(), c.error) << c.typed;
    EXPECT_EQ(s.GetCellKind(2, 2), cvNumber) << c.typed;
    EXPECT_EQ(s.GetCellDisplayText(2, 2), "7") << c.typed;
  }
  Sheet s;
  EXPECT_FALSE(s.InputCellText(3, 3, "=A1+", true));
  EXPECT_EQ(s.GetRow(3), nullptr);  // nothing allocated for a refused entry
}

TEST(SheetInput, ChangesReachTheDependents) {
  Sheet s;
  s.InputCellText(1, 1, "5", true);
  s.InputCellText(1, 2, "=A1*2", true);
  s.InputCellText(1, 3, "=SUM(A1:B1)", true);
  EXPECT_EQ(s.GetCellDisplayText(1, 3), "15");
  s.InputCellText(1, 1, "7", true);
  EXPECT_EQ(s.GetCellDisplayText(1, 2), "14");
  EXPECT_EQ(s.GetCellDisplayText(1, 3), "21");
  s.InputCellText(1, 1, "", true);  // cleared
  EXPECT_EQ(s.GetCellDisplayText(1, 3), "0");
  // A number typed over a formula removes it from the index.
  s.InputCellText(1, 2, "1", true);
  EXPECT_EQ(s.Engine().FormulaCells().Count(), 1);
  EXPECT_EQ(s.GetCellDisplayText(1, 3), "1");
  s.SetCellValue(1, 1, 2);
  EXPECT_EQ(s.GetCellDisplayText(1, 3), "3");
}

TEST(SheetInput, OnUpdateCellsMayChangeOrRefuse) {
  Sheet s;
  s.OnUpdateCells = [](TSpreadSheet*, int, int, const std::string& v, int key, bool& status) {
    EXPECT_EQ(key, ucEntry);
    status = v != "no";
    return v == "one" ? std::string("1") : v;
  };
  EXPECT_TRUE(s.InputCellText(1, 1, "one", true));
  EXPECT_EQ(s.GetCellKind(1, 1), cvNumber);
  EXPECT_FALSE(s.InputCellText(1, 1, "no", true));
  EXPECT_EQ(s.GetCellText(1, 1), "1");
  EXPECT_FALSE(s.InputCellText(0, 1, "1", true));  // a fixed row
}

TEST(SheetInput, ErrorCellsAndSecondValues) {
  Sheet s;
  s.InputCellText(1, 1, "=2*3", true);
  s.SetCellError(1, 1, cvError, "=A1+");
  EXPECT_EQ(s.GetCellKind(1, 1), cvError);
  EXPECT_EQ(s.GetCellText(1, 1), "'=A1+");
  EXPECT_EQ(s.GetCellDisplayText(1, 1), "!ERROR");
  EXPECT_EQ(s.Engine().FormulaCells().Count(), 0);

  Sheet r;
  r.SetGridDrawMode(1);
  ASSERT_TRUE(r.InputCellText(5, 2, "=!A0*2", true)) << r.InputError();
  r.SetCellSecondValue(5, 1, true, 21);
  EXPECT_EQ(r.GetCellDisplayText(5, 2), "42");
}

TEST(SheetInput, RecalcAllAndTheFormulaList) {
  Sheet s;
  s.InputCellText(1, 1, "1", true);
  for (int r = 2; r <= 30; ++r) s.InputCellText(r, 1, "=A" + std::to_string(r - 1) + "*2", false);
  s.RecalcAll();
  EXPECT_EQ(s.GetCellDisplayText(30, 1), "536870912");
  s.ClearSheet();
  EXPECT_EQ(s.Engine().FormulaCells().Count(), 0);
  EXPECT_EQ(s.Engine().Dependents().Count(), 0);
}

TEST(SheetInput, MergesFollowDeletedColumns) {
  Sheet s;
  s.Merges().Add({2, 1, 5, 2, 0});
  s.Merges().Add({7, 1, 8, 1, 0});
  s.AdjustMergedCells(0, 3, ckDeleteCols, 1);
  ASSERT_EQ(s.Merges().Count(), 2);
  EXPECT_EQ(s.Merges().GetItem(0)->Right, 4);
  EXPECT_EQ(s.Merges().GetItem(1)->Left, 6);
  s.AdjustMergedCells(0, 7, ckDeleteCols, 1);  // the two-cell merge shrinks to one: gone
  EXPECT_EQ(s.Merges().Count(), 1);
}

namespace {

// A record sheet with 3 fixed rows and columns; column A (grid 3) holds summed numbers.
struct RecordSheet : TSpreadSheet {
  RecordSheet() {
    SetColCount(8);
    SetRowCount(30);
    SetFixedRows(3);
    SetFixedCols(3);
    SetGridDrawMode(1);
  }
  int GetColumnKind(int col) override { return col == 3 ? 6 : 1; }
  // Its column formulas are the test's own, not an area's definitions.
  bool HasColumnFormulas() const override { return true; }
};

}  // namespace

TEST(SheetTotals, TotalsRatesAndColumnTotals) {
  RecordSheet s;
  for (int r = 3; r <= 8; ++r) s.InputCellText(r, 3, std::to_string(r - 2), true);  // 1..6
  s.SetRowFlags(4, raNoSum);                                                        // item 2
  s.SetRowType(9, rtSubPercent);
  s.SetRowFactor(9, 0.5L);
  ASSERT_TRUE(s.InputCellText(9, 3, "=TTL(A1)", true)) << s.InputError();
  s.SetRowType(10, rtAllTotal);
  ASSERT_TRUE(s.InputCellText(10, 3, "=ttl(a0)", true)) << s.InputError();
  s.RecomputeTotalRanges();
  s.RecalcAll();
  EXPECT_EQ(s.GetCellInputText(9, 3), "=TTL(A1:A6)");
  EXPECT_EQ(s.GetCellDisplayText(9, 3), "9.5");  // (21 - 2) * 0.5
  EXPECT_EQ(s.GetCellInputText(10, 3), "=TTL(A1:A7)");
  EXPECT_EQ(s.GetCellDisplayText(10, 3), "28.5");
  EXPECT_EQ(s.TotalRangeStart(10), 3);
  // The column total counts items and totals, not the non-added row.
  EXPECT_EQ(s.GetColumnTotal(3), 19 + 9.5L + 28.5L);
  EXPECT_EQ(s.GetCellDisplayText(2, 3), "57");
  // A typed change reaches both totals through the index.
  s.InputCellText(3, 3, "11", true);
  EXPECT_EQ(s.GetCellDisplayText(9, 3), "14.5");
  EXPECT_EQ(s.GetCellDisplayText(10, 3), "43.5");
}

TEST(SheetTotals, AnEmptySubtotalShowsRef) {
  RecordSheet s;
  s.InputCellText(3, 3, "1", true);
  s.SetRowType(4, rtSubTotal);
  s.SetRowType(5, rtSubTotal);
  s.InputCellText(4, 3, "=TTL(A1)", true);
  s.InputCellText(5, 3, "=TTL(A1)", true);
  s.RecomputeTotalRanges();
  s.RecalcAll();
  EXPECT_EQ(s.GetCellDisplayText(4, 3), "1");
  EXPECT_EQ(s.GetCellDisplayText(5, 3), "!REF");
}

TEST(SheetInput, ABlankRecordTakesTheColumnFormulas) {
  struct FormulaSheet : RecordSheet {
    std::string GetColumnFormula(int col) override { return col == 5 ? "=A0*2" : col == 6 ? "=A0+" : ""; }
  } s;
  ASSERT_TRUE(s.InputCellText(4, 3, "5", true));
  EXPECT_EQ(s.GetCellInputText(4, 5), ".");
  EXPECT_EQ(s.GetCellDisplayText(4, 5), "10");
  EXPECT_EQ(s.GetCellKind(4, 6), cvEmpty);  // a column formula that does not compile is left out
  EXPECT_EQ(s.InputError(), 0);
  // The row is no longer blank: typing there again applies nothing.
  s.InputCellText(4, 5, "1", true);
  s.InputCellText(4, 3, "6", true);
  EXPECT_EQ(s.GetCellDisplayText(4, 5), "1");
}

// Delete over quantity..amount, then a quantity typed: the amount computes again, as in a new
// row; a total row is left alone.
TEST(SheetInput, ARowClearedOfItsFormulaTakesItAgainWhenGivenAValue) {
  struct FormulaSheet : RecordSheet {
    int GetColumnKind(int col) override { return col == 3 ? 1 : col == 6 ? 6 : 4; }
    std::string GetColumnFormula(int col) override { return col == 6 ? "=B0*C0" : ""; }
  } s;
  s.SetOptions({goEditing, goRangeSelect});
  for (int row : {3, 4}) {
    ASSERT_TRUE(s.InputCellText(row, 3, "item", true));
    ASSERT_TRUE(s.InputCellText(row, 4, "2", true));
    ASSERT_TRUE(s.InputCellText(row, 5, "10", true));
  }
  ASSERT_EQ(s.GetCellInputText(3, 6), ".");
  ASSERT_EQ(s.GetCellDisplayText(3, 6), "20");
  s.SetCurrentCell(4, 3, true, true);
  s.SetCurrentCell(6, 4, false, false);
  s.DeleteKeyPressed();
  ASSERT_EQ(s.GetCellInputText(3, 6), "");
  ASSERT_EQ(s.GetCellInputText(3, 3), "item");
  ASSERT_TRUE(s.InputCellText(3, 4, "32", true));
  EXPECT_EQ(s.GetCellInputText(3, 6), ".");
  EXPECT_EQ(s.GetCellDisplayText(3, 6), "0");
  ASSERT_TRUE(s.InputCellText(3, 5, "10", true));
  EXPECT_EQ(s.GetCellDisplayText(3, 6), "320");
  EXPECT_EQ(s.GetColumnTotal(6), 320);
  // A value typed where the formula stands stays; a total row takes no row formula.
  ASSERT_TRUE(s.InputCellText(4, 6, "7", true));
  ASSERT_TRUE(s.InputCellText(4, 4, "3", true));
  EXPECT_EQ(s.GetCellInputText(4, 6), "7");
  s.SetRowType(5, rtSubTotal);
  ASSERT_TRUE(s.InputCellText(5, 3, "total", true));
  ASSERT_TRUE(s.InputCellText(5, 4, "1", true));
  EXPECT_EQ(s.GetCellInputText(5, 6), "");
}

// What a number column of a record sheet counts: typed numbers and formulas count and show as
// numbers; a typed text or date is taken and marked, and no product or sum counts it.
TEST(SheetInput, ANumberColumnCountsOnlyWhatShowsAsANumber) {
  // A name, B quantity, C unit price, D amount = B * C (summed).
  struct Estimate : RecordSheet {
    int GetColumnKind(int col) override { return col == 4 || col == 5 ? 4 : col == 6 ? 6 : 1; }
    std::string GetColumnFormula(int col) override { return col == 6 ? "=B0*C0" : ""; }
  };
  struct Case {
    const char* typed;
    std::uint8_t kind;
    bool marked;
    const char* amount;  // with a unit price of 100
    const char* sum;     // typed as the amount below an amount of 5
  } cases[] = {
      {"2", cvNumber, false, "200", "7"},
      {"50%", cvNumber, false, "50", "5.5"},
      {"=1+2", cvFormulaNumber, false, "300", "8"},
      {"1/2", cvDate, true, "!VALUE", "5"},
      {"2004/5/6", cvDate, true, "!VALUE", "5"},
      {"1.5e2", cvText, true, "!VALUE", "5"},
      {"'12", cvText, true, "!VALUE", "5"},
      {"2O", cvText, true, "!VALUE", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Estimate s;
    ASSERT_TRUE(s.InputCellText(3, 5, "100", true));
    ASSERT_TRUE(s.InputCellText(3, 4, c.typed, true));
    EXPECT_EQ(s.GetCellKind(3, 4), c.kind);
    EXPECT_EQ(s.CountsAsNoNumber(3, 4, s.GetCellKind(3, 4), s.GetCell(3, 4)->RateId), c.marked);
    EXPECT_EQ(s.GetCellDisplayText(3, 6), c.amount);
    // A total, a sum down the column and one over two columns.
    Estimate t;
    ASSERT_TRUE(t.InputCellText(3, 6, "5", true));
    ASSERT_TRUE(t.InputCellText(4, 6, c.typed, true));
    EXPECT_EQ(t.CountsAsNoNumber(4, 6, t.GetCellKind(4, 6), t.GetCell(4, 6)->RateId), c.marked);
    t.SetRowType(5, rtSubTotal);
    ASSERT_TRUE(t.InputCellText(5, 6, "=TTL(D1)", true));
    ASSERT_TRUE(t.InputCellText(6, 3, "=SUM(D1:D2)", true));
    ASSERT_TRUE(t.InputCellText(7, 3, "=SUM(C1:D2)", true));
    t.RecomputeTotalRanges();
    t.RecalcAll();
    EXPECT_EQ(t.GetCellDisplayText(5, 6), c.sum);
    EXPECT_EQ(t.GetCellDisplayText(6, 3), c.sum);
    EXPECT_EQ(t.GetCellDisplayText(7, 3), c.sum);
  }
  // Outside a record sheet a date is a day wherever it stands.
  Sheet plain;
  ASSERT_TRUE(plain.InputCellText(1, 1, "1/2", true));
  EXPECT_FALSE(plain.CountsAsNoNumber(1, 1, cvDate, -1));
}

// ---- the longest text of a cell ----

namespace {

constexpr std::size_t kLimit = 2047;

// A formula of exactly n bytes (n >= 3): "=1+1+...", or "=11+1+..." for an odd n.
std::string FormulaOf(std::size_t n) {
  std::string f = n % 2 == 0 ? "=1" : "=11";
  while (f.size() < n) f += "+1";
  return f;
}

std::string SavedAndLoaded(TSpreadSheet& s, int row, int col, std::uint8_t* kind = nullptr) {
  TempDir dir;
  EXPECT_TRUE(s.SaveToFile(dir / "SHEET.VQV"));
  Sheet back;
  EXPECT_EQ(back.LoadFromFile(dir / "SHEET.VQV"), TSpreadSheet::TSheetLoadResult::Loaded);
  if (kind) *kind = back.GetCellKind(row, col);
  return back.GetCellInputText(row, col);
}

}  // namespace

TEST(SheetEntryLimit, TypedTextsUpToTheLimitAreKeptThroughTheFileLongerOnesRefused) {
  const std::string kanji = SJ("漢");
  struct Case {
    const char* what;
    std::string typed;
    bool kept;
  } cases[] = {
      {"text of 2047 bytes", std::string(kLimit, 'x'), true},
      {"text of 2048 bytes", std::string(kLimit + 1, 'x'), false},
      {"double-byte character ending at 2047", std::string(kLimit - 2, 'x') + kanji, true},
      {"double-byte character ending at 2048", std::string(kLimit - 1, 'x') + kanji, false},
      {"forced text of 2048 bytes", "'" + std::string(kLimit, 'x'), false},
      {"formula of 2047 bytes", FormulaOf(kLimit), true},
      {"formula of 2048 bytes", FormulaOf(kLimit + 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sheet s;
    ASSERT_TRUE(s.InputCellText(2, 2, "old", true));
    EXPECT_EQ(s.InputCellText(2, 2, c.typed, true), c.kept);
    if (c.kept) {
      EXPECT_EQ(s.InputError(), 0);
      const std::string input = s.GetCellInputText(2, 2);
      EXPECT_EQ(SavedAndLoaded(s, 2, 2), input);
    } else {
      EXPECT_EQ(s.InputError(), ieOther);  // the editor's "入力値に誤りがあります。"
      EXPECT_EQ(s.GetCellInputText(2, 2), "old");
      EXPECT_EQ(SavedAndLoaded(s, 2, 2), "old");
    }
  }
}

TEST(SheetEntryLimit, EverySetterRefusesATextTheFileCannotKeep) {
  const std::string big(kLimit + 1, 'x');
  Sheet s;
  ASSERT_TRUE(s.SetCellValue(2, 2, 5));
  EXPECT_FALSE(s.SetCellString(2, 2, big));
  EXPECT_FALSE(s.SetCellText(2, 2, true, TOptText(big), "short", -1));  // the input text is kept
  EXPECT_FALSE(s.SetCellDate(2, 2, true, TOptText(big), "2004/5/6"));
  EXPECT_FALSE(s.SetCellLogical(2, 2, true, TOptText(big), true));
  EXPECT_FALSE(s.SetCellNumber(2, 2, true, TOptText(big), 1));
  EXPECT_FALSE(s.SetCellFormulaText(2, 2, FormulaOf(kLimit + 1)));
  EXPECT_FALSE(s.SetCellError(2, 2, cvError, big));
  EXPECT_EQ(s.InputError(), ieOther);
  EXPECT_EQ(s.GetCellKind(2, 2), cvNumber);
  EXPECT_EQ(s.GetCell(2, 2)->Value, 5);
  EXPECT_EQ(s.GetRow(3), nullptr);
  EXPECT_FALSE(s.SetCellString(3, 3, big));
  EXPECT_EQ(s.GetRow(3), nullptr);  // nothing allocated for a refused text
}

TEST(SheetEntryLimit, AnErrorInputCountsTheTextTheFileKeeps) {
  // Kind 14 is written without the "'" put before "=", kind 15 with it.
  const std::string formula = "=" + std::string(kLimit - 1, 'x');
  Sheet s;
  ASSERT_TRUE(s.SetCellError(2, 2, cvError, formula));
  std::uint8_t kind = 0;
  EXPECT_EQ(SavedAndLoaded(s, 2, 2, &kind), "'" + formula);
  EXPECT_EQ(kind, cvError);
  EXPECT_FALSE(s.SetCellError(2, 3, cvRef, formula));
  EXPECT_TRUE(s.SetCellError(2, 3, cvRef, formula.substr(1)));
}

TEST(SheetEntryLimit, AReplacementGrowingPastTheLimitLeavesThatCellAlone) {
  const std::string longText = std::string(kLimit - 5, 'x') + "apple";  // 2047 bytes
  Sheet s;
  ASSERT_TRUE(s.InputCellText(2, 2, longText, true));
  ASSERT_TRUE(s.InputCellText(2, 3, "apple", true));
  TSpreadSheet::TSearchInfo info;
  info.Text = "apple";
  info.Replacement = "pineapple";
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    TPoint p{2, 2};
    EXPECT_TRUE(s.SearchText(info, mode, p, nullptr));
    EXPECT_EQ(s.GetCellKind(2, 2), cvText);
    EXPECT_EQ(s.GetCellInputText(2, 2), longText);
    EXPECT_EQ(s.InputError(), 0);  // the next editor shows the cell, not a refused text
  }
  EXPECT_EQ(s.GetCellInputText(2, 3), "pineapple");  // replace all went on after the refusal
}

TEST(SheetEntryLimit, AFormulaOutgrowingTheLimitInAStructureChangeBecomesABrokenReference) {
  // Rows 3..8 move behind row 13: the formula cell on row 6 goes to row 11 and its "A6" to
  // "A11", one byte longer each. The text ends in double-byte characters placed so that the
  // kept part ends between the two bytes of one.
  std::string kanji;
  for (int i = 0; i < 30; ++i) kanji += SJ("漢");
  std::string formula = "=A6";
  for (int i = 0; i < 500; ++i) formula += "+A6";
  formula += "+11&\"" + kanji + "\"";
  Sheet s;
  ASSERT_TRUE(s.InputCellText(6, 3, formula, true));
  ASSERT_TRUE(s.InputCellText(2, 2, "=C6", true));
  std::string adjusted = "=A11";
  for (int i = 0; i < 500; ++i) adjusted += "+A11";
  adjusted += "+11&\"" + kanji + "\"";
  ASSERT_GT(adjusted.size(), kLimit);
  ASSERT_EQ(vela::SjisTruncate(adjusted, kLimit - 1).size(), kLimit - 2);

  s.AdjustFormulaTexts(0, 3, ckMoveRows, 6, 13);
  s.AdjustReferenceLists(0, 3, ckMoveRows, 6, 13);
  // Only the references move here; the cells stay where they were.
  const TssCellView cell = s.GetCell(6, 3);
  EXPECT_EQ(cell->Kind, cvRef);
  EXPECT_EQ(cell->Formula, nullptr);
  EXPECT_EQ(cell->GetDisplayText(), "!REF");
  const std::string kept = "'" + adjusted.substr(0, kLimit - 2);
  EXPECT_EQ(cell->GetInputText(), kept);
  for (const TssRefItem& e : s.Engine().FormulaCells().Items()) EXPECT_FALSE(e.Top == 6 && e.Left == 3);
  for (const TssDependentItem& item : s.Engine().Dependents().Items())
    for (const TssRefItem& d : item.Dependents.Items()) EXPECT_FALSE(d.Top == 6 && d.Left == 3);
  EXPECT_EQ(s.GetCell(2, 2)->Formula->GetText(), "=C11");

  std::uint8_t kind = 0;
  EXPECT_EQ(SavedAndLoaded(s, 6, 3, &kind), kept);
  EXPECT_EQ(kind, cvRef);
}
