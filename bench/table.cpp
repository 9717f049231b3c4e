// A write pass of 1,000 level records with ten cell blobs each, in one transaction: through the
// table layer, beside plain prepared sqlite3 inserts of the same rows into the same kind of file;
// and the level-by-level read of those records beside a plain select.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "data/LevelTables.h"
#include "platform/Table.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 1000;
constexpr int kBlobs = 10;

struct TRow {
  int Id, Parent, Line, Attr, Count;
  double Percent;
  std::string Extent;
  std::vector<std::string> Cells;
};

const std::vector<TRow>& Rows() {
  static const std::vector<TRow> rows = [] {
    std::vector<TRow> r;
    for (int i = 0; i < kRows; ++i) {
      TRow row{i + 1, i / 50, i % 50 + 1, 2, kBlobs + 3, 0.0, std::string("\x2b\x02\x04\x00\x58\x02\x00\x00", 8), {}};
      for (int c = 0; c < kBlobs; ++c) row.Cells.push_back(std::string(100, static_cast<char>('A' + (i + c) % 26)));
      r.push_back(std::move(row));
    }
    return r;
  }();
  return rows;
}

struct TBenchFolder {
  fs::path Path = fs::temp_directory_path() / ("vela_bench_table_" + std::to_string(getpid()));
  ~TBenchFolder() {
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
};

fs::path FreshTable() {
  static const TBenchFolder folder;
  const fs::path& dir = folder.Path;
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string why;
  if (!CreateSheetTable(dir, "MITDATA.DB", &why)) throw std::runtime_error(why);
  return dir;
}

void LayerWritePass(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fs::path dir = FreshTable();
    {
      vela::TTable t(dir, "MITDATA.DB");
      t.SetIndexName("I_PLINE");
      t.Open();
      state.ResumeTiming();
      vela::TField& id = t.FieldByName("ID");
      vela::TField& parent = t.FieldByName("PARENT");
      vela::TField& line = t.FieldByName("LINE");
      vela::TField& idlink = t.FieldByName("IDLINK");
      vela::TField& idcode = t.FieldByName("IDCODE");
      vela::TField& undo = t.FieldByName("UNDO");
      vela::TField& attr = t.FieldByName("ATTR");
      vela::TField& count = t.FieldByName("COUNT");
      vela::TField& percent = t.FieldByName("PERCENT");
      vela::TField& extent = t.FieldByName("EXTENT");
      std::vector<vela::TField*> cells;
      for (int c = 0; c < kBlobs; ++c) cells.push_back(&t.FieldByName(std::to_string(c)));
      vela::TTableTransaction tx(t);
      for (const TRow& r : Rows()) {
        t.Insert();
        id.SetAsInteger(r.Id);
        parent.SetAsInteger(r.Parent);
        line.SetAsInteger(r.Line);
        idlink.SetAsInteger(-1);
        idcode.SetAsString("");
        undo.SetAsInteger(0);
        attr.SetAsInteger(r.Attr);
        count.SetAsInteger(r.Count);
        percent.SetAsFloat(r.Percent);
        {
          auto s = t.CreateBlobStream(extent, vela::TBlobStreamMode::Write);
          s->WriteString(r.Extent);
        }
        for (int c = 0; c < kBlobs; ++c) {
          auto s = t.CreateBlobStream(*cells[static_cast<std::size_t>(c)], vela::TBlobStreamMode::Write);
          s->WriteString(r.Cells[static_cast<std::size_t>(c)]);
        }
        t.Post();
      }
      tx.Commit();
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
}

void PlainSqliteWritePass(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fs::path dir = FreshTable();
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2((dir / "MITDATA.DB").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    Check(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), db);
    state.ResumeTiming();
    std::string sql = R"(INSERT INTO data("ID","PARENT","LINE","IDLINK","IDCODE","UNDO","ATTR","COUNT","PERCENT","EXTENT")";
    for (int c = 0; c < kBlobs; ++c) sql += ",\"" + std::to_string(c) + "\"";
    sql += ") VALUES(?,?,?,?,?,?,?,?,?,?";
    for (int c = 0; c < kBlobs; ++c) sql += ",?";
    sql += ")";
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db);
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (const TRow& r : Rows()) {
      sqlite3_bind_int(st, 1, r.Id);
      sqlite3_bind_int(st, 2, r.Parent);
      sqlite3_bind_int(st, 3, r.Line);
      sqlite3_bind_int(st, 4, -1);
      sqlite3_bind_zeroblob(st, 5, 0);
      sqlite3_bind_int(st, 6, 0);
      sqlite3_bind_int(st, 7, r.Attr);
      sqlite3_bind_int(st, 8, r.Count);
      sqlite3_bind_double(st, 9, r.Percent);
      sqlite3_bind_blob(st, 10, r.Extent.data(), static_cast<int>(r.Extent.size()), SQLITE_STATIC);
      for (int c = 0; c < kBlobs; ++c) {
        const std::string& b = r.Cells[static_cast<std::size_t>(c)];
        sqlite3_bind_blob(st, 11 + c, b.data(), static_cast<int>(b.size()), SQLITE_STATIC);
      }
      Check(sqlite3_step(st), db);
      sqlite3_reset(st);
    }
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_finalize(st);
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// A filled table, kept for the read benchmarks.
const fs::path& FilledTable() {
  static const fs::path dir = [] {
    fs::path d = FreshTable();
    vela::TTable t(d, "MITDATA.DB");
    t.Open();
    vela::TTableTransaction tx(t);
    for (const TRow& r : Rows()) {
      t.Insert();
      t.FieldByName("ID").SetAsInteger(r.Id);
      t.FieldByName("PARENT").SetAsInteger(r.Parent);
      t.FieldByName("LINE").SetAsInteger(r.Line);
      t.FieldByName("IDLINK").SetAsInteger(-1);
      t.FieldByName("UNDO").SetAsInteger(0);
      t.FieldByName("ATTR").SetAsInteger(r.Attr);
      for (int c = 0; c < kBlobs; ++c) t.FieldByName(std::to_string(c)).SetAsString(r.Cells[static_cast<std::size_t>(c)]);
      t.Post();
    }
    tx.Commit();
    return d;
  }();
  return dir;
}

// Loading every level as a level sheet does: key lookup of the owner, walk while PARENT holds.
void LayerLevelWalk(benchmark::State& state) {
  vela::TTable t(FilledTable(), "MITDATA.DB");
  t.SetIndexName("I_PLINE");
  t.Open();
  vela::TField& parent = t.FieldByName("PARENT");
  vela::TField& line = t.FieldByName("LINE");
  vela::TField& cell = t.FieldByName("0");
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (int owner = 0; owner < kRows / 50; ++owner) {
      if (!t.FindKey({owner})) continue;
      for (; !t.Eof() && parent.AsInteger() == owner; t.Next()) {
        bytes += static_cast<std::size_t>(line.AsInteger());
        auto s = t.CreateBlobStream(cell, vela::TBlobStreamMode::Read);
        bytes += static_cast<std::size_t>(s->Size());
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void PlainSqliteLevelWalk(benchmark::State& state) {
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2((FilledTable() / "MITDATA.DB").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
  sqlite3_stmt* st = nullptr;
  Check(sqlite3_prepare_v2(db, R"(SELECT * FROM data WHERE "PARENT"=? ORDER BY "LINE")", -1, &st, nullptr), db);
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (int owner = 0; owner < kRows / 50; ++owner) {
      sqlite3_bind_int(st, 1, owner);
      while (sqlite3_step(st) == SQLITE_ROW) {
        bytes += static_cast<std::size_t>(sqlite3_column_int(st, 3));
        bytes += std::string(static_cast<const char*>(sqlite3_column_blob(st, 11)),
                             static_cast<std::size_t>(sqlite3_column_bytes(st, 11)))
                     .size();
      }
      sqlite3_reset(st);
    }
    benchmark::DoNotOptimize(bytes);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

BENCHMARK(LayerLevelWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainSqliteLevelWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(LayerWritePass)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainSqliteWritePass)->Unit(benchmark::kMillisecond);
