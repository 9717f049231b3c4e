// Number-text parsing, formatting and rounding beside a plain strtold / snprintf round trip.
#include "foundation/NumberText.h"
#include "platform/NumText.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Built on the first call and shared by both parsing benchmarks, so they read the same six texts.
const std::vector<std::string>& Texts() {
  static const std::vector<std::string> t = {"1234.5", "-0.001", "98765432.125", "3", "0.333333333333333", "1E-6"};
  return t;
}

const std::vector<long double>& Values() {
  // The L suffixes keep these constants from being rounded to double first; 1.0L / 3 has no finite
  // binary form, so it brings a full-length fraction.
  static const std::vector<long double> v = {1234.5L, -0.001L, 98765432.125L, 3, 1.0L / 3, 1.5e-6L};
  return v;
}

void PlainStrtoldSnprintf(benchmark::State& state) {
  char buf[64];
  for (auto _ : state) {
    for (const auto& t : Texts()) {
      long double v = std::strtold(t.c_str(), nullptr);
      // The L must match the long double argument; 15 significant digits with trailing zeros
      // dropped fit buf easily.
      int n = std::snprintf(buf, sizeof buf, "%.15Lg", v);
      benchmark::DoNotOptimize(n);
    }
  }
}
BENCHMARK(PlainStrtoldSnprintf);

void ParseAndPlainText(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& t : Texts()) {
      TParsedNumber n = ParseNumberText(t);
      // Completes the same round trip as PlainStrtoldSnprintf, but yields a std::string in place
      // of a stack buffer.
      std::string s = FloatToPlainText(n.Value);
      benchmark::DoNotOptimize(s);
    }
  }
}
BENCHMARK(ParseAndPlainText);

void GeneralText(benchmark::State& state) {
  for (auto _ : state)
    for (long double v : Values()) benchmark::DoNotOptimize(vela::GeneralFloatText(v));
}
BENCHMARK(GeneralText);

void RoundByCodeHalfUp(benchmark::State& state) {
  for (auto _ : state)
    for (long double v : Values()) benchmark::DoNotOptimize(RoundByCode(21, v));
}
BENCHMARK(RoundByCodeHalfUp);

}  // namespace
