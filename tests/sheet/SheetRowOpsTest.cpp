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

std::string SheetBytes(const TSpreadSheet& s) {
  vela::TMemoryStream m;
  s.WriteSheetStream(m);
  return m.TakeData();
}

// Data starts at (3, 3) = A1. Column C sums the row's A and B; row 4 doubles A2; row 6 sums C1:C2.
// A merged block, a row height, a column width and column settings come along.
class RowOps : public ::testing::Test {
 protected:
  RowOps() {
    sheet.SetColCount(10);
    sheet.SetRowCount(20);
    undo.SetUndoFileName(dir / "undo.dat");
    undo.SetUndoRedoObject(&shared);
    sheet.SetUndoRedoCtrl(&undo);
    sheet.SetTracking(true);
    sheet.OnStrokeStore = [this](TSpreadSheet*, int a, int s, int d, int n) { strokes.push_back({a, s, d, n}); };
    Put(3, 3, "1");
    Put(3, 4, "2");
    Put(3, 5, "=A1+B1");
    Put(4, 3, "10");
    Put(4, 5, "=A2*2");
    Put(6, 5, "=SUM(C1:C2)");
    Put(7, 6, "text");
    sheet.Merges().Add({5, 8, 6, 9, 0});
    sheet.StoreRowMmmHeight(5, 800, false);
    sheet.StoreColMmmWidth(4, 3000, false);
    sheet.ForceColumn(6).StyleIndex = 2;
    sheet.RecalcAll();
    sheet.SetModified(false);
  }
  void Put(int r, int c, const std::string& text) { ASSERT_TRUE(sheet.InputCellText(r, c, text, true)); }
  double Value(int r, int c) { return static_cast<double>(sheet.GetCell(r, c)->Value); }
  testsupport::TempDir dir;
  TUndoRedoObject shared;
  TUndoRedoCtrl undo;
  TSpreadSheet sheet;
  std::vector<std::array<int, 4>> strokes;
  vela::ScriptedMessages messages;
};

struct OpCase {
  const char* name;
  std::function<void(TSpreadSheet&)> run;
  int kind;  // undo step kind
  std::array<int, 4> stroke;
  std::vector<std::tuple<int, int, const char*, double>> cells;  // row, col, input text, value
};

TEST_F(RowOps, EachOperationAdjustsTheSheetAndItsUndoRestoresEveryByte) {
  const std::vector<OpCase> cases = {
      {"insert rows", [](TSpreadSheet& s) { s.InsertRows(4, 2); }, 3, {1, 4, 0, 2},
       {{3, 5, "=A1+B1", 3}, {6, 5, "=A4*2", 20}, {8, 5, "=SUM(C1:C4)", 23}, {9, 6, "text", 0}}},
      {"delete rows", [](TSpreadSheet& s) { s.DeleteRows(4, 1); }, 4, {3, 4, 0, 1},
       {{3, 5, "=A1+B1", 3}, {5, 5, "=SUM(C1)", 3}, {6, 6, "text", 0}}},
      {"clear rows", [](TSpreadSheet& s) { s.ClearRows(4, 1); }, 3, {7, 4, 0, 1},
       {{4, 5, "", 0}, {6, 5, "=SUM(C1:C2)", 3}}},
      {"move rows down", [](TSpreadSheet& s) { s.RecordsMoved(4, 7, 1); }, 5, {5, 4, 7, 1},
       {{7, 5, "=A5*2", 20}, {6, 6, "text", 0}, {5, 5, "=SUM(C1)", 3}}},
      {"insert columns", [](TSpreadSheet& s) { s.InsertColumns(4, 1); }, 3, {2, 4, 0, 1},
       {{3, 6, "=A1+C1", 3}, {3, 5, "2", 2}, {4, 6, "=A2*2", 20}, {6, 6, "=SUM(D1:D2)", 23}}},
      {"delete columns", [](TSpreadSheet& s) { s.DeleteColumns(3, 1); }, 3, {4, 3, 0, 1},
       {{3, 3, "2", 2}, {6, 4, "=SUM(B1:B2)", 0}}},
      {"clear columns", [](TSpreadSheet& s) { s.ClearColumns(3, 1); }, 3, {8, 3, 0, 1},
       {{3, 5, "=A1+B1", 2}, {4, 5, "=A2*2", 0}}},
      {"move columns", [](TSpreadSheet& s) { s.ColumnsMoved(3, 4, 1); }, 3, {6, 3, 4, 1},
       {{3, 3, "2", 2}, {3, 4, "1", 1}, {3, 5, "=B1+A1", 3}}},
  };
  const std::string before = SheetBytes(sheet);
  for (const OpCase& c : cases) {
    SCOPED_TRACE(c.name);
    strokes.clear();
    c.run(sheet);
    EXPECT_EQ(undo.Kind(), c.kind);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0], c.stroke);
    for (const auto& [r, col, text, value] : c.cells) {
      EXPECT_EQ(sheet.GetCellInputText(r, col), text) << r << "," << col;
      EXPECT_DOUBLE_EQ(Value(r, col), value) << r << "," << col;
    }
    EXPECT_TRUE(sheet.Modified());
    EXPECT_TRUE(sheet.Undo());
    EXPECT_EQ(undo.Kind(), ukNone);
    EXPECT_EQ(SheetBytes(sheet), before);
    EXPECT_DOUBLE_EQ(Value(6, 5), 23);
  }
}

}  // namespace
