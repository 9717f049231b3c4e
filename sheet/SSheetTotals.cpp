// Total rows: where the summed range of a total starts, and the recomputation of every TTL
// range after the row structure changed.
#include "sheet/SSheetRecalc.h"

#include "sheet/SSheet.h"

namespace {
}  // namespace

int TssFormulaEngine::TotalRangeStart(int row) {
  const int t = host_.RowType(row);
  if (!IsTotalRowType(t)) return 0;
  int start = host_.FixedRows();
  for (int r = host_.FixedRows(); r < row; ++r) {
    if (host_.RowFlags(r) & raBreak) {
      // A summation start bounds subtotals and middle totals; grand totals pass it.
      if (t <= 11) start = r + 1;
    } else {
      const int u = host_.RowType(r);
      if (IsTotalRowType(u) && u >= t) start = r + 1;
    }
  }
  return start;
}

void TssFormulaEngine::RecomputeTotalRanges() {
  // The index items copy the ranges that the formulas got: texts first.
  AdjustFormulaTexts(0, 0, ckTotalRanges, 0, 0);
  AdjustReferenceLists(0, 0, ckTotalRanges, 0, 0);
}

void TSpreadSheet::RecomputeTotalRanges() { fEngine.RecomputeTotalRanges(); }
