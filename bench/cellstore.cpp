// The cell store of a level sheet of numbers: 60 data columns, a quarter and the full 1,000
// rows, so that the growth shows. Memory: the heap taken per cell (allocator overhead
// included, from mallinfo2, and the usable bytes of the live allocations, from a counting
// operator new and delete) must stay under 200 bytes. Speed: storing and reading the numbers.
#include "sheet/SSheetCells.h"
#include "support/HeapCount.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kFixed = 3;
constexpr int kCols = 60;
constexpr double kLimit = 200;

// A level sheet without settings components: three fixed rows and columns.
class LevelHost : public TssStoreHost {
 public:
  int HostFixedRows() const override { return kFixed; }
  int HostFixedCols() const override { return kFixed; }
};

long double NumberAt(int row, int col, int round) { return row * 100 + col + 0.25L * round; }

void Fill(TssCellStore& store, int rows, int round) {
  for (int r = kFixed; r < kFixed + rows; ++r)
    for (int c = kFixed; c < kFixed + kCols; ++c) store.ForceCell(r, c).SetNumber(r, c, std::nullopt, NumberAt(r, c, round));
}

int Rows(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

void BM_MemoryOfAFullLevelSheet(benchmark::State& state) {
  const int rows = Rows(state), cells = rows * kCols;
  THeapCount taken;
  for (auto _ : state) {
    LevelHost host;
    auto store = std::make_unique<TssCellStore>(host);
    const THeapProbe probe;
    Fill(*store, rows, 1);
    taken = probe.Taken();
    benchmark::DoNotOptimize(store.get());
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
  const double heapPerCell = static_cast<double>(taken.Held) / cells;
  state.counters["heap_bytes_per_cell"] = heapPerCell;
  state.counters["live_bytes_per_cell"] = static_cast<double>(taken.Live) / cells;
  state.counters["allocations_per_cell"] = static_cast<double>(taken.Allocations) / cells;
  state.SetComplexityN(rows);
  // The growth of the vectors frees as it goes; the live heap is what the sheet keeps.
  if (heapPerCell >= kLimit) state.SkipWithError("more than 200 bytes per cell");
}
BENCHMARK(BM_MemoryOfAFullLevelSheet)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_SetNumbers(benchmark::State& state) {
  const int rows = Rows(state);
  LevelHost host;
  TssCellStore store(host);
  Fill(store, rows, 0);
  int round = 1;
  for (auto _ : state) {
    Fill(store, rows, round);  // every cell exists: a change of each number
    round ^= 1;
  }
  state.SetItemsProcessed(state.iterations() * rows * kCols);
  state.SetComplexityN(rows);
}
BENCHMARK(BM_SetNumbers)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

// Reads every cell of the sheet; a store without cells reads the views of missing cells.
void ReadAll(benchmark::State& state, bool filled) {
  const int rows = Rows(state);
  LevelHost host;
  TssCellStore store(host);
  if (filled) Fill(store, rows, 0);
  for (auto _ : state) {
    long double sum = 0;
    for (int r = kFixed; r < kFixed + rows; ++r)
      for (int c = kFixed; c < kFixed + kCols; ++c) {
        const TssCellView cell = store.GetCell(r, c);
        sum += cell->Value + cell->RoundCode;
      }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * rows * kCols);
  state.SetComplexityN(rows);
}

void BM_ReadNumbers(benchmark::State& state) { ReadAll(state, true); }
BENCHMARK(BM_ReadNumbers)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ReadMissingCells(benchmark::State& state) { ReadAll(state, false); }
BENCHMARK(BM_ReadMissingCells)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
