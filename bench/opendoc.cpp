// Opening a document of 10,000 (or 2,500) rows over the three areas (the archive extracted into a
// new work folder, then the window loaded: information file, tables, trees, root levels, title
// sheet) beside the bare extraction of the same archive, in the same run. The document is one the
// program has saved once. The bare extraction makes its folder beside the work folders: a folder
// made where hundreds were just made and removed costs the file system more than one made
// elsewhere, and both sides pay that alike.
#include "app/CalcMain.h"
#include "document/DocumentPack.h"
#include "app/MDIChild.h"
#include "document/SampleDocument.h"
#include "container/Archiver.h"
#include "data/LevelTables.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Sjis.h"
#include "platform/Table.h"
#include "tests/support/ScratchRoot.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path& Root() { return testsupport::ScratchRoot("velaopen"); }

void PutCell(vela::TTable& t, int field, const std::string& input) {
  TBlobCellRecord cell;
  cell.Kind = 9;
  cell.ValueKind = 2;
  cell.InputText = input;
  WriteCellBlob(t.FieldByName(std::to_string(field)), cell);
}

// Chains of full levels: on each level the first row owns the next level.
void FillTable(const fs::path& dir, const char* name, int levels, int rowsPerLevel) {
  std::string error;
  if (!CreateSheetTable(dir, name, &error)) std::abort();
  vela::TTable t(dir, name);
  t.Open();
  vela::TTableTransaction pass(t);
  int id = 0;
  for (int level = 0, owner = 0; level < levels; ++level) {
    const int first = id + 1;
    for (int line = 1; line <= rowsPerLevel; ++line) {
      t.Insert();
      t.FieldByName("ID").SetAsInteger(++id);
      t.FieldByName("PARENT").SetAsInteger(owner);
      t.FieldByName("LINE").SetAsInteger(line);
      t.FieldByName("IDLINK").SetAsInteger(-1);
      t.FieldByName("UNDO").SetAsInteger(0);
      t.FieldByName("ATTR").SetAsInteger(line == 1 && level + 1 < levels ? 4 : 2);
      t.FieldByName("COUNT").SetAsInteger(8);
      PutCell(t, 0, "item " + std::to_string(id));
      PutCell(t, 2, std::to_string(line % 17 + 1));
      PutCell(t, 4, std::to_string((line * 7919) % 50000 + 100));
      t.Post();
    }
    owner = first;
  }
  pass.Commit();
}

// 4, 3 and 3 levels of rowsPerLevel document, reference and extended rows in the sample's side
// files.
fs::path Document(int rowsPerLevel) {
  const std::string size = std::to_string(rowsPerLevel);
  const fs::path doc = Root() / ("BIG" + size + ".VLQ");
  if (fs::exists(doc)) return doc;
  const fs::path work = Root() / ("work" + size);
  std::string error;
  if (!BuildSampleWorkFolder(work, &error)) std::abort();
  FillTable(work, kAreaFiles[arMit].Table, 4, rowsPerLevel);
  FillTable(work, kAreaFiles[arTan].Table, 3, rowsPerLevel);
  FillTable(work, kAreaFiles[arSyn].Table, 3, rowsPerLevel);
  TArchiver a;
  a.SetOptions(a.Options().Without(oRecurseFolders).Without(oStoreEmptyFolders));
  a.OnAddFile = AcceptDocumentFile;
  a.SetFileName(doc);
  a.Open();
  if (!a.AddDirectory(work)) std::abort();
  a.Close();
  return doc;
}

TMainFormSetup Setup();

// The document as the program saves it: opened once and saved, so that each level holds the
// records the program writes with it (its settings record, its totals).
fs::path SavedDocument(int rowsPerLevel) {
  const fs::path doc = Document(rowsPerLevel);
  static std::set<fs::path> saved;
  if (!saved.insert(doc).second) return doc;
  TMainForm form(Setup());
  if (!form.OpenDocument(vela::SjisFromUtf8(doc.string()))) std::abort();
  for (QMdiSubWindow* sub : form.MdiArea()->subWindowList()) {
    auto* child = qobject_cast<TMDIChild*>(sub->widget());
    if (!child || child->SaveDocument(skSave, false) != TSaveResult::Saved) std::abort();
    sub->close();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return doc;
}

TMainFormSetup Setup() {
  const fs::path app = Root() / "App";
  fs::create_directories(app / "BIN");
  fs::create_directories(app / "MASTER");
  std::ofstream(app / "BIN" / "velakt3").put('\n');
  TMainFormSetup s;
  s.ProgramFile = app / "BIN" / "velakt3";
  s.DataHome = Root() / "share";
  s.NotifyDesktop = false;
  return s;
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_OpenVsExtract(benchmark::State& state) {
  const fs::path doc = SavedDocument(static_cast<int>(state.range(0)));
  const std::string name = vela::SjisFromUtf8(doc.string());
  TMainForm form(Setup());
  double openSeconds = 0, extractSeconds = 0;
  int run = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (!form.OpenDocument(name)) state.SkipWithError("not opened");
    auto t1 = Clock::now();
    {
      TArchiver a;
      a.SetFileName(doc);
      a.SetExtractPath(Root() / "App" / "EXTRACT" / ("bare" + std::to_string(++run)));
      a.Open();
      a.ExtractAll();
      a.Close();
    }
    auto t2 = Clock::now();
    openSeconds += Seconds(t1 - t0);
    extractSeconds += Seconds(t2 - t1);
    state.PauseTiming();
    for (QMdiSubWindow* sub : form.MdiArea()->subWindowList()) sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fs::remove_all(Root() / "App" / "EXTRACT" / ("bare" + std::to_string(run)));
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["open_ms"] = openSeconds * 1000 / n;
  state.counters["extract_ms"] = extractSeconds * 1000 / n;
  state.counters["ratio"] = openSeconds / extractSeconds;
  state.counters["doc_KB"] = static_cast<double>(fs::file_size(doc)) / 1024;
}
BENCHMARK(BM_OpenVsExtract)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
