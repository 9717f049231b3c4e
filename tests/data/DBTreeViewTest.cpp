// The level tree built from a level table: root item, level rows, full-item view, captions,
// undo records, loops and unreachable records, expansion and selection kept, tree order.
#include "data/DBTreeView.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "DBTreeSupport.h"
#include "platform/Sjis.h"

using namespace treetest;
using testsupport::SJ;
using testsupport::U8;

namespace {

// The constructor connects the tree to the table but adds no records. A test therefore stores its
// records first, then calls RebuildTree or a setter that the test shows rebuilding. The tree is a
// member, so it is destroyed before the TreeTable base.
class DBTreeViewTest : public ::testing::Test, public TreeTable {
 protected:
  DBTreeViewTest() {
    tree.SetDataSource(&table);
    tree.SetTableTextField("2");
    tree.resize(300, 400);
  }
  TDBTreeView tree;
};

TEST_F(DBTreeViewTest, AnEmptyTableGivesTheRootItemAlone) {
  tree.RebuildTree();
  EXPECT_EQ(Shape(tree), "(Root)#15");
  EXPECT_FALSE(tree.HasRows());
  EXPECT_EQ(tree.GetNodeID(tree.GetFirstNode()), 0);
  tree.SetRootTitle(SJ("見積"));
  // The new title shows without a RebuildTree call; the root's ID of 0 is what level 0 records
  // name as their PARENT.
  EXPECT_EQ(Shape(tree), "見積#15");
}

TEST_F(DBTreeViewTest, RebuildWithTakesFieldAndTitleInOneRebuild) {
  Add(1, 0, 1, rtLowerData, {{0, "zero"}, {2, "two"}});
  int rebuilds = 0;
  // Hooked up after the constructor's setters, so the count starts with the first RebuildWith.
  tree.OnReBuildAfter = [&](TCustomDBTreeView*) { ++rebuilds; };
  // Both new, then both as they are: one rebuild each time.
  for (int round = 1; round <= 2; ++round) {
    tree.RebuildWith("0", SJ("見積"));
    EXPECT_EQ(rebuilds, round);
    EXPECT_EQ(Shape(tree), "見積#15{zero#4}");
  }
}

// A read made ahead, on any thread, rebuilds as a rebuild's own read does: captions, removed
// records' generations and all, as the table stood when it was read. One made with another
// caption field is dropped, and the table read again.
TEST_F(DBTreeViewTest, ARebuildFromAReadMadeAheadIsTheOneThatReadsItself) {
  // Record 2 is an ordinary row and record 3 carries UNDO -3, so the normal view shows record 1
  // alone.
  Add(1, 0, 1, rtLowerData, {{0, "zero"}, {2, "two"}});
  Add(2, 1, 1, rtNormal, {{2, "inner"}});
  Add(3, 0, 2, rtLowerData, {{2, "gone"}}, -3);
  std::vector<int> undos;
  tree.OnSetNewUndo = [&](QObject*, int u) { undos.push_back(u); };
  tree.RebuildWith("2", SJ("見積"));
  const std::string before = Shape(tree);
  EXPECT_EQ(before, "見積#15{two#4}");
  TCustomDBTreeView::TTreeRead withField, withOther;
  TCustomDBTreeView::ReadTree(table, "2", withField);
  TCustomDBTreeView::ReadTree(table, "0", withOther);
  // Stored after both reads, so its node tells the two paths apart: a rebuild from the early read
  // lacks it, one that goes back to the table shows it.
  Add(4, 0, 3, rtLowerData, {{2, "later"}});
  tree.RebuildWith("2", SJ("見積"));
  const std::string after = Shape(tree);
  ASSERT_NE(after, before);
  for (auto* read : {&withField, &withOther}) {
    // Emptied first, so that a rebuild that did nothing could not pass with the nodes of the
    // previous one.
    tree.ClearTree();
    undos.clear();
    tree.RebuildWith("2", SJ("見積"), std::move(*read));
    // The read made with caption field "2" is used and gives the older shape; the one made with
    // "0" does not match the requested field, so the newer table contents appear.
    EXPECT_EQ(Shape(tree), read == &withField ? before : after);
    EXPECT_EQ(undos, std::vector<int>{-3});
    EXPECT_TRUE(tree.HasRows());
  }
}

TEST_F(DBTreeViewTest, RemovedRecordsAreHiddenAndTheirGenerationReported) {
  Add(1, 0, 1, rtLowerData, {{2, "a"}});
  Add(2, 1, 1, rtNormal);
  Add(3, 0, 2, rtLowerData, {{2, "gone"}}, -3);
  std::vector<int> undos;
  tree.OnSetNewUndo = [&](QObject*, int u) { undos.push_back(u); };
  tree.RebuildTree();
  EXPECT_EQ(Shape(tree), "(Root)#15{a#4}");
  EXPECT_EQ(undos, std::vector<int>{-3});
  // Counts as having rows through records 1 and 2, although record 2 has no node in the normal
  // view.
  EXPECT_TRUE(tree.HasRows());
}

// Stored out of their order, records come in PARENT, LINE order with equal keys in the order of
// storing, and removed ones report their UNDO in that order too; a LINE that is no plain
// integer (1.5, read as 1) sorts where the index sorts it.
TEST_F(DBTreeViewTest, RecordsComeInTheIndexOrderWhateverOrderTheyWereStoredIn) {
  Add(9, 0, 1, rtNormal, {}, -5);
  Add(5, 0, 2, rtLowerData, {{2, "b"}});
  Add(3, 0, 1, rtLowerData, {{2, "a"}});
  Add(7, 3, 1, rtNormal, {{2, "c7"}});
  Add(6, 3, 1, rtNormal, {{2, "c6"}});
  Add(4, 5, 1, rtNormal, {{2, "d"}});
  Add(8, 0, 0, rtNormal, {}, -2);
  tree.SetFullItemView(true);
  std::vector<int> undos;
  tree.OnSetNewUndo = [&](QObject*, int u) { undos.push_back(u); };
  tree.RebuildTree();
  EXPECT_EQ(Shape(tree), "(Root)#15{a#4{c7#2 c6#2} b#4{d#2}}");
  EXPECT_EQ(undos, (std::vector<int>{-2, -5}));
  table.Close();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir.Path() / "MITDATA.DB").c_str(), &other), SQLITE_OK);
  // Written through SQLite itself while the table is closed, to put a fraction in the column.
  // Record 7 now sorts after record 6 (1.5 against 1), though both lines read as 1; ordering by
  // the integer read would leave c7 in front.
  EXPECT_EQ(sqlite3_exec(other, "UPDATE data SET LINE=1.5 WHERE ID=7", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  table.Open();
  undos.clear();
  tree.RebuildTree();
  EXPECT_EQ(Shape(tree), "(Root)#15{a#4{c6#2 c7#2} b#4{d#2}}");
  EXPECT_EQ(undos, (std::vector<int>{-2, -5}));
}

TEST_F(DBTreeViewTest, LoopsAndUnreachableRecordsAreReportedOncePerRebuild) {
  Add(1, 0, 1, rtLowerData, {{2, "a"}});
  Add(2, 1, 1, rtNormal);
  Add(4, 4, 1, rtLowerData, {{2, "self"}});  // its own owner
  Add(5, 6, 1, rtLowerData, {{2, "x"}});     // two naming each other
  Add(6, 5, 1, rtLowerData, {{2, "y"}});
  int loops = 0;
  std::vector<int> reports;
  tree.OnClosedLoop = [&](TCustomDBTreeView*) { ++loops; };
  tree.OnUnreachable = [&](TCustomDBTreeView*, int n) { reports.push_back(n); };
  testsupport::CapturedLog log;
  tree.RebuildTree();
  EXPECT_EQ(Shape(tree), "(Root)#15{a#4}");
  // Two separate loops exist, 4 on itself and 5 with 6, yet the event fires a single time for the
  // rebuild.
  EXPECT_EQ(loops, 1);
  // The three are 4, 5 and 6. Record 2 has no node either, but its owner chain reaches the root,
  // so it is not counted.
  EXPECT_EQ(reports, std::vector<int>{3});
  EXPECT_EQ(tree.UnreachableCount(), 3);
  EXPECT_TRUE(log.Has("vela.data", QtWarningMsg, "3 records"));
}

TEST_F(DBTreeViewTest, ARecordOfTheShownRootIDInItsOwnLevelIsALoop) {
  Add(1, 0, 1, rtLowerData, {{2, "a"}});
  Add(2, 1, 1, rtLowerData, {{2, "b"}});
  Add(3, 2, 1, rtNormal);
  int loops = 0;
  tree.OnClosedLoop = [&](TCustomDBTreeView*) { ++loops; };
  // Setting the root ID rebuilds by itself. Record 1 then supplies the root's caption and its
  // level becomes the first one shown.
  tree.SetRootID(1);
  EXPECT_EQ(Shape(tree), "a#4{b#4}");
  EXPECT_EQ(loops, 0);
  // A record whose PARENT is its own ID and is the shown root.
  Add(7, 7, 1, rtLowerData, {{2, "me"}});
  tree.SetRootID(7);
  // Record 7 turns up in the level it owns. Adding it there as a node would lead back into the
  // same level without end, so the root stays childless and the loop is reported.
  EXPECT_EQ(Shape(tree), "me#4");
  EXPECT_EQ(loops, 1);
}

TEST_F(DBTreeViewTest, LevelRowsTakeTheirTypeFromWhatTheirLevelHolds) {
  Add(1, 0, 1, rtNormal, {{2, "owner"}});
  Add(2, 1, -9, 0);
  tree.RebuildTree();
  EXPECT_EQ(Shape(tree), "(Root)#15{owner#3}");
  Add(3, 1, 1, rtNormal, {{2, "row"}});
  tree.RebuildTree();
  EXPECT_EQ(Shape(tree), "(Root)#15{owner#4}");
  // The full-item view shows the ordinary rows too.
  tree.SetFullItemView(true);
  EXPECT_EQ(Shape(tree), "(Root)#15{owner#4{row#2}}");
}

TEST_F(DBTreeViewTest, TwoThousandRowsSwitchTheFullItemViewOff) {
  for (int rows : {1999, 2000}) {
    SCOPED_TRACE(rows);
    {
      // One transaction covers emptying and refilling, and it is committed before the tree reads
      // the table.
      vela::TTableTransaction tx(table);
      table.EmptyTable();
      for (int i = 1; i <= rows; ++i) Add(i, (i - 1) / 1000, (i - 1) % 1000 + 1, rtNormal);
      tx.Commit();
    }
    // Switched off first, because the round with 1999 rows leaves the view on and the next round
    // must turn it on afresh against 2000.
    tree.SetFullItemView(false);
    tree.SetFullItemView(true);
    EXPECT_EQ(tree.FullItemView(), rows < 2000);
  }
}

TEST_F(DBTreeViewTest, ARecordWithoutOwnerIsATopNodeBesideTheRoot) {
  Add(1, 0, 1, rtLowerData, {{2, "a"}});
  Add(2, 1, 1, rtNormal);
  // No record has ID 99. Unlike a loop, a missing owner still leaves a place to start from, so the
  // record and its level are shown outside the root item.
  Add(3, 99, 1, rtLowerData, {{2, "lost"}});
  Add(4, 3, 1, rtNormal);
  tree.RebuildTree();
  EXPECT_EQ(Shape(tree), "(Root)#15{a#4} lost#4");
  // Qt draws expand controls for top-level items only with this set; without it the node beside
  // the root could not be opened by its own control.
  EXPECT_TRUE(tree.rootIsDecorated());
}

TEST_F(DBTreeViewTest, CaptionsAreCutAt255BytesOnACharacterBoundary) {
  std::string wide;
  for (int i = 0; i < 150; ++i) wide += SJ("あ");  // 300 bytes
  Add(1, 0, 1, rtNormal, {{2, wide}});
  Add(2, 0, 2, rtNormal, {{2, std::string(300, 'x')}});
  Add(3, 0, 7, rtNormal);
  tree.SetFullItemView(true);
  QTreeWidgetItem* root = tree.GetFirstNode();
  ASSERT_EQ(root->childCount(), 3);
  const std::string first = TCustomTreeViewEx::NodeText(root->child(0));
  // Two bytes a character: 127 of them make 254 bytes, and byte 255 would be the first half of the
  // 128th. Single-byte text uses the full 255.
  EXPECT_EQ(first.size(), 254u);
  EXPECT_EQ(first, wide.substr(0, 254));
  EXPECT_EQ(TCustomTreeViewEx::NodeText(root->child(1)), std::string(255, 'x'));
  // With no text in the caption field, the line number in brackets stands in.
  EXPECT_EQ(TCustomTreeViewEx::NodeText(root->child(2)), "(7)");
}

TEST_F(DBTreeViewTest, LevelsComeTogetherWhateverOrderTheAreasCursorHas) {
  Add(1, 0, 1, rtLowerData, {{2, "a"}});
  Add(2, 0, 2, rtLowerData, {{2, "b"}});
  Add(3, 1, 1, rtNormal);
  Add(4, 2, 1, rtNormal);
  Add(5, 1, 2, rtNormal);
  // By ID the owners run 0, 0, 1, 2, 1, so level 1 is interrupted by a record of level 2. Both of
  // its rows must still land under a.
  tree.SetDataSource(&byId);  // ID order
  tree.SetFullItemView(true);
  EXPECT_EQ(Shape(tree), "(Root)#15{a#4{(1)#2 (2)#2} b#4{(1)#2}}");
}

TEST_F(DBTreeViewTest, ARebuildKeepsSelectionAndExpansion) {
  Add(1, 0, 1, rtLowerData, {{2, "a"}});
  Add(2, 1, 1, rtLowerData, {{2, "a1"}});
  Add(3, 2, 1, rtNormal);
  Add(4, 0, 2, rtLowerData, {{2, "b"}});
  Add(5, 4, 1, rtLowerData, {{2, "b1"}});
  Add(6, 5, 1, rtNormal);
  tree.RebuildTree();
  // The two nodes are set to opposite states, so neither expanding nor collapsing everything in
  // the rebuild would pass.
  tree.FindNodeByID(1)->setExpanded(true);
  tree.FindNodeByID(4)->setExpanded(false);
  tree.SetSelected(tree.FindNodeByID(2));
  Add(7, 0, 3, rtNormal);
  tree.RebuildTree();
  EXPECT_TRUE(tree.FindNodeByID(1)->isExpanded());
  EXPECT_FALSE(tree.FindNodeByID(4)->isExpanded());
  EXPECT_EQ(tree.SelectedID(), 2);
}

TEST_F(DBTreeViewTest, TreeOrderNumbersEachLevelAfterItsOwnerFrom101) {
  Add(1, 0, -9, 0);
  Add(2, 0, 1, rtLowerData, {{2, "a"}});
  Add(3, 0, 2, rtNormal);
  Add(4, 2, -9, 0);
  Add(5, 2, 1, rtNormal);
  Add(6, 2, 2, rtNormal);
  tree.BuildTreeOrder();
  TDBTvRecordList& list = tree.RecordList();
  std::vector<std::pair<int, int>> got;
  for (int i = 0; i < list.Count(); ++i) got.emplace_back(list.GetItem(i)->ID, list.GetItem(i)->Order);
  // Owner 2 is followed by its whole level (4, 5, 6) before its sibling 3, which therefore gets
  // 106. The root's own entry stays at order 0.
  const std::vector<std::pair<int, int>> want{{0, 0}, {1, 101}, {2, 102}, {4, 103}, {5, 104}, {6, 105}, {3, 106}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(list.PreviousSiblingLine(list.IndexOfID(6)), 1);
  EXPECT_EQ(list.PreviousSiblingLine(list.IndexOfID(3)), 1);
  // Only the record on line -9 precedes record 5 in its level, and that does not count as a
  // sibling line.
  EXPECT_EQ(list.PreviousSiblingLine(list.IndexOfID(5)), -1);
  list.Clear();
  EXPECT_FALSE(list.Sorted());
}

// Owner chains deeper than any stack would hold are built without recursion.
TEST_F(DBTreeViewTest, AVeryDeepChainBuildsWithoutRecursion) {
  constexpr int kDepth = 20000;
  {
    vela::TTableTransaction tx(table);
    // Record i is owned by record i - 1, so record 1 hangs under the root. The last one is an
    // ordinary row without a node in the normal view, which makes record 19999 the deepest, at
    // level 19999 with the root at 0.
    for (int i = 1; i <= kDepth; ++i) Add(i, i - 1, 1, i < kDepth ? rtLowerData : rtNormal);
    tx.Commit();
  }
  tree.RebuildTree();
  QTreeWidgetItem* deepest = tree.FindNodeByID(kDepth - 1);
  ASSERT_NE(deepest, nullptr);
  EXPECT_EQ(TCustomDBTreeView::TreeLevel(deepest), kDepth - 1);
  // Taken apart from the bottom, so that no destructor chain runs that deep either.
  tree.ClearTree();
}

TEST(DBTreeListsTest, IDKeyListSortsByLevelThenOrder) {
  TIDKeyList keys;
  keys.AddKey(7, 2, 5, nullptr);
  keys.AddKey(8, 1, 9, nullptr);
  keys.AddKey(9, 1, 3, nullptr);
  int at = 0;
  // Lookup by ID works before sorting too, giving the position in order of adding.
  EXPECT_TRUE(keys.IndexOfID(7, at));
  EXPECT_EQ(at, 0);
  keys.SetSorted(true);
  // Sorted by (level, order) the keys run (1,3), (1,9), (2,5), that is IDs 9, 8, 7.
  EXPECT_EQ(keys.GetItem(0)->ID, 9);
  EXPECT_EQ(keys.GetItem(2)->ID, 7);
  EXPECT_FALSE(keys.IndexOfID(1, at));
  EXPECT_EQ(at, -1);
  EXPECT_EQ(keys.GetItem(3), nullptr);
  TStoreNodeList nodes;
  nodes.AddNode(nullptr, 4);
  EXPECT_EQ(nodes.GetItem(0)->Value, 4);
  EXPECT_EQ(nodes.GetItem(1), nullptr);
}

TEST_F(DBTreeViewTest, NodesCopyTheirNumbersOnlyFromIDNodes) {
  TTreeIDNode a, b;
  a.SetID(5);
  a.SetLine(3);
  b.Assign(&a);
  EXPECT_EQ(b.ID(), 5);
  EXPECT_EQ(b.Line(), 3);
  QTreeWidgetItem plain;
  // Assigning from an ordinary Qt item resets the numbers to -1 and 0 instead of keeping 5 and 3.
  // The -1 stays distinct from the root's ID of 0.
  b.Assign(&plain);
  EXPECT_EQ(b.ID(), -1);
  EXPECT_EQ(b.Line(), 0);
  EXPECT_EQ(TCustomDBTreeView::GetNodeID(&plain), -1);
  EXPECT_EQ(TCustomDBTreeView::GetNodeID(nullptr), -1);
}

}  // namespace
