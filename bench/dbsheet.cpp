// Showing a level of 1,000 and of 250 rows (five cells each: numbers, a formula, texts) in a level
// sheet, beside a bare read of the same records and blobs by a plain prepared select over the file.
// And one typed cell of a shown level with its write into the table file, beside the same edit
// with the write held off.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "data/DBSheet.h"
#include "foundation/SheetCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Table.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCells = 5;

struct TBenchFolder {
  explicit TBenchFolder(int rows)
      : Path(fs::temp_directory_path() /
             ("vela_bench_dbsheet_" + std::to_string(getpid()) + "_" + std::to_string(rows))) {
    fs::remove_all(Path);
    fs::create_directories(Path);
    std::string why;
    if (!CreateSheetTable(Path, kAreaFiles[arMit].Table, &why)) throw std::runtime_error(why);
    vela::TTable t(Path, kAreaFiles[arMit].Table);
    t.Open();
    vela::TTableTransaction tx(t);
    for (int i = 0; i <= rows; ++i) {
      t.Insert();
      t.FieldByName("ID").SetAsInteger(i + 1);
      t.FieldByName("PARENT").SetAsInteger(0);
      t.FieldByName("LINE").SetAsInteger(i == 0 ? -9 : i);
      t.FieldByName("IDLINK").SetAsInteger(-1);
      t.FieldByName("UNDO").SetAsInteger(0);
      t.FieldByName("ATTR").SetAsInteger(i == 0 ? 0 : 2);
      t.FieldByName("COUNT").SetAsInteger(i == 0 ? 0 : kCells + 2);
      for (int f = 0; i > 0 && f < kCells; ++f) {
        TBlobCellRecord rec;
        rec.Kind = 9;
        rec.InputText = f == 2 ? "=A0*B0" : f < 2 ? std::to_string(i + f) : "item " + std::to_string(i);
        WriteCellBlob(t.FieldByName(std::to_string(f)), rec);
      }
      t.Post();
    }
    tx.Commit();
  }
  ~TBenchFolder() {
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
  fs::path Path;
};

std::size_t PlainRead(sqlite3* db, sqlite3_stmt* st) {
  std::size_t bytes = 0;
  sqlite3_bind_int(st, 1, 0);
  while (sqlite3_step(st) == SQLITE_ROW)
    for (int f = 0; f < kCells; ++f) bytes += static_cast<std::size_t>(sqlite3_column_bytes(st, 10 + f));
  sqlite3_reset(st);
  (void)db;
  return bytes;
}

void DefineCells(TSheetCtrl& defs) {
  for (int f = 0; f < kCells; ++f) {
    TDBDefRecord r;
    r.Kind = f < 3 ? ckNumber : ckText;
    r.Name = "c" + std::to_string(f);
    defs.Defines().SetRecord(f, r);
  }
}

void BindSheet(TDBSheet& sheet, TSheetCtrl& defs, vela::TTable& table) {
  table.SetIndexName("I_PLINE");
  table.Open();
  sheet.SetSheetCtrl(&defs);
  sheet.SetColCount(kCells + 3);
  sheet.SetRowCount(1003);
  sheet.SetTable(&table);
}

void ShowLevel(benchmark::State& state, const TBenchFolder& folder, int rows) {
  TSheetCtrl defs;
  DefineCells(defs);
  vela::TTable table(folder.Path, kAreaFiles[arMit].Table);
  TDBSheet sheet;
  BindSheet(sheet, defs, table);
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  sqlite3_open_v2((folder.Path / kAreaFiles[arMit].Table).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_prepare_v2(db, R"(SELECT * FROM data WHERE "PARENT"=? ORDER BY "LINE")", -1, &st, nullptr);
  double plainSeconds = 0;
  double ourSeconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!sheet.ShowLevel(0)) state.SkipWithError("level not shown");
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(PlainRead(db, st));
    const auto t2 = std::chrono::steady_clock::now();
    ourSeconds += std::chrono::duration<double>(t1 - t0).count();
    plainSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.PauseTiming();
    if (sheet.GetCell(rows + 2, 5)->Value != rows * (rows + 1.0)) state.SkipWithError("wrong product");
    if (!sheet.ShowLevel(-1)) state.SkipWithError("level not written back");
    state.ResumeTiming();
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  const double n = static_cast<double>(state.iterations());
  state.counters["sqlite_ms"] = plainSeconds / n * 1000;
  state.counters["sheet_ms"] = ourSeconds / n * 1000;
  state.counters["ratio"] = ourSeconds / plainSeconds;
}

void ShowLevel1000(benchmark::State& state) {
  static const TBenchFolder folder(1000);
  ShowLevel(state, folder, 1000);
}

void ShowLevel250(benchmark::State& state) {
  static const TBenchFolder folder(250);
  ShowLevel(state, folder, 250);
}

// A number typed into the first cell of a row of a 250-row level, as Enter stores it: the
// cell, the row's formula and the column total computed again. Each edit goes to another row.
// Measured three ways in one run: the edit with its write into the table file (committed), the
// same edit with the write held off, and the edit whose cell goes into the open record that is
// posted when the row is left (what a row cost before each edit was committed), with the leave.
void CellEdit(benchmark::State& state) {
  static const TBenchFolder folder(250);
  TSheetCtrl defs;
  DefineCells(defs);
  vela::TTable table(folder.Path, kAreaFiles[arMit].Table);
  TDBSheet sheet;
  BindSheet(sheet, defs, table);
  if (!sheet.ShowLevel(0)) state.SkipWithError("level not shown");
  enum { kWritten, kHeld, kPostedOnLeave };
  double seconds[3] = {};
  int n = 0;
  auto edit = [&](int way) {
    const int row = 3 + n % 200;
    sheet.SetCurrentCell(3, row, false, true);
    sheet.SetWriteSuspended(way != kWritten);
    const auto t0 = std::chrono::steady_clock::now();
    if (!sheet.InputCellText(row, 3, std::to_string(n % 1000 + 2), true)) state.SkipWithError("not entered");
    if (way == kPostedOnLeave) {
      sheet.SetWriteSuspended(false);
      sheet.WriteCell(row, 3);
      sheet.SetCurrentCell(3, row + 1, false, true);
    }
    seconds[way] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++n;
  };
  for (auto _ : state)
    for (int way : {kHeld, kWritten, kPostedOnLeave}) edit(way);
  sheet.SetWriteSuspended(false);
  if (!sheet.ShowLevel(-1)) state.SkipWithError("level not written back");
  const double k = static_cast<double>(state.iterations());
  state.counters["held_us"] = seconds[kHeld] / k * 1e6;
  state.counters["written_us"] = seconds[kWritten] / k * 1e6;
  state.counters["ratio"] = seconds[kWritten] / seconds[kHeld];
  state.counters["posted_on_leave_us"] = seconds[kPostedOnLeave] / k * 1e6;
}

}  // namespace

BENCHMARK(CellEdit)->Unit(benchmark::kMicrosecond);
BENCHMARK(ShowLevel1000)->Unit(benchmark::kMillisecond);
BENCHMARK(ShowLevel250)->Unit(benchmark::kMillisecond);
