#pragma once
// The sheet of the dialogs that set one thing for each item of a list: a heading row over two
// columns, the first naming the row, the second holding its setting.
#include "sheet/SSheet.h"

inline void ShapePairSheet(TSpreadSheet& s, int rows, int columnMmm) {
  s.SetGridDrawMode(0);
  s.SetColCount(2);
  s.SetRowCount(rows);
  s.SetFixedCols(1);
  s.SetFixedRows(1);
  s.SetDefaultMmmWidth(columnMmm);
}
