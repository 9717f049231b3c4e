// Deleting and moving tree data: questions, undo generations, owners' types, the ID mark, the
// limits of rows and levels, formulas of moved rows and of rows left behind.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "DBTreeSupport.h"
#include "data/DBTreeView.h"
#include "foundation/WorkFolderNames.h"

using namespace treetest;
using testsupport::SJ;
using testsupport::U8;
using vela::mrCancel;
using vela::mrOk;

namespace {

// The table base is built before the tree and destroyed after it, so the tree's data source is
// open for as long as the tree exists. Captions come from field "2", which is why the tests put
// names there.
class DBTreeEditTest : public ::testing::Test, public TreeTable {
 protected:
  DBTreeEditTest() {
    tree.SetDataSource(&table);
    tree.SetTableTextField("2");
    tree.SetNodeLevelMaximum(10);
    tree.resize(300, 400);
  }
  QTreeWidgetItem* Node(int id) { return tree.FindNodeByID(id); }
  // ID 0 stands for the root node, so the same helper also starts the deletion of everything.
  void DeleteSelectedOf(int id) {
    tree.SetSelected(Node(id));
    tree.DeleteSelected();
  }
  std::string LastText() const {
    const auto texts = msgs.Texts();
    return texts.empty() ? std::string() : texts.back();
  }
  TDBTreeView tree;
  vela::ScriptedMessages msgs;
};

// A: a level row owning B (a level row with a row of its own) and an ordinary row.
void AddAB(TreeTable& t) {
  // Parent 0 is the top level. The records on line -9 belong to a level without counting as rows
  // of it. Only the owners 10 and 12 get nodes; the ordinary rows 14 and 15 have none unless the
  // full item view is on.
  t.Add(10, 0, 1, rtLowerData, {{2, "A"}});
  t.Add(11, 10, -9, 0);
  t.Add(12, 10, 1, rtLowerData, {{2, "B"}});
  t.Add(13, 12, -9, 0);
  t.Add(14, 12, 1, rtNormal);
  t.Add(15, 10, 2, rtNormal);
}

// B has records below it but no child node, so the second question does not come. Its records stay
// in the table, marked by their UNDO value.
TEST_F(DBTreeEditTest, DeletingAChildlessNodeAsksOnceAndStampsItsRecords) {
  AddAB(*this);
  tree.RebuildTree();
  std::vector<std::string> events;
  tree.OnTreeDoDelete = [&](TCustomDBTreeView*, QTreeWidgetItem* n, bool after) {
    // After the deletion the node is gone and the handler gets null, written here as "-".
    events.push_back((after ? "after:" : "before:") + (n ? U8(TCustomTreeViewEx::NodeText(n)) : std::string("-")));
  };
  DeleteSelectedOf(12);
  EXPECT_EQ(msgs.Texts(), std::vector<std::string>{"\"B\"のデータを削除しますか？"});
  // No handler: the generation is -1.
  for (int id : {12, 13, 14}) EXPECT_EQ(Stored(id)->Undo, -1) << id;
  // A's level still holds row 15: A stays an owner of data.
  EXPECT_EQ(Stored(10)->Attr & 0xFF, rtLowerData);
  EXPECT_EQ(Stored(11)->Undo, 0);
  EXPECT_EQ(Shape(tree), "(Root)#15{A#4}");
  EXPECT_EQ(events, (std::vector<std::string>{"before:B", "after:-"}));
}

TEST_F(DBTreeEditTest, DeletingANodeWithChildrenAsksTwiceAndCancelChangesNothing) {
  AddAB(*this);
  tree.RebuildTree();
  // The first question is agreed to and the second refused; the records must still be untouched
  // then.
  msgs.Answer(mrOk);
  msgs.Answer(mrCancel);
  DeleteSelectedOf(10);
  EXPECT_EQ(msgs.Texts(), (std::vector<std::string>{"\"A\"のデータを削除しますか？", "下位データも含めて削除します。実行しますか？"}));
  EXPECT_EQ(Stored(10)->Undo, 0);
  EXPECT_EQ(Stored(14)->Undo, 0);

  msgs.Clear();
  // The two results differ to show which way the handler is asked: -4 in all records means without
  // counting up, and once for the whole subtree's generation.
  tree.OnGetNewUndo = [](QObject*, bool countUp) { return countUp ? -99 : -4; };
  DeleteSelectedOf(10);
  for (int id : {10, 11, 12, 13, 14, 15}) EXPECT_EQ(Stored(id)->Undo, -4) << id;
  EXPECT_EQ(Shape(tree), "(Root)#15");
}

TEST_F(DBTreeEditTest, DeletingTheLastLiveRowOfALevelTurnsItsOwnerIntoAnEmptyOwner) {
  // The type is the low byte of ATTR; 0x200 lies outside it and has to survive the change of type.
  Add(10, 0, 1, rtLowerData | 0x200, {{2, "A"}});
  Add(11, 10, -9, 0);
  Add(12, 10, 1, rtLowerEmpty, {{2, "B"}});
  Add(13, 10, 2, rtNormal, {}, -2);  // removed earlier
  tree.RebuildTree();
  DeleteSelectedOf(12);
  EXPECT_EQ(Stored(11)->Undo, -1);
  // The earlier generation -2 is overwritten: once no live row is left, the whole level is stamped
  // with the new one, the record on line -9 included.
  EXPECT_EQ(Stored(13)->Undo, -1);
  EXPECT_EQ(Stored(10)->Attr, rtLowerEmpty | 0x200);  // flags kept
  EXPECT_EQ(TCustomTreeViewEx::NodeImage(Node(10)), 3);
}

// Generation 0 removes the records instead of stamping them. IDs follow the highest one in the
// table, so without a mark the next ID after this deletion would fall back and be given twice.
TEST_F(DBTreeEditTest, GenerationZeroDeletesAndTheIDIsNotGivenAgain) {
  AddAB(*this);
  tree.RebuildTree();
  tree.OnGetNewUndo = [](QObject*, bool) { return 0; };
  ASSERT_EQ(NextRecordID(table), 16);
  DeleteSelectedOf(10);
  // Gone, the highest one living on as the table's ID mark.
  for (int id : {10, 11, 12, 13, 14}) EXPECT_FALSE(Stored(id)) << id;
  // Record 15 was an ordinary row of A; moved to the mark's parent, it keeps 16 as the next ID and
  // belongs to no level.
  EXPECT_EQ(Stored(15)->Parent, kIDMarkParent);
  EXPECT_EQ(NextRecordID(table), 16);
  tree.RebuildTree();
  EXPECT_EQ(Shape(tree), "(Root)#15");
}

TEST_F(DBTreeEditTest, DeletingTheRootEmptiesTheTableAndKeepsTheIDMarkOverAReopen) {
  AddAB(*this);
  tree.RebuildTree();
  DeleteSelectedOf(0);
  EXPECT_EQ(msgs.Texts(), (std::vector<std::string>{"すべてのデータが削除されます。よろしいですか？",
                                                    "全データの削除を実行します。よろしいですか？"}));
  EXPECT_EQ(Shape(tree), "(Root)#15");
  EXPECT_FALSE(tree.HasRows());
  // Only the mark is left: no level shows it.
  EXPECT_EQ(table.RecordCount(), 1);
  EXPECT_EQ(NextRecordID(table), 16);
  // The tree lets go of the table before it is closed. Reading through a new table object then
  // proves that the mark is in the file and not just in memory.
  tree.SetDataSource(nullptr);
  table.Close();
  byId.Close();
  vela::TTable again(dir.Path(), kAreaFiles[arMit].Table);
  again.Open();
  EXPECT_EQ(NextRecordID(again), 16);
}

TEST_F(DBTreeEditTest, ADeleteAllThatFailsIsReportedAndDeletesNothing) {
  AddAB(*this);
  tree.RebuildTree();
  std::vector<std::string> reasons;
  tree.OnTreeError = [&](TCustomDBTreeView*, const std::string& why) { reasons.push_back(why); };
  // Another process is writing the file.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "MITDATA.DB").c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes SQLite's write lock at once, so the tree's connection can read but not
  // write until the ROLLBACK.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  DeleteSelectedOf(0);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // The failure reaches the handler once, and neither the six records nor the nodes may change: a
  // node removed before the records would show up in the shape.
  EXPECT_EQ(reasons.size(), 1u);
  EXPECT_EQ(table.RecordCount(), 6);
  EXPECT_EQ(Shape(tree), "(Root)#15{A#4{B#4}}");
}

TEST_F(DBTreeEditTest, DeleteLowerLevelKeepsTheRowAndItsNode) {
  AddAB(*this);
  tree.RebuildTree();
  tree.DeleteLowerLevel(12);
  EXPECT_EQ(Stored(12)->Undo, 0);
  EXPECT_EQ(Stored(13)->Undo, -1);
  EXPECT_EQ(Stored(14)->Undo, -1);
  EXPECT_NE(Node(12), nullptr);
  EXPECT_EQ(tree.NextLineUnder(12), 1);
  EXPECT_EQ(tree.NextLineUnder(10), 3);
}

TEST_F(DBTreeEditTest, WhetherALevelHoldsRowsIsWhatItsNextLineTells) {
  struct TCase {
    int owner;
    std::vector<std::pair<int, int>> rows;  // LINE, UNDO
    bool holds;
  };
  const std::vector<TCase> cases{
      {30, {}, false},
      {31, {{-9, 0}}, false},
      {32, {{-9, 0}, {1, -1}, {2, -1}}, false},
      {33, {{-9, 0}, {1, -1}, {2, 0}}, true},
      {34, {{1, 0}, {2, 0}, {3, 0}}, true},
      {35, {{-9, 0}, {0, 0}}, false},
  };
  // Starts well above the owner IDs 30 to 35, so that no ID occurs twice.
  int id = 100;
  for (const TCase& c : cases) {
    Add(c.owner, 0, c.owner, rtLowerData);
    for (auto [line, undo] : c.rows) Add(id++, c.owner, line, rtNormal, {}, undo);
  }
  for (const TCase& c : cases) {
    EXPECT_EQ(tree.LevelHasRows(c.owner), c.holds) << c.owner;
    EXPECT_EQ(tree.LevelHasRows(c.owner), tree.NextLineUnder(c.owner) > 1) << c.owner;
  }
}

// ---- moving a node ----

TEST_F(DBTreeEditTest, AMoveIntoAFullLevelIsRefused) {
  AddAB(*this);
  Add(20, 0, 2, rtLowerData, {{2, "T"}});
  // One row is enough to fill the level: new rows go after the highest line, and 1000 is the last
  // one, whatever gaps lie before it.
  Add(21, 20, 1000, rtNormal);
  tree.RebuildTree();
  EXPECT_FALSE(tree.MoveNode(Node(12), Node(20), naAddChild));
  EXPECT_EQ(LastText(), "移動データがシートの最大行を越えました。処理を中断します。");
  EXPECT_EQ(Stored(12)->Parent, 10);
  EXPECT_EQ(Node(12)->parent(), Node(10));
}

TEST_F(DBTreeEditTest, ANodeDraggedOverATargetWhoseLevelIsFullIsRefused) {
  AddAB(*this);
  Add(20, 0, 2, rtLowerData, {{2, "T"}});
  Add(21, 20, 1000, rtNormal);
  Add(30, 0, 3, rtLowerData, {{2, "U"}});
  Add(31, 30, 5, rtNormal);
  // The drag handler finds its target by position, so the nodes must be expanded and laid out
  // before their rectangles mean anything.
  tree.SetFullItemView(true);
  tree.expandAll();
  tree.show();
  tree.SetSelected(Node(12));
  auto over = [&](int id) {
    // The rectangle of an item is in viewport coordinates and the handler takes those of the tree.
    const QPoint at = tree.viewport()->mapTo(&tree, tree.visualItemRect(Node(id)).center());
    return tree.DropSiteDragOver(&tree, at, vela::TDragState::dsDragMove);
  };
  EXPECT_FALSE(over(20));
  EXPECT_TRUE(over(30));
}

// C1..C9 a chain of owners (C_k at tree level k); N under C1 at tree level 2 with a subtree that
// uses sheet level 4.
class LevelLimitTest : public DBTreeEditTest, public ::testing::WithParamInterface<std::pair<int, bool>> {};

TEST_P(LevelLimitTest, AMovePastTheLevelLimitIsRefused) {
  // C1 is record 101 and C9 is 109, each the parent of the next.
  for (int k = 1; k <= 9; ++k) Add(100 + k, k == 1 ? 0 : 100 + k - 1, k == 1 ? 1 : 1, rtLowerData, {{2, "C"}});
  // N is at level 2, N1 at 3, and the ordinary row below N1 takes up sheet level 4. The whole
  // depth of the subtree counts in a move, not just the node itself.
  Add(200, 101, 2, rtLowerData, {{2, "N"}});
  Add(201, 200, 1, rtLowerData, {{2, "N1"}});
  Add(202, 201, 1, rtNormal);
  tree.RebuildTree();
  const auto [targetLevel, allowed] = GetParam();
  QTreeWidgetItem* target = Node(100 + targetLevel);
  ASSERT_EQ(TCustomDBTreeView::TreeLevel(target), targetLevel);
  EXPECT_EQ(tree.MoveNode(Node(200), target, naAddChild), allowed);
  EXPECT_EQ(Stored(200)->Parent, allowed ? 100 + targetLevel : 101);
  if (!allowed) {
    EXPECT_EQ(LastText(), "移動データが階層の最大値を越えました。処理を中断します。");
  }
}

// The two sides of the limit of 10: under C8, N comes to level 9, N1 to 10 and the row below it to
// 11, one too many. Under C7 they end at 8, 9 and 10.
INSTANTIATE_TEST_SUITE_P(Levels, LevelLimitTest,
                         ::testing::Values(std::make_pair(8, false), std::make_pair(7, true)));

TEST_F(DBTreeEditTest, AMovedNodeBreaksFormulasToOtherRowsAndRowsLeftBehindThatReferToIt) {
  Add(10, 0, 1, rtLowerData, {{2, "A"}});
  Add(12, 10, 1, rtNormal, {{0, "5"}});
  Add(13, 10, 2, rtLowerData, {{0, "=A1+1", "6", 0x10 | 6}, {1, "=A0*2", "12", 6}, {2, "M"}});
  Add(14, 13, 1, rtNormal);
  Add(15, 10, 3, rtNormal, {{0, "=A2*2", "12", 0x10 | 6}, {1, "=A1", "5", 0x10 | 6}});
  Add(20, 0, 2, rtNormal, {{2, "T"}});
  Add(20 + 1, 0, 3, rtNormal);
  // The target gets a link and a rate first, so that their loss can be seen after the move.
  table.Locate("ID", {20});
  table.Edit();
  table.FieldByName("IDLINK").SetAsInteger(77);
  table.FieldByName("ATTR").SetAsInteger(rtLinkTan);
  table.FieldByName("PERCENT").SetAsFloat(0.5);
  table.Post();
  // Record 20 is an ordinary row and has a node only in this view. Switching it on also builds the
  // nodes, so no RebuildTree is needed.
  tree.SetFullItemView(true);
  std::vector<std::string> events;
  tree.OnTreeDoMove = [&](TCustomDBTreeView*, QTreeWidgetItem* s, QTreeWidgetItem* d, bool after) {
    // Null nodes would mean that the tree was rebuilt; the expected events show that the node
    // itself was moved.
    events.push_back(std::string(after ? "after" : "before") + (s && d ? "" : " (rebuilt)"));
  };
  ASSERT_TRUE(tree.MoveNode(Node(13), Node(20), naAddChild));
  EXPECT_EQ(msgs.Texts().front(), "\"M\"のデータを\"T\"の下に移動しますか？");
  const TStored moved = *Stored(13);
  EXPECT_EQ(moved.Parent, 20);
  EXPECT_EQ(moved.Line, 1);
  // A broken formula keeps its text behind an apostrophe, and its value turns into "!REF".
  EXPECT_EQ(moved.Cells[0].InputText, "'=A1+1");
  EXPECT_EQ(moved.Cells[0].ValueText, "!REF");
  EXPECT_EQ(moved.Cells[0].ValueKind, 15);
  EXPECT_EQ(moved.Cells[1].InputText, "=A0*2");  // its own row only
  // Left behind: the reference to the moved row's LINE breaks, the other stays.
  const TStored behind = *Stored(15);
  EXPECT_EQ(behind.Cells[0].InputText, "'=A2*2");
  EXPECT_EQ(behind.Cells[0].ValueText, "!REF");
  EXPECT_EQ(behind.Cells[1].InputText, "=A1");
  // The target became an owner and lost its link and rate.
  const TStored target = *Stored(20);
  EXPECT_EQ(target.Attr & 0xFF, rtLowerData);
  EXPECT_EQ(target.IdLink, -1);
  EXPECT_EQ(target.Percent, 0);
  EXPECT_EQ(Node(13)->parent(), Node(20));
  EXPECT_EQ(TCustomTreeViewEx::NodeImage(Node(20)), 4);
  EXPECT_EQ(events, (std::vector<std::string>{"before", "after"}));
}

TEST_F(DBTreeEditTest, MovingTheLastRowOutOfALevelMakesItsOwnerEmpty) {
  Add(10, 0, 1, rtLowerData, {{2, "A"}});
  Add(11, 10, -9, 0);
  Add(12, 10, 1, rtLowerEmpty, {{2, "B"}});
  Add(20, 0, 2, rtLowerEmpty, {{2, "T"}});
  Add(21, 20, -9, 0);
  tree.RebuildTree();
  // Both owners change type in one move: A has no live row left, while T gets its first one.
  ASSERT_TRUE(tree.MoveNode(Node(12), Node(20), naAddChild));
  EXPECT_EQ(Stored(10)->Attr & 0xFF, rtLowerEmpty);
  EXPECT_EQ(Stored(11)->Undo, -1);
  EXPECT_EQ(TCustomTreeViewEx::NodeImage(Node(10)), 3);
  EXPECT_EQ(Stored(20)->Attr & 0xFF, rtLowerData);
}

TEST_F(DBTreeEditTest, ANodeNeverMovesIntoItsOwnSubtree) {
  AddAB(*this);
  tree.RebuildTree();
  // Calls MoveRecord itself, without the question MoveNode asks. The move would put A below its
  // own child and cut both off from the root.
  EXPECT_FALSE(tree.MoveRecord(Node(10), Node(12), nullptr, false, 2, 10, naAddChild));
  EXPECT_EQ(Stored(10)->Parent, 0);
  EXPECT_EQ(Node(10)->parent(), tree.GetFirstNode());
  // Beside a target is no move under it: record and node stay.
  EXPECT_FALSE(tree.MoveRecord(Node(12), tree.GetFirstNode(), nullptr, false, 3, 12, naAdd));
  EXPECT_EQ(Stored(12)->Parent, 10);
  EXPECT_EQ(Node(12)->parent(), Node(10));
}

// ---- rows dropped from a level sheet ----

TEST_F(DBTreeEditTest, DroppedRowsKeepTheirGapAndShiftTheirFormulasWithTheBlock) {
  Add(10, 0, 1, rtLowerData, {{2, "O"}});
  Add(11, 10, 1, rtNormal, {{0, "1"}});
  Add(13, 10, 3, rtNormal, {{0, "=A1", "1", 0x10 | 6}});  // out of the block
  Add(15, 10, 5, rtNormal, {{0, "=A3*2", "2", 0x10 | 6}, {2, "five"}});
  Add(16, 10, 6, rtNormal, {{0, "=A5+1", "3", 0x10 | 6}});  // left behind, refers into the block
  Add(20, 0, 2, rtLowerData, {{2, "T"}});
  Add(27, 20, 7, rtNormal);
  tree.RebuildTree();
  ASSERT_TRUE(tree.PrepareRowDrop(Node(10), {{13, 3}, {-1, 4}, {15, 5}}));
  ASSERT_TRUE(tree.MoveRowsToNode(Node(10), Node(20), TRowBlock{3, 5}));
  EXPECT_EQ(msgs.Texts().front(), "選択されたデータを\"T\"の下に移動しますか？");
  EXPECT_EQ(Stored(13)->Parent, 20);
  EXPECT_EQ(Stored(13)->Line, 8);
  EXPECT_EQ(Stored(15)->Line, 10);
  EXPECT_EQ(Stored(15)->Cells[0].InputText, "=A8*2");
  EXPECT_EQ(Stored(13)->Cells[0].InputText, "'=A1");
  EXPECT_EQ(Stored(13)->Cells[0].ValueText, "!REF");
  EXPECT_EQ(Stored(16)->Cells[0].InputText, "'=A5+1");
  EXPECT_EQ(Stored(16)->Cells[0].ValueText, "!REF");
  EXPECT_EQ(Stored(11)->Parent, 10);
  EXPECT_EQ(Stored(10)->Attr & 0xFF, rtLowerData);
}

TEST_F(DBTreeEditTest, ADropThatMovesOnlyPartIsReportedAndLeavesTheTargetAnOwner) {
  Add(10, 0, 1, rtLowerData, {{2, "O"}});
  Add(11, 10, 1, rtNormal);
  Add(12, 10, 2, rtNormal);
  Add(20, 0, 2, rtNormal, {{2, "T"}});
  tree.SetFullItemView(true);
  // No record has ID 99, which is only noticed during the move itself.
  ASSERT_TRUE(tree.PrepareRowDrop(Node(10), {{11, 1}, {99, 2}}));
  // False does not mean that nothing happened here: row 11 has moved and stays moved, so the
  // target must still become an owner.
  EXPECT_FALSE(tree.MoveRowsToNode(Node(10), Node(20), TRowBlock{1, 2}));
  EXPECT_EQ(LastText(), "一部のデータを移動できませんでした。（1件）");
  EXPECT_EQ(Stored(11)->Parent, 20);
  EXPECT_EQ(Stored(20)->Attr & 0xFF, rtLowerData);
  EXPECT_EQ(TCustomTreeViewEx::NodeImage(Node(20)), 4);
}

TEST_F(DBTreeEditTest, RowsAreNeverDroppedIntoTheirOwnSubtree) {
  AddAB(*this);
  tree.RebuildTree();
  // Row 12 is part of the block and the target at once.
  ASSERT_TRUE(tree.PrepareRowDrop(Node(10), {{12, 1}, {15, 2}}));
  EXPECT_FALSE(tree.MoveRowsToNode(Node(10), Node(12), TRowBlock{1, 2}));
  EXPECT_EQ(Stored(12)->Parent, 10);
}

TEST_F(DBTreeEditTest, ADroppedBlockPastLine1000IsRefused) {
  Add(10, 0, 1, rtLowerData, {{2, "O"}});
  Add(11, 10, 1, rtNormal);
  Add(12, 10, 2, rtNormal);
  Add(20, 0, 2, rtLowerData, {{2, "T"}});
  Add(21, 20, 999, rtNormal);
  tree.RebuildTree();
  ASSERT_TRUE(tree.PrepareRowDrop(Node(10), {{11, 1}, {12, 2}}));
  EXPECT_FALSE(tree.MoveRowsToNode(Node(10), Node(20), TRowBlock{1, 2}));
  EXPECT_EQ(LastText(), "移動データがシートの最大行を越えました。処理を中断します。");
  EXPECT_EQ(Stored(11)->Parent, 10);
}

TEST(FormulaRefersToLinesTest, Cases) {
  struct TCase {
    const char* text;
    std::vector<int> lines;
    bool refers;
  } cases[] = {
      {"=A5+1", {5}, true},      {"=A0+B4", {5}, false},     {"=SUM(A1:A9)", {5}, true},
      {"=SUM(A6:A9)", {5}, false}, {"=!A5", {5}, false},     {"=\"A5\"", {5}, false},
      {"=ATAN2(1,2)", {2}, false}, {"=ab12*2", {12}, true}, {"=A3+C7", {4, 7}, true},
  };
  for (const TCase& c : cases) EXPECT_EQ(FormulaRefersToLines(c.text, c.lines), c.refers) << c.text;
}

}  // namespace
