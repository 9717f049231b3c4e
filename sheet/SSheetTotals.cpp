// Total rows: where the summed range of a total starts, and the recomputation of every TTL
// range after the row structure changed.
#include "sheet/SSheetRecalc.h"

#include "sheet/SSheet.h"

#include <algorithm>
#include <array>

int TssFormulaEngine::TotalRangeStart(int row) {
  const int t = host_.RowType(row);
  if (!IsTotalRowType(t)) return 0;
  int start = host_.FixedRows();
  for (int r = host_.FixedRows(); r < row; ++r) {
    if (host_.RowFlags(r) & raBreak) {
      // A summation start bounds subtotals and middle totals; grand totals pass it.
      if (!IsGrandTotalRowType(t)) start = r + 1;
    } else {
      const int u = host_.RowType(r);
      if (IsTotalRowType(u) && TotalRank(u) >= TotalRank(t)) start = r + 1;
    }
  }
  return start;
}

std::vector<int> TssFormulaEngine::TotalRangeStarts() {
  const int rows = std::max(host_.RowCount(), 0), fixed = host_.FixedRows();
  std::vector<int> starts(static_cast<std::size_t>(rows), 0);
  // The last row above that bounds each kind of total, as TotalRangeStart looks for it.
  int lastBreak = -1;
  std::array<int, kTotalRankCount> lastTotal;
  lastTotal.fill(-1);
  for (int row = 0; row < rows; ++row) {
    const int t = host_.RowType(row);
    if (row < fixed) {
      if (IsTotalRowType(t)) starts[static_cast<std::size_t>(row)] = fixed;
      continue;
    }
    if (IsTotalRowType(t)) {
      int last = IsGrandTotalRowType(t) ? -1 : lastBreak;
      for (int rank = TotalRank(t); rank < kTotalRankCount; ++rank)
        last = std::max(last, lastTotal[static_cast<std::size_t>(rank)]);
      starts[static_cast<std::size_t>(row)] = last >= 0 ? last + 1 : fixed;
    }
    if (host_.RowFlags(row) & raBreak) {
      lastBreak = row;
    } else if (IsTotalRowType(t)) {
      lastTotal[static_cast<std::size_t>(TotalRank(t))] = row;
    }
  }
  return starts;
}

void TssFormulaEngine::RecomputeTotalRanges() {
  // The index items copy the ranges that the formulas got: texts first.
  AdjustFormulaTexts(0, 0, ckTotalRanges, 0, 0);
  AdjustReferenceLists(0, 0, ckTotalRanges, 0, 0);
}

void TSpreadSheet::RecomputeTotalRanges() { fEngine.RecomputeTotalRanges(); }
