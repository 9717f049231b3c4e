// 100 records inserted and deleted in the middle of a sheet of formulas, beside the plain
// reference adjustment of the same two changes, at a quarter and at the full 1,000 rows.
#include "foundation/NumberText.h"
#include "sheet/SSheet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr int kFixed = 3;
constexpr int kDataCols = 10;
constexpr int kBlock = 100;

std::string Ref(int dataCol, int dataRow) { return ColumnLetters(dataCol) + std::to_string(dataRow); }

// Two numbers a row, then arithmetic on the row, a sum over the three rows up to the row and
// a reference to the row before: ranges of a fixed size, so the work is the formulas' count.
std::unique_ptr<TSpreadSheet> FormulaSheet(int rows) {
  auto s = std::make_unique<TSpreadSheet>();
  s->SetColCount(kFixed + kDataCols);
  s->SetRowCount(kFixed + rows + 2 * kBlock);
  for (int d = 1; d <= rows; ++d) {
    const int row = kFixed + d - 1;
    s->InputCellText(row, kFixed, std::to_string(d % 97), false);
    s->InputCellText(row, kFixed + 1, std::to_string(d % 13), false);
    for (int c = 3; c <= kDataCols; ++c) {
      std::string text;
      if (c == 3) {
        text = "=SUM(" + Ref(1, std::max(d - 2, 1)) + ":" + Ref(1, d) + ")";
      } else if (c == 4 && d > 1) {
        text = "=" + Ref(4, d - 1) + "+" + Ref(2, d);
      } else {
        text = "=" + Ref(1, d) + "*" + Ref(2, d) + "+" + Ref(c - 1, d);
      }
      s->InputCellText(row, kFixed + c - 1, text, false);
    }
  }
  s->RecalcAll();
  s->SetTracking(true);
  return s;
}

void BM_InsertDeleteRecords(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  auto s = FormulaSheet(rows);
  const int middle = kFixed + rows / 2;
  for (auto _ : state) {
    if (!s->InsertRows(middle, kBlock)) state.SkipWithError("refused");
    s->DeleteRows(middle, kBlock);
  }
  state.counters["formulas"] = s->Engine().FormulaCells().Count();
  state.SetComplexityN(rows);
}
BENCHMARK(BM_InsertDeleteRecords)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

// The same two changes as reference adjustment alone: formula texts and dependency lists.
// The rows of the store move as the changes move them, outside the timing, so that each
// adjustment finds the formulas where the lists put them.
void BM_AdjustReferencesOnly(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  auto s = FormulaSheet(rows);
  TssRowsList& store = s->Cells().Rows;
  const int middle = kFixed + rows / 2;
  for (auto _ : state) {
    s->AdjustFormulaTexts(0, middle, ckInsertRows, kBlock, 0);
    s->AdjustReferenceLists(0, middle, ckInsertRows, kBlock, 0);
    state.PauseTiming();
    for (int i = 0; i < kBlock; ++i) store.Insert(middle - 1, nullptr);
    state.ResumeTiming();
    s->AdjustFormulaTexts(0, middle, ckDeleteRows, kBlock, 0);
    s->AdjustReferenceLists(0, middle, ckDeleteRows, kBlock, 0);
    state.PauseTiming();
    for (int i = 0; i < kBlock; ++i) store.Delete(middle - 1);
    state.ResumeTiming();
  }
  state.counters["formulas"] = s->Engine().FormulaCells().Count();
  state.SetComplexityN(rows);
}
BENCHMARK(BM_AdjustReferencesOnly)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
