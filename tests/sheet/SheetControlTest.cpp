// The spreadsheet control as a component: defaults, settings components, the modes, the
// action frame, the controllers it is wired to and the one-cell undo. Sheets are never shown.
#include "foundation/ClipboardCtrl.h"
#include "foundation/GridCtrl.h"
#include "foundation/LayoutCtrl.h"
#include "foundation/LayoutTestSupport.h"
#include "foundation/SheetCtrl.h"
#include "foundation/SystemCtrl.h"
#include "foundation/UndoRedoCtrl.h"
#include "sheet/SSheet.h"
#include "sheet/SheetDefs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Grid columns 3.. are the data fields; with three fixed rows "A1" is data (3, 3).
void Size(TSpreadSheet& s) {
  // With three fixed columns and rows this leaves data columns A to G and data rows 1 to 17.
  s.SetColCount(10);
  s.SetRowCount(20);
}

// Later tests lean on these defaults: three fixed rows and columns put A1 at (3, 3), and tracking
// is off, so changes do not mark a sheet modified until a test switches it on.
TEST(SheetControl, ConstructionGivesThePublishedDefaults) {
  TSpreadSheet s;
  EXPECT_EQ(s.FixedCols(), 3);
  EXPECT_EQ(s.FixedRows(), 3);
  EXPECT_EQ(s.DefaultMmmWidth(), 2000);
  EXPECT_EQ(s.DefaultMmmHeight(), 600);
  EXPECT_EQ(s.GridDrawMode(), 1);
  EXPECT_EQ(s.SheetReference(), 1);
  EXPECT_EQ(s.GridCtrl(), nullptr);
  EXPECT_EQ(s.LayoutCtrl(), nullptr);
  EXPECT_EQ(s.SheetCtrl(), nullptr);
  EXPECT_EQ(s.SystemCtrl(), nullptr);
  EXPECT_EQ(s.ClipboardCtrl(), nullptr);
  EXPECT_EQ(s.UndoRedoCtrl(), nullptr);
  EXPECT_EQ(s.TabSheet(), nullptr);
  EXPECT_EQ(s.Images(), nullptr);
  EXPECT_FALSE(s.DisplayFormulas());
  EXPECT_FALSE(s.DisplayInCell());
  EXPECT_TRUE(s.ShowZeroValues());
  EXPECT_TRUE(s.PercentView());
  EXPECT_FALSE(s.EntryDrawing());
  EXPECT_TRUE(s.ClipFormatUsed());
  EXPECT_FALSE(s.RCGuideSwap());
  EXPECT_FALSE(s.OnlyColRefer());
  EXPECT_EQ(s.DataBaseType(), -1);
  EXPECT_EQ(s.LinesDrawing(), 1);
  EXPECT_TRUE(s.ColAttribUsed());
  EXPECT_TRUE(s.MovedMessage());
  EXPECT_FALSE(s.Tracking());
  EXPECT_FALSE(s.Modified());
  EXPECT_EQ(s.InputError(), 0);
  EXPECT_EQ(s.EditBuffer(), "");
  EXPECT_EQ(s.SheetLevel(), -1);
  EXPECT_TRUE(s.OnScreen());
  EXPECT_FALSE(s.ImeOpened());
  EXPECT_EQ(s.PrintMargins(), (std::array<int, 4>{500, 500, 500, 500}));
  EXPECT_EQ(s.PrintArea(), TGridRect{});
  EXPECT_FALSE(s.HasPrintArea());
  EXPECT_EQ(s.PaperSize(), 9);
  EXPECT_EQ(s.PaperOrientation(), 0);
  EXPECT_EQ(s.GetSheetKey(), -1);
  EXPECT_TRUE(s.DefaultDrawing());
}

TEST(SheetControl, LinesDrawingIgnoresValuesOfThreeAndAbove) {
  TSpreadSheet s;
  // From the default 1, the 2 is taken, 3 and 7 are ignored and 0 is taken. The closing -1 must
  // not come through as a negative setting.
  for (int v : {2, 3, 7, 0, -1}) s.SetLinesDrawing(v);
  EXPECT_EQ(s.LinesDrawing(), 0);
  s.SetLinesDrawing(2);
  s.SetLinesDrawing(3);
  EXPECT_EQ(s.LinesDrawing(), 2);
}

TEST(SheetControl, BaseAnswersOfTheVirtualOperations) {
  TSpreadSheet s;
  Size(s);
  vela::TMemoryStream m;
  EXPECT_FALSE(s.ReadClipboardExtra(1600, m, true));
  EXPECT_FALSE(s.ReadUndoExtra(1600, m));
  // The band and total writers of the plain sheet add nothing, so the stream must still be empty
  // after all four calls.
  s.WriteClipboardBands(m, true);
  s.WriteClipboardTotals(m, true);
  s.WriteUndoBands(m);
  s.WriteUndoTotals(m);
  EXPECT_EQ(m.Size(), 0);
  EXPECT_TRUE(s.CanUndoStructure());
  EXPECT_TRUE(s.CanFormatCell(4, 4));
  EXPECT_TRUE(s.CanSizeRow(4));
  EXPECT_EQ(s.GetUpperColumn(4), -1);
  EXPECT_EQ(s.GetLowerSourceColumn(4), -1);
  EXPECT_FALSE(s.HasLowerData(3, 9, true));
  EXPECT_FALSE(s.HasMorePages(true));
  // A last argument of 4 shows the cell even with DisplayInCell off; with 0 the answer follows
  // that setting.
  EXPECT_FALSE(s.ShowInCell(4, 4, 0));
  EXPECT_TRUE(s.ShowInCell(4, 4, 4));
  s.SetDisplayInCell(true);
  EXPECT_TRUE(s.ShowInCell(4, 4, 0));

  // Pasting asks CanEditCell only with the edit test.
  s.OnCanEditCell = [](TSpreadSheet*, int row, int) { return row != 5; };
  EXPECT_EQ(s.CanPasteCell(5, 4, true, "x"), 0);
  EXPECT_EQ(s.CanPasteCell(5, 4, false, "x"), 2);
  EXPECT_EQ(s.CanPasteCell(6, 4, true, "x"), 2);

  std::string text = "1";
  int kind = 0, h = 0, v = 0;
  // The text goes in and comes out through the same argument. Without a handler the "1" is wiped;
  // with one, the incoming "1" is handed over and replaced by the answer.
  s.GetDisplayText(4, 4, kind, h, v, text);
  EXPECT_EQ(text, "");
  s.OnDisplayText = [](TSpreadSheet*, int row, int col, const std::string& value) {
    return value + ":" + std::to_string(row) + "," + std::to_string(col);
  };
  text = "1";
  s.GetDisplayText(4, 5, kind, h, v, text);
  EXPECT_EQ(text, "1:4,5");

  // A cell of a merged block stands for the block's top-left cell.
  s.Merges().Add({4, 4, 5, 5, 0});
  TPoint cell;
  s.GetReferenceCell(5, 5, cell);
  EXPECT_EQ(cell, (TPoint{4, 4}));
  // The arguments are row then column, but the point holds column first: row 6, column 7 gives {7,
  // 6}.
  s.GetReferenceCell(6, 7, cell);
  EXPECT_EQ(cell, (TPoint{7, 6}));

  TColor font = 0, back = 0xFFFFFF;
  s.GetCellColors(4, 4, font, back);
  EXPECT_EQ(back, 0xFFFFFFu);
  s.OnBackedColor = [](TSpreadSheet*, int row, int, TColor& c) {
    // The handler writes its colour on every call, but the sheet takes it only when the handler
    // returns true. For row 5 the caller's colour therefore stays 1.
    c = 0x00FF00;
    return row == 4;
  };
  s.GetCellColors(4, 4, font, back);
  EXPECT_EQ(back, 0x00FF00u);
  back = 1;
  s.GetCellColors(5, 4, font, back);
  EXPECT_EQ(back, 1u);
}

TEST(SheetControl, RowImagesFollowTheRowTypeWhileTheListHasThem) {
  TSpreadSheet s;
  s.SetRowType(5, 3);
  // Without an image list the answer is 0, whatever the row type.
  EXPECT_EQ(s.GetRowImageIndex(5), 0);
  {
    TRowImageList list;
    list.Images.resize(3);
    s.SetImages(&list);
    EXPECT_EQ(s.GetRowImageIndex(5), 0);  // type 3 of three images
    // The row type is itself the image index, so type 3 needs at least four images. The list is
    // asked afresh each time, as growing it takes effect without another SetImages.
    list.Images.resize(4);
    EXPECT_EQ(s.GetRowImageIndex(5), 3);
  }
  // The list went away: the sheet forgot it.
  EXPECT_EQ(s.Images(), nullptr);
  EXPECT_EQ(s.GetRowImageIndex(5), 0);
}

// ---- settings components ----

TEST(SheetControl, WithoutSettingsComponentsTheFixedDefaultsHold) {
  TSpreadSheet s;
  Size(s);
  // Asking for the sheet component's widths while none is attached must fall back to the default
  // width of 2000.
  s.SetSheetExtentsUsed(true);
  EXPECT_EQ(s.GetColumnKind(4), 1);
  EXPECT_EQ(s.GetColMmmWidth(4), 2000);
  EXPECT_EQ(s.GetColumnStyle(4), 0);
  ASSERT_TRUE(s.InputCellText(4, 4, "1234.5", true));
  EXPECT_EQ(s.GetCellDisplayText(4, 4), "1234.5");
  // -1 stands for no rate found; 0 would look like a valid number.
  EXPECT_EQ(s.FindColumnRateId(4, "tax"), -1);
  EXPECT_TRUE(s.CanSizeExtents(true));
  EXPECT_TRUE(s.CanSizeExtents(false));
}

TEST(SheetControl, SettingsComponentsGiveKindsWidthsAndFormats) {
  TGridCtrl grid;  // the document's components outlive its sheets
  TSheetCtrl defs;
  TSpreadSheet s;
  Size(s);
  // Definitions count from the first data column, so record 1 describes grid column 4. The extent
  // on the next line takes the grid column itself.
  defs.Defines().SetRecord(1, Def(ckNumber, "amount"));
  defs.SetColExtent(4, 3500);
  TAttribRecord style;
  // The style refers to its format by index, so the format string has to be looked up in the grid
  // component before the style is added there.
  style.FormatIndex = static_cast<std::uint16_t>(grid.FormatIndexOf("#,##0", true));
  const int styled = grid.AddAttrib(style);
  s.SetSheetCtrl(&defs);
  s.SetGridCtrl(&grid);
  s.SetSheetExtentsUsed(true);
  EXPECT_EQ(s.GetColumnKind(4), ckNumber);
  EXPECT_EQ(s.GetColMmmWidth(4), 3500);
  // The cell keeps only the style number, which the sheet resolves through the attached grid
  // component when the text is shown.
  s.SetCellStyle(4, 4, true, styled);
  ASSERT_TRUE(s.InputCellText(4, 4, "1234", true));
  EXPECT_EQ(s.GetCellDisplayText(4, 4), "1,234");
}

TEST(SheetControl, CellLinesComeFromTheStyleUnlessTheEventGivesThem) {
  TGridCtrl grid;  // the document's component outlives its sheets
  TSpreadSheet s;
  Size(s);
  // With neither a grid component nor a handler a cell has no lines at all.
  EXPECT_EQ(s.GetCellLines(4, 4), TLineRecord{});
  TAttribRecord style;
  style.TopLine = 2;
  style.TopColor = 0xFF;
  const int ruled = grid.AddAttrib(style);
  s.SetGridCtrl(&grid);
  s.SetCellStyle(4, 4, true, ruled);
  EXPECT_EQ(s.GetCellLines(4, 4).Top, 2);
  EXPECT_EQ(s.GetCellLines(4, 4).TopColor, 0xFFu);
  // The status decides who supplies the lines. When it is true the returned record replaces the
  // style's lines as a whole, not side by side.
  s.OnCellLineItem = [](TSpreadSheet*, int AMinorRow, int, bool& AStatus) {
    TLineRecord lines;
    lines.Bottom = 1;
    AStatus = AMinorRow == 4;
    return lines;
  };
  EXPECT_EQ(s.GetCellLines(4, 4).Bottom, 1);
  // The style's top line of 2 is gone because the handler's record left Top at 0.
  EXPECT_EQ(s.GetCellLines(4, 4).Top, 0);
  // Only the second argument differs from the calls above, yet the lines are gone, so the
  // handler's test for 4 follows that argument and not the first.
  EXPECT_EQ(s.GetCellLines(4, 5), TLineRecord{});
}

TEST(SheetControl, SystemSettingsGuardExtentsInTheLayoutViewOnly) {
  LayoutFile file;
  TLayoutCtrl& layout = file.layout;
  TSystemCtrl system;
  // Columns are locked and rows left free, so the two answers below show which setting each
  // argument reads: false asks about columns, true about rows.
  system.SetColWidthChange(0);
  system.SetRowHeightChange(1);
  TSpreadSheet s;
  s.SetSystemCtrl(&system);
  s.SetLayoutCtrl(&layout);
  // A layout component is attached but no layout is shown yet, so the lock on columns does not
  // count.
  EXPECT_TRUE(s.CanSizeExtents(false));
  s.SelectLayout(5);
  ASSERT_TRUE(s.IsLayoutView());
  EXPECT_FALSE(s.CanSizeExtents(false));
  EXPECT_TRUE(s.CanSizeExtents(true));
  // Leaving the layout view lifts the lock although the system setting is unchanged.
  s.SwitchLayoutView(false, true);
  EXPECT_TRUE(s.CanSizeExtents(false));
}

// ---- the mode matrix ----

struct ModeCase {
  // One expected outcome for a pair of settings: the draw mode and the sheet reference.
  int mode, reference;
  int fixed;           // fixed rows and columns the mode gives
  bool references;     // "=A1+1"
  bool totals;         // "=RSUM(A1:A2)"
  bool pageFunctions;  // "=PAGE()"
  char bang;           // "=!A1": 'x' refused, 't' the tab sheet, 's' the own row's second value
  bool rowFormulas;    // a blank row's first entry applies the column formulas
  bool columnTotals;   // summed-number columns total into row 2
};

// All sixteen pairs are listed. Reference 0 refuses every formula that names cells, whatever the
// mode. Range totals and formulas filled in by column belong to mode 1, page functions to mode 3.
// "=!A1" reads the own row's second value in mode 1, and elsewhere needs reference 2 and the tab
// sheet.
const ModeCase kModes[] = {
    {0, 0, 1, false, false, false, 'x', false, false}, {0, 1, 1, true, false, false, 'x', false, false},
    {0, 2, 1, true, false, false, 't', false, false},  {0, 3, 1, true, false, false, 'x', false, false},
    {1, 0, 3, false, false, false, 'x', false, true},  {1, 1, 3, true, true, false, 's', true, true},
    {1, 2, 3, true, true, false, 's', true, true},     {1, 3, 3, true, true, false, 's', true, true},
    {2, 0, 3, false, false, false, 'x', false, false}, {2, 1, 3, true, false, false, 'x', false, false},
    {2, 2, 3, true, false, false, 't', false, false},  {2, 3, 3, true, false, false, 'x', false, false},
    {3, 0, 1, false, false, true, 'x', false, false},  {3, 1, 1, true, false, true, 'x', false, false},
    {3, 2, 1, true, false, true, 't', false, false},   {3, 3, 1, true, false, true, 'x', false, false},
};

TEST(SheetControl, TheModeMatrixHolds) {
  TSheetCtrl defs;
  defs.Defines().SetRecord(0, Def(ckSumNumber, "amount"));
  // Row 0 in a column formula stands for the row being entered, so a 3 typed in column A of row 12
  // makes this column 6.
  defs.Defines().SetRecord(3, Def(ckNumber, "twice", "=A0*2"));
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " reference " << c.reference);
    TSpreadSheet tab, s;
    Size(tab);
    Size(s);
    // The mode sets the number of fixed rows and columns, so it comes before any cell is addressed
    // through c.fixed.
    s.SetGridDrawMode(c.mode);
    s.SetSheetReference(c.reference);
    EXPECT_EQ(s.FixedRows(), c.fixed);
    EXPECT_EQ(s.FixedCols(), c.fixed);
    tab.SetGridDrawMode(c.mode);
    s.SetSheetCtrl(&defs);
    s.SetTabSheet(&tab);
    const int a = c.fixed;  // column A and row 1
    // The values differ so that a result reveals its source: 40 is the tab sheet's A1, 7 the own
    // A1 and 5 the second value in row 9.
    tab.SetCellValue(a, a, 40);
    s.SetCellValue(a, a, 7);
    s.SetCellValue(a + 1, a, 8);
    s.SetCellSecondValue(9, a, false, 5);

    // The result tells whether the formula was accepted. Each formula gets its own cell in row 9,
    // so one refusal cannot disturb the next check.
    EXPECT_EQ(s.EnterCellText(9, 5, "=A1+1", true), c.references);
    EXPECT_EQ(s.EnterCellText(9, 7, "=RSUM(A1:A2)", true), c.totals);
    EXPECT_EQ(s.EnterCellText(9, 8, "=PAGE()", true), c.pageFunctions);
    const bool bang = s.EnterCellText(9, 4, "=!A1", true);
    EXPECT_EQ(bang, c.bang != 'x');
    if (c.bang != 'x') {
      // In mode 1 the answer is 5, not 7: "=!A1" takes column A from the formula's own row 9 and
      // ignores the row number in the name.
      EXPECT_EQ(static_cast<double>(s.GetCell(9, 4)->Value), c.bang == 't' ? 40 : 5);
    }

    // Column formulas name cells; without cell names a row formula is refused and cleared.
    ASSERT_TRUE(s.InputCellText(12, 3, "3", true));
    EXPECT_EQ(s.GetCellKind(12, 6) != cvEmpty, c.rowFormulas);
    if (c.rowFormulas) {
      EXPECT_EQ(static_cast<double>(s.GetCell(12, 6)->Value), 6);
    }
    s.UpdateColumnTotals();
    // Column 3 is the summed-number column of record 0. Its total needs no cell names, so mode 1
    // has it even with reference 0, where the row formulas fail.
    EXPECT_EQ(s.GetCellKind(2, 3) != cvEmpty, c.columnTotals);
  }
}

// ---- cross-sheet reads ----

TEST(SheetControl, ReferencesChooseTheirSheet) {
  TSpreadSheet s, tab, other;
  s.SetSheetReference(2);
  // With no sheet to go to, a tab reference falls back to the asking sheet instead of null.
  EXPECT_EQ(s.RefSheet(5, 5, rmTab), &s);  // no tab sheet yet
  s.SetTabSheet(&tab);
  EXPECT_EQ(s.RefSheet(5, 5, rmTab), &tab);
  EXPECT_EQ(s.RefSheet(5, 5, rmSecond), &s);
  EXPECT_EQ(s.RefSheet(5, 5, rmOwn), &s);
  std::vector<std::pair<int, int>> asked;
  // Each question is logged, so the test can tell both which sheet was chosen and whether the
  // handler was asked at all.
  s.OnTabReferSheet = [&](TSpreadSheet*, int row, int col) -> TSpreadSheet* {
    asked.emplace_back(row, col);
    return row == 5 ? &other : nullptr;
  };
  EXPECT_EQ(s.RefSheet(5, 6, rmOwn), &other);
  EXPECT_EQ(s.RefSheet(6, 6, rmOwn), &s);
  EXPECT_EQ(s.RefSheet(5, 6, rmTab), &tab);
  EXPECT_EQ(s.RefSheet(5, 6, rmSecond), &s);
  // Of the five calls since the handler was set, only the two for rmOwn reached it; with reference
  // 2, rmTab and rmSecond are settled without it.
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{5, 6}, {6, 6}}));
  // The tab sheet is still attached, but with reference 1 an rmTab read no longer goes to it.
  s.SetSheetReference(1);
  EXPECT_EQ(s.RefSheet(6, 6, rmTab), &s);  // the event's nil: the own sheet
}

// ---- actions ----

class SourceWatch : public TSpreadSheet {
 public:
  int repaints = 0;
  // Counts the repaint requests and still passes them on, so the sheet behaves as usual.
  void InvalidateGrid() override {
    ++repaints;
    TSpreadSheet::InvalidateGrid();
  }
};

TEST(SheetControl, BeginAndEndActionFrameTrackedChanges) {
  TClipboardCtrl clip;
  SourceWatch source;
  TSpreadSheet s;
  s.SetClipboardCtrl(&clip);
  std::vector<bool> undoAsks;
  int updated = 0;
  s.OnGetNewUndo = [&](TSpreadSheet*, bool countUp) {
    undoAsks.push_back(countUp);
    return 7;
  };
  s.OnSheetUpdated = [&](TSpreadSheet*) { ++updated; };
  // The direct call asks with false, and BeginAction then asks once with true, which gives the two
  // entries checked below.
  EXPECT_EQ(s.GetNewUndo(false), 7);
  s.BeginAction(saUndoRange, {3, 3, 4, 4}, 0, 0);
  EXPECT_EQ(undoAsks, (std::vector<bool>{false, true}));

  // The cut mark belongs to a different sheet, to show that ending an action here reaches beyond
  // the sheet that acted.
  clip.SetSource(cmCut, {3, 3, 4, 4}, &source, nullptr);
  s.EndAction();  // not tracking: nothing
  EXPECT_EQ(clip.Mode(), cmCut);
  EXPECT_FALSE(s.Modified());
  EXPECT_EQ(updated, 0);

  s.SetTracking(true);
  // Earlier steps may already have repainted the source, so only the increase from here on counts.
  const int before = source.repaints;
  s.EndAction();
  EXPECT_EQ(clip.Mode(), cmNone);  // another sheet's cut mark ends too
  // Only the mode is cleared; the clipboard still knows its source, unlike when that sheet is
  // destroyed.
  EXPECT_EQ(clip.SourceControl(), &source);
  EXPECT_GT(source.repaints, before);
  EXPECT_TRUE(s.Modified());
  EXPECT_EQ(updated, 1);

  TSpreadSheet plain;
  // Without a handler there is no undo number to give, and -1 says so.
  EXPECT_EQ(plain.GetNewUndo(true), -1);
}

TEST(SheetControl, ColRowSizedMarksTrackedSheetsAndTellsTheSide) {
  TSpreadSheet s;
  std::vector<bool> sides;
  s.OnColRowSized = [&](TSpreadSheet*, bool side) { sides.push_back(side); };
  // The handler is told even while the sheet is not tracking; only the modified mark depends on
  // tracking.
  s.ColRowSized(true, {0, 3, 0, 3});
  EXPECT_FALSE(s.Modified());
  s.SetTracking(true);
  s.ColRowSized(false, {3, 0, 3, 0});
  EXPECT_TRUE(s.Modified());
  EXPECT_EQ(sides, (std::vector<bool>{true, false}));
}

// ---- layout changes and the controllers ----

class LayoutSheet : public ::testing::Test {
 protected:
  // The selection handler is attached last, so that nothing done during the setup is counted in
  // selects.
  LayoutSheet() {
    sheet.SetLayoutCtrl(&file.layout);
    sheet.SetClipboardCtrl(&clip);
    sheet.SetUndoRedoCtrl(&undo);
    undo.SetUndoRedoObject(&shared);
    sheet.SetRowCount(20);
    sheet.OnSelectChange = [this](TSpreadSheet*, int, int) { ++selects; };
  }
  // Puts a copy mark and a one-cell undo step in place, the two things a layout change has to
  // clear. Tests call it again after each change that cleared them. A failed ASSERT in here leaves
  // only this helper, not the test that called it.
  void HoldSteps() {
    clip.SetSource(cmCopy, {3, 3, 3, 3}, &sheet, nullptr);
    sheet.BeginCellUndo(4, 3);
    ASSERT_EQ(undo.Kind(), ukCellEdit);
  }
  // Members are destroyed in reverse order, so the sheet, declared after the layout, clipboard and
  // undo objects it is attached to, goes before them.
  LayoutFile file;
  TClipboardCtrl clip;
  TUndoRedoObject shared;
  TUndoRedoCtrl undo;
  TSpreadSheet sheet;
  int selects = 0;
};

TEST_F(LayoutSheet, ARealLayoutChangeReselectsEndsTheCutMarkAndDropsTheUndoStep) {
  HoldSteps();
  sheet.SelectLayout(5);
  EXPECT_EQ(selects, 1);
  // The mark set by HoldSteps is a copy mark, so a layout change ends copying as well as cutting.
  EXPECT_EQ(clip.Mode(), cmNone);
  EXPECT_EQ(undo.Kind(), ukNone);

  HoldSteps();
  sheet.SelectLayout(5);  // the same layout: nothing changed
  EXPECT_EQ(selects, 1);
  EXPECT_EQ(clip.Mode(), cmCopy);
  EXPECT_EQ(undo.Kind(), ukCellEdit);

  // Leaving the layout view counts as a real change too: the selection is reported again and the
  // undo step dropped.
  sheet.SwitchLayoutView(false, true);
  EXPECT_EQ(selects, 2);
  EXPECT_EQ(undo.Kind(), ukNone);
}

TEST_F(LayoutSheet, ALayoutChangeWhileAColumnLogReplaysSelectsNothing) {
  HoldSteps();
  // Replaying holds back only the selection report. The clipboard mark and the undo step refer to
  // the old layout and are cleared all the same.
  sheet.SetReplaying(true);
  sheet.SelectLayout(5);
  EXPECT_EQ(selects, 0);
  EXPECT_EQ(clip.Mode(), cmNone);
  EXPECT_EQ(undo.Kind(), ukNone);
}

TEST(SheetControl, DestroyingTheSheetReleasesItFromItsControllers) {
  TClipboardCtrl clip;
  TUndoRedoObject shared;
  TUndoRedoCtrl undo;
  undo.SetUndoRedoObject(&shared);
  {
    // The inner scope makes the sheet die before the controllers, which would otherwise be left
    // holding pointers to it.
    TSpreadSheet s;
    Size(s);
    s.SetClipboardCtrl(&clip);
    s.SetUndoRedoCtrl(&undo);
    clip.SetSource(cmCut, {3, 3, 4, 4}, &s, nullptr);
    s.BeginCellUndo(3, 3);
    // Both the undo controller and the shared object must hold the sheet first, or finding them
    // null afterwards would prove nothing.
    ASSERT_EQ(undo.Sheet(), &s);
    ASSERT_EQ(shared.Sheet(), &s);
  }
  // Destruction drops the source as well as the mark, since nothing may reach the dead sheet
  // through the clipboard.
  EXPECT_EQ(clip.SourceControl(), nullptr);
  EXPECT_EQ(clip.Mode(), cmNone);
  EXPECT_EQ(undo.Kind(), ukNone);
  EXPECT_EQ(undo.Sheet(), nullptr);
  EXPECT_EQ(shared.Sheet(), nullptr);
}

}  // namespace
