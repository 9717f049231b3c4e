// What a recalculation repaints: nothing and no geometry on a sheet that is not shown; on a
// shown sheet every recalculated cell (a text result's whole row), with the view computed
// once for the pass rather than once per cell.
#include "sheet/SSheet.h"
#include "support/PaintRecorder.h"

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>
#include <gtest/gtest.h>

#include <string>

namespace {

// Counts the view computations and the data-cell rectangles asked for.
class ViewCountingSheet : public TSpreadSheet {
 public:
  ViewCountingSheet() {
    SetColCount(10);
    SetRowCount(60);
  }
  void CalcViewInfoFor(TGridViewInfo& AInfo, int ALimitWidth, int ALimitHeight, int AClientWidth,
                       int AClientHeight) const override {
    ++viewInfos;
    TSpreadSheet::CalcViewInfoFor(AInfo, ALimitWidth, ALimitHeight, AClientWidth, AClientHeight);
  }
  void DataCellRect(int ARealCol, int AMajorRow, TGridRect& ARect) const override {
    ++cellRects;
    TSpreadSheet::DataCellRect(ARealCol, AMajorRow, ARect);
  }
  // The pixels of a grid rectangle in the current view.
  QRect Pixels(const TGridRect& r) const {
    const TPixelRect p = GridRectToPixels(r, false);
    return {p.Left, p.Top, p.Right - p.Left, p.Bottom - p.Top};
  }
  mutable int viewInfos = 0;
  mutable int cellRects = 0;
};

using testsupport::PaintRecorder;

// A1 is a number; rows 2..n of column A (grid column 3) add 1 to the row above, column B
// (grid column 4) shows the row's value as a text.
void FillColumn(TSpreadSheet& s, int n) {
  s.InputCellText(3, 3, "1", false);
  for (int d = 2; d <= n; ++d) s.InputCellText(2 + d, 3, "=A" + std::to_string(d - 1) + "+1", false);
  s.InputCellText(3, 4, "=\"x\"&A1", false);
}

TEST(SheetRepaint, AnUnshownSheetDoesNoGeometryWork) {
  ViewCountingSheet s;
  FillColumn(s, 40);
  s.viewInfos = s.cellRects = 0;
  ASSERT_TRUE(s.InputCellText(3, 3, "5", true));
  EXPECT_EQ(s.GetCellDisplayText(42, 3), "44");  // the pass ran
  EXPECT_EQ(s.GetCellDisplayText(3, 4), "x5");
  EXPECT_EQ(s.viewInfos, 0);
  EXPECT_EQ(s.cellRects, 0);
}

TEST(SheetRepaint, AShownSheetRepaintsEveryRecalculatedCellWithOneViewComputation) {
  ViewCountingSheet s;
  FillColumn(s, 40);
  s.resize(600, 900);
  s.show();
  QApplication::processEvents();
  PaintRecorder recorder;
  s.viewport()->installEventFilter(&recorder);

  s.viewInfos = 0;
  ASSERT_TRUE(s.InputCellText(3, 3, "7", true));
  // Forty dependents, one view computation for the pass (and one for the column totals at
  // most, which a plain sheet has none of).
  EXPECT_LE(s.viewInfos, 2);
  QApplication::processEvents();

  int checked = 0;
  for (int row = 4; row <= 42; ++row) {
    const QRect cell = s.Pixels({3, row, 3, row});
    if (cell.isEmpty()) continue;  // below the view
    EXPECT_TRUE(recorder.painted.contains(cell)) << "row " << row;
    ++checked;
  }
  EXPECT_GT(checked, 10);
  // A text result may overflow into its neighbours: its whole row is repainted.
  EXPECT_TRUE(recorder.painted.contains(s.Pixels({5, 3, 9, 3})));
  s.viewport()->removeEventFilter(&recorder);
}

TEST(SheetRepaint, AnOpenBatchGathersRectanglesAndTheOutermostEndFlushesThem) {
  ViewCountingSheet s;
  s.resize(600, 400);
  s.show();
  QApplication::processEvents();
  s.viewInfos = 0;
  {
    const TRepaintBatch outer(s);
    {
      const TRepaintBatch inner(s);
      s.InvalidateCell(3, 3);
      s.InvalidateCell(3, 3);  // the same rectangle again is not kept twice
      s.InvalidateCell(4, 5);
    }
    EXPECT_EQ(s.PendingRepaints().size(), 2u);
    EXPECT_EQ(s.viewInfos, 0);
  }
  EXPECT_TRUE(s.PendingRepaints().empty());
  EXPECT_EQ(s.viewInfos, 1);
}

// A merged cell that sticks out over an edge of the old or the new selection is repainted
// whole, so the part of it outside the selection shows the change too.
TEST(SheetRepaint, ASelectionChangeRepaintsMergedCellsOverItsEdges) {
  ViewCountingSheet s;
  s.resize(800, 400);
  s.show();
  QApplication::processEvents();
  ASSERT_TRUE(s.MergeCells({4, 4, 6, 4}, true, false));  // three columns of one row
  s.SetCurrentCell(5, 3, false, true);
  QApplication::processEvents();
  PaintRecorder recorder;
  s.viewport()->installEventFilter(&recorder);
  const auto centre = [&s](int col, int row) { return s.Pixels({col, row, col, row}).center(); };
  // Down column 5 over the merge's middle, then to a cell elsewhere: the merge lies inside
  // neither selection.
  s.ExtendSelection({5, 6, 5, 6});
  QApplication::processEvents();
  EXPECT_TRUE(recorder.painted.contains(centre(4, 4)));
  EXPECT_TRUE(recorder.painted.contains(centre(6, 4)));
  recorder.painted = QRegion();
  s.SetCurrentCell(8, 8, false, true);
  QApplication::processEvents();
  EXPECT_TRUE(recorder.painted.contains(centre(4, 4)));
  EXPECT_TRUE(recorder.painted.contains(centre(6, 4)));
  // A cell far from the merge is not painted for it.
  EXPECT_FALSE(recorder.painted.contains(centre(3, 4)));
  s.viewport()->removeEventFilter(&recorder);
}

}  // namespace
