/*
 * Checks that the grid's first visible cell, its scroll bars and its frozen panes stay in step.
 * Most tests size a grid, change it through ScrollMessage, ScrollTo, a bar action or FreezePanes,
 * and then compare TopLeft with the bar's value, which runs from 0 to 127 between the home
 * position and MaxTopLeft; a grid of one cell scrolls by pixels instead. A TGridViewInfo is a
 * snapshot, so it is calculated again after a scroll. The last tests show real windows and compare
 * a grid laid out while hidden with one laid out on screen.
 */
#include "GridTestSupport.h"

#include <QApplication>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

// Records 23 pixels high below 43 pixels of fixed rows; columns 76 wide after 76 fixed.
struct ScrollFixture : ::testing::Test {
  TExtGrid g;
  void Size(int w, int h, TScrollStyle bars = TScrollStyle::ssVertical) {
    g.SetRowSideDrawing(1);  // no bottom-edge side row: the height is all records
    SizeGrid(g, w, h, bars);
  }
  TGridViewInfo Info() const {
    TGridViewInfo info;
    g.CalcViewInfo(info);
    return info;
  }
};

TEST_F(ScrollFixture, AllColumnsFittingLeaveNothingToScroll) {
  // 3000 pixels hold all columns, so the bar's range is empty and the only possible first column
  // is 3, the first one that is not fixed.
  Size(3000, 300, TScrollStyle::ssBoth);
  EXPECT_EQ(g.horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(g.MaxTopLeft(Info()).X, 3);
}

TEST_F(ScrollFixture, ThumbScrollsOverTheFixedRange) {
  Size(3000, 510);  // 467 pixels: 20 records fit
  EXPECT_EQ(g.verticalScrollBar()->maximum(), 127);
  EXPECT_EQ(g.MaxTopLeft(Info()).Y, 30);
  g.ScrollMessage(false, TScrollCode::ThumbPosition, 127);
  EXPECT_EQ(g.TopLeft().Y, 30);
  EXPECT_EQ(g.verticalScrollBar()->value(), 127);
  // The thumb maps proportionally: 64 of 127 over 27 records is 13.6, rounded to 14, so the top is
  // record 17. The bar is then set from the record, 14 * 127 / 27 or about 65.9, and does not stay
  // at 64.
  g.ScrollMessage(false, TScrollCode::ThumbPosition, 64);
  EXPECT_EQ(g.TopLeft().Y, 3 + vela::GridMulDiv(64, 30 - 3, 127));
  EXPECT_EQ(g.TopLeft().Y, 17);
  EXPECT_EQ(g.verticalScrollBar()->value(), vela::GridMulDiv(17 - 3, 127, 30 - 3));
  // Tracking scrolls only with goThumbTracking.
  g.ScrollMessage(false, TScrollCode::ThumbTrack, 0);
  EXPECT_EQ(g.TopLeft().Y, 17);
  g.SetOptions(g.Options().With(goThumbTracking));
  g.ScrollMessage(false, TScrollCode::ThumbTrack, 0);
  EXPECT_EQ(g.TopLeft().Y, 3);
}

struct StepCase {
  TScrollCode code;
  int from;
  int to;
};

class ScrollSteps : public ScrollFixture, public ::testing::WithParamInterface<StepCase> {};

TEST_P(ScrollSteps, VerticalCodes) {
  Size(3000, 388);  // 345 pixels: 15 records fit, the maximum top-left is 35
  const StepCase c = GetParam();
  g.ScrollTo(3, c.from);
  // A start that was clamped would test another case than the table says, so the test stops here.
  ASSERT_EQ(g.TopLeft().Y, c.from);
  g.ScrollMessage(false, c.code, 0);
  EXPECT_EQ(g.TopLeft().Y, c.to);
}

INSTANTIATE_TEST_SUITE_P(Codes, ScrollSteps,
                         ::testing::Values(StepCase{TScrollCode::LineDown, 10, 11}, StepCase{TScrollCode::LineUp, 10, 9},
                                           StepCase{TScrollCode::LineUp, 3, 3},
                                           StepCase{TScrollCode::PageDown, 10, 24},  // last full visible 24
                                           StepCase{TScrollCode::PageUp, 24, 10},    // 10..24 fit with 24 last
                                           StepCase{TScrollCode::PageUp, 5, 3},
                                           StepCase{TScrollCode::PageDown, 30, 35},
                                           StepCase{TScrollCode::Top, 20, 3}, StepCase{TScrollCode::Bottom, 4, 35},
                                           StepCase{TScrollCode::EndScroll, 20, 20}));

TEST_F(ScrollFixture, HiddenRecordsAreSkippedUpToTheMaximum) {
  Size(3000, 510);
  // A negative height and a height of 0 both count as hidden, so one step from 10 passes 11 and
  // 12.
  g.SetRowMmmHeight(11, -600);
  g.SetRowMmmHeight(12, 0);
  g.ScrollTo(3, 10);
  g.ScrollMessage(false, TScrollCode::LineDown, 0);
  EXPECT_EQ(g.TopLeft().Y, 13);
  g.SetRowMmmHeight(11, 600);
  g.SetRowMmmHeight(12, 600);
  // A hidden record that fits for free becomes the maximum; stepping onto it stops there.
  g.SetRowMmmHeight(29, -600);
  // Records 30 to 49 fill the window and 29 takes no height, so the maximum drops from 30 to 29.
  // That limit wins over skipping: the step from 28 does not go on to 30.
  EXPECT_EQ(g.MaxTopLeft(Info()).Y, 29);
  g.ScrollTo(3, 28);
  g.ScrollMessage(false, TScrollCode::LineDown, 0);
  EXPECT_EQ(g.TopLeft().Y, 29);
}

TEST_F(ScrollFixture, ThumbWithOnlyOneVisibleColumnToScrollOver) {
  Size(600, 300, TScrollStyle::ssHorizontal);
  g.SetColCount(10);
  // With 3 to 8 hidden, column 9 is the only one left to show, yet the range still spans 3 to 9
  // and the thumb has its full 0 to 127 to travel.
  for (int c = 3; c <= 8; ++c) g.SetColMmmWidth(c, -2000);
  g.SetColMmmWidth(9, 20000);  // wider than the window: the maximum top-left is 9 itself
  TGridViewInfo info;
  g.CalcViewInfo(info);
  EXPECT_EQ(g.MaxTopLeft(info).X, 9);
  EXPECT_EQ(g.horizontalScrollBar()->maximum(), 127);
  EXPECT_EQ(g.ThumbPosition(true, info), 0);
  g.ScrollMessage(true, TScrollCode::Bottom, 0);
  EXPECT_EQ(g.TopLeft().X, 9);
  g.CalcViewInfo(info);
  EXPECT_EQ(g.ThumbPosition(true, info), 127);
  EXPECT_EQ(g.horizontalScrollBar()->value(), 127);
  g.ScrollMessage(true, TScrollCode::ThumbPosition, 0);
  EXPECT_EQ(g.TopLeft().X, 3);
  EXPECT_EQ(g.horizontalScrollBar()->value(), 0);
}

TEST_F(ScrollFixture, TheScrollBarDrivesTheGrid) {
  Size(3000, 510);
  QScrollBar* bar = g.verticalScrollBar();
  // A single step means one record, not one unit of the bar, so the value is set again from the
  // new top: 1 * 127 / 27, about 4.7 before rounding.
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(g.TopLeft().Y, 4);
  EXPECT_EQ(bar->value(), vela::GridMulDiv(1, 127, 27));
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(g.TopLeft().Y, 30);
  EXPECT_EQ(bar->value(), 127);
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(g.TopLeft().Y, 11);  // 11..30 fit with 30 last
  bar->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(g.TopLeft().Y, 3);
  EXPECT_EQ(bar->value(), 0);
}

TEST_F(ScrollFixture, ShrinkingTheWindowLowersTheTopLeft) {
  Size(3000, 510);
  g.ScrollTo(3, 30);
  // The window grows until all records fit: 47 records of 23 pixels need 1081. The maximum falls
  // to 3 and pulls the top of 30 back with it.
  g.resize(3000, 3000);
  g.UpdateScrollRange();
  EXPECT_EQ(g.TopLeft().Y, 3);
  EXPECT_EQ(g.verticalScrollBar()->maximum(), 0);
}

TEST_F(ScrollFixture, ShortJumpsBlitAndLongJumpsRepaint) {
  Size(3000, 510);
  const int blits = g.BlitCount();
  const int repaints = g.RepaintCount();
  // Going from 3 to 4 keeps 19 of the 20 visible records, which can be copied. From 4 to 30
  // nothing on screen can be reused (4..23 against 30..49), so the area is repainted.
  g.ScrollTo(3, 4);
  EXPECT_EQ(g.BlitCount(), blits + 1);
  EXPECT_EQ(g.RepaintCount(), repaints);
  g.ScrollTo(3, 30);
  EXPECT_EQ(g.BlitCount(), blits + 1);
  EXPECT_EQ(g.RepaintCount(), repaints + 1);
}

TEST_F(ScrollFixture, MakeCellVisible) {
  Size(600, 510);  // columns 3..8 fully visible, records 3..22
  // A cell beyond the far edge is brought to the last full place, 40 - 19 = 21; one before the
  // near edge becomes the first. An axis on which the cell is already visible does not move.
  g.MakeCellVisible(4, 40);
  EXPECT_EQ(g.TopLeft(), (TGridCoord{3, 21}));  // 21..40 fit with 40 last
  g.MakeCellVisible(4, 5);
  EXPECT_EQ(g.TopLeft(), (TGridCoord{3, 5}));
  g.MakeCellVisible(12, 6);
  EXPECT_EQ(g.TopLeft(), (TGridCoord{7, 5}));  // 7..12 fit with 12 last
  g.MakeCellVisible(1, 1);  // fixed cell: nothing
  EXPECT_EQ(g.TopLeft(), (TGridCoord{7, 5}));
  g.MakeCellVisible(1, 30);  // fixed column: only the records move
  EXPECT_EQ(g.TopLeft(), (TGridCoord{7, 11}));
  g.MakeRectVisible({3, 3, 3, 3});
  EXPECT_EQ(g.TopLeft(), (TGridCoord{3, 3}));
}

TEST_F(ScrollFixture, FreezingAndReleasingPanes) {
  Size(600, 510, TScrollStyle::ssBoth);
  g.ScrollTo(4, 3);
  // Freezing takes the columns from the current first one up to, not including, the given one: 4
  // and 5 here, with 6 as the first scrolling column. Column 3 had been scrolled out and cannot be
  // reached until the release.
  g.FreezePanes(6, 0, true);  // record 0 lies in the fixed part: only columns freeze
  EXPECT_EQ(g.FrozenPanes(), (TGridRect{4, 0, 6, 0}));
  EXPECT_EQ(g.TopLeft().X, 6);
  TGridViewInfo info = Info();
  EXPECT_EQ(info.Horz.FrozenStart, 4);
  EXPECT_EQ(info.Horz.FrozenEnd, 6);
  EXPECT_EQ(info.Horz.FrozenBoundary, 76 + 2 * 76);
  EXPECT_EQ(info.Vert.FrozenEnd, 3);
  // Columns 0..2, then 4..5, then 6 on: 3 is not shown.
  EXPECT_EQ(g.CellAtPoint(80, 50).Left, 4);
  EXPECT_EQ(g.CellAtPoint(160, 50).Left, 5);
  EXPECT_EQ(g.CellAtPoint(230, 50).Left, 6);
  EXPECT_EQ(g.GridRectToPixels({3, 3, 3, 3}), (TPixelRect{}));
  EXPECT_EQ(g.GridRectToPixels({4, 3, 4, 3}), (TPixelRect{76, 43, 152, 66}));
  // Column 3 adds nothing to the range, so the rectangle covers 4, 5 and 6: 76 + 3 * 76 = 304.
  EXPECT_EQ(g.GridRectToPixels({3, 3, 6, 3}), (TPixelRect{76, 43, 304, 66}));
  g.ScrollTo(5, 3);
  EXPECT_EQ(g.TopLeft().X, 6);
  g.ScrollMessage(true, TScrollCode::Top, 0);
  EXPECT_EQ(g.TopLeft().X, 6);
  g.ScrollMessage(true, TScrollCode::LineDown, 0);
  EXPECT_EQ(g.TopLeft().X, 7);
  g.ScrollTo(12, 3);
  g.ScrollMessage(true, TScrollCode::Top, 0);  // home is the frozen end
  EXPECT_EQ(g.TopLeft().X, 6);
  g.ScrollMessage(true, TScrollCode::ThumbPosition, 127);
  const int max = g.MaxTopLeft(Info()).X;
  EXPECT_EQ(g.TopLeft().X, max);
  EXPECT_EQ(g.horizontalScrollBar()->value(), 127);
  g.ScrollMessage(true, TScrollCode::ThumbPosition, 0);
  EXPECT_EQ(g.TopLeft().X, 6);
  EXPECT_EQ(g.horizontalScrollBar()->value(), 0);
  g.ScrollTo(7, 3);
  g.FreezePanes(8, 8, true);  // already frozen
  EXPECT_EQ(g.FrozenPanes(), (TGridRect{4, 0, 6, 0}));
  // Release returns to the start of the frozen part, column 4, and not to the 7 scrolled to
  // before.
  g.FreezePanes(0, 0, false);
  EXPECT_EQ(g.FrozenPanes(), (TGridRect{0, 0, 0, 0}));
  EXPECT_EQ(g.TopLeft().X, 4);
}

TEST_F(ScrollFixture, FreezingRecords) {
  Size(600, 510, TScrollStyle::ssBoth);
  g.ScrollTo(3, 10);
  // Column 2 is fixed, so only records freeze: 10 and 11 stay below the fixed rows, and 12 is the
  // first that scrolls.
  g.FreezePanes(2, 12, true);
  EXPECT_EQ(g.FrozenPanes(), (TGridRect{0, 10, 0, 12}));
  EXPECT_EQ(g.TopLeft(), (TGridCoord{3, 12}));
  EXPECT_EQ(g.CellAtPoint(100, 43 + 23 + 5).Top, 11);
  EXPECT_EQ(g.CellAtPoint(100, 43 + 46 + 5).Top, 12);
  g.FreezePanes(1, 1, true);  // nothing to freeze on either axis after release
  g.FreezePanes(0, 0, false);
  EXPECT_EQ(g.TopLeft(), (TGridCoord{3, 10}));
  g.FreezePanes(1, 1, true);
  EXPECT_EQ(g.FrozenPanes(), (TGridRect{0, 0, 0, 0}));
}

TEST_F(ScrollFixture, OneColumnGridScrollsByPixels) {
  // With a single cell there is no next column to step to, so the offset is counted in pixels, and
  // so is the bar's range: 1000 - 600 = 400.
  g.SetColCount(1);
  g.SetRowCount(1);
  g.SetColMmmWidth(0, 26458);  // 1000 pixels
  Size(600, 300, TScrollStyle::ssHorizontal);
  ASSERT_EQ(g.ColPixelWidth(0), 1000);
  EXPECT_EQ(g.horizontalScrollBar()->maximum(), 400);
  g.ScrollMessage(true, TScrollCode::Bottom, 0);
  EXPECT_EQ(g.HorzPixelOffset(), 400);
  EXPECT_EQ(g.horizontalScrollBar()->value(), 400);
  g.ScrollMessage(true, TScrollCode::PageDown, 0);
  EXPECT_EQ(g.HorzPixelOffset(), 400);
  g.ScrollMessage(true, TScrollCode::Top, 0);
  EXPECT_EQ(g.HorzPixelOffset(), 0);
  g.ScrollMessage(true, TScrollCode::LineDown, 0);
  EXPECT_EQ(g.HorzPixelOffset(), g.fontMetrics().horizontalAdvance(QLatin1Char('0')));
  g.ScrollMessage(true, TScrollCode::ThumbPosition, 250);
  EXPECT_EQ(g.HorzPixelOffset(), 250);
  g.ScrollMessage(true, TScrollCode::PageUp, 0);
  EXPECT_EQ(g.HorzPixelOffset(), 0);
  // A wider window leaves less to scroll: the offset follows.
  g.ScrollMessage(true, TScrollCode::Bottom, 0);
  // 1000 - 800 leaves 200 pixels, so the offset of 400 is cut back.
  g.resize(800, 300);
  g.UpdateScrollRange();
  EXPECT_EQ(g.HorzPixelOffset(), 200);
}

TEST_F(ScrollFixture, ZoomChangesTheScrollRange) {
  Size(3000, 510);
  g.SetZoomScale(0.5L);  // 48 dpi: records of 11 pixels
  EXPECT_EQ(g.RowPixelHeight(10), 11);
  // Fixed rows 10 + 11, so 489 pixels hold 44 records: 6..49.
  EXPECT_EQ(g.MaxTopLeft(Info()).Y, 6);
}

}  // namespace

namespace {

TEST(ExtGridShown, AShownGridSetsItsBarsFromItsWindow) {
  TExtGrid g;
  g.resize(600, 510);
  g.show();
  // The show and resize events must be delivered first, because the bars are set from the real
  // viewport.
  QApplication::processEvents();
  EXPECT_EQ(g.verticalScrollBar()->maximum(), 127);
  EXPECT_EQ(g.horizontalScrollBar()->maximum(), 127);
  EXPECT_TRUE(g.verticalScrollBar()->isVisible());
  EXPECT_EQ(g.ClientWidth(), g.viewport()->width());
  EXPECT_EQ(g.ClientHeight(), g.viewport()->height());
  g.resize(3000, 3000);
  QApplication::processEvents();
  EXPECT_EQ(g.verticalScrollBar()->maximum(), 0);
  EXPECT_FALSE(g.verticalScrollBar()->isVisible());
  EXPECT_EQ(g.ClientWidth(), g.viewport()->width());
}

}  // namespace

namespace {

void LayOutScrolled(TExtGrid& g) {
  g.SetRowSideDrawing(1);
  SizeGrid(g, 600, 510, TScrollStyle::ssBoth);
  g.SetColCount(40);
  for (int r = 5; r <= 9; ++r) g.SetRowMmmHeight(r, -500);  // hidden rows the thumb skips
  g.SetColMmmWidth(6, -2000);
  // Freezing comes before scrolling: with the top still at column 3, record 3, just that column
  // and record freeze. After the scrolls the frozen part would begin elsewhere.
  g.FreezePanes(4, 4, true);
  g.ScrollTo(20, 45);
  g.ScrollTo(25, 60);  // past the last top-left: clamped
}

// A grid on a page that is not shown counts its thumbs only when it is shown: then its bars
// stand as those of the same grid laid out while shown.
TEST(ExtGridShown, AGridShownLaterHasTheBarsOfOneLaidOutShown) {
  const auto layOut = LayOutScrolled;
  QWidget shownPage, laterPage;
  auto* shown = new TExtGrid(&shownPage);
  auto* later = new TExtGrid(&laterPage);
  shownPage.show();
  QApplication::processEvents();
  layOut(*shown);
  layOut(*later);
  // If both grids were shown or both hidden, they would take the same path and the comparison
  // would prove nothing.
  ASSERT_TRUE(shown->isVisible());
  ASSERT_FALSE(later->isVisible());
  // What the hidden grid's callers read is there already.
  EXPECT_EQ(later->TopLeft().X, shown->TopLeft().X);
  EXPECT_EQ(later->TopLeft().Y, shown->TopLeft().Y);
  EXPECT_EQ(later->ClientWidth(), shown->ClientWidth());
  EXPECT_EQ(later->ClientHeight(), shown->ClientHeight());
  laterPage.show();
  QApplication::processEvents();
  for (auto bar : {&QAbstractScrollArea::horizontalScrollBar, &QAbstractScrollArea::verticalScrollBar}) {
    EXPECT_EQ((later->*bar)()->maximum(), (shown->*bar)()->maximum());
    EXPECT_EQ((later->*bar)()->value(), (shown->*bar)()->value());
    // Rules out that the bars agree only because both still stand at 0.
    EXPECT_GT((shown->*bar)()->value(), 0);
  }
}

}  // namespace

namespace {

// A grid without a parent that is shown only inside a window waits for its showing too.
TEST(ExtGridShown, AGridToldSoCountsItsThumbsWhenShownEvenWithoutAParent) {
  QWidget shownPage;
  auto* shown = new TExtGrid(&shownPage);
  TExtGrid alone;
  // Must be set before the layout: a grid without a parent otherwise sets its bars at once, as the
  // scroll tests above rely on.
  alone.SetThumbsWhenShown(true);
  shownPage.show();
  QApplication::processEvents();
  LayOutScrolled(*shown);
  LayOutScrolled(alone);
  EXPECT_EQ(alone.TopLeft().Y, shown->TopLeft().Y);
  // The layout has already scrolled the records, but the thumb stays at 0 until the grid is shown.
  EXPECT_EQ(alone.verticalScrollBar()->value(), 0);
  alone.show();
  QApplication::processEvents();
  for (auto bar : {&QAbstractScrollArea::horizontalScrollBar, &QAbstractScrollArea::verticalScrollBar})
    EXPECT_EQ((alone.*bar)()->value(), (shown->*bar)()->value());
}

}  // namespace
