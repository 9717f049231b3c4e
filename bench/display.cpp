// Display texts of a large sheet: 60,000 cells over the built-in formats, beside the plain
// value texts of the same cells.
#include "foundation/NumberText.h"
#include "sheet/SSheetDisplay.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

// Builds one shared list of 60,000 samples on first use and turns it into text two ways: through
// FormatCellValue with each sample's format, and through ValueToText, which takes no format. Both
// benchmarks walk the same list and report items per second, so their rates compare directly. A
// sample only points at its format, so the strings behind DefaultFormats() must outlive the list.
struct TCellSample {
  const std::string* Format;
  int Kind;
  long double Value;
};

const std::vector<TCellSample>& Cells() {
  static const std::vector<TCellSample> cells = [] {
    const std::vector<std::string>& formats = DefaultFormats();
    std::vector<TCellSample> v;
    v.reserve(60000);
    for (int i = 0; i < 60000; ++i) {
      const std::size_t f = static_cast<std::size_t>(i) % formats.size();
      const bool date = f >= 23 && f <= 32;
      // Formats 23 to 32 get day-like numbers with a fraction; the others get values of
      // alternating sign, such as 3 * 12.345 / 4 negated, about -9.26, at i = 3.
      const long double x = date ? 38000 + (i % 5000) + (i % 97) / 97.0L : (i % 2 ? -1 : 1) * (i * 12.345L) / (1 + i % 7);
      v.push_back({&formats[f], date ? 5 : (i % 3 ? 2 : 6), x});
    }
    return v;
  }();
  return cells;
}

void DisplayTexts60000(benchmark::State& state) {
  const auto& cells = Cells();
  for (auto _ : state) {
    for (const TCellSample& c : cells) {
      std::string s = FormatCellValue(*c.Format, c.Kind, c.Value, "", true);
      benchmark::DoNotOptimize(s);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(cells.size()));
}
BENCHMARK(DisplayTexts60000)->Unit(benchmark::kMillisecond);

void PlainValueTexts60000(benchmark::State& state) {
  const auto& cells = Cells();
  for (auto _ : state) {
    for (const TCellSample& c : cells) {
      std::string s = ValueToText(c.Kind, c.Value, "");
      benchmark::DoNotOptimize(s);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(cells.size()));
}
BENCHMARK(PlainValueTexts60000)->Unit(benchmark::kMillisecond);

}  // namespace
