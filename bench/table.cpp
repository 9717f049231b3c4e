// A write pass of 1,000 level records with ten cell blobs each, in one transaction: through the
// table layer, beside plain prepared sqlite3 inserts of the same rows into the same kind of file.
// And the reads of 1,000 and of 10,000 such records, level by level as the level sheets load
// them and in one walk through the index, each beside the same reads by plain prepared selects
// over the same file.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "data/LevelTables.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Table.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWriteRows = 1000;
constexpr int kBlobs = 10;
// The row counts used here are multiples of this: both Levels walks visit rows / kLevel owners, so
// a last, partly filled level would not be read.
constexpr int kLevel = 50;  // records of one level

struct TRow {
  int Id, Parent, Line, Attr, Count;
  double Percent;
  std::string Extent;
  std::vector<std::string> Cells;
};

// Builds the rows once for each count and hands out the same vector afterwards. References into a
// std::map survive later insertions, so a caller may keep one while another count is made.
const std::vector<TRow>& Rows(int count) {
  static std::map<int, std::vector<TRow>> made;
  std::vector<TRow>& r = made[count];
  if (r.empty())
    for (int i = 0; i < count; ++i) {
      TRow row{i + 1,           i / kLevel, i % kLevel + 1, 2, kBlobs + 3, 0.0,
               std::string("\x2b\x02\x04\x00\x58\x02\x00\x00", 8), {}};
      // Each cell is 100 copies of one letter, shifted by row and column: i = 25 gives Z in cell 0
      // and, wrapping round, A in cell 1.
      for (int c = 0; c < kBlobs; ++c) row.Cells.push_back(std::string(100, static_cast<char>('A' + (i + c) % 26)));
      r.push_back(std::move(row));
    }
  return r;
}

// Names a folder under the temporary directory and deletes it with its contents at the end of its
// life; creating it is left to the user. The process ID keeps simultaneous runs apart, and the
// error_code overload keeps a failed removal from throwing out of the destructor.
struct TBenchFolder {
  explicit TBenchFolder(const std::string& name)
      : Path(fs::temp_directory_path() / ("vela_bench_table_" + std::to_string(getpid()) + "_" + name)) {}
  ~TBenchFolder() {
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
  fs::path Path;
};

// Empties and refills the same folder on every call, so a table from an earlier call is gone after
// the next one. The static folder object removes the last table when the process exits.
fs::path FreshTable() {
  static const TBenchFolder folder("write");
  const fs::path& dir = folder.Path;
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string why;
  if (!CreateSheetTable(dir, kAreaFiles[arMit].Table, &why)) throw std::runtime_error(why);
  return dir;
}

// Times the field lookups, the inserts and the commit. Making the folder and opening the table
// happen while the timer is paused.
void LayerWritePass(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fs::path dir = FreshTable();
    {
      vela::TTable t(dir, kAreaFiles[arMit].Table);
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
      // The fields are looked up once and reused for each record, so the lookup by name is not
      // repeated 1,000 times.
      std::vector<vela::TField*> cells;
      for (int c = 0; c < kBlobs; ++c) cells.push_back(&t.FieldByName(std::to_string(c)));
      vela::TTableTransaction tx(t);
      for (const TRow& r : Rows(kWriteRows)) {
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
          // The stream is confined to this block, so it is destroyed before the next field's
          // stream is created and before Post.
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
      // Paused before the block closes, so that the destructors of the transaction and the table
      // stay out of the measured time.
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kWriteRows);
}

// Accepts SQLITE_DONE as well, since a finished INSERT step returns that and not SQLITE_OK.
// SQLITE_ROW would throw, so the SELECT loops do not pass their steps through here.
void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
}

void PlainSqliteWritePass(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fs::path dir = FreshTable();
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2((dir / kAreaFiles[arMit].Table).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    // With synchronous=FULL the commit waits for the disk syncs, so their cost is part of the
    // measured time.
    Check(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), db);
    state.ResumeTiming();
    // Ten fixed columns are followed by the ten cell columns. The binds below go by position, 1 to
    // 10 and then 11 to 20, so a change in this list has to be made in the placeholders and the
    // binds too.
    std::string sql = R"(INSERT INTO data("ID","PARENT","LINE","IDLINK","IDCODE","UNDO","ATTR","COUNT","PERCENT","EXTENT")";
    for (int c = 0; c < kBlobs; ++c) sql += ",\"" + std::to_string(c) + "\"";
    sql += ") VALUES(?,?,?,?,?,?,?,?,?,?";
    for (int c = 0; c < kBlobs; ++c) sql += ",?";
    sql += ")";
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db);
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (const TRow& r : Rows(kWriteRows)) {
      sqlite3_bind_int(st, 1, r.Id);
      sqlite3_bind_int(st, 2, r.Parent);
      sqlite3_bind_int(st, 3, r.Line);
      sqlite3_bind_int(st, 4, -1);
      sqlite3_bind_zeroblob(st, 5, 0);
      sqlite3_bind_int(st, 6, 0);
      sqlite3_bind_int(st, 7, r.Attr);
      sqlite3_bind_int(st, 8, r.Count);
      sqlite3_bind_double(st, 9, r.Percent);
      // SQLITE_STATIC makes SQLite use the bytes in place without copying them. That holds because
      // the vector from Rows outlives the statement.
      sqlite3_bind_blob(st, 10, r.Extent.data(), static_cast<int>(r.Extent.size()), SQLITE_STATIC);
      for (int c = 0; c < kBlobs; ++c) {
        const std::string& b = r.Cells[static_cast<std::size_t>(c)];
        sqlite3_bind_blob(st, 11 + c, b.data(), static_cast<int>(b.size()), SQLITE_STATIC);
      }
      Check(sqlite3_step(st), db);
      // A statement that has been stepped must be reset before new values can be bound to it.
      sqlite3_reset(st);
    }
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    // Has to come before sqlite3_close, which refuses to close a connection that still has
    // statements.
    sqlite3_finalize(st);
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kWriteRows);
}

// A filled table of rows records, kept for the read benchmarks.
const fs::path& FilledTable(int rows) {
  // Both read benchmarks ask for the same row counts, so each table is filled once and then
  // shared. The folders are held until the process exits, which removes them.
  static std::map<int, fs::path> filled;
  static std::vector<std::unique_ptr<TBenchFolder>> folders;
  if (auto it = filled.find(rows); it != filled.end()) return it->second;
  folders.push_back(std::make_unique<TBenchFolder>("read" + std::to_string(rows)));
  const fs::path& d = folders.back()->Path;
  fs::create_directories(d);
  std::string why;
  if (!CreateSheetTable(d, kAreaFiles[arMit].Table, &why)) throw std::runtime_error(why);
  vela::TTable t(d, kAreaFiles[arMit].Table);
  t.Open();
  vela::TTableTransaction tx(t);
  for (const TRow& r : Rows(rows)) {
    t.Insert();
    // IDCODE, COUNT, PERCENT and EXTENT are not set here; neither walk adds them to its sum.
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
  // Entered only after the commit, so a fill that threw is never handed out as a finished table.
  return filled.emplace(rows, d).first->second;
}

// The fields a level walk reads: the line number and the first cell blob.
struct TLayerWalk {
  explicit TLayerWalk(const fs::path& dir) : t(dir, kAreaFiles[arMit].Table) {
    t.SetIndexName("I_PLINE");
    t.Open();
    parent = &t.FieldByName("PARENT");
    line = &t.FieldByName("LINE");
    cell = &t.FieldByName("0");
  }
  std::size_t ReadRecord() {
    auto s = t.CreateBlobStream(*cell, vela::TBlobStreamMode::Read);
    return static_cast<std::size_t>(line->AsInteger()) + static_cast<std::size_t>(s->Size());
  }
  // Every level as a level sheet loads it: key lookup of the owner, walk while PARENT holds.
  std::size_t Levels(int rows) {
    std::size_t bytes = 0;
    // For 1,000 rows the owners are 0 to 19. The inner loop relies on the index keeping the
    // records of one owner together: it stops at the first other PARENT, and tests Eof before
    // reading the field.
    for (int owner = 0; owner < rows / kLevel; ++owner) {
      if (!t.FindKey({owner})) continue;
      for (; !t.Eof() && parent->AsInteger() == owner; t.Next()) bytes += ReadRecord();
    }
    return bytes;
  }
  // The whole table in index order.
  std::size_t All() {
    std::size_t bytes = 0;
    for (t.First(); !t.Eof(); t.Next()) bytes += ReadRecord();
    return bytes;
  }
  vela::TTable t;
  vela::TField* parent = nullptr;
  vela::TField* line = nullptr;
  vela::TField* cell = nullptr;
};

// The same reads through plain prepared statements.
struct TPlainWalk {
  explicit TPlainWalk(const fs::path& dir) {
    Check(sqlite3_open_v2((dir / kAreaFiles[arMit].Table).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    Check(sqlite3_prepare_v2(db, R"(SELECT * FROM data WHERE "PARENT"=? ORDER BY "LINE")", -1, &level, nullptr), db);
    Check(sqlite3_prepare_v2(db, R"(SELECT * FROM data ORDER BY "PARENT","LINE")", -1, &all, nullptr), db);
  }
  ~TPlainWalk() {
    sqlite3_finalize(level);
    sqlite3_finalize(all);
    sqlite3_close(db);
  }
  // Columns are counted from 0 in the table's own order, as SELECT * delivers them. 3 and 11 have
  // to be the LINE and "0" fields that TLayerWalk reads, so a change of the table's columns can
  // shift them. Building the string copies the blob out, so its bytes are fetched and not just
  // measured.
  static std::size_t ReadRecord(sqlite3_stmt* st) {
    return static_cast<std::size_t>(sqlite3_column_int(st, 3)) +
           std::string(static_cast<const char*>(sqlite3_column_blob(st, 11)),
                       static_cast<std::size_t>(sqlite3_column_bytes(st, 11)))
               .size();
  }
  std::size_t Levels(int rows) {
    std::size_t bytes = 0;
    for (int owner = 0; owner < rows / kLevel; ++owner) {
      sqlite3_bind_int(level, 1, owner);
      while (sqlite3_step(level) == SQLITE_ROW) bytes += ReadRecord(level);
      // Without the reset the next owner could not be bound.
      sqlite3_reset(level);
    }
    return bytes;
  }
  std::size_t All() {
    std::size_t bytes = 0;
    while (sqlite3_step(all) == SQLITE_ROW) bytes += ReadRecord(all);
    sqlite3_reset(all);
    return bytes;
  }
  sqlite3* db = nullptr;
  sqlite3_stmt* level = nullptr;
  sqlite3_stmt* all = nullptr;
};

// Both sides over the same file in each iteration, so that the ratio holds under a busy machine.
// The reported time is the layer's; sqlite_ms is the plain walk's and ratio its share of ours
// (1: as fast as plain SQLite).
template <typename Layer, typename Plain>
void CompareWalks(benchmark::State& state, Layer layer, Plain plain) {
  const int rows = static_cast<int>(state.range(0));
  // Filling happens here, before the loop, so it is not timed. Both walks keep their connection
  // and prepared state through all iterations.
  TLayerWalk ours(FilledTable(rows));
  TPlainWalk theirs(FilledTable(rows));
  using Clock = std::chrono::steady_clock;
  double oursSeconds = 0, theirsSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::size_t a = layer(ours, rows);
    const auto t1 = Clock::now();
    std::size_t b = plain(theirs, rows);
    const auto t2 = Clock::now();
    // Differing sums mean that the two sides did not do the same work, which would make the ratio
    // meaningless.
    if (a != b) throw std::runtime_error("The walks read different records");
    benchmark::DoNotOptimize(a);
    oursSeconds += std::chrono::duration<double>(t1 - t0).count();
    theirsSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const double n = static_cast<double>(state.iterations());
  // Mean time of one plain walk in milliseconds. If the layer takes 4 ms and the plain walk 3 ms,
  // the ratio is 0.75; below 1 the layer is the slower one.
  state.counters["sqlite_ms"] = theirsSeconds / n * 1e3;
  state.counters["ratio"] = oursSeconds > 0 ? theirsSeconds / oursSeconds : 0;
  state.SetItemsProcessed(state.iterations() * rows);
}

void LevelWalk(benchmark::State& state) {
  CompareWalks(state, [](TLayerWalk& w, int rows) { return w.Levels(rows); },
               [](TPlainWalk& w, int rows) { return w.Levels(rows); });
}

void IndexWalk(benchmark::State& state) {
  // The row count is ignored because All runs to the end of the table, which holds exactly that
  // many records.
  CompareWalks(state, [](TLayerWalk& w, int) { return w.All(); }, [](TPlainWalk& w, int) { return w.All(); });
}

}  // namespace

// UseManualTime makes the library report what SetIterationTime was given; otherwise the plain walk
// would be counted in as well. The write passes below pause the ordinary timer instead.
BENCHMARK(LevelWalk)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(IndexWalk)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LayerWritePass)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainSqliteWritePass)->Unit(benchmark::kMillisecond);
