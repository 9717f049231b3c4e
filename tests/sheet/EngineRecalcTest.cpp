#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

int OrderOf(const EngineSheet& s, std::pair<int, int> cell) {
  auto it = std::find(s.recalcOrder.begin(), s.recalcOrder.end(), cell);
  return it == s.recalcOrder.end() ? -1 : static_cast<int>(it - s.recalcOrder.begin());
}

}  // namespace

TEST(EngineRecalc, LevelsOrderDependentsWhateverTheOrderOfEntry) {
  // A reads B and C, C reads B: changing B computes C before A.
  for (bool aFirst : {true, false}) {
    EngineSheet s;
    s.Enter("B1", "1");
    if (aFirst) s.Enter("A1", "=B1+C1");
    s.Enter("C1", "=B1*10");
    if (!aFirst) s.Enter("A1", "=B1+C1");
    s.recalcOrder.clear();
    s.Enter("B1", "2");
    ASSERT_EQ(s.recalcOrder.size(), 2u) << aFirst;
    EXPECT_LT(OrderOf(s, s.At("C1")), OrderOf(s, s.At("A1")));
    EXPECT_EQ(s.Value("A1"), 22);
    const TssRecalcList levels = s.engine.CollectRecalcLevels(s.At("B1").first, s.At("B1").second);
    ASSERT_EQ(levels.size(), 2u);
    for (const TssRecalcItem& i : levels)
      EXPECT_EQ(i.Level, std::make_pair(i.Row, i.Col) == s.At("C1") ? 1 : 2);
  }
}

TEST(EngineRecalc, ACellWithoutDependentsStillRefreshesTheTotals) {
  EngineSheet s;
  s.Enter("A1", "5");
  const int before = s.totalsUpdates;
  s.recalcOrder.clear();
  s.Enter("A1", "6");
  EXPECT_TRUE(s.recalcOrder.empty());
  EXPECT_EQ(s.totalsUpdates, before + 1);
}

TEST(EngineRecalc, OnePassReaches500LevelsAndRecalcAllTheRest) {
  EngineSheet s;
  s.Enter("A1", "1");
  for (int r = 2; r <= 600; ++r) s.Enter("A" + std::to_string(r), "=A" + std::to_string(r - 1) + "+1");
  EXPECT_EQ(s.Value("A600"), 600);
  s.Enter("A1", "1001");
  EXPECT_EQ(s.Value("A501"), 1501);  // level 500
  EXPECT_EQ(s.Value("A502"), 502);   // beyond the pass: left as it was
  EXPECT_EQ(s.Value("A600"), 600);
  s.recalcOrder.clear();
  s.engine.RecalcAll();
  EXPECT_EQ(s.Value("A502"), 1502);
  EXPECT_EQ(s.Value("A600"), 1600);
  EXPECT_EQ(s.recalcOrder.size(), 599u);  // each formula once
}

TEST(EngineRecalc, RecalcAllIsCompleteWhateverTheOrderOfEntry) {
  // Formulas entered from the end of the chain backwards.
  EngineSheet s;
  for (int r = 600; r >= 2; --r) s.Enter("A" + std::to_string(r), "=A" + std::to_string(r - 1) + "+1", false);
  s.Enter("A1", "1", false);
  s.engine.RecalcAll();
  EXPECT_EQ(s.Value("A2"), 2);
  EXPECT_EQ(s.Value("A600"), 600);
}

TEST(EngineRecalc, RecalcAllAgainFollowsFormulasEnteredSince) {
  EngineSheet s;
  s.Enter("A1", "1", false);
  s.Enter("A2", "=A1+1", false);
  s.Enter("A3", "=A2+1", false);
  s.engine.RecalcAll();
  s.engine.RecalcAll();  // the same formulas: the order kept
  s.Enter("B1", "=B2*2", false);  // reads a formula entered after it
  s.Enter("B2", "=A3+1", false);
  s.Enter("A1", "5", false);
  s.engine.RecalcAll();
  EXPECT_EQ(s.Value("A3"), 7);
  EXPECT_EQ(s.Value("B2"), 8);
  EXPECT_EQ(s.Value("B1"), 16);
}

TEST(EngineRecalc, CellsBeyondTheTrackingLimitsHaveNoDependents) {
  EngineSheet s;
  s.rowCount = 1100;
  s.fixedRows = 5;  // data row 1000 is grid row 1004
  s.Enter(1003, 6, "7");
  ASSERT_TRUE(s.Enter(10, 6, "=SUM(F995:F1000)")) << s.inputError;  // reads row 1003 and beyond
  s.Enter(1003, 7, "=1+1");  // a formula in row 1003
  s.Enter(5, 63, "=2+2");    // and one in column 63
  EXPECT_FALSE(s.engine.Dependents().HasDependents(1003, 6, rmOwn));
  EXPECT_TRUE(s.engine.Dependents().HasDependents(1002, 6, rmOwn));
  s.recalcOrder.clear();
  s.engine.RecalcAll();
  EXPECT_EQ(OrderOf(s, {1003, 7}), -1);
  EXPECT_EQ(OrderOf(s, {5, 63}), -1);
  EXPECT_NE(OrderOf(s, {10, 6}), -1);
}

TEST(EngineRecalc, CircularReferencesAreRefused) {
  struct Case {
    const char* cell;
    const char* formula;
    int error;
  } cases[] = {
      {"A1", "=A1", ieCircular},
      {"A1", "=B1+1", ieCircular},          // B1 = C1, C1 = SUM(A1:A2)
      {"A2", "=SUM(B1:C1)", ieCircular},    // through a range to C1, which reads A2
      {"D1", "=SUM(A1:C1)", ieNone},
      {"A1", "=A1+", ieIncomplete},
      {"A1", "=A1)", ieOther},
  };
  for (const Case& c : cases) {
    EngineSheet s;
    s.Enter("B1", "=C1");
    s.Enter("C1", "=SUM(A1:A2)");
    s.Enter("A1", "5");
    EXPECT_EQ(s.Enter(c.cell, c.formula), c.error == ieNone) << c.formula;
    EXPECT_EQ(s.inputError, c.error) << c.formula;
    if (c.error != ieNone) {
      EXPECT_EQ(s.Cell("A1").Kind, cvNumber);  // kept
      EXPECT_EQ(s.Value("A1"), 5);
    }
  }
}

TEST(EngineRecalc, SecondValueReferencesNeverCountAsCircles) {
  EngineSheet s;
  s.gridDrawMode = 1;
  s.fixedRows = 3;
  s.fixedCols = 3;
  // "!A0" reads the second value of A in the own row.
  EXPECT_TRUE(s.Enter("A1", "=!A0*2"));
  s.Cell("A1").Second = 21;
  s.recalcOrder.clear();
  const auto a1 = s.At("A1");
  s.engine.RecalcMarkedDependents(a1.first, a1.second, false, rmSecond);
  EXPECT_EQ(s.Value("A1"), 42);
  EXPECT_EQ(s.recalcOrder.size(), 1u);
}

TEST(EngineRecalc, RunningSumsStayLinear) {
  // Each cell sums every cell above it: a walk without memory is exponential here.
  EngineSheet s;
  s.Enter("A1", "1");
  for (int r = 2; r <= 300; ++r) s.Enter("A" + std::to_string(r), "=SUM(A1:A" + std::to_string(r - 1) + ")");
  EXPECT_EQ(s.Value("A20"), 262144);  // 2^18
  EXPECT_FALSE(s.Enter("A1", "=A300"));
  EXPECT_EQ(s.inputError, ieCircular);
  s.recalcOrder.clear();
  s.Enter("A1", "0.5");
  EXPECT_EQ(s.recalcOrder.size(), 299u);
  EXPECT_EQ(s.Value("A20"), 131072);
  const auto a1 = s.At("A1");
  const TssRecalcList levels = s.engine.CollectRecalcLevels(a1.first, a1.second);
  for (const TssRecalcItem& i : levels) EXPECT_EQ(i.Level, i.Row - 1);
}

TEST(EngineRecalc, TheIndexHoldsEachRangeOnce) {
  EngineSheet s;
  s.Enter("B1", "=A1+A1");
  s.Enter("B2", "=A1*2");
  s.Enter("B3", "=SUM(A1:A3)");
  EXPECT_EQ(s.engine.Dependents().Count(), 2);
  EXPECT_EQ(s.engine.Dependents().GetDependents(1, 1, rmOwn).Count(), 3);
  EXPECT_EQ(s.engine.Dependents().GetDependents(2, 1, rmOwn).Count(), 1);
  s.Enter("B3", "4");
  EXPECT_EQ(s.engine.Dependents().Count(), 1);
  EXPECT_EQ(s.engine.FormulaCells().Count(), 2);
}

// ---------------------------------------------------------------------------------------------
// Total rows

namespace {

// 3 fixed rows and columns, column A summed numbers; items 1..6 in rows 3..8.
struct TotalSheet : EngineSheet {
  TotalSheet() {
    gridDrawMode = 1;
    fixedRows = 3;
    fixedCols = 3;
    rowCount = 30;
    columnKinds[3] = 6;
    for (int i = 1; i <= 6; ++i) Enter("A" + std::to_string(i), std::to_string(i));
  }
  void Total(int dataRow, std::uint8_t type) {
    rowTypes[dataRow + 2] = type;
    Enter("A" + std::to_string(dataRow), "=TTL(A1)");
  }
  void Recompute() {
    engine.RecomputeTotalRanges();
    engine.RecalcAll();
  }
};

}  // namespace

TEST(EngineTotals, RangesFollowTheRowStructure) {
  struct Case {
    const char* what;
    int breakRow;  // data row with raBreak, 0 none
    int noSumRow;  // data row with raNoSum, 0 none
    std::vector<std::pair<int, std::uint8_t>> totals;
    std::vector<std::pair<int, std::string>> expect;  // data row, formula text | shown
  } cases[] = {
      {"subtotal", 0, 0, {{7, 8}}, {{7, "=TTL(A1:A6)|21"}}},
      {"second subtotal directly below", 0, 0, {{7, 8}, {8, 8}}, {{7, "=TTL(A1:A6)|21"}, {8, "=TTL(A20008)|!REF"}}},
      {"summation start", 3, 0, {{7, 8}, {8, 12}}, {{7, "=TTL(A4:A6)|15"}, {8, "=TTL(A1:A7)|36"}}},
      {"grand total bounded by a grand total", 0, 0, {{7, 12}, {8, 12}}, {{8, "=TTL(A20008)|!REF"}}},
      {"rate subtotal over a plain one", 0, 0, {{4, 8}, {7, 9}}, {{4, "=TTL(A1:A3)|6"}, {7, "=TTL(A1:A6)|"}}},
      {"middle total ignores subtotals", 0, 0, {{4, 8}, {7, 10}}, {{7, "=TTL(A1:A6)|"}}},
      {"non-added row", 0, 2, {{7, 8}}, {{7, "=TTL(A1:A6)|19"}}},
  };
  for (const Case& c : cases) {
    TotalSheet s;
    if (c.breakRow) s.rowFlags[c.breakRow + 2] = raBreak;
    if (c.noSumRow) s.rowFlags[c.noSumRow + 2] = raNoSum;
    for (const auto& [row, type] : c.totals) s.Total(row, type);
    s.factors[9] = 0.5L;
    s.Recompute();
    for (const auto& [row, want] : c.expect) {
      const std::string ref = "A" + std::to_string(row);
      const std::string got = s.FormulaText(ref) + "|" + s.Shown(ref);
      if (want.back() == '|') {
        EXPECT_EQ(s.FormulaText(ref) + "|", want) << c.what;
      } else {
        EXPECT_EQ(got, want) << c.what;
      }
    }
  }
}

TEST(EngineTotals, TotalRangeStart) {
  TotalSheet s;
  s.rowTypes[5] = 8;
  s.rowTypes[7] = 12;
  s.rowFlags[8] = raBreak;
  s.rowTypes[10] = 8;
  s.rowTypes[11] = 12;
  EXPECT_EQ(s.engine.TotalRangeStart(4), 0);   // not a total
  EXPECT_EQ(s.engine.TotalRangeStart(5), 3);
  EXPECT_EQ(s.engine.TotalRangeStart(7), 3);   // subtotals are no bound of a grand total
  EXPECT_EQ(s.engine.TotalRangeStart(10), 9);  // the summation start row
  EXPECT_EQ(s.engine.TotalRangeStart(11), 8);  // a grand total passes it, stops at row 7
}

// The starts of all rows at once are those asked row by row: every total kind, break rows
// (one of them a total itself), totals in the fixed rows.
TEST(EngineTotals, TotalRangeStartsOfAllRows) {
  TotalSheet s;
  const std::uint8_t types[] = {12, 8, 9, 10, 11, 8, 13, 0, 12, 10, 2, 8, 9, 12, 11, 10, 13, 8};
  for (int i = 0; i < static_cast<int>(std::size(types)); ++i) s.rowTypes[i + 1] = types[i];
  s.rowFlags[6] = raBreak;
  s.rowFlags[9] = raBreak;
  s.rowFlags[15] = raBreak | raNoSum;
  const std::vector<int> starts = s.engine.TotalRangeStarts();
  ASSERT_EQ(starts.size(), 30u);
  for (int row = 0; row < 30; ++row) EXPECT_EQ(starts[static_cast<std::size_t>(row)], s.engine.TotalRangeStart(row)) << row;
}

TEST(EngineTotals, RateTotalsMultiplyByTheRowFactor) {
  TotalSheet s;
  s.Total(7, 9);
  s.factors[9] = 1.5L;
  s.Recompute();
  EXPECT_EQ(s.Value("A7"), 31.5L);
}

TEST(EngineTotals, SumCountsNonAddedRowsAndTtlDoesNot) {
  TotalSheet s;
  s.rowFlags[4] = raNoSum;  // item 2
  s.Total(7, 8);
  s.Enter("B7", "=SUM(A1:A6)");
  s.Recompute();
  EXPECT_EQ(s.Value("A7"), 19);
  EXPECT_EQ(s.Value("B7"), 21);
}

TEST(EngineTotals, ATypeChangeMovesTheRangesBelow) {
  TotalSheet s;
  s.Total(4, 8);
  s.Total(7, 8);
  s.Recompute();
  EXPECT_EQ(s.FormulaText("A7"), "=TTL(A5:A6)");
  EXPECT_EQ(s.Value("A7"), 11);
  s.rowTypes[9] = 10;  // the lower one becomes a middle total: subtotals no longer bound it
  s.Recompute();
  EXPECT_EQ(s.FormulaText("A7"), "=TTL(A1:A6)");
  EXPECT_EQ(s.FormulaText("A4"), "=TTL(A1:A3)");
  EXPECT_EQ(s.Value("A7"), 23);  // the subtotal of 6 is summed too
  // The index follows: changing item 1 reaches both totals.
  s.Enter("A1", "101");
  EXPECT_EQ(s.Value("A4"), 106);
  EXPECT_EQ(s.Value("A7"), 223);
}

TEST(EngineTotals, ACircularRangeIsMarked) {
  TotalSheet s;
  s.Total(7, 8);
  s.Enter("A5", "=A7");  // an item reading the total: its range would close a circle
  s.Recompute();
  EXPECT_EQ(s.FormulaText("A7"), "=TTL(A30007)");
  EXPECT_EQ(s.Shown("A7"), "!REF");
}

// ---------------------------------------------------------------------------------------------
// Input

TEST(EngineInput, Classification) {
  struct Case {
    const char* text;
    TssInputClass cls;
    const char* stored;
    long double number;
  } cases[] = {
      {"", TssInputClass::Clear, "", 0},
      {"+A1", TssInputClass::Formula, "=A1", 0},
      {"-A1", TssInputClass::Formula, "=-A1", 0},
      {"-5", TssInputClass::Number, "-5", -5},
      {"1,234.5", TssInputClass::Number, "1,234.5", 1234.5L},
      {"'123", TssInputClass::Text, "'123", 0},
      {"true", TssInputClass::Logical, "true", 1},
      {"False", TssInputClass::Logical, "False", 0},
      {"2004/5/6", TssInputClass::Date, "2004/5/6", 38113},
      {"2004/13/45", TssInputClass::Text, "2004/13/45", 0},
      {"=SUM(A1)", TssInputClass::Formula, "=SUM(A1)", 0},
      {"abc", TssInputClass::Text, "abc", 0},
      {".", TssInputClass::Text, ".", 0},
  };
  for (const Case& c : cases) {
    const TssCellInput in = ClassifyCellInput(c.text, "", false, [](std::string_view) { return -1; });
    EXPECT_EQ(in.Class, c.cls) << c.text;
    EXPECT_EQ(in.Text, c.stored) << c.text;
    if (c.cls == TssInputClass::Number || c.cls == TssInputClass::Logical || c.cls == TssInputClass::Date) {
      EXPECT_EQ(in.Number, c.number) << c.text;
    }
    EXPECT_FALSE(in.InputText) << c.text;
  }
}

TEST(EngineInput, ColumnFormulasAndRateNames) {
  auto rates = [](std::string_view name) { return name == "RATE" ? 7 : -1; };
  TssCellInput in = ClassifyCellInput(".", "=A0*2", false, rates);
  EXPECT_EQ(in.Class, TssInputClass::Formula);
  EXPECT_EQ(in.Text, "=A0*2");
  EXPECT_EQ(in.InputText, std::optional<std::string>("."));
  in = ClassifyCellInput("RATE", "", true, rates);
  EXPECT_EQ(in.Class, TssInputClass::RateName);
  EXPECT_EQ(in.RateId, 7);
  in = ClassifyCellInput("RATE", "", false, rates);
  EXPECT_EQ(in.Class, TssInputClass::Text);
}

TEST(EngineInput, AColumnFormulaKeepsItsDot) {
  EngineSheet s;
  s.Enter("A1", "4");
  s.columnFormulas[2] = "=A1*2";
  EXPECT_TRUE(s.Enter("B1", "."));
  EXPECT_EQ(s.FormulaText("B1"), ".");
  EXPECT_EQ(s.Shown("B1"), "8");
}

TEST(EngineInput, AFailedFormulaKeepsTheFormulaBefore) {
  EngineSheet s;
  s.Enter("A1", "3");
  s.Enter("B1", "=A1*2");
  EXPECT_FALSE(s.Enter("B1", "=B1"));
  EXPECT_EQ(s.FormulaText("B1"), "=A1*2");
  s.Enter("A1", "4");
  EXPECT_EQ(s.Value("B1"), 8);  // still registered
}

TEST(EngineRecalc, ACircleInTheIndexStillEnds) {
  // Entry refuses circles; an index that holds one anyway (stored data) must not hang a pass.
  EngineSheet s;
  s.Enter("A1", "=B1+1");
  s.Enter("B1", "=5");
  TssRefList readsA1;
  readsA1.Add(s.At("A1").first, s.At("A1").second, s.At("A1").first, s.At("A1").second, rmOwn);
  s.engine.Dependents().AddDependent(s.At("B1").first, s.At("B1").second, readsA1);
  s.recalcOrder.clear();
  s.engine.RecalcDependents(s.At("B1").first, s.At("B1").second, false);
  EXPECT_EQ(s.recalcOrder.size(), 1u);  // A1; the origin is not computed again
  s.recalcOrder.clear();
  s.engine.RecalcAll();
  EXPECT_EQ(s.recalcOrder.size(), 2u);
  EXPECT_EQ(s.Value("A1"), 6);
}

// Formulas that nothing reads are recalculated without the walk: in the order and number the
// walk over the same cells gives, as when one formula reads another and the walk is taken.
TEST(EngineRecalc, RecalcAllOfUnreadFormulasKeepsTheWalksOrder) {
  for (const bool chained : {false, true}) {
    EngineSheet s;
    for (const char* ref : {"A1", "B1", "A3", "B3", "A7", "B7"}) s.Enter(ref, "2", false);
    s.Enter("C7", "=A7*B7", false);
    s.Enter("C1", "=A1*B1", false);
    s.Enter("D2", "=SUM(A1:B7)", false);
    s.Enter("C3", "=A3/B3", false);
    s.Enter("E2", "=2+2", false);
    if (chained) s.Enter("E1", "=C1+1", false);
    std::vector<std::pair<int, int>> seeds;
    s.engine.FormulaCells().ForEach([&seeds](int row, int col) { seeds.emplace_back(row, col); });
    s.recalcOrder.clear();
    s.engine.RecalcFrom(seeds);
    const auto walked = s.recalcOrder;
    s.recalcOrder.clear();
    const int totals = s.totalsUpdates;
    s.engine.RecalcAll();
    EXPECT_EQ(s.recalcOrder, walked) << chained;
    EXPECT_EQ(s.recalcOrder.size(), seeds.size()) << chained;
    EXPECT_EQ(s.totalsUpdates, totals + 1) << chained;
    EXPECT_EQ(s.Value("D2"), 12) << chained;
  }
}

TEST(EngineRecalc, RecalcAllOfAWholeSheetComputesEachFormulaOnceAfterWhatItReads) {
  // 4,600 formulas, enough for the whole-sheet graph: rows of running additions entered from
  // the right, a grand total entered first and a formula reading the total.
  EngineSheet s;
  constexpr int kRows = 100, kLast = 46;  // columns B..AT
  s.Enter("AV1", "=SUM(B1:AT" + std::to_string(kRows) + ")", false);
  for (int r = 1; r <= kRows; ++r) {
    const std::string row = std::to_string(r);
    for (int c = kLast; c >= 2; --c) s.Enter(ColumnLetters(c) + row, "=" + ColumnLetters(c - 1) + row + "+1", false);
    s.Enter("A" + row, std::to_string(r), false);
  }
  s.Enter("AW1", "=AV1+A1", false);
  s.recalcOrder.clear();
  s.engine.RecalcAll();
  ASSERT_EQ(s.recalcOrder.size(), static_cast<std::size_t>(kRows * (kLast - 1) + 2));
  std::map<std::pair<int, int>, int> order;
  for (std::size_t i = 0; i < s.recalcOrder.size(); ++i) order[s.recalcOrder[i]] = static_cast<int>(i);
  long double total = 0;
  for (int r = 1; r <= kRows; ++r) {
    const std::string row = std::to_string(r);
    for (int c = 2; c <= kLast; ++c) {
      const std::string ref = ColumnLetters(c) + row;
      ASSERT_EQ(s.Value(ref), r + c - 1) << ref;
      total += r + c - 1;
      if (c > 2) {
        EXPECT_LT(order[s.At(ColumnLetters(c - 1) + row)], order[s.At(ref)]) << ref;
      }
      EXPECT_LT(order[s.At(ref)], order[s.At("AV1")]) << ref;
    }
  }
  EXPECT_EQ(s.Value("AV1"), total);
  EXPECT_EQ(s.Value("AW1"), total + 1);
  EXPECT_LT(order[s.At("AV1")], order[s.At("AW1")]);
}
