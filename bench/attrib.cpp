// Find-or-add in the cell-format pool: the hash index beside the plain walk over the slots,
// for pools of 1,000 and 10,000 formats. The index should cost the same per lookup at both
// sizes; the walk grows with the pool.
#include "foundation/AttribList.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

TAttribRecord Format(int i) {
  TAttribRecord r = InitAttribRecord();
  r.BackColor = static_cast<TColor>(i * 2654435761u) & 0xFFFFFF;
  r.FontIndex = static_cast<std::uint16_t>(i % 7);
  r.FormatIndex = static_cast<std::uint16_t>(i);
  return r;
}

void FillPool(TAttribList& pool, int n) {
  for (int i = 0; i < n; ++i) pool.Add(Format(i));
}

// Lookups of formats spread over the whole pool.
std::vector<TAttribRecord> Probes(int n) {
  std::vector<TAttribRecord> probes;
  for (int k = 0; k < 256; ++k) probes.push_back(Format(static_cast<int>((k * 7919u) % static_cast<unsigned>(n))));
  return probes;
}

void PoolFindExisting(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TAttribList pool;
  FillPool(pool, n);
  const auto probes = Probes(n);
  std::size_t k = 0;
  for (auto _ : state) {
    auto r = pool.FindOrAdd(probes[k++ & 255]);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}

// A new format fills the hole in the middle of the pool; the hole is made again each round.
void PoolAddIntoHole(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TAttribList pool;
  FillPool(pool, n);
  const int hole = n / 2;
  const TAttribRecord fresh = Format(n + 1);
  pool.PutItem(hole, nullptr);
  for (auto _ : state) {
    auto r = pool.FindOrAdd(fresh);
    benchmark::DoNotOptimize(r);
    pool.PutItem(hole, nullptr);
  }
  state.SetItemsProcessed(state.iterations());
}

// The walk from slot 0 that the index replaces, for comparison.
std::pair<int, bool> WalkFind(const std::vector<TAttribRecord>& table, const TAttribRecord& rec) {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i] == rec) return {static_cast<int>(i), false};
  return {static_cast<int>(table.size()), true};
}

void LinearWalkFindExisting(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<TAttribRecord> table;
  for (int i = 0; i < n; ++i) table.push_back(Format(i));
  const auto probes = Probes(n);
  std::size_t k = 0;
  for (auto _ : state) {
    auto r = WalkFind(table, probes[k++ & 255]);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(PoolFindExisting)->Arg(1000)->Arg(10000);
BENCHMARK(PoolAddIntoHole)->Arg(1000)->Arg(10000);
BENCHMARK(LinearWalkFindExisting)->Arg(1000)->Arg(10000);
