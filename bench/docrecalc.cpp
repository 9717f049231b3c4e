// A document of 10 levels × 1,000 rows through its document window: recalculating it (every
// level shown once, its totals passed up, written back) beside the sheets' own RecalcAll of the
// same ten levels already shown; saving it (levels and side files written back, tables closed,
// undo rows purged, archive written and put in place, tables reopened) beside the archive writer
// alone on the same folder. Each pair in the same run.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "support/TenLevels.h"
#include "tests/support/ScratchRoot.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace benchsupport;

const fs::path& Root() { return testsupport::ScratchRoot("veladocrecalc"); }
fs::path WorkFolder() { return TenLevelWorkFolder(Root() / "work.VDR"); }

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

void BM_DocumentRecalcVsSheetsRecalcAll(benchmark::State& state) {
  const fs::path work = WorkFolder();
  auto w = std::make_unique<TMDIChild>(&Form());
  w->KeepWorkFolder();
  if (!w->LoadDocument(work, TOpenMode::ReopenedFolder)) {
    state.SkipWithError("document not loaded");
    return;
  }
  double docSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (w->Recalculate(0, {}) != 0) state.SkipWithError("fault");
    auto t1 = Clock::now();
    state.PauseTiming();
    for (int page = 2; page <= kLevels; ++page)
      w->ShowLevelPage(arMit, page, (page - 2) * kRowsPerLevel + 1, {}, {});
    state.ResumeTiming();
    auto t2 = Clock::now();
    for (int page = 1; page <= kLevels; ++page) w->LevelSheet(arMit, page)->RecalcAll();
    auto t3 = Clock::now();
    docSeconds += Seconds(t1 - t0);
    bareSeconds += Seconds(t3 - t2);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["document_ms"] = docSeconds * 1000 / n;
  state.counters["recalcall_ms"] = bareSeconds * 1000 / n;
  state.counters["ratio"] = docSeconds / bareSeconds;
  w->Modified = false;
  w->SaveOnClose = false;
}
BENCHMARK(BM_DocumentRecalcVsSheetsRecalcAll)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_DocumentSaveVsArchiveWriter(benchmark::State& state) {
  const fs::path work = WorkFolder();
  const fs::path target = Root() / "DOC.VLQ";
  const fs::path bare = Root() / "BARE.VLQ";
  auto w = std::make_unique<TMDIChild>(&Form());
  w->KeepWorkFolder();
  if (!w->LoadDocument(work, TOpenMode::ReopenedFolder)) {
    state.SkipWithError("document not loaded");
    return;
  }
  w->OpenMode = TOpenMode::DocumentFile;
  w->setWindowTitle(QString::fromStdString(target.string()));
  double saveSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    (void)w->SaveDocument(skSave, false);  // ArchiveError tells
    if (w->ArchiveError) state.SkipWithError("not saved");
    auto t1 = Clock::now();
    if (!BareArchive(work, bare)) state.SkipWithError("archive failed");
    auto t2 = Clock::now();
    saveSeconds += Seconds(t1 - t0);
    bareSeconds += Seconds(t2 - t1);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["save_ms"] = saveSeconds * 1000 / n;
  state.counters["archiver_ms"] = bareSeconds * 1000 / n;
  state.counters["ratio"] = saveSeconds / bareSeconds;
  w->SaveOnClose = false;
}
BENCHMARK(BM_DocumentSaveVsArchiveWriter)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
