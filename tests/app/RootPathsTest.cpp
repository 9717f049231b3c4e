// The roads a new user takes first: a program root whose path code page 932 cannot hold, the
// work folders an abnormal end leaves, and the temporary files a killed save leaves.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "app/MainCommands.h"
#include "document/SampleDocument.h"
#include "document/SavePlan.h"
#include "document/WorkFolders.h"
#include "DocRoot.h"
#include "DocumentFixtures.h"
#include "controls/FileList.h"
#include "controls/RecentFilesMenu.h"
#include "dialogs/ZoTemplateForm.h"
#include "platform/MessageService.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QAction>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;
namespace fs = std::filesystem;
using docroot::CloseAll;

namespace {

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

bool Names(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

}  // namespace

// Code page 932 has no "é": every path below stays as the file system names it.
TEST(CafeRoot, OpenSaveSaveAsAndTheRecentFilesKeepThePath) {
  testsupport::ScriptedDialogs dialogs;
  docroot::TRoot r("Café");
  const fs::path doc = r.Sample();
  const fs::path copy = r.Docs() / "写し.vlq";
  vela::ScriptedMessages msgs;
  {
    TMainFormSetup setup = r.Setup();
    setup.Arguments = {Q(doc)};
    TMainForm form(setup);
    form.StartUp();
    ASSERT_EQ(form.DocumentWindows().size(), 1u) << ::testing::PrintToString(msgs.Texts());
    TMDIChild& w = *form.DocumentWindows()[0];
    EXPECT_EQ(w.windowTitle(), Q(doc));
    EXPECT_EQ(w.Document().WorkFolder().parent_path(), r.app / "EXTRACT");
    w.Document().NoteChange(TDocChange::SheetEdited);
    EXPECT_EQ(w.SaveDocument(skSave, false), TSaveResult::Saved);
    dialogs.OnSaveFile([copy](const vela::TFileRequest&) { return Q(copy); });
    EXPECT_EQ(w.SaveDocument(skSaveAs, false), TSaveResult::Saved);
    EXPECT_EQ(w.windowTitle(), Q(copy));
    EXPECT_TRUE(fs::is_regular_file(copy));
    EXPECT_TRUE(msgs.Texts().empty()) << ::testing::PrintToString(msgs.Texts());
    ASSERT_EQ(form.HistoryMenu()->Entries().size(), 2u);
    EXPECT_TRUE(form.HistoryMenu()->Entries()[0]->text().endsWith(Q(copy)));
    EXPECT_TRUE(form.HistoryMenu()->Entries()[1]->text().endsWith(Q(doc)));
    form.SetDialogFolder(r.Docs());
    EXPECT_TRUE(form.close());
  }
  // The next run reads the list and the dialog folder back and reopens from the list.
  TMainForm form(r.Setup());
  EXPECT_EQ(form.LastDialogFolder, r.Docs());
  ASSERT_EQ(form.HistoryMenu()->Entries().size(), 2u);
  form.HistoryMenu()->Entries()[1]->trigger();
  ASSERT_EQ(form.DocumentWindows().size(), 1u);
  TMDIChild& w = *form.DocumentWindows()[0];
  EXPECT_EQ(w.windowTitle(), Q(doc));
  EXPECT_EQ(form.HistoryMenu()->List()[0], doc.string());
  // A message that names the document shows its path as it stands.
  w.Document().NoteChange(TDocChange::SheetEdited);
  msgs.Answer(vela::mrNo);
  EXPECT_EQ(w.SaveDocument(skClose, true), TSaveResult::Unsaved);
  EXPECT_FALSE(w.Document().Modified());  // No gave the edits up
  ASSERT_EQ(msgs.Texts().size(), 1u);
  EXPECT_TRUE(Names(msgs.Texts()[0], "[" + doc.string() + "]")) << msgs.Texts()[0];
  CloseAll(form);
}

TEST(CafeRoot, FileNewListsTheTemplatesAndOpensTheNewDocument) {
  testsupport::ScriptedDialogs dialogs;
  docroot::TRoot r("Café");
  std::string why;
  ASSERT_TRUE(MakeSampleTemplates(r.app / "TEMPLATE", &why)) << why;
  int templates = 0;
  for (const auto& e : fs::directory_iterator(r.app / "TEMPLATE"))
    if (e.path().extension() == ".VQL" || e.path().extension() == ".vql") ++templates;
  ASSERT_GE(templates, 1);
  TMainForm form(r.Setup());
  const fs::path document = r.Docs() / "新築.vlq";
  fs::create_directories(r.Docs());
  dialogs.OnSaveFile([document](const vela::TFileRequest&) { return Q(document); });
  int listed = -1;
  dialogs.On<TZoTemplateForm>([&](TZoTemplateForm& dialog) {
    listed = dialog.TemplateList->topLevelItemCount();
    dialog.SelectTemplate(vela::SjisFromUtf8(fs::path(kStandardTemplateName).stem().string()));
    dialog.OKBtnClick();
    return dialog.result();
  });
  vela::ScriptedMessages msgs;
  msgs.Answer(vela::mrYes);  // "データベースを作成します。よろしいですか？"
  form.AcFileNewExecute();
  EXPECT_EQ(listed, templates);
  ASSERT_EQ(form.DocumentWindows().size(), 1u) << ::testing::PrintToString(msgs.Texts());
  EXPECT_EQ(form.DocumentWindows()[0]->windowTitle(), Q(r.Docs() / "新築.VLQ"));
  CloseAll(form);
}

namespace {

struct TLeftOvers {
  docroot::TRoot r;
  fs::path Extract() const { return r.app / "EXTRACT"; }
  fs::path Make(const char* name) const {
    const fs::path folder = Extract() / fs::path(name);
    docfix::WriteWorkFolder(folder);
    return folder;
  }
};

// The start of one run: the messages it shows, with the answers given.
std::vector<vela::MessageRequest> Start(const docroot::TRoot& r, std::vector<int> answers = {}) {
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  for (int a : answers) msgs.Answer(a);
  form.StartUp();
  CloseAll(form);
  return msgs.Shown();
}

}  // namespace

TEST(LeftOverFolders, OneQuestionAsksForAllOfThemAndYesReopensEach) {
  TLeftOvers t;
  for (const char* name : {"見積1.VDR", "見積2.VDR", "other1.VDR"}) t.Make(name);
  TMainForm form(t.r.Setup());
  vela::ScriptedMessages msgs;
  msgs.Answer(vela::mrYes);
  form.StartUp();
  ASSERT_EQ(msgs.Shown().size(), 1u);
  EXPECT_EQ(msgs.Shown()[0].type, vela::mtConfirmation);
  for (const char* name : {"見積1.VDR", "見積2.VDR", "other1.VDR"}) EXPECT_TRUE(Names(msgs.Texts()[0], name)) << name;
  ASSERT_EQ(form.DocumentWindows().size(), 3u);
  for (TMDIChild* w : form.DocumentWindows()) EXPECT_EQ(w->Document().OpenMode(), TOpenMode::ReopenedFolder);
  for (int i = 0; i < 3; ++i) msgs.Answer(vela::mrNo);  // not saved
  CloseAll(form);
}

TEST(LeftOverFolders, NoThenConfirmRemovesThemFromExtractOnly) {
  TLeftOvers t;
  const fs::path a = t.Make("a1.VDR"), b = t.Make("b1.VDR");
  const fs::path outside = t.r.dir / "outside.VDR";
  docfix::WriteWorkFolder(outside);
  fs::create_directory_symlink(outside, t.Extract() / "link1.VDR");
  const auto shown = Start(t.r, {vela::mrNo, vela::mrYes});
  ASSERT_EQ(shown.size(), 2u);
  const std::string second = vela::MessageText(shown[1]).toStdString();
  EXPECT_TRUE(Names(second, "削除")) << second;
  EXPECT_TRUE(Names(second, "a1.VDR") && Names(second, "b1.VDR")) << second;
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_TRUE(fs::is_symlink(t.Extract() / "link1.VDR"));
  EXPECT_TRUE(fs::exists(outside / "VELAINFO.VLZ"));
  EXPECT_TRUE(Start(t.r).empty());
}

TEST(LeftOverFolders, AKeptFolderIsAskedAgainOnlyAfterItsNextAbnormalEnd) {
  TLeftOvers t;
  const fs::path a = t.Make("a1.VDR");
  ASSERT_EQ(Start(t.r, {vela::mrNo, vela::mrNo}).size(), 2u);
  EXPECT_TRUE(fs::exists(a / "VELAINFO.VLZ"));
  EXPECT_TRUE(Start(t.r).empty());
  EXPECT_TRUE(fs::exists(a / "VELAINFO.VLZ"));
  // Reopened by hand, then the program is killed.
  GTEST_FLAG_SET(death_test_style, "fast");  // the child works in this test's folders
  EXPECT_EXIT(
      {
        TMainForm form(t.r.Setup());
        vela::ScriptedMessages msgs;
        msgs.Answer(vela::mrYes);
        if (!form.OpenDocument(a / "VELAINFO.VLZ")) std::_Exit(3);
        std::raise(SIGKILL);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  const auto shown = Start(t.r, {vela::mrNo, vela::mrNo});
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(Names(vela::MessageText(shown[0]).toStdString(), "a1.VDR"));
}

// The program killed with 副資材's quantity typed on 内装工事's level: the folder it leaves reopens
// with the totals its rows give, in the levels above and on the title, before the window shows
// it. The reopened document is in no file: 終了 asks about it as about any changed document, and
// once the answer lets it go, the folder goes with it and the next start asks nothing.
TEST(LeftOverFolders, AReopenedFolderShowsItsRowsTotalsAndIsAskedAboutOnQuit) {
  docroot::TRoot r;
  const fs::path doc = r.Sample();
  const int quantity = kFixedCols + sfQuantity, amount = kFixedCols + sfAmount;
  GTEST_FLAG_SET(death_test_style, "fast");  // the child works in this test's folders
  EXPECT_EXIT(
      {
        TMainForm form(r.Setup());
        vela::ScriptedMessages msgs;
        if (!form.OpenDocument(doc)) std::_Exit(3);
        TDBSheet* level = docroot::ShowRowLevels(*form.DocumentWindows()[0], {3, 4}, quantity, 3);  // 建築工事 / 内装工事
        int row = level->FixedRows();
        while (row <= level->LastRecord() && level->GetCellText(row, kFixedCols + sfName) != vela::SjisFromUtf8("副資材")) ++row;
        level->SetCurrentCell(quantity, row, false, true);
        if (!level->InputCellText(row, quantity, "3", true)) std::_Exit(4);
        std::raise(SIGKILL);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  const fs::path work = r.app / "EXTRACT" / "sample1.VDR";
  ASSERT_TRUE(fs::exists(work / "VELAINFO.VLZ"));

  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  msgs.Answer(vela::mrYes);
  form.StartUp();
  ASSERT_EQ(form.DocumentWindows().size(), 1u);
  TMDIChild& w = *form.DocumentWindows()[0];
  // 副資材: 1 × 12,000 became 3 × 12,000; the overhead row adds its 10 %.
  const double total = static_cast<double>(kSampleTotal + 26400);
  EXPECT_DOUBLE_EQ(static_cast<double>(w.RootSheet(arMit)->GetSumValue(2, amount)), total);
  EXPECT_DOUBLE_EQ(static_cast<double>(w.Document().TitleSheet()->GetCell(7, 4)->Value), total);
  EXPECT_EQ(w.PageCtrl(arMit)->currentIndex(), 0);  // the title page, as any document opens

  // The window is named by its folder and the document it came from.
  const std::string question =
      "データが変更されています。名前を付けて保存しますか？\r\n\r\n[(無題) sample1.VDR（" + doc.string() + "）]";
  QAction* quit = form.Commands()->Action("VMFileExit");
  ASSERT_NE(quit, nullptr);
  msgs.Clear();
  msgs.Answer(vela::mrCancel);
  quit->trigger();
  EXPECT_EQ(msgs.Texts(), (std::vector<std::string>{question}));
  ASSERT_EQ(form.DocumentWindows().size(), 1u);
  EXPECT_TRUE(form.CloseCancelled);
  msgs.Clear();
  msgs.Answer(vela::mrNo);
  quit->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(msgs.Texts(), (std::vector<std::string>{question}));
  EXPECT_TRUE(form.DocumentWindows().empty());
  EXPECT_FALSE(fs::exists(work));
  EXPECT_TRUE(Start(r).empty());
}

namespace {

// Another process holding the file's lock until the object goes.
class THeldElsewhere {
 public:
  explicit THeldElsewhere(const fs::path& file) {
    int ready[2], done[2];
    if (::pipe(ready) != 0 || ::pipe(done) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(done[1]);  // the parent's end alone: its close ends the wait
      const int fd = ::open(file.c_str(), O_RDONLY);
      char c = (fd >= 0 && ::flock(fd, LOCK_EX) == 0) ? '1' : '0';
      if (::write(ready[1], &c, 1) != 1 || ::read(done[0], &c, 1) < 0) _exit(1);
      _exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    done_ = done[1];
    char c = '0';
    held_ = ::read(ready[0], &c, 1) == 1 && c == '1';
    ::close(ready[0]);
  }
  ~THeldElsewhere() {
    if (done_ >= 0) ::close(done_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  bool Held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int done_ = -1;
  bool held_ = false;
};

}  // namespace

TEST(StaleTempFiles, TheNextSaveAndOpenOfTheDocumentRemoveItsOwnUnheldOnes) {
  docroot::TRoot r;
  const fs::path doc = r.Sample("DOC.VLQ");
  const fs::path held = r.Docs() / ".DOC.VLQ.Held42";
  const std::vector<fs::path> others = {r.Docs() / ".DOC.VLQ.bak", r.Docs() / ".OTHER.VLQ.ABC123",
                                        r.Docs() / ".DOC.VLQ.ABC12", held};
  for (const fs::path& f : others) WriteFile(f, "x");
  THeldElsewhere lock(held);
  ASSERT_TRUE(lock.Held());
  const auto plant = [&] {
    WriteFile(r.Docs() / ".DOC.VLQ.aB3xY9", std::string(273, 'v'));
    WriteFile(r.Docs() / ".DOC.VLQ.Q1w2E3", std::string(10965, 'v'));
  };
  const auto expectSwept = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_FALSE(fs::exists(r.Docs() / ".DOC.VLQ.aB3xY9"));
    EXPECT_FALSE(fs::exists(r.Docs() / ".DOC.VLQ.Q1w2E3"));
    for (const fs::path& f : others) EXPECT_TRUE(fs::exists(f)) << f;
  };
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  plant();
  TMDIChild& w = docroot::Open(form, doc);
  expectSwept("open");
  plant();
  w.Document().NoteChange(TDocChange::SheetEdited);
  EXPECT_EQ(w.SaveDocument(skSave, false), TSaveResult::Saved);
  expectSwept("save");
  CloseAll(form);
}
