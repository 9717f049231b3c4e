// Recalculation of a level sheet: a full RecalcAll, one typed change reaching every
// dependent, and a formula entered over a column of running sums (the circular test), each at
// a quarter and at the full 1,000 rows, so that the growth shows.
#include "foundation/NumberText.h"
#include "sheet/SSheet.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kFixed = 3;
constexpr int kDataCols = 60;

// A record sheet whose data columns are all summed numbers.
class LevelSheet : public TSpreadSheet {
 public:
  explicit LevelSheet(int rows) {
    SetColCount(kFixed + kDataCols);
    SetRowCount(kFixed + rows);
    SetFixedRows(kFixed);
    SetFixedCols(kFixed);
    SetGridDrawMode(1);
  }
  int GetColumnKind(int col) override { return col >= kFixed ? 6 : 1; }
};

std::string Ref(int dataCol, int dataRow) { return ColumnLetters(dataCol) + std::to_string(dataRow); }

// 10 number columns, 40 columns of arithmetic on the row, 10 row sums; every 20th row a
// subtotal and the last row a grand total, TTL in every column.
std::unique_ptr<LevelSheet> FullLevelSheet(int rows) {
  auto s = std::make_unique<LevelSheet>(rows);
  for (int d = 1; d <= rows; ++d) {
    const int row = kFixed + d - 1;
    const bool total = d == rows || d % 20 == 0;
    if (total) {
      s->SetRowType(row, d == rows ? rtAllTotal : rtSubTotal);
      for (int c = 1; c <= kDataCols; ++c) s->InputCellText(row, kFixed + c - 1, "=TTL(A1)", false);
      continue;
    }
    for (int c = 1; c <= kDataCols; ++c) {
      std::string text;
      if (c <= 10) {
        text = std::to_string(d % 97 + c);
      } else if (c <= 50) {
        text = "=" + Ref(c - 10, d) + "*" + Ref(c - 9, d) + "+" + Ref(c - 1, d);
      } else {
        text = "=SUM(" + Ref(1, d) + ":" + Ref(10, d) + ")";
      }
      s->InputCellText(row, kFixed + c - 1, text, false);
    }
  }
  s->RecomputeTotalRanges();
  s->RecalcAll();
  return s;
}

void BM_RecalcAllLevelSheet(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  auto s = FullLevelSheet(rows);
  for (auto _ : state) s->RecalcAll();
  state.counters["formulas"] = s->Engine().FormulaCells().Count();
  state.SetComplexityN(rows);
}
BENCHMARK(BM_RecalcAllLevelSheet)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

// One number read by every formula of a column, and a second column reading the first: the
// change reaches rows formulas on two levels.
void BM_TypedChangeThroughDependents(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  LevelSheet s(rows);
  s.InputCellText(kFixed, kFixed, "1", false);
  for (int d = 1; d <= rows; ++d) {
    const int row = kFixed + d - 1;
    if (d % 2) {
      s.InputCellText(row, kFixed + 1, "=A1*" + std::to_string(d), false);
    } else {
      s.InputCellText(row, kFixed + 1, "=B" + std::to_string(d - 1) + "+A1", false);
    }
  }
  int i = 0;
  for (auto _ : state) s.InputCellText(kFixed, kFixed, (++i % 2) ? "2" : "3", true);
  state.SetComplexityN(rows);
}
BENCHMARK(BM_TypedChangeThroughDependents)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity();

// Each cell of column A sums every cell above it; a formula entered beside them reads them
// all, and its circular test visits each cell once.
void BM_EnterOverRunningSums(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  LevelSheet s(rows);
  s.InputCellText(kFixed, kFixed, "1", false);
  for (int d = 2; d <= rows; ++d)
    s.InputCellText(kFixed + d - 1, kFixed, "=SUM(A1:A" + std::to_string(d - 1) + ")", false);
  const std::string a = "=SUM(A1:A" + std::to_string(rows) + ")", b = a + "+1";
  int i = 0;
  for (auto _ : state) {
    if (!s.InputCellText(kFixed, kFixed + 1, (++i % 2) ? a : b, true)) state.SkipWithError("refused");
  }
  state.SetComplexityN(rows);
}
BENCHMARK(BM_EnterOverRunningSums)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity();

}  // namespace
