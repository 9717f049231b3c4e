// A level tree and two level sheets of its area in step: rows added, renamed, re-typed and
// removed in the sheets reach the tree's nodes without a rebuild; selections follow.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "DBTreeSupport.h"
#include "data/DBSheet.h"
#include "data/DBTreeView.h"
#include "foundation/GridCtrl.h"
#include "foundation/SheetCtrl.h"
#include "platform/BinStream.h"
#include "platform/MessageService.h"

using namespace treetest;
using testsupport::SJ;

namespace {

TDBDefRecord Def(int kind, const char* title) {
  TDBDefRecord r;
  r.Kind = static_cast<std::int8_t>(kind);
  r.Name = title;
  return r;
}

class DBTreeSyncTest : public ::testing::Test, public TreeTable {
 protected:
  DBTreeSyncTest() {
    defs.Defines().SetRecord(0, Def(ckNumber, "qty"));
    defs.Defines().SetRecord(1, Def(ckSumNumber, "amount"));
    defs.Defines().SetRecord(2, Def(ckTreeText, "name"));
    vela::TMemoryStream file;  // writing the definitions finds the tree-text column
    EXPECT_TRUE(defs.WriteDefines(file));
    EXPECT_EQ(defs.TreeCol(), kNameCol);
    for (TDBSheet* s : {&top, &low}) {
      s->SetSheetCtrl(&defs);
      s->SetColCount(8);
      s->SetRowCount(1003);
      s->SetTable(&table);
      s->SetDBTree(&tree);
      s->OnGetNewID = [this](QObject*) { return NextRecordID(table); };
    }
    Add(1, 0, -9, 0);
    Add(10, 0, 1, rtLowerData, {{2, "A"}});
    Add(11, 10, -9, 0);
    Add(12, 10, 1, rtNormal, {{2, "a1"}});
    tree.SetDataSource(&table);
    tree.SetTableTextField("2");
    tree.SetFullItemView(true);
    tree.resize(300, 400);
    EXPECT_TRUE(top.ShowLevel(0));
    EXPECT_TRUE(low.ShowLevel(10));
  }

  void Type(TDBSheet& s, int line, const std::string& text) {
    const int row = line + 2;
    s.SetCurrentCell(kNameCol, row, false, true);
    ASSERT_TRUE(s.InputCellText(row, kNameCol, text, true)) << text;
    s.SetCurrentCell(3, 900, false, true);  // leaves the row: its record is posted
  }
  // A row changed outside typing (its type) is written by the next level write.
  void Rewrite(TDBSheet& s, int line) {
    s.ForceRow(line + 2).Changed |= rcWriteBack;
    ASSERT_TRUE(s.WriteLevel(true));
  }

  // The widget shown, its window active and the focus in it, where the platform allows.
  static bool Focus(QWidget& w) {
    w.show();
    w.activateWindow();
    (void)QTest::qWaitForWindowActive(&w);
    w.setFocus();
    QApplication::processEvents();
    return w.hasFocus();
  }

  static constexpr int kNameCol = 5;  // field "2"
  TSheetCtrl defs;
  TDBTreeView tree;
  TDBSheet top, low;
};

TEST_F(DBTreeSyncTest, AddRenameRetypeAndRemoveKeepTheTreeInStep) {
  ASSERT_EQ(Shape(tree), "(Root)#15{A#4{a1#2}}");

  // Added: a row of each sheet; in the lower level one below, then one between.
  Type(top, 2, "B");
  EXPECT_EQ(Shape(tree), "(Root)#15{A#4{a1#2} B#2}");
  Type(low, 3, "a3");
  Type(low, 2, "a2");
  EXPECT_EQ(Shape(tree), "(Root)#15{A#4{a1#2 a2#2 a3#2} B#2}");

  // Renamed: the tree-text cell marks its row for the tree.
  Type(top, 1, "A!");
  EXPECT_EQ(Shape(tree), "(Root)#15{A!#4{a1#2 a2#2 a3#2} B#2}");

  // Re-typed, in the normal view: an owner row gets a node, an ordinary row loses it.
  tree.SetFullItemView(false);
  EXPECT_EQ(Shape(tree), "(Root)#15{A!#4}");
  top.SetRowType(4, rtLowerEmpty);
  Rewrite(top, 2);
  EXPECT_EQ(Shape(tree), "(Root)#15{A!#4 B#3}");
  top.SetRowType(4, rtNormal);
  Rewrite(top, 2);
  EXPECT_EQ(Shape(tree), "(Root)#15{A!#4}");

  // Removed: the rows of the lower level one by one; the owner ends as an empty owner.
  tree.SetFullItemView(true);
  Type(low, 2, "");
  EXPECT_EQ(Shape(tree), "(Root)#15{A!#4{a1#2 a3#2} B#2}");
  Type(low, 1, "");
  Type(low, 3, "");
  EXPECT_EQ(Shape(tree), "(Root)#15{A!#3 B#2}");
  EXPECT_FALSE(tree.IsRebuildRequested());
  // A rebuild sees the same.
  tree.RebuildTree();
  EXPECT_EQ(Shape(tree), "(Root)#15{A!#3 B#2}");
}

TEST_F(DBTreeSyncTest, TheTreeFollowsTheSheetsRowOnlyWithSynchronisationOn) {
  tree.SetFullItemView(false);
  Type(low, 2, "a2");
  // The user works in the sheet.
  if (!Focus(low)) GTEST_SKIP() << "no focus on this platform";
  tree.SetSelected(tree.GetFirstNode());
  // Off: moving through the rows leaves the selection alone.
  low.SetCurrentCell(3, 3, false, true);
  EXPECT_EQ(tree.SelectedID(), 0);
  tree.SetOptions(tree.Options() | dtSynchronizeDataSet);
  low.SetCurrentCell(3, 4, false, true);
  EXPECT_EQ(tree.SelectedID(), 10);  // the node of the level the sheet shows
  // Suspended around a long run, and back.
  tree.SetSelected(tree.GetFirstNode());
  EXPECT_TRUE(tree.SuspendSync());
  low.SetCurrentCell(3, 3, false, true);
  EXPECT_EQ(tree.SelectedID(), 0);
  tree.ResumeSync();
  EXPECT_TRUE(tree.HasOption(dtSynchronizeDataSet));
}

TEST_F(DBTreeSyncTest, TheTreeLeavesItsSelectionWhileTheSheetIsNotTheUsersOrRowsAreDragged) {
  TGridCtrl gc;
  low.SetGridCtrl(&gc);
  tree.SetOptions(tree.Options() | dtSynchronizeDataSet);
  tree.SetSelected(tree.GetFirstNode());
  // Moved by code, without the focus.
  low.SetCurrentCell(3, 3, false, true);
  EXPECT_EQ(tree.SelectedID(), 0);
  if (Focus(low)) {
    gc.SetSharedState(2);  // a row drag under way
    low.SetCurrentCell(3, 4, false, true);
    EXPECT_EQ(tree.SelectedID(), 0);
    gc.SetSharedState(0);
    low.SetCurrentCell(3, 3, false, true);
    EXPECT_EQ(tree.SelectedID(), 12);
  }
  low.SetGridCtrl(nullptr);
}

TEST_F(DBTreeSyncTest, ATypedTreeTextAndAnEmptiedRowReachTheNodeWhileTheRowIsCurrent) {
  // The row stays current; each typed cell is written at once.
  low.SetCurrentCell(kNameCol, 3, false, true);
  ASSERT_TRUE(low.InputCellText(3, kNameCol, "a1!", true));
  EXPECT_EQ(Shape(tree), "(Root)#15{A#4{a1!#2}}");
  // Emptied, the row is written at once: its record is removed, and its node with it.
  ASSERT_TRUE(low.InputCellText(3, kNameCol, "", true));
  EXPECT_EQ(Shape(tree), "(Root)#15{A#3}");
  EXPECT_FALSE(tree.IsRebuildRequested());
}

TEST_F(DBTreeSyncTest, ARowHeightChangeGivesAnOwnerRowItsMissingNodeBack) {
  tree.SetFullItemView(false);
  ASSERT_EQ(Shape(tree), "(Root)#15{A#4}");
  delete tree.FindNodeByID(10);
  top.SetRowsHeight({0, 3, top.ColCount() - 1, 3}, 900);
  EXPECT_EQ(Shape(tree), "(Root)#15{A#4}");
}

TEST_F(DBTreeSyncTest, WhileAColumnOperationIsReplayedAnActionOnlyAsksForARebuild) {
  vela::ScriptedMessages msgs;
  for (const bool replaying : {false, true}) {
    SCOPED_TRACE(replaying);
    msgs.Answer(vela::mrYes);
    top.SetReplaying(replaying);
    Type(top, 3, "C");
    top.RecordsMoved(5, 4, 1);  // an action that the tree follows by a rebuild
    EXPECT_EQ(tree.IsRebuildRequested(), replaying);
    top.SetReplaying(false);
    tree.RebuildTree();
  }
}

TEST_F(DBTreeSyncTest, ASelectedNodeIsReportedOnlyWithSynchronisationOnAndTheFocus) {
  if (!Focus(tree)) GTEST_SKIP() << "no focus on this platform";
  std::vector<int> seen;
  tree.OnSyncChange = [&](TCustomDBTreeView*, QTreeWidgetItem* n) { seen.push_back(TCustomDBTreeView::GetNodeID(n)); };
  tree.setCurrentItem(tree.FindNodeByID(12));
  EXPECT_TRUE(seen.empty());
  tree.SetOptions(tree.Options() | dtSynchronizeDataSet);
  tree.setCurrentItem(tree.FindNodeByID(10));
  EXPECT_EQ(seen, std::vector<int>{10});
  // While the tree has the focus, the sheet's row does not move it.
  low.SetCurrentCell(3, 3, false, true);
  EXPECT_EQ(tree.SelectedID(), 10);
}

TEST_F(DBTreeSyncTest, ARowNodeFoundAwayFromTheHintIsReportedSo) {
  QTreeWidgetItem* a = tree.FindNodeByID(10);
  bool inHint = true;
  EXPECT_EQ(tree.FindRowNode(tree.GetFirstNode(), 10, inHint, 12), a->child(0));
  EXPECT_FALSE(inHint);
  EXPECT_EQ(tree.FindRowNode(a, 10, inHint, 12), a->child(0));
  EXPECT_TRUE(inHint);
  // A caption of 300 bytes is cut; an empty one names the row.
  EXPECT_TRUE(tree.SyncNodeCaption(a, 10, std::string(300, 'z'), 1, 12));
  EXPECT_EQ(TCustomTreeViewEx::NodeText(a->child(0)), std::string(255, 'z'));
  EXPECT_TRUE(tree.SyncNodeCaption(a, 10, "", 1, 12));
  EXPECT_EQ(TCustomTreeViewEx::NodeText(a->child(0)), "(1)");
  // A node that cannot be found asks for a rebuild, which the idle point carries out.
  EXPECT_FALSE(tree.SyncNodeCaption(nullptr, 10, "x", 1, 999));
  EXPECT_TRUE(tree.IsRebuildRequested());
  tree.RebuildIfRequested();
  EXPECT_FALSE(tree.IsRebuildRequested());
}

TEST_F(DBTreeSyncTest, RowsDraggedFromALevelSheetMoveUnderTheNodeTheyAreDroppedOn) {
  Add(13, 10, 2, rtNormal, {{2, "a2"}});
  Add(20, 0, 2, rtLowerEmpty, {{2, "T"}});
  tree.RebuildTree();
  EXPECT_TRUE(low.ShowLevel(-1));
  EXPECT_TRUE(low.ShowLevel(10));
  tree.expandAll();
  tree.show();
  TGridCtrl gc;
  low.SetGridCtrl(&gc);
  low.SetCurrentCell(0, 3, false, true);
  low.ExtendSelection(TGridRect{0, 3, 7, 4});
  QTreeWidgetItem* target = tree.FindNodeByID(20);
  const QPoint at = tree.viewport()->mapTo(&tree, tree.visualItemRect(target).center());
  // Only while a row drag of this sheet is under way.
  EXPECT_FALSE(tree.DropSiteDragOver(&low, at, vela::TDragState::dsDragMove));
  gc.SetSharedState(2);
  gc.SetDragSource(&low);
  EXPECT_TRUE(tree.DropSiteDragOver(&low, at, vela::TDragState::dsDragMove));
  EXPECT_TRUE(gc.DragListReady());
  EXPECT_EQ(tree.StoreNodeList().Count(), 2);
  vela::ScriptedMessages msgs;
  tree.DropSiteDragDrop(&low, at);
  EXPECT_EQ(msgs.Texts(), std::vector<std::string>{"選択されたデータを\"T\"の下に移動しますか？"});
  EXPECT_EQ(Stored(12)->Parent, 20);
  EXPECT_EQ(Stored(13)->Line, 2);
  EXPECT_EQ(Shape(tree), "(Root)#15{A#3 T#4{a1#2 a2#2}}");
  low.SetGridCtrl(nullptr);
}

}  // namespace
