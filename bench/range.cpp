// A back colour and a frame of lines set on a 250, 1,000 and 2,000 x 60 selection (the argument
// is the row count: the cost should grow with the cells), with the undo step written, beside a
// bare loop that stores a format index into the same cells of a sheet of the same shape, timed
// in the same iterations: ratio_to_bare is the operation's time over the loop's. The counters
// also show how many formats the pool gained: each distinct format once, not once a cell.
#include "foundation/GridCtrl.h"
#include "foundation/UndoRedoCtrl.h"
#include "sheet/SSheet.h"
#include "tests/support/ScratchRoot.h"

#include <benchmark/benchmark.h>

#include <chrono>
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

// The floor: each cell made when missing and given a format index found beforehand.
struct TBareLoop {
  TBenchSheet b;
  int styles[2];
  int turn = 0;
  explicit TBareLoop(int rows) : b(rows) {
    TAttribRecord red = InitAttribRecord();
    red.BackColor = 0x0000FF;
    TAttribRecord blue = InitAttribRecord();
    blue.BackColor = 0xFF0000;
    styles[0] = b.ctrl.AddAttrib(red);
    styles[1] = b.ctrl.AddAttrib(blue);
  }
  void Run() {
    turn ^= 1;
    for (int r = b.rect.Top; r <= b.rect.Bottom; ++r)
      for (int c = b.rect.Left; c <= b.rect.Right; ++c) b.sheet.ForceCell(r, c).SetStyle(styles[turn]);
    benchmark::ClobberMemory();
  }
};

// Times op (reported as the benchmark's time) and the bare loop on its own sheet in each iteration.
template <class Op>
void TimeBesideBare(benchmark::State& state, const TBenchSheet& b, Op op) {
  using Clock = std::chrono::steady_clock;
  TBareLoop bare(b.rows);
  const int poolBefore = b.ctrl.Pool().GetCount();
  double ours = 0, floor = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    op();
    const auto t1 = Clock::now();
    bare.Run();
    const auto t2 = Clock::now();
    const double s = std::chrono::duration<double>(t1 - t0).count();
    ours += s;
    floor += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(s);
  }
  state.counters["ratio_to_bare"] = floor > 0 ? ours / floor : 0;
  state.counters["bare_ms"] = floor * 1e3 / static_cast<double>(state.iterations());
  Report(state, b, poolBefore);
}

// First argument 1 writes the undo step, 0 runs without an undo controller.
void BM_RangeBackColor(benchmark::State& state) {
  TBenchSheet b(static_cast<int>(state.range(1)));
  if (state.range(0) == 0) b.sheet.SetUndoRedoCtrl(nullptr);
  bool red = false;
  TimeBesideBare(state, b, [&] {
    red = !red;
    b.sheet.SetRangeBackColor(b.rect, red ? 0x0000FF : 0xFF0000);
  });
}
BENCHMARK(BM_RangeBackColor)
    ->ArgsProduct({{1, 0}, {250, 1000, 2000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Outer thick and inner thin lines: nine distinct formats (corners, edges, inside).
void BM_RangeLines(benchmark::State& state) {
  TBenchSheet b(static_cast<int>(state.range(0)));
  TRangeLineRecord lines;
  lines.left = lines.top = lines.right = lines.bottom = lcThick3;
  bool thin = false;
  TimeBesideBare(state, b, [&] {
    thin = !thin;
    lines.innerHorz = lines.innerVert = thin ? lcThin : lcDots;
    b.sheet.SetRangeLines(b.rect, 0xFF, lines);
  });
}
BENCHMARK(BM_RangeLines)->Arg(250)->Arg(1000)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BareCellLoop(benchmark::State& state) {
  TBareLoop bare(static_cast<int>(state.range(0)));
  const int poolBefore = bare.b.ctrl.Pool().GetCount() - 2;
  for (auto _ : state) bare.Run();
  Report(state, bare.b, poolBefore);
}
BENCHMARK(BM_BareCellLoop)->Arg(250)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
