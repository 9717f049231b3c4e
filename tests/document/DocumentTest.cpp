// A document opened, used and closed with no window.
#include "document/Document.h"

#include "DocumentFixtures.h"
#include "document/TreeReadsAhead.h"
#include "foundation/WorkFolderNames.h"
#include "platform/MessageService.h"
#include "platform/TablePrefetch.h"
#include "sheet/SSheet.h"

#include <gtest/gtest.h>

using namespace docmodel;
using testsupport::SJ;
using testsupport::TempDir;

namespace {

std::vector<vela::TTable*> AllTables(TDocument& doc) {
  return {&doc.AttribTable(), &doc.Refer(arMit), &doc.Table(arMit), &doc.Refer(arTan),
          &doc.Table(arTan),    &doc.Refer(arSyn), &doc.Table(arSyn)};
}

// The largest ID of the area's table, by a walk of its records.
int LargestId(vela::TTable& t) {
  int largest = 0;
  for (t.First(); !t.Eof(); t.Next()) largest = std::max(largest, t.FieldByName("ID").AsInteger());
  return largest;
}

}  // namespace

TEST(Document, OpensAndClosesTheSampleFolderWithoutAWindow) {
  TempDir dir;
  const fs::path work = SampleFolder(dir.Path());
  TDocument doc;
  std::string why;
  ASSERT_TRUE(OpenFolder(doc, work, &why)) << why;
  for (vela::TTable* t : AllTables(doc)) EXPECT_TRUE(t->Active());
  EXPECT_GT(doc.SheetCtrlOf(arMit).Defines().GetCount(), 0);
  for (int area : {arMit, arTan}) {
    const int largest = LargestId(doc.Refer(area));
    EXPECT_GT(largest, 0) << area;
    EXPECT_EQ(doc.GetNewID(area), largest + 1) << area;
  }
  // Every level page of the document area starts from a catalogued layout in the folder.
  const int layout = doc.DefaultLayoutID(arMit, 1);
  int revision = -1;
  const fs::path file = doc.LayoutFileName(layout, revision);
  EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_EQ(doc.DefaultLayoutID(arMit, 0), -1);
  EXPECT_EQ(doc.LayoutFileName(-7, revision), fs::path());
  int parent = -1, line = -1;
  EXPECT_FALSE(doc.FindLiveRecord(arTan, 999999, parent, line));
  EXPECT_EQ(doc.RootSheetTitle(arMit), SJ("内装改修工事"));
  EXPECT_EQ(doc.RootSheetTitle(arTan), doc.VelaInfo().TanTitle());
  doc.ResetLevelSettings(arMit, 999999, true);  // nothing owned: nothing happens
  doc.ResetLevelSettings(arSyn, 1, true);       // the extended area's levels have no layouts

  doc.CloseTables();
  for (vela::TTable* t : AllTables(doc)) EXPECT_FALSE(t->Active());
  EXPECT_EQ(doc.GetNewID(arMit), -1);
  ASSERT_TRUE(doc.OpenTables(&why)) << why;
  EXPECT_GT(doc.GetNewID(arMit), 1);
}

TEST(Document, AMissingTableFileIsNamedAndLeavesEveryTableClosed) {
  TempDir dir;
  const fs::path work = SampleFolder(dir.Path());
  fs::remove(vela::NativePath(work, "TANDATA.DB"));
  TDocument doc;
  std::string why;
  EXPECT_FALSE(OpenFolder(doc, work, &why));
  EXPECT_NE(why.find("TANDATA.DB"), std::string::npos) << why;
  for (vela::TTable* t : AllTables(doc)) EXPECT_FALSE(t->Active());
}

TEST(Document, UndoGenerationsCountDownAndOnlyGoLower) {
  TDocument doc;
  struct TCase {
    bool CountUp;
    int Set;  // 0: none
    int Expected;
  };
  const TCase steps[] = {{false, 0, -1}, {true, 0, -2}, {true, 0, -3}, {false, -10, -10}, {false, -5, -10},
                         {true, 0, -11}};
  for (const TCase& c : steps) {
    if (c.Set != 0) doc.SetUndoCount(arTan, c.Set);
    EXPECT_EQ(doc.GetUndoCount(arTan, c.CountUp), c.Expected);
  }
  EXPECT_EQ(doc.GetUndoCount(arMit, false), -1);  // each area counts on its own
}

TEST(Document, LayoutControllersAreMadeOncePerLevelPageOfTheAreasWithLayouts) {
  TDocument doc;
  TLayoutCtrl* first = doc.LayoutCtrlOf(arMit, 2);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(doc.LayoutCtrlOf(arMit, 2), first);
  EXPECT_NE(doc.LayoutCtrlOf(arTan, 2), first);
  EXPECT_EQ(doc.LayoutCtrlOf(arSyn, 2), nullptr);
  EXPECT_EQ(doc.LayoutCtrlOf(arMit, 0), nullptr);
  EXPECT_EQ(doc.LayoutCtrlOf(arMit, kLevelPages), nullptr);
}

// The trees and the title sheet are the document's own: a load with no window fills them and
// shows none of them. With no window's top level page for its formulas to read, the title
// sheet is not written back: its file stays as loaded.
TEST(Document, ALoadWithoutAWindowFillsItsTreesAndTitleSheetUnshown) {
  vela::ScriptedMessages msgs;
  TempDir dir;
  TDocumentHost host;
  TDocument doc;
  const fs::path work = SampleFolder(dir.Path());
  const std::string title = testsupport::ReadFile(vela::NativePath(work, "MITTITLE.VQV"));
  ASSERT_TRUE(doc.Load(work, TOpenMode::ReopenedFolder, host));
  TLevelTree* tree = doc.Tree(arMit);
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(TLevelTree::NodeText(tree->topLevelItem(0)), doc.VelaInfo().MitTitle());
  EXPECT_GT(tree->topLevelItem(0)->childCount(), 0);
  EXPECT_TRUE(tree->HasRows());
  EXPECT_EQ(doc.TitleSheet()->GetCellInputText(5, 3), SJ("工事名称"));
  EXPECT_EQ(doc.TitleSheet()->GetCellInputText(7, 4), "=!F0");
  EXPECT_EQ(doc.TitleSheet()->TabSheet(), nullptr);
  for (QWidget* w : {static_cast<QWidget*>(tree), static_cast<QWidget*>(doc.Tree(arTan)),
                     static_cast<QWidget*>(doc.Tree(arSyn)), static_cast<QWidget*>(doc.TitleSheet())}) {
    EXPECT_EQ(w->parentWidget(), nullptr);
    EXPECT_FALSE(w->isVisible());
  }
  EXPECT_EQ(doc.Tree(kAreaCount), nullptr);
  ASSERT_TRUE(doc.FlushSideFiles(true));
  EXPECT_EQ(testsupport::ReadFile(vela::NativePath(work, "MITTITLE.VQV")), title);
  EXPECT_TRUE(msgs.Texts().empty());
  doc.DiscardChanges();
}

// The trees read as an open's read-ahead reads each table are the trees the load builds from: a
// row removed behind the program's back (no cursor of it saw the write) after the read is still
// there. A read of a table the program has written since is dropped and the table read again.
TEST(Document, ALoadTakesTheTreesReadWithTheTablesUnlessATableChangedSince) {
  vela::ScriptedMessages msgs;
  TempDir dir;
  TDocumentHost host;
  TDocument plain;
  ASSERT_TRUE(plain.Load(SampleFolder(dir.Path() / "plain"), TOpenMode::ReopenedFolder, host));
  ASSERT_GT(plain.Tree(arMit)->topLevelItem(0)->childCount(), 1);
  const char* const removeFirstRow =
      "UPDATE data SET UNDO=-7 WHERE vela_rid=(SELECT vela_rid FROM data WHERE PARENT=0 AND (ATTR & 255)=4 "
      "AND UNDO=0 ORDER BY LINE LIMIT 1);";
  for (bool byTheProgram : {false, true}) {
    SCOPED_TRACE(byTheProgram);
    const fs::path work = SampleFolder(dir.Path() / (byTheProgram ? "program" : "behind"));
    const fs::path mit = vela::NativePath(work, "MITDATA.DB");
    auto reads = std::make_shared<TTreeReadsAhead>(work);
    auto prefetch = std::make_unique<vela::TTablePrefetch>(TDocument::TableFiles(work),
                                                           vela::TTablePrefetch::TStart::ByCaller);
    prefetch->SetAfterRead([reads](const fs::path& file, const vela::TTable& t) { reads->ReadFrom(file, t); });
    prefetch->TakeRest(TDocument::TableFiles(work));
    if (byTheProgram) {  // through the program's own connection, which counts its changes
      vela::TTable t(work, mit.filename().string());
      t.SetIndexName("I_PLINE");
      t.Open();
      for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName("PARENT").AsInteger() == 0 && (t.FieldByName("ATTR").AsInteger() & 255) == rtLowerData &&
            t.FieldByName("UNDO").AsInteger() == 0)
          break;
      ASSERT_FALSE(t.Eof());
      t.Edit();
      t.FieldByName("UNDO").SetAsInteger(-7);
      t.Post();
    } else {
      testsupport::RunSql(mit, removeFirstRow);
    }
    TDocument doc;
    doc.AdoptTablePrefetch(std::move(prefetch));
    doc.AdoptTreeReads(reads);
    ASSERT_TRUE(doc.Load(work, TOpenMode::ReopenedFolder, host));
    for (int area = 0; area < kAreaCount; ++area) {
      SCOPED_TRACE(area);
      const QTreeWidgetItem* top = doc.Tree(area)->topLevelItem(0);
      const QTreeWidgetItem* expected = plain.Tree(area)->topLevelItem(0);
      ASSERT_TRUE(top && expected);
      EXPECT_EQ(top->childCount(), expected->childCount() - (byTheProgram && area == arMit ? 1 : 0));
      if (top->childCount() > 0 && expected->childCount() > 0) {
        EXPECT_EQ(TLevelTree::NodeText(top->child(top->childCount() - 1)),
                  TLevelTree::NodeText(expected->child(expected->childCount() - 1)));
      }
    }
    doc.DiscardChanges();
  }
  EXPECT_TRUE(msgs.Texts().empty());
  plain.DiscardChanges();
}
