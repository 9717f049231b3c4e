// A back colour and a frame of lines set on a 1,000 x 60 and a 2,000 x 60 selection (the
// argument is the row count: the cost should grow with the cells), with the undo step written,
// beside a bare loop that stores a format index into the same cells. The counters show how many
// formats the pool gained: each distinct format once, not once a cell.
#include "foundation/GridCtrl.h"
#include "foundation/UndoRedoCtrl.h"
#include "sheet/SSheet.h"
#include "tests/support/ScratchRoot.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kFixed = 3;
constexpr int kCols = 60;

struct TBenchSheet {
  TGridCtrl ctrl;
  TUndoRedoObject shared;
  TUndoRedoCtrl undo;
  TSpreadSheet sheet;
  int rows;
  TGridRect rect;
  explicit TBenchSheet(int rowCount) : rows(rowCount), rect{kFixed, kFixed, kFixed + kCols - 1, kFixed + rowCount - 1} {
    undo.SetUndoFileName(testsupport::ScratchRoot("velabench") / "RANGE.UND");
    undo.SetUndoRedoObject(&shared);
    sheet.SetColCount(kFixed + kCols + 1);
    sheet.SetRowCount(kFixed + rows + 1);
    sheet.SetGridCtrl(&ctrl);
    sheet.SetUndoRedoCtrl(&undo);
    // Every other cell holds a number; the rest have no cell object yet.
    for (int r = 0; r < rows; ++r)
      for (int c = r % 2; c < kCols; c += 2)
        sheet.InputCellText(kFixed + r, kFixed + c, std::to_string(r * kCols + c), false);
    sheet.RecalcAll();
    sheet.SetTracking(true);
  }
};

void Report(benchmark::State& state, const TBenchSheet& b, int poolBefore) {
  state.counters["formats_added"] = b.ctrl.Pool().GetCount() - poolBefore;
  state.SetItemsProcessed(state.iterations() * b.rows * kCols);
}

// First argument 1 writes the undo step, 0 runs without an undo controller.
void BM_RangeBackColor(benchmark::State& state) {
  TBenchSheet b(static_cast<int>(state.range(1)));
  if (state.range(0) == 0) b.sheet.SetUndoRedoCtrl(nullptr);
  const int poolBefore = b.ctrl.Pool().GetCount();
  bool red = false;
  for (auto _ : state) {
    red = !red;
    b.sheet.SetRangeBackColor(b.rect, red ? 0x0000FF : 0xFF0000);
  }
  Report(state, b, poolBefore);
}
BENCHMARK(BM_RangeBackColor)->ArgsProduct({{1, 0}, {1000, 2000}})->Unit(benchmark::kMillisecond);

// Outer thick and inner thin lines: nine distinct formats (corners, edges, inside).
void BM_RangeLines(benchmark::State& state) {
  TBenchSheet b(static_cast<int>(state.range(0)));
  const int poolBefore = b.ctrl.Pool().GetCount();
  TRangeLineRecord lines;
  lines.left = lines.top = lines.right = lines.bottom = lcThick3;
  bool thin = false;
  for (auto _ : state) {
    thin = !thin;
    lines.innerHorz = lines.innerVert = thin ? lcThin : lcDots;
    b.sheet.SetRangeLines(b.rect, 0xFF, lines);
  }
  Report(state, b, poolBefore);
}
BENCHMARK(BM_RangeLines)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// The floor: each cell made when missing and given a format index found beforehand.
void BM_BareCellLoop(benchmark::State& state) {
  TBenchSheet b(static_cast<int>(state.range(0)));
  TAttribRecord red = InitAttribRecord();
  red.BackColor = 0x0000FF;
  TAttribRecord blue = InitAttribRecord();
  blue.BackColor = 0xFF0000;
  const int poolBefore = b.ctrl.Pool().GetCount();
  const int styles[2] = {b.ctrl.AddAttrib(red), b.ctrl.AddAttrib(blue)};
  int turn = 0;
  for (auto _ : state) {
    turn ^= 1;
    for (int r = b.rect.Top; r <= b.rect.Bottom; ++r)
      for (int c = b.rect.Left; c <= b.rect.Right; ++c) b.sheet.ForceCell(r, c).SetStyle(styles[turn]);
    benchmark::ClobberMemory();
  }
  Report(state, b, poolBefore);
}
BENCHMARK(BM_BareCellLoop)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
