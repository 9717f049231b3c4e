// Compiling formulas as a document load does, and evaluating them with the values ready,
// beside a plain C++ loop doing the same arithmetic; each at 15,000 and 60,000 formulas, so
// that the growth shows. The compile also reports the heap a compiled formula keeps.
#include "foundation/NumberText.h"
#include "sheet/SSheetFormula.h"
#include "support/HeapCount.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <string>
#include <vector>

namespace {

// Times compiling and evaluating formulas against an in-memory grid that stands in for a sheet.
// CompileFormula and EvaluateFormula reach the cells through the host interface, while the plain
// loop reads the same cells directly, so the difference is the cost of the formula machinery. The
// grid and the compiled formula lists are statics built on first use and shared by the benchmarks.
// A formula must be evaluated at the row it was compiled for.
constexpr int kFormulas = 60000;
constexpr int kCols = 8;

// Cells in one flat block, as a loaded sheet holds them.
class BenchHost : public TFormulaHost {
 public:
  // Row 0, column 0 and the last row stay cvEmpty, since the loops fill only rows 1 to kFormulas
  // and columns 1 to 7. Cell (3, 2), for example, holds 3 * 0.5 + 2 = 3.5.
  BenchHost() : cells_(static_cast<std::size_t>(kFormulas + 2) * kCols) {
    for (int r = 1; r <= kFormulas; ++r)
      for (int c = 1; c < kCols; ++c) {
        Cell& cell = At(r, c);
        cell.kind = cvNumber;
        cell.value = r * 0.5L + c;
        // The text is made here once, so ReadCell hands over a ready string and no number
        // formatting enters the timings.
        cell.text = FloatToPlainText(cell.value);
      }
  }
  int RowCount() override { return kFormulas + 2; }
  int RealColCount() override { return kCols; }
  void ReadCell(int row, int col, TFormulaCell& out) override {
    const Cell& c = At(row, col);
    out.Kind = c.kind;
    out.Value = c.value;
    out.DisplayText = c.text;
  }
  // Both ends of the column range are included, so each output array needs room for right - left +
  // 1 entries. With second set the values are zero, but the kinds are still those of the cells.
  void ReadRowNumbers(int row, int left, int right, bool second, std::uint8_t* kinds, long double* values) override {
    for (int col = left; col <= right; ++col) {
      const Cell& c = At(row, col);
      *kinds++ = c.kind;
      *values++ = second ? 0 : c.value;
    }
  }
  long double ReadNumber(int row, int col, std::uint8_t& kind) override {
    const Cell& c = At(row, col);
    kind = c.kind;
    return c.value;
  }
  long double Value(int row, int col) const { return At(row, col).value; }

 private:
  struct Cell {
    std::uint8_t kind = cvEmpty;
    long double value = 0;
    std::string text;
  };
  // Row-major index without a range check: r must lie in 0 to kFormulas + 1 and c in 0 to kCols -
  // 1. Cell (3, 2) is element 3 * 8 + 2 = 26.
  Cell& At(int r, int c) { return cells_[static_cast<std::size_t>(r) * kCols + static_cast<std::size_t>(c)]; }
  const Cell& At(int r, int c) const {
    return cells_[static_cast<std::size_t>(r) * kCols + static_cast<std::size_t>(c)];
  }
  std::vector<Cell> cells_;
};

BenchHost& Host() {
  static BenchHost host;
  return host;
}

// A mix of what estimate sheets hold.
std::string MixedFormula(int i) {
  // Rows cycle through 1 to 1000. At i = 1003 the row is 4 and the case is 3, giving a formula on
  // A4; because 5 divides 1000, the texts repeat every 1000 formulas.
  const std::string r = std::to_string(i % 1000 + 1);
  switch (i % 5) {
    case 0: return "=A" + r + "*B" + r + "+C" + r;
    case 1: return "=ROUND(D0*E0,0)";
    case 2: return "=SUM(A1:C10)";
    case 3: return "=IF(A" + r + ">0,A" + r + "*1.08,\"-\")";
    default: return "=-A0+B0/2-C0^2";
  }
}

int Count(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

void CompileDocumentLoad(benchmark::State& state) {
  const int n = Count(state);
  std::vector<std::string> texts;
  for (int i = 0; i < n; ++i) texts.push_back(MixedFormula(i));
  Host();  // its cells are made before the timing
  THeapCount taken;
  for (auto _ : state) {
    // The probe starts before the vector is allocated and is read while the formulas are still
    // alive, so their storage is there to be counted. Each pass overwrites taken, so the counters
    // describe the last one.
    const THeapProbe probe;
    std::vector<TssFormula> formulas(static_cast<std::size_t>(n));
    // The row passed is the same i % 1000 + 1 that MixedFormula puts into its text.
    for (int i = 0; i < n; ++i)
      benchmark::DoNotOptimize(CompileFormula(Host(), i % 1000 + 1, 7, texts[static_cast<std::size_t>(i)], formulas[static_cast<std::size_t>(i)]));
    benchmark::ClobberMemory();
    taken = probe.Taken();
  }
  state.counters["heap_bytes_per_formula"] = static_cast<double>(taken.Held) / n;
  state.counters["live_bytes_per_formula"] = static_cast<double>(taken.Live) / n;
  state.counters["allocations_per_formula"] = static_cast<double>(taken.Allocations) / n;
  state.SetItemsProcessed(state.iterations() * n);
  // Gives Complexity() the size of this run, from which it fits the growth over the two sizes.
  state.SetComplexityN(n);
}
BENCHMARK(CompileDocumentLoad)->Arg(kFormulas / 4)->Arg(kFormulas)->Unit(benchmark::kMillisecond)->Complexity();

std::vector<TssFormula>& SimpleFormulas() {
  static std::vector<TssFormula> formulas = [] {
    std::vector<TssFormula> f(kFormulas);
    // Element r - 1 belongs to row r, which EvaluateAll relies on when mixed is false.
    for (int r = 1; r <= kFormulas; ++r) CompileFormula(Host(), r, 7, "=A0*B0+C0", f[static_cast<std::size_t>(r - 1)]);
    return f;
  }();
  return formulas;
}

std::vector<TssFormula>& MixedFormulas() {
  static std::vector<TssFormula> formulas = [] {
    std::vector<TssFormula> f(kFormulas);
    for (int i = 0; i < kFormulas; ++i) CompileFormula(Host(), i % 1000 + 1, 7, MixedFormula(i), f[static_cast<std::size_t>(i)]);
    return f;
  }();
  return formulas;
}

// The mixed flag must match the list passed in, because it picks the row: index 1003 is row 4 in
// the mixed list and row 1004 in the simple one. Returning the sum gives the caller a result to
// keep, so the work cannot be dropped.
double EvaluateAll(const std::vector<TssFormula>& formulas, bool mixed, int n = kFormulas) {
  TFormulaValue v;
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const int row = mixed ? i % 1000 + 1 : i + 1;
    EvaluateFormula(formulas[static_cast<std::size_t>(i)], row, 7, Host(), v);
    sum += static_cast<double>(v.Number);
  }
  return sum;
}

double PlainLoop(int n = kFormulas) {
  BenchHost& h = Host();
  double sum = 0;
  for (int r = 1; r <= n; ++r) {
    // The same arithmetic as "=A0*B0+C0", with A, B and C as columns 1 to 3 of the formula's own
    // row. Row 1 gives 1.5 * 2.5 + 3.5 = 7.25.
    const long double v = h.Value(r, 1) * h.Value(r, 2) + h.Value(r, 3);
    sum += static_cast<double>(v);
  }
  return sum;
}

void EvaluateSimple(benchmark::State& state) {
  const int n = Count(state);
  // Fetched before the loop so that the one-time compilation stays out of the timing.
  auto& formulas = SimpleFormulas();
  for (auto _ : state) benchmark::DoNotOptimize(EvaluateAll(formulas, false, n));
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}
BENCHMARK(EvaluateSimple)->Arg(kFormulas / 4)->Arg(kFormulas)->Unit(benchmark::kMillisecond)->Complexity();

void EvaluateMixed(benchmark::State& state) {
  const int n = Count(state);
  auto& formulas = MixedFormulas();
  for (auto _ : state) benchmark::DoNotOptimize(EvaluateAll(formulas, true, n));
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}
BENCHMARK(EvaluateMixed)->Arg(kFormulas / 4)->Arg(kFormulas)->Unit(benchmark::kMillisecond)->Complexity();

void PlainArithmetic(benchmark::State& state) {
  const int n = Count(state);
  for (auto _ : state) benchmark::DoNotOptimize(PlainLoop(n));
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}
BENCHMARK(PlainArithmetic)->Arg(kFormulas / 4)->Arg(kFormulas)->Unit(benchmark::kMillisecond)->Complexity();

// Both sides in one timed run: nanoseconds per formula and their ratio.
void EvaluateBesidePlainLoop(benchmark::State& state) {
  auto& formulas = SimpleFormulas();
  double evalNs = 0, plainNs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(EvaluateAll(formulas, false));
    auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(PlainLoop());
    auto t2 = std::chrono::steady_clock::now();
    evalNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    plainNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  // The formulas evaluated over all iterations, so 10 iterations make 600,000; both per-formula
  // times divide by it.
  const double n = static_cast<double>(state.iterations()) * kFormulas;
  state.counters["eval_ns_per_formula"] = evalNs / n;
  state.counters["plain_ns_per_formula"] = plainNs / n;
  state.counters["eval_formulas_per_s"] = n / (evalNs * 1e-9);
  state.counters["ratio"] = evalNs / plainNs;
}
BENCHMARK(EvaluateBesidePlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
