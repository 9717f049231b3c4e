/*
 * Applies one structure change at a time (rows or columns inserted, deleted, moved or cleared) to
 * a small sheet and compares the formula texts, cells and dependency index that come out. Check
 * does this for tables of formulas: it fills column A, enters the formulas, makes the change and
 * looks for each formula where MapPosition puts its cell. The other tests need what such a table
 * cannot express, such as a second sheet, an overlong text or the entries of the index, or they
 * call the text and merge helpers directly.
 */
#include "EngineFixture.h"

#include <gtest/gtest.h>

namespace {

struct Formula {
  const char* cell;
  const char* before;
  const char* after;  // text after the change (cell named where it is then)
};

// Rows run from 1 to rowCount - 1, so 20 is the last one by default. The cell of each formula must
// survive the change, because its new position is taken from MapPosition as given.
void Check(int kind, int index, int count, int destination, std::initializer_list<Formula> formulas,
           int rowCount = 21) {
  EngineSheet s;
  s.rowCount = rowCount;
  s.colCount = 10;
  for (int r = 1; r < rowCount; ++r) s.Enter("A" + std::to_string(r), std::to_string(r));
  for (const Formula& f : formulas) {
    ASSERT_TRUE(s.Enter(f.cell, f.before)) << f.before;
  }
  ApplyStructureChange(s, kind, index, count, destination);
  for (const Formula& f : formulas) {
    const auto p = s.At(f.cell);
    // Odd kinds change rows and the others columns, so only one half of the position is mapped.
    const auto np = kind % 2 == 1 ? std::make_pair(*MapPosition(kind, index, count, destination, rowCount, p.first), p.second)
                                  : std::make_pair(p.first, *MapPosition(kind, index, count, destination, 10, p.second));
    TssFormula* formula = s.EngineFormula(np.first, np.second);
    ASSERT_TRUE(formula) << f.before;
    EXPECT_EQ(formula->GetText(), f.after) << f.before;
    // A lost reference is written with row 50001 or column ZZ, and its cell must then show the
    // error.
    const bool broken = std::string(f.after).find("50001") != std::string::npos ||
                        std::string(f.after).find("ZZ") != std::string::npos;
    if (broken) {
      EXPECT_EQ(s.cells[np].Display, "!REF") << f.before;
    }
  }
}

}  // namespace

TEST(EngineAdjust, InsertedRows) {
  // Rows from 3 on go down by one. A20 would come to row 21, past the last one, and is lost. The
  // quoted "A3" is text and stays.
  Check(ckInsertRows, 3, 1, 0,
        {{"C1", "=A3+A5", "=A4+A6"},
         {"C2", "=SUM(A1:A5)", "=SUM(A1:A6)"},
         {"C4", "=A1", "=A1"},
         {"C5", "=\"A3\"&A3", "=\"A3\"&A4"},
         {"C6", "=A2+A20", "=A2+A50001"}});
  // One pass per reference, also where an old text is another's new text.
  Check(ckInsertRows, 1, 1, 0, {{"C5", "=A1+A2", "=A2+A3"}});
  // The digits of an exponent are no reference.
  Check(ckInsertRows, 5, 1, 0, {{"C1", "=1E5+E5", "=1E5+E6"}, {"C2", "=2.5E3*E3+AE3", "=2.5E3*E3+AE3"}});
}

TEST(EngineAdjust, RowsPassingTheLastRow) {
  Check(ckInsertRows, 2, 3, 0,
        {{"C1", "=A19", "=A50001"}, {"C2", "=SUM(A10:A17)", "=SUM(A13:A20)"}, {"C3", "=SUM(A1:A16)", "=SUM(A1:A19)"}});
}

TEST(EngineAdjust, DeletedRows) {
  // Rows 3 and 4 go. A range keeps the rows it has left: A4:A9 loses row 4, and its rows 5 to 9
  // become 3 to 7. A3:A4 has none left and is lost.
  Check(ckDeleteRows, 3, 2, 0,
        {{"C1", "=SUM(A2:A6)", "=SUM(A2:A4)"},
         {"C2", "=A5", "=A3"},
         {"C5", "=A3", "=A50001"},
         {"C6", "=SUM(A3:A4)", "=SUM(A50001)"},
         {"C7", "=SUM(A4:A9)", "=SUM(A3:A7)"}});
}

// When row 2 goes behind row 5, rows 3 to 5 move up by one. B3:D6 would become B2:D6, and its
// formula lands in row 5, inside that range, so the reference is broken.
TEST(EngineAdjust, MovedRows) {
  // Row 2 moves behind row 5.
  Check(ckMoveRows, 2, 1, 5,
        {{"C10", "=A2", "=A5"},
         {"C11", "=A3+A5", "=A2+A4"},
         {"C12", "=SUM(A1:A8)", "=SUM(A1:A8)"},
         {"C2", "=SUM(B3:D6)", "=SUM(B50001:D50001)"}});  // now inside its range
  // Row 5 moves before row 2.
  Check(ckMoveRows, 5, 1, 2, {{"C10", "=A5+A2+A4", "=A2+A3+A5"}});
}

TEST(EngineAdjust, Columns) {
  Check(ckInsertCols, 2, 1, 0, {{"D1", "=B1+A1", "=C1+A1"}});
  Check(ckDeleteCols, 2, 1, 0, {{"D1", "=B1+A1+C1", "=ZZ1+A1+B1"}});
}

TEST(EngineAdjust, ClearedRowsDropTheirFormulas) {
  EngineSheet s;
  s.Enter("A1", "1");
  s.Enter("B1", "=A1");
  s.Enter("B3", "=A1*2");
  ApplyStructureChange(s, ckClearRows, 3, 1);
  EXPECT_EQ(s.engine.FormulaCells().Count(), 1);
  EXPECT_EQ(s.engine.Dependents().GetDependents(1, 1, rmOwn).Count(), 1);
}

TEST(EngineAdjust, TheIndexFollows) {
  EngineSheet s;
  s.rowCount = 21;
  s.Enter("A3", "1");
  s.Enter("C1", "=A3*2");
  s.Enter("C2", "=SUM(A3:A4)");
  ApplyStructureChange(s, ckInsertRows, 1, 2);
  // A3 and both formulas went down two rows: C3 now reads A5, and C4 sums A5:A6. The new value
  // reaches them only if the index moved too.
  s.Enter("A5", "10");  // the old A3
  EXPECT_EQ(s.Value("C3"), 20);
  EXPECT_EQ(s.Value("C4"), 10);
  ApplyStructureChange(s, ckDeleteRows, 5, 1);
  // Both lost their target; nothing is left in the index for them.
  EXPECT_EQ(s.engine.Dependents().Count(), 1);  // C4 still reads A5:A5 of the shrunk range
}

TEST(EngineAdjust, AFormulaInsideTheRangeItReadsLosesOnlyItsOwnReference) {
  EngineSheet s;
  s.Enter("C2", "=SUM(B3:D6)");  // moves into its range
  s.Enter("C8", "=SUM(B3:D6)");  // stays outside
  ApplyStructureChange(s, ckMoveRows, 2, 1, 5);
  EXPECT_EQ(s.FormulaText("C5"), "=SUM(B50001:D50001)");
  EXPECT_EQ(s.FormulaText("C8"), "=SUM(B2:D6)");
  const TssRefList readers = s.engine.Dependents().GetDependents(3, 2, rmOwn);
  ASSERT_EQ(readers.Count(), 1);
  EXPECT_EQ(readers[0].Top, 8);
}

TEST(EngineAdjust, TabSheetReferences) {
  EngineSheet source, tab;
  // With three fixed rows A1 is row 3, so A5 is row 7 and A0 the fixed row 2. The row inserted at
  // 4 moves A5 to row 8, which is A6.
  source.fixedRows = tab.fixedRows = 3;
  source.fixedCols = tab.fixedCols = 3;
  source.rowCount = tab.rowCount = 30;
  source.tab = &tab;
  tab.sheetReference = 2;
  tab.tab = &source;
  source.Enter("A5", "7");
  source.cells[{2, 3}].Kind = cvNumber;  // the column-total row
  source.cells[{2, 3}].Value = 99;
  ASSERT_TRUE(tab.Enter("B1", "=!A5+A1"));
  ASSERT_TRUE(tab.Enter("B2", "=!A0"));
  tab.engine.RecalcAll();
  EXPECT_EQ(tab.Value("B1"), 7);
  ApplyStructureChange(source, ckInsertRows, 4, 1);
  EXPECT_EQ(tab.FormulaText("B1"), "=!A6+A1");  // own references stay in scope 1
  EXPECT_EQ(tab.FormulaText("B2"), "=!A0");     // the column-total row is left alone
  EXPECT_EQ(tab.Value("B1"), 7);
  EXPECT_EQ(tab.Value("B2"), 99);
}

// Rows 3..8 move behind row 13: C6 goes to C11, and each "A6" it reads becomes "A11".
TEST(EngineAdjust, AFormulaGrowingPastTheLimitLeavesTheFormulasAndTheIndex) {
  // "=A11" and 500 times "+A11" are 2004 characters; the plus sign and 42 digits make 2047, the
  // limit, and 43 digits go one over. On entry even the longer text has only 1547, so just the
  // change can break it.
  for (const auto& [digits, fits] : {std::pair{42, true}, std::pair{43, false}}) {
    SCOPED_TRACE(digits);
    EngineSheet s;
    s.rowCount = 40;
    s.colCount = 12;
    std::string before = "=A6", after = "=A11";
    for (int i = 0; i < 500; ++i) {
      before += "+A6";
      after += "+A11";
    }
    before += "+" + std::string(static_cast<std::size_t>(digits), '1');
    after += "+" + std::string(static_cast<std::size_t>(digits), '1');
    ASSERT_TRUE(s.Enter("C6", before));
    ASSERT_TRUE(s.Enter("D1", "=C6"));
    ApplyStructureChange(s, ckMoveRows, 3, 6, 13);
    const auto c11 = s.At("C11");
    EXPECT_EQ(s.FormulaText("D1"), "=C11");
    if (fits) {
      EXPECT_EQ(after.size(), kMaxFormulaText);
      EXPECT_EQ(s.FormulaText("C11"), after);
      continue;
    }
    EXPECT_EQ(s.Cell("C11").Kind, cvRef);
    EXPECT_EQ(s.Cell("C11").Text, after);  // the sheet keeps what a file holds of it
    EXPECT_EQ(s.Shown("C11"), "!REF");
    EXPECT_EQ(s.engine.FormulaCells().Count(), 1);  // D1
    for (const TssDependentItem& item : s.engine.Dependents().Items())
      for (const TssRefItem& d : item.Dependents.Items()) EXPECT_NE(std::make_pair(d.Top, d.Left), c11);
  }
}

TEST(EngineAdjust, MovedFormulaTextChangesNothing) {
  EngineSheet s;
  s.Enter("C10", "=A2+\"A2\"");
  const auto c10 = s.At("C10");
  std::string text;
  bool changed = false;
  // The order here is count, destination, index: row 2 goes behind row 5. The call returns false
  // for a cell without a formula and for an insertion.
  ASSERT_TRUE(s.engine.MovedFormulaText(c10.first, c10.second, text, changed, ckMoveRows, 1, 5, 2, 0));
  EXPECT_EQ(text, "=A5+\"A2\"");
  EXPECT_TRUE(changed);
  EXPECT_EQ(s.FormulaText("C10"), "=A2+\"A2\"");
  EXPECT_FALSE(s.engine.MovedFormulaText(1, 1, text, changed, ckMoveRows, 1, 5, 2, 0));
  EXPECT_FALSE(s.engine.MovedFormulaText(c10.first, c10.second, text, changed, ckInsertRows, 1, 0, 2, 0));
}

TEST(EngineAdjust, ReferenceTexts) {
  // Only a whole reference with the same mark is replaced: AA1, A10 and the range A1:B2 do not
  // count as A1, and "!A1" needs mark 1. Small letters are no reference.
  struct Case {
    const char* text;
    const char* old;
    const char* replacement;
    std::uint8_t mark;
    const char* want;
  } cases[] = {
      {"=A1+AA1+A10+A1:B2", "A1", "A2", 0, "=A2+AA1+A10+A1:B2"},
      {"=!A1+A1", "A1", "A9", 0, "=!A1+A9"},
      {"=!A1+A1", "!A1", "!A9", 1, "=!A9+A1"},
      {"=\"A1\"&A1", "A1", "B1", 0, "=\"A1\"&B1"},
      {"=1E5+E5", "E5", "E6", 0, "=1E5+E6"},
      {"=a1", "a1", "b1", 0, "=a1"},
  };
  for (const Case& c : cases) {
    // The mask hides quoted text but keeps the length, so a place found in it is the same place in
    // the text.
    std::string text = c.text, masked = c.text;
    MaskQuotedText(masked);
    ReplaceReferenceText(c.old, c.replacement, masked, c.mark, text);
    EXPECT_EQ(text, c.want) << c.text;
  }
  std::string text = "=\"ab\"&ab&AB", masked = text;
  MaskQuotedText(masked);
  EXPECT_EQ(masked, "=\"##\"&ab&AB");
  // The new text contains the old one, yet what was put in is not searched again.
  ReplaceAllMasked("ab", "abab", masked, text);
  EXPECT_EQ(text, "=\"ab\"&abab&AB");
}

TEST(EngineAdjust, Merges) {
  auto R = [](int l, int t, int r, int b) { return TRect{l, t, r, b}; };
  // With the limit 10 the last index is 9: a merge pushed to start at 10 is removed, and one whose
  // end would reach 10 is cut to 9. Losing its first row or column, or shrinking to one cell,
  // removes a merge. Clearing row 5 removes only the merge that starts there.
  struct Case {
    const char* what;
    int kind, index, count;
    std::vector<TRect> before, after;
  } cases[] = {
      {"delete inside shrinks", ckDeleteCols, 3, 1, {R(2, 1, 5, 2)}, {R(2, 1, 4, 2)}},
      {"delete the left column removes", ckDeleteCols, 2, 1, {R(2, 1, 5, 2)}, {}},
      {"two cells shrink to one and vanish", ckDeleteCols, 3, 1, {R(2, 1, 3, 1)}, {}},
      {"delete before moves back", ckDeleteRows, 1, 2, {R(2, 5, 3, 6)}, {R(2, 3, 3, 4)}},
      {"insert inside grows", ckInsertCols, 3, 2, {R(2, 1, 5, 2)}, {R(2, 1, 7, 2)}},
      {"insert before moves", ckInsertRows, 1, 1, {R(2, 1, 5, 2)}, {R(2, 2, 5, 3)}},
      {"insert at the limit removes", ckInsertCols, 2, 2, {R(8, 1, 9, 2)}, {}},
      {"insert near the limit cuts", ckInsertCols, 3, 2, {R(2, 1, 8, 2)}, {R(2, 1, 9, 2)}},
      {"clear the top row removes", ckClearRows, 5, 1, {R(2, 5, 3, 6), R(2, 1, 2, 6)}, {R(2, 1, 2, 6)}},
      {"moves leave merges", ckMoveRows, 1, 1, {R(2, 5, 3, 6)}, {R(2, 5, 3, 6)}},
  };
  for (const Case& c : cases) {
    std::vector<TRect> m = c.before;
    AdjustMergedCells(m, 0, c.index, c.kind, c.count, 10);
    EXPECT_EQ(m, c.after) << c.what;
    m = c.before;
    // With 1 in place of 0 as the second argument, the same change must leave the list as it is.
    AdjustMergedCells(m, 1, c.index, c.kind, c.count, 10);
    EXPECT_EQ(m, c.before) << c.what;
  }
}
