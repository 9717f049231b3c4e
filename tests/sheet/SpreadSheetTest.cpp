// The spreadsheet control's attributes, merged blocks and formulas read through its store.
// The sheets are never shown.
#include "foundation/GridCtrl.h"
#include "foundation/LayoutCtrl.h"
#include "foundation/LayoutTestSupport.h"
#include "foundation/NumberText.h"
#include "foundation/SheetCtrl.h"
#include "platform/NumText.h"
#include "sheet/SSheet.h"
#include "sheet/SheetDefs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using testsupport::SJ;

namespace {

// Grid columns 3.. are the data fields 0..; with three fixed rows "A1" is grid (3, 3). The
// settings components, as a document's, outlive the sheet; a test attaches those it uses.
class SpreadSheet : public ::testing::Test {
 protected:
  // Ten columns and twenty rows make column 9 and row 19 the last ones, which the clipping test
  // relies on.
  SpreadSheet() {
    sheet.SetColCount(10);
    sheet.SetRowCount(20);
  }
  TSheetCtrl defs;
  TGridCtrl ctrl;
  TSpreadSheet sheet;
};

TEST_F(SpreadSheet, WithoutSettingsComponentsEveryColumnIsPlainText) {
  // Covers a fixed column, two data columns and the last column; all must give the same defaults.
  for (int col : {0, 3, 4, 9}) {
    EXPECT_EQ(sheet.GetColumnKind(col), 1);
    EXPECT_EQ(sheet.GetColumnTitle(col), "");
    EXPECT_EQ(sheet.GetColumnFormula(col), "");
    EXPECT_EQ(sheet.GetColumnRoundCode(col), 0);
    EXPECT_EQ(sheet.GetColumnStyle(col), 0);
    EXPECT_EQ(sheet.GetColumnOptions(col), 0);
    EXPECT_EQ(sheet.FindColumnRateId(col, "tax"), -1);
    EXPECT_EQ(sheet.GetColumnRateValue(col, 0), 0);
  }
  TInplaceFontInfo info;
  sheet.GetInplaceFontInfo(5, 4, info);
  EXPECT_EQ(info.FontName, DefaultFontName());
  EXPECT_EQ(info.Size, 10);
  EXPECT_EQ(info.Color, 0);
  EXPECT_EQ(info.Style, 0);
  EXPECT_EQ(info.Alignment, 0x20);
  // Reading attributes must not create row objects.
  EXPECT_EQ(sheet.Cells().Rows.Count(), 0);
}

TEST_F(SpreadSheet, ColumnDefinitionsGiveKindsTitlesFormulasAndLevelRounding) {
  TDBDefRecord amount = Def(ckSumNumber, "amount", "=A0*2");
  // Level n reads entry n - 1: level 1 gives 21, level 2 gives 31 and level 10 gives -11. A level
  // of 0 or below gives no rounding.
  amount.LevelRound = {21, 31, 0, 0, 0, 0, 0, 0, 0, -11};
  // Record 1 belongs to grid column 4, since the data fields start at column 3. Column 6 gets no
  // record and so still reads as kind 1.
  defs.Defines().SetRecord(1, amount);
  defs.Defines().SetRecord(0, Def(ckSimulation, "rate"));
  sheet.SetSheetCtrl(&defs);
  EXPECT_EQ(sheet.GetColumnKind(4), ckSumNumber);
  EXPECT_EQ(sheet.GetColumnKind(3), ckSimulation);
  EXPECT_EQ(sheet.GetColumnKind(6), 1);
  EXPECT_EQ(sheet.GetColumnTitle(4), "amount");
  EXPECT_EQ(sheet.GetColumnFormula(4), "=A0*2");
  struct Case {
    int level, code;
  } cases[] = {{-1, 0}, {0, 0}, {1, 21}, {2, 31}, {10, -11}};
  for (const Case& c : cases) {
    sheet.SetSheetLevel(c.level);
    EXPECT_EQ(sheet.GetColumnRoundCode(4), c.code) << c.level;
    EXPECT_EQ(sheet.GetDefaultRoundCode(5, 4), c.code) << c.level;
    // Row 1 is a fixed row, so it takes no rounding code at any of these levels.
    EXPECT_EQ(sheet.GetDefaultRoundCode(1, 4), 0) << c.level;
  }
  // New cells take the level's code and round by it.
  sheet.SetSheetLevel(2);
  TssCell& cell = sheet.ForceCell(5, 4);
  EXPECT_EQ(cell.RoundCode, 31);
  // Code 31 keeps three decimals, so 1.2345 is stored as 1.235.
  cell.SetNumber(5, 4, std::nullopt, 1.2345L);
  EXPECT_EQ(static_cast<double>(cell.Value), 1.235);
  // A lower-total cell: a summed-number column of a row owning a lower level.
  sheet.SetRowType(5, rtLowerData);
  // Both conditions are needed: column 3 of the same row is a simulation column, so it is no
  // lower-total cell.
  EXPECT_TRUE(sheet.IsLowerTotalCell(5, 4));
  EXPECT_FALSE(sheet.IsLowerTotalCell(5, 3));
}

TEST_F(SpreadSheet, RatesAreLookedUpForSimulationColumnsOnly) {
  defs.Defines().SetRecord(0, Def(ckSimulation, "rate"));
  defs.Defines().SetRecord(1, Def(ckNumber, "number"));
  // With -1 the table chooses the id itself, so the test can only require that it is not negative.
  ctrl.Rates().AddRate(-1, "tax", 0.08);
  ctrl.Rates().AddRate(7, "fee", 0.5);
  ctrl.Rates().AddRate(8, "fee", 0.25);
  sheet.SetGridCtrl(&ctrl);
  EXPECT_EQ(sheet.FindColumnRateId(3, "tax"), -1);  // no column definitions: a text column
  sheet.SetSheetCtrl(&defs);
  const int tax = sheet.FindColumnRateId(3, "tax");
  EXPECT_GE(tax, 0);
  // Two rates share the name "fee". The lookup by name returns the first one, id 7, while the
  // lookup by id below can still reach 8.
  EXPECT_EQ(sheet.FindColumnRateId(3, "fee"), 7);
  EXPECT_EQ(sheet.FindColumnRateId(3, "none"), -1);
  EXPECT_EQ(sheet.FindColumnRateId(4, "tax"), -1);
  EXPECT_EQ(static_cast<double>(sheet.GetColumnRateValue(3, 8)), 0.25);
  // Rate 8 exists, but column 4 is a plain number column, so it reads 0. An unknown id in a
  // simulation column gives 0 as well.
  EXPECT_EQ(sheet.GetColumnRateValue(4, 8), 0);
  EXPECT_EQ(sheet.GetColumnRateValue(3, 99), 0);
}

TEST_F(SpreadSheet, RowAttributesReadDefaultsWithoutARowObject) {
  EXPECT_EQ(sheet.GetRowId(5), -1);
  EXPECT_EQ(sheet.GetRowType(5), 0);
  EXPECT_EQ(sheet.GetRowFlags(5), 0);
  EXPECT_EQ(sheet.GetRowLinkId(5), -1);
  EXPECT_EQ(sheet.GetRowFactor(5), 0);
  // Unlike the setters in the cases below, this one does not create the row object; the mark is
  // simply dropped.
  sheet.SetRowChanged(5, rcWriteBack);
  EXPECT_EQ(sheet.GetRow(5), nullptr);  // nothing without a row object
  struct Case {
    const char* what;
    std::function<void(TSpreadSheet&)> set;
    std::function<bool(const TSpreadSheet&)> check;
  } cases[] = {
      {"id", [](TSpreadSheet& s) { s.SetRowId(5, 12); }, [](const TSpreadSheet& s) { return s.GetRowId(5) == 12; }},
      {"type", [](TSpreadSheet& s) { s.SetRowType(5, rtSubTotal); },
       [](const TSpreadSheet& s) { return s.GetRowType(5) == rtSubTotal; }},
      {"flags", [](TSpreadSheet& s) { s.SetRowFlags(5, raBreak | raNoSum); },
       [](const TSpreadSheet& s) { return s.GetRowFlags(5) == (raBreak | raNoSum); }},
      {"link", [](TSpreadSheet& s) { s.SetRowLinkId(5, 33); },
       [](const TSpreadSheet& s) { return s.GetRowLinkId(5) == 33; }},
      {"factor", [](TSpreadSheet& s) { s.SetRowFactor(5, 1.5L); },
       [](const TSpreadSheet& s) { return s.GetRowFactor(5) == 1.5L; }},
  };
  for (const Case& c : cases) {
    c.set(sheet);
    EXPECT_TRUE(c.check(sheet)) << c.what;
    // Frees the row so that the next setter has to create the object itself and cannot rely on the
    // one made before.
    sheet.FreeRow(5);
  }
  // Setting the id creates the row object, so the change mark that follows is kept this time.
  sheet.SetRowId(5, 3);
  sheet.SetRowChanged(5, rcWriteBack);
  EXPECT_EQ(sheet.GetRow(5)->Changed, rcWriteBack);
  EXPECT_EQ(sheet.FindRowById(3), 5);
  EXPECT_EQ(sheet.LastRecord(), 5);
}

// Records the row type and input method hooks instead of acting on them. ShowEditorAt sets the
// edit column and calls EditorShown itself, so the editor's effects can be tested without a
// visible sheet.
class CountingSheet : public TSpreadSheet {
 public:
  std::vector<std::pair<int, int>> typeChanges;
  std::vector<bool> inputMethod;
  void RowTypeChanged(int row, int oldType) override { typeChanges.emplace_back(row, oldType); }
  void SwitchInputMethod(bool open) override { inputMethod.push_back(open); }
  void ShowEditorAt(int col) {
    fEditCol = col;
    EditorShown(true);
  }
};

TEST(SpreadSheetRows, SetRowTypeStoresTheByteAndNotifiesNothing) {
  CountingSheet sheet;
  sheet.SetRowType(5, rtNormal);
  EXPECT_TRUE(sheet.typeChanges.empty());
  EXPECT_EQ(sheet.GetRowType(5), rtNormal);
  sheet.UpdateRowType(5);  // only this derives 0..2
  ASSERT_EQ(sheet.typeChanges.size(), 1u);
  // The hook receives the type from before the change; the new one is read from the row. This row
  // has no cells, so the update turns rtNormal into rtEmpty.
  EXPECT_EQ(sheet.typeChanges[0], std::make_pair(5, int{rtNormal}));
  EXPECT_EQ(sheet.GetRowType(5), rtEmpty);
}

// Getters fall back to -1, 0 or nullptr while a column has no settings object; the first setter
// creates one.
TEST_F(SpreadSheet, ColumnSettingsObjects) {
  EXPECT_EQ(sheet.GetColumnSourceIndex(4), -1);
  EXPECT_EQ(sheet.GetColumnTotal(4), 0);
  EXPECT_EQ(sheet.GetColumn(4), nullptr);
  sheet.SetColumnSourceIndex(4, 7);
  sheet.SetColumnTotal(5, 12.5L);
  EXPECT_EQ(sheet.GetColumnSourceIndex(4), 7);
  EXPECT_EQ(sheet.GetColumnTotal(5), 12.5L);
  // This object was created by setting the total, so its source index must still be the default.
  EXPECT_EQ(sheet.GetColumn(5)->SourceIndex, -1);
  EXPECT_EQ(sheet.GetColumn(4)->GetFontName(), DefaultFontName());
  EXPECT_EQ(sheet.GetColumn(4)->GetFormatText(), DefaultFormatName());
}

TEST_F(SpreadSheet, LayoutColumnsGiveStylesOptionsAndTheInputMethod) {
  using namespace layouttest;
  // Layout columns 1 and 2 become grid columns 3 and 4. Only the first gets the input method
  // option.
  TLayoutContents l = DetailLayout(5);
  l.CellAt(11, 1).Options = loImeOn;
  PutDetail(l, 11, 2, "規格", 12);
  TLayoutCtrl layout;
  // The contents are written out and read back, so the controller gets them through ReadLayout.
  TMemoryStream m(Written(l));
  ASSERT_TRUE(layout.ReadLayout(m));

  CountingSheet s;
  s.SetLayoutCtrl(&layout);
  EXPECT_EQ(s.GetColumnStyle(3), 11);
  EXPECT_EQ(s.GetColumnStyle(4), 12);
  EXPECT_EQ(s.GetColumnOptions(3), loImeOn);
  EXPECT_EQ(s.GetDefaultStyle(5, 4), 12);
  // Row 0 is a fixed row and does not take the style of the layout column.
  EXPECT_EQ(s.GetDefaultStyle(0, 4), 0);
  EXPECT_EQ(s.ForceCell(5, 3).StyleIndex, 11);

  s.ShowEditorAt(3);
  // The sheet remembers that it opened the input method, and hiding the editor then closes it
  // again.
  EXPECT_TRUE(s.ImeOpened());
  s.EditorShown(false);
  EXPECT_FALSE(s.ImeOpened());
  EXPECT_EQ(s.inputMethod, (std::vector<bool>{true, false}));
  // Without the option the user's input method is left alone.
  s.ShowEditorAt(4);
  s.EditorShown(false);
  // Still the two calls from column 3: column 4 neither opens nor closes the input method.
  EXPECT_EQ(s.inputMethod.size(), 2u);
}

// ---- merged blocks ----

TEST(CellMergeList, Lookups) {
  TCellMergeList list;
  EXPECT_EQ(list.GetItem(0), nullptr);
  // A rectangle is left, top, right, bottom, that is columns before rows, while the lookups take
  // the row first. Cell (2, 7) therefore lies in the second block, {7, 2, 8, 9}.
  list.Add({4, 4, 5, 5, 0});
  list.Add({7, 2, 8, 9, 0});
  struct Case {
    // A new block goes to the front of the list, so the one added last has index 0 and the first
    // has moved to 1.
    int row, col, index;
  } cases[] = {{4, 4, 1}, {5, 5, 1}, {3, 4, -1}, {4, 6, -1}, {2, 7, 0}, {9, 8, 0}, {10, 8, -1}};  // top first
  for (const Case& c : cases) {
    EXPECT_EQ(list.IndexOfCell(c.row, c.col), c.index) << c.row << "," << c.col;
    // For a miss this compares FindMerge with GetItem(-1), so GetItem must accept an index outside
    // the list.
    EXPECT_EQ(list.FindMerge(c.row, c.col), list.GetItem(c.index));
  }
  EXPECT_TRUE(list.HasRect({4, 4, 5, 5, 0}));
  // Only an exact match counts; here the bottom row is one further down.
  EXPECT_FALSE(list.HasRect({4, 4, 5, 6, 0}));
  // Columns 5 to 7 of row 5 touch the right edge of the first block and the left edge of the
  // second. Column 6 alone, in the next check, lies between them.
  EXPECT_EQ(list.CountOverlapping({5, 5, 7, 5, 0}), 2);
  EXPECT_EQ(list.CountOverlapping({6, 6, 6, 9, 0}), 0);
  EXPECT_EQ(list.CountOverlapping({1, 1, 20, 20, 0}), 2);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(SpreadSheet, EveryCellOfAMergedBlockMapsToItsTopLeftCell) {
  sheet.Merges().Add({4, 4, 5, 5, 0});
  for (int row = 4; row <= 5; ++row)
    for (int col = 4; col <= 5; ++col) {
      int realCol = 0, record = 0;
      // GridToData, GridCellInfo and CoveringCellRect take the column first, unlike DataCellRect
      // and the cell accessors, which take the row first.
      sheet.GridToData(col, row, realCol, record);
      EXPECT_EQ(realCol, 4);
      EXPECT_EQ(record, 4);
      TGridCellInfo info;
      sheet.GridCellInfo(col, row, info);
      EXPECT_EQ(info.RealCol, 4);
      EXPECT_EQ(info.MajorRow, 4);
      EXPECT_EQ(info.BandRow, 0);
      // All four cells report the whole block, whichever of them is asked.
      EXPECT_EQ(info.Rect, (TGridRect{4, 4, 5, 5}));
      TGridRect covering;
      sheet.CoveringCellRect(col, row, covering);
      EXPECT_EQ(covering, (TGridRect{4, 4, 5, 5}));
    }
  TGridRect r;
  sheet.DataCellRect(6, 6, r);
  EXPECT_EQ(r, (TGridRect{6, 6, 6, 6}));
  // The block's second column hidden: it covers its first column only.
  sheet.SetColMmmWidth(5, -2000);
  sheet.DataCellRect(4, 4, r);
  EXPECT_EQ(r, (TGridRect{4, 4, 4, 5}));
  TGridCellInfo info;
  sheet.GridCellInfo(4, 5, info);
  EXPECT_EQ(info.Rect, (TGridRect{4, 4, 4, 5}));
}

// With a layout controller attached, merged blocks are not applied: (5, 5) lies inside the block
// and still maps to itself.
TEST_F(SpreadSheet, WithALayoutControllerTheGridsCoordinatesHold) {
  TLayoutCtrl layout;
  sheet.SetLayoutCtrl(&layout);
  sheet.Merges().Add({4, 4, 5, 5, 0});
  int realCol = 0, record = 0;
  sheet.GridToData(5, 5, realCol, record);
  EXPECT_EQ(realCol, 5);
  EXPECT_EQ(record, 5);
  TGridRect r;
  sheet.CoveringCellRect(5, 5, r);
  EXPECT_EQ(r, (TGridRect{5, 5, 5, 5}));
}

TEST_F(SpreadSheet, APartlyHiddenBlockCoversItsShownCellsOnly) {
  sheet.Merges().Add({4, 4, 6, 5, 0});
  struct Case {
    std::vector<int> hiddenCols, hiddenRows;
    // Hidden columns and rows are trimmed at the edges only. Hiding column 5 in the middle leaves
    // 4 to 6, hiding column 6 gives 4 to 5, and hiding column 4 with row 4 moves the top left
    // corner to (5, 5).
    TGridRect rect;
    bool visible;
  } cases[] = {
      {{}, {}, {4, 4, 6, 5}, true},
      {{5}, {}, {4, 4, 6, 5}, true},
      {{6}, {}, {4, 4, 5, 5}, true},
      {{4}, {4}, {5, 5, 6, 5}, true},
      {{4, 5, 6}, {}, {4, 4, 6, 5}, false},  // nothing shown: the whole block, not visible
  };
  for (const Case& c : cases) {
    // Each case has its own sheet, so hidden columns and rows do not add up from case to case.
    TSpreadSheet s;
    s.SetColCount(10);
    s.SetRowCount(20);
    s.Merges().Add({4, 4, 6, 5, 0});
    // A negative width or height hides the column or row.
    for (int col : c.hiddenCols) s.SetColMmmWidth(col, -2000);
    for (int row : c.hiddenRows) s.SetRowMmmHeight(row, -600);
    TGridRect rect;
    // Starts as true so that the last case passes only if the call itself writes false.
    bool visible = true;
    s.MergedCellRect(5, 5, rect, visible);
    EXPECT_EQ(rect, c.rect) << c.hiddenCols.size() << " " << c.hiddenRows.size();
    EXPECT_EQ(visible, c.visible);
  }
}

TEST_F(SpreadSheet, ABlockBeyondTheLastColumnIsClipped) {
  sheet.Merges().Add({8, 18, 14, 25, 0});
  TGridRect rect;
  bool visible = false;
  sheet.MergedCellRect(18, 8, rect, visible);
  // The block runs to column 14 and row 25, but the grid ends at column 9 and row 19.
  EXPECT_EQ(rect, (TGridRect{8, 18, 9, 19}));
  int realCol = 0, record = 0;
  sheet.GridToData(12, 22, realCol, record);  // outside the grid, inside the block
  EXPECT_EQ(realCol, 8);
  EXPECT_EQ(record, 18);
  // Row 30 lies below the block too, so no merge applies and the position is limited to the last
  // column and row.
  sheet.GridToData(12, 30, realCol, record);
  EXPECT_EQ(realCol, 9);
  EXPECT_EQ(record, 19);
}

// ---- formulas read through the store ----

TFormulaValue Eval(TSpreadSheet& s, const std::string& text, int row = 8, int col = 6) {
  TssFormula f;
  TFormulaValue v;
  // Compiles and evaluates without storing the formula in a cell; row and col only say where it is
  // taken to stand. A compile error is reported but does not stop the caller.
  EXPECT_EQ(CompileFormula(s, row, col, text, f), 0) << text;
  EvaluateFormula(f, row, col, s, v);
  return v;
}

TEST_F(SpreadSheet, FormulasReadTheCellsOfTheStore) {
  // A1 = 2, B1 = 3, A2 missing, A3 = 1.26 rounded to 1.3, C1 = "ab"
  sheet.ForceCell(3, 3).SetNumber(3, 3, std::nullopt, 2);
  sheet.ForceCell(3, 4).SetNumber(3, 4, std::nullopt, 3);
  TssCell& rounded = sheet.ForceCell(5, 3);
  // The code has to be set first, because SetNumber rounds while storing: 1.26 is kept as 1.3, and
  // the sum reads 2 + 1.3 = 3.3.
  rounded.RoundCode = 11;
  rounded.SetNumber(5, 3, std::nullopt, 1.26L);
  sheet.ForceCell(3, 5).SetString(3, 5, std::nullopt, "ab", -1);
  struct Case {
    const char* formula;
    // 'n' is a number, 'l' a logical, 's' a text and 'e' an error. The missing A2 counts as 0, so
    // A2*5+1 is 1 and A1/A2 is a division by zero.
    char kind;
    long double number;
    const char* text;
  } cases[] = {
      {"=A1+B1*2", 'n', 8, ""},
      {"=SUM(A1:A3)", 'n', 3.3L, ""},  // the stored, rounded value
      {"=A2*5+1", 'n', 1, ""},
      {"=A1>B1", 'l', 0, ""},
      {"=C1&\"x\"", 's', 0, "abx"},
      {"=A1/A2", 'e', 0, "!NUM/0"},
  };
  for (const Case& c : cases) {
    const TFormulaValue v = Eval(sheet, c.formula);
    EXPECT_EQ(v.Kind, c.kind) << c.formula;
    if (c.kind == 'n') {
      // 1.3 has no exact binary form, so sums are compared with a small tolerance.
      EXPECT_NEAR(static_cast<double>(v.Number), static_cast<double>(c.number), 1e-12) << c.formula;
    } else if (c.kind == 'l') {
      EXPECT_EQ(v.Number, c.number) << c.formula;
    } else {
      EXPECT_EQ(v.Text, c.text) << c.formula;
    }
  }
  EXPECT_EQ(sheet.GetCell(4, 3).IsStored(), false);  // reading allocated nothing
}

// ROUND, ROUNDUP, ROUNDDOWN and INT, and a cell's rounding code with the same position and
// method, give the decimal exactly, so what the sheet shows is that decimal.
TEST_F(SpreadSheet, RoundingFormulasAndCellCodesGiveTheExactDecimal) {
  struct Case {
    const char* formula;
    // A negative position rounds to the left of the decimal point: -3 means thousands. Method 1
    // rounds to nearest with halves away from zero (-24464500 gives -24465000), 2 rounds away from
    // zero (-1201 gives -1210) and 3 cuts towards zero.
    int position, method;
    const char *x, *shown;
  } cases[] = {
      {"=ROUNDDOWN(24464897,-3)", -3, 3, "24464897", "24464000"},
      {"=ROUNDUP(123001,-3)", -3, 2, "123001", "124000"},
      {"=ROUNDDOWN(1999,-3)", -3, 3, "1999", "1000"},
      {"=ROUND(1234,-2)", -2, 1, "1234", "1200"},
      {"=ROUND(-24464500,-3)", -3, 1, "-24464500", "-24465000"},
      {"=ROUNDUP(-1201,-1)", -1, 2, "-1201", "-1210"},
      {"=ROUND(15000000000,-10)", -10, 1, "15000000000", "20000000000"},
      {"=ROUND(2.675,2)", 2, 1, "2.675", "2.68"},
      {"=ROUNDDOWN(-0.12345678919,10)", 10, 3, "-0.12345678919", "-0.1234567891"},
      {"=INT(7.9)", 0, 3, "7.9", "7"},
  };
  for (const Case& c : cases) {
    // The expected value is parsed from the expected text and compared without tolerance, so a
    // result that is only close to the decimal fails.
    const long double exact = *vela::ParseFloatText(c.shown);
    ASSERT_TRUE(sheet.InputCellText(3, 3, c.formula, true)) << c.formula;
    EXPECT_EQ(sheet.GetCell(3, 3)->Value, exact) << c.formula;
    EXPECT_EQ(sheet.GetCellDisplayText(3, 3), c.shown) << c.formula;
    // Gives the plain number in A2 the same position and method as the formula in A1. It is set
    // before the input, since rounding happens on storing.
    sheet.ForceCell(4, 3).RoundCode = static_cast<std::int8_t>(MakeRoundCode(c.position, c.method));
    ASSERT_TRUE(sheet.InputCellText(4, 3, c.x, true)) << c.x;
    EXPECT_EQ(sheet.GetCell(4, 3)->Value, exact) << c.x << " code " << MakeRoundCode(c.position, c.method);
    EXPECT_EQ(sheet.GetCellDisplayText(4, 3), c.shown) << c.x;
    // Also drops the rounding code of A2, so the next case starts without one.
    sheet.ClearSheet();
  }
  ASSERT_TRUE(sheet.InputCellText(3, 3, "=ROUNDDOWN(24464897,-3)-24464897", true));
  // 24464000 - 24464897 is exactly -897; an error left by the rounding would show up in this
  // difference.
  EXPECT_EQ(sheet.GetCell(3, 3)->Value, -897);
  EXPECT_EQ(sheet.GetCellDisplayText(3, 3), "-897");
}

TEST_F(SpreadSheet, ReferencesIntoTheTabSheetAndOtherSheets) {
  // A plain sheet (one fixed row and column): "A1" is grid (1, 1) and "!" reads the tab sheet.
  TSpreadSheet tab;
  tab.SetGridDrawMode(0);
  tab.ForceCell(1, 1).SetNumber(1, 1, std::nullopt, 7);
  sheet.SetGridDrawMode(0);
  sheet.ForceCell(1, 1).SetNumber(1, 1, std::nullopt, 1);
  sheet.SetSheetReference(2);
  sheet.SetTabSheet(&tab);
  // "!A1" reads 7 from the tab sheet and "A1" reads 1 from the own sheet, which makes 8.
  EXPECT_EQ(static_cast<double>(Eval(sheet, "=!A1+A1", 5, 5).Number), 8);
  // The event decides for references of any other mark.
  sheet.OnTabReferSheet = [&](TSpreadSheet*, int, int) { return &tab; };
  // The handler returns the tab sheet, so the unmarked A1 now reads 7 and the result is 14.
  EXPECT_EQ(static_cast<double>(Eval(sheet, "=A1*2", 5, 5).Number), 14);
  EXPECT_EQ(sheet.GetRefCell(5, 5, rmOwn, 1, 1)->Value, 7);
  EXPECT_EQ(sheet.GetRefCell(5, 5, rmSecond, 1, 1)->Value, 1);  // always the own sheet
  // A null result means no redirection: A1 is the own sheet's 1 again, and the formula gives 2.
  sheet.OnTabReferSheet = [](TSpreadSheet*, int, int) { return nullptr; };
  EXPECT_EQ(static_cast<double>(Eval(sheet, "=A1*2", 5, 5).Number), 2);
  // Compares the stored cells themselves, so the reference must reach the same cell and not one
  // with an equal value.
  EXPECT_EQ(sheet.GetRefCell(5, 5, rmOwn, 1, 1).Stored(), sheet.GetCell(1, 1).Stored());
}

TEST_F(SpreadSheet, NonAddedRowsSumNothing) {
  sheet.ForceCell(5, 4).SetNumber(5, 4, std::nullopt, 6);
  EXPECT_EQ(sheet.GetSumValue(5, 4), 6);
  sheet.SetRowFlags(5, raNoSum);
  // The flag only keeps the row out of sums; the cell was not touched since it read 6. A row that
  // does not exist, like row 6 below, also adds 0.
  EXPECT_EQ(sheet.GetSumValue(5, 4), 0);
  EXPECT_EQ(sheet.GetSumValue(6, 4), 0);
}

TEST_F(SpreadSheet, RecordSheetsReadSecondValuesOfTheOwnRow) {
  // The second value is set before the number, so storing the number must leave it in place.
  sheet.ForceCell(8, 4).SetSecondValue(12.5L);
  sheet.ForceCell(8, 4).SetNumber(8, 4, std::nullopt, 1);
  // Row number 0 means the formula's own row, here row 8. "!B0" takes the second value, 12.5 * 2 =
  // 25, and "B0" the number, 1 * 2 = 2.
  EXPECT_EQ(static_cast<double>(Eval(sheet, "=!B0*2").Number), 25);
  EXPECT_EQ(static_cast<double>(Eval(sheet, "=B0*2").Number), 2);
}

TEST_F(SpreadSheet, RateCellsOfASimulationColumnReadTheirRate) {
  defs.Defines().SetRecord(0, Def(ckSimulation, "rate"));
  ctrl.Rates().AddRate(4, "tax", 0.08);
  sheet.SetSheetCtrl(&defs);
  sheet.SetGridCtrl(&ctrl);
  sheet.ForceCell(3, 3).SetString(3, 3, std::nullopt, "tax", sheet.FindColumnRateId(3, "tax"));
  sheet.ForceCell(3, 4).SetString(3, 4, std::nullopt, "tax", 4);  // not a simulation column
  // A1 holds the text "tax" with rate id 4, and in a simulation column it reads as its rate: 0.08
  // * 100 = 8. B1 has the same text and id, but its column is not a simulation column, so it
  // counts as 0.
  EXPECT_NEAR(static_cast<double>(Eval(sheet, "=A1*100").Number), 8, 1e-9);
  EXPECT_EQ(static_cast<double>(Eval(sheet, "=B1*100").Number), 0);
}

TEST_F(SpreadSheet, TrackedChangesRaiseOnSheetUpdatedAndClearSheetFreesEverything) {
  int updates = 0;
  sheet.OnSheetUpdated = [&](TSpreadSheet*) { ++updates; };
  sheet.ForceCell(5, 4).SetNumber(5, 4, std::nullopt, 1);
  // Tracking is still off, so a change neither raises the event nor marks the sheet as modified.
  sheet.CellChanged(5, 4);
  EXPECT_EQ(updates, 0);
  EXPECT_FALSE(sheet.Modified());
  sheet.SetTracking(true);
  sheet.ClearCell(5, 4, true, true);
  EXPECT_EQ(updates, 1);
  EXPECT_TRUE(sheet.Modified());
  // The cleared cell was the only one in its row, so the row object went with it.
  EXPECT_EQ(sheet.GetRow(5), nullptr);
  // A row, a column object, a block and print settings other than the defaults are set up, so that
  // each check after ClearSheet has something to find undone.
  sheet.ForceCell(6, 4);
  sheet.ForceColumn(4);
  sheet.Merges().Add({4, 4, 5, 5, 0});
  sheet.SetPrintMargins({100, 200, 300, 400});
  sheet.SetPrintArea({3, 3, 8, 9});
  sheet.SetPaperSize(8);
  sheet.SetPaperOrientation(2);
  sheet.ClearSheet();
  EXPECT_EQ(sheet.PrintMargins(), (std::array<int, 4>{500, 500, 500, 500}));
  EXPECT_EQ(sheet.PrintArea(), TGridRect{});
  EXPECT_EQ(sheet.PaperSize(), 9);
  EXPECT_EQ(sheet.PaperOrientation(), 0);
  EXPECT_EQ(sheet.LastRecord(), 0);
  EXPECT_EQ(sheet.GetColumn(4), nullptr);
  EXPECT_EQ(sheet.Merges().Count(), 0);
}

TEST_F(SpreadSheet, OnInputEntryReplacesTheInputText) {
  sheet.ForceCell(5, 4).SetString(5, 4, std::nullopt, "abc", -1);
  EXPECT_EQ(sheet.GetCellInputText(5, 4), "abc");
  // The handler gets the input text with row and column, in that order, and what it returns is
  // what the caller reads.
  sheet.OnInputEntry = [](TSpreadSheet*, int row, int col, const std::string& v) {
    return v + ":" + std::to_string(row) + "," + std::to_string(col);
  };
  EXPECT_EQ(sheet.GetCellInputText(5, 4), "abc:5,4");
}

}  // namespace

// Reading a whole row at once must give the same kinds and numbers as ReadCell gives cell by cell,
// so a range formula and single references agree.
TEST_F(SpreadSheet, ARowReadForARangeHoldsWhatEachCellReads) {
  sheet.InputCellText(4, 3, "12.5", false);
  sheet.InputCellText(4, 5, "text", false);
  sheet.InputCellText(4, 6, "=C5*2", false);
  sheet.InputCellText(4, 7, "=1/0", false);
  // This cell has a second value and no entry, which the two ways of reading must also treat
  // alike.
  sheet.ForceCell(4, 8).SetSecondValue(7);
  // The inputs include formulas, so everything is calculated before the two ways of reading are
  // compared.
  sheet.RecalcAll();
  for (int row : {4, 6, 30}) {  // a filled row, a missing one, one past the rows
    for (bool second : {false, true}) {
      // One slot for each of the columns 1 to 9, so column c is found at index c - 1.
      std::uint8_t kinds[9];
      long double values[9];
      sheet.ReadRowNumbers(row, 1, 9, second, kinds, values);
      for (int c = 1; c <= 9; ++c) {
        TFormulaCell cell;
        sheet.ReadCell(row, c, cell);
        EXPECT_EQ(kinds[c - 1], cell.Kind) << row << " " << c;
        // The flag chooses which number is read; the kind must be the same either way.
        EXPECT_EQ(values[c - 1], second ? cell.SecondValue : cell.Value) << row << " " << c << " " << second;
      }
    }
  }
}
