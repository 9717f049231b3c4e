// The layout view: one record drawn as several grid rows through a layout controller.
#include "GridTestSupport.h"

#include "foundation/LayoutCtrl.h"
#include "foundation/RecordStream.h"
#include "support/TestSupport.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A detail band of three rows (200, 200, 300) over grid columns 3..5:
//   cell A: column 3, band rows 0..1, shows data column 3 (detail 0)
//   cell B: columns 4..5, band row 0, shows data column 8 (detail 5)
//   cell C: column 4, band rows 1..2, shows data column 5 (detail 2)
// With input order: A (1), B (2), C (3).
std::string LayoutBytes(int id, std::array<int, 3> bands = {200, 200, 300}, bool withOrder = false) {
  // The frame begin must come first and the frame end last, with the records between them. The
  // column and row numbers written here are the layout's own, not the grid's: layout column 1
  // shows up as grid column 3, and layout row 11 as band row 0.
  TMemoryStream s;
  WriteFrameBegin(s);
  WriteRecord(s, 801, [&](TStream& t) { t.WriteI32(id); });
  WriteRecord(s, 802, [](TStream& t) {
    t.WriteI32(1);
    t.WriteU16(0);
  });
  WriteRecord(s, 811, [](TStream& t) { t.WriteI16(3); });
  WriteRecord(s, 816, [](TStream& t) { t.WriteI16(4); });
  const auto width = [&](int layoutCol, int w) {
    WriteRecord(s, 554, [&](TStream& t) {
      t.WriteU16(static_cast<std::uint16_t>(layoutCol));
      t.WriteI32(w);
    });
  };
  width(1, 1500);
  width(2, 1000);
  width(3, 2500);
  const auto height = [&](int layoutRow, int h) {
    WriteRecord(s, 555, [&](TStream& t) {
      t.WriteU16(static_cast<std::uint16_t>(layoutRow));
      t.WriteI32(h);
    });
  };
  // Band row b is stored as layout row 11 + b, so the cells below use rows 11 to 13.
  for (int b = 0; b < 3; ++b) height(11 + b, bands[static_cast<std::size_t>(b)]);
  // Writes four records for one layout cell. Three of them find the cell by its top left corner,
  // row before column, while the rectangle record 842 puts the column first; swapping either order
  // would describe another cell.
  const auto cell = [&](int left, int top, int right, int bottom, int detail) {
    const auto pos = [&](TStream& t) {
      t.WriteU16(static_cast<std::uint16_t>(top));
      t.WriteU16(static_cast<std::uint16_t>(left));
    };
    WriteRecord(s, 579, [&](TStream& t) {
      pos(t);
      t.WriteI16(static_cast<std::int16_t>(detail));
    });
    WriteRecord(s, 833, [&](TStream& t) {
      pos(t);
      t.WriteI32(0);
    });
    WriteRecord(s, 835, [&](TStream& t) {
      pos(t);
      t.WriteI16(static_cast<std::int16_t>(detail));
    });
    WriteRecord(s, 842, [&](TStream& t) {
      t.WriteI16(static_cast<std::int16_t>(left));
      t.WriteI16(static_cast<std::int16_t>(top));
      t.WriteI16(static_cast<std::int16_t>(right));
      t.WriteI16(static_cast<std::int16_t>(bottom));
    });
  };
  // Details count from data column 3, so detail 5 is data column 8. Nothing is placed at layout
  // column 3, rows 12 and 13, which leaves a hole the coordinate test relies on.
  cell(1, 11, 1, 12, 0);
  cell(2, 11, 3, 11, 5);
  cell(2, 12, 2, 13, 2);
  // Order entries name a cell by its detail, not by its position. Without them the layout has no
  // input order.
  if (withOrder)
    for (const std::pair<int, int>& entry : {std::pair{0, 1}, {5, 2}, {2, 3}})
      WriteRecord(s, 851, [&](TStream& t) {
        t.WriteI16(static_cast<std::int16_t>(entry.first));   // detail
        t.WriteI16(static_cast<std::int16_t>(entry.second));  // order
      });
  WriteFrameEnd(s);
  return s.TakeData();
}

// Members are destroyed in reverse order, so the grid goes before the layout controller it was
// given, and the directory with the layout files goes last. Keep the declarations in this order.
struct LayoutFixture : ::testing::Test {
  testsupport::TempDir dir;
  TLayoutCtrl layout;
  TExtGrid g;
  void SetUp() override {
    testsupport::WriteFile(dir / "LAYOUT7.VQM", LayoutBytes(7));
    testsupport::WriteFile(dir / "LAYOUT8.VQM", LayoutBytes(8, {0, 0, 0}));
    testsupport::WriteFile(dir / "LAYOUT9.VQM", LayoutBytes(9, {0, 500, 0}));
    testsupport::WriteFile(dir / "LAYOUT6.VQM", LayoutBytes(6, {200, 200, 300}, true));
    // The controller asks here for the file of a layout id. Ids 6 to 9 have one, any other id gets
    // an empty path, and the revision stays 1.
    layout.OnGetLayoutName = [this](TLayoutCtrl*, int id, int& revision) -> std::filesystem::path {
      revision = 1;
      return id >= 6 && id <= 9 ? dir / ("LAYOUT" + std::to_string(id) + ".VQM") : std::filesystem::path();
    };
    // The 63 columns are set before a layout is chosen; they remain the real column count and come
    // back whenever the view is switched off.
    g.SetColCount(63);
    g.SetLayoutCtrl(&layout);
    SizeGrid(g, 600, 400, TScrollStyle::ssNone);
    // Every test starts in the view of layout 7 and picks another layout itself if it needs one.
    g.SelectLayout(7);
  }
};

TEST_F(LayoutFixture, ChoosingTheLayoutSwitchesTheViewOn) {
  ASSERT_EQ(layout.LayoutId(), 7);
  EXPECT_TRUE(g.IsLayoutView());
  EXPECT_EQ(g.LayoutId(), 7);
  // Grid columns 0 to 2 come before the three layout columns, which gives 6. Likewise 50 records
  // of 3 band rows give 150 grid rows, and the default record height is 200 + 200 + 300 = 700.
  EXPECT_EQ(g.ColCount(), 6);
  EXPECT_EQ(g.RealColCount(), 63);
  EXPECT_EQ(g.RowsPerRecord(), 3);
  EXPECT_EQ(g.GridRowCount(), 150);
  EXPECT_EQ(g.GetColMmmWidth(3), 1500);
  EXPECT_EQ(g.GetColMmmWidth(5), 2500);
  EXPECT_EQ(g.GetDefaultColMmmWidth(4), 1000);
  EXPECT_EQ(g.DefaultMmmHeight(), 700);
  EXPECT_EQ(g.GetRowMmmHeight(10), 700);
  EXPECT_TRUE(g.OwnExtentsUsed());
  // The current cell starts on the covering cell of the first data cell.
  EXPECT_EQ(g.CurrentCell(), (TGridRect{3, 9, 3, 10}));
  EXPECT_EQ(g.CurrentRecord(), 3);
  EXPECT_EQ(g.CurrentRealCol(), 3);
}

// One grid row and its parts, with row = record * 3 + band; row 14 is record 4, band row 2, since
// 4 * 3 + 2 = 14.
struct RowMath {
  int row;
  int record;
  int band;
};

class LayoutRows : public LayoutFixture, public ::testing::WithParamInterface<RowMath> {};

TEST_P(LayoutRows, GridRowsSplitIntoRecordAndBandRow) {
  const RowMath m = GetParam();
  EXPECT_EQ(g.RecordOfRow(m.row), m.record);
  int rec = -1, band = -1;
  g.SplitRow(m.row, rec, band);
  EXPECT_EQ(rec, m.record);
  EXPECT_EQ(band, m.band);
  EXPECT_EQ(g.BandRowOf(m.row), m.band);
  // The way back must return the same row, so splitting and joining are inverses. The flag of
  // RecordToRow picks the record's first row (false) or its last (true).
  EXPECT_EQ(g.RecordBandToRow(m.record, m.band), m.row);
  EXPECT_EQ(g.RecordToRow(m.record, false), m.record * 3);
  EXPECT_EQ(g.RecordToRow(m.record, true), m.record * 3 + 2);
}

INSTANTIATE_TEST_SUITE_P(Rows, LayoutRows,
                         ::testing::Values(RowMath{0, 0, 0}, RowMath{7, 2, 1}, RowMath{9, 3, 0}, RowMath{14, 4, 2},
                                           RowMath{149, 49, 2}));

// An out-of-range band row must not spill into a neighbouring record: plain arithmetic for record
// 2, band 5 would give row 11, which belongs to record 3.
TEST_F(LayoutFixture, BandRowOutsideTheRecordGivesItsFirstRow) {
  EXPECT_EQ(g.RecordBandToRow(2, 5), 6);
  EXPECT_EQ(g.RecordBandToRow(2, -1), 6);
}

// A record height and the heights its three band rows must get from it.
struct ShareCase {
  int record;
  int rows[3];
};

class RecordDivision : public LayoutFixture, public ::testing::WithParamInterface<ShareCase> {};

// Shares follow the layout's 200 : 200 : 300, and the last band row takes the rest so that the sum
// stays exact. For 1000 the first two get 285.7, rounded to 286, and the last 1000 - 572 = 428,
// where rounding it too would give 429 and a sum of 1001. A negative height, which hides the
// record, is divided the same way and keeps its sign.
TEST_P(RecordDivision, BandRowsShareTheRecordHeight) {
  const ShareCase c = GetParam();
  // The height is set by record number but read back by grid row: record 5 owns rows 15 to 17.
  g.SetRowMmmHeight(5, c.record);
  for (int b = 0; b < 3; ++b) EXPECT_EQ(g.GridRowMmmHeight(15 + b), c.rows[b]) << "band row " << b;
}

INSTANTIATE_TEST_SUITE_P(Heights, RecordDivision,
                         ::testing::Values(ShareCase{1000, {286, 286, 428}}, ShareCase{-1000, {-286, -286, -428}},
                                           ShareCase{700, {200, 200, 300}}, ShareCase{701, {200, 200, 301}},
                                           ShareCase{0, {0, 0, 0}}, ShareCase{1, {0, 0, 1}}));

TEST_F(LayoutFixture, BandRowsWithoutHeight) {
  g.SelectLayout(8);  // every band row 0: the record height is 0, nothing is divided by it
  ASSERT_EQ(layout.LayoutId(), 8);
  g.SetRowMmmHeight(5, 1000);
  for (int b = 0; b < 3; ++b) {
    EXPECT_EQ(g.GridRowMmmHeight(15 + b), 0);
    EXPECT_EQ(g.GridRowPixelHeight(15 + b), 0);
  }
  g.SelectLayout(9);  // only the middle band row has a height: it takes the whole record
  g.SetRowMmmHeight(5, 1000);
  EXPECT_EQ(g.GridRowMmmHeight(15), 0);
  EXPECT_EQ(g.GridRowMmmHeight(16), 1000);
  EXPECT_EQ(g.GridRowMmmHeight(17), 0);
  EXPECT_EQ(g.GridRowPixelHeight(16), 38);
}

TEST_F(LayoutFixture, PixelRowsShareTheRecordsPixels) {
  g.SetRowMmmHeight(5, 1000);  // 38 pixels; bands 8, 8, 11 of a 26-pixel record
  EXPECT_EQ(g.RowPixelHeight(5), 38);
  // Pixels are shared out from the record's pixel height, not converted from each band row's own
  // height: 8 * 38 / 26 rounds to 12, while a height of 286 alone would come to 11. The last band
  // row takes the remaining 38 - 24 = 14.
  EXPECT_EQ(g.GridRowPixelHeight(15), 12);
  EXPECT_EQ(g.GridRowPixelHeight(16), 12);
  EXPECT_EQ(g.GridRowPixelHeight(17), 14);
  EXPECT_EQ(g.RowsPixelHeight(15, 17), 38);
  // A negative height hides the whole record, so its three rows vanish together. Their pixel
  // heights turn negative; the flag in RowsPixelHeight counts them at full size nevertheless, and
  // the search from row 14 skips to 18, the first row of record 6.
  g.SetRowMmmHeight(5, -1000);
  EXPECT_FALSE(g.LineVisible(16));
  EXPECT_FALSE(g.AnyLineVisible(15, 17));
  EXPECT_EQ(g.GridRowPixelHeight(17), -14);
  EXPECT_EQ(g.RowsPixelHeight(15, 17, true), 38);
  EXPECT_EQ(g.NextShownRow(14, true), 18);
}

TEST_F(LayoutFixture, GridAndDataCoordinates) {
  int col = 0, rec = 0;
  // Row 10 is record 3, band row 1, and any grid cell inside a spanning layout cell answers with
  // that cell's data column.
  g.GridToData(3, 10, col, rec);  // cell A, second band row
  EXPECT_EQ(col, 3);
  EXPECT_EQ(rec, 3);
  g.GridToData(5, 12, col, rec);  // cell B spans columns 4..5
  EXPECT_EQ(col, 8);
  EXPECT_EQ(rec, 4);
  // The hole in the layout: the data column comes back as -1, so callers have to check it before
  // using it.
  g.GridToData(5, 13, col, rec);  // no layout cell there
  EXPECT_EQ(col, -1);
  TGridRect r;
  g.CoveringCellRect(4, 14, r);  // cell C spans band rows 1..2 of record 4
  EXPECT_EQ(r, (TGridRect{4, 13, 4, 14}));
  // The opposite direction, from data column and record to grid cells. Record 4 starts at row 12,
  // and cell B lies in its first band row.
  g.DataCellRect(8, 4, r);
  EXPECT_EQ(r, (TGridRect{4, 12, 5, 12}));
  g.DataCellRect(10, 4, r);  // a column the layout does not place
  EXPECT_EQ(r, (TGridRect{-1, -1, -1, -1}));
  TGridCellInfo info;
  g.GridCellInfo(4, 13, info);
  EXPECT_EQ(info.RealCol, 5);
  EXPECT_EQ(info.MajorRow, 4);
  EXPECT_EQ(info.BandRow, 1);
  EXPECT_EQ(info.Rect, (TGridRect{4, 13, 4, 14}));
}

TEST_F(LayoutFixture, HitTestAndPixelsWalkGridRows) {
  // Fixed: columns 38 + 38, rows 20 + 26 (the title row takes the layout's record height).
  TGridViewInfo info;
  g.CalcViewInfo(info);
  EXPECT_EQ(info.Horz.FixedBoundary, 76);
  EXPECT_EQ(info.Vert.FixedBoundary, 46);
  // Record 3 at 46: band rows of 8, 8 and 10 pixels; column 3 is 57 pixels wide.
  EXPECT_EQ(g.CellAtPoint(80, 56), (TGridRect{3, 9, 3, 10}));
  EXPECT_EQ(g.CellAtPoint(140, 47), (TGridRect{4, 9, 5, 9}));
  EXPECT_EQ(g.CellAtPoint(140, 63), (TGridRect{4, 10, 4, 11}));
  EXPECT_EQ(g.CellAtPoint(140, 46 + 26 + 1), (TGridRect{4, 12, 5, 12}));
  EXPECT_EQ(g.CellAtPoint(80, 30), (TGridRect{3, 1, 3, 1}));  // the fixed part answers records
  // Right and bottom are exclusive: 133 is where column 4 begins and 62 where band row 2 begins.
  EXPECT_EQ(g.GridRectToPixels({3, 9, 3, 10}), (TPixelRect{76, 46, 133, 62}));
  EXPECT_EQ(g.GridRectToPixels({4, 11, 4, 11}), (TPixelRect{133, 62, 171, 72}));
  // Here the vertical coordinates are records, not grid rows: record 4 lies one record height
  // below the first, from 46 + 26 = 72 to 98.
  EXPECT_EQ(g.RecordRectToPixels({3, 4, 5, 4}), (TPixelRect{76, 72, 265, 98}));
  // Scrolling takes a record number too, so record 4 moves up to y 46 and no record is shown from
  // its middle.
  g.ScrollTo(3, 4);
  EXPECT_EQ(g.GridRectToPixels({3, 9, 3, 11}), (TPixelRect{}));  // record 3 scrolled out
  EXPECT_EQ(g.CellAtPoint(80, 47), (TGridRect{3, 12, 3, 13}));
}

TEST_F(LayoutFixture, CellBoxOfASpanningCell) {
  // The cell is asked for through its second column. Width still covers both columns, while
  // PartialWidth counts from column 5 on and leaves out the 38 pixels of column 4.
  const TCellBox box = g.GetCellBox(5, 12, cbPartial);
  EXPECT_EQ(box.RealCol, 8);
  EXPECT_EQ(box.MajorRow, 4);
  EXPECT_EQ(box.Rect, (TGridRect{4, 12, 5, 12}));
  EXPECT_EQ(box.FirstCol, 4);
  EXPECT_EQ(box.Width, 38 + 94);
  EXPECT_EQ(box.PartialWidth, 94);
  EXPECT_EQ(box.Height, 8);
  const TCellSpan span = g.GetCellSpan(4, 14, true);
  EXPECT_EQ(span.Rect, (TGridRect{4, 13, 4, 14}));
  EXPECT_EQ(span.Width, 38);
  // Row 4 is band row 1 of record 1; in a fixed column the span grows to rows 3 to 5 because the
  // layout's cells do not apply there.
  const TCellSpan fixed = g.GetCellSpan(1, 4, false);  // fixed column: the whole record
  EXPECT_EQ(fixed.Rect, (TGridRect{1, 3, 1, 5}));
}

TEST_F(LayoutFixture, SwitchingTheViewOffAndBack) {
  // This height belongs to the layout view's own extents. Switching off must neither lose it nor
  // forget the chosen layout id, so that switching on again restores both.
  g.SetRowMmmHeight(5, 1000);
  g.SwitchLayoutView(false, true);
  EXPECT_FALSE(g.IsLayoutView());
  EXPECT_EQ(g.ColCount(), 63);
  EXPECT_EQ(g.RowsPerRecord(), 1);
  EXPECT_EQ(g.LayoutId(), 7);
  EXPECT_FALSE(g.OwnExtentsUsed());
  EXPECT_EQ(g.GetColMmmWidth(3), 2000);  // the sheet controller's width, or the default without one
  g.SwitchLayoutView(true, false);
  EXPECT_EQ(g.ColCount(), 6);
  EXPECT_EQ(g.GetRowMmmHeight(5), 1000);  // the view kept its extents
}

// Data column 8 is placed by cell B, so record 20 is reached at row 20 * 3 = 60. Column 10 has no
// place in the layout, and the grid falls back to the plain view, where row and record are the
// same number.
TEST_F(LayoutFixture, GoingToAnUnplacedDataCellLeavesTheLayoutView) {
  g.GotoDataCell(8, 20);
  EXPECT_TRUE(g.IsLayoutView());
  EXPECT_EQ(g.CurrentCell(), (TGridRect{4, 60, 5, 60}));
  g.GotoDataCell(10, 20);
  EXPECT_FALSE(g.IsLayoutView());
  EXPECT_EQ(g.CurrentCell(), (TGridRect{10, 20, 10, 20}));
}

// The fixture has already switched the layout view on. While replaying, neither choosing the
// layout again nor asking for the view directly may bring it back.
TEST_F(LayoutFixture, ReplayKeepsThePlainSixtyThreeColumns) {
  g.SetReplaying(true);
  g.SelectLayout(7);
  EXPECT_FALSE(g.IsLayoutView());
  EXPECT_EQ(g.ColCount(), 63);
  g.SwitchLayoutView(true, true);
  EXPECT_FALSE(g.IsLayoutView());
  EXPECT_EQ(g.ColCount(), 63);
}

TEST_F(LayoutFixture, NoLayoutChosenGivesThePlainView) {
  g.SelectLayout(-1);
  EXPECT_FALSE(g.IsLayoutView());
  EXPECT_EQ(g.LayoutId(), -1);
  EXPECT_EQ(g.ColCount(), 63);
  g.SwitchLayoutView(true, true);  // nothing without a chosen layout
  EXPECT_FALSE(g.IsLayoutView());
}

TEST_F(LayoutFixture, ColumnsDoNotMoveInTheLayoutViewButRecordsDo) {
  g.SetColMmmWidth(3, 1200);
  g.ColumnsMoved(3, 5, 1);
  EXPECT_EQ(g.GetColMmmWidth(3), 1200);
  g.SetRowMmmHeight(6, 900);
  // Row 19 is 6 * 3 + 1. After the move the current cell follows its record and keeps its band
  // row, 8 * 3 + 1 = 25, then widens to cell C. The record's height travels along as well.
  g.SetCurrentCell(4, 19, false, true);  // record 6, band row 1
  g.RecordsMoved(6, 8, 1);
  EXPECT_EQ(g.GetRowMmmHeight(8), 900);
  EXPECT_EQ(g.CurrentCell(), (TGridRect{4, 25, 4, 26}));  // record 8, band row 1, snapped to cell C
}

}  // namespace

namespace {

// Layout 6 is the one that carries an input order. The position is noted before each pair of key
// presses, so four rounds record the start and three moves; the fourth move itself is not checked.
TEST_F(LayoutFixture, EnterMovesToTheNextInputCellOfTheLayoutAndWrapsToTheNextRecord) {
  g.SelectLayout(6);
  g.SetAlwaysActive(true);
  std::vector<TGridRect> visited;
  for (int i = 0; i < 4; ++i) {
    visited.push_back(g.CurrentCell());
    char16_t enter = u'\r';
    g.GridKeyPress(enter);  // opens the editor
    ASSERT_TRUE(g.EditorMode());
    // The key is passed as a variable, so it is set again to make the second press a carriage
    // return whatever the first call left in it.
    enter = u'\r';
    g.GridKeyPress(enter);  // stores and moves
    EXPECT_FALSE(g.EditorMode());
  }
  // A (record 3) -> B -> C -> A of record 4.
  EXPECT_EQ(visited[0], (TGridRect{3, 9, 3, 10}));
  EXPECT_EQ(visited[1], (TGridRect{4, 9, 5, 9}));
  EXPECT_EQ(visited[2], (TGridRect{4, 10, 4, 11}));
  EXPECT_EQ(visited[3], (TGridRect{3, 12, 3, 13}));
}

}  // namespace
