// The whole-document recalculation without a window gives the tables the window's gives.
#include "document/Document.h"

#include "DocumentFixtures.h"
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "bench/support/TenLevels.h"
#include "foundation/WorkFolderNames.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <memory>

using namespace docmodel;
using testsupport::TempDir;

namespace {

// Every row of the level tables, all columns, blobs as bytes.
std::vector<std::string> DumpLevelTables(const fs::path& folder) {
  std::vector<std::string> lines;
  for (const TAreaFiles& area : kAreaFiles) {
    const char* file = area.Table;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(vela::NativePath(folder, file).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << file << " not opened";
      sqlite3_close(db);
      continue;
    }
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, R"(SELECT * FROM data ORDER BY "ID")", -1, &st, nullptr), SQLITE_OK) << file;
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      std::string line = file;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, c));
        line += " " + std::string(sqlite3_column_name(st, c)) + "=" +
                std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
      }
      lines.push_back(std::move(line));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  return lines;
}

// The first row where two dumps part, for a readable failure.
void ExpectSameRows(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) {
      std::size_t at = 0;
      while (at < a[i].size() && at < b[i].size() && a[i][at] == b[i][at]) ++at;
      const std::size_t from = at > 60 ? at - 60 : 0;
      auto shown = [&](const std::string& row) {
        std::string out;
        for (char ch : row.substr(from, 160))
          out += ch >= ' ' && ch < 127 ? std::string(1, ch) : "\\x" + std::to_string(static_cast<unsigned char>(ch));
        return out;
      };
      ADD_FAILURE() << "row " << i << " parts at " << at << ":\n  " << shown(a[i]) << "\n  " << shown(b[i]);
      return;
    }
  EXPECT_EQ(a.size(), b.size());
}

// One main window for the suite, gone before the application object is.
std::unique_ptr<TMainForm>& SharedForm() {
  static std::unique_ptr<TMainForm> form;
  return form;
}

TMainForm& Form(const fs::path& root) {
  std::unique_ptr<TMainForm>& form = SharedForm();
  if (!form) {
    const fs::path app = root / "App";
    fs::create_directories(app / "BIN");
    std::ofstream(app / "BIN" / "velakt3").put('\n');
    TMainFormSetup setup;
    setup.ProgramFile = app / "BIN" / "velakt3";
    setup.DataHome = root / "share";
    setup.NotifyDesktop = false;
    form = std::make_unique<TMainForm>(setup);
  }
  return *form;
}

// The window's whole-document recalculation of a work folder, left in place.
void RecalculateInWindow(const fs::path& root, const fs::path& folder) {
  TMDIChild w(&Form(root));
  w.Document().KeepWorkFolder();
  ASSERT_TRUE(w.LoadDocument(folder, TOpenMode::ReopenedFolder));
  EXPECT_EQ(w.Recalculate(0, {}), 0);
  w.Document().DiscardChanges();
}

// Ten levels recalculated once (every level has its settings record), then a quantity changed
// on the deepest levels, whose totals go up the whole chain.
fs::path ChangedTenLevels(const fs::path& root, const fs::path& dir) {
  const fs::path work = benchsupport::TenLevelWorkFolder(dir / "TEN.VDR", 4);
  RecalculateInWindow(root, work);
  vela::TTable t(work, kAreaFiles[arMit].Table);
  t.SetIndexFieldNames("ID");
  t.Open();
  for (int id : {38, 39}) {
    EXPECT_TRUE(t.FindKey({id}));
    t.Edit();
    benchsupport::PutCell(t, 2, "7");
    t.Post();
  }
  return work;
}

class DocumentRecalc : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { SharedForm().reset(); }
};

struct TFolderCase {
  const char* What;
  std::function<fs::path(const fs::path& root, const fs::path& dir)> Make;
};

}  // namespace

TEST_F(DocumentRecalc, WithoutAWindowTheTablesComeOutAsTheWindowsRecalculationWritesThem) {
  const TFolderCase cases[] = {
      {"the sample", [](const fs::path&, const fs::path& dir) { return SampleFolder(dir); }},
      {"ten levels", ChangedTenLevels},
  };
  TempDir root;
  for (const TFolderCase& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir made, byWindow, byModel;
    const fs::path work = c.Make(root.Path(), made.Path());
    fs::copy(work, byWindow.Path(), fs::copy_options::recursive);
    fs::copy(work, byModel.Path(), fs::copy_options::recursive);
    RecalculateInWindow(root.Path(), byWindow.Path());
    TDocument doc;
    std::string why;
    ASSERT_TRUE(OpenFolder(doc, byModel.Path(), &why)) << why;
    const TRecalcResult result = doc.RecalculateAll({});
    EXPECT_EQ(result.Fault, 0);
    doc.CloseTables();
    const std::vector<std::string> before = DumpLevelTables(work);
    const std::vector<std::string> windowRows = DumpLevelTables(byWindow.Path());
    const std::vector<std::string> modelRows = DumpLevelTables(byModel.Path());
    ExpectSameRows(modelRows, windowRows);
    if (std::string(c.What) == "ten levels") {
      EXPECT_NE(modelRows, before);
      EXPECT_TRUE(doc.Modified());
    }
  }
}

TEST_F(DocumentRecalc, AFaultStopsTheWalkAndNamesTheLevelAndCell) {
  TempDir made;
  const fs::path work = benchsupport::TenLevelWorkFolder(made / "TEN.VDR", 3);
  {
    // The third level's second row divides by zero.
    vela::TTable t(work, kAreaFiles[arMit].Table);
    t.SetIndexFieldNames("ID");
    t.Open();
    ASSERT_TRUE(t.FindKey({8}));
    t.Edit();
    benchsupport::PutCell(t, 5, "=1/0");
    t.Post();
  }
  TDocument doc;
  std::string why;
  ASSERT_TRUE(OpenFolder(doc, work, &why)) << why;
  const TRecalcResult result = doc.RecalculateAll({.SearchFaults = true});
  EXPECT_EQ(result.Fault, 1);
  EXPECT_EQ(result.Area, arMit);
  ASSERT_EQ(result.Chain.size(), 3u);
  EXPECT_EQ(result.Chain[0].Id, 0);
  EXPECT_EQ(result.Chain[1].Id, 1);
  EXPECT_EQ(result.Chain[2].Id, 4);
  EXPECT_GE(result.Rect.Top, 0);
  EXPECT_GE(result.Rect.Left, 0);
}

TEST_F(DocumentRecalc, AFullDiskInTheWalkWritesNoLevelOfTheArea) {
  TempDir made;
  const fs::path work = benchsupport::TenLevelWorkFolder(made / "TEN.VDR", 3);
  const std::vector<std::string> before = DumpLevelTables(work);
  TDocument doc;
  std::string why;
  ASSERT_TRUE(OpenFolder(doc, work, &why)) << why;
  std::vector<TDocChange> changes;
  doc.OnChanged = [&](TDocChange c) { changes.push_back(c); };
  // The second level's write meets a full disk, which ends the area's transaction; the room is
  // free again afterwards.
  int rows = 0;
  vela::TFileFaultHook old = vela::SetFileFaultHook([&](vela::TFileStep s, const fs::path& p) {
    return s == vela::TFileStep::Row && p.filename() == "MITDATA.DB" && ++rows == 2 ? ENOSPC : 0;
  });
  (void)doc.RecalculateAll({});
  vela::SetFileFaultHook(std::move(old));
  doc.CloseTables();
  ASSERT_GE(rows, 2);
  ExpectSameRows(DumpLevelTables(work), before);
  EXPECT_NE(std::find(changes.begin(), changes.end(), TDocChange::LevelNotWritten), changes.end());
}
