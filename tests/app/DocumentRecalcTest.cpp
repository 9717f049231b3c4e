// The whole-document recalculation without a window gives the tables the window's gives.
#include "document/Document.h"

#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "bench/support/TenLevels.h"
#include "document/DocumentFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

using namespace docmodel;
using testsupport::TempDir;

namespace {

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
  vela::TTable t(work, "MITDATA.DB");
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
    const TRecalcResult result = RecalculateAll(doc, {});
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
