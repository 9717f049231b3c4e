#pragma once
// Sheets with a cell-format pool on a table, a stand-in for the sheet's range operations, and
// the driving of a modal dialog from inside its event loop.
#include "data/LevelTables.h"
#include "dialogs/RangeOps.h"
#include "foundation/GridCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Table.h"
#include "sheet/SSheet.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace dialogtest {

// A plain sheet (3 fixed columns and rows, data from (3, 3)) whose pool lives in ATTRIB.DB of a
// temporary folder.
struct PooledSheet {
  testsupport::TempDir dir;
  vela::TTable table;
  TGridCtrl pool;
  TSpreadSheet sheet;
  PooledSheet() {
    EXPECT_TRUE(CreateAttribTable(dir.Path(), kAttribTableFile));
    table.SetDatabaseName(dir.Path());
    table.SetTableName(kAttribTableFile);
    table.SetIndexFieldNames("INDEX");
    table.Open();
    pool.SetAttribTable(&table);
    EXPECT_TRUE(pool.LoadAll(true));
    sheet.SetGridCtrl(&pool);
    sheet.SetColCount(10);
    sheet.SetRowCount(20);
    sheet.SetOptions({goRangeSelect, goColSizing, goRowSizing, goEditing});
    sheet.SetTracking(true);
    sheet.resize(500, 300);
  }
  // Cells (data coordinates) from (col, row) to (col2, row2); the current cell at the first.
  void Select(int col, int row, int col2, int row2) {
    sheet.SetCurrentCell(col, row, false, true);
    sheet.ExtendSelection({col2, row2, col2, row2});
  }
  void SelectRows(int first, int last) {
    sheet.SetCurrentCell(3, first, false, true);
    sheet.ExtendSelection({0, last, sheet.ColCount() - 1, last});
  }
  void SelectColumns(int first, int last) {
    sheet.SetCurrentCell(first, 3, false, true);
    sheet.ExtendSelection({last, 0, last, sheet.RowCount() - 1});
  }
  int StyleAt(int row, int col) const { return sheet.GetCell(row, col)->StyleIndex; }
  TAttribRecord AttribAt(int row, int col) const { return pool.GetAttrib(StyleAt(row, col)); }
  // INDEX values of the table's rows.
  std::vector<int> TableIndexes() {
    vela::TTable t(dir.Path(), kAttribTableFile);
    t.Open();
    std::vector<int> v;
    for (t.First(); !t.Eof(); t.Next()) v.push_back(t.FieldByName("INDEX").AsInteger());
    return v;
  }
};

// What the stand-in range operations were called with.
struct RangeCall {
  TGridRect Rect;
  TAttribMask Mask;
  TAttribRecord Attrib;
  TRangeLineRecord Lines;
  int RoundCode = 0;
  int Options = 0;
  int Mode = 0;
};

// A small stand-in of the sheet's range operations: every cell of the rectangle takes what the
// mask selects through the pool, so a test sees the pool, the table and the cells change.
struct FakeRange {
  std::vector<RangeCall> StyleCalls, ClearCalls, MergeCalls, UnmergeCalls;
  std::uint8_t LinesMask = 0;  // the mask GetRangeLines answers (0: from the shape)
  TRangeLineRecord CommonLines;

  TRangeOps Ops() {
    TRangeOps ops;
    ops.GetRangeLines = [this](TSpreadSheet&, const TGridRect& r, std::uint8_t& mask, TRangeLineRecord& lines) {
      mask = LinesMask ? LinesMask
                       : static_cast<std::uint8_t>(0xF0 | (r.Bottom > r.Top ? 0x0A : 0) | (r.Right > r.Left ? 0x05 : 0));
      lines = CommonLines;
    };
    ops.ChangeRangeStyle = [this](TSpreadSheet& s, const TGridRect& r, const TAttribMask& m, const TAttribRecord& a,
                                  const TRangeLineRecord& lines, std::int8_t code, std::uint8_t options) {
      StyleCalls.push_back({r, m, a, lines, code, options, 0});
      for (int row = std::max(r.Top, s.FixedRows()); row <= r.Bottom; ++row)
        for (int col = std::max(r.Left, s.FixedCols()); col <= r.Right; ++col) {
          int style = s.GetCell(row, col)->StyleIndex;
          TAttribRecord rec = a;
          const TLineRecord old = s.GridCtrl()->GetLines(style);
          rec.LeftLine = (m.Lines & (col == r.Left ? 0x10 : 0x01)) ? (col == r.Left ? lines.left : lines.innerVert) : old.Left;
          rec.RightLine =
              (m.Lines & (col == r.Right ? 0x40 : 0x04)) ? (col == r.Right ? lines.right : lines.innerVert) : old.Right;
          rec.TopLine = (m.Lines & (row == r.Top ? 0x20 : 0x02)) ? (row == r.Top ? lines.top : lines.innerHorz) : old.Top;
          rec.BottomLine =
              (m.Lines & (row == r.Bottom ? 0x80 : 0x08)) ? (row == r.Bottom ? lines.bottom : lines.innerHorz) : old.Bottom;
          TAttribMask cellMask = m;
          cellMask.Lines = m.Lines ? 0xFF : 0;
          if (s.GridCtrl()->ChangeAttrib(style, rec, cellMask)) s.SetCellStyle(row, col, true, style);
          if (m.RoundCode) s.ForceCell(row, col).RoundCode = code;
        }
    };
    ops.ClearRange = [this](TSpreadSheet&, const TGridRect& r, int mode, bool, bool) { ClearCalls.push_back({r, {}, {}, {}, 0, 0, mode}); };
    ops.MergeCells = [this](TSpreadSheet& s, const TGridRect& r, bool, bool) {
      MergeCalls.push_back({r, {}, {}, {}, 0, 0, 0});
      s.Merges().Add({r.Left, r.Top, r.Right, r.Bottom, 0});
    };
    ops.UnmergeCells = [this](TSpreadSheet& s, const TGridRect& r, bool, bool) {
      UnmergeCalls.push_back({r, {}, {}, {}, 0, 0, 0});
      for (int i = s.Merges().Count() - 1; i >= 0; --i)
        if (s.Merges().GetItem(i)->Overlaps({r.Left, r.Top, r.Right, r.Bottom, 0})) s.Merges().Delete(i);
    };
    return ops;
  }
};

// Runs the dialog modally while `steps` act on it from inside its event loop; a dialog the steps
// leave open is closed with -1, so a test never hangs.
inline int Drive(QDialog& dialog, const std::function<void()>& steps) {
  QTimer::singleShot(0, &dialog, [&dialog, steps] {
    steps();
    QApplication::processEvents();
    if (dialog.isVisible()) dialog.done(-1);
  });
  return dialog.exec();
}

}  // namespace dialogtest
