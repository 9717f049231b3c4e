/*
 * Drives a small tree control with synthetic mouse and key events and looks at the nodes, events
 * and timers that result. A shared fixture builds five nodes on two branches and supplies helpers
 * that turn a node into a point and a drag into press, move and release. Input goes through
 * QApplication::sendEvent and is handled at once, while drops arrive later and need processEvents.
 * Clicks on nodes with children and scrolling at the edges run on timers, so those tests wait in
 * real time. A derived fixture adds enough rows to make the view scroll, and the last test reads
 * pixels from a grabbed image.
 */
#include "data/TreeVwEx.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <cstdlib>
#include <vector>

#include "support/Shots.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

// Records the data-side operations a subclass would carry out.
class TRecordingTree : public TCustomTreeViewEx {
 public:
  // Captions in the order of the calls, which lets the deletion tests check the order as well as
  // the set of nodes.
  std::vector<std::string> childRecords;
  // The caption is read from the node, so the control has to make this call while the node still
  // exists.
  void DeleteChildRecords(TNode* n) override { childRecords.push_back(U8(NodeText(n))); }
};

struct TreeFixture : ::testing::Test {
  TRecordingTree tree;
  // The starting tree: a holds a1 and a2, a2 holds a21, and b stands alone at the top level. Tests
  // that delete a node leave its pointer here dangling, so they must not use it afterwards.
  TCustomTreeViewEx::TNode *a, *a1, *a2, *a21, *b;

  void SetUp() override {
    a = tree.AddNode(nullptr, SJ("見積"), 4);
    a1 = tree.AddNode(a, SJ("工事1"), 15);
    a2 = tree.AddNode(a, SJ("工事2"), 4);
    a21 = tree.AddNode(a2, SJ("材料"), 1);
    b = tree.AddNode(nullptr, SJ("別途"), 3);
    // Rows under a collapsed parent have no visible rectangle, and Label would then give a useless
    // point.
    tree.expandAll();
    tree.resize(240, 200);
    tree.show();
    tree.SetSwitch(tvxLabelsReadOnly, true);  // no caption editor in the way of the mouse
    QApplication::processEvents();
  }

  QWidget* Port() { return tree.viewport(); }
  // Gives a point 8 pixels inside the left edge of the node's rectangle, at mid height. It is
  // computed afresh on each call, because moves and scrolling shift the rows.
  QPoint Label(TCustomTreeViewEx::TNode* n) {
    const QRect r = tree.visualItemRect(n);
    return {r.left() + 8, r.center().y()};
  }
  // Here b is the button that changed and held is the state after the event. A press therefore has
  // the left button in both, a release has it only in b, and a drag move has it only in held.
  void Send(QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons held) {
    QMouseEvent e(t, QPointF(p), QPointF(Port()->mapToGlobal(p)), b, held, Qt::NoModifier);
    QApplication::sendEvent(Port(), &e);
  }
  void Press(QPoint p) { Send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
  void Move(QPoint p) { Send(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
  void Release(QPoint p) { Send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
  void DoubleClick(QPoint p) { Send(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton); }
  // Drags the selected node from its label to APoint and lets the deferred drop arrive.
  void DragTo(TCustomTreeViewEx::TNode* from, QPoint to) {
    // Selected first, so that the press falls on a node that is already the selection.
    tree.SetSelected(from);
    Press(Label(from));
    // One pixel beyond the platform's drag distance turns the press into a drag; the next move
    // then carries it to the target.
    Move(Label(from) + QPoint(0, QApplication::startDragDistance() + 1));
    Move(to);
    Release(to);
    QApplication::processEvents();
  }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(&tree, &e);
  }
};

TEST_F(TreeFixture, NewControlHasTheDefaultSwitches) {
  TCustomTreeViewEx fresh;
  EXPECT_EQ(fresh.Switches(), tvxAllowDelete | tvxAllowInsert | tvxAutoDragMove | tvxConfirmDelete);
  EXPECT_EQ(fresh.DragImageShow(), tvdisDefault);
  EXPECT_EQ(fresh.OwnerWindow(), nullptr);
  EXPECT_FALSE(fresh.ReadOnly());
}

TEST_F(TreeFixture, DeleteAndMovePermissions) {
  // The node is given as a pointer to a fixture member, so a row can name it in a constant table
  // and the loop resolves it on the running fixture.
  struct Row { uint16_t on; bool readOnly; TCustomTreeViewEx::TNode* TreeFixture::*node; bool del, move; };
  const Row rows[] = {
      {tvxAllowDelete, false, &TreeFixture::a1, true, true},
      {0, false, &TreeFixture::a1, false, true},
      {tvxAllowDelete, true, &TreeFixture::a1, false, false},
      {tvxAllowDelete, false, &TreeFixture::a, true, true},
      {tvxAllowDelete | tvxRootItemReadOnly, false, &TreeFixture::a, false, false},
      {tvxAllowDelete | tvxRootItemReadOnly, false, &TreeFixture::a21, true, true},
  };
  for (const Row& r : rows) {
    // Replaces the whole set of switches, including those from SetUp, so no row depends on the one
    // before. The second row shows that moving does not need tvxAllowDelete, while read-only
    // blocks both and the root switch blocks a but not a21.
    tree.SetSwitches(r.on);
    tree.SetReadOnly(r.readOnly);
    EXPECT_EQ(tree.CanDeleteNode(this->*r.node), r.del);
    EXPECT_EQ(tree.CanMoveNode(this->*r.node), r.move);
  }
  EXPECT_FALSE(tree.CanDeleteNode(nullptr));
  EXPECT_EQ(tree.BusyCount(), 0);
  // Destroying the item also takes it out of the tree, which leaves a as the one top-level node.
  // Its child a1 can still be moved.
  delete b;  // the only top-level node cannot move
  tree.SetSwitches(0);
  tree.SetReadOnly(false);
  EXPECT_TRUE(tree.IsSoleTopNode(a));
  EXPECT_FALSE(tree.CanMoveNode(a));
  EXPECT_TRUE(tree.CanMoveNode(a1));
}

TEST_F(TreeFixture, InsertKeyPlacesTheNewNode) {
  struct Row { uint16_t extra; Qt::KeyboardModifiers mods; bool child; };
  const Row rows[] = {
      {0, Qt::NoModifier, false},
      {0, Qt::ControlModifier, true},
      {0, Qt::ShiftModifier, true},
      {tvxInsertAsChild, Qt::NoModifier, true},
  };
  for (const Row& r : rows) {
    // Each case gets its own tree, so a node inserted by one case cannot shift the positions
    // checked in the next.
    TRecordingTree t;
    t.SetSwitches(t.Switches() | r.extra | tvxLabelsReadOnly);
    auto* top = t.AddNode(nullptr, SJ("A"));
    auto* sel = t.AddNode(top, SJ("B"));
    t.SetSelected(sel);
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Insert, r.mods);
    QApplication::sendEvent(&t, &e);
    // The insertion selects the new node, and that is how the test finds it.
    auto* made = t.Selected();
    ASSERT_NE(made, sel);
    if (r.child) {
      EXPECT_EQ(made->parent(), sel);
    } else {
      EXPECT_EQ(made->parent(), top);
      // B was at index 0; the new node takes that place and B moves to 1.
      EXPECT_EQ(top->indexOfChild(made), 0);  // before the selected node
    }
    EXPECT_EQ(t.NodeText(made), "");
  }
  TRecordingTree empty;  // nothing selected: at the end of the top level
  empty.AddNode(nullptr, SJ("A"));
  QKeyEvent e(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
  QApplication::sendEvent(&empty, &e);
  EXPECT_EQ(empty.topLevelItemCount(), 2);
  EXPECT_EQ(empty.Selected(), empty.topLevelItem(1));
}

TEST_F(TreeFixture, InsertKeyRefusedWhenSwitchedOffOrReadOnly) {
  tree.SetSelected(a1);
  // Two separate refusals: first the switch alone is off, then the switch is on again and the
  // control is read-only. Both leave a with its two children.
  tree.SetSwitch(tvxAllowInsert, false);
  Key(Qt::Key_Insert);
  EXPECT_EQ(a->childCount(), 2);
  tree.SetSwitch(tvxAllowInsert, true);
  tree.SetReadOnly(true);
  Key(Qt::Key_Insert);
  EXPECT_EQ(a->childCount(), 2);
}

TEST_F(TreeFixture, DeleteKeyRemovesTheSubtreeFromTheLastChild) {
  tree.SetSelected(a);
  // Deletion works from the last child upwards: a21 goes first without a report because its image
  // 1 is not a level image, then a2, then a1, whose image 15 is one, and finally a itself.
  Key(Qt::Key_Delete);
  EXPECT_EQ(tree.topLevelItemCount(), 1);
  EXPECT_EQ(tree.topLevelItem(0), b);
  // Childless rows report their lower level only for level images; owners after their children.
  EXPECT_EQ(tree.childRecords, (std::vector<std::string>{"工事2", "工事1", "見積"}));
}

TEST_F(TreeFixture, DeleteKeyRespectsTheSwitchAndOnKeyDown) {
  tree.SetSelected(a1);
  tree.SetSwitch(tvxAllowDelete, false);
  Key(Qt::Key_Delete);
  EXPECT_EQ(a->childCount(), 2);
  tree.SetSwitch(tvxAllowDelete, true);
  // The handler gets the key by reference, and setting it to 0 swallows the key before the control
  // acts on it. Once the handler is removed, the same key deletes a1.
  tree.OnKeyDown = [](TCustomTreeViewEx*, int& key, Qt::KeyboardModifiers) { key = 0; };
  Key(Qt::Key_Delete);
  EXPECT_EQ(a->childCount(), 2);
  tree.OnKeyDown = nullptr;
  Key(Qt::Key_Delete);
  EXPECT_EQ(a->childCount(), 1);
}

TEST_F(TreeFixture, DeleteSubtreeWithoutTheNodeKeepsIt) {
  // With false as the second argument the children go but a2 stays in place. The one report is for
  // the lower level of a2; a21 has image 1 and adds none.
  tree.DeleteSubtree(a2, false);
  EXPECT_EQ(a2->childCount(), 0);
  EXPECT_EQ(a2->parent(), a);
  EXPECT_EQ(tree.childRecords, (std::vector<std::string>{"工事2"}));
}

TEST_F(TreeFixture, DraggingANodeOntoAnotherMakesItTheLastChild) {
  DragTo(a1, Label(b));
  EXPECT_EQ(a1->parent(), b);
  EXPECT_FALSE(vela::TDragManager::Instance().Dragging());
  EXPECT_EQ(tree.DropTarget(), nullptr);
  DragTo(a21, Label(a1));  // the whole subtree goes along
  EXPECT_EQ(a21->parent(), a1);
  // By now b holds a1, which holds a21, and the whole branch moves under a. There it follows a2,
  // at index 1 of 2 children.
  DragTo(b, Label(a));
  EXPECT_EQ(b->parent(), a);
  EXPECT_EQ(a->indexOfChild(b), a->childCount() - 1);
  EXPECT_EQ(a1->parent(), b);
}

TEST_F(TreeFixture, DropsOnItselfItsParentOrItsDescendantsAreRefused) {
  // In order: the node itself, its present parent and its own child. Dropping on the child would
  // make a cycle.
  TCustomTreeViewEx::TNode* TreeFixture::*targets[] = {&TreeFixture::a2, &TreeFixture::a, &TreeFixture::a21};
  for (auto t : targets) {
    DragTo(a2, Label(this->*t));
    EXPECT_EQ(a2->parent(), a);
    // The index is checked too, since a drop on the parent could keep the parent and still reorder
    // the children.
    EXPECT_EQ(a->indexOfChild(a2), 1);
  }
}

TEST_F(TreeFixture, DropOnEmptySpaceNeedsThePlaceholderRoot) {
  const QPoint empty(20, Port()->height() - 5);
  // Guards the geometry: if font or row height made the five rows reach this point, the drop would
  // hit a node and test something else.
  ASSERT_EQ(tree.NodeAt(empty), nullptr);
  DragTo(a21, empty);
  EXPECT_EQ(a21->parent(), a2);
  tree.SetSwitch(tvxPlaceholderRoot, true);
  // The same drop that was refused above now moves a21 to the end of the top level, behind a and
  // b, hence index 2.
  DragTo(a21, empty);
  EXPECT_EQ(a21->parent(), nullptr);
  EXPECT_EQ(tree.indexOfTopLevelItem(a21), 2);
  // A top-level node has nowhere to go.
  DragTo(b, empty);
  EXPECT_EQ(tree.indexOfTopLevelItem(b), 1);
}

TEST_F(TreeFixture, DropOnTheIndentWithPlaceholderRootGoesToTheTopLevel) {
  tree.SetSwitch(tvxPlaceholderRoot, true);
  // Two pixels from the left edge lies in the indentation before a1, on its row but not on its
  // label. The row belongs to a1, yet the drop does not make a21 its child.
  const QPoint indent(2, Label(a1).y());
  ASSERT_EQ(tree.HitTest(indent), htOnIndent);
  DragTo(a21, indent);
  EXPECT_EQ(a21->parent(), nullptr);
}

TEST_F(TreeFixture, ForeignSourcesGoToTheEvents) {
  QWidget other;
  bool asked = false, dropped = false;
  // Without an OnDragOver handler, a source other than the tree is refused; the handler set below
  // is what accepts it.
  EXPECT_FALSE(tree.DropSiteDragOver(&other, Label(b), vela::TDragState::dsDragMove));
  tree.OnDragOver = [&](TCustomTreeViewEx*, QObject* s, QPoint, vela::TDragState, bool& accept) {
    asked = s == &other;
    accept = true;
  };
  tree.OnDragDrop = [&](TCustomTreeViewEx*, QObject* s, QPoint) { dropped = s == &other; };
  EXPECT_TRUE(tree.DropSiteDragOver(&other, Label(b), vela::TDragState::dsDragMove));
  tree.DropSiteDragDrop(&other, Label(b));
  EXPECT_TRUE(asked);
  EXPECT_TRUE(dropped);
  // For a foreign source the tree only raises the event. Changing nodes is left to the handler, so
  // b gains no child.
  EXPECT_EQ(b->childCount(), 0);
}

TEST_F(TreeFixture, EscCancelsADragAndIsConsumed) {
  tree.SetSelected(a1);
  Press(Label(a1));
  Move(Label(a1) + QPoint(0, 10));
  Move(Label(b));
  ASSERT_TRUE(tree.Dragging());
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
  // A key event starts out accepted. Clearing that first means the later isAccepted can only come
  // from the tree having handled the key.
  esc.ignore();
  QApplication::sendEvent(&tree, &esc);
  EXPECT_TRUE(esc.isAccepted());
  EXPECT_FALSE(vela::TDragManager::Instance().Dragging());
  EXPECT_EQ(tree.DropTarget(), nullptr);
  // The button comes up over b, which would have been a valid target. Because the drag was already
  // cancelled, the release must not drop anything.
  Release(Label(b));
  QApplication::processEvents();
  EXPECT_EQ(a1->parent(), a);
}

TEST_F(TreeFixture, TheDropTargetIsHighlightedOnlyWhileAccepted) {
  tree.SetSelected(a21);
  Press(Label(a21));
  Move(Label(a21) + QPoint(0, 10));
  Move(Label(b));
  EXPECT_EQ(tree.DropTarget(), b);
  Move(Label(a2));  // its own parent
  // A refused target clears the mark at once rather than leaving it on b, the last accepted node.
  EXPECT_EQ(tree.DropTarget(), nullptr);
  Move(Label(a1));
  EXPECT_EQ(tree.DropTarget(), a1);
  delete a1;  // a node removed under the drag leaves no stale target
  EXPECT_EQ(tree.DropTarget(), nullptr);
  Release(Label(b));
  QApplication::processEvents();
  EXPECT_FALSE(vela::TDragManager::Instance().Dragging());
}

TEST_F(TreeFixture, MouseMoveSelectFollowsThePointer) {
  // No button is held here, so this is a plain hover and not a drag. It must leave the selection
  // alone until the switch is set.
  Send(QEvent::MouseMove, Label(a21), Qt::NoButton, Qt::NoButton);
  EXPECT_NE(tree.Selected(), a21);
  tree.SetSwitch(tvxMouseMoveSelect, true);
  Send(QEvent::MouseMove, Label(a21), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(tree.Selected(), a21);
  Send(QEvent::MouseMove, Label(b), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(tree.Selected(), b);
}

TEST_F(TreeFixture, DoubleClickFiresOnDblClickWithoutExpanding) {
  int dbl = 0;
  // The comparison adds 1 only when the sender is this tree, so the count checks the argument as
  // well as the call.
  tree.OnDblClick = [&](TCustomTreeViewEx* s) { dbl += s == &tree; };
  ASSERT_TRUE(a->isExpanded());
  const QPoint p = Label(a);
  // Press, release, double click, release is the sequence a real double click delivers. By default
  // Qt's tree toggles a node with children on it, which would collapse a here.
  Press(p);
  Release(p);
  DoubleClick(p);
  Release(p);
  EXPECT_EQ(dbl, 1);
  EXPECT_TRUE(a->isExpanded());
}

TEST_F(TreeFixture, ClickOnANodeWithChildrenReportsOnceAfterTheDoubleClickTime) {
  int reports = 0;
  tree.OnMouseSelect = [&](TCustomTreeViewEx*) { ++reports; };
  const QPoint p = Label(a2);
  Press(p);
  Release(p);
  // A node with children may be about to receive a double click, so the report is held back and a
  // timer runs in its place.
  EXPECT_EQ(reports, 0);
  EXPECT_TRUE(tree.SelectTimerActive());
  // The 150 ms on top of the system's double-click time leaves room for the timer to fire late on
  // a busy machine.
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 150);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(tree.Selected(), a2);
}

TEST_F(TreeFixture, DoubleClickWithinTheTimeReportsNothing) {
  int reports = 0;
  tree.OnMouseSelect = [&](TCustomTreeViewEx*) { ++reports; };
  const QPoint p = Label(a2);
  Press(p);
  Release(p);
  // Arrives while the timer from the first click is still pending and must cancel it; the wait
  // afterwards would show a late report.
  DoubleClick(p);
  Release(p);
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 150);
  EXPECT_EQ(reports, 0);
}

TEST_F(TreeFixture, QuickClickOnAChildlessNodeReportsAtPressAndRelease) {
  int reports = 0;
  tree.OnMouseSelect = [&](TCustomTreeViewEx*) { ++reports; };
  Press(Label(a1));
  // A node without children has no double-click wait: the press reports at once and the release
  // reports again.
  EXPECT_EQ(reports, 1);
  Release(Label(a1));
  EXPECT_EQ(reports, 2);
  // Off the label (right of it) the click reports nothing without mouse-move select.
  const QPoint right(Port()->width() - 5, Label(a21).y());
  ASSERT_EQ(tree.HitTest(right), htOnRight);
  Press(right);
  Release(right);
  EXPECT_EQ(reports, 2);
}

struct ScrollFixture : TreeFixture {
  void SetUp() override {
    TreeFixture::SetUp();
    // Forty more rows do not fit a control 200 pixels high, so the scroll bar gets a range to move
    // in.
    for (int i = 0; i < 40; ++i) tree.AddNode(b, SJ("行") + std::to_string(i), 1);
    tree.expandAll();
    QApplication::processEvents();
    // Starting at the very end leaves room to scroll up and brings the last child of b into view,
    // which HoldNearTop needs for its press.
    tree.verticalScrollBar()->setValue(tree.verticalScrollBar()->maximum());
    QApplication::processEvents();
  }
  // Holds a dragged node 10 pixels below the top edge for a while; the rows scrolled.
  int HoldNearTop(int ms) {
    auto* dragged = b->child(39);
    tree.SetSelected(dragged);
    const int before = tree.verticalScrollBar()->value();
    Press(Label(dragged));
    Move(Label(dragged) + QPoint(0, -10));
    Move(QPoint(Label(dragged).x(), 10));
    // The move into the zone arms the timer by itself. The steps then come during the wait, with
    // no further mouse events.
    EXPECT_TRUE(tree.DragScrollTimerActive());
    QTest::qWait(ms);
    Release(QPoint(Label(dragged).x(), 10));
    QApplication::processEvents();
    EXPECT_FALSE(tree.DragScrollTimerActive());
    // Scrolling up lowers the bar's value, so a positive result is the distance travelled towards
    // the top.
    return before - tree.verticalScrollBar()->value();
  }
};

TEST_F(ScrollFixture, HoldingNearTheTopScrollsWithAutoSlider) {
  tree.SetSwitch(tvxAutoSlider, true);
  // A lower bound only, because the number of timer steps in 900 ms varies with the load of the
  // machine.
  EXPECT_GE(HoldNearTop(900), 2);
}

TEST_F(ScrollFixture, WithoutAutoSliderTheStepHappensButNothingScrolls) {
  // HoldNearTop itself expects the timer to be active, so this shows that the switch governs the
  // scrolling and not the timer.
  EXPECT_EQ(HoldNearTop(500), 0);
}

TEST_F(ScrollFixture, StepsOutsideTheZonesDoNothing) {
  tree.SetSwitch(tvxAutoSlider, true);
  // The middle of the view is far from both edges, so the step must not arm the timer.
  tree.AutoScrollStep(b->child(30), Port()->height() / 2);
  EXPECT_FALSE(tree.DragScrollTimerActive());
  // Just above the client area counts only without a drag.
  tree.AutoScrollStep(b->child(30), -5);
  EXPECT_TRUE(tree.DragScrollTimerActive());
  tree.StopTimers();
}

TEST_F(TreeFixture, RefusedCaptionEditing) {
  // SetUp made the labels read-only, so that has to be undone before the root switch can be seen
  // on its own.
  tree.SetSwitch(tvxLabelsReadOnly, false);
  EXPECT_TRUE(tree.CanEdit(a1));
  tree.SetSwitch(tvxRootItemReadOnly, true);
  EXPECT_FALSE(tree.CanEdit(a));
  EXPECT_TRUE(tree.CanEdit(a1));
  tree.SetSwitch(tvxLabelsReadOnly, true);
  EXPECT_FALSE(tree.CanEdit(a1));
  // Asks for the editor directly instead of querying CanEdit, to show that the refusal also holds
  // on that path.
  tree.editItem(a1, 0);
  EXPECT_FALSE(tree.IsEditing());
}

TEST_F(TreeFixture, RendersTheSelectedRowAndEachLevelFurtherIn) {
  tree.SetSelected(a2);
  QApplication::processEvents();
  const QImage shot = tree.viewport()->grab().toImage();
  SaveShot(shot, "tree");
  const QColor highlight = tree.palette().color(QPalette::Highlight);
  const auto rowEnd = [&](TCustomTreeViewEx::TNode* n) {
    // Three pixels from the right edge the captions no longer reach, so the pixel shows the row's
    // background.
    return QColor(shot.pixel(shot.width() - 3, tree.visualItemRect(n).center().y()));
  };
  const auto marked = [&](TCustomTreeViewEx::TNode* n) {  // the style shades the mark a little
    const QColor c = rowEnd(n);
    return std::abs(c.red() - highlight.red()) + std::abs(c.green() - highlight.green()) +
               std::abs(c.blue() - highlight.blue()) < 24;
  };
  EXPECT_TRUE(marked(a2));
  // The selected row is left out here and in the ink test, as its background is the highlight
  // colour.
  for (auto* n : {a, a1, a21, b}) EXPECT_FALSE(marked(n));
  for (auto* n : {a, a1, a21, b}) EXPECT_GT(InkIn(shot, tree.visualItemRect(n)), 20);
  // The caption's first stroke moves right with each level.
  const auto firstInk = [&](TCustomTreeViewEx::TNode* n) {
    const QRect r = tree.visualItemRect(n);
    // Columns form the outer loop, so the first dark pixel found is the leftmost one in the row,
    // whatever its height. A row without dark pixels gives -1.
    for (int x = r.left(); x <= r.right(); ++x)
      for (int y = r.top(); y <= r.bottom(); ++y)
        if (QColor(shot.pixel(x, y)).lightness() < 128) return x;
    return -1;
  };
  EXPECT_LT(firstInk(a), firstInk(a1));
  EXPECT_LT(firstInk(a1), firstInk(a21));
  // Both are top-level nodes, so the first ink must start in the same column.
  EXPECT_EQ(firstInk(a), firstInk(b));
}

}  // namespace
