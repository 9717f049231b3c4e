/*
 * Checks how a grid turns stored cell sizes into screen positions, mostly without showing a
 * window. Sizes are kept in hundredths of a millimetre, either in the grid's own lists or in a
 * sheet controller, and a negative size hides a cell while keeping its magnitude. Resolution and
 * zoom turn them into pixels, which feed the view information, the rectangle conversion and the
 * hit tests. Each test builds its own grid and relies on the initial values: at 96 dpi a default
 * column is 76 pixels wide and a default row 23 high. Indices 0 to 2 are fixed cells at first, so
 * most tests change sizes from index 3 on.
 */
#include "GridTestSupport.h"

#include "foundation/SheetCtrl.h"

#include <gtest/gtest.h>

namespace {

// A sized, unshown grid without border, so the client area is the widget.
struct GridFixture : ::testing::Test {
  TExtGrid g;
  void Size(int w, int h, TScrollStyle bars = TScrollStyle::ssBoth) { SizeGrid(g, w, h, bars); }
};

// Later tests depend on these values without setting them. With three fixed columns and rows the
// first data cell is (3, 3), which is also the initial current cell and top-left.
TEST(ExtGridProperties, NewGridHasItsInitialValues) {
  TExtGrid g;
  EXPECT_EQ(g.ColCount(), 30);
  EXPECT_EQ(g.RowCount(), 50);
  EXPECT_EQ(g.FixedCols(), 3);
  EXPECT_EQ(g.FixedRows(), 3);
  EXPECT_EQ(g.DefaultMmmWidth(), 2000);
  EXPECT_EQ(g.DefaultMmmHeight(), 600);
  EXPECT_EQ(g.Options(), (TGridOptions{goRangeSelect, goRowSizing, goColSizing, goRowMoving, goEditing}));
  EXPECT_EQ(g.GridDrawMode(), 1);
  EXPECT_EQ(g.ColGuideDrawing(), 0);
  EXPECT_EQ(g.RowGuideDrawing(), 0);
  EXPECT_TRUE(g.ColCmdDrawing());
  EXPECT_TRUE(g.RowTitleDrawing());
  EXPECT_EQ(g.ColSideDrawing(), 1);
  EXPECT_EQ(g.RowSideDrawing(), 3);
  EXPECT_FALSE(g.SheetExtentsUsed());
  EXPECT_TRUE(g.DefaultDrawing());
  EXPECT_EQ(g.ScrollBars(), TScrollStyle::ssBoth);
  EXPECT_EQ(g.BorderStyle(), TBorderStyle::bsSingle);
  EXPECT_EQ(g.SheetReference(), 1);
  EXPECT_EQ(g.PixelsPerInchX(), 96);
  EXPECT_EQ(g.PixelsPerInchY(), 96);
  EXPECT_EQ(g.ZoomScale(), 1.0L);
  EXPECT_EQ(g.CurrentCell(), (TGridRect{3, 3, 3, 3}));
  EXPECT_EQ(g.GetSelection(), (TGridRect{3, 3, 3, 3}));
  EXPECT_EQ(g.TopLeft(), (TGridCoord{3, 3}));
  EXPECT_EQ(g.FrozenPanes(), (TGridRect{0, 0, 0, 0}));
  EXPECT_EQ(g.EditCell(), (TGridCoord{-1, -1}));
  EXPECT_EQ(g.LayoutId(), -1);
  EXPECT_EQ(g.RealColCount(), 30);
}

// A count never drops below 1, and the fixed count has to stay below the count, so one column
// leaves no fixed columns. Growing to 10 does not bring the fixed columns back.
TEST(ExtGridProperties, CountsAndFixedCounts) {
  TExtGrid g;
  g.SetColCount(0);
  EXPECT_EQ(g.ColCount(), 1);
  EXPECT_EQ(g.FixedCols(), 0);
  g.SetColCount(10);
  g.SetFixedCols(10);  // not below the count
  EXPECT_EQ(g.FixedCols(), 0);
  g.SetFixedCols(-1);
  EXPECT_EQ(g.FixedCols(), 0);
  g.SetFixedCols(2);
  EXPECT_EQ(g.FixedCols(), 2);
  // The top-left is the first cell after the fixed ones, so it follows the new fixed count.
  EXPECT_EQ(g.TopLeft().X, 2);
  g.SetRowCount(-5);
  EXPECT_EQ(g.RowCount(), 1);
  EXPECT_EQ(g.FixedRows(), 0);
}

// The current cell (20, 40) lies outside 10 by 12 cells and is pulled to the last valid indices, 9
// and 11.
TEST(ExtGridProperties, ShrinkingMovesTheCurrentCellAndCutsTheExtents) {
  TExtGrid g;
  g.SetCurrentCell(20, 40, false, true);
  g.SetColMmmWidth(25, 1234);
  g.SetRowMmmHeight(45, 900);
  g.SetColCount(10);
  g.SetRowCount(12);
  EXPECT_EQ(g.CurrentCell(), (TGridRect{9, 11, 9, 11}));
  EXPECT_EQ(g.ColExtents().GetCount(), 10);
  EXPECT_EQ(g.RowExtents().GetCount(), 12);
  g.SetColCount(30);
  EXPECT_EQ(g.GetColMmmWidth(25), 2000);  // the cut entry does not come back
}

// The last four numbers are stored sizes of indices 1 and 2. With one fixed column and row those
// indices are ordinary cells, so they show the defaults 2000 and 600.
struct FixedCase {
  int mode;
  int fixedCols, fixedRows;
  int col1, col2, row1, row2;
};

class FixedCellsByMode : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedCellsByMode, ModeSetsTheFixedLayout) {
  const FixedCase c = GetParam();
  TExtGrid g;
  // A new grid is already in mode 1, so passing through mode 2 makes this case a real change of
  // mode.
  if (c.mode == 1) g.SetGridDrawMode(2);  // leave and come back
  g.SetGridDrawMode(c.mode);
  EXPECT_EQ(g.FixedCols(), c.fixedCols);
  EXPECT_EQ(g.FixedRows(), c.fixedRows);
  EXPECT_EQ(g.GetColMmmWidth(0), 1000);
  EXPECT_EQ(g.GetRowMmmHeight(0), 530);
  EXPECT_EQ(g.GetColMmmWidth(1), c.col1);
  EXPECT_EQ(g.GetColMmmWidth(2), c.col2);
  EXPECT_EQ(g.GetRowMmmHeight(1), c.row1);
  EXPECT_EQ(g.GetRowMmmHeight(2), c.row2);
}

INSTANTIATE_TEST_SUITE_P(Modes, FixedCellsByMode,
                         ::testing::Values(FixedCase{1, 3, 3, 1000, -1800, 600, -600},  // level sheet
                                           FixedCase{2, 3, 3, 0, 0, 0, 0},            // title sheet
                                           FixedCase{0, 1, 1, 2000, 2000, 600, 600},  // dialog sheet
                                           FixedCase{3, 1, 1, 2000, 2000, 600, 600}));

TEST(ExtGridFixedCells, TitleModeForcesItsDrawingValues) {
  TExtGrid g;
  g.SetGridDrawMode(2);
  EXPECT_FALSE(g.ColCmdDrawing());
  EXPECT_FALSE(g.RowTitleDrawing());
  EXPECT_EQ(g.ColSideDrawing(), 1);
  EXPECT_EQ(g.RowSideDrawing(), 1);
  g.SetColCmdDrawing(true);  // refused in this mode
  EXPECT_FALSE(g.ColCmdDrawing());
  EXPECT_EQ(g.GetColMmmWidth(1), 0);
  // The values forced by mode 2 do not outlast it: mode 0 turns the command column on and both
  // side drawings to 0.
  g.SetGridDrawMode(0);
  EXPECT_TRUE(g.ColCmdDrawing());
  EXPECT_EQ(g.ColSideDrawing(), 0);
  EXPECT_EQ(g.RowSideDrawing(), 0);
}

TEST(ExtGridFixedCells, DrawingSettersInTheLevelMode) {
  TExtGrid g;
  g.SetColGuideDrawing(2);
  EXPECT_EQ(g.GetColMmmWidth(0), 0);
  g.SetRowGuideDrawing(2);
  EXPECT_EQ(g.GetRowMmmHeight(0), 0);
  g.SetColCmdDrawing(false);
  EXPECT_EQ(g.GetColMmmWidth(1), 0);
  g.SetRowTitleDrawing(false);
  EXPECT_EQ(g.GetRowMmmHeight(1), 0);
  // Side drawing 2 stores a positive size, so the cell is laid out in sequence. Drawing 3 stores
  // the same size negated, which takes it out of the sequence; its magnitude still serves when it
  // is drawn at the far edge.
  g.SetColSideDrawing(2);
  EXPECT_EQ(g.GetColMmmWidth(2), 1800);
  g.SetRowSideDrawing(2);
  EXPECT_EQ(g.GetRowMmmHeight(2), 600);
  g.SetColSideDrawing(3);
  EXPECT_EQ(g.GetColMmmWidth(2), -1800);
  // A guide left to the sheet (3) is not touched by the fixed layout.
  g.SetColGuideDrawing(3);
  g.SetFixedColWidth(0, 777);
  g.ResetView(false);
  EXPECT_EQ(g.GetColMmmWidth(0), 777);
  // A new default height re-applies the title and side rows.
  g.SetRowTitleDrawing(true);
  g.SetDefaultMmmHeight(700);
  EXPECT_EQ(g.GetRowMmmHeight(1), 700);
  EXPECT_EQ(g.GetRowMmmHeight(2), 700);
  EXPECT_EQ(g.GetRowMmmHeight(10), 700);
}

// ---- extents ----

struct StoreCase {
  // A refused value leaves the cell at its default, so 32767 still reads as 2000 for the column
  // and 600 for the row.
  int value;
  bool stored;
};

class ExtentStore : public ::testing::TestWithParam<StoreCase> {};

TEST_P(ExtentStore, MagnitudeAbove32766IsRefused) {
  const StoreCase c = GetParam();
  TExtGrid g;
  g.SetColMmmWidth(5, c.value);
  g.SetRowMmmHeight(5, c.value);
  EXPECT_EQ(g.GetColMmmWidth(5), c.stored ? c.value : 2000);
  EXPECT_EQ(g.GetRowMmmHeight(5), c.stored ? c.value : 600);
}

// The pairs sit on both sides of the limit for each sign. Zero is a size that can be stored, not a
// request for the default.
INSTANTIATE_TEST_SUITE_P(Values, ExtentStore,
                         ::testing::Values(StoreCase{32767, false}, StoreCase{-32767, false}, StoreCase{32766, true},
                                           StoreCase{-32766, true}, StoreCase{0, true}, StoreCase{1500, true}));

TEST(ExtGridExtents, NegativeHidesAndKeepsTheSize) {
  TExtGrid g;
  g.SetColMmmWidth(5, -32766);
  EXPECT_FALSE(g.ColVisible(5));
  EXPECT_LT(g.ColPixelWidth(5), 0);
  EXPECT_EQ(-g.GetColMmmWidth(5), 32766);
  // Column 5 counts only when the last argument is true: 32766 * 96 / 2540 = 1238.4, so 1238
  // pixels join the 152 of columns 4 and 6.
  EXPECT_EQ(g.ColsPixelWidth(4, 6), 2 * 76);
  EXPECT_EQ(g.ColsPixelWidth(4, 6, true), 2 * 76 + 1238);
  g.SetRowMmmHeight(7, -600);
  EXPECT_FALSE(g.RecordVisible(7));
  EXPECT_FALSE(g.LineVisible(7));
  EXPECT_TRUE(g.AnyLineVisible(6, 8));
  EXPECT_FALSE(g.AnyLineVisible(7, 7));
  // The search steps over hidden cells in either direction: row 7 is skipped going forward, column
  // 5 going back.
  EXPECT_EQ(g.NextShownRow(6, true), 8);
  EXPECT_EQ(g.NextShownCol(6, false), 4);
}

TEST(ExtGridExtents, StoringTheCurrentValueChangesNothingAndTheDefaultRemovesTheEntry) {
  TExtGrid g;
  g.SetColMmmWidth(5, 1500);
  ASSERT_NE(g.ColExtents().GetItem(5), nullptr);
  // The repaint counter shows whether a setter did any work; an unchanged value must not cause a
  // repaint.
  const int repaints = g.RepaintCount();
  g.SetColMmmWidth(5, 1500);
  EXPECT_EQ(g.RepaintCount(), repaints);
  // The list holds only sizes that differ from the default, so a missing entry reads as the
  // default.
  g.SetColMmmWidth(5, 2000);
  EXPECT_EQ(g.ColExtents().GetItem(5), nullptr);
  EXPECT_EQ(g.GetColMmmWidth(5), 2000);
  g.SetColMmmWidth(40, 1500);  // beyond the count
  EXPECT_EQ(g.ColExtents().GetItem(40), nullptr);
}

TEST(ExtGridExtents, SheetExtentsWithoutSheetControllerUseTheDefaults) {
  TExtGrid g;
  g.SetSheetExtentsUsed(true);
  EXPECT_FALSE(g.OwnExtentsUsed());
  EXPECT_EQ(g.GetColMmmWidth(5), 2000);
  g.StoreColMmmWidth(5, 1500, false);  // no sheet controller: the grid's default takes it
  EXPECT_EQ(g.DefaultMmmWidth(), 1500);
  // Column 6 was never set; it reads the default that the store for column 5 has just changed.
  EXPECT_EQ(g.GetColMmmWidth(6), 1500);
  g.StoreRowMmmHeight(5, 900, false);  // no sheet controller: nothing is stored
  EXPECT_EQ(g.GetRowMmmHeight(5), 600);
  EXPECT_EQ(g.GetColMmmWidth(1), 1000);  // fixed columns keep their own list
}

TEST(ExtGridExtents, SheetExtentsComeFromTheSheetController) {
  // The grid works on this object through its address, so it is declared first and therefore
  // destroyed after the grid.
  TSheetCtrl sheet;
  TExtGrid g;
  g.SetSheetCtrl(&sheet);
  g.SetSheetExtentsUsed(true);
  sheet.SetColExtent(5, 1500);
  sheet.SetDefaultRowHeight(700);
  EXPECT_EQ(g.GetColMmmWidth(5), 1500);
  EXPECT_EQ(g.GetRowMmmHeight(20), 700);
  EXPECT_EQ(g.GetRowMmmHeight(1), 600);  // fixed records keep the grid's own list
  // While sheet extents are used, a width set through the grid goes to the controller and leaves
  // the grid's own list alone.
  g.SetColMmmWidth(6, 1700);
  EXPECT_EQ(sheet.GetColExtent(6), 1700);
  EXPECT_EQ(g.ColExtents().GetItem(6), nullptr);
  g.SetColMmmWidth(6, 2000);  // the controller's default removes its entry
  EXPECT_EQ(sheet.Widths().GetItem(6), nullptr);
  g.SetRowMmmHeight(9, 800);  // one height for every record
  EXPECT_EQ(sheet.DefaultRowHeight(), 800);
  EXPECT_EQ(g.GetRowMmmHeight(30), 800);
  // Switching back reads the grid's own list again. Column 5 has no entry there, so the
  // controller's 1500 no longer shows.
  g.SetSheetExtentsUsed(false);
  EXPECT_EQ(g.GetColMmmWidth(5), 2000);
  EXPECT_TRUE(g.OwnExtentsUsed());
}

TEST(ExtGridExtents, DefaultWidthEmptiesTheListAndReappliesTheFixedWidths) {
  TExtGrid g;
  g.SetColMmmWidth(5, 1500);
  // The fixed widths have to be applied again after the list is emptied, or columns 0 to 2 would
  // read the new default of 1800.
  g.SetDefaultMmmWidth(1800);
  EXPECT_EQ(g.GetColMmmWidth(5), 1800);
  EXPECT_EQ(g.GetColMmmWidth(0), 1000);
  EXPECT_EQ(g.GetColMmmWidth(1), 1000);
  EXPECT_EQ(g.GetColMmmWidth(2), -1800);
}

TEST(ExtGridExtents, InsertAndDeleteMoveTheEntries) {
  TExtGrid g;
  g.SetColMmmWidth(5, 1500);
  // Two columns inserted at 4 push the entry from 5 to 7, and column 5 falls back to the default.
  // Deleting three at 4 then removes 4 to 6 and brings the entry from 7 to 4.
  g.InsertColExtents(4, 2);
  EXPECT_EQ(g.GetColMmmWidth(7), 1500);
  EXPECT_EQ(g.GetColMmmWidth(5), 2000);
  g.InsertColExtents(4, -3);
  EXPECT_EQ(g.GetColMmmWidth(4), 1500);
  g.SetRowMmmHeight(10, 900);
  g.InsertRowExtents(10, 1);
  EXPECT_EQ(g.GetRowMmmHeight(11), 900);
  g.InsertRowExtents(60, 1);  // outside the count
  EXPECT_EQ(g.GetRowMmmHeight(11), 900);
}

// The pixel size is mmm * zoomed dpi / 2540, since an inch has 2540 hundredths of a millimetre.
struct PixelCase {
  int dpi;
  long double zoom;
  int mmm;
  int pixels;
};

class PixelRounding : public ::testing::TestWithParam<PixelCase> {};

// The negated size must give exactly the negated pixels, so that a hidden cell keeps the pixel
// size it has when shown.
TEST_P(PixelRounding, HalvesGoToEven) {
  const PixelCase c = GetParam();
  TExtGrid g;
  g.SetOutputResolution(c.dpi, c.dpi);
  g.SetZoomScale(c.zoom);
  g.SetColMmmWidth(5, c.mmm);
  EXPECT_EQ(g.ColPixelWidth(5), c.pixels);
  g.SetColMmmWidth(5, -c.mmm);
  EXPECT_EQ(g.ColPixelWidth(5), -c.pixels);
}

// At 127 dpi the sizes 10, 30 and 50 give 0.5, 1.5 and 2.5 pixels, which round to 0, 2 and 2. In
// the last case the zoomed resolution is itself rounded before it is used.
INSTANTIATE_TEST_SUITE_P(Values, PixelRounding,
                         ::testing::Values(PixelCase{96, 1.0L, 2000, 76}, PixelCase{127, 1.0L, 10, 0},
                                           PixelCase{127, 1.0L, 30, 2}, PixelCase{127, 1.0L, 50, 2},
                                           PixelCase{96, 2.0L, 2000, 151},
                                           PixelCase{95, 1.5L, 2540, 142}));  // 142.5 dpi rounds to 142

TEST(ExtGridZoom, ZoomIgnoresNonPositiveAndRepeatedFactors) {
  TExtGrid g;
  g.SetZoomScale(0);
  g.SetZoomScale(-1);
  EXPECT_EQ(g.ZoomScale(), 1.0L);
  g.SetZoomScale(1.5L);
  EXPECT_EQ(g.ZoomedPixelsPerInchX(), 144);
  EXPECT_EQ(g.ColPixelWidthNoZoom(5), 76);
  // The width is computed from the stored size, 2000 * 144 / 2540 = 113.4, not from the unzoomed
  // pixels, which would give 76 * 1.5 = 114.
  EXPECT_EQ(g.ColPixelWidth(5), 113);
  const int repaints = g.RepaintCount();
  g.SetZoomScale(1.5L);
  EXPECT_EQ(g.RepaintCount(), repaints);
  // A zero divisor yields 0 instead of a division error.
  EXPECT_EQ(vela::GridMulDiv(5, 127, 0), 0);
  EXPECT_EQ(vela::GridMulDiv(1, 1, 2), 0);
  EXPECT_EQ(vela::GridMulDiv(3, 1, 2), 2);
}

// ---- plain-view coordinates ----

TEST(ExtGridCoordinates, PlainViewConversionsAreIdentities) {
  // In the plain view a record takes exactly one row, so record and row numbers agree and the band
  // within a record is 0.
  TExtGrid g;
  EXPECT_EQ(g.RowsPerRecord(), 1);
  for (int row : {0, 3, 17, 49}) {
    EXPECT_EQ(g.RecordOfRow(row), row);
    // The start values are no valid result, so a call that left them unwritten would fail the
    // checks.
    int rec = -9, band = -9;
    g.SplitRow(row, rec, band);
    EXPECT_EQ(rec, row);
    EXPECT_EQ(band, 0);
    EXPECT_EQ(g.RecordToRow(row, false), row);
    EXPECT_EQ(g.RecordToRow(row, true), row);
    EXPECT_EQ(g.RecordBandToRow(row, 2), row);
    EXPECT_EQ(g.BandRowOf(row), 0);
    int col = 0, major = 0;
    g.GridToData(7, row, col, major);
    EXPECT_EQ(col, 7);
    EXPECT_EQ(major, row);
    TGridRect r;
    g.DataCellRect(7, row, r);
    EXPECT_EQ(r, (TGridRect{7, row, 7, row}));
    TGridCellInfo info;
    g.GridCellInfo(7, row, info);
    EXPECT_EQ(info.RealCol, 7);
    EXPECT_EQ(info.MajorRow, row);
    EXPECT_EQ(info.BandRow, 0);
  }
}

TEST(ExtGridCoordinates, RowSelectWidensTheSelectionToWholeRecords) {
  TExtGrid g;
  g.SetCurrentCell(5, 8, false, true);
  // Both options are requested, but row selection excludes the permanent editor, so that one is
  // dropped from the stored set.
  g.SetOptions(g.Options().With(goRowSelect).With(goAlwaysShowEditor));
  EXPECT_FALSE(g.Options().Contains(goAlwaysShowEditor));
  EXPECT_EQ(g.GetSelection(), (TGridRect{0, 8, 29, 8}));
  // The widening does not replace the current cell, so the selection returns to (5, 8) once the
  // option is gone.
  g.SetOptions(g.Options().Without(goRowSelect));
  EXPECT_EQ(g.GetSelection(), (TGridRect{5, 8, 5, 8}));
}

TEST(ExtGridMoves, ColumnBlockMoves) {
  TExtGrid g;
  // Three different widths make an entry that lands in the wrong column visible.
  g.SetColMmmWidth(5, 1100);
  g.SetColMmmWidth(6, 1200);
  g.SetColMmmWidth(7, 1300);
  g.SetCurrentCell(6, 4, false, true);
  g.ColumnsMoved(5, 7, 3);  // the target lies inside the block
  EXPECT_EQ(g.GetColMmmWidth(5), 1100);
  EXPECT_EQ(g.CurrentCell().Left, 6);
  // Moving forward, the second argument is the block's last index afterwards: 5..7 becomes 7..9,
  // and the current cell goes from 6 to 8 with its column. Moving backward, it is the first index.
  g.ColumnsMoved(5, 9, 3);  // the block 5..7 ends at 9
  EXPECT_EQ(g.CurrentCell().Left, 8);
  EXPECT_EQ(g.GetColMmmWidth(7), 1100);
  EXPECT_EQ(g.GetColMmmWidth(8), 1200);
  EXPECT_EQ(g.GetColMmmWidth(9), 1300);
  g.ColumnsMoved(9, 5, 1);  // back to the front: the block starts at 5
  EXPECT_EQ(g.GetColMmmWidth(5), 1300);
  // The source column 28 exists, but the target does not, so nothing moves. A count of 0 changes
  // nothing either.
  g.ColumnsMoved(28, 31, 1);  // outside the count
  g.ColumnsMoved(5, 6, 0);
  EXPECT_EQ(g.GetColMmmWidth(5), 1300);
}

TEST(ExtGridMoves, RecordBlockMoves) {
  TExtGrid g;
  g.SetRowMmmHeight(10, 700);
  g.SetCurrentCell(4, 10, false, true);
  // The height entry and the current cell travel together from record 10 to record 20.
  g.RecordsMoved(10, 20, 1);
  EXPECT_EQ(g.GetRowMmmHeight(20), 700);
  EXPECT_EQ(g.CurrentCell(), (TGridRect{4, 20, 4, 20}));
}

// ---- view information and hit tests ----

TEST_F(GridFixture, ViewInformationOfTheLevelLayout) {
  Size(600, 400, TScrollStyle::ssNone);
  TGridViewInfo info;
  g.CalcViewInfo(info);
  // Guide 38 + command 38 + hidden side column; guide row 20 + title 23 + hidden side row.
  EXPECT_EQ(info.Horz.FixedBoundary, 76);
  EXPECT_EQ(info.Vert.FixedBoundary, 43);
  // Nothing is frozen, so the frozen range ends where the fixed cells end and both boundaries
  // agree.
  EXPECT_EQ(info.Horz.FrozenEnd, 3);
  EXPECT_EQ(info.Horz.FrozenBoundary, 76);
  EXPECT_EQ(info.Horz.FirstGridCell, 3);
  // (600 - 76) / 76 = 6.9: columns 3..8 fully, 9 partly.
  EXPECT_EQ(info.Horz.LastFullVisibleCell, 8);
  EXPECT_EQ(info.Horz.FullVisibleBoundary, 76 + 6 * 76);
  EXPECT_EQ(info.Horz.LastVisibleCell, 9);
  // Column 9 would reach 532 + 76 = 608, so the boundary is cut to the client width.
  EXPECT_EQ(info.Horz.GridBoundary, 600);
  // The side row sits at the bottom edge (RowSideDrawing 3): the limit is 400 - 23 - 1 = 376,
  // and (376 - 43) / 23 = 14.5: records 3..16 fully.
  EXPECT_EQ(info.Vert.Limit, 376);
  EXPECT_EQ(info.Vert.LastFullVisibleCell, 16);
  EXPECT_EQ(info.Vert.LastVisibleCell, 17);
  // The visible maximum is the last fully visible cell; the partly visible column 9 and record 17
  // do not count.
  EXPECT_EQ(g.VisibleMaxCol(), 8);
  EXPECT_EQ(g.VisibleMaxRow(), 16);
}

struct HitCase {
  int x, y;
  TGridRect cell;
};

// The left margin of 10 shifts the columns, so the first data column starts at 10 + 76 = 86. Cell
// edges are exclusive on the right and bottom: x = 161 is still column 3, and 86 + 76 = 162 is
// column 4.
class HitTest : public GridFixture, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitTest, CellAtPoint) {
  Size(600, 400, TScrollStyle::ssNone);
  g.SetGridMarginLeft(10);
  const HitCase c = GetParam();
  EXPECT_EQ(g.CellAtPoint(c.x, c.y), c.cell);
}

// For (599, 399), (599 - 86) / 76 = 6.75 and (399 - 43) / 23 = 15.5, which gives column 3 + 6 = 9
// and row 3 + 15 = 18.
INSTANTIATE_TEST_SUITE_P(Points, HitTest,
                         ::testing::Values(HitCase{3, 3, {0, 0, 0, 0}},        // left margin maps to column 0
                                           HitCase{47, 10, {0, 0, 0, 0}},      // guide column ends at 48
                                           HitCase{48, 25, {1, 1, 1, 1}},      // command column, title row
                                           HitCase{86, 43, {3, 3, 3, 3}},      // first data cell
                                           HitCase{161, 65, {3, 3, 3, 3}},
                                           HitCase{162, 66, {4, 4, 4, 4}},
                                           HitCase{599, 399, {9, 18, 9, 18}},  // partly visible cell
                                           HitCase{5000, 50, {-1, -1, -1, -1}}));

TEST_F(GridFixture, GridRectToPixels) {
  Size(600, 400, TScrollStyle::ssNone);
  EXPECT_EQ(g.GridRectToPixels({3, 3, 3, 3}), (TPixelRect{76, 43, 152, 66}));
  // The second argument widens the result by three pixels on each side: 76..228 becomes 73..231.
  EXPECT_EQ(g.GridRectToPixels({3, 3, 4, 4}, true), (TPixelRect{73, 40, 231, 92}));
  EXPECT_EQ(g.GridRectToPixels({0, 5, 29, 5}), (TPixelRect{0, 89, 600, 112}));  // whole rows
  EXPECT_EQ(g.GridRectToPixels({8, 17, 12, 30}), (TPixelRect{456, 365, 600, 376}));  // clipped at the limits
  EXPECT_EQ(g.GridRectToPixels({5, 2, 5, 2}), (TPixelRect{228, 377, 304, 400}));  // side row at the bottom
  EXPECT_EQ(g.GridRectToPixels({10, 3, 12, 3}), (TPixelRect{}));  // beyond the last visible column
  // Reversed or negative indices give an empty rectangle.
  EXPECT_EQ(g.GridRectToPixels({4, 3, 3, 3}), (TPixelRect{}));
  EXPECT_EQ(g.GridRectToPixels({-1, 3, 3, 3}), (TPixelRect{}));
  g.ScrollTo(5, 3);
  EXPECT_EQ(g.GridRectToPixels({3, 3, 4, 3}), (TPixelRect{}));  // scrolled out of view
  // Columns 3 and 4 are scrolled away, so the rectangle starts at column 5, the first one still
  // visible.
  EXPECT_EQ(g.GridRectToPixels({3, 3, 5, 3}), (TPixelRect{76, 43, 152, 66}));
  EXPECT_EQ(g.RecordRectToPixels({5, 3, 5, 3}), (TPixelRect{76, 43, 152, 66}));
}

TEST_F(GridFixture, SideColumnAtTheFarEdge) {
  Size(600, 400, TScrollStyle::ssNone);
  g.SetColSideDrawing(3);
  TGridViewInfo info;
  g.CalcViewInfo(info);
  // The side column (-1800 = -68 pixels) and one pixel come off the width.
  EXPECT_EQ(info.Horz.Limit, 600 - 68 - 1);
  EXPECT_EQ(info.Horz.ClientExtent, 600);
  EXPECT_EQ(g.GridRectToPixels({2, 5, 2, 5}), (TPixelRect{532, 89, 600, 112}));
  EXPECT_EQ(g.GridRectToPixels({3, 5, 12, 5}).Right, 531);
}

TEST_F(GridFixture, CellBoxesInThePlainView) {
  Size(600, 400, TScrollStyle::ssNone);
  g.SetColMmmWidth(5, -2000);
  const TCellBox box = g.GetCellBox(5, 7, cbPartial | cbHiddenWidths);
  EXPECT_EQ(box.RealCol, 5);
  EXPECT_EQ(box.MajorRow, 7);
  EXPECT_EQ(box.Rect, (TGridRect{5, 7, 5, 7}));
  EXPECT_EQ(box.Width, 76);  // hidden, counted by magnitude
  EXPECT_EQ(box.Height, 23);
  // Without flags a fixed cell still yields its own box; the height 20 comes from 530 * 96 / 2540.
  const TCellBox fixed = g.GetCellBox(1, 0, {});
  EXPECT_EQ(fixed.Rect, (TGridRect{1, 0, 1, 0}));
  EXPECT_EQ(fixed.Height, 20);
  const TCellSpan span = g.GetCellSpan(4, 9, true);
  EXPECT_EQ(span.Rect, (TGridRect{4, 9, 4, 9}));
  EXPECT_EQ(span.Width, 76);
}

}  // namespace

namespace {

// The hook throws once and disarms itself before throwing, so the call made while the old counts
// are put back goes through.
struct FailingGrid : TExtGrid {
  bool armed = false;
  int calls = 0;
  void SizeChanged(int, int) override {
    ++calls;
    if (armed) {
      armed = false;
      throw std::runtime_error("refused");
    }
  }
};

TEST(ExtGridProperties, AFailedSizeChangePutsTheOldCountsBack) {
  FailingGrid g;
  g.SetColMmmWidth(20, 1500);
  g.armed = true;
  EXPECT_THROW(g.SetColCount(10), std::runtime_error);
  EXPECT_EQ(g.ColCount(), 30);
  EXPECT_EQ(g.GetColMmmWidth(20), 1500);  // the entries the cut took come back
  // One call reports the refused change and the second the return to the old counts.
  EXPECT_EQ(g.calls, 2);
  g.SetColCount(12);
  EXPECT_EQ(g.ColCount(), 12);
}

}  // namespace

namespace {

// A virtual call made by the base constructor does not reach this override, so the height stays
// 600 until the hook runs on the finished object.
struct TallTitleGrid : TExtGrid {
  void ApplyFixedRowHeights() override { SetFixedRowHeight(1, 1200); }
};

TEST(ExtGridFixedCells, ASheetsOwnFixedHeightsApplyWhenTheWindowIsComplete) {
  TallTitleGrid g;
  EXPECT_EQ(g.GetRowMmmHeight(1), 600);
  // ensurePolished makes Qt polish the widget without showing it, which is when the override is
  // applied. ResetView must not bring the standard height back.
  g.ensurePolished();
  EXPECT_EQ(g.GetRowMmmHeight(1), 1200);
  g.ResetView(false);
  EXPECT_EQ(g.GetRowMmmHeight(1), 1200);
}

}  // namespace
