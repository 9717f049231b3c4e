// A document of 10 levels × 1,000 rows through its document window: recalculating it (every
// level shown once, its totals passed up, written back) beside the sheets' own RecalcAll of the
// same ten levels already shown; saving it (levels and side files written back, tables closed,
// undo rows purged, archive written and put in place, tables reopened) beside the archive writer
// alone on the same folder. Each pair in the same run.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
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
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kLevels = 10;
constexpr int kRowsPerLevel = 1000;

const fs::path& Root() { return testsupport::ScratchRoot("veladocrecalc"); }

void PutCell(vela::TTable& t, int field, const std::string& input) {
  TBlobCellRecord cell;
  cell.Kind = 9;
  cell.InputText = input;
  WriteCellBlob(t.FieldByName(std::to_string(field)), cell);
}

// The sample's side files with a document table of ten levels: on each level the first row owns
// the next one. Level k's rows have the IDs k × 1000 + 1 ... (k + 1) × 1000.
fs::path WorkFolder() {
  const fs::path dir = Root() / "work.VDR";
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
      t.FieldByName("ATTR").SetAsInteger(line == 1 && level + 1 < kLevels ? rtLowerData : rtNormal);
      t.FieldByName("COUNT").SetAsInteger(8);
      PutCell(t, 0, "item " + std::to_string(id));
      PutCell(t, 2, std::to_string(line % 17 + 1));
      PutCell(t, 4, std::to_string((line * 7919) % 50000 + 100));
      PutCell(t, 5, "=C0*E0");
      t.Post();
    }
    owner = first;
  }
  pass.Commit();
  return dir;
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

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_DocumentRecalcVsSheetsRecalcAll(benchmark::State& state) {
  const fs::path work = WorkFolder();
  auto w = std::make_unique<TMDIChild>(&Form());
  w->KeepWorkFolder();
  if (!w->LoadDocument(work, 2)) {
    state.SkipWithError("document not loaded");
    return;
  }
  double docSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (w->Recalculate(0, false, false, false) != 0) state.SkipWithError("fault");
    auto t1 = Clock::now();
    state.PauseTiming();
    for (int page = 2; page <= kLevels; ++page)
      w->ShowLevelPage(arMit, page, (page - 2) * kRowsPerLevel + 1, {}, false, false, false);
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
  w->OnSaveOnClose = nullptr;
}
BENCHMARK(BM_DocumentRecalcVsSheetsRecalcAll)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_DocumentSaveVsArchiveWriter(benchmark::State& state) {
  const fs::path work = WorkFolder();
  const fs::path target = Root() / "DOC.VLQ";
  const fs::path bare = Root() / "BARE.VLQ";
  auto w = std::make_unique<TMDIChild>(&Form());
  w->KeepWorkFolder();
  if (!w->LoadDocument(work, 2)) {
    state.SkipWithError("document not loaded");
    return;
  }
  w->OpenMode = 0;
  w->setWindowTitle(QString::fromStdString(target.string()));
  double saveSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    w->SaveDocument(0, false);
    if (w->ArchiveError) state.SkipWithError("not saved");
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
  w->OnSaveOnClose = nullptr;
}
BENCHMARK(BM_DocumentSaveVsArchiveWriter)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
