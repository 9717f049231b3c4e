// Rows and columns inserted, deleted, cleared and moved, their undo steps, and the sizes.
#include "foundation/UndoRedoCtrl.h"
#include "platform/MessageService.h"
#include "sheet/SSheet.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Turns a sheet into the bytes WriteSheetStream produces, so two states can be compared with one
// string comparison. The tests take such a snapshot before an operation and expect the same bytes
// after a refusal or an undo. Equality covers only what the stream holds, so results and undo
// kinds are checked separately.
std::string SheetBytes(const TSpreadSheet& s) {
  vela::TMemoryStream m;
  s.WriteSheetStream(m);
  return m.TakeData();
}

// Data starts at (3, 3) = A1. Column C sums the row's A and B; row 4 doubles A2; row 6 sums C1:C2.
// A merged block, a row height, a column width and column settings come along.
class RowOps : public ::testing::Test {
 protected:
  // The undo controller and tracking are connected before any data goes in, so the sheet is filled
  // under the same conditions the tests later work in. The computed results are C1 = 1 + 2 = 3, C2
  // = 10 * 2 = 20 and C4 = 3 + 20 = 23; many expected values below derive from these.
  RowOps() {
    sheet.SetColCount(10);
    sheet.SetRowCount(20);
    undo.SetUndoFileName(dir / "undo.dat");
    undo.SetUndoRedoObject(&shared);
    sheet.SetUndoRedoCtrl(&undo);
    sheet.SetTracking(true);
    // A stroke is kept as {action, source, destination, count}, while the partner-sheet callback
    // below puts its action last. A comparison of the two has to reorder the numbers.
    sheet.OnStrokeStore = [this](TSpreadSheet*, int a, int s, int d, int n) { strokes.push_back({a, s, d, n}); };
    sheet.OnAcceptTabAction = [this](TSpreadSheet*, int s, int d, int n, TRowColAction a) {
      accepted.push_back({s, d, n, a});
    };
    Put(3, 3, "1");
    Put(3, 4, "2");
    Put(3, 5, "=A1+B1");
    Put(4, 3, "10");
    Put(4, 5, "=A2*2");
    Put(6, 5, "=SUM(C1:C2)");
    Put(7, 6, "text");
    sheet.Merges().Add({5, 8, 6, 9, 0});
    // The sizes differ from the 600 high rows and 2000 wide columns found elsewhere in the sheet,
    // so an undo that fell back to default sizes would show up in the byte comparison.
    sheet.StoreRowMmmHeight(5, 800, false);
    sheet.StoreColMmmWidth(4, 3000, false);
    sheet.ForceColumn(6).StyleIndex = 2;
    sheet.RecalcAll();
    // Filling the sheet modified it. The mark is cleared last so that a later check of Modified
    // proves something about the operation under test.
    sheet.SetModified(false);
  }
  // Takes the row before the column. The assertion sits in a helper because a fatal GoogleTest
  // assertion cannot be used directly in a constructor; on failure it leaves only this helper, and
  // the caller goes on.
  void Put(int r, int c, const std::string& text) { ASSERT_TRUE(sheet.InputCellText(r, c, text, true)); }
  double Value(int r, int c) { return static_cast<double>(sheet.GetCell(r, c)->Value); }
  // Members are destroyed in reverse order: the sheet goes before the undo controller and the
  // shared object whose addresses were handed out, and the directory with undo.dat goes last of
  // these.
  testsupport::TempDir dir;
  TUndoRedoObject shared;
  TUndoRedoCtrl undo;
  TSpreadSheet sheet;
  std::vector<std::array<int, 4>> strokes;
  std::vector<std::array<int, 4>> accepted;
  vela::ScriptedMessages messages;
};

// One row of the operation table: the call, and what it must leave in the undo controller, in the
// stroke callback and in selected cells.
struct OpCase {
  const char* name;
  std::function<void(TSpreadSheet&)> run;
  int kind;  // undo step kind
  std::array<int, 4> stroke;
  std::vector<std::tuple<int, int, const char*, double>> cells;  // row, col, input text, value
};

// The cases share one sheet, and each starts from the state the previous undo restored. A case
// that does not undo properly therefore makes the following ones fail as well, so look at the
// first failing trace.
TEST_F(RowOps, EachOperationAdjustsTheSheetAndItsUndoRestoresEveryByte) {
  // Grid row r is formula row r - 2 and grid column 3 is A. Inserting two rows at 4 pushes A2 to
  // A4, so "=A2*2" becomes "=A4*2" and SUM(C1:C2) stretches to C1:C4, still 23. Deleting row 4
  // shrinks the sum to C1, which is 3, whereas clearing it keeps C1:C2 and only the value drops to
  // 3. Moving row 4 to 7 turns A2 into A5 and pulls the rows between up by one.
  const std::vector<OpCase> cases = {
      {"insert rows", [](TSpreadSheet& s) { s.InsertRows(4, 2); }, 3, {saRowsInserted, 4, 0, 2},
       {{3, 5, "=A1+B1", 3}, {6, 5, "=A4*2", 20}, {8, 5, "=SUM(C1:C4)", 23}, {9, 6, "text", 0}}},
      {"delete rows", [](TSpreadSheet& s) { s.DeleteRows(4, 1); }, 4, {saRowsDeleted, 4, 0, 1},
       {{3, 5, "=A1+B1", 3}, {5, 5, "=SUM(C1)", 3}, {6, 6, "text", 0}}},
      {"clear rows", [](TSpreadSheet& s) { s.ClearRows(4, 1); }, 3, {saRowsCleared, 4, 0, 1},
       {{4, 5, "", 0}, {6, 5, "=SUM(C1:C2)", 3}}},
      {"move rows down", [](TSpreadSheet& s) { s.RecordsMoved(4, 7, 1); }, 5, {saRowsMoved, 4, 7, 1},
       {{7, 5, "=A5*2", 20}, {6, 6, "text", 0}, {5, 5, "=SUM(C1)", 3}}},
      {"insert columns", [](TSpreadSheet& s) { s.InsertColumns(4, 1); }, 3, {saColsInserted, 4, 0, 1},
       {{3, 6, "=A1+C1", 3}, {3, 5, "2", 2}, {4, 6, "=A2*2", 20}, {6, 6, "=SUM(D1:D2)", 23}}},
      {"delete columns", [](TSpreadSheet& s) { s.DeleteColumns(3, 1); }, 3, {saColsDeleted, 3, 0, 1},
       {{3, 3, "2", 2}, {6, 4, "=SUM(B1:B2)", 0}}},
      {"clear columns", [](TSpreadSheet& s) { s.ClearColumns(3, 1); }, 3, {saColsCleared, 3, 0, 1},
       {{3, 5, "=A1+B1", 2}, {4, 5, "=A2*2", 0}}},
      {"move columns", [](TSpreadSheet& s) { s.ColumnsMoved(3, 4, 1); }, 3, {saColsMoved, 3, 4, 1},
       {{3, 3, "2", 2}, {3, 4, "1", 1}, {3, 5, "=B1+A1", 3}}},
  };
  const std::string before = SheetBytes(sheet);
  for (const OpCase& c : cases) {
    SCOPED_TRACE(c.name);
    strokes.clear();
    accepted.clear();
    c.run(sheet);
    EXPECT_EQ(undo.Kind(), c.kind);
    // Exactly one stroke per operation; the size is asserted first because the next line reads
    // element 0.
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0], c.stroke);
    // Clearing tells no partner sheet; the others tell it what the stroke says.
    const bool clear = c.stroke[0] == saRowsCleared || c.stroke[0] == saColsCleared;
    // The index is the stroke's action, with an unused entry at 0. The table has no entries for
    // the clearing actions, so it may be read only in the branch that excludes them.
    static constexpr int kActionOfStroke[] = {0, acROWADD, acCOLADD, acROWDEL, acCOLDEL, acROWMOVE, acCOLMOVE};  // by TSheetAction
    if (clear) {
      EXPECT_TRUE(accepted.empty());
    } else {
      ASSERT_EQ(accepted.size(), 1u);
      EXPECT_EQ(accepted[0], (std::array<int, 4>{c.stroke[1], c.stroke[2], c.stroke[3], kActionOfStroke[c.stroke[0]]}));
    }
    for (const auto& [r, col, text, value] : c.cells) {
      EXPECT_EQ(sheet.GetCellInputText(r, col), text) << r << "," << col;
      EXPECT_DOUBLE_EQ(Value(r, col), value) << r << "," << col;
    }
    EXPECT_TRUE(sheet.Modified());
    EXPECT_TRUE(sheet.Undo());
    // Undoing uses the step up, which also gives the next case an empty controller to start from.
    EXPECT_EQ(undo.Kind(), ukNone);
    EXPECT_EQ(SheetBytes(sheet), before);
    // The sum is back at 3 + 20, so the undo has to bring back the computed results along with the
    // formula texts.
    EXPECT_DOUBLE_EQ(Value(6, 5), 23);
  }
}

}  // namespace

namespace {

// Little-endian record bytes for the expected undo files.
struct Bytes {
  std::string b;
  // Writes the low byte first and drops anything above 16 bits: 600 is 0x0258 and becomes 58 02.
  // Like the other writers it returns the object, so a record can be chained in field order.
  Bytes& u16(int v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
    return *this;
  }
  // Low half first, then the high half. Masking after the shift keeps negative values right: -1
  // gives four FF bytes.
  Bytes& i32(std::int32_t v) { return u16(v & 0xFFFF).u16((v >> 16) & 0xFFFF); }
  Bytes& u8(int v) {
    b += static_cast<char>(v);
    return *this;
  }
  // The attributes of a normal row of a record sheet: no record id, no rate, no link.
  Bytes& row(int r) {
    // Each record starts with its number and the size of what follows. Here the 22 bytes are 2 for
    // the row, 4 for the first -1, 1 for the type, 1 for the flags, 10 zero bytes and 4 for the
    // last -1. A changed field needs a changed size.
    u16(1599).u16(22).u16(r).i32(-1).u8(rtNormal).u8(0);
    b.append(10, '\0');
    return i32(-1);
  }
  // A 16-bit length followed by the bytes, without a terminator, so a text adds 2 + its size to a
  // record.
  Bytes& text(const std::string& t) {
    u16(static_cast<int>(t.size()));
    b += t;
    return *this;
  }
};

// Compares undo.dat byte for byte after four structure operations on a small sheet. An undo stands
// between the operations, so each snapshot describes the same three cells: 1 in A1, "=A1*2" in A2
// and x in B2.
TEST_F(RowOps, TheUndoFileOfAStructureStepHoldsTheSnapshotRecords) {
  TSpreadSheet small;
  small.SetColCount(6);
  small.SetRowCount(8);
  small.SetUndoRedoCtrl(&undo);
  small.SetTracking(true);
  ASSERT_EQ(small.GridDrawMode(), 1);
  ASSERT_TRUE(small.InputCellText(3, 3, "1", true));
  ASSERT_TRUE(small.InputCellText(4, 3, "=A1*2", true));
  ASSERT_TRUE(small.InputCellText(4, 4, "x", true));
  // The change marks are part of the cell records, so they are taken from the live cells rather
  // than written as constants, and before the insert because the file describes the sheet as it
  // was then.
  const std::uint8_t marks3 = small.GetCell(3, 3)->Changed, marks4 = small.GetCell(4, 3)->Changed;

  ASSERT_TRUE(small.InsertRows(4, 1));
  Bytes want;
  want.u16(9).u16(0);
  // Inserting at row 4 of eight rows stores a height for each row from 4 to 7, even the empty
  // ones. Only row 4 holds cells, so only it gets a row record; row 3 lies above the insertion and
  // is left out.
  for (int r = 4; r <= 7; ++r) want.u16(1579).u16(6).u16(r).i32(600);
  // A cell record is 13 bytes of fixed fields plus the 2-byte text length, hence 15 + the text
  // size: 20 for "=A1*2" and 16 for "x".
  want.row(4).u16(1615).u16(15 + 5).u16(4).u16(3).i32(0).u16(0).u8(cvFormulaNumber).u8(0).u8(marks4).text("=A1*2");
  // The record names row 4, where the cell stood before the insert, while its marks are read from
  // row 5, where the cell is now.
  want.u16(1615).u16(15 + 1).u16(4).u16(4).i32(0).u16(0).u8(cvText).u8(0).u8(small.GetCell(5, 4)->Changed).text("x");
  want.u16(10).u16(0);
  EXPECT_EQ(testsupport::ReadFile(dir / "undo.dat"), want.b);

  // Columns: widths, column settings, every row inside, nothing outside.
  small.Undo();
  ASSERT_EQ(small.GetCellInputText(4, 3), "=A1*2");
  const std::uint8_t marksText = small.GetCell(4, 4)->Changed;
  small.ClearColumns(4, 1);
  Bytes cols;
  cols.u16(9).u16(0);
  // Although only column 4 is cleared, both settings records are expected for each data column, 3
  // to 5. Row 3 and the cells of column 3 are in the snapshot too, since a column operation can
  // affect formulas in other rows and columns.
  for (int c = 3; c <= 5; ++c) cols.u16(1585).u16(6).u16(c).i32(0).u16(1586).u16(4).u16(c).u16(0);
  cols.row(3).u16(1615).u16(16).u16(3).u16(3).i32(0).u16(0).u8(cvNumber).u8(0).u8(marks3).text("1");
  cols.row(4).u16(1615).u16(20).u16(4).u16(3).i32(0).u16(0).u8(cvFormulaNumber).u8(0).u8(marks4).text("=A1*2");
  cols.u16(1615).u16(16).u16(4).u16(4).i32(0).u16(0).u8(cvText).u8(0).u8(marksText).text("x");
  cols.u16(10).u16(0);
  EXPECT_EQ(testsupport::ReadFile(dir / "undo.dat"), cols.b);

  // Inserted columns: the widths come first, and the record sheet's rows with every cell.
  small.Undo();
  ASSERT_EQ(small.GetCellInputText(4, 4), "x");
  small.DeleteRows(3, 1);
  Bytes del;
  del.u16(9).u16(0);
  // Deleting from row 3 stores five heights, rows 3 to 7. Each record takes 10 bytes: 2 for its
  // number, 2 for its size, 2 for the row and 4 for the height. The slice further down relies on
  // that.
  for (int r = 3; r <= 7; ++r) del.u16(1579).u16(6).u16(r).i32(600);
  del.row(3).u16(1615).u16(16).u16(3).u16(3).i32(0).u16(0).u8(cvNumber).u8(0).u8(marks3).text("1");
  del.row(4).u16(1615).u16(20).u16(4).u16(3).i32(0).u16(0).u8(cvFormulaNumber).u8(0).u8(marks4).text("=A1*2");
  del.u16(1615).u16(16).u16(4).u16(4).i32(0).u16(0).u8(cvText).u8(0).u8(marksText).text("x");
  del.u16(10).u16(0);
  EXPECT_EQ(undo.Kind(), ukRowsDeleted);
  EXPECT_EQ(testsupport::ReadFile(dir / "undo.dat"), del.b);
  small.Undo();
  small.InsertColumns(3, 1);
  Bytes ins;
  ins.u16(9).u16(0);
  for (int c = 3; c <= 5; ++c) ins.u16(1578).u16(6).u16(c).i32(2000);
  for (int c = 3; c <= 5; ++c) ins.u16(1585).u16(6).u16(c).i32(0).u16(1586).u16(4).u16(c).u16(0);
  // Reuses the row and cell records of the previous file. The slice skips the 4-byte opening
  // record and the five 10-byte heights (54 bytes) and leaves off the 4-byte closing record, which
  // is appended again on the next line.
  ins.b += del.b.substr(4 + 5 * 10, del.b.size() - 4 - 5 * 10 - 4);
  ins.u16(10).u16(0);
  EXPECT_EQ(testsupport::ReadFile(dir / "undo.dat"), ins.b);
}

}  // namespace

namespace {

// Column 9 is the last of ten, so inserting one column at 4 would push "edge" off the sheet. After
// No there must be no trace of the attempt: no changed byte, no undo step, no stroke and no word
// to a partner sheet.
TEST_F(RowOps, AnInsertThatPushesCellsOffAsksAndNoLeavesEverythingAlone) {
  Put(3, 9, "edge");
  const std::string before = SheetBytes(sheet);
  // The answer has to be set before the call, because the question comes up inside it.
  messages.Answer(vela::mrNo);
  sheet.InsertColumns(4, 1);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "一部のデータが失われます。よろしいですか？");
  EXPECT_EQ(messages.Shown()[0].type, vela::mtConfirmation);
  EXPECT_EQ(SheetBytes(sheet), before);
  EXPECT_EQ(undo.Kind(), ukNone);
  EXPECT_TRUE(strokes.empty());
  EXPECT_TRUE(accepted.empty());
}

// A replay asks nothing and keeps the sheet's width: what passes the right edge goes, as the
// definition it belonged to went.
TEST_F(RowOps, AReplayedColumnInsertAsksNothingAndDropsWhatPassesTheRightEdge) {
  Put(3, 9, "edge");
  sheet.SetReplaying(true);
  sheet.InsertColumns(4, 1);
  sheet.SetReplaying(false);
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_EQ(sheet.ColCount(), 10);
  // The text at the right edge is gone and the empty column 8 has moved into its place. In the
  // same row C1 has moved to column 6 and its B1 has become C1.
  EXPECT_EQ(sheet.GetCellKind(3, 9), cvEmpty);
  EXPECT_EQ(sheet.GetCellInputText(3, 6), "=A1+C1");
}

// A failed structure undo must be all or nothing: it returns false and the sheet keeps the bytes
// it had after the deletion, with no half-restored rows.
TEST_F(RowOps, AStructureUndoThatCannotBeReadLeavesTheRowsAndSaysSo) {
  sheet.DeleteRows(4, 1);
  const std::string after = SheetBytes(sheet);
  // The step's file is cut short inside its records.
  std::string file = testsupport::ReadFile(dir / "undo.dat");
  // The closing record takes 4 bytes, so cutting 12 also removes 8 bytes of the record before it.
  file.resize(file.size() - 12);
  testsupport::WriteFile(dir / "undo.dat", file);
  testsupport::CapturedLog log;
  EXPECT_FALSE(sheet.Undo());
  EXPECT_EQ(SheetBytes(sheet), after);
  EXPECT_EQ(sheet.GetCellInputText(5, 5), "=SUM(C1)");
}

TEST_F(RowOps, AMovedFormulaThatGrowsTooLongIsKeptCutAsABrokenReference) {
  // The loop stops at 2046 characters, which is 682 references of three characters, because one
  // more would pass 2047. Moving the row to 12 makes each A1 an A10, one character longer, so the
  // rewritten formula would need 2728 characters.
  std::string text = "=A1";
  while (text.size() + 3 <= 2047) text += "+A1";
  Put(3, 6, text);
  sheet.RecordsMoved(3, 12, 1);
  const TssCellView cell = sheet.GetCell(12, 6);
  EXPECT_EQ(cell->Kind, cvRef);
  EXPECT_LE(cell->GetEntryText().size(), 2047u);
  // The leading apostrophe marks the entry as kept text, and the references in it are already the
  // moved ones.
  EXPECT_EQ(cell->GetEntryText().substr(0, 9), "'=A10+A10");
  // The sheet file and the undo step keep it whole.
  TSpreadSheet copy;
  copy.SetColCount(10);
  copy.SetRowCount(20);
  vela::TMemoryStream m(SheetBytes(sheet));
  ASSERT_TRUE(copy.ReadSheetStream(m));
  EXPECT_EQ(copy.GetCell(12, 6)->GetEntryText(), cell->GetEntryText());
  EXPECT_TRUE(sheet.Undo());
  EXPECT_EQ(sheet.GetCellInputText(3, 6), text);
}

// Rectangles are {left, top, right, bottom}. A hidden row or column keeps its size with a negative
// sign, which is how showing it again can bring back the original size.
TEST_F(RowOps, SizesHidingAndShowingAreUndoneAndOneColumnStaysVisible) {
  const std::string before = SheetBytes(sheet);
  sheet.SetColsWidth({3, 0, 5, 19}, 2500);
  EXPECT_EQ(sheet.GetColMmmWidth(3), 2500);
  EXPECT_EQ(undo.Kind(), ukRange);
  EXPECT_TRUE(sheet.Undo());
  EXPECT_EQ(SheetBytes(sheet), before);

  // The range covers each data column, but the last one keeps its 2000 so that something stays
  // visible, and the current cell moves there because its own column is hidden.
  sheet.HideColumns({3, 0, 9, 19});
  for (int c = 3; c < 9; ++c) EXPECT_LT(sheet.GetColMmmWidth(c), 0) << c;
  EXPECT_EQ(sheet.GetColMmmWidth(9), 2000);
  EXPECT_EQ(sheet.CurrentCell().Left, 9);
  sheet.ShowColumns({5, 0, 5, 19});
  // The hidden first columns come back with the range; those between it and 9 stay hidden.
  for (int c = 3; c <= 5; ++c) EXPECT_GT(sheet.GetColMmmWidth(c), 0) << c;
  for (int c = 6; c <= 8; ++c) EXPECT_LT(sheet.GetColMmmWidth(c), 0) << c;
  EXPECT_EQ(sheet.GetColMmmWidth(4), 3000);
  sheet.ShowColumns({6, 0, 8, 19});

  sheet.HideRows({0, 4, 9, 5});
  EXPECT_EQ(sheet.GetRowMmmHeight(5), -800);
  EXPECT_FALSE(sheet.RecordVisible(4));
  EXPECT_TRUE(sheet.Undo());
  EXPECT_EQ(sheet.GetRowMmmHeight(5), 800);
  EXPECT_TRUE(sheet.RecordVisible(4));

  sheet.SetRowsHeight({0, 3, 9, 4}, 900);
  EXPECT_EQ(sheet.GetRowMmmHeight(4), 900);
  EXPECT_TRUE(sheet.Undo());
  // The widths are put back by two ordinary changes instead of an undo: 2000 for all data columns,
  // then 3000 for column 4. The bytes must match all the same.
  sheet.SetColsWidth({3, 0, 9, 19}, 2000);
  sheet.SetColsWidth({4, 0, 4, 19}, 3000);
  EXPECT_EQ(SheetBytes(sheet), before);
  // Nothing to change: no step.
  sheet.SetRowsHeight({0, 3, 9, 4}, 600);
  EXPECT_EQ(undo.Kind(), ukNone);
}

TEST_F(RowOps, RefusedMovesChangeNothing) {
  const std::string before = SheetBytes(sheet);
  struct Case {
    int from, to, count;
  };
  // In order: a target inside the moved block 5 to 7, a move onto itself, a target beyond both the
  // 20 rows and the 10 columns, and a count of zero.
  for (const Case& c : std::vector<Case>{{5, 6, 3}, {5, 5, 1}, {4, 30, 1}, {4, 5, 0}}) {
    sheet.RecordsMoved(c.from, c.to, c.count);
    sheet.ColumnsMoved(c.from, c.to, c.count);
  }
  EXPECT_EQ(SheetBytes(sheet), before);
  EXPECT_TRUE(strokes.empty());
  messages.Answer(vela::mrNo);
  // This move is possible, so it gets as far as the question. The single message counted below
  // also shows that the impossible moves were turned down without asking.
  sheet.RecordsMoved(4, 7, 1);
  EXPECT_EQ(SheetBytes(sheet), before);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "行を移動します。よろしいですか？");
}

}  // namespace

namespace {

TEST_F(RowOps, TheDeleteKeyClearsTheSelectedValuesAsOneUndoStep) {
  const std::string before = SheetBytes(sheet);
  std::vector<int> changes;
  sheet.OnInputChange = [&](TSpreadSheet*, int, int, std::uint16_t key, const std::string&) { changes.push_back(key); };
  sheet.SetCurrentCell(3, 3, false, true);
  // The last argument decides between starting a new selection and extending the current one: true
  // put the anchor at (3, 3), false stretches the selection to column 5, row 4.
  sheet.SetCurrentCell(5, 4, false, false);
  ASSERT_EQ(sheet.GetSelection(), (TGridRect{3, 3, 5, 4}));
  sheet.DeleteKeyPressed();
  EXPECT_EQ(sheet.GetCellInputText(3, 3), "");
  EXPECT_EQ(sheet.GetCellInputText(4, 5), "");
  EXPECT_DOUBLE_EQ(Value(6, 5), 0);
  EXPECT_EQ(undo.Kind(), ukRange);
  // Six cells are cleared but the input callback comes once, with the key code 46. The sum is 0
  // because both C1 and C2 were in the selection.
  EXPECT_EQ(changes, std::vector<int>{46});
  EXPECT_TRUE(sheet.Undo());
  EXPECT_EQ(SheetBytes(sheet), before);
  EXPECT_DOUBLE_EQ(Value(6, 5), 23);

  // OnUpdateCells refuses: nothing goes.
  sheet.OnUpdateCells = [](TSpreadSheet*, int, int, const std::string& v, int key, bool& status) {
    if (key == ucDelete) status = false;
    return v;
  };
  sheet.DeleteKeyPressed();
  EXPECT_EQ(SheetBytes(sheet), before);
  EXPECT_EQ(undo.Kind(), ukNone);
}

}  // namespace

namespace {

// Row 19 is the last of 20. The return value tells a refused insert from one carried out, and the
// same insert is tried with both answers.
TEST_F(RowOps, RowsPushedOffTheBottomAreLostOnlyAfterYesAndComeBackWithUndo) {
  Put(19, 3, "last");
  const std::string before = SheetBytes(sheet);
  messages.Answer(vela::mrNo);
  EXPECT_FALSE(sheet.InsertRows(4, 1));
  EXPECT_EQ(SheetBytes(sheet), before);
  messages.Answer(vela::mrYes);
  ASSERT_TRUE(sheet.InsertRows(4, 1));
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_EQ(messages.Texts()[1], "一部のデータが失われます。よろしいですか？");
  // An insert that loses rows gets its own step kind, unlike the plain insert in the operation
  // table, and its undo must bring back the lost "last" row too.
  EXPECT_EQ(undo.Kind(), ukStructureLast);
  EXPECT_EQ(sheet.GetCellInputText(19, 3), "");
  EXPECT_EQ(sheet.GetCellInputText(7, 5), "=SUM(C1:C3)");
  EXPECT_TRUE(sheet.Undo());
  EXPECT_EQ(SheetBytes(sheet), before);
}

}  // namespace
