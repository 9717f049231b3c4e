/*
 * Gives tests a throwaway program folder, writes documents into it and checks what a window shows
 * once the sample is open. A test builds a Root first, makes documents with it and passes its
 * setup to the main form, so the Root must outlive the form. The free functions then list work
 * folders, close the windows and compare the titles, root levels and trees with fixed sample
 * values.
 */
#pragma once
// The program root, documents and checks the document-window tests share.
#include "app/CalcMain.h"
#include "app/MDIChild.h"

#include "DocumentFixtures.h"
#include "FormSetup.h"
#include "platform/Sjis.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace docwin {

using namespace testsupport;
namespace fs = std::filesystem;

struct Root {
  // Declared before app, whose initializer reads it; swapping the two would build the path from an
  // unconstructed member.
  TempDir dir;
  fs::path app;
  explicit Root(bool withIni = true) : app(dir / "App") {
    fs::create_directories(app / "BIN");
    fs::create_directories(app / "MASTER");
    WriteFile(app / "BIN" / "velakt3", "");
    if (withIni) WriteFile(app / "BIN" / "velakt3.ini", "");
  }
  TMainFormSetup Setup(QStringList args = {}) const {
    return formsetup::SetupFor(app / "BIN" / "velakt3", dir / "share", std::move(args));
  }
  fs::path Extract() const { return app / "EXTRACT"; }
  // A document in the folder docs.
  fs::path Document(const char* utf8Name, const docfix::TInfo& info = {}) const {
    fs::path file = dir / "docs" / fs::path(utf8Name);
    // The name may carry subfolders: "a/b.vlq" becomes docs/a/b.vlq, so the file's own parent is
    // created, not just docs.
    fs::create_directories(file.parent_path());
    docfix::WriteDocument(file, info);
    return file;
  }
};

inline std::string Utf8(const std::string& sjis) { return vela::SjisToUtf8(sjis); }

inline std::vector<fs::path> WorkFolders(const fs::path& extract) {
  std::vector<fs::path> list;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& e : fs::directory_iterator(extract, ec)) list.push_back(e.path().filename());
  std::sort(list.begin(), list.end());
  return list;
}

inline void CloseAll(TMainForm& form) {
  for (QMdiSubWindow* sub : form.MdiArea()->subWindowList()) sub->close();
  // Deferred deletes otherwise wait for an event loop, so closed windows would still exist when
  // the caller goes on.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What a user sees of the sample document: title, root levels and tree.
inline void ExpectSampleShown(TMDIChild& w) {
  EXPECT_EQ(Utf8(w.Document().TitleSheet()->GetCellText(3, 3)), "御見積書");
  EXPECT_EQ(Utf8(w.Document().TitleSheet()->GetCellText(4, 4)), "倉庫新築工事");
  EXPECT_EQ(w.RootSheet(arMit)->OwnerId(), 0);
  EXPECT_EQ(Utf8(w.RootSheet(arMit)->GetCellText(3, 3)), "直接工事費");
  EXPECT_EQ(Utf8(w.RootSheet(arMit)->GetCellText(4, 3)), "諸経費");
  EXPECT_DOUBLE_EQ(static_cast<double>(w.RootSheet(arMit)->GetCell(4, 5)->Value), 12500);
  EXPECT_EQ(Utf8(w.RootSheet(arTan)->GetCellText(3, 3)), "型枠");
  // A failed ASSERT leaves only this helper, before the item is dereferenced; the calling test
  // runs on.
  ASSERT_EQ(w.Document().Tree(arMit)->topLevelItemCount(), 1);
  QTreeWidgetItem* root = w.Document().Tree(arMit)->topLevelItem(0);
  EXPECT_EQ(Utf8(TCustomTreeViewEx::NodeText(root)), "見積書");
  ASSERT_EQ(root->childCount(), 1);
  EXPECT_EQ(Utf8(TCustomTreeViewEx::NodeText(root->child(0))), "直接工事費");
  EXPECT_EQ(Utf8(TCustomTreeViewEx::NodeText(w.Document().Tree(arTan)->topLevelItem(0))), "単価表");
  EXPECT_EQ(w.PageCtrl(arMit)->currentIndex(), 0);  // the title page
  // A reopened folder is in no document file: changed from its load on.
  EXPECT_EQ(w.Document().Modified(), w.Document().OpenMode() == TOpenMode::ReopenedFolder);
}


}  // namespace docwin
