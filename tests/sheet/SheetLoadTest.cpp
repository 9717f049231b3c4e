// Loading: formulas entered by a loader are evaluated once, by the recalculation that
// follows, and come out as entered by hand; the formula-cell list holds each cell once.
#include "sheet/SSheet.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

using testsupport::TempDir;
using vela::TMemoryStream;
using testsupport::WriteFile;

namespace {

// 3 fixed rows and columns; rows beyond 1002 are outside the tracking limits.
class CountingSheet : public TSpreadSheet {
 public:
  CountingSheet() {
    SetColCount(12);
    SetRowCount(1010);
  }
  void RecalcFormulaCell(TssCell& cell, int row, int col) override {
    ++evaluations[{row, col}];
    TSpreadSheet::RecalcFormulaCell(cell, row, col);
  }
  std::map<std::pair<int, int>, int> evaluations;
};

// Formulas that read cells entered after them, a chain entered from its end, every kind of
// result, a circle, and a formula beyond the tracking limits.
const std::pair<std::pair<int, int>, const char*> kEntries[] = {
    {{3, 3}, "=B1+C1"},            // A1 reads cells stored after it
    {{3, 4}, "20"},                // B1
    {{3, 5}, "=B1*2"},             // C1
    {{6, 3}, "=A5+1"},             // A4 reads A5, stored after it
    {{7, 3}, "=A1+1"},             // A5
    {{10, 3}, "=A9*2"},            // A8
    {{11, 3}, "=A8+1"},            // A9 would close a circle: refused, kept as typed
    {{8, 3}, "=IF(A1>50,\"big\",\"small\")"},
    {{8, 4}, "=A1>50"},
    {{8, 5}, "=A1=0"},
    {{8, 6}, "=1/0"},
    {{9, 3}, "=SUM(A1:C1)"},
    {{9, 4}, "2004/5/6"},
    {{1005, 3}, "=A1*10"},         // beyond the tracking limits
};

void EnterAll(TSpreadSheet& s) {
  for (const auto& [at, text] : kEntries)
    if (!s.InputCellText(at.first, at.second, text, true)) s.SetCellError(at.first, at.second, cvError, text);
}

void ExpectListedOnce(TSpreadSheet& s) {
  int formulaCells = 0;
  for (int r = 1; r <= s.LastRecord(); ++r)
    for (int c = 1; c <= s.GetRowCellCount(r); ++c)
      if (const TssCell* cell = s.Cells().FindCell(r, c); cell && cell->IsFormulaCell()) {
        ++formulaCells;
        EXPECT_TRUE(s.Engine().FormulaCells().Contains(r, c)) << r << "," << c;
      }
  EXPECT_EQ(s.Engine().FormulaCells().Count(), formulaCells);
  EXPECT_EQ(static_cast<int>(s.Engine().FormulaCells().Items().size()), formulaCells);
}

void ExpectSameCells(const TSpreadSheet& a, const TSpreadSheet& b) {
  for (const auto& [at, text] : kEntries) {
    const auto [r, c] = at;
    EXPECT_EQ(a.GetCellKind(r, c), b.GetCellKind(r, c)) << text;
    EXPECT_EQ(a.GetCell(r, c)->Value, b.GetCell(r, c)->Value) << text;
    EXPECT_EQ(a.GetCellDisplayText(r, c), b.GetCellDisplayText(r, c)) << text;
  }
}

TEST(SheetLoad, AFileLoadEvaluatesEachFormulaOnceAndGetsTheTypedValues) {
  CountingSheet typed;
  EnterAll(typed);
  typed.RecalcAll();  // A8 reads the refused A9, and a refusal recalculates nothing
  ASSERT_EQ(typed.GetCell(3, 3)->Value, 60);
  ASSERT_EQ(typed.GetCellKind(11, 3), cvError);
  TMemoryStream file;
  typed.WriteSheetStream(file);

  CountingSheet loaded;
  TMemoryStream in(file.Data());
  ASSERT_TRUE(loaded.ReadSheetStream(in));
  ExpectSameCells(typed, loaded);
  EXPECT_EQ(loaded.GetCell(1005, 3)->Value, 600);
  EXPECT_EQ(loaded.GetCellDisplayText(8, 3), "big");
  EXPECT_EQ(loaded.GetCellKind(8, 6), cvFormulaError);
  ExpectListedOnce(loaded);
  for (const auto& [at, n] : loaded.evaluations) EXPECT_EQ(n, 1) << at.first << "," << at.second;
  EXPECT_EQ(static_cast<int>(loaded.evaluations.size()), loaded.Engine().FormulaCells().Count());
  EXPECT_FALSE(loaded.Loading());

  // Loading again replaces everything: the list does not keep the first load's entries.
  TMemoryStream again(file.Data());
  ASSERT_TRUE(loaded.ReadSheetStream(again));
  ExpectListedOnce(loaded);
}

TEST(SheetLoad, AnImportEvaluatesEachFormulaOnceAndUpdatesWhatReadsTheNewRows) {
  TempDir dir;
  CountingSheet s;
  s.InputCellText(3, 4, "=SUM(A2:A4)", true);  // B1 reads the rows the import fills
  s.evaluations.clear();
  WriteFile(dir / "in.txt", "0,,,,,,,5\r\n0,,,,,,,=A2*2\r\n0,,,,,,,=A3+A2,=A2>1\r\n");
  ASSERT_TRUE(s.ImportText(dir / "in.txt", {}, {}));
  EXPECT_EQ(s.GetCell(4, 3)->Value, 5);
  EXPECT_EQ(s.GetCell(5, 3)->Value, 10);
  EXPECT_EQ(s.GetCell(6, 3)->Value, 15);
  EXPECT_EQ(s.GetCellDisplayText(6, 4), "TRUE");
  EXPECT_EQ(s.GetCell(3, 4)->Value, 30);
  for (const auto& [at, n] : s.evaluations) EXPECT_EQ(n, 1) << at.first << "," << at.second;
  EXPECT_EQ(s.evaluations.size(), 4u);
  ExpectListedOnce(s);

  // After the import the sheet recalculates as usual.
  s.InputCellText(4, 3, "1", true);
  EXPECT_EQ(s.GetCell(6, 3)->Value, 3);
  EXPECT_EQ(s.GetCell(3, 4)->Value, 6);
}

TEST(SheetLoad, NestedLoadsRecalculateWhenTheOutermostCloses) {
  CountingSheet s;
  s.InputCellText(3, 3, "1", true);
  s.InputCellText(3, 4, "=A1+1", true);
  s.evaluations.clear();
  {
    const TSheetLoadScope outer(s);
    {
      const TSheetLoadScope inner(s);
      s.InputCellText(3, 3, "5", true);
      s.InputCellText(3, 5, "=B1*2", true);
    }
    EXPECT_TRUE(s.Loading());
    EXPECT_TRUE(s.evaluations.empty());
  }
  EXPECT_EQ(s.GetCell(3, 4)->Value, 6);
  EXPECT_EQ(s.GetCell(3, 5)->Value, 12);
  EXPECT_EQ(s.evaluations.size(), 2u);
  for (const auto& [at, n] : s.evaluations) EXPECT_EQ(n, 1);
}

// The list keeps the order of first entry through removals, re-entries and the compaction of
// its holes, and lists every cell once.
TEST(FormulaCellList, OrderUniquenessAndRemoval) {
  TssFormulaCellList list;
  for (int i = 0; i < 500; ++i) EXPECT_TRUE(list.Add(i % 50, i / 50, i % 50, i / 50));
  for (int i = 0; i < 500; ++i) EXPECT_FALSE(list.Add(i % 50, i / 50, i % 50, i / 50));
  for (int i = 0; i < 500; i += 2) EXPECT_TRUE(list.Remove(i % 50, i / 50, i % 50, i / 50));
  EXPECT_FALSE(list.Remove(0, 0, 0, 0));
  EXPECT_EQ(list.Count(), 250);
  EXPECT_TRUE(list.Add(0, 0, 0, 0));  // back at the end
  const std::vector<TssRefItem> items = list.Items();
  ASSERT_EQ(items.size(), 251u);
  for (int k = 0; k < 250; ++k) {
    const int i = 2 * k + 1;
    EXPECT_EQ(items[static_cast<std::size_t>(k)].Top, i % 50);
    EXPECT_EQ(items[static_cast<std::size_t>(k)].Left, i / 50);
    EXPECT_TRUE(list.Contains(i % 50, i / 50));
    if (k > 0) {
      EXPECT_FALSE(list.Contains((i - 1) % 50, (i - 1) / 50));
    }
  }
  EXPECT_EQ(items.back().Top, 0);
  EXPECT_EQ(items.back().Mark, rmAny);
  EXPECT_THROW(list.Add(1, 1, 2, 1), std::invalid_argument);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.Contains(1, 0));
}

}  // namespace
