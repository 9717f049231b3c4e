// The names a user meets around a document: the folder its save dialog opens in, the question
// and caption of a work folder an abnormal end left, and the recent files as the ini file holds
// them while the program runs.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "document/SavePlan.h"

#include "AreaTextSteps.h"
#include "DocRoot.h"
#include "DocumentFixtures.h"
#include "controls/RecentFilesMenu.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

using namespace testsupport;
namespace fs = std::filesystem;
using docroot::CloseAll;
using docroot::Open;

namespace {

struct Root : docroot::TRoot {
  fs::path Extract() const { return app / "EXTRACT"; }
  fs::path IniFile() const { return app / "BIN" / "velakt3.ini"; }
  fs::path Document(const fs::path& file) const {
    fs::create_directories(file.parent_path());
    docfix::WriteDocument(file);
    return file;
  }
};

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

}  // namespace

// Before the user has chosen a folder in a dialog, each document's save dialog opens beside it,
// not among the program's folders; once a folder is chosen, every save dialog opens there.
TEST(DocumentNames, TheSaveDialogOpensBesideTheDocumentUntilTheUserChoosesAFolder) {
  testsupport::ScriptedDialogs dialogs;
  Root r;
  const fs::path a = r.Document(r.Docs() / "a.vlq");
  const fs::path b = r.Document(r.dir / "other" / "b.vlq");
  fs::create_directories(r.dir / "kept");
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  TMDIChild& wa = Open(form, a);
  TMDIChild& wb = Open(form, b);
  std::vector<QString> offered;
  fs::path answer;  // empty: the dialog is cancelled
  dialogs.OnSaveFile([&](const vela::TFileRequest& request) {
    offered.push_back(request.start);
    return answer.empty() ? QString() : Q(answer);
  });
  EXPECT_EQ(wa.SaveDocument(skSaveAs, false), TSaveResult::Unsaved);
  EXPECT_EQ(wb.SaveDocument(skSaveAs, false), TSaveResult::Unsaved);
  answer = r.dir / "kept" / "a2.vlq";
  EXPECT_EQ(wa.SaveDocument(skSaveAs, false), TSaveResult::Saved);
  answer.clear();
  EXPECT_EQ(wb.SaveDocument(skSaveAs, false), TSaveResult::Unsaved);
  EXPECT_EQ(offered, (std::vector<QString>{Q(a), Q(b), Q(a), Q(r.dir / "kept" / "b.vlq")}));
  EXPECT_TRUE(msgs.Texts().empty()) << ::testing::PrintToString(msgs.Texts());
  CloseAll(form);
}

// The text export's dialog opens beside the document too until a folder is chosen.
TEST(DocumentNames, TheExportDialogOpensBesideTheDocument) {
  testsupport::ScriptedDialogs dialogs;
  Root r;
  const fs::path doc = r.Sample("sample.vlq");
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  Open(form, doc);
  areatext::AnswerDialogs(dialogs, 1);
  QString offered;
  dialogs.OnSaveFile([&](const vela::TFileRequest& request) {
    offered = request.start;
    return Q(r.Docs() / "OUT.CSV");
  });
  msgs.Answer(vela::mrYes);  // "...の全データをエクスポートします。"
  msgs.Answer(vela::mrNo);   // "再計算しますか？"
  areatext::Trigger(form, "VMDataExport");
  EXPECT_EQ(offered, Q(r.Docs()));
  EXPECT_TRUE(fs::exists(r.Docs() / "OUT.CSV"));
  CloseAll(form);
}

// The folder an earlier run chose counts as chosen; the root it writes back when none was
// chosen does not.
TEST(DocumentNames, AFolderChosenInAnEarlierRunIsKeptButTheRootWrittenBackIsNoChoice) {
  const struct {
    const char* what;
    bool root;  // the ini names the program root, else the folder "kept"
  } cases[] = {{"the root", true}, {"a chosen folder", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ScriptedDialogs dialogs;
    Root r;
    const fs::path a = r.Document(r.Docs() / "a.vlq");
    const fs::path kept = r.dir / "kept";
    fs::create_directories(kept);
    WriteFile(r.IniFile(), "[CURRENT]\nDialog=" + (c.root ? r.app : kept).string() + "\n");
    TMainForm form(r.Setup());
    TMDIChild& w = Open(form, a);
    QString offered;
    dialogs.OnSaveFile([&](const vela::TFileRequest& request) {
      offered = request.start;
      return QString();
    });
    EXPECT_EQ(w.SaveDocument(skSaveAs, false), TSaveResult::Unsaved);
    EXPECT_EQ(offered, Q(c.root ? a : kept / "a.vlq"));
    CloseAll(form);
  }
}

// Killed after a document was saved under a new name: the next start names the document beside
// its work folder in the question and in the reopened window's caption, and the reopened
// document's save dialog opens beside it. A folder that does not know its document keeps
// "(無題)".
TEST(DocumentNames, AFolderAnAbnormalEndLeftIsToldByItsDocument) {
  Root r;
  const fs::path doc = r.Document(r.Docs() / "見積.vlq");
  const fs::path renamed = r.Docs() / "work1.vlq";
  GTEST_FLAG_SET(death_test_style, "fast");  // the child works in this test's folders
  EXPECT_EXIT(
      {
        testsupport::ScriptedDialogs dialogs;
        vela::ScriptedMessages msgs;
        TMainForm form(r.Setup());
        if (!form.OpenDocument(doc)) std::_Exit(3);
        dialogs.OnSaveFile([&](const vela::TFileRequest&) { return Q(renamed); });
        if (form.DocumentWindows()[0]->SaveDocument(skSaveAs, false) != TSaveResult::Saved) std::_Exit(4);
        std::raise(SIGKILL);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  docfix::WriteWorkFolder(r.Extract() / "old1.VDR");
  testsupport::ScriptedDialogs dialogs;
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  msgs.Answer(vela::mrYes);
  form.StartUp();
  const std::string named = "見積1.VDR（" + renamed.string() + "）";
  ASSERT_EQ(msgs.Texts().size(), 1u);
  EXPECT_EQ(msgs.Texts()[0], "前回、プログラムが異常終了したため、編集中のデータが残っています。\r\n"
                             "\r\n　・old1.VDR\r\n　・" + named + "\r\n\r\nデータを開きますか？");
  ASSERT_EQ(form.DocumentWindows().size(), 2u);
  std::vector<std::string> captions;
  for (TMDIChild* w : form.DocumentWindows()) captions.push_back(w->windowTitle().toStdString());
  EXPECT_EQ(captions, (std::vector<std::string>{"(無題)", "(無題) " + named}));
  QString offered;
  dialogs.OnSaveFile([&](const vela::TFileRequest& request) {
    offered = request.start;
    return QString();
  });
  EXPECT_EQ(form.DocumentWindows()[1]->SaveDocument(skSaveAs, false), TSaveResult::Unsaved);
  EXPECT_EQ(offered, Q(r.Docs()));
  CloseAll(form);
}

// The list is in the ini file as soon as a document opens, so a crash does not lose it, and
// it names the document by its whole path whatever path opened it.
TEST(DocumentNames, TheRecentFilesAreWrittenAsADocumentOpensWithWholePaths) {
  Root r;
  const fs::path doc = fs::weakly_canonical(r.Document(r.Docs() / "a.vlq"));
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  TMDIChild& w = Open(form, fs::relative(doc));
  EXPECT_EQ(w.windowTitle(), Q(doc));
  EXPECT_EQ(vela::TIniFile(r.IniFile()).ReadString("HISTORY", "Count"), "1");
  EXPECT_EQ(vela::TIniFile(r.IniFile()).ReadString("HISTORY", "H0"), doc.string());
  CloseAll(form);
  // A file gone from its place leaves the list at once when chosen.
  fs::remove(doc);
  form.HistoryMenuSelectHistory(doc.string());
  EXPECT_EQ(vela::TIniFile(r.IniFile()).ReadString("HISTORY", "Count"), "0");
  EXPECT_TRUE(msgs.Texts().empty()) << ::testing::PrintToString(msgs.Texts());
}
