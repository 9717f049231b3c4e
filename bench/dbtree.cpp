// Rebuilding a level tree of n records over ten levels (a tenth of them on each level, every
// tenth row of a level owning part of the next), beside a bare walk of the same records: the
// fields the tree reads (caption blobs included) by a plain prepared select over the file in
// the tree's order. Two sizes, to see the growth.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/DBTreeView.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Table.h"
#include "tests/support/ScratchRoot.h"

namespace fs = std::filesystem;

namespace {


// The folder of one size, made once.
const fs::path& Folder(int n) {
  static std::map<int, fs::path> made;
  auto it = made.find(n);
  if (it != made.end()) return it->second;
  const fs::path path = testsupport::ScratchRoot("vela_bench_dbtree") / std::to_string(n);
  fs::create_directories(path);
  std::string why;
  if (!CreateSheetTable(path, kAreaFiles[arMit].Table, &why)) throw std::runtime_error(why);
  vela::TTable t(path, kAreaFiles[arMit].Table);
  t.Open();
  vela::TTableTransaction tx(t);
  const int perLevel = n / kLevelCount;
  std::vector<int> owners{0};
  int id = 0;
  auto add = [&](int parent, int line, int type) {
    t.Insert();
    t.FieldByName("ID").SetAsInteger(++id);
    t.FieldByName("PARENT").SetAsInteger(parent);
    t.FieldByName("LINE").SetAsInteger(line);
    t.FieldByName("IDLINK").SetAsInteger(-1);
    t.FieldByName("UNDO").SetAsInteger(0);
    t.FieldByName("ATTR").SetAsInteger(type);
    t.FieldByName("COUNT").SetAsInteger(6);
    for (int f = 0; f < 3; ++f) {
      TBlobCellRecord rec;
      rec.Kind = 9;
      rec.InputText = f == 2 ? "item " + std::to_string(id) : std::to_string(id + f);
      WriteCellBlob(t.FieldByName(std::to_string(f)), rec);
    }
    t.Post();
    return id;
  };
  for (int level = 0; level < kLevelCount; ++level) {
    std::vector<int> next;
    std::map<int, int> lines;
    for (int i = 0; i < perLevel; ++i) {
      const int parent = owners[static_cast<std::size_t>(i) % owners.size()];
      const bool owner = level + 1 < kLevelCount && i % 10 == 0;
      const int rid = add(parent, ++lines[parent], owner ? 4 : 2);
      if (owner) next.push_back(rid);
    }
    owners = next;
  }
  tx.Commit();
  return made.emplace(n, path).first->second;
}

// Every field of every record read once: the integers and the caption blob's bytes.
std::size_t PlainRead(sqlite3_stmt* st) {
  std::size_t sum = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int c = 0; c < 5; ++c) sum += static_cast<std::size_t>(sqlite3_column_int(st, c));
    const auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(st, 5));
    const int n = sqlite3_column_bytes(st, 5);
    if (blob && n > 0) sum += blob[n - 1];
  }
  sqlite3_reset(st);
  return sum;
}

void RebuildTree(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const fs::path& folder = Folder(n);
  vela::TTable table(folder, kAreaFiles[arMit].Table);
  table.SetIndexName("I_PLINE");
  table.Open();
  TDBTreeView tree;
  tree.SetDataSource(&table);
  tree.SetTableTextField("2");
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  sqlite3_open_v2((folder / kAreaFiles[arMit].Table).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_prepare_v2(db, R"(SELECT "ID","PARENT","LINE","UNDO","ATTR","2" FROM data ORDER BY "PARENT","LINE",vela_rid)", -1,
                     &st, nullptr);
  double plainSeconds = 0, treeSeconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    tree.RebuildTree();
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(PlainRead(st));
    const auto t2 = std::chrono::steady_clock::now();
    treeSeconds += std::chrono::duration<double>(t1 - t0).count();
    plainSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  // Every owner row is a node: a tenth of the rows of the first nine levels and the root.
  if (tree.FindNodeByID(1) == nullptr) state.SkipWithError("no node for the first owner");
  sqlite3_finalize(st);
  sqlite3_close(db);
  const double iterations = static_cast<double>(state.iterations());
  state.counters["records"] = n;
  state.counters["sqlite_ms"] = plainSeconds / iterations * 1000;
  state.counters["tree_ms"] = treeSeconds / iterations * 1000;
  state.counters["ratio"] = treeSeconds / plainSeconds;
  state.counters["tree_us_per_record"] = treeSeconds / iterations * 1e6 / n;
}

}  // namespace

BENCHMARK(RebuildTree)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
