// Building, loading and recalculating level sheets, each at two sizes so that the growth
// shows: a full RecalcAll, the total ranges placed again, one typed change reaching every
// dependent, a formula entered over a column of running sums (the circular test), a sheet of
// two-thirds formulas built and loaded from its file (with the heap it keeps per formula), and
// a running-sum chain built, recalculated and edited on an unshown and on a shown sheet.
#include "foundation/NumberText.h"
#include "platform/BinStream.h"
#include "sheet/SSheet.h"
#include "support/HeapCount.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kFixed = 3;
constexpr int kDataCols = 60;
constexpr int kNumberCols = 20;  // the rest of the columns hold formulas
constexpr int kChainRows = 1000;

// A record sheet whose data columns are all summed numbers; it counts its evaluations.
class LevelSheet : public TSpreadSheet {
 public:
  explicit LevelSheet(int rows) {
    SetColCount(kFixed + kDataCols);
    SetRowCount(kFixed + rows);
    SetFixedRows(kFixed);
    SetFixedCols(kFixed);
    SetGridDrawMode(1);
  }
  int GetColumnKind(int col) override { return col >= kFixed ? 6 : 1; }
  void RecalcCell(int row, int col) override {
    ++evaluations;
    TSpreadSheet::RecalcCell(row, col);
  }
  long long evaluations = 0;
};

int Rows(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

std::string Ref(int dataCol, int dataRow) { return ColumnLetters(dataCol) + std::to_string(dataRow); }
int GridRow(int dataRow) { return kFixed + dataRow - 1; }
int GridCol(int dataCol) { return kFixed + dataCol - 1; }

// 10 number columns, 40 columns of arithmetic on the row, 10 row sums; every 20th row a
// subtotal and the last row a grand total, TTL in every column.
std::unique_ptr<LevelSheet> FullLevelSheet(int rows) {
  auto s = std::make_unique<LevelSheet>(rows);
  for (int d = 1; d <= rows; ++d) {
    const int row = GridRow(d);
    const bool total = d == rows || d % 20 == 0;
    if (total) {
      s->SetRowType(row, d == rows ? rtAllTotal : rtSubTotal);
      for (int c = 1; c <= kDataCols; ++c) s->InputCellText(row, GridCol(c), "=TTL(A1)", false);
      continue;
    }
    for (int c = 1; c <= kDataCols; ++c) {
      std::string text;
      if (c <= 10) {
        text = std::to_string(d % 97 + c);
      } else if (c <= 50) {
        text = "=" + Ref(c - 10, d) + "*" + Ref(c - 9, d) + "+" + Ref(c - 1, d);
      } else {
        text = "=SUM(" + Ref(1, d) + ":" + Ref(10, d) + ")";
      }
      s->InputCellText(row, GridCol(c), text, false);
    }
  }
  s->RecomputeTotalRanges();
  s->RecalcAll();
  return s;
}

void BM_RecalcAllLevelSheet(benchmark::State& state) {
  const int rows = Rows(state);
  auto s = FullLevelSheet(rows);
  for (auto _ : state) s->RecalcAll();
  state.counters["formulas"] = s->Engine().FormulaCells().Count();
  state.SetComplexityN(rows);
}
BENCHMARK(BM_RecalcAllLevelSheet)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

// Every total range placed again, as each record inserted, deleted or moved on a level sheet
// does: 60 columns of TTL every 20th row.
void BM_RecomputeTotalRanges(benchmark::State& state) {
  const int rows = Rows(state);
  auto s = FullLevelSheet(rows);
  for (auto _ : state) s->RecomputeTotalRanges();
  state.SetComplexityN(rows);
}
BENCHMARK(BM_RecomputeTotalRanges)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

// One number read by every formula of a column, and a second column reading the first: the
// change reaches rows formulas on two levels.
void BM_TypedChangeThroughDependents(benchmark::State& state) {
  const int rows = Rows(state);
  LevelSheet s(rows);
  s.InputCellText(kFixed, kFixed, "1", false);
  for (int d = 1; d <= rows; ++d) {
    const int row = GridRow(d);
    if (d % 2) {
      s.InputCellText(row, kFixed + 1, "=A1*" + std::to_string(d), false);
    } else {
      s.InputCellText(row, kFixed + 1, "=B" + std::to_string(d - 1) + "+A1", false);
    }
  }
  int i = 0;
  for (auto _ : state) s.InputCellText(kFixed, kFixed, (++i % 2) ? "2" : "3", true);
  state.SetComplexityN(rows);
}
BENCHMARK(BM_TypedChangeThroughDependents)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity();

// Each cell of column A sums every cell above it; a formula entered beside them reads them
// all, and its circular test visits each cell once.
void BM_EnterOverRunningSums(benchmark::State& state) {
  const int rows = Rows(state);
  LevelSheet s(rows);
  s.InputCellText(kFixed, kFixed, "1", false);
  for (int d = 2; d <= rows; ++d)
    s.InputCellText(GridRow(d), kFixed, "=SUM(A1:A" + std::to_string(d - 1) + ")", false);
  const std::string a = "=SUM(A1:A" + std::to_string(rows) + ")", b = a + "+1";
  int i = 0;
  for (auto _ : state) {
    if (!s.InputCellText(kFixed, kFixed + 1, (++i % 2) ? a : b, true)) state.SkipWithError("refused");
  }
  state.SetComplexityN(rows);
}
BENCHMARK(BM_EnterOverRunningSums)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity();

// ---------------------------------------------------------------------------------------------
// A sheet of two-thirds formulas: 20 number columns, then 40 columns of products, row sums,
// roundings and conditions on the same row.

std::string TwoThirdsText(int d, int c) {
  if (c <= kNumberCols) return std::to_string((d * 7 + c * 3) % 101);
  const int k = c - kNumberCols;
  const std::string a = Ref(k % kNumberCols + 1, d), b = Ref((k + 1) % kNumberCols + 1, d), left = Ref(c - 1, d);
  switch (k % 4) {
    case 1: return "=" + a + "*" + b + "+" + left;
    case 2: return "=SUM(" + Ref(1, d) + ":" + Ref(kNumberCols, d) + ")";
    case 3: return "=ROUND(" + left + "*1.08,0)";
    default: return "=IF(" + a + ">50," + left + "-" + a + ",0)";
  }
}

// Entered as a loader enters cells: every formula evaluated once, by the RecalcAll.
void FillTwoThirds(LevelSheet& s, int rows) {
  const TSheetLoadScope load(s);
  for (int d = 1; d <= rows; ++d)
    for (int c = 1; c <= kDataCols; ++c) s.InputCellText(GridRow(d), GridCol(c), TwoThirdsText(d, c), false);
  s.RecalcAll();
}

// Builds a fresh sheet per iteration (its construction untimed) and reports the heap the
// filled sheet keeps, per formula and per cell, and the evaluations per formula.
template <class Fill>
void MeasureBuild(benchmark::State& state, int sheetRows, double cells, Fill&& fill) {
  THeapCount taken;
  long long evaluations = 0, formulas = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<LevelSheet>(sheetRows);
    state.ResumeTiming();
    const THeapProbe probe;
    fill(*s);
    taken = probe.Taken();
    evaluations = s->evaluations;
    formulas = s->Engine().FormulaCells().Count();
    state.PauseTiming();
    s.reset();
    state.ResumeTiming();
  }
  const double f = static_cast<double>(formulas);
  state.counters["formulas"] = f;
  state.counters["heap_bytes_per_formula"] = static_cast<double>(taken.Held) / f;
  state.counters["live_bytes_per_formula"] = static_cast<double>(taken.Live) / f;
  state.counters["heap_bytes_per_cell"] = static_cast<double>(taken.Held) / cells;
  state.counters["evaluations_per_formula"] = static_cast<double>(evaluations) / f;
}

// The heap is all the sheet keeps for its cells, formulas, formula list and dependencies.
void BM_BuildTwoThirdsSheet(benchmark::State& state) {
  const int rows = Rows(state);
  MeasureBuild(state, rows, static_cast<double>(rows) * kDataCols, [rows](LevelSheet& s) { FillTwoThirds(s, rows); });
  state.SetComplexityN(rows);
}
BENCHMARK(BM_BuildTwoThirdsSheet)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

// ReadSheetStream of the sheet's own file: every formula entered, then one RecalcAll.
void BM_LoadTwoThirdsSheet(benchmark::State& state) {
  const int rows = Rows(state);
  vela::TMemoryStream file;
  {
    LevelSheet source(rows);
    FillTwoThirds(source, rows);
    source.WriteSheetStream(file);
  }
  LevelSheet s(rows);
  for (auto _ : state) {
    s.evaluations = 0;
    vela::TMemoryStream in(file.Data());
    if (!s.ReadSheetStream(in)) state.SkipWithError("damaged");
  }
  const double formulas = s.Engine().FormulaCells().Count();
  state.counters["formulas"] = formulas;
  state.counters["evaluations_per_formula"] = static_cast<double>(s.evaluations) / formulas;
  state.SetComplexityN(rows);
}
BENCHMARK(BM_LoadTwoThirdsSheet)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

// ---------------------------------------------------------------------------------------------
// A running-sum chain: each link adds the number beside it to the link before. Links run
// down pairs of columns (numbers, then links), 1,000 rows a pair, the first link of a pair
// continuing from the last of the pair before.

std::string ChainLinkText(int link) {
  const int pair = link / kChainRows, d = link % kChainRows + 1;
  const int numbers = 2 * pair + 1, links = numbers + 1;
  if (link == 0) return "=" + Ref(numbers, 1);
  const std::string before = d == 1 ? Ref(links - 2, kChainRows) : Ref(links, d - 1);
  return "=" + before + "+" + Ref(numbers, d);
}

void FillChain(LevelSheet& s, int links) {
  const TSheetLoadScope load(s);
  for (int link = 0; link < links; ++link) {
    const int pair = link / kChainRows, d = link % kChainRows + 1;
    s.InputCellText(GridRow(d), GridCol(2 * pair + 1), std::to_string(d % 7 + 1), false);
    s.InputCellText(GridRow(d), GridCol(2 * pair + 2), ChainLinkText(link), false);
  }
  s.RecalcAll();
}

void BM_BuildChain(benchmark::State& state) {
  const int links = Rows(state);
  MeasureBuild(state, kChainRows, 2.0 * links, [links](LevelSheet& s) { FillChain(s, links); });
  state.SetComplexityN(links);
}
BENCHMARK(BM_BuildChain)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RecalcAllChain(benchmark::State& state) {
  const int links = Rows(state);
  LevelSheet s(kChainRows);
  FillChain(s, links);
  for (auto _ : state) s.RecalcAll();
  state.SetComplexityN(links);
}
BENCHMARK(BM_RecalcAllChain)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();

// The first number of the chain changes: one pass recalculates the links, 500 levels deep at
// the most (the rest waits for RecalcAll), so the sizes are 250 and 1,000 links.
void ChainEdit(benchmark::State& state, bool shown) {
  const int links = Rows(state);
  LevelSheet s(kChainRows);
  FillChain(s, links);
  if (shown) {
    s.resize(900, 700);
    s.show();
    QApplication::processEvents();
  }
  s.evaluations = 0;
  int i = 0;
  for (auto _ : state) {
    s.InputCellText(kFixed, kFixed, (++i % 2) ? "2" : "3", true);
    if (shown) {
      state.PauseTiming();
      QApplication::processEvents();  // the repaint is the painting's cost, not the edit's
      state.ResumeTiming();
    }
  }
  const double perEdit = static_cast<double>(s.evaluations) / static_cast<double>(state.iterations());
  state.counters["recalculated_per_edit"] = perEdit;
  state.counters["ns_per_recalculated"] =
      benchmark::Counter(perEdit * static_cast<double>(state.iterations()) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetComplexityN(links);
}

void BM_ChainEditUnshown(benchmark::State& state) { ChainEdit(state, false); }
BENCHMARK(BM_ChainEditUnshown)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity();

void BM_ChainEditShown(benchmark::State& state) { ChainEdit(state, true); }
BENCHMARK(BM_ChainEditShown)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity();

}  // namespace
