// View information and hit tests cost what is on screen: a full level sheet (63 columns,
// 1,003 records) against one of 103 records, side by side.
#include "grid/ExtGrid.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

struct SizedGrid {
  TExtGrid grid;
  explicit SizedGrid(int records) {
    grid.SetColCount(63);
    grid.SetRowCount(records);
    grid.resize(1280, 800);
    grid.UpdateScrollRange();
    grid.ScrollTo(20, records / 2);
  }
};

void BM_ViewInfo(benchmark::State& state) {
  SizedGrid s(static_cast<int>(state.range(0)));
  TGridViewInfo info;
  for (auto _ : state) {
    s.grid.CalcViewInfo(info);
    benchmark::DoNotOptimize(info);
  }
}

void BM_HitTest(benchmark::State& state) {
  SizedGrid s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TGridViewInfo info;
    s.grid.CalcViewInfo(info);
    benchmark::DoNotOptimize(s.grid.CellAtPoint(900, 600, info));
  }
}

void BM_CellRectToPixels(benchmark::State& state) {
  SizedGrid s(static_cast<int>(state.range(0)));
  const TGridCoord tl = s.grid.TopLeft();
  for (auto _ : state) benchmark::DoNotOptimize(s.grid.GridRectToPixels({tl.X + 8, tl.Y + 20, tl.X + 9, tl.Y + 25}));
}

// Scrolled to the last page: the walk still stops at the window's edge.
void BM_ViewInfoAtEnd(benchmark::State& state) {
  SizedGrid s(static_cast<int>(state.range(0)));
  s.grid.ScrollMessage(false, TScrollCode::Bottom, 0);
  TGridViewInfo info;
  for (auto _ : state) {
    s.grid.CalcViewInfo(info);
    benchmark::DoNotOptimize(info);
  }
}

}  // namespace

BENCHMARK(BM_ViewInfo)->Arg(103)->Arg(1003);
BENCHMARK(BM_HitTest)->Arg(103)->Arg(1003);
BENCHMARK(BM_CellRectToPixels)->Arg(103)->Arg(1003);
BENCHMARK(BM_ViewInfoAtEnd)->Arg(103)->Arg(1003);
