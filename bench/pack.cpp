// Saving a document of 10 levels × 1,000 rows (undo rows purged, journals settled, the archive
// written beside the target, synced and renamed over it) beside the archive writer alone on the
// same work folder, in the same run.
#include "app/DocumentPack.h"
#include "app/SampleDocument.h"
#include "container/Archiver.h"
#include "data/LevelTables.h"
#include "platform/Table.h"
#include "tests/support/ScratchRoot.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kLevels = 10;
constexpr int kRowsPerLevel = 1000;

const fs::path& Root() { return testsupport::ScratchRoot("velapack"); }

void PutCell(vela::TTable& t, int field, const std::string& input, const std::string& value) {
  TBlobCellRecord cell;
  cell.Kind = 9;
  cell.ValueKind = 2;
  cell.InputText = input;
  cell.ValueText = value;
  WriteCellBlob(t.FieldByName(std::to_string(field)), cell);
}

// The sample's side files, with a document table of ten levels: on each level the first row
// owns the next one.
fs::path WorkFolder() {
  const fs::path dir = Root() / "work";
  if (fs::exists(dir)) return dir;
  std::string error;
  if (!BuildSampleWorkFolder(dir, &error) || !CreateSheetTable(dir, "MITDATA.DB", &error)) std::abort();
  vela::TTable t(dir, "MITDATA.DB");
  t.Open();
  vela::TTableTransaction pass(t);
  int id = 0;
  for (int level = 0, owner = 0; level < kLevels; ++level) {
    const int first = id + 1;
    for (int line = 1; line <= kRowsPerLevel; ++line) {
      t.Insert();
      t.FieldByName("ID").SetAsInteger(++id);
      t.FieldByName("PARENT").SetAsInteger(owner);
      t.FieldByName("LINE").SetAsInteger(line);
      t.FieldByName("IDLINK").SetAsInteger(-1);
      t.FieldByName("UNDO").SetAsInteger(0);
      t.FieldByName("ATTR").SetAsInteger(line == 1 && level + 1 < kLevels ? 4 : 2);
      t.FieldByName("COUNT").SetAsInteger(8);
      const int qty = line % 17 + 1, price = (line * 7919) % 50000 + 100;
      PutCell(t, 0, "item " + std::to_string(id), "");
      PutCell(t, 2, std::to_string(qty), "");
      PutCell(t, 3, "m2", "");
      PutCell(t, 4, std::to_string(price), "");
      PutCell(t, 5, ".", std::to_string(qty * price));
      t.Post();
    }
    owner = first;
  }
  pass.Commit();
  return dir;
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_SaveVsArchiveWriter(benchmark::State& state) {
  const fs::path work = WorkFolder();
  const fs::path target = Root() / "DOC.VLQ";
  const fs::path bare = Root() / "BARE.VLQ";
  double saveSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    std::string error;
    const int keepTan = HighestRecordId(work, "TANDATA.DB", &error);
    const int keepSyn = HighestRecordId(work, "SYNDATA.DB", &error);
    if (!PurgeUndoRows(work, -1, keepTan, keepSyn, &error) ||
        PackWorkFolder(work, target, {}, &error) != TPackResult::Saved)
      state.SkipWithError(error.c_str());
    auto t1 = Clock::now();
    {
      TArchiver a;
      a.SetOptions(a.Options().Without(oRecurseFolders).Without(oStoreEmptyFolders));
      a.OnAddFile = AcceptDocumentFile;
      a.SetFileName(bare);
      if (!a.Reset()) a.Open();
      if (!a.AddDirectory(work)) state.SkipWithError("archive failed");
      a.Close();
    }
    auto t2 = Clock::now();
    saveSeconds += Seconds(t1 - t0);
    bareSeconds += Seconds(t2 - t1);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["save_ms"] = saveSeconds * 1000 / n;
  state.counters["archiver_ms"] = bareSeconds * 1000 / n;
  state.counters["ratio"] = saveSeconds / bareSeconds;
  state.counters["doc_KB"] = static_cast<double>(fs::file_size(target)) / 1024;
}
BENCHMARK(BM_SaveVsArchiveWriter)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
