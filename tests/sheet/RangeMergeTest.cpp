// Merging and unmerging cells, and the data cells a grid rectangle shows.
#include "foundation/LayoutCtrl.h"
#include "foundation/UndoRedoCtrl.h"
#include "platform/MessageService.h"
#include "sheet/SSheet.h"
#include "sheet/SSheetFileRecords.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tests compare these bytes before an edit and after its undo, so one equality check covers
// everything WriteSheetStream writes, merges and cells alike, without naming each cell.
std::string SheetBytes(const TSpreadSheet& s) {
  vela::TMemoryStream m;
  s.WriteSheetStream(m);
  return m.TakeData();
}

// Returns copies, so a list taken now does not change when the sheet's own merges do.
std::vector<TCellMergeItem> MergeList(const TSpreadSheet& s) {
  std::vector<TCellMergeItem> out;
  for (int i = 0; i < s.Merges().Count(); ++i) out.push_back(*s.Merges().GetItem(i));
  return out;
}

bool Same(const TCellMergeItem& a, const TCellMergeItem& b) { return a.SameRect(b); }

// Data starts at (3, 3) = A1. A4 sums A1:B2, so emptying cells shows in it; block E6:F7 is
// merged. Rects are (left col, top row, right col, bottom row).
class RangeMerge : public ::testing::Test {
 protected:
  RangeMerge() {
    // Indexes run from 0 to 119, so column or row 120 is already outside the grid; the refusal
    // cases depend on this size.
    sheet.SetColCount(120);
    sheet.SetRowCount(120);
    undo.SetUndoFileName(dir / "undo.dat");
    undo.SetUndoRedoObject(&shared);
    sheet.SetUndoRedoCtrl(&undo);
    sheet.SetTracking(true);
    Put(3, 3, "1");
    Put(3, 4, "2");
    // Put takes row before column, the reverse of the merge rects: (4, 3) is A2, and its value is
    // B1 * 3 = 2 * 3 = 6.
    Put(4, 3, "=B1*3");
    Put(4, 4, "text");
    Put(6, 3, "=SUM(A1:B2)");
    // Added straight to the list, not through MergeCells, so the starting block leaves no merge
    // step for Undo to take back.
    sheet.Merges().Add({7, 8, 8, 9, 0});
    sheet.RecalcAll();
    // Cleared last, since the setup itself edits the sheet; a later Modified() then tells of the
    // tested call alone.
    sheet.SetModified(false);
  }
  // ASSERT_TRUE needs a function returning void, which a constructor is not. A failure leaves only
  // Put, and the test goes on.
  void Put(int r, int c, const std::string& text) { ASSERT_TRUE(sheet.InputCellText(r, c, text, true)); }
  double Value(int r, int c) { return static_cast<double>(sheet.GetCell(r, c)->Value); }
  // Members are destroyed in reverse order: the sheet goes before the undo controller it points
  // to, and the directory goes last, after the controller whose file lies in it.
  testsupport::TempDir dir;
  TUndoRedoObject shared;
  TUndoRedoCtrl undo;
  TSpreadSheet sheet;
  vela::ScriptedMessages messages;
};

TEST_F(RangeMerge, MergingOverDataKeepsTheTopLeftCellAndUndoRestoresEveryByte) {
  const std::string before = SheetBytes(sheet);
  // A1 + B1 + A2, while the text in B2 adds 0. After the merge only A1 counts, so the same formula
  // gives 1.
  ASSERT_EQ(Value(6, 3), 1 + 2 + 6);
  // The last argument asks for an undo step; with false the merge is made but the previous step
  // stays the one to undo.
  ASSERT_TRUE(sheet.MergeCells({3, 3, 4, 4}, false, true));

  ASSERT_EQ(sheet.Merges().Count(), 2);
  EXPECT_TRUE(sheet.Merges().HasRect({3, 3, 4, 4, 0}));
  EXPECT_EQ(sheet.GetCellInputText(3, 3), "1");
  for (auto [r, c] : {std::pair{3, 4}, {4, 3}, {4, 4}}) EXPECT_EQ(sheet.GetCellKind(r, c), cvEmpty) << r << "," << c;
  // The emptied cells no longer count in what reads them.
  EXPECT_DOUBLE_EQ(Value(6, 3), 1);
  EXPECT_TRUE(sheet.Modified());
  EXPECT_EQ(undo.Kind(), ukRange);

  EXPECT_TRUE(sheet.Undo());
  EXPECT_EQ(SheetBytes(sheet), before);
  EXPECT_EQ(sheet.GetCellInputText(4, 3), "=B1*3");
  EXPECT_DOUBLE_EQ(Value(4, 3), 6);
  EXPECT_DOUBLE_EQ(Value(6, 3), 9);
  EXPECT_FALSE(sheet.Merges().HasRect({3, 3, 4, 4, 0}));
}

// Every covered cell but the top-left one is recorded whole, also one that does not exist
// (with the column defaults); undo leaves no cell object where there was none.
TEST_F(RangeMerge, MergingRecordsEveryCoveredCellAlsoOneThatDoesNotExist) {
  Put(12, 12, "5");
  Put(12, 13, "6");
  const std::string before = SheetBytes(sheet);
  ASSERT_TRUE(sheet.MergeCells({12, 12, 13, 13}, false, true));
  std::vector<std::pair<int, int>> merges, cells;
  std::vector<std::string> payloads;
  vela::TFileStream in(dir / "undo.dat", vela::TFileStream::Mode::Read);
  ASSERT_TRUE(ReadFramedPayloads(in, [&](std::uint16_t tag, TMemoryStream& p) {
    if (tag != 1610 && tag != 1615) return true;
    // The two reads run left to right, so a holds the first number of the payload. Tag 1610 starts
    // with column then row, tag 1615 with row then column, hence the swap below.
    const int a = p.ReadU16(), b = p.ReadU16();
    if (tag == 1610) {
      merges.emplace_back(b, a);  // left, top: as (row, column)
    } else {
      cells.emplace_back(a, b);
      // Data() gives the whole payload, including the row and column just read, so the expected
      // bytes start with them.
      payloads.push_back(p.Data());
    }
    return true;
  }));
  // 1610 with the cells themselves, so that undo removes the new merge.
  EXPECT_EQ(merges, (std::vector<std::pair<int, int>>{{12, 12}, {12, 13}, {13, 12}, {13, 13}}));
  // One record fewer than the merges: the top-left cell (12, 12) keeps its content and needs no
  // restoring. The order is row by row, which makes payloads[1] the cell (13, 12).
  EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{12, 13}, {13, 12}, {13, 13}}));
  ASSERT_EQ(payloads.size(), 3u);
  // Row 13, column 12: style 0, rounding 0, empty kind, options, marks and no text.
  EXPECT_EQ(payloads[1], std::string("\x0D\x00\x0C\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 15));

  EXPECT_TRUE(sheet.Undo());
  EXPECT_EQ(SheetBytes(sheet), before);
  EXPECT_EQ(sheet.GetCellInputText(12, 13), "6");
  for (auto [r, c] : {std::pair{13, 12}, {13, 13}}) EXPECT_FALSE(sheet.GetCell(r, c).IsStored()) << r << "," << c;
  EXPECT_EQ(sheet.Merges().Count(), 1);
}

TEST_F(RangeMerge, MergingOverPartOfAMergeRemovesThatWholeMergeAndUndoBringsItBack) {
  Put(8, 7, "kept");  // the old block's top-left, outside the new block
  const std::string before = SheetBytes(sheet);
  // Columns 8-9 and rows 9-10 share just one cell with the old block, column 8 of row 9, and that
  // is enough to remove all of it.
  ASSERT_TRUE(sheet.MergeCells({8, 9, 9, 10}, false, true));
  const std::vector<TCellMergeItem> now = MergeList(sheet);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_TRUE(Same(now[0], {8, 9, 9, 10, 0}));
  EXPECT_EQ(sheet.GetCellInputText(8, 7), "kept");

  EXPECT_TRUE(sheet.Undo());
  EXPECT_EQ(SheetBytes(sheet), before);
  const std::vector<TCellMergeItem> back = MergeList(sheet);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(Same(back[0], {7, 8, 8, 9, 0}));
}

TEST_F(RangeMerge, RefusedRectanglesChangeNothing) {
  // The limit is below 100 on each side: 10 to 108 is 99 columns and passes, 10 to 109 is 100 and
  // is refused. Data starts at index 3, so a rect starting at 2 reaches the fixed area.
  struct Case {
    const char* name;
    TGridRect rect;
    bool merged;
  } cases[] = {
      {"99 x 99", {10, 10, 108, 108}, true},
      {"100 columns", {10, 10, 109, 11}, false},
      {"100 rows", {10, 10, 11, 109}, false},
      {"fixed column", {2, 10, 4, 11}, false},
      {"fixed row", {10, 2, 11, 4}, false},
      {"beyond the grid", {118, 10, 120, 11}, false},
      {"turned round", {12, 10, 10, 11}, false},
      {"one cell no merge covers", {20, 20, 20, 20}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty start. The 99 x 99 block would otherwise still cover (20, 20), and
    // the last case would remove a merge instead of being refused.
    sheet.Merges().Clear();
    undo.Clear(nullptr);
    EXPECT_EQ(sheet.MergeCells(c.rect, false, true), c.merged);
    EXPECT_EQ(sheet.Merges().Count(), c.merged ? 1 : 0);
    EXPECT_EQ(undo.Kind(), c.merged ? ukRange : ukNone);
  }
}

TEST_F(RangeMerge, ASheetWithALayoutControllerMergesNothing) {
  TLayoutCtrl layout;
  sheet.SetLayoutCtrl(&layout);
  EXPECT_FALSE(sheet.MergeCells({3, 3, 4, 4}, false, true));
  EXPECT_FALSE(sheet.UnmergeCells({7, 8, 8, 9}, false, true));
  // Detached before the local controller goes out of scope, as the fixture's sheet outlives it.
  sheet.SetLayoutCtrl(nullptr);
  EXPECT_EQ(sheet.Merges().Count(), 1);
  EXPECT_EQ(sheet.GetCellInputText(4, 4), "text");
}

TEST_F(RangeMerge, MergingOneCellOfABlockRemovesTheBlock) {
  // Succeeds although no merge is added, because the cell is the block's lower right corner; a
  // single cell outside any merge is refused.
  ASSERT_TRUE(sheet.MergeCells({8, 9, 8, 9}, false, true));
  EXPECT_EQ(sheet.Merges().Count(), 0);
  EXPECT_TRUE(sheet.Undo());
  EXPECT_TRUE(sheet.Merges().HasRect({7, 8, 8, 9, 0}));
}

TEST_F(RangeMerge, UnmergingRemovesEveryMergeTouchedAndUndoRestoresThem) {
  sheet.Merges().Add({10, 12, 11, 13, 0});
  sheet.Merges().Add({20, 20, 21, 21, 0});
  const std::string before = SheetBytes(sheet);
  // Nothing merged there: no step, the last one stays.
  ASSERT_TRUE(sheet.MergeCells({30, 30, 31, 31}, false, true));
  EXPECT_FALSE(sheet.UnmergeCells({40, 40, 41, 41}, false, true));
  EXPECT_EQ(undo.Kind(), ukRange);
  // Takes back the merge at (30, 30), so that the sheet matches the bytes in before again.
  ASSERT_TRUE(sheet.Undo());

  // Columns 8-10 and rows 9-12 touch one corner cell of each of the first two blocks, and miss the
  // one at (20, 20).
  ASSERT_TRUE(sheet.UnmergeCells({8, 9, 10, 12}, false, true));
  const std::vector<TCellMergeItem> left = MergeList(sheet);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(Same(left[0], {20, 20, 21, 21, 0}));
  EXPECT_TRUE(sheet.Undo());
  EXPECT_EQ(SheetBytes(sheet), before);
}

TEST_F(RangeMerge, MergingWithoutUndoLeavesTheLastStep) {
  ASSERT_TRUE(sheet.MergeCells({3, 3, 4, 3}, false, true));
  ASSERT_TRUE(sheet.MergeCells({10, 10, 11, 11}, false, false));
  EXPECT_TRUE(sheet.Undo());
  // The step undone was the first merge: B1 is back, the second merge stays.
  EXPECT_EQ(sheet.GetCellInputText(3, 4), "2");
  EXPECT_TRUE(sheet.Merges().HasRect({10, 10, 11, 11, 0}));
}

TEST_F(RangeMerge, RealRangeCountsEachDataCellOnce) {
  struct Case {
    const char* name;
    TGridRect rect;
    bool valid;
    // A merge counts as one cell: columns 6-8 by rows 8-9 hold two plain cells and the block, so
    // 3.
    int count;
    TGridRect range;
  } cases[] = {
      {"plain cells", {3, 3, 5, 4}, true, 6, {3, 3, 5, 4}},
      {"a whole merge", {7, 8, 8, 9}, true, 1, {7, 8, 7, 8}},
      {"a merge and cells beside it", {6, 8, 8, 9}, false, 3, {6, 8, kInvalidRangeCol, kInvalidRangeRow}},
      {"part of a merge", {8, 9, 8, 9}, true, 1, {7, 8, 7, 8}},
      {"the fixed area", {2, 3, 4, 3}, false, 1, {kInvalidRangeCol, kInvalidRangeRow, kInvalidRangeCol, kInvalidRangeRow}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No case expects -1, so a count left unwritten shows up.
    int count = -1;
    TGridRect range;
    EXPECT_EQ(sheet.GetRealRange(c.rect, count, range), c.valid);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(range, c.range);
  }
}

TEST_F(RangeMerge, ReferenceCellAndLayoutColumnNameTheCellThatStandsForACover) {
  TGridRect cover;
  TPoint cell;
  // The clip starts inside the block: its first cell there stands for the block.
  sheet.GetReferenceCell(9, 8, {8, 9, 10, 10}, cover, cell);
  EXPECT_EQ(cover, (TGridRect{7, 8, 8, 9}));
  EXPECT_EQ(cell, (TPoint{7, 8}));
  sheet.GetReferenceCell(8, 7, {7, 8, 10, 10}, cover, cell);
  EXPECT_EQ(cell, (TPoint{7, 8}));
  // A covered cell that is not the block's first one in the clip gives (0, 0), unlike the (-1, -1)
  // for a cell outside the clip or in the fixed rows.
  sheet.GetReferenceCell(9, 8, {7, 8, 10, 10}, cover, cell);
  EXPECT_EQ(cell, (TPoint{0, 0}));
  sheet.GetReferenceCell(8, 7, {20, 20, 21, 21}, cover, cell);
  EXPECT_EQ(cell, (TPoint{-1, -1}));
  sheet.GetReferenceCell(1, 7, {0, 0, 10, 10}, cover, cell);
  EXPECT_EQ(cell, (TPoint{-1, -1}));

  // The column comes back only if it lies within the last two bounds and in the data area: 5 is in
  // 3-9 but not in 6-9, and 1 is a fixed column.
  EXPECT_EQ(sheet.GetLayoutCellColumn(5, 0, 3, 9, cover), 5);
  EXPECT_EQ(sheet.GetLayoutCellColumn(1, 0, 0, 9, cover), -1);
  EXPECT_EQ(sheet.GetLayoutCellColumn(5, 0, 6, 9, cover), -1);
}

}  // namespace
