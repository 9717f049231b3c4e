// The cell store of a full level sheet of numbers: 1,000 rows x 60 data columns.
// Memory: the heap taken per cell (allocator overhead included, from mallinfo2, and the bytes
// asked for, from a counting operator new) must stay under 200 bytes. Speed: storing and
// reading the 60,000 numbers.
#include "sheet/SSheetCells.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

std::atomic<std::size_t> gAskedBytes{0};
std::atomic<std::size_t> gAllocations{0};

}  // namespace

void* operator new(std::size_t n) {
  gAskedBytes += n;
  ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kFixed = 3;
constexpr int kRows = 1000;
constexpr int kCols = 60;
constexpr int kCells = kRows * kCols;
constexpr double kLimit = 200;

// A level sheet without settings components: three fixed rows and columns.
class LevelHost : public TssStoreHost {
 public:
  int HostFixedRows() const override { return kFixed; }
  int HostFixedCols() const override { return kFixed; }
};

long double NumberAt(int row, int col, int round) { return row * 100 + col + 0.25L * round; }

void Fill(TssCellStore& store, int round) {
  for (int r = kFixed; r < kFixed + kRows; ++r)
    for (int c = kFixed; c < kFixed + kCols; ++c) store.ForceCell(r, c).SetNumber(r, c, std::nullopt, NumberAt(r, c, round));
}

void BM_MemoryOfAFullLevelSheet(benchmark::State& state) {
  double heapPerCell = 0, askedPerCell = 0, allocationsPerCell = 0;
  for (auto _ : state) {
    LevelHost host;
    auto store = std::make_unique<TssCellStore>(host);
    const std::size_t heapBefore = mallinfo2().uordblks;
    const std::size_t askedBefore = gAskedBytes;
    const std::size_t allocationsBefore = gAllocations;
    Fill(*store, 1);
    heapPerCell = static_cast<double>(mallinfo2().uordblks - heapBefore) / kCells;
    askedPerCell = static_cast<double>(gAskedBytes - askedBefore) / kCells;
    allocationsPerCell = static_cast<double>(gAllocations - allocationsBefore) / kCells;
    benchmark::DoNotOptimize(store.get());
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
  state.counters["heap_bytes_per_cell"] = heapPerCell;
  state.counters["asked_bytes_per_cell"] = askedPerCell;
  state.counters["allocations_per_cell"] = allocationsPerCell;
  // The growth of the vectors frees as it goes; the live heap is what the sheet keeps.
  if (heapPerCell >= kLimit) state.SkipWithError("more than 200 bytes per cell");
}
BENCHMARK(BM_MemoryOfAFullLevelSheet)->Unit(benchmark::kMillisecond);

void BM_SetNumbers(benchmark::State& state) {
  LevelHost host;
  TssCellStore store(host);
  Fill(store, 0);
  int round = 1;
  for (auto _ : state) {
    Fill(store, round);  // every cell exists: a change of each number
    round ^= 1;
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_SetNumbers)->Unit(benchmark::kMillisecond);

// Reads every cell of the sheet; a store without cells reads the views of missing cells.
void ReadAll(benchmark::State& state, bool filled) {
  LevelHost host;
  TssCellStore store(host);
  if (filled) Fill(store, 0);
  for (auto _ : state) {
    long double sum = 0;
    for (int r = kFixed; r < kFixed + kRows; ++r)
      for (int c = kFixed; c < kFixed + kCols; ++c) {
        const TssCellView cell = store.GetCell(r, c);
        sum += cell->Value + cell->RoundCode;
      }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}

void BM_ReadNumbers(benchmark::State& state) { ReadAll(state, true); }
BENCHMARK(BM_ReadNumbers)->Unit(benchmark::kMillisecond);

void BM_ReadMissingCells(benchmark::State& state) { ReadAll(state, false); }
BENCHMARK(BM_ReadMissingCells)->Unit(benchmark::kMillisecond);

}  // namespace
