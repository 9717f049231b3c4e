// A document of 10 levels × 100 or 1,000 rows through its document window: recalculating it
// (every level shown once, its totals passed up, written back) beside its parts done bare in the
// same run: a prepared select of every level's records, the sheets' own RecalcAll of the same
// ten levels already shown, and prepared writes, in one transaction, of the rows the
// recalculation changes (found once by a row diff, outside the timing, and written to a copy of
// the table file). The document is recalculated once before: the first recalculation of the
// folder as made writes every row, a later one only what changed (none here). Saving it (levels and side files written back, tables closed, undo rows
// purged, archive written and put in place, tables reopened) beside the archive writer on the
// same folder with the syncs of a save (the archive written beside its target and synced, renamed
// over it, the folder synced). Each pair in the same run.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "app/MDIChildNav.h"
#include "foundation/WorkFolderNames.h"
#include "support/TenLevels.h"
#include "tests/support/ScratchRoot.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace benchsupport;

const fs::path& Root() { return testsupport::ScratchRoot("veladocrecalc"); }
fs::path WorkFolder(int rows) {
  return TenLevelWorkFolder(Root() / ("work" + std::to_string(rows) + kWorkFolderExtension), rows);
}

TMainForm& Form() {
  static TMainForm* form = [] {
    const fs::path app = Root() / "App";
    fs::create_directories(app / "BIN");
    std::ofstream(app / "BIN" / "velakt3").put('\n');
    TMainFormSetup setup;
    setup.ProgramFile = app / "BIN" / "velakt3";
    setup.DataHome = Root() / "share";
    setup.NotifyDesktop = false;
    return new TMainForm(setup);
  }();
  return *form;
}

// ---- the bare side on the level table file ----

struct TValueFree {
  void operator()(sqlite3_value* v) const { sqlite3_value_free(v); }
};
using TValuePtr = std::unique_ptr<sqlite3_value, TValueFree>;

bool SameValue(sqlite3_value* a, sqlite3_value* b) {
  const int type = sqlite3_value_type(a);
  if (type != sqlite3_value_type(b)) return false;
  if (type == SQLITE_NULL) return true;
  if (type == SQLITE_INTEGER) return sqlite3_value_int64(a) == sqlite3_value_int64(b);
  if (type == SQLITE_FLOAT) return sqlite3_value_double(a) == sqlite3_value_double(b);
  const int n = sqlite3_value_bytes(a);
  return n == sqlite3_value_bytes(b) && std::memcmp(sqlite3_value_blob(a), sqlite3_value_blob(b), n) == 0;
}

struct TDb {
  explicit TDb(const fs::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) std::abort();
    // As the table layer writes: a rollback journal and full syncs.
    Exec("PRAGMA journal_mode=DELETE");
    Exec("PRAGMA synchronous=FULL");
  }
  ~TDb() {
    for (auto& [sql, st] : statements) sqlite3_finalize(st);
    sqlite3_close(db);
  }
  void Exec(const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  }
  sqlite3_stmt* Prepare(const std::string& sql) {
    sqlite3_stmt*& st = statements[sql];
    if (!st && sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
      std::abort();
    return st;
  }
  sqlite3* db = nullptr;
  std::map<std::string, sqlite3_stmt*> statements;
};

// Every row of the table by its row id, all columns.
struct TTableRows {
  std::vector<std::string> columns;
  std::map<sqlite3_int64, std::vector<TValuePtr>> rows;
};

TTableRows ReadAllRows(TDb& db) {
  TTableRows out;
  sqlite3_stmt* st = db.Prepare("SELECT * FROM data");
  const int n = sqlite3_column_count(st);
  for (int c = 0; c < n; ++c) out.columns.emplace_back(sqlite3_column_name(st, c));
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::vector<TValuePtr>& row = out.rows[sqlite3_column_int64(st, 0)];
    for (int c = 0; c < n; ++c) row.emplace_back(sqlite3_value_dup(sqlite3_column_value(st, c)));
  }
  sqlite3_reset(st);
  return out;
}

// One changed row: its id and the columns that changed, with what they hold after.
struct TRowWrite {
  sqlite3_int64 rowId;
  std::string sql;
  std::vector<sqlite3_value*> values;
};

std::vector<TRowWrite> ChangedRows(const TTableRows& before, const TTableRows& after) {
  std::vector<TRowWrite> out;
  for (const auto& [id, row] : after.rows) {
    auto was = before.rows.find(id);
    TRowWrite w{id, "UPDATE data SET ", {}};
    for (std::size_t c = 1; c < row.size(); ++c) {
      if (was != before.rows.end() && SameValue(was->second[c].get(), row[c].get())) continue;
      w.sql += (w.values.empty() ? "\"" : ",\"") + after.columns[c] + "\"=?";
      w.values.push_back(row[c].get());
    }
    if (w.values.empty()) continue;
    w.sql += " WHERE " + after.columns[0] + "=?";
    out.push_back(std::move(w));
  }
  return out;
}

std::size_t SelectLevels(TDb& db, const std::vector<int>& owners) {
  sqlite3_stmt* st = db.Prepare(R"(SELECT * FROM data WHERE "PARENT"=? ORDER BY "LINE")");
  std::size_t bytes = 0;
  for (int owner : owners) {
    sqlite3_bind_int(st, 1, owner);
    while (sqlite3_step(st) == SQLITE_ROW)
      for (int c = 0; c < sqlite3_column_count(st); ++c) bytes += static_cast<std::size_t>(sqlite3_column_bytes(st, c));
    sqlite3_reset(st);
  }
  return bytes;
}

void WriteRows(TDb& db, const std::vector<TRowWrite>& writes) {
  db.Exec("BEGIN");
  for (const TRowWrite& w : writes) {
    sqlite3_stmt* st = db.Prepare(w.sql);
    int k = 1;
    for (sqlite3_value* v : w.values) sqlite3_bind_value(st, k++, v);
    sqlite3_bind_int64(st, k, w.rowId);
    if (sqlite3_step(st) != SQLITE_DONE) std::abort();
    sqlite3_reset(st);
  }
  db.Exec("COMMIT");
}

// ---- the benchmarks ----

void BM_DocumentRecalcVsSheetsRecalcAll(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const fs::path work = WorkFolder(rows);
  const fs::path bareFile = Root() / ("bare" + std::to_string(rows) + ".DB");
  auto w = std::make_unique<TMDIChild>(&Form());
  w->Document().KeepWorkFolder();
  if (!w->LoadDocument(work, TOpenMode::ReopenedFolder)) {
    state.SkipWithError("document not loaded");
    return;
  }
  // The document as saved after a recalculation: the first one writes every row the folder was
  // made with (their values and totals are computed there), later ones what a walk changes.
  if (w->Recalculate(0, {}) != 0) state.SkipWithError("fault");
  // The rows one recalculation changes, by a diff of the table before and after the first timed one.
  std::vector<TRowWrite> writes;
  std::unique_ptr<TDb> bare;
  TTableRows before, after;
  {
    fs::copy_file(work / kAreaFiles[arMit].Table, bareFile, fs::copy_options::overwrite_existing);
    TDb db(bareFile);
    before = ReadAllRows(db);
  }
  std::vector<int> owners{0};
  for (int level = 1; level < kLevelCount; ++level) owners.push_back((level - 1) * rows + 1);
  double docSeconds = 0, selectSeconds = 0, recalcSeconds = 0, writeSeconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (w->Recalculate(0, {}) != 0) state.SkipWithError("fault");
    auto t1 = Clock::now();
    state.PauseTiming();
    if (!bare) {
      fs::copy_file(work / kAreaFiles[arMit].Table, bareFile, fs::copy_options::overwrite_existing);
      bare = std::make_unique<TDb>(bareFile);
      after = ReadAllRows(*bare);
      writes = ChangedRows(before, after);
    }
    for (int page = 2; page <= kLevelCount; ++page)
      TDocumentNavigation(*w).ShowLevelPage(arMit, page, owners[static_cast<std::size_t>(page - 1)], {}, {});
    state.ResumeTiming();
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(SelectLevels(*bare, owners));
    auto t3 = Clock::now();
    for (int page = 1; page <= kLevelCount; ++page) w->LevelSheet(arMit, page)->RecalcAll();
    auto t4 = Clock::now();
    WriteRows(*bare, writes);
    auto t5 = Clock::now();
    docSeconds += Seconds(t1 - t0);
    selectSeconds += Seconds(t3 - t2);
    recalcSeconds += Seconds(t4 - t3);
    writeSeconds += Seconds(t5 - t4);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["document_ms"] = docSeconds * 1000 / n;
  state.counters["select_ms"] = selectSeconds * 1000 / n;
  state.counters["recalcall_ms"] = recalcSeconds * 1000 / n;
  state.counters["writes_ms"] = writeSeconds * 1000 / n;
  state.counters["rows_written"] = static_cast<double>(writes.size());
  state.counters["ratio"] = docSeconds / recalcSeconds;
  state.counters["ratio_to_parts"] = docSeconds / (selectSeconds + recalcSeconds + writeSeconds);
  w->Document().DiscardChanges();
  w->SetSaveOnClose(false);
}
BENCHMARK(BM_DocumentRecalcVsSheetsRecalcAll)->Arg(100)->Arg(kRowsPerLevel)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_DocumentSaveVsArchiveWriter(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const fs::path work = WorkFolder(rows);
  const fs::path target = Root() / ("DOC" + std::to_string(rows) + ".VLQ");
  const fs::path bare = Root() / ("BARE" + std::to_string(rows) + ".VLQ");
  auto w = std::make_unique<TMDIChild>(&Form());
  w->Document().KeepWorkFolder();
  if (!w->LoadDocument(work, TOpenMode::ReopenedFolder)) {
    state.SkipWithError("document not loaded");
    return;
  }
  w->Document().SetOpenMode(TOpenMode::DocumentFile);
  w->setWindowTitle(QString::fromStdString(target.string()));
  double saveSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (w->SaveDocument(skSave, false) != TSaveResult::Saved) state.SkipWithError("not saved");
    auto t1 = Clock::now();
    if (!BareArchiveSynced(work, bare)) state.SkipWithError("archive failed");
    auto t2 = Clock::now();
    saveSeconds += Seconds(t1 - t0);
    bareSeconds += Seconds(t2 - t1);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["save_ms"] = saveSeconds * 1000 / n;
  state.counters["archiver_ms"] = bareSeconds * 1000 / n;
  state.counters["ratio"] = saveSeconds / bareSeconds;
  w->SetSaveOnClose(false);
}
BENCHMARK(BM_DocumentSaveVsArchiveWriter)->Arg(100)->Arg(kRowsPerLevel)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
