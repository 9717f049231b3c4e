// Importing 5,000 and 25,000 lines of area text (three levels, an owner row added where a line skips one; a Japanese text, two numbers and a
// quoted code per line) into a level table, beside bare prepared inserts of the same rows,
// blobs made beforehand, into a table of the same schema. Both in one transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/AreaText.h"
#include "foundation/SheetCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Sjis.h"
#include "platform/Table.h"
#include "tests/support/ScratchRoot.h"

namespace fs = std::filesystem;

namespace {

// Measures how close the text import comes to the speed of SQLite alone. Each round makes two
// tables, imports the generated text into the first, reads the stored rows back and inserts them
// bare into the second. Only the import and the bare insert run on the clock; making the tables,
// reading back and deleting the folders are paused. The two times are summed over the rounds and
// turned into rates at the end.
std::string MakeFile(int lines) {
  std::string text;
  const std::string name = vela::SjisFromUtf8("\"基礎工事　品目");
  for (int i = 0; i < lines; ++i) {
    // One row at the top for every hundred lines, each owning nine of level 2 that own nine each.
    const int level = i % 100 == 0 ? 1 : (i % 10 == 0 ? 2 : 3);
    text += std::to_string(level);
    text += ",2,,,1,,,";
    // name brings only the opening quote; the closing one follows the line number below.
    text += name;
    text += std::to_string(i);
    text += "\",";
    text += std::to_string(i % 977);
    // Quoted because of its comma, which would otherwise split the number into two fields.
    text += ",\"1,234.5\",\"00";
    text += std::to_string(i);
    text += "\"\r\n";
  }
  return text;
}

struct TStoredRow {
  int Id, Parent, Line, Attr, Count;
  std::vector<std::string> Blobs;  // fields 0..3
};

// The rows as the import stored them, read back to be inserted bare.
std::vector<TStoredRow> ReadRows(const fs::path& folder) {
  vela::TTable t(folder, kAreaFiles[arMit].Table);
  t.Open();
  std::vector<TStoredRow> rows;
  for (t.First(); !t.Eof(); t.Next()) {
    TStoredRow r{t.FieldByName("ID").AsInteger(), t.FieldByName("PARENT").AsInteger(),
                 t.FieldByName("LINE").AsInteger(), t.FieldByName("ATTR").AsInteger(),
                 t.FieldByName("COUNT").AsInteger(), {}};
    for (int f = 0; f < 4; ++f) r.Blobs.push_back(t.FieldByName(std::to_string(f)).AsString());
    rows.push_back(std::move(r));
  }
  return rows;
}

void BareInsert(const fs::path& file, const std::vector<TStoredRow>& rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("open");
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  // Four columns get constants and nine are bound: parameters 1 to 5 for the numbers, 6 to 9 for
  // fields 0 to 3.
  sqlite3_prepare_v2(db,
                     R"(INSERT INTO data("ID","PARENT","LINE","IDLINK","IDCODE","UNDO","ATTR","COUNT","PERCENT","0","1","2","3"))"
                     " VALUES(?,?,?,-1,'',0,?,?,0,?,?,?,?)",
                     -1, &st, nullptr);
  for (const TStoredRow& r : rows) {
    sqlite3_bind_int(st, 1, r.Id);
    sqlite3_bind_int(st, 2, r.Parent);
    sqlite3_bind_int(st, 3, r.Line);
    sqlite3_bind_int(st, 4, r.Attr);
    sqlite3_bind_int(st, 5, r.Count);
    for (int f = 0; f < 4; ++f) {
      // SQLITE_STATIC below makes SQLite read these bytes in place, so b must refer to the row's
      // own string, not to a copy that ends with the loop.
      const std::string& b = r.Blobs[static_cast<std::size_t>(f)];
      if (b.empty())
        sqlite3_bind_null(st, 6 + f);
      else
        sqlite3_bind_blob(st, 6 + f, b.data(), static_cast<int>(b.size()), SQLITE_STATIC);
    }
    if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

void ImportAreaText(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const fs::path& root = testsupport::ScratchRoot("vela_bench_areatext");
  const std::string file = MakeFile(lines);
  TSheetCtrl defs;
  for (int f = 0; f < 4; ++f) {
    TDBDefRecord r;
    // The kinds follow the text: fields 1 and 2 hold the plain and the comma number, 0 and 3 the
    // name and the code.
    r.Kind = f == 1 || f == 2 ? ckNumber : ckText;
    r.Name = "c" + std::to_string(f);
    defs.Defines().SetRecord(f, r);
  }
  TImportOptions o;
  o.Format = kImportFormatArea;
  o.TabSeparated = 0;
  o.SkipFields = kAreaFixedFields;
  o.Target = 1;
  const TImportMapping mapping{0, 1, 2, 3};
  double ours = 0, bare = 0;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path a = root / ("a" + std::to_string(n));
    // The count goes up here, after a has used it, so both folders of a round carry the same
    // number.
    const fs::path b = root / ("b" + std::to_string(n++));
    fs::create_directories(a);
    fs::create_directories(b);
    if (!CreateSheetTable(a, kAreaFiles[arMit].Table) || !CreateSheetTable(b, kAreaFiles[arMit].Table)) {
      state.SkipWithError("tables not made");
      break;
    }
    state.ResumeTiming();

    const auto t0 = std::chrono::steady_clock::now();
    TImportRunResult r;
    {
      // The table's lifetime ends with this block, before t1, so its destructor counts in the
      // import's time as sqlite3_close does in the bare time.
      vela::TTable table(a, kAreaFiles[arMit].Table);
      table.SetIndexName("I_PLINE");
      table.Open();
      TAreaTextImport run(table, defs, o, mapping);
      r = run.Run(DecodeAreaText(file));
    }
    const auto t1 = std::chrono::steady_clock::now();
    state.PauseTiming();
    if (!r.Ok || r.RowsImported != lines) {
      state.SkipWithError("import failed");
      break;
    }
    const std::vector<TStoredRow> rows = ReadRows(a);
    state.ResumeTiming();
    const auto t2 = std::chrono::steady_clock::now();
    BareInsert(b / kAreaFiles[arMit].Table, rows);
    const auto t3 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    bare += std::chrono::duration<double>(t3 - t2).count();
    state.PauseTiming();
    fs::remove_all(a);
    fs::remove_all(b);
    state.ResumeTiming();
  }
  // A failure in the first round leaves ours at 0, which the rates below would divide by.
  if (n == 0 || ours == 0) return;
  state.counters["import_lines_per_s"] = lines * n / ours;
  state.counters["bare_rows_per_s"] = lines * n / bare;
  // Both rates share lines * n, so their quotient is bare / ours: 2 s of import beside 1 s bare
  // gives 0.5.
  state.counters["import_share_of_bare"] = bare / ours;
}

}  // namespace

BENCHMARK(ImportAreaText)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(ImportAreaText)->Arg(25000)->Unit(benchmark::kMillisecond)->Iterations(6);
