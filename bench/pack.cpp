// Saving a document of 10 levels × 1,000 rows (undo rows purged, journals settled, the archive
// written beside the target, synced and renamed over it) beside the archive writer with the same
// syncs and rename on the same work folder, in the same run.
#include "foundation/WorkFolderNames.h"
#include "support/TenLevels.h"
#include "tests/support/ScratchRoot.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace benchsupport;

const fs::path& Root() { return testsupport::ScratchRoot("velapack"); }
fs::path WorkFolder() { return TenLevelWorkFolder(Root() / "work"); }

void BM_SaveVsArchiveWriter(benchmark::State& state) {
  const fs::path work = WorkFolder();
  const fs::path target = Root() / "DOC.VLQ";
  const fs::path bare = Root() / "BARE.VLQ";
  double saveSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    std::string error;
    const int keepTan = HighestRecordId(work, kAreaFiles[arTan].Table, &error);
    const int keepSyn = HighestRecordId(work, kAreaFiles[arSyn].Table, &error);
    if (!PurgeUndoRows(work, -1, keepTan, keepSyn, &error) ||
        PackWorkFolder(work, target, {}, &error) != TPackResult::Saved)
      state.SkipWithError(error.c_str());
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
  state.counters["doc_KB"] = static_cast<double>(fs::file_size(target)) / 1024;
}
BENCHMARK(BM_SaveVsArchiveWriter)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
