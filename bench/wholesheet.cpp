// A whole sheet of formulas beside a plain C++ loop over long doubles doing the same
// arithmetic: 1,000 rows of 20 numbers, 20 products with a sum (=X*Y+Z), 19 sums of 21 cells
// each, and a grand total summing the 38,961 formula cells above it. Each benchmark times its
// sheet side and its plain side in one run and reports their ratio; the build also reports the
// heap the filled sheet keeps per cell. A long sheet (10,000 rows of 8 numbers, their sum and
// a running total) reports its heap per cell too.
#include "sheet/SSheet.h"
#include "support/HeapCount.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 1000;
constexpr int kNumbers = 20;    // columns 1-20
constexpr int kProducts = 40;   // columns 21-40
constexpr int kSums = 59;       // columns 41-59
constexpr int kCols = 60;       // column 60 of the last row: the grand total
constexpr int kTotalRows = kRows - 1;

std::string Ref(int col, int row) { return ColumnLetters(col) + std::to_string(row); }

// The operands of the product in column c (21-40): X, Y and Z.
std::array<int, 3> ProductOperands(int c) {
  const int k = c - kNumbers;
  return {k, k % kNumbers + 1, (k + 1) % kNumbers + 1};
}

long double NumberOf(int row, int col) { return (7 * row + 13 * col) % 100 + 1; }

std::string CellText(int row, int col) {
  if (col <= kNumbers) return std::to_string(static_cast<int>(NumberOf(row, col)));
  if (col <= kProducts) {
    const auto [x, y, z] = ProductOperands(col);
    return "=" + Ref(x, row) + "*" + Ref(y, row) + "+" + Ref(z, row);
  }
  return "=SUM(" + Ref(col - 40, row) + ":" + Ref(col - 20, row) + ")";
}

std::unique_ptr<TSpreadSheet> MakeSheet() {
  auto s = std::make_unique<TSpreadSheet>();
  s->SetColCount(kCols + 1);
  s->SetRowCount(kRows + 1);
  s->SetFixedRows(1);
  s->SetFixedCols(1);
  return s;
}

// Every cell typed with the recalculation off, then one RecalcAll.
void Fill(TSpreadSheet& s) {
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kSums; ++c) s.InputCellText(r, c, CellText(r, c), false);
  s.InputCellText(kRows, kCols, "=SUM(" + Ref(kProducts - kNumbers + 1, 1) + ":" + Ref(kSums, kTotalRows) + ")", false);
  s.RecalcAll();
}

// The same sheet as long doubles, row by row.
class PlainSheet {
 public:
  PlainSheet() : v_(static_cast<std::size_t>(kRows + 1) * (kCols + 1)) {
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kNumbers; ++c) At(r, c) = NumberOf(r, c);
  }
  long double& At(int r, int c) { return v_[static_cast<std::size_t>(r) * (kCols + 1) + static_cast<std::size_t>(c)]; }

  void Row(int r) {
    for (int c = kNumbers + 1; c <= kProducts; ++c) {
      const auto [x, y, z] = ProductOperands(c);
      At(r, c) = At(r, x) * At(r, y) + At(r, z);
    }
    for (int c = kProducts + 1; c <= kSums; ++c) {
      long double sum = 0;
      for (int k = c - 40; k <= c - 20; ++k) sum += At(r, k);
      At(r, c) = sum;
    }
  }
  long double Total() {
    long double sum = 0;
    for (int r = 1; r <= kTotalRows; ++r)
      for (int c = kNumbers + 1; c <= kSums; ++c) sum += At(r, c);
    return At(kRows, kCols) = sum;
  }
  long double All() {
    for (int r = 1; r <= kRows; ++r) Row(r);
    return Total();
  }
  // What typing x into A1 changes.
  long double Edit(long double x) {
    At(1, 1) = x;
    Row(1);
    return Total();
  }

 private:
  std::vector<long double> v_;
};

using Clock = std::chrono::steady_clock;
double Ns(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::nano>(b - a).count(); }

void Report(benchmark::State& state, double sheetNs, double plainNs) {
  const double n = static_cast<double>(state.iterations());
  state.counters["sheet_us"] = sheetNs / n * 1e-3;
  state.counters["plain_us"] = plainNs / n * 1e-3;
  state.counters["ratio"] = sheetNs / plainNs;
}

void BM_WholeSheetBuild(benchmark::State& state) {
  THeapCount taken;
  for (auto _ : state) {
    state.PauseTiming();
    auto s = MakeSheet();
    state.ResumeTiming();
    const THeapProbe probe;
    Fill(*s);
    taken = probe.Taken();
    state.PauseTiming();
    s.reset();
    state.ResumeTiming();
  }
  const double cells = static_cast<double>(kRows) * kSums + 1;
  state.counters["heap_bytes_per_cell"] = static_cast<double>(taken.Held) / cells;
  state.counters["live_bytes_per_cell"] = static_cast<double>(taken.Live) / cells;
}
BENCHMARK(BM_WholeSheetBuild)->Unit(benchmark::kMillisecond);

// The sheet's step and the plain loop's, timed one after the other, each added to its sum.
template <class SheetStep, class PlainStep>
void TimeBeside(double& sheetNs, double& plainNs, SheetStep&& sheet, PlainStep&& plainStep) {
  const auto t0 = Clock::now();
  sheet();
  const auto t1 = Clock::now();
  plainStep();
  const auto t2 = Clock::now();
  sheetNs += Ns(t0, t1);
  plainNs += Ns(t1, t2);
}

// Both sides must have reached the same grand total.
void Finish(benchmark::State& state, PlainSheet& plain, TSpreadSheet& s, double sheetNs, double plainNs) {
  if (plain.At(kRows, kCols) != s.Store()->FindCell(kRows, kCols)->Value) state.SkipWithError("totals differ");
  Report(state, sheetNs, plainNs);
}

void BM_WholeSheetRecalcAll(benchmark::State& state) {
  auto s = MakeSheet();
  Fill(*s);
  PlainSheet plain;
  double sheetNs = 0, plainNs = 0;
  for (auto _ : state)
    TimeBeside(sheetNs, plainNs, [&] { s->RecalcAll(); }, [&] { benchmark::DoNotOptimize(plain.All()); });
  Finish(state, plain, *s, sheetNs, plainNs);
}
BENCHMARK(BM_WholeSheetRecalcAll)->Unit(benchmark::kMillisecond);

// A1 typed with the recalculation on: its row and the grand total follow.
void BM_WholeSheetEdit(benchmark::State& state) {
  auto s = MakeSheet();
  Fill(*s);
  PlainSheet plain;
  plain.All();
  double sheetNs = 0, plainNs = 0;
  int x = 1;
  for (auto _ : state) {
    ++x;
    const std::string text = std::to_string(x);
    TimeBeside(sheetNs, plainNs, [&] { s->InputCellText(1, 1, text, true); },
               [&] { benchmark::DoNotOptimize(plain.Edit(x)); });
  }
  Finish(state, plain, *s, sheetNs, plainNs);
}
BENCHMARK(BM_WholeSheetEdit)->Unit(benchmark::kMicrosecond);

// The long sheet: row r holds 8 numbers, =SUM(Ar:Hr) and the running total =J(r-1)+Ir. A
// reference reaches row 1,000 at most, so its 10,000 rows are ten sheets of 1,000.
constexpr int kLongSheets = 10;
constexpr int kLongNumbers = 8;
constexpr int kLongCols = 10;

std::unique_ptr<TSpreadSheet> MakeLongSheet() {
  auto s = std::make_unique<TSpreadSheet>();
  s->SetColCount(kLongCols + 1);
  s->SetRowCount(kRows + 1);
  s->SetFixedRows(1);
  s->SetFixedCols(1);
  return s;
}

void FillLong(TSpreadSheet& s, int first) {
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kLongNumbers; ++c)
      s.InputCellText(r, c, std::to_string(static_cast<int>(NumberOf(first + r, c))), false);
    s.InputCellText(r, 9, "=SUM(" + Ref(1, r) + ":" + Ref(kLongNumbers, r) + ")", false);
    s.InputCellText(r, 10, r == 1 ? "=" + Ref(9, 1) : "=" + Ref(10, r - 1) + "+" + Ref(9, r), false);
  }
  s.RecalcAll();
}

void BM_LongSheetBuild(benchmark::State& state) {
  THeapCount taken;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::unique_ptr<TSpreadSheet>> sheets;
    for (int k = 0; k < kLongSheets; ++k) sheets.push_back(MakeLongSheet());
    state.ResumeTiming();
    const THeapProbe probe;
    for (int k = 0; k < kLongSheets; ++k) FillLong(*sheets[static_cast<std::size_t>(k)], k * kRows);
    taken = probe.Taken();
    state.PauseTiming();
    long double expected = 0;
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kLongNumbers; ++c) expected += NumberOf((kLongSheets - 1) * kRows + r, c);
    if (sheets.back()->Store()->FindCell(kRows, kLongCols)->Value != expected) state.SkipWithError("totals differ");
    sheets.clear();
    state.ResumeTiming();
  }
  const double cells = static_cast<double>(kLongSheets) * kRows * kLongCols;
  state.counters["heap_bytes_per_cell"] = static_cast<double>(taken.Held) / cells;
  state.counters["live_bytes_per_cell"] = static_cast<double>(taken.Live) / cells;
}
BENCHMARK(BM_LongSheetBuild)->Unit(benchmark::kMillisecond);

}  // namespace
