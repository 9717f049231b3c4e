// Moving through the levels of a document window, the totals that follow, the whole-document
// recalculation and saving, on documents opened through the main window as a user opens them.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "app/MDIChildNav.h"
#include "app/MDIChildView.h"
#include "app/MainCommands.h"
#include "document/SampleDocument.h"
#include "document/SavePlan.h"

#include "DocRoot.h"
#include "DocumentFixtures.h"
#include "container/Archiver.h"
#include "data/DBTreeView.h"
#include "controls/RecentFilesMenu.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Files.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTest>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <cerrno>
#include <set>

using namespace testsupport;
using vela::TFileStep;
namespace fs = std::filesystem;

namespace {

// A scratch installation for one test. Each test declares it before the main form, so it is
// destroyed after the form and its folders still exist while the form closes its windows.
struct Root : docroot::TRoot {
  fs::path Extract() const { return app / "EXTRACT"; }
  fs::path Fixture(const char* utf8Name, const docfix::TInfo& info = {}) const {
    // Writes the fixture document into the Docs folder and returns its path. The folder is created
    // here first; create_directories accepts a folder that is already there, so one test can make
    // several documents.
    const fs::path file = Docs() / fs::path(utf8Name);
    fs::create_directories(Docs());
    docfix::WriteDocument(file, info);
    return file;
  }
};


using docroot::CloseAll;
using docroot::Open;

// Unpacks the archive into a temporary folder and gathers the entry names from the extraction
// callback, which must therefore be set before ExtractAll. The set makes the comparison
// independent of the archive's order. Names come back in the archive's own Shift-JIS bytes, so a
// Japanese name has to be converted before it is compared.
std::set<std::string> ArchiveEntries(const fs::path& file) {
  TempDir out;
  std::set<std::string> names;
  TArchiver a;
  a.SetFileName(file);
  a.SetExtractPath(out.Path());
  a.OnFileExtracted = [&](TArchiverRoot*, const TFileEntry& e, const fs::path&) { names.insert(e.Name); };
  a.Open();
  a.ExtractAll();
  a.Close();
  return names;
}

// The cell's stored value as a number, not its display text. The row comes first here, while
// SetCurrentCell takes the column first.
double Num(TSpreadSheet* s, int row, int col) {
  return static_cast<double>(s->GetCell(row, col)->Value);
}

// The sf constants number the data fields; a sheet puts its fixed columns before them, so a
// field's column is its number plus kFixedCols.
constexpr int kQty = kFixedCols + sfQuantity;
constexpr int kAmount = kFixedCols + sfAmount;

// Opens the row's level on the next page, as a double click on its row header does.
void Down(TMDIChild& w, int page, int row) {
  // The lower level appears on the page after the clicked one: from page 1 it opens on page 2. The
  // ASSERT below leaves this helper alone, not the calling test, so after a failed step the caller
  // still runs on.
  docroot::DoubleClickRowHeader(w.LevelSheet(arMit, page), row);
  ASSERT_EQ(w.PageCtrl(arMit)->currentIndex(), page + 1);
}

}  // namespace

// 養生 (45 ㎡ × 350) lies under 建築工事 / 仮設工事; 50 ㎡ add 1,750 to the direct cost, 175 to the
// overhead and 1,925 to the grand total.
TEST(DocNavigateSave, AQuantityThreeLevelsDownReachesTheTitleAndSurvivesASaveAndReopen) {
  Root r;
  // The sample is opened through the form, edited on page 3, walked back up to page 0, saved,
  // closed and opened again, so the last checks read values that went through the file.
  const fs::path doc = r.Sample();
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  TMDIChild& w = Open(form, doc);
  w.PageCtrl(arMit)->setCurrentIndex(1);
  Down(w, 1, 3);  // 建築工事
  EXPECT_TRUE(w.PageCtrl(arMit)->isTabVisible(2));
  EXPECT_EQ(w.PageCtrl(arMit)->tabText(2).toStdString(), "建築工事");
  Down(w, 2, 3);  // 仮設工事
  TDBSheet* items = w.LevelSheet(arMit, 3);
  ASSERT_EQ(U8(items->GetCellText(3, kFixedCols + sfName)), "養生");
  ASSERT_DOUBLE_EQ(Num(items, 3, kAmount), 15750);
  // The amount follows at once within the level: 50 × 350 = 17,500 where 45 × 350 gave 15,750.
  ASSERT_TRUE(items->InputCellText(3, kQty, "50", true));
  EXPECT_DOUBLE_EQ(Num(items, 3, kAmount), 17500);

  // LevelUp takes no area and works in the current one, so the area is set first.
  w.SetCurrentArea(arMit);
  // Read before going up: 仮設工事 still holds the old total here, because a level hands its total to
  // the owning row when it is left, not while it is edited.
  const double before2 = Num(w.LevelSheet(arMit, 2), 3, kAmount);
  TDocumentNavigation(w).LevelUp();  // page 3 passes its total into 仮設工事
  EXPECT_EQ(w.PageCtrl(arMit)->currentIndex(), 2);
  EXPECT_FALSE(w.PageCtrl(arMit)->isTabVisible(3));
  EXPECT_FALSE(w.LevelSheet(arMit, 3)->LevelShown());
  EXPECT_DOUBLE_EQ(Num(w.LevelSheet(arMit, 2), 3, kAmount), before2 + 1750);
  TDocumentNavigation(w).LevelUp();
  TDocumentNavigation(w).LevelUp();  // the title page: the title sheet is recalculated
  EXPECT_EQ(w.PageCtrl(arMit)->currentIndex(), 0);
  // Rows 5, 6 and 7 of the top level are direct cost, overhead and grand total. The 1,750 brings
  // 10 % overhead, 175, and the two together make the 1,925 seen in row 7 and again in the title
  // sheet's cell (7, 4).
  EXPECT_DOUBLE_EQ(Num(w.RootSheet(arMit), 5, kAmount), static_cast<double>(kSampleDirectCost) + 1750);
  EXPECT_DOUBLE_EQ(Num(w.RootSheet(arMit), 6, kAmount), static_cast<double>(kSampleOverhead) + 175);
  EXPECT_DOUBLE_EQ(Num(w.RootSheet(arMit), 7, kAmount), static_cast<double>(kSampleTotal) + 1925);
  EXPECT_DOUBLE_EQ(Num(w.Document().TitleSheet(), 7, 4), static_cast<double>(kSampleTotal) + 1925);
  EXPECT_TRUE(w.Document().Modified());

  // An undo file and a stray file stay out of the archive.
  WriteFile(w.Document().WorkFolder() / "MITUNDO.UND", "x");
  WriteFile(w.Document().WorkFolder() / "NOTES.TXT", "x");
  EXPECT_EQ(w.SaveDocument(skSave, false), TSaveResult::Saved);
  // The streamed front() is evaluated when the check fails, that is when there is a message, so an
  // empty list is never read from.
  EXPECT_TRUE(msgs.Texts().empty()) << msgs.Texts().front();
  EXPECT_FALSE(w.Document().Modified());
  EXPECT_EQ(w.Document().OpenMode(), TOpenMode::DocumentFile);
  // The save also deletes the undo file from the work folder, beyond leaving it out of the
  // archive.
  EXPECT_FALSE(fs::exists(w.Document().WorkFolder() / "MITUNDO.UND"));
  EXPECT_TRUE(w.Document().Refer(arMit).Active());  // editing goes on
  // The whole set is compared, so an unexpected entry such as NOTES.TXT fails the test just as a
  // missing table does.
  EXPECT_EQ(ArchiveEntries(doc),
            (std::set<std::string>{"ATTRIB.DB", "FONT.VQV", "FORMAT.VQV", "MITDATA.DB", "MITDEFINE.VQV",
                                   "MITEXTENT.VQV", "MITTITLE.VQV", "PERCENT.VQV", "SYNDATA.DB", "SYNDEFINE.VQV",
                                   "SYNEXTENT.VQV", "TANDATA.DB", "TANDEFINE.VQV", "TANEXTENT.VQV", "VELAINFO.VLZ",
                                   vela::SjisFromUtf8(kEstimateLayoutFile)}));
  CloseAll(form);
  EXPECT_TRUE(msgs.Texts().empty());  // saved: the close asks nothing

  TMDIChild& again = Open(form, doc);
  EXPECT_DOUBLE_EQ(Num(again.RootSheet(arMit), 7, kAmount), static_cast<double>(kSampleTotal) + 1925);
  EXPECT_DOUBLE_EQ(Num(again.Document().TitleSheet(), 7, 4), static_cast<double>(kSampleTotal) + 1925);
  again.PageCtrl(arMit)->setCurrentIndex(1);
  // The reopened window starts with its lower pages closed, so both levels are opened again before
  // their sheets are read.
  Down(again, 1, 3);
  Down(again, 2, 3);
  EXPECT_DOUBLE_EQ(Num(again.LevelSheet(arMit, 3), 3, kQty), 50);
  EXPECT_DOUBLE_EQ(Num(again.LevelSheet(arMit, 2), 3, kAmount), before2 + 1750);
  EXPECT_TRUE(msgs.Texts().empty());
  CloseAll(form);
}

TEST(DocNavigateSave, ClosingAnUnchangedDocumentAsksNothingAndWritesNothing) {
  Root r;
  const fs::path doc = r.Sample();
  const std::string bytes = ReadFile(doc);
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  TMDIChild& w = Open(form, doc);
  // An undo file lying in the work folder neither counts as a change nor keeps the folder from
  // being removed on close.
  WriteFile(w.Document().WorkFolder() / "TANUNDO.UND", "x");
  // Copied before the close, since the window and its document are gone afterwards.
  const fs::path work = w.Document().WorkFolder();
  CloseAll(form);
  EXPECT_TRUE(msgs.Texts().empty());
  EXPECT_EQ(ReadFile(doc), bytes);
  EXPECT_FALSE(fs::exists(work));
  // The listing shows that no temporary or backup file stays beside the document.
  std::vector<fs::path> docs;
  for (const auto& e : fs::directory_iterator(r.Docs())) docs.push_back(e.path().filename());
  EXPECT_EQ(docs, std::vector<fs::path>{"sample.vlq"});
}

// Ctrl+S on a level, then the user only looks around: the tabs, the levels, the tree. Closing
// asks nothing; a real change still asks.
TEST(DocNavigateSave, LookingAroundAfterASaveLeavesTheDocumentUnchanged) {
  Root r;
  const fs::path doc = r.Sample();
  TMainForm form(r.Setup());
  // The form is shown because this test sends real key and mouse events to its widgets.
  form.show();
  vela::ScriptedMessages msgs;
  TMDIChild& w = Open(form, doc);
  docroot::ShowRowLevels(w, {3}, kQty, 3);
  QTest::keyClick(w.LevelSheet(arMit, 2), Qt::Key_S, Qt::ControlModifier);
  ASSERT_FALSE(w.Document().Modified());
  ASSERT_TRUE(msgs.Texts().empty());
  // The file as the save left it is the reference for the comparison after the close.
  const std::string saved = ReadFile(doc);
  QTabBar* tabs = w.PageCtrl(arMit)->tabBar();
  // The tab's rectangle is taken at the moment of the click, since tabs appear and disappear as
  // levels open and close and the positions move with them.
  auto click = [&](int tab) { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center()); };
  struct TStep {
    const char* What;
    std::function<void()> Do;
  };
  // The steps run in this order and build on each other: going two levels down needs the top level
  // tab chosen just before, and the jump from level 3 needs that level still open.
  const TStep steps[] = {
      {"title tab", [&] { click(0); }},
      {"top level tab", [&] { click(1); }},
      {"two levels down",
       [&] {
         Down(w, 1, 3);
         Down(w, 2, 3);
       }},
      {"title tab from level 3", [&] { click(0); }},
      {"level up and down",
       [&] {
         click(1);
         Down(w, 1, 3);
         TDocumentNavigation(w).LevelUp();
       }},
      {"tree double clicks",
       [&] {
         TLevelTree* tree = w.Document().Tree(arMit);
         // Both IDs are read once, before the first double click navigates away. The first belongs
         // to the row in row 3 of the top level; 0 is the owner ID of the top level itself.
         for (int id : {w.LevelSheet(arMit, 1)->GetRowId(3), 0}) {
           tree->SetSelected(TDocumentNavigation(w).FindNodeById(arMit, id));
           tree->OnDblClick(tree);
         }
       }},
      {"recalculation", [&] {
         // The answer is set before the trigger, because the question is asked while the action
         // runs. No still lets a recalculation run; Cancel would stop it.
         msgs.Answer(vela::mrNo);
         form.Commands()->Action("AcCalculate")->trigger();
       }},
  };
  // The flag is checked after each step with the pending events handled, so a change noted by a
  // delayed event is caught and the message names the step that caused it.
  for (const TStep& step : steps) {
    step.Do();
    QApplication::processEvents();
    EXPECT_FALSE(w.Document().Modified()) << step.What;
  }
  // Drops the recalculation's question, so that what is counted below comes from the close.
  msgs.Clear();
  form.MdiArea()->subWindowList()[0]->close();
  // A widget deleted through deleteLater goes when its DeferredDelete event is delivered. Sending
  // those events here finishes the close before the same document is opened again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(msgs.Texts().empty()) << msgs.Texts().front();
  // Compared as a bool, so a mismatch does not print the archive's bytes.
  EXPECT_TRUE(ReadFile(doc) == saved);

  TMDIChild& again = Open(form, doc);
  TDBSheet* level = docroot::ShowRowLevels(again, {3}, kQty, 3);
  // The counterpart: one quantity changed from 45 to 46 is enough to make the close ask.
  ASSERT_TRUE(level->InputCellText(3, kQty, "46", true));
  msgs.Answer(vela::mrNo);
  CloseAll(form);
  ASSERT_EQ(msgs.Texts().size(), 1u);
  // rfind from position 0 compared with 0 tests for a prefix; the text goes on after this
  // sentence.
  EXPECT_EQ(msgs.Texts()[0].rfind("データが変更されています。上書保存しますか？", 0), 0u);
}

TEST(DocNavigateSave, ANewDocumentAsksToBeSavedUnderItsCaption) {
  // Each answer gets its own root and form, so a file or history entry made under one answer
  // cannot reach the next.
  for (const int answer : {vela::mrNo, vela::mrYes, vela::mrCancel}) {
    Root r;
    const fs::path prepared = r.app / "EXTRACT" / "新規1.VDR";
    // A new document has no file yet. The window works on this prepared folder, and the path
    // passed beside it is the name a save would create.
    docfix::WriteWorkFolder(prepared);
    const fs::path doc = r.Docs() / "新規.vlq";
    fs::create_directories(r.Docs());
    TMainForm form(r.Setup());
    vela::ScriptedMessages msgs;
    ASSERT_TRUE(form.OpenDocument(doc, prepared));
    TMDIChild& w = *form.DocumentWindows().back();
    EXPECT_EQ(w.Document().OpenMode(), TOpenMode::NewDocument);
    // A new document counts as modified from the start, so the close asks although nothing was
    // typed.
    EXPECT_TRUE(w.Document().Modified());
    msgs.Answer(answer);
    CloseAll(form);
    ASSERT_EQ(msgs.Texts().size(), 1u) << answer;
    EXPECT_EQ(msgs.Texts()[0], "データが変更されています。新規保存しますか？\r\n\r\n保存しない場合ファイルは作成されません。\r\n\r\n[" +
                                   doc.string() + "]");
    EXPECT_EQ(msgs.Shown()[0].buttons, vela::mbYes | vela::mbNo | vela::mbCancel);
    EXPECT_EQ(fs::exists(doc), answer == vela::mrYes) << answer;
    // No and Yes both close the window; Cancel keeps it.
    EXPECT_EQ(form.DocumentWindows().size(), answer == vela::mrCancel ? 1u : 0u);
    // The history receives the document through the save: a document that was never written gets
    // no entry.
    if (answer == vela::mrYes) {
      ASSERT_EQ(form.HistoryMenu()->List().Count(), 1);
      EXPECT_EQ(form.HistoryMenu()->List()[0], doc.string());
      EXPECT_TRUE(ArchiveEntries(doc).count("MITDATA.DB"));
    } else {
      EXPECT_EQ(form.HistoryMenu()->List().Count(), 0);
    }
    if (answer == vela::mrCancel) {
      TMDIChild& still = *form.DocumentWindows().back();
      EXPECT_TRUE(still.Document().Refer(arMit).Active());  // the window stays and editing goes on
      // Without the changes the second close has nothing to ask, so no further answer is needed.
      still.Document().DiscardChanges();
      CloseAll(form);
    }
  }
}

TEST(DocNavigateSave, AnOlderReleaseAsksBeforeSavingAndCarriesThePrefixOnClose) {
  Root r;
  docfix::TInfo info;
  info.Release = 2;
  const fs::path doc = r.Fixture("旧.vlq", info);
  const std::string bytes = ReadFile(doc);
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  // The question about the older release comes during the opening, so its answer must be ready
  // before Open.
  msgs.Answer(vela::mrYes);  // load anyway
  TMDIChild& w = Open(form, doc);
  msgs.Clear();
  msgs.Answer(vela::mrNo);
  // Stopped is the result when the user declines the version question; the file is not touched.
  EXPECT_EQ(w.SaveDocument(skSave, false), TSaveResult::Stopped);
  ASSERT_EQ(msgs.Texts().size(), 1u);
  EXPECT_EQ(msgs.Texts()[0],
            "当データは、ファイルバージョン 2.0.2 で作成されています。\r\n\r\n当プログラムのバージョンでは追加情報が失われる場合があります。"
            "\r\n\r\nこのままデータを保存しますか？");
  EXPECT_EQ(ReadFile(doc), bytes);
  msgs.Clear();
  // Opening and the declined save leave nothing to ask about on close, so a change is noted by
  // hand.
  w.Document().NoteChange(TDocChange::SheetEdited);
  msgs.Answer(vela::mrNo);
  CloseAll(form);
  // The close asks a single question: the version warning is part of its text instead of a second
  // message.
  ASSERT_EQ(msgs.Texts().size(), 1u);
  EXPECT_EQ(msgs.Texts()[0], "データが変更されています。上書保存しますか？\r\n\r\n当プログラムのバージョンでは追加情報が失われる場合があります。"
                             "\r\n\r\n[" + doc.string() + "]");
  EXPECT_EQ(ReadFile(doc), bytes);
}

TEST(DocNavigateSave, SaveAsRefusesADocumentOpenElsewhereAndAsksBeforeOverwritingItsOwn) {
  testsupport::ScriptedDialogs dialogs;
  Root r;
  const fs::path a = r.Fixture("a.vlq");
  const fs::path b = r.Fixture("b.vlq");
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  TMDIChild& wa = Open(form, a);
  Open(form, b);
  QString offered;
  // The dialog handler captures this variable by reference, so assigning it later chooses the file
  // the next Save As gets.
  fs::path answer = b;
  dialogs.OnSaveFile([&](const vela::TFileRequest& request) {
    offered = request.start + "|" + request.filter;
    return QString::fromStdString(answer.string());
  });
  // Refused by any name of the other document: nothing is saved.
  const fs::path linkToB = r.Docs() / "link.vlq";
  // The link has another path but leads to the same file, so a comparison of path texts alone
  // would let the save overwrite a document being edited.
  fs::create_symlink(b, linkToB);
  const std::string bBytes = ReadFile(b);
  for (const fs::path& other : {b, linkToB}) {
    answer = other;
    msgs.Clear();
    EXPECT_EQ(wa.SaveDocument(skSaveAs, false), TSaveResult::Unsaved) << other;
    EXPECT_EQ(msgs.Texts(), std::vector<std::string>{"指定されたファイルは編集中です。"}) << other;
    // The dialog starts at the document's own path both times; a refused choice does not become
    // the next suggestion.
    EXPECT_EQ(offered.toStdString(), a.string() + "|Vela ﾌｧｲﾙ(*.vlq)");  // beside the document
  }
  EXPECT_TRUE(ReadFile(b) == bBytes);
  // The window's own file, also by another name of it, asks before it is overwritten.
  for (const fs::path& own : {r.Docs() / "." / "a.vlq", a}) {
    answer = own;
    msgs.Clear();
    msgs.Answer(vela::mrYes);
    EXPECT_EQ(wa.SaveDocument(skSaveAs, false), TSaveResult::Saved) << own;
    EXPECT_EQ(msgs.Texts(), std::vector<std::string>{"データが存在します。上書保存しますか？"}) << own;
  }
  EXPECT_EQ(wa.windowTitle().toStdString(), a.string());
  msgs.Clear();
  // The chosen extension is replaced, so title, file and history all carry c.VLQ. No such file
  // exists yet, and the save asks nothing.
  answer = r.Docs() / "c.txt";  // saved as c.VLQ
  EXPECT_EQ(wa.SaveDocument(skSaveAs, false), TSaveResult::Saved);
  EXPECT_TRUE(msgs.Texts().empty());
  EXPECT_EQ(wa.windowTitle().toStdString(), (r.Docs() / "c.VLQ").string());
  EXPECT_TRUE(ArchiveEntries(r.Docs() / "c.VLQ").count("MITDATA.DB"));
  EXPECT_EQ(form.LastDialogFolder, r.Docs());
  ASSERT_GE(form.HistoryMenu()->List().Count(), 1);
  EXPECT_EQ(form.HistoryMenu()->List()[0], (r.Docs() / "c.VLQ").string());
  CloseAll(form);
}

TEST(DocNavigateSave, ASaveOnCloseThatFailsWhileTheSessionEndsKeepsTheWorkFolder) {
  Root r;
  const fs::path doc = r.Fixture("ro.vlq");
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  TMDIChild& w = Open(form, doc);
  // Kept as a copy, because the window closes in spite of the failed save.
  const fs::path work = w.Document().WorkFolder();
  w.Document().NoteChange(TDocChange::SheetEdited);
  // Replaces the permissions by read alone, which makes the save fail. They are restored right
  // after the close, before an ASSERT can leave the test.
  fs::permissions(doc, fs::perms::owner_read);
  form.EndingSession = true;
  msgs.Answer(vela::mrYes);
  CloseAll(form);
  fs::permissions(doc, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(msgs.Texts().size(), 2u);
  // While the session ends the question has no Cancel button: the close can no longer be called
  // off.
  EXPECT_EQ(msgs.Shown()[0].buttons, vela::mbYes | vela::mbNo);
  EXPECT_EQ(msgs.Texts()[1], "データを書き込めません。ディスクを確認してください。");
  EXPECT_TRUE(form.DocumentWindows().empty());
  // The edits exist nowhere but in the work folder now, so it stays with its tables, unlike after
  // an ordinary close, which removes it.
  EXPECT_TRUE(fs::exists(work / "MITDATA.DB"));
  EXPECT_TRUE(fs::exists(work / "VELAINFO.VLZ"));
}

TEST(DocNavigateSave, AFailedSaveOnACancellableCloseKeepsTheWindowOpen) {
  Root r;
  const fs::path doc = r.Fixture("ro.vlq");
  const std::string bytes = ReadFile(doc);
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  TMDIChild& w = Open(form, doc);
  // The same failure without EndingSession: the close can still be called off, so the window
  // stays, modified and with its tables open, and the user can try again.
  w.Document().NoteChange(TDocChange::SheetEdited);
  fs::permissions(doc, fs::perms::owner_read);
  msgs.Answer(vela::mrYes);
  CloseAll(form);
  fs::permissions(doc, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(form.DocumentWindows().size(), 1u);
  EXPECT_TRUE(w.Document().Modified());
  EXPECT_TRUE(w.Document().Refer(arMit).Active());
  EXPECT_EQ(ReadFile(doc), bytes);
  // The change is dropped so that the final close neither asks nor tries to save.
  w.Document().DiscardChanges();
  CloseAll(form);
}

// The fixture: 直接工事費 (ID 2, LINE 1) owns 仮設工事 50,000 and 型枠工事 75,000; 諸経費 (ID 3) owns
// nothing.
TEST(DocNavigateSave, ClosingALevelPassesItsTypeAndTotalsUp) {
  Root r;
  const fs::path doc = r.Fixture("n.vlq");
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  TMDIChild& w = Open(form, doc);
  w.PageCtrl(arMit)->setCurrentIndex(1);
  // Opens the level owned by ID 2 on page 2. Its two records stand in rows 3 and 4, so the edit
  // below changes 型枠工事 from 75,000 to 80,000.
  TDocumentNavigation(w).ShowLevelPage(arMit, 2, 2, vela::SjisFromUtf8("直接工事費"), {});
  EXPECT_EQ(w.PageCtrl(arMit)->currentIndex(), 2);
  TDBSheet* lower = w.LevelSheet(arMit, 2);
  ASSERT_TRUE(lower->InputCellText(4, kFixedCols + 3, "80000", true));
  // Going back to page 1 closes page 2 and passes its totals to the owning row: 50,000 + 80,000 =
  // 130,000.
  TDocumentNavigation(w).ShowLevelPage(arMit, 1, -1, {}, sfTotals);
  EXPECT_FALSE(lower->LevelShown());
  EXPECT_FALSE(w.PageCtrl(arMit)->isTabVisible(2));
  EXPECT_DOUBLE_EQ(static_cast<double>(w.RootSheet(arMit)->GetCell(3, kFixedCols + 3)->SecondValue), 130000);
  EXPECT_EQ(w.RootSheet(arMit)->GetRowType(3), rtLowerData);

  // A normal row becomes an owner after the question; its empty level leaves it type 3.
  msgs.Answer(vela::mrYes);
  docroot::DoubleClickRowHeader(w.RootSheet(arMit), 4);
  EXPECT_EQ(msgs.Texts(), std::vector<std::string>{"下位データを作成します。よろしいですか？"});
  EXPECT_EQ(w.LevelSheet(arMit, 2)->OwnerId(), 3);
  // The type changes as soon as the level is created, before anything is entered in it, and going
  // up again does not turn the row back into a normal one.
  EXPECT_EQ(w.RootSheet(arMit)->GetRowType(4), rtLowerEmpty);
  TDocumentNavigation(w).ShowLevelPage(arMit, 1, -1, {}, sfTotals);
  EXPECT_EQ(w.RootSheet(arMit)->GetRowType(4), rtLowerEmpty);
  msgs.Clear();
  w.Document().DiscardChanges();
  CloseAll(form);
}

TEST(DocNavigateSave, TheTenthPageOpensNoLowerLevelAndTheReferenceRootGoesNoHigher) {
  Root r;
  const fs::path doc = r.Fixture("n.vlq");
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  TMDIChild& w = Open(form, doc);
  // The last page is brought up directly, without opening the levels between. The double click
  // then goes to a row that does own a level, so the active page is what keeps it from opening.
  w.PageCtrl(arMit)->setTabVisible(10, true);
  w.PageCtrl(arMit)->setCurrentIndex(10);
  ASSERT_EQ(TDocumentNavigation(w).ActivePage(arMit), 10);
  docroot::DoubleClickRowHeader(w.RootSheet(arMit), 3);
  EXPECT_TRUE(msgs.Texts().empty());
  EXPECT_FALSE(w.LevelSheet(arMit, 2)->LevelShown());
  w.SetCurrentArea(arTan);
  // In the estimate area LevelUp from page 1 leads to the title page; the reference area stays on
  // page 1.
  TDocumentNavigation(w).LevelUp();
  EXPECT_EQ(w.PageCtrl(arTan)->currentIndex(), 1);
  EXPECT_TRUE(w.RootSheet(arTan)->LevelShown());
  w.Document().DiscardChanges();
  CloseAll(form);
}

// 石膏ボード's 32 sheets typed as "2O" in 内装工事: a text, shown apart, that no product counts.
// Going up, every total above it and the title's 見積金額 show an error; typed as 32 again, the
// sample's total is back.
TEST(DocNavigateSave, AnErrorThreeLevelsDownShowsAsAnErrorUpToTheTitle) {
  Root r;
  const fs::path doc = r.Sample();
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  TMDIChild& w = Open(form, doc);
  // Goes down to 内装工事, types the quantity into 石膏ボード and climbs back to the title page, so both
  // runs take the same way. An ASSERT that fails in here returns from the lambda only.
  const auto typeAndGoUp = [&](const char* quantity) {
    w.PageCtrl(arMit)->setCurrentIndex(1);
    Down(w, 1, 3);  // 建築工事
    Down(w, 2, 4);  // 内装工事
    TDBSheet* items = w.LevelSheet(arMit, 3);
    ASSERT_DOUBLE_EQ(Num(items, 3, kFixedCols + sfUnitPrice), 680);
    ASSERT_TRUE(items->InputCellText(3, kQty, quantity, true));
    TColor color = 0;
    // The handler may be unset, which counts as not marked. Row 4 is checked as well, to show that
    // the mark stays with the cell that holds the text.
    const auto marked = [&](int row) { return items->OnBackedColor && items->OnBackedColor(items, row, kQty, color); };
    // Made a std::string so that the characters are compared and not two pointers.
    EXPECT_EQ(marked(3), std::string(quantity) == "2O");
    EXPECT_FALSE(marked(4));
    w.SetCurrentArea(arMit);
    // Three steps, from page 3 to page 0; each passes its level's result, or its error, to the row
    // above.
    for (int page = 3; page > 0; --page) TDocumentNavigation(w).LevelUp();
    EXPECT_EQ(w.PageCtrl(arMit)->currentIndex(), 0);
  };
  typeAndGoUp("2O");
  TSpreadSheet* title = w.Document().TitleSheet();
  EXPECT_EQ(title->GetCell(7, 4)->GetDisplayText(), "!VALUE");
  // 建築工事 holds the error its level gave it; the totals read it from there.
  for (const auto& [row, shown] : {std::pair{3, "!ERROR"}, {5, "!VALUE"}, {7, "!VALUE"}})
    EXPECT_EQ(w.RootSheet(arMit)->GetCell(row, kAmount)->GetDisplayText(), shown) << row;
  typeAndGoUp("32");
  // The title's cell is a computed number again, so the error has not replaced its formula.
  EXPECT_EQ(title->GetCell(7, 4)->Kind, cvFormulaNumber);
  EXPECT_DOUBLE_EQ(Num(title, 7, 4), static_cast<double>(kSampleTotal));
  EXPECT_TRUE(msgs.Texts().empty());
  w.Document().DiscardChanges();
  CloseAll(form);
}

TEST(DocNavigateSave, RecalculationWalksEveryLevelAndClearsTheFlag) {
  Root r;
  const fs::path doc = r.Sample();
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  TMDIChild& w = Open(form, doc);
  // A total the levels no longer give: the walk puts it right.
  ASSERT_TRUE(w.RootSheet(arMit)->InputCellText(3, kAmount, "1", true));
  // Makes sure the typed amount did upset the grand total; otherwise the recalculation would have
  // nothing to put right.
  ASSERT_NE(Num(w.RootSheet(arMit), 7, kAmount), static_cast<double>(kSampleTotal));
  w.Document().SetRecalcNeeded(true);
  // Returns 0 when the walk reaches its end; a cancelled question or a fault gives 1, as the tests
  // below show.
  EXPECT_EQ(w.Recalculate(0, {.SearchFaults = true, .SuspendTrees = true}), 0);
  EXPECT_FALSE(w.Document().RecalcNeeded());
  EXPECT_EQ(w.PageCtrl(arMit)->currentIndex(), 0);
  EXPECT_DOUBLE_EQ(Num(w.RootSheet(arMit), 7, kAmount), static_cast<double>(kSampleTotal));
  EXPECT_DOUBLE_EQ(Num(w.Document().TitleSheet(), 7, 4), static_cast<double>(kSampleTotal));
  // The walk visits the lower levels but leaves none of them open.
  for (int p = 2; p < kLevelPages; ++p) EXPECT_FALSE(w.LevelSheet(arMit, p)->LevelShown()) << p;
  EXPECT_TRUE(msgs.Texts().empty());
  w.Document().DiscardChanges();
  CloseAll(form);
}

TEST(DocNavigateSave, CancellingTheCalculateQuestionChangesNothing) {
  Root r;
  const fs::path doc = r.Sample();
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  TMDIChild& w = Open(form, doc);
  w.Document().SetRecalcNeeded(true);
  // Cancel ends it before the walk, so the flag stays set and a later call asks again. No goes on
  // to the walk, and that clears the flag.
  msgs.Answer(vela::mrCancel);
  EXPECT_EQ(w.RecalculateWithCheck(rpRecalculation, true, true), 1);
  EXPECT_EQ(msgs.Texts().size(), 1u);
  EXPECT_TRUE(w.Document().RecalcNeeded());
  msgs.Clear();
  msgs.Answer(vela::mrNo);
  EXPECT_EQ(w.RecalculateWithCheck(rpRecalculation, true, true), 0);
  EXPECT_EQ(msgs.Texts().size(), 1u);
  EXPECT_FALSE(w.Document().RecalcNeeded());
  w.Document().DiscardChanges();
  CloseAll(form);
}

TEST(DocNavigateSave, ASaveInterruptedAtEachStepLeavesTheOldFileAndTheWindowEditing) {
  Root r;
  const fs::path doc = r.Fixture("f.vlq");
  const std::string bytes = ReadFile(doc);
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  TMDIChild& w = Open(form, doc);
  for (TFileStep step : {TFileStep::Write, TFileStep::Sync, TFileStep::Rename}) {
    w.Document().NoteChange(TDocChange::SheetEdited);
    msgs.Clear();
    // The hook fails one kind of step with a full disk, and only for files directly in the
    // document's folder, so the work folder is written normally. It captures the loop's step by
    // reference and is taken out again before the turn ends.
    vela::TFileFaultHook old = vela::SetFileFaultHook([&](TFileStep s, const fs::path& p) {
      return s == step && p.parent_path() == doc.parent_path() ? ENOSPC : 0;
    });
    EXPECT_EQ(w.SaveDocument(skSave, false), TSaveResult::Failed);
    vela::SetFileFaultHook(std::move(old));
    ASSERT_EQ(msgs.Texts().size(), 1u);
    // A failed write has its own message; sync and rename share the other one.
    EXPECT_EQ(msgs.Texts()[0], step == TFileStep::Write ? "ファイルを保存できません。ディスクを確認してください。"
                                                        : "データを書き込めません。ディスクを確認してください。");
    // The old file is whole after each failure, even when the fault comes as late as the rename.
    EXPECT_EQ(ReadFile(doc), bytes);
    EXPECT_TRUE(w.Document().Modified());
    EXPECT_TRUE(w.Document().Refer(arMit).Active());
    EXPECT_TRUE(fs::exists(w.Document().WorkFolder() / "MITDATA.DB"));
  }
  msgs.Clear();
  // With the hook gone the same window saves normally: the failed attempts left nothing behind
  // that blocks it.
  EXPECT_EQ(w.SaveDocument(skSave, false), TSaveResult::Saved);
  EXPECT_TRUE(msgs.Texts().empty());
  EXPECT_NE(ReadFile(doc), bytes);
  EXPECT_FALSE(w.Document().Modified());
  CloseAll(form);
}

namespace {

// Lists the IDs in the table's order without looking at the UNDO field, so marked records show up
// too. It leaves the table at its end; callers must position it again before they edit.
std::vector<int> LiveAndMarkedIds(vela::TTable& t) {
  std::vector<int> ids;
  for (t.First(); !t.Eof(); t.Next()) ids.push_back(t.FieldByName("ID").AsInteger());
  return ids;
}

}  // namespace

// Reference IDs 1 to 5 with 3 and 5 undo-marked: 1, 2, 4 and 5 stay, the next ID is 6; the
// document table keeps no undo-marked record, not even its highest.
TEST(DocNavigateSave, TheSavePurgesUndoRowsButKeepsTheHighestReferenceId) {
  Root r;
  const fs::path doc = r.Fixture("p.vlq");
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  TMDIChild& w = Open(form, doc);
  // Once shown, the first save gives the reference level its settings record, ID 2.
  ASSERT_EQ(w.RootSheet(arTan)->OwnerId(), 0);
  ASSERT_EQ(w.SaveDocument(skSave, false), TSaveResult::Saved);
  ASSERT_EQ(LiveAndMarkedIds(w.Document().Refer(arTan)), (std::vector<int>{1, 2}));
  // The arguments after the table are ID, parent ID and line, so these become three rows of the
  // reference's top level.
  for (int id = 3; id <= 5; ++id) docfix::AddRecord(w.Document().Refer(arTan), id, 0, id, rtNormal, {});
  // FindKey makes the record current, and Edit and Post enclose the change of its field. A
  // negative UNDO marks the record: -2 here and -1 below are both treated as marked.
  for (int id : {3, 5}) {
    ASSERT_TRUE(w.Document().Refer(arTan).FindKey({id}));
    w.Document().Refer(arTan).Edit();
    w.Document().Refer(arTan).FieldByName("UNDO").SetAsInteger(-2);
    w.Document().Refer(arTan).Post();
  }
  // ID 9 would be the document table's highest. Being marked it goes all the same, so the next ID
  // is 5 + 1 = 6 and not 10.
  docfix::AddRecord(w.Document().Refer(arMit), 9, 0, 900, rtNormal, {});
  ASSERT_TRUE(w.Document().Refer(arMit).FindKey({9}));
  w.Document().Refer(arMit).Edit();
  w.Document().Refer(arMit).FieldByName("UNDO").SetAsInteger(-1);
  w.Document().Refer(arMit).Post();
  EXPECT_EQ(w.SaveDocument(skSave, false), TSaveResult::Saved);
  EXPECT_TRUE(msgs.Texts().empty());
  EXPECT_EQ(LiveAndMarkedIds(w.Document().Refer(arTan)), (std::vector<int>{1, 2, 4, 5}));
  EXPECT_EQ(LiveAndMarkedIds(w.Document().Refer(arMit)), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(w.Document().GetNewID(arMit), 6);
  // The ID 5 an undone step may bring back is not given again.
  EXPECT_EQ(w.Document().GetNewID(arTan), 6);
  CloseAll(form);
}

TEST(DocNavigateSave, ALinkedRowIsShownAndARemovedOneIsNot) {
  Root r;
  const fs::path doc = r.Fixture("l.vlq");
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  TMDIChild& w = Open(form, doc);
  docfix::AddRecord(w.Document().Refer(arTan), 2, 1, 1, rtNormal, {{0, SJ("合板型枠")}});  // under 型枠
  int parent = 0, line = 0;
  // Fills in the record's parent ID and line. For a record marked as undone it returns false and
  // sets the parent to -1, as checked further down.
  ASSERT_TRUE(w.Document().FindLiveRecord(arTan, 2, parent, line));
  EXPECT_EQ(parent, 1);
  EXPECT_EQ(line, 1);
  // Only the ID is given; the level to open comes from the record's parent. ID 2 lies under ID 1,
  // so page 2 opens with owner 1, and its first record, row 3, becomes current.
  TDocumentNavigation(w).ShowLinkedRow(arTan, 2);
  EXPECT_EQ(w.PageCtrl(arTan)->currentIndex(), 2);
  EXPECT_EQ(w.LevelSheet(arTan, 2)->OwnerId(), 1);
  EXPECT_EQ(U8(w.LevelSheet(arTan, 2)->GetCellText(3, kFixedCols)), "合板型枠");
  EXPECT_EQ(w.PageCtrl(arTan)->tabText(2).toStdString(), "型枠");
  EXPECT_EQ(w.LevelSheet(arTan, 2)->CurrentRecord(), 3);

  // Back to the top level first, so that a page 2 still open from the first jump cannot be taken
  // for one opened by the second.
  TDocumentNavigation(w).ShowLevelPage(arTan, 1, -1, {}, sfTotals);
  ASSERT_TRUE(w.Document().Refer(arTan).FindKey({2}));
  w.Document().Refer(arTan).Edit();
  w.Document().Refer(arTan).FieldByName("UNDO").SetAsInteger(-1);
  w.Document().Refer(arTan).Post();
  EXPECT_FALSE(w.Document().FindLiveRecord(arTan, 2, parent, line));
  EXPECT_EQ(parent, -1);
  TDocumentNavigation(w).ShowLinkedRow(arTan, 2);
  EXPECT_EQ(w.PageCtrl(arTan)->currentIndex(), 1);
  EXPECT_FALSE(w.LevelSheet(arTan, 2)->LevelShown());
  EXPECT_TRUE(msgs.Texts().empty());
  w.Document().DiscardChanges();
  CloseAll(form);
}

TEST(DocNavigateSave, AFaultInTheReferenceAreaStopsTheWalkThereWithTheCellCurrent) {
  Root r;
  const fs::path doc = r.Fixture("e.vlq");
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  TMDIChild& w = Open(form, doc);
  docfix::AddRecord(w.Document().Refer(arTan), 2, 0, 2, rtNormal, {{0, SJ("誤り")}, {1, "=1/0"}});
  w.Document().SetRecalcNeeded(true);
  // No answers the question and lets the walk begin. The second message is then the fault report.
  msgs.Answer(vela::mrNo);
  EXPECT_EQ(w.RecalculateWithCheck(rpRecalculation, false, false), 1);
  ASSERT_EQ(msgs.Texts().size(), 2u);
  EXPECT_EQ(msgs.Texts()[1], "セルの計算値に誤りがあります。\r\n\r\n再計算処理を中断しました。");
  // An interrupted walk keeps the flag, so the document still counts as needing a recalculation.
  EXPECT_TRUE(w.Document().RecalcNeeded());
  EXPECT_EQ(w.CurrentArea(), arTan);
  // isHidden tells whether the panel itself was hidden. The form is not shown in this test, so
  // isVisible would be false in either case.
  EXPECT_FALSE(TDocumentView(w).ReferencePanel()->isHidden());
  EXPECT_EQ(w.RootSheet(arTan)->CurrentRecord(), 4);
  w.Document().DiscardChanges();
  CloseAll(form);
}
