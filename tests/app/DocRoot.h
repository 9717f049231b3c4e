#pragma once
// A program root with the shipped sample estimate as a document file, and the main window's
// steps a user takes to open and close it.
#include "FormSetup.h"
#include "app/CalcMain.h"
#include "document/DocumentPack.h"
#include "document/EstimateLayout.h"
#include "app/MDIChild.h"
#include "document/SampleDocument.h"
#include "data/VelaInfoCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace docroot {

namespace fs = std::filesystem;

// The sample without the layout it ships, for tests of documents whose levels have none (they
// show and print as lists) or that bring layouts of their own.
inline void WithoutShippedLayout(const fs::path& work) {
  ASSERT_TRUE(fs::remove(work / kEstimateLayoutFile));
  TVelaInfoCtrl info;
  info.ScanLayoutFiles(work);
  ASSERT_TRUE(info.LoadFromFile(work / kInfoFile));  // drops the removed layout's defaults
  ASSERT_EQ(info.GetMitLevelLayout(1), -1);
  ASSERT_TRUE(info.SaveToFile(work / kInfoFile));
}

// The root App lies in the folder `parent` of the scratch folder when one is given.
struct TRoot {
  testsupport::TempDir dir;
  fs::path app;
  explicit TRoot(const char* parent = nullptr) : app((parent ? dir / parent : dir.Path()) / "App") {
    fs::create_directories(app / "BIN");
    fs::create_directories(app / "MASTER");
    testsupport::WriteFile(app / "BIN" / "velakt3", "");
    testsupport::WriteFile(app / "BIN" / "velakt3.ini", "");
  }
  TMainFormSetup Setup() const {
    return formsetup::SetupFor(app / "BIN" / "velakt3", dir / "share");
  }
  fs::path Docs() const { return app.parent_path() / "docs"; }  // beside App
  // The sample as a document file; `prepare` may change its work folder first.
  fs::path Sample(const std::function<void(const fs::path& work)>& prepare = {}) const {
    return Sample("sample.vlq", prepare);
  }
  // The same as document `name` in Docs(), from a work folder of its own.
  fs::path Sample(const fs::path& name, const std::function<void(const fs::path& work)>& prepare = {}) const {
    const fs::path file = Docs() / name;
    fs::create_directories(Docs());
    std::string error;
    const fs::path work = dir / (name.stem().string() + "-src");
    fs::remove_all(work);
    EXPECT_TRUE(BuildSampleWorkFolder(work, &error)) << error;
    if (prepare) prepare(work);
    TPackOptions options;
    options.AskOnFileError = false;
    EXPECT_EQ(PackWorkFolder(work, file, options, &error), TPackResult::Saved) << error;
    return file;
  }
};

inline TMDIChild& Open(TMainForm& form, const fs::path& doc) {
  EXPECT_TRUE(form.OpenDocument(doc));
  return *form.DocumentWindows().back();
}

// Every file of a document file, unpacked into folder: its tables as the save left them.
// (DocRoot.cpp: the archiver's names clash with the controls' colours.)
void Extract(const fs::path& doc, const fs::path& folder);

inline void CloseAll(TMainForm& form) {
  for (QMdiSubWindow* sub : form.MdiArea()->subWindowList()) sub->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The sample opened in a document window of a fresh main window, messages scripted.
struct TOpenSample {
  explicit TOpenSample(const std::function<void(const fs::path& work)>& prepare = {})
      : doc(r.Sample(prepare)), form(r.Setup()), w(Open(form, doc)) {}
  ~TOpenSample() { CloseAll(form); }
  TRoot r;
  fs::path doc;
  TMainForm form;
  vela::ScriptedMessages msgs;
  TMDIChild& w;
};

// A double click on the row header of the sheet's record: the level the row owns is shown (made
// first when the row owns none).
inline void DoubleClickRowHeader(TDBSheet* sheet, int record) {
  const int row = sheet->RecordToRow(record, false);
  ASSERT_TRUE(sheet->OnGridDblClick);
  sheet->OnGridDblClick(sheet, {1, row, 1, row});
}

// From the document area's top level, the levels owned by the given rows one after the other,
// as double clicks on their row headers open them; the sheet of the last one, its cell current
// and focused.
inline TDBSheet* ShowRowLevels(TMDIChild& w, std::initializer_list<int> rows, int col, int row) {
  w.PageCtrl(arMit)->setCurrentIndex(1);
  int page = 1;
  for (int r : rows) {
    DoubleClickRowHeader(w.LevelSheet(arMit, page), r);
    ++page;
  }
  TDBSheet* sheet = w.LevelSheet(arMit, page);
  EXPECT_EQ(w.PageCtrl(arMit)->currentIndex(), page);
  w.SetFocusArea(arMit, fkMit);
  sheet->SetCurrentCell(col, row, true, true);
  sheet->setFocus();
  return sheet;
}

// That the user stands on the document area's level sheet `level` (on page `page`, showing
// the level of `owner`) with the cell (col, row) current.
inline void ExpectOnCell(TMDIChild& w, TDBSheet* level, int page, int owner, int col, int row, const std::string& step) {
  EXPECT_EQ(w.CurrentArea(), arMit) << step;
  EXPECT_EQ(w.PageCtrl(arMit)->currentIndex(), page) << step;
  EXPECT_EQ(level->OwnerId(), owner) << step;
  EXPECT_EQ(w.ActiveAreaSheet(arMit, false), level) << step;
  EXPECT_EQ(level->CurrentCell().Left, col) << step;
  EXPECT_EQ(level->CurrentCell().Top, row) << step;
}

// Tests over the sample, as it ships or as `prepare` changed it.
class TSampleTest : public ::testing::Test {
 protected:
  explicit TSampleTest(const std::function<void(const fs::path& work)>& prepare = {}) : s(prepare) {}
  TOpenSample s;
  TMDIChild& w = s.w;
  TMainForm& form = s.form;
  vela::ScriptedMessages& msgs = s.msgs;
  const fs::path& doc = s.doc;
};

}  // namespace docroot
