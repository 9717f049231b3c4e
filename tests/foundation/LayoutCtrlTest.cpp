/*
 * Checks how the layout controller turns a stored layout into grid geometry, and how stored
 * layouts are renumbered when columns move. The controller tests build a layout model, write it to
 * bytes, read those into a controller and query rows, columns, rectangles and input order.
 * Hand-made records supply the damaged and out-of-range values that the model writer is not used
 * for. The remap tests send bytes and a list of column moves through the remapper and read the
 * result back as a model. Both halves also pin down what remains after a failure: a cleared
 * controller, or an untouched file.
 */
#include "foundation/LayoutCtrl.h"

#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace layouttest;
using testsupport::SJ;

namespace {

// Two rows per record. Grid columns: layout column c is c + 2; item f shows in column f + 3.
//   row 11: [品名] (merged over rows 11-12) | [規格] | [単価]
//   row 12:                                 | [数量] | [金額]
TLayoutContents TwoRowLayout() {
  TLayoutContents l;
  l.LayoutId = 5;
  l.Revision = 3;
  l.CatalogueRevision = 3;
  l.HeaderCount = 2;
  l.DetailCount = 2;
  l.ColWidths = {{2, 3000}};
  // Row keys are layout rows: 1 is the first header row, 11 the first detail row and 21 the first
  // footer row. Header row 2 has no entry, so its height falls back to 600.
  l.RowHeights = {{1, 900}, {11, 500}, {12, 700}, {21, 450}};
  l.Merges = {MakeRect(1, 11, 1, 12)};
  PutText(l, 1, 1, SJ("見積明細"));
  PutDetail(l, 11, 1, "品名", 11);
  PutDetail(l, 11, 2, "規格", 12);
  // Options, change mark and base style are all put on the same cell, so field column 4 is the one
  // expected to report a base style and extra option bits while the other columns report -1 and 0.
  l.CellAt(11, 2).Options = loImeOn;
  l.CellAt(11, 2).Changed = lcStyleChanged;
  l.BaseCells = {{11, 2, 1, 7}};
  PutDetail(l, 12, 2, "数量", 13);
  PutDetail(l, 11, 3, "単価", 14);
  PutDetail(l, 12, 3, "金額", 15);
  // Pairs of field and order. Field 4 has no entry and field 3 has order 200, which counts as
  // none, so the input sequence runs through fields 0, 1 and 2.
  l.InputOrders = {{0, 0}, {1, 1}, {2, 2}, {3, 200}};
  l.Margins = {600, 700, 800, 900};
  l.PrintArea = MakeRect(1, 2, 3, 4);
  l.PaperSize = 12;
  l.PaperOrientation = 1;
  return l;
}

bool ReadInto(TLayoutCtrl& ctrl, const std::string& bytes) {
  TMemoryStream m(bytes);
  return ctrl.ReadLayout(m);
}

// Cleared does not mean empty: the controller falls back to a plain grid with one row per record,
// default sizes and no layout cells. Column 4 is probed because TwoRowLayout gives it a width of
// 3000 and style 12, so anything left over from that layout would show here.
void ExpectCleared(const TLayoutCtrl& c) {
  EXPECT_EQ(c.LayoutId(), -1);
  EXPECT_EQ(c.Revision(), 0);
  EXPECT_EQ(c.RowsPerRecord(), 1);
  EXPECT_EQ(c.HeaderRows(), 1);
  EXPECT_EQ(c.FooterRows(), 1);
  EXPECT_EQ(c.ColCount(), c.PlainColCount());
  EXPECT_EQ(c.RecordHeight(), 600);
  EXPECT_EQ(c.LayoutCells().GetCount(), 0);
  EXPECT_EQ(c.GetColExtent(4), 2000);
  EXPECT_EQ(c.GetFieldAttrib(4), 0);
  EXPECT_EQ(c.PaperSize(), 9);
}

// A minimal file with nothing but the detail row count, for tests that need the row arithmetic and
// no cells.
std::string DetailRows(int n) { return Framed(Record(ltDetailRows, U16s({n}))); }

}  // namespace

TEST(LayoutCtrl, ReadsTheDetailBand) {
  TLayoutCtrl c;
  ASSERT_TRUE(ReadInto(c, Written(TwoRowLayout())));
  EXPECT_EQ(c.LayoutId(), 5);
  EXPECT_EQ(c.Revision(), 3);
  EXPECT_EQ(c.RowsPerRecord(), 2);
  EXPECT_EQ(c.HeaderRows(), 2);
  EXPECT_EQ(c.ColCount(), 6);  // used width 4 + 2
  EXPECT_EQ(c.RecordHeight(), 1200);
  EXPECT_EQ(c.LastBandRow(), 1);
  EXPECT_EQ(c.Margins(), (std::array<std::int32_t, 4>{600, 700, 800, 900}));
  EXPECT_EQ(c.PrintArea(), MakeRect(1, 2, 3, 4));
  EXPECT_EQ(c.PaperSize(), 12);
  EXPECT_EQ(c.PaperOrientation(), 1);

  // Grid column 4 is layout column 2, the one with a stored width. Column 3 has none and gets
  // 2000.
  EXPECT_EQ(c.GetColExtent(4), 3000);
  EXPECT_EQ(c.GetColExtent(3), 2000);
  EXPECT_EQ(c.GetBandRowExtent(0), 500);
  EXPECT_EQ(c.GetBandRowExtent(1), 700);
  // Band row 2 lies past the two rows of the record and gets the default height. The record height
  // of 1200 above is the sum of 500 and 700.
  EXPECT_EQ(c.GetBandRowExtent(2), 600);
  EXPECT_EQ(c.GetHeaderRowExtent(0), 900);
  EXPECT_EQ(c.GetHeaderRowExtent(1), 600);
  EXPECT_EQ(c.GetHeaderRowExtent(5), 600);
  EXPECT_EQ(c.GetFooterRowExtent(0), 450);

  struct Field {
    int column;
    std::int32_t style, base;
    std::uint8_t options;
  };
  // Columns here are field columns, not grid columns: item 4 shows in field column 7, although its
  // cell sits in grid column 5. Columns 0, 9 and 63 have no placed field and must give the neutral
  // values.
  const Field fields[] = {{3, 11, -1, 0}, {4, 12, 7, loImeOn | loChangedSinceCatalogue}, {5, 13, -1, 0}, {7, 15, -1, 0},
                          {9, 0, -1, 0},  {0, 0, -1, 0},        {63, 0, -1, 0}};
  for (const auto& f : fields) {
    EXPECT_EQ(c.GetFieldAttrib(f.column), f.style) << f.column;
    EXPECT_EQ(c.GetFieldBaseAttrib(f.column), f.base) << f.column;
    EXPECT_EQ(c.GetFieldOptions(f.column), f.options) << f.column;
  }
}

TEST(LayoutCtrl, RowArithmetic) {
  struct Case {
    int rowsPerRecord, row, record, band;
  };
  const Case cases[] = {{1, 0, 0, 0}, {1, 7, 7, 0}, {2, 6, 3, 0}, {2, 7, 3, 1},
                        {3, 7, 2, 1}, {3, 8, 2, 2}, {9, 20, 2, 2}};
  for (const auto& k : cases) {
    TLayoutCtrl c;
    ASSERT_TRUE(ReadInto(c, DetailRows(k.rowsPerRecord)));
    int record = -1, band = -1;
    // Splits by division and remainder: with 3 rows per record, row 8 is record 2, band row 2. The
    // starting values of -1 make sure that both outputs are really set.
    c.SplitRow(k.row, record, band);
    EXPECT_EQ(record, k.record) << k.rowsPerRecord << " " << k.row;
    EXPECT_EQ(band, k.band) << k.rowsPerRecord << " " << k.row;
    EXPECT_EQ(c.RecordOfRow(k.row), k.record);
    EXPECT_EQ(c.BandRowOf(k.row), k.band);
  }

  struct ToRow {
    int rowsPerRecord, record, band;
    bool last;
    int first, lastRow, banded;
  };
  const ToRow toRows[] = {
      {1, 3, 5, true, 3, 3, 3},  // one row per record: the record itself
      {2, 3, 5, true, 6, 7, 6},  // a band row outside 1 .. n-1 gives the first row
      {2, 3, 1, true, 6, 7, 7},
      {3, 2, 2, false, 6, 8, 8},
      {3, 2, 3, false, 6, 8, 6},
  };
  for (const auto& k : toRows) {
    TLayoutCtrl c;
    ASSERT_TRUE(ReadInto(c, DetailRows(k.rowsPerRecord)));
    EXPECT_EQ(c.RecordToRow(k.record, false), k.first) << k.rowsPerRecord;
    EXPECT_EQ(c.RecordToRow(k.record, true), k.lastRow) << k.rowsPerRecord;
    // Goes the other way: with 3 rows per record, record 2 starts at row 6, so band row 2 is row
    // 8. Band row 3 does not exist and gives row 6.
    EXPECT_EQ(c.RecordBandToRow(k.record, k.band), k.banded) << k.rowsPerRecord << " " << k.band;
  }
}

TEST(LayoutCtrl, HitTestAndFieldRectangles) {
  TLayoutCtrl c;
  ASSERT_TRUE(ReadInto(c, Written(TwoRowLayout())));
  struct Case {
    int col, row;
    int column, record, band;
    TRect rect;
  };
  // With two rows per record, row 6 is the first row of record 3. Points and rectangles use grid
  // columns, while the expected column is a field column, so grid cell (4, 7) belongs to field
  // column 5.
  const Case cases[] = {
      {3, 6, 3, 3, 0, MakeRect(3, 6, 3, 7)},   // the merged cell answers at both of its rows
      {3, 7, 3, 3, 1, MakeRect(3, 6, 3, 7)},
      {4, 6, 4, 3, 0, MakeRect(4, 6, 4, 6)},
      {4, 7, 5, 3, 1, MakeRect(4, 7, 4, 7)},
      {5, 1, 7, 0, 1, MakeRect(5, 1, 5, 1)},
      {2, 6, -1, 3, 0, MakeRect(2, 6, 2, 6)},  // the side column holds no layout cell
      {6, 4, -1, 2, 0, MakeRect(6, 4, 6, 4)},
  };
  for (const auto& k : cases) {
    // The three queries must agree on the same cell, including when no layout cell is there: the
    // field column is then -1, yet record, band row and a one-cell rectangle are still given.
    const TLayoutCellInfo info = c.FindLayoutCell(k.col, k.row);
    EXPECT_EQ(info.Column, k.column) << k.col << "," << k.row;
    EXPECT_EQ(info.Record, k.record) << k.col << "," << k.row;
    EXPECT_EQ(info.BandRow, k.band) << k.col << "," << k.row;
    EXPECT_EQ(info.Rect, k.rect) << k.col << "," << k.row;
    EXPECT_EQ(c.GetLayoutCellRect(k.col, k.row), k.rect);
    int column = 0, record = 0;
    c.GetLayoutCellField(k.col, k.row, column, record);
    EXPECT_EQ(column, k.column);
    EXPECT_EQ(record, k.record);
  }

  const TRect none{-1, -1, -1, -1};
  EXPECT_EQ(c.GetFieldCellRect(3, 3), MakeRect(3, 6, 3, 7));
  EXPECT_EQ(c.GetFieldCellRect(5, 3), MakeRect(4, 7, 4, 7));
  EXPECT_EQ(c.GetFieldCellRect(7, 0), MakeRect(5, 1, 5, 1));
  EXPECT_EQ(c.GetFieldCellRect(8, 0), none);   // no placement
  EXPECT_EQ(c.GetFieldCellRect(0, 0), none);   // outside 1 .. plain count - 1
  EXPECT_EQ(c.GetFieldCellRect(63, 0), none);

  EXPECT_EQ(c.GetLayoutCellStyle(4, 7), 13);
  // Row 9 is the second row of record 4. The merged cell covers it, so its style is 11 there too.
  EXPECT_EQ(c.GetLayoutCellStyle(3, 9), 11);
  EXPECT_EQ(c.GetLayoutCellStyle(6, 6), 0);
}

TEST(LayoutCtrl, NextInputCellFollowsTheOrderAndWraps) {
  TLayoutCtrl c;
  ASSERT_TRUE(ReadInto(c, Written(TwoRowLayout())));
  struct Case {
    int column, record;
    TPoint next;
  };
  const Case cases[] = {
      {3, 3, MakePoint(4, 6)},    // order 0 -> 1
      {4, 3, MakePoint(4, 7)},    // order 1 -> 2
      {5, 3, MakePoint(3, 8)},    // order 2 -> order 0 of the following record
      {5, 0, MakePoint(3, 2)},
      {6, 3, MakePoint(-1, -1)},  // order 200 counts as none
      {7, 3, MakePoint(-1, -1)},  // no order
      {9, 3, MakePoint(-1, -1)},  // not placed
  };
  // The answer is a grid column and row. From field column 3 in record 3, order 0 leads to order
  // 1, which is field column 4 in grid column 4 at row 3 * 2 + 0 = 6.
  for (const auto& k : cases) EXPECT_EQ(c.GetNextInputCell(k.column, k.record), k.next) << k.column;
}

TEST(LayoutCtrl, EqualOrdersTakeTheFirstCellAndOneRowRecordsWrapToTheNextRow) {
  TLayoutContents l;
  PutDetail(l, 11, 1, "品名");
  PutDetail(l, 11, 2, "規格");
  PutDetail(l, 11, 3, "数量");
  // Fields 1 and 2 share order 1. Moving on from field 0 takes the first of them, and moving on
  // from either looks for a higher order, finds none and wraps to field 0 of the next record.
  // Field 2 is therefore not reached by stepping.
  l.InputOrders = {{0, 0}, {1, 1}, {2, 1}};
  TLayoutCtrl c;
  ASSERT_TRUE(ReadInto(c, Written(l)));
  EXPECT_EQ(c.GetNextInputCell(3, 4), MakePoint(4, 4));
  EXPECT_EQ(c.GetNextInputCell(5, 4), MakePoint(3, 5));
  EXPECT_EQ(c.GetNextInputCell(4, 4), MakePoint(3, 5));
}

TEST(LayoutCtrl, ColumnLettersAndGuideLetters) {
  // Letters start at column 3. Z is followed by two letters, so column 55, which is 52 places
  // after A, gives BA.
  const std::pair<int, const char*> cases[] = {{0, ""},   {2, ""},    {3, "A"},   {28, "Z"},
                                               {29, "AA"}, {55, "BA"}, {62, "BH"}, {63, "BI"}};
  for (const auto& [col, letters] : cases) EXPECT_EQ(ColumnLetter(col), letters) << col;

  TLayoutCtrl c;
  ASSERT_TRUE(ReadInto(c, Written(TwoRowLayout())));
  EXPECT_EQ(c.GetColFieldLetters(3), "A");
  // Fields stacked in one grid column are listed from top to bottom with the byte A5 between them.
  // The literal is split because C is a hexadecimal digit and would otherwise become part of the
  // escape.
  EXPECT_EQ(c.GetColFieldLetters(4), "B\xA5" "C");
  EXPECT_EQ(c.GetColFieldLetters(5), "D\xA5" "E");
  EXPECT_EQ(c.GetColFieldLetters(6), "");
}

TEST(LayoutCtrl, UsedWidthZeroStoresNoWidths) {
  TLayoutContents l;
  l.ColWidths = {{1, 3000}, {2, 100}};
  // A header text alone gives a used width of 0, so the grid has 0 + 2 columns. Both stored widths
  // are then dropped, and the columns report 2000.
  PutText(l, 1, 1, "header only");
  TLayoutCtrl c;
  ASSERT_TRUE(ReadInto(c, Written(l)));
  EXPECT_EQ(c.ColCount(), 2);
  EXPECT_EQ(c.GetColExtent(3), 2000);
  EXPECT_EQ(c.GetColExtent(4), 2000);
}

TEST(LayoutCtrl, CountsAndHeightsFromTheFileAreBounded) {
  struct Case {
    const char* what;
    std::string records;
    int rowsPerRecord, headerRows, footerRows, colCount, recordHeight;
  };
  // Nine rows of 30000 add up to 270000, far more than the largest height accepted here, 32766.
  std::string tall = Record(ltDetailRows, U16s({9}));
  for (int row = 11; row <= 19; ++row) tall += Record(ltRowHeight, U16s({row}) + I32(30000));
  // Counts are read as signed 16-bit values, so 0xFFFF is -1 and 0x8000 is -32768. A count outside
  // its range falls back to 1 instead of being cut to the nearest limit, heights are cut to 0 ..
  // 32766, and an unusable width leaves the plain 63 columns. Zero is a valid footer count, but a
  // record needs at least one detail row.
  const Case cases[] = {
      {"rows per record far beyond the band", Record(ltDetailRows, U16s({0x7FFF})), 1, 1, 1, 63, 600},
      {"negative counts", Record(ltDetailRows, U16s({0xFFFF})) + Record(ltHeaderRows, U16s({0x8000})) +
                              Record(ltFooterRows, U16s({0xFFFE})),
       1, 1, 1, 63, 600},
      {"zero detail rows keep one", Record(ltDetailRows, U16s({0})) + Record(ltFooterRows, U16s({0})), 1, 1, 0,
       63, 600},
      {"header and footer beyond the band", Record(ltHeaderRows, U16s({10})) + Record(ltFooterRows, U16s({999})),
       1, 1, 1, 63, 600},
      {"record height that would overflow", tall, 9, 1, 1, 63, 32766},
      {"height beyond an extent", Record(ltRowHeight, U16s({11}) + I32(100000)), 1, 1, 1, 63, 32766},
      {"negative height", Record(ltRowHeight, U16s({11}) + I32(-5)), 1, 1, 1, 63, 0},
      {"used width out of range", Record(ltUsedWidth, U16s({0xFFFD})) + Record(ltUsedWidth, U16s({500})), 1, 1,
       1, 63, 600},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    TLayoutCtrl c;
    // Out-of-range values do not count as damage: the read succeeds with the bounded values.
    EXPECT_TRUE(ReadInto(c, Framed(k.records)));
    EXPECT_EQ(c.RowsPerRecord(), k.rowsPerRecord);
    EXPECT_EQ(c.HeaderRows(), k.headerRows);
    EXPECT_EQ(c.FooterRows(), k.footerRows);
    EXPECT_EQ(c.ColCount(), k.colCount);
    EXPECT_EQ(c.RecordHeight(), k.recordHeight);
    EXPECT_GE(c.RecordHeight(), 0);
  }
}

TEST(LayoutCtrl, CellsBeyondTheRecordAreBounded) {
  // Two rows per record; a damaged file stretches a cell over the whole band, puts another in
  // band row 4 and names a field far beyond the sheet.
  const std::string records = Record(ltUsedWidth, U16s({5})) + Record(ltDetailRows, U16s({2})) +
                              Record(ltVisibleMerge, U16s({1, 11, 1, 19})) +
                              Record(ltVisibleDetailColumn, U16s({11, 1, 0})) +
                              Record(ltDetailColumn, U16s({11, 1, 0})) +
                              Record(ltVisibleDetailColumn, U16s({15, 2, 1})) +
                              Record(ltDetailColumn, U16s({15, 2, 1})) +
                              Record(ltDetailColumn, U16s({12, 3, 30000})) +
                              Record(ltVisibleDetailColumn, U16s({12, 3, 30000}));
  TLayoutCtrl c;
  ASSERT_TRUE(ReadInto(c, Framed(records)));
  // The stored merge spans rows 11 to 19, nine band rows, but a record has two. Record 1 therefore
  // gets rows 2 to 3. Without the cut, the cell would reach into the following records.
  EXPECT_EQ(c.GetFieldCellRect(3, 1), MakeRect(3, 2, 3, 3));
  EXPECT_EQ(c.FindLayoutCell(3, 3).Rect, MakeRect(3, 2, 3, 3));
  // Layout row 15 is band row 4, which a record of two rows does not have, so this field counts as
  // not placed.
  EXPECT_EQ(c.GetFieldCellRect(4, 0), (TRect{-1, -1, -1, -1}));
  EXPECT_EQ(c.FindLayoutCell(5, 1).Column, -1);  // a field beyond the sheet shows as none
  // Field 30000 would be column 30003. The lookup must check its range and give 0.
  EXPECT_EQ(c.GetFieldAttrib(30003), 0);
}

TEST(LayoutCtrl, CutOrDamagedFileLeavesTheControllerCleared) {
  const std::string good = Written(TwoRowLayout());
  // Tries each length short of the complete file, so the read stops at many different points,
  // including inside a record.
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    TLayoutCtrl c;
    EXPECT_FALSE(ReadInto(c, good.substr(0, cut))) << cut;
    ExpectCleared(c);
  }
  TLayoutCtrl c;
  ASSERT_TRUE(ReadInto(c, good));
  // A good layout was loaded just before, so this shows that a refused record also discards the
  // earlier state and does not leave a mixture.
  EXPECT_FALSE(ReadInto(c, Framed(Record(ltColWidth, U16s({1, 2})))));
  ExpectCleared(c);
  EXPECT_FALSE(ReadInto(c, std::string(64, '\xFF')));
  ExpectCleared(c);
}

TEST(LayoutCtrl, SelectLayoutReloadsOnlyForAnotherIdOrRevision) {
  testsupport::TempDir dir;
  TLayoutContents l = TwoRowLayout();
  ASSERT_TRUE(SaveLayoutFile(dir / "L5.VQM", l, &Items()));

  int asked = 0;
  int reported = 3;
  TLayoutCtrl c;
  // The callback names the file and reports the catalogue's revision. The revision must arrive as
  // 0, so that a value from an earlier call cannot be taken for an answer.
  c.OnGetLayoutName = [&](TLayoutCtrl* sender, int id, int& revision) -> std::filesystem::path {
    EXPECT_EQ(sender, &c);
    EXPECT_EQ(revision, 0);
    ++asked;
    revision = reported;
    return id == 5 || id == 6 ? dir / "L5.VQM" : std::filesystem::path();
  };
  c.SelectLayout(5);
  EXPECT_EQ(c.LayoutId(), 5);
  EXPECT_EQ(c.RowsPerRecord(), 2);

  // With the file gone, any attempt to read it again would clear the controller. Keeping id 5
  // therefore proves that nothing was read, while the count of 2 shows that the callback was still
  // asked.
  std::filesystem::remove(dir / "L5.VQM");
  c.SelectLayout(5);  // same id and revision: kept without reading
  EXPECT_EQ(c.LayoutId(), 5);
  EXPECT_EQ(asked, 2);

  reported = 4;
  c.SelectLayout(5);  // another revision, file gone: cleared
  ExpectCleared(c);

  ASSERT_TRUE(SaveLayoutFile(dir / "L5.VQM", l, &Items()));
  c.SelectLayout(6);  // the file holds layout 5
  ExpectCleared(c);
  c.SelectLayout(7);  // not catalogued
  ExpectCleared(c);

  reported = 3;
  c.SelectLayout(5);
  EXPECT_EQ(c.LayoutId(), 5);
  // A negative id means no layout and clears the controller even though layout 5 was loaded.
  c.SelectLayout(-1);
  ExpectCleared(c);

  c.SelectLayout(5);
  c.OnGetLayoutName = nullptr;
  // Without a callback there is no way to confirm the revision, so the layout is cleared although
  // the same id is asked for again.
  c.SelectLayout(5);
  ExpectCleared(c);
}

TEST(LayoutCtrl, UnreadableFileIsClearedAndLogged) {
  testsupport::TempDir dir;
  const std::string good = Written(TwoRowLayout());
  testsupport::WriteFile(dir / "CUT.VQM", good.substr(0, good.size() / 2));
  std::filesystem::create_directory(dir / "FOLDER.VQM");
  for (const char* file : {"CUT.VQM", "FOLDER.VQM"}) {
    TLayoutCtrl c;
    // Loading a good layout first makes the clearing visible, since a new controller would look
    // cleared anyway.
    ASSERT_TRUE(ReadInto(c, good));
    // The capture has to exist before the load, or the warning would be missed.
    testsupport::CapturedLog log;
    c.LoadLayoutFile(dir / file);
    ExpectCleared(c);
    EXPECT_TRUE(log.Has("vela.foundation", QtWarningMsg, "layout not read")) << file;
  }
}

TEST(LayoutCtrl, MissingFileLeavesTheControllerAsItWas) {
  testsupport::TempDir dir;
  TLayoutCtrl c;
  ASSERT_TRUE(ReadInto(c, Written(TwoRowLayout())));
  // LoadLayoutFile treats a missing file differently from an unreadable one and changes nothing.
  // SelectLayout does clear in that case, as the test of another revision with the file gone
  // shows.
  c.LoadLayoutFile(dir / "NONE.VQM");
  EXPECT_EQ(c.LayoutId(), 5);
}

// ---------------------------------------------------------------------------------------------
// Column remap

namespace {

// Builds a list of column moves from pairs of old and new position. The other two arguments are
// the same for all entries.
TStrokeList Log(std::initializer_list<std::pair<int, int>> moves) {
  TStrokeList log;
  for (const auto& [src, des] : moves) log.Add(6, src, des, 1);
  return log;
}

TLayoutContents RemapSample(const std::string& headerText) {
  TLayoutContents l;
  TLayoutCell& h = l.CellAt(1, 1);
  h.ValueKind = 3;
  h.Text = headerText;
  PutDetail(l, 11, 1, "品名");
  PutDetail(l, 11, 2, "数量", 6);
  l.CellAt(11, 2).Changed = lcStyleChanged;
  l.BaseCells = {{11, 2, 2, 3}};
  l.PageTotalCol = 2;
  l.PageTotalMode = 2;
  l.SheetTotalCol = 0;
  l.SheetTotalMode = 1;
  l.PageTotalTitle = SJ("頁計");
  // The orders are deliberately not in field order. The remapped layout is expected to read back
  // as field 0 and then field 4.
  l.InputOrders = {{2, 1}, {0, 0}};
  l.UpperColumns = {{2, 0}};
  return l;
}

// Gives the change flag together with the written bytes, so a test can check that the flag and the
// content agree.
std::pair<bool, std::string> Remap(const std::string& bytes, const TStrokeList& log) {
  TMemoryStream src(bytes), dst;
  const bool changed = RemapLayoutStream(src, dst, log);
  return {changed, dst.TakeData()};
}

TLayoutContents ReadModel(const std::string& bytes) {
  TLayoutReadOptions o;
  o.Fields = &Items();
  o.CallOwnPrint = false;
  TLayoutContents l;
  TMemoryStream m(bytes);
  EXPECT_TRUE(ReadLayoutStream(m, l, o));
  return l;
}

}  // namespace

TEST(LayoutRemap, RenumbersDetailColumnsTotalsAndMaps) {
  // Field 2 is moved twice. The first move, to 4, counts, and the later move from 2 to 1 has no
  // effect, since the field is no longer at 2. In the title formula the same move turns C into E.
  const auto [changed, out] = Remap(Written(RemapSample("=TITLE(!C0)")), Log({{2, 4}, {2, 1}}));
  EXPECT_TRUE(changed);
  const TLayoutContents l = ReadModel(out);
  EXPECT_EQ(l.FindCell(11, 2)->Text, "[" + SJ("金額") + "]");
  EXPECT_EQ(l.FindCell(11, 1)->Text, "[" + SJ("品名") + "]");
  EXPECT_EQ(l.FindCell(1, 1)->Text, "=TITLE(!E0)");
  EXPECT_EQ(l.PageTotalCol, 4);
  // The sheet total is on field 0, which no move touches, so it must keep its value while the page
  // total goes from 2 to 4.
  EXPECT_EQ(l.SheetTotalCol, 0);
  EXPECT_EQ(l.PageTotalTitle, SJ("頁計"));
  EXPECT_EQ(l.InputOrders, (std::vector<TLayoutMapEntry>{{0, 0}, {4, 1}}));
  EXPECT_EQ(l.UpperColumns, (std::vector<TLayoutMapEntry>{{4, 0}}));
  const auto tags = Tags(out);
  // The stored base style is not carried over into the changed copy, while the opening record 9
  // and closing record 10 are still in place.
  EXPECT_EQ(std::count(tags.begin(), tags.end(), ltBaseStyle), 0);
  EXPECT_EQ(tags.front(), 9);
  EXPECT_EQ(tags.back(), 10);
  // The base style was there before: the copy drops it.
  const auto before = Tags(Written(RemapSample("=TITLE(!C0)")));
  EXPECT_EQ(std::count(before.begin(), before.end(), ltBaseStyle), 1);
}

TEST(LayoutRemap, TitleFormulaTexts) {
  struct Case {
    std::string text;
    std::vector<std::pair<int, int>> log;
    std::string want;
    bool changed;
  };
  // Column letters count from A as 0, so BA is 52 and moving it to 26 gives AA. A destination of
  // -1 or 70 has no column and is written as ZZ. The function name is matched in any case and
  // written back in capitals. A formula cut off before its column stays as it is.
  const Case cases[] = {
      {"=TITLE(!C0)abc", {{2, 4}}, "=TITLE(!E0)", true},
      {"=TITLE(!C0)abc", {{5, 6}}, "=TITLE(!C0)", false},  // rebuilt, the rest lost, no change
      {"=TITLE(!C0)", {{2, -1}}, "=TITLE(!ZZ0)", true},
      {"=TITLE(!C0)", {{2, 70}}, "=TITLE(!ZZ0)", true},
      {"=TITLE(!BA0)", {{52, 26}}, "=TITLE(!AA0)", true},
      {"=title(!B0)", {{1, 3}}, "=TITLE(!D0)", true},
      {"=TITLE(!", {{2, 4}}, "=TITLE(!", false},
      {"Plain text", {{2, 4}}, "Plain text", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    TLayoutContents l;
    PutText(l, 1, 1, k.text);
    TStrokeList log;
    for (const auto& [src, des] : k.log) log.Add(6, src, des, 1);
    const auto [changed, out] = Remap(Written(l), log);
    // The flag follows column moves and not text differences: in the second case the trailing
    // "abc" disappears, yet the result still counts as unchanged.
    EXPECT_EQ(changed, k.changed);
    EXPECT_EQ(ReadModel(out).FindCell(1, 1)->Text, k.want);
  }
}

TEST(LayoutRemap, UnchangedCopyIsTheSameLayout) {
  const TLayoutContents sample = RemapSample("Heading");
  const auto [changed, out] = Remap(Written(sample), Log({{7, 8}}));
  EXPECT_FALSE(changed);
  // The sample uses fields 0 and 2, so a move from 7 to 8 touches nothing. The comparison is
  // between models, so the copy does not have to match byte for byte.
  EXPECT_EQ(ReadModel(out), ReadModel(Written(sample)));
}

TEST(LayoutRemap, FileIsReplacedOnlyWhenSomethingChanged) {
  testsupport::TempDir dir;
  const std::string original = Written(RemapSample("=TITLE(!C0)"));
  const auto file = dir / "A.VQM";
  const auto temp = dir / "VQVTEMP.TMP";
  testsupport::WriteFile(file, original);

  // The move from 9 to 10 concerns no field of this layout. The file must keep its exact bytes,
  // and the temporary copy must be gone afterwards.
  EXPECT_EQ(RemapLayoutFile(file, temp, Log({{9, 10}})), TRemapResult::Unchanged);
  EXPECT_EQ(testsupport::ReadFile(file), original);
  EXPECT_FALSE(std::filesystem::exists(temp));

  // Here the copy takes the place of the original: field 2 becomes field 3, and again no temporary
  // file is left behind.
  EXPECT_EQ(RemapLayoutFile(file, temp, Log({{2, 3}})), TRemapResult::Changed);
  EXPECT_EQ(ReadModel(testsupport::ReadFile(file)).FindCell(11, 2)->Text, "[" + SJ("単価") + "]");
  EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST(LayoutRemap, FailureIsReportedAndTheFileStays) {
  testsupport::TempDir dir;
  const std::string good = Written(RemapSample("=TITLE(!C0)"));
  const auto temp = dir / "VQVTEMP.TMP";
  struct Case {
    const char* what;
    std::string content;  // empty: no file
    std::filesystem::path temp;
  };
  // In the first two cases the damage comes after detail records that the move already affects, so
  // a change has been made before the error is met. That change must not reach the file. The last
  // case fails because the folder for the temporary file does not exist.
  const Case cases[] = {
      {"cut after a changed record", good.substr(0, good.size() - 20), temp},
      {"record of the wrong length", Framed(Record(ltDetailColumn, U16s({11, 1, 2})) + Record(ltMerge, U16s({1}))),
       temp},
      {"missing file", "", temp},
      {"temporary file cannot be made", good, dir / "nowhere" / "VQVTEMP.TMP"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const auto file = dir / "B.VQM";
    // All cases share one file name, so the file from the case before has to go. Otherwise the
    // missing-file case would find one.
    std::filesystem::remove(file);
    if (!k.content.empty()) testsupport::WriteFile(file, k.content);
    std::string error;
    EXPECT_EQ(RemapLayoutFile(file, k.temp, Log({{2, 4}}), &error), TRemapResult::Failed);
    EXPECT_FALSE(error.empty());
    if (!k.content.empty()) {
      EXPECT_EQ(testsupport::ReadFile(file), k.content);
    }
    EXPECT_FALSE(std::filesystem::exists(k.temp));
  }
}
