// The document window: its pages, areas and docks, the handlers it gives the document, its work
// folder, the sample shown in it and what a closed window leaves to the document.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "app/MDIChildView.h"
#include "document/SampleDocument.h"
#include "document/WorkFolders.h"

#include "DocWindowFixture.h"
#include "DocumentFixtures.h"
#include "controls/RecentFilesMenu.h"
#include "controls/StatusProgressBar.h"
#include "foundation/WorkFolderNames.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "support/ScriptedDialogs.h"
#include "support/Shots.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <csignal>
#include <thread>
#include <gtest/gtest.h>

using namespace docwin;

// Checks a window before any document is loaded. PageCtrl gives an area's tab widget, and
// LevelSheet and PageIndexOf must agree on which sheet sits on which page.
TEST(DocWindow, AFreshWindowHasElevenPagesPerAreaWithHiddenTabsBeyondTheRoot) {
  Root r;
  TMainForm form(r.Setup());
  TMDIChild w(&form);
  for (int area = 0; area < kAreaCount; ++area) {
    QTabWidget* pages = w.PageCtrl(area);
    ASSERT_EQ(pages->count(), kLevelPages) << area;
    // Page 0 is the place of the title sheet, which belongs to the document area, so the other
    // areas hide that tab. Page 1 holds the root level and its tab is visible everywhere.
    EXPECT_EQ(pages->isTabVisible(0), area == arMit);
    EXPECT_TRUE(pages->isTabVisible(1));
    // The sheets of the deeper levels exist from the start although their tabs are hidden. Each
    // names the sheet one page before it as its parent, so page 2 leads back to the root on page
    // 1.
    for (int p = 2; p < kLevelPages; ++p) {
      EXPECT_FALSE(pages->isTabVisible(p)) << area << "/" << p;
      TDBSheet* sheet = w.LevelSheet(area, p);
      ASSERT_NE(sheet, nullptr);
      EXPECT_EQ(w.PageIndexOf(sheet), p);
      EXPECT_EQ(sheet->SheetLevel(), p);
      EXPECT_EQ(sheet->ParentSheet(), w.LevelSheet(area, p - 1));
      EXPECT_EQ(sheet->DataBaseType(), area);
      EXPECT_EQ(sheet->LayoutCtrl() != nullptr, area != arSyn);
    }
  }
  EXPECT_EQ(w.LevelSheet(arMit, 1), w.RootSheet(arMit));
  // A root sheet is linked to the table of the area it draws on: the document area to arTan, arTan
  // to arSyn. The other links must be null, or a sheet would look things up in its own area.
  EXPECT_EQ(w.RootSheet(arMit)->LinkTanTable(), &w.Document().Refer(arTan));
  EXPECT_EQ(w.RootSheet(arTan)->LinkTanTable(), nullptr);
  EXPECT_EQ(w.RootSheet(arTan)->LinkSynTable(), &w.Document().Refer(arSyn));
  EXPECT_EQ(w.RootSheet(arSyn)->LinkSynTable(), nullptr);
  // The title sheet and the document area's root point at each other, so both directions are
  // checked.
  EXPECT_EQ(w.Document().TitleSheet()->TabSheet(), w.RootSheet(arMit));
  EXPECT_EQ(w.RootSheet(arMit)->TabSheet(), w.Document().TitleSheet());
  // Undo generations are negative and start at -1. Passing false reads the current one without
  // using up a number.
  for (int area = 0; area < kAreaCount; ++area) EXPECT_EQ(w.Document().GetUndoCount(area, false), -1);
  EXPECT_EQ(w.FocusKindNow(), fkTree);
  EXPECT_TRUE(TDocumentView(w).ExtendedPanel()->isHidden());
  // isHidden tells a widget's own state, not whether its window is on screen, so the check above
  // means something before show() as well. Showing the window must not bring out the two panels
  // that start hidden.
  w.show();
  EXPECT_TRUE(TDocumentView(w).ReferencePanel()->isHidden());
  EXPECT_TRUE(TDocumentView(w).ExtendedPanel()->isHidden());
  EXPECT_FALSE(TDocumentView(w).TreePanel()->isHidden());
}

TEST(DocWindow, ColumnCountFollowsTheDefinitions) {
  Root r;
  TMainForm form(r.Setup());
  TMDIChild w(&form);
  // No definitions are set yet, and the sheet then gets the full 63 columns rather than none.
  w.ApplySystemSettings(arMit);
  EXPECT_EQ(w.RootSheet(arMit)->ColCount(), 63);
  EXPECT_EQ(w.RootSheet(arMit)->LayoutCtrl()->PlainColCount(), 63);
  // Twelve definitions, fields 0 to 11, and the three columns in front of field 0 give 12 + 3 =
  // 15. The settings are applied again after the change, and the count must reach a deeper level
  // as well as the root.
  for (int f = 0; f < 12; ++f) w.Document().SheetCtrlOf(arMit).Defines().SetRecord(f, docfix::Def(ckText, "x"));
  w.ApplySystemSettings(arMit);
  EXPECT_EQ(w.LevelSheet(arMit, 4)->ColCount(), 15);
  EXPECT_EQ(w.RootSheet(arMit)->LayoutCtrl()->PlainColCount(), 15);
  // With the last argument true the sheet goes back to 63 columns even though the twelve
  // definitions are still there.
  w.SetSheetColumnCount(w.RootSheet(arMit), w.Document().SheetCtrlOf(arMit), true);
  EXPECT_EQ(w.RootSheet(arMit)->ColCount(), 63);
}

TEST(DocWindow, TheCommandLineDocumentShowsItsTitleRootAndTree) {
  Root r;
  const fs::path doc = r.Document("見積.vlq");
  TMainForm form(r.Setup({QString::fromStdString(doc.string())}));
  vela::ScriptedMessages msgs;
  // StartUp opens the document named on the command line; the test makes no OpenDocument call. The
  // scripted messages are in place before it, so that a message raised on the way would be
  // recorded and fail the check for none below.
  form.StartUp();
  ASSERT_EQ(form.DocumentWindows().size(), 1u);
  TMDIChild& w = *form.DocumentWindows()[0];
  EXPECT_EQ(w.windowTitle().toStdString(), doc.string());
  EXPECT_EQ(w.Document().OpenMode(), TOpenMode::DocumentFile);
  // The work folder takes the document's name without its extension, plus a number: 見積.vlq is
  // unpacked into 見積1.VDR. While the window is open the folder counts as owned, which keeps the
  // next start from removing it.
  EXPECT_EQ(w.Document().WorkFolder(), r.Extract() / "見積1.VDR");
  EXPECT_TRUE(WorkFolderOwned(w.Document().WorkFolder()));
  ExpectSampleShown(w);
  EXPECT_TRUE(msgs.Texts().empty());
  ASSERT_EQ(form.HistoryMenu()->List().Count(), 1);
  EXPECT_EQ(form.HistoryMenu()->List()[0], doc.string());
  EXPECT_TRUE(form.ProgressBar()->isHidden());
}

TEST(DocWindow, LoadRootSheetWithoutForceLeavesAShownLevelAlone) {
  Root r;
  TMainForm form(r.Setup());
  TempDir t;
  docfix::WriteWorkFolder(t.Path());
  TMDIChild w(&form);
  ASSERT_TRUE(w.LoadDocument(t.Path(), TOpenMode::DocumentFile));
  w.RootSheet(arMit)->SetCellString(4, 3, "changed in the sheet only");
  w.LoadRootSheet(arMit, false);
  EXPECT_EQ(w.RootSheet(arMit)->GetCellText(4, 3), "changed in the sheet only");
  w.RootSheet(arMit)->SetCellString(4, 3, vela::SjisFromUtf8("諸経費"));
  w.LoadRootSheet(arMit, true);
  EXPECT_EQ(Utf8(w.RootSheet(arMit)->GetCellText(4, 3)), "諸経費");
}

TEST(DocWindow, HandlersGiveRecordIdsUndoGenerationsAndLayoutDefaults) {
  Root r;
  TMainForm form(r.Setup());
  TempDir t;
  docfix::WriteWorkFolder(t.Path());
  TMDIChild w(&form);
  EXPECT_EQ(w.Document().GetNewID(arMit), -1);  // closed
  ASSERT_TRUE(w.LoadDocument(t.Path(), TOpenMode::DocumentFile));
  // A new ID is one above the highest stored. The sample's document table ends at 5, which gives
  // 6, and the empty arSyn table gives 1.
  EXPECT_EQ(w.Document().GetNewID(arMit), 6);
  EXPECT_EQ(w.Document().GetNewID(arSyn), 1);
  // Each call with true steps the generation down and returns the new one: from -1 to -2, then -3.
  // The call with false returns -3 again and changes nothing.
  EXPECT_EQ(w.Document().GetUndoCount(arMit, true), -2);
  EXPECT_EQ(w.Document().GetUndoCount(arMit, true), -3);
  EXPECT_EQ(w.Document().GetUndoCount(arMit, false), -3);
  // The generation can only be moved further down. -10 is taken, so the next one is -11; -5 lies
  // above that and is ignored, as it would lead to numbers already handed out.
  w.Document().SetUndoCount(arTan, -10);
  EXPECT_EQ(w.Document().GetUndoCount(arTan, true), -11);
  w.Document().SetUndoCount(arTan, -5);
  EXPECT_EQ(w.Document().GetUndoCount(arTan, false), -11);
  // Calls the handler the window gave the sheet, with the sheet itself as sender. Row 3 and column
  // kFixedCols are the first cell behind the fixed rows and columns.
  auto canEdit = [](TDBSheet* sheet) { return sheet->OnCanEditCell(sheet, 3, kFixedCols); };
  EXPECT_TRUE(canEdit(w.RootSheet(arMit)));
  EXPECT_FALSE(canEdit(w.RootSheet(arSyn)));  // no definitions
  EXPECT_EQ(w.Document().DefaultLayoutID(arMit, w.PageIndexOf(w.Document().TitleSheet())), -1);
}

TEST(DocWindow, AnUndoneMoveRevivesTheRecordsOfItsGeneration) {
  Root r;
  TMainForm form(r.Setup());
  TempDir t;
  docfix::WriteWorkFolder(t.Path());
  {
    // The records are prepared before the window exists, and the braces end this table object
    // before LoadDocument opens the same file. The ID index is set first because FindKey looks
    // records up by it. Record 3 gets generation -4 and record 5 gets -2.
    vela::TTable mit(t.Path(), kAreaFiles[arMit].Table);
    mit.SetIndexFieldNames("ID");
    mit.Open();
    for (int id : {3, 5}) {
      ASSERT_TRUE(mit.FindKey({id}));
      mit.Edit();
      mit.FieldByName("UNDO").SetAsInteger(id == 3 ? -4 : -2);
      mit.Post();
    }
  }
  TMDIChild w(&form);
  ASSERT_TRUE(w.LoadDocument(t.Path(), TOpenMode::DocumentFile));
  // Restoring -4 sets UNDO of record 3 back to 0 and must leave record 5 at -2. The call also
  // leaves the table open in ID order, which the FindKey calls below depend on.
  EXPECT_TRUE(w.Document().DataBaseRestore(arMit, -4));
  ASSERT_TRUE(w.Document().Refer(arMit).Active());
  EXPECT_EQ(w.Document().Refer(arMit).IndexFieldNames(), "ID");
  ASSERT_TRUE(w.Document().Refer(arMit).FindKey({3}));
  EXPECT_EQ(w.Document().Refer(arMit).FieldByName("UNDO").AsInteger(), 0);
  ASSERT_TRUE(w.Document().Refer(arMit).FindKey({5}));
  EXPECT_EQ(w.Document().Refer(arMit).FieldByName("UNDO").AsInteger(), -2);
  // A table that cannot be opened again: neither the revival nor the reopening in ID order
  // happens, and the undo that asked is told so.
  const std::string name = w.Document().Refer(arMit).TableName();
  w.Document().Refer(arMit).Close();
  w.Document().Refer(arMit).SetTableName("GONE.DB");
  EXPECT_FALSE(w.Document().DataBaseRestore(arMit, -2));
  EXPECT_FALSE(w.Document().Refer(arMit).Active());
  w.Document().Refer(arMit).SetTableName(name);
  // With the name back the same call succeeds. Record 5 still carries -2 after the failed attempt,
  // so it is revived now.
  EXPECT_TRUE(w.Document().DataBaseRestore(arMit, -2));
  ASSERT_TRUE(w.Document().Refer(arMit).FindKey({5}));
  EXPECT_EQ(w.Document().Refer(arMit).FieldByName("UNDO").AsInteger(), 0);
}

TEST(DocWindow, TheWindowRemovesOnlyAFolderInsideExtract) {
  Root r;
  TMainForm form(r.Setup());
  const fs::path outside = r.dir / "EXTRACT" / "a.VDR";  // contains the text, lies elsewhere
  // As text this path begins with the extract folder, but it resolves to b.VDR beside that folder.
  // Comparing unresolved paths would take it for a folder inside and delete it.
  const fs::path dotted = r.Extract() / ".." / "b.VDR";
  const fs::path inside = r.Extract() / "c.VDR";
  for (const fs::path& folder : {outside, dotted, inside}) {
    // Each window lives for one pass of the loop. It is destroyed at the end of the inner block,
    // and by then it has removed its folder or left it.
    docfix::WriteWorkFolder(folder);
    { TMDIChild w(&form); ASSERT_TRUE(w.LoadDocument(folder, TOpenMode::DocumentFile)); }
  }
  EXPECT_TRUE(fs::exists(outside / "VELAINFO.VLZ"));
  EXPECT_TRUE(fs::exists(r.app / "b.VDR" / "VELAINFO.VLZ"));
  EXPECT_FALSE(fs::exists(inside));
}

TEST(WorkFolders, LiesUnderResolvesThePath) {
  TempDir t;
  fs::create_directories(t / "EXTRACT" / "a.VDR");
  // A second way into EXTRACT: link/a.VDR contains no EXTRACT in its text and still lies under it
  // once the link is followed.
  fs::create_directory_symlink(t / "EXTRACT", t / "link");
  struct Case {
    fs::path Path;
    bool Under;
  } cases[] = {
      {t / "EXTRACT" / "a.VDR", true},
      {t / "link" / "a.VDR", true},
      {t / "EXTRACT" / "x" / ".." / "a.VDR", true},
      {t / "EXTRACT", false},
      {t / "EXTRACT" / ".", false},
      {t / "EXTRACT" / ".." / "a.VDR", false},
      {t / "EXTRACTED" / "a.VDR", false},
      {t / "other" / "EXTRACT" / "a.VDR", false},
  };
  // The folder itself does not count as lying under itself, with or without a trailing dot.
  // EXTRACTED shares only the first letters of the name, so whole path components have to match.
  // The component x does not exist, which must not stop the path from being resolved.
  for (const Case& c : cases) EXPECT_EQ(LiesUnder(c.Path, t / "EXTRACT"), c.Under) << c.Path;
}

TEST(WorkFolders, TheStartRemovesOnlyCleanlyClosedFoldersNobodyOwns) {
  Root r;
  fs::create_directories(r.Extract());
  docfix::WriteWorkFolder(r.Extract() / "clean1.VDR");
  ASSERT_TRUE(MarkCleanClose(r.Extract() / "clean1.VDR"));
  docfix::WriteWorkFolder(r.Extract() / "crash1.VDR");
  docfix::WriteWorkFolder(r.Extract() / "owned1.VDR");
  ASSERT_TRUE(MarkCleanClose(r.Extract() / "owned1.VDR"));
  // The lock has to be held while the main form is built. Without it owned1.VDR, marked as cleanly
  // closed, would be removed just like clean1.VDR.
  TWorkFolderLock lock(r.Extract() / "owned1.VDR");
  ASSERT_TRUE(lock.Take());
  fs::create_directories(r.Extract() / "empty1.VDR");  // nothing to reopen
  fs::create_directories(r.Extract() / "other");       // no work folder
  // Constructing the form is what clears the extract folder; StartUp is not needed for it.
  TMainForm form(r.Setup());
  EXPECT_EQ(WorkFolders(r.Extract()), (std::vector<fs::path>{"crash1.VDR", "empty1.VDR", "other", "owned1.VDR"}));
  // Being kept is not the same as being offered. Four folders remain, but only crash1.VDR is
  // without a clean-close mark and has contents to reopen.
  EXPECT_EQ(form.LeftOverWorkFolders(), (std::vector<fs::path>{r.Extract() / "crash1.VDR"}));
}

// The program is killed with a document open and an edit typed: the next start keeps the
// folder and offers it; reopened, it shows the edit.
TEST(DocWindow, AKilledProgramsWorkFolderSurvivesAndReopensWithItsEdits) {
  Root r;
  const fs::path doc = r.Document("見積.vlq");
  GTEST_FLAG_SET(death_test_style, "fast");  // the child works in this test's folders
  // The block runs in a forked child: its files stay behind for the parent, its objects do not.
  // Exit codes 3 and 4 mean that opening or typing failed, and neither passes as death by SIGKILL.
  // The signal runs no destructors, so the folder is left as it was at that moment, without a
  // clean-close mark.
  EXPECT_EXIT(
      {
        TMainForm form(r.Setup());
        if (!form.OpenDocument(doc)) std::_Exit(3);
        TDBSheet* root = form.DocumentWindows()[0]->RootSheet(arMit);
        root->SetCurrentCell(3, 4, false, true);
        if (!root->InputCellText(4, 3, vela::SjisFromUtf8("諸経費（改）"), true)) std::_Exit(4);
        root->SetCurrentCell(3, 3, false, true);  // leaving the row posts it
        std::raise(SIGKILL);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  ASSERT_EQ(WorkFolders(r.Extract()), (std::vector<fs::path>{"見積1.VDR"}));
  TMainForm form(r.Setup());
  ASSERT_EQ(form.LeftOverWorkFolders(), (std::vector<fs::path>{r.Extract() / "見積1.VDR"}));
  vela::ScriptedMessages msgs;
  // The start asks a single question about the left-over folder, and the answer must be waiting
  // before StartUp runs. Yes reopens the folder itself, not the document file, hence the mode
  // ReopenedFolder.
  msgs.Answer(vela::mrYes);
  form.StartUp();
  ASSERT_EQ(msgs.Texts().size(), 1u);
  ASSERT_EQ(form.DocumentWindows().size(), 1u);
  TMDIChild& w = *form.DocumentWindows()[0];
  EXPECT_EQ(w.Document().OpenMode(), TOpenMode::ReopenedFolder);
  EXPECT_EQ(Utf8(w.RootSheet(arMit)->GetCellText(4, 3)), "諸経費（改）");
  // Closed, it is saved under the name the user gives, and the folder goes.
  testsupport::ScriptedDialogs dialogs;
  const fs::path saved = r.dir / "docs" / "復元.VLQ";
  // The reopened window has no file name of its own, so saving it on close goes through the save
  // dialog. This answers the dialog with the new name.
  dialogs.OnSaveFile([&](const vela::TFileRequest&) { return QString::fromStdString(saved.string()); });
  msgs.Clear();
  msgs.Answer(vela::mrYes);
  CloseAll(form);
  // The window counts as changed although nothing was typed since the reopening. Its caption is
  // untitled and followed by the work folder and, in brackets, the document the folder came from.
  EXPECT_EQ(msgs.Texts(), (std::vector<std::string>{"データが変更されています。名前を付けて保存しますか？\r\n\r\n[(無題) 見積1.VDR（" +
                                                     doc.string() + "）]"}));
  EXPECT_TRUE(fs::exists(saved));
  EXPECT_FALSE(fs::exists(r.Extract() / "見積1.VDR"));
}

TEST(DocWindow, MinimisingHidesAFloatingTreePanelAndRestoringShowsItAgain) {
  Root r;
  const fs::path doc = r.Document("見積.vlq");
  TMainForm form(r.Setup());
  form.show();
  ASSERT_TRUE(form.OpenDocument(doc));
  TMDIChild& w = *form.DocumentWindows()[0];
  QMdiSubWindow* sub = form.MdiArea()->subWindowList()[0];
  TDocumentView(w).TreePanel()->setFloating(true);
  TDocumentView(w).TreePanel()->show();
  // A floating dock is a window of its own, so minimising the document window would leave it on
  // the screen unless the window hides it. The reference panel was hidden before and must not be
  // shown by the restore.
  sub->showMinimized();
  EXPECT_TRUE(w.Minimised());
  EXPECT_TRUE(TDocumentView(w).TreePanel()->isHidden());
  EXPECT_TRUE(TDocumentView(w).ReferencePanel()->isHidden());  // docked: left alone
  sub->showNormal();
  EXPECT_FALSE(w.Minimised());
  EXPECT_FALSE(TDocumentView(w).TreePanel()->isHidden());
  EXPECT_TRUE(TDocumentView(w).ReferencePanel()->isHidden());
  CloseAll(form);
}

TEST(DocWindow, Screenshot) {
  Root r;
  const fs::path doc = r.Document("見積.vlq");
  TMainForm form(r.Setup({QString::fromStdString(doc.string())}));
  form.resize(1100, 760);
  form.show();
  QApplication::processEvents();  // the start-up step opens the document
  ASSERT_EQ(form.DocumentWindows().size(), 1u);
  TMDIChild& w = *form.DocumentWindows()[0];
  form.MdiArea()->subWindowList()[0]->showMaximized();
  w.PageCtrl(arMit)->setCurrentIndex(1);
  QApplication::processEvents();
  const QImage shot = form.grab().toImage();
  // The picture is of the whole main window, so the sheet's rectangle is mapped into that window's
  // coordinates before the ink is counted.
  const QRect sheet(w.RootSheet(arMit)->mapTo(&form, QPoint(0, 0)), w.RootSheet(arMit)->size());
  EXPECT_GT(InkIn(shot, sheet), 100);
  SaveShot(shot, "docwin-main-window");
  CloseAll(form);
}

// The sample estimate an installation ships, opened as `make run` opens it.
TEST(DocWindow, TheSampleEstimateOpensWithItsTotals) {
  Root r;
  const fs::path work = r.dir / "sample-src";
  std::string why;
  // The sample is built as a folder and packed first, so the test goes through the same extraction
  // as a document chosen by a user.
  ASSERT_TRUE(BuildSampleWorkFolder(work, &why)) << why;
  const fs::path doc = r.dir / "SAMPLE.VLQ";
  docfix::Pack(work, doc);
  TMainForm form(r.Setup({QString::fromStdString(doc.string())}));
  form.resize(1100, 760);
  form.show();
  QApplication::processEvents();
  ASSERT_EQ(form.DocumentWindows().size(), 1u);
  TMDIChild& w = *form.DocumentWindows()[0];
  const int amount = sfAmount + kFixedCols;
  std::vector<std::string> names;
  bool totalShown = false;
  for (int row = 3; row < 40; ++row) {
    names.push_back(Utf8(w.RootSheet(arMit)->GetCellText(row, sfName + kFixedCols)));
    // Both sides are compared as double, the value in the cell and the expected total. One
    // matching row is enough.
    const TssCellView cell = w.RootSheet(arMit)->GetCell(row, amount);
    if (static_cast<double>(cell->Value) == static_cast<double>(kSampleTotal)) totalShown = true;
  }
  for (const char* name : {"建築工事", "電気設備工事", "諸経費"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  EXPECT_TRUE(totalShown);
  ASSERT_GE(w.Document().Tree(arMit)->topLevelItemCount(), 1);
  EXPECT_GE(w.Document().Tree(arMit)->topLevelItem(0)->childCount(), 1);
  form.MdiArea()->subWindowList()[0]->showMaximized();
  w.PageCtrl(arMit)->setCurrentIndex(1);
  TDocumentView(w).ReferencePanel()->show();
  QApplication::processEvents();
  SaveShot(form.grab().toImage(), "docwin-sample");
  CloseAll(form);
}

// The reference and extended areas are hidden when a document opens: each is read as it comes
// into view or is first wanted. An edit and a save of the document area leave them unread, and
// their records and data flags as stored.
TEST(DocWindow, TheHiddenAreasAreReadWhenFirstShownOrWanted) {
  Root r;
  const fs::path doc = r.Document("見積.vlq");
  const fs::path other = r.Document("other.vlq");
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  form.resize(1000, 700);
  form.show();
  ASSERT_TRUE(form.OpenDocument(doc));
  QApplication::processEvents();
  TMDIChild& w = *form.DocumentWindows()[0];
  // Opening the document has read neither the sheets nor the tree of these two areas.
  for (int area : {arTan, arSyn}) {
    EXPECT_TRUE(w.AreaPending(area)) << area;
    EXPECT_TRUE(w.Document().TreePending(area)) << area;
  }
  // The count comes straight from the table and does not bring the area in, as the checks after
  // the save confirm.
  const std::int64_t tanRecords = w.Document().Refer(arTan).RecordCount();
  ASSERT_GT(tanRecords, 0);

  ASSERT_TRUE(w.RootSheet(arMit)->InputCellText(5, kFixedCols, SJ("追加"), true));
  ASSERT_EQ(w.SaveDocument(skSave, false), TSaveResult::Saved);
  EXPECT_TRUE(w.AreaPending(arTan));
  EXPECT_TRUE(w.Document().TreePending(arTan));
  EXPECT_EQ(w.Document().VelaInfo().DataFlag(arTan), 1);
  EXPECT_EQ(w.Document().Refer(arTan).RecordCount(), tanRecords);  // no level was written back

  // The tree's tab brings in the tree and the top level.
  w.TreePageCtrl()->setCurrentIndex(arTan);
  QApplication::processEvents();
  EXPECT_FALSE(w.AreaPending(arTan));
  EXPECT_TRUE(w.Document().TreeWidget(arTan)->isVisible());
  EXPECT_FALSE(w.Document().TreeWidget(arMit)->isVisible());
  ASSERT_EQ(w.Document().TreeWidget(arTan)->topLevelItemCount(), 1);
  EXPECT_EQ(Utf8(TCustomTreeViewEx::NodeText(w.Document().TreeWidget(arTan)->topLevelItem(0))), "単価表");
  EXPECT_EQ(Utf8(w.RootSheet(arTan)->GetCellText(3, 3)), "型枠");
  // Any getter of its sheets reads an area first.
  EXPECT_TRUE(w.AreaPending(arSyn));
  EXPECT_EQ(w.LevelSheet(arSyn, 1)->OwnerId(), 0);
  EXPECT_FALSE(w.Document().TreePending(arSyn));

  // The panel brings the reference area in, in another window; not while the tables are closed
  // (a reopen after a save failed), when the sheet shows nothing and takes nothing typed.
  ASSERT_TRUE(form.OpenDocument(other));
  QApplication::processEvents();
  TMDIChild& second = *form.DocumentWindows()[1];
  ASSERT_TRUE(second.AreaPending(arTan));
  // With the tables closed even the sheet getter cannot read the area. It has to stay pending, or
  // the area would count as read while empty and would not be filled once the tables open again.
  second.Document().CloseTables();
  EXPECT_FALSE(second.RootSheet(arTan)->LevelShown());
  EXPECT_TRUE(second.AreaPending(arTan));
  EXPECT_FALSE(second.RootSheet(arTan)->OnCanEditCell(second.RootSheet(arTan), 3, 3));
  std::string why;
  ASSERT_TRUE(second.Document().OpenTables(&why)) << why;
  TDocumentView(second).ShowReferencePanel(pmShow, false);
  QApplication::processEvents();
  EXPECT_FALSE(second.AreaPending(arTan));
  EXPECT_GE(second.RootSheet(arTan)->height(), 150);  // the panel's room is a sheet's, as ever
  EXPECT_FALSE(second.Document().TreePending(arTan));
  EXPECT_TRUE(msgs.Texts().empty());
  CloseAll(form);

  // The saved document has the edit and the reference rows.
  TMainForm again(r.Setup());
  // A second main form opens the file from disk, so what it shows comes from the saved document
  // and not from anything the first window held.
  ASSERT_TRUE(again.OpenDocument(doc));
  TMDIChild& reopened = *again.DocumentWindows()[0];
  EXPECT_EQ(Utf8(reopened.RootSheet(arMit)->GetCellText(5, kFixedCols)), "追加");
  EXPECT_EQ(Utf8(reopened.RootSheet(arTan)->GetCellText(3, 3)), "型枠");
  EXPECT_EQ(reopened.Document().Refer(arTan).RecordCount(), tanRecords);
  CloseAll(again);
}

// The trees and the title sheet are the document's: the window hands them back before its
// docks and pages go, so that the document deletes each once, after the window's own widgets.
TEST(DocWindow, AClosedWindowLeavesItsTreesAndTitleSheetToTheDocument) {
  Root r;
  const fs::path doc = r.Document("見積.vlq");
  TMainForm form(r.Setup());
  vela::ScriptedMessages msgs;
  ASSERT_TRUE(form.OpenDocument(doc));
  TMDIChild& w = *form.DocumentWindows()[0];
  // The title sheet comes first and the trees follow in area order, so owned[1] is the tree of the
  // first area.
  std::vector<QWidget*> owned{w.Document().TitleSheet()};
  for (int area = 0; area < kAreaCount; ++area) owned.push_back(w.Document().Tree(area));
  EXPECT_EQ(owned[0]->parentWidget(), w.PageCtrl(arMit)->widget(0));
  EXPECT_TRUE(TDocumentView(w).TreePanel()->isAncestorOf(owned[1]));
  // A QPointer turns null when its widget is destroyed. The handlers below hold copies of both, so
  // a tree or title sheet deleted while the pages or the dock still exist is counted as deleted
  // with the window.
  const QPointer<QWidget> pages = w.PageCtrl(arMit), docks = TDocumentView(w).TreePanel();
  int deleted = 0, deletedWithTheWindow = 0;
  for (QWidget* o : owned)
    QObject::connect(o, &QObject::destroyed, [&deleted, &deletedWithTheWindow, pages, docks] {
      ++deleted;
      if (pages || docks) ++deletedWithTheWindow;
    });
  CloseAll(form);
  EXPECT_TRUE(form.DocumentWindows().empty());
  // One title sheet and three trees make four. A lower number would mean a widget left over.
  EXPECT_EQ(deleted, 4);
  EXPECT_EQ(deletedWithTheWindow, 0);
  EXPECT_TRUE(WorkFolders(r.Extract()).empty());
  EXPECT_TRUE(msgs.Texts().empty());
}

TEST(DocWindow, ATreeChangeClosesTheLevelsAndAsksWhetherToRecalculate) {
  Root r;
  TMainForm form(r.Setup());
  TempDir t;
  docfix::WriteWorkFolder(t.Path());
  TMDIChild w(&form);
  ASSERT_TRUE(w.LoadDocument(t.Path(), TOpenMode::DocumentFile));
  vela::ScriptedMessages msgs;
  // The tree's delete events, before and after; a delete naming no node takes the whole tree.
  TLevelTree* tree = w.Document().Tree(arMit);
  // The events are called by hand and the node stays in the tree; what is tested is how the window
  // answers them. False stands for the call before the deletion, true for the one after it.
  TLevelTree::TNode* node = tree->topLevelItem(0);
  tree->OnTreeDoDelete(tree, node, false);
  EXPECT_FALSE(w.RootSheet(arMit)->LevelShown());
  EXPECT_EQ(w.PageCtrl(arMit)->currentIndex(), 1);
  // Answering No leaves the recalculation owed: the level is shown again, but RecalcNeeded stays
  // true.
  msgs.Answer(vela::mrNo);
  tree->OnTreeDoDelete(tree, node, true);
  EXPECT_EQ(msgs.Texts(), (std::vector<std::string>{"ツリー構造が変更されました。再計算しますか？"}));
  EXPECT_TRUE(w.RootSheet(arMit)->LevelShown());
  EXPECT_TRUE(w.Document().RecalcNeeded());
  EXPECT_TRUE(w.Document().Modified());
  // The whole tree deleted: recalculated at once, back on the title page.
  msgs.Clear();
  tree->OnTreeDoDelete(tree, nullptr, false);
  tree->OnTreeDoDelete(tree, nullptr, true);
  EXPECT_TRUE(msgs.Texts().empty());
  EXPECT_FALSE(w.Document().RecalcNeeded());
  EXPECT_EQ(w.PageCtrl(arMit)->currentIndex(), 0);
}

// The extraction runs beside the window's build; its question about a damaged block is still
// asked on the window's thread, and the window built meanwhile goes unseen.
TEST(DocWindow, ADamagedBlockIsAskedAboutOnTheWindowsThreadAndOpensNothing) {
  Root r;
  const fs::path doc = r.Document("bad.vlq");
  std::string bytes = ReadFile(doc);
  // Inverting the bits changes each of the sixteen bytes whatever its value was. They lie in the
  // middle of the file, away from its beginning and end.
  for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i) bytes[i] = static_cast<char>(~bytes[i]);
  WriteFile(doc, bytes);
  TMainForm form(r.Setup());
  std::vector<std::string> texts;
  bool elsewhere = false;
  const std::thread::id here = std::this_thread::get_id();
  // The flag stays set once a message has come from another thread. Confirmations get No, so the
  // damaged block is refused; other messages get OK.
  vela::MessageHandler previous = vela::SetMessageHandler([&](const vela::MessageRequest& m) {
    elsewhere = elsewhere || std::this_thread::get_id() != here;
    texts.push_back(vela::MessageText(m).toStdString());
    return m.type == vela::mtConfirmation ? vela::mrNo : vela::mrOk;
  });
  EXPECT_FALSE(form.OpenDocument(doc));
  // The handler refers to local variables of this test, so the previous one is put back before
  // they go out of scope.
  vela::SetMessageHandler(std::move(previous));
  EXPECT_FALSE(elsewhere);
  // At least two messages are expected, the question about the block and the final error, which
  // must come last.
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts.back(), "ファイルを展開できません。ディスクを確認してください。");
  EXPECT_TRUE(form.DocumentWindows().empty());
  EXPECT_TRUE(form.MdiArea()->subWindowList().empty());
  EXPECT_TRUE(WorkFolders(r.Extract()).empty());
}
