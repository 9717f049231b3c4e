// The tree view under the level trees: switches, keys, dragging and painting.
#include "data/TreeVwEx.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>

#include "platform/Sjis.h"
#include "sheet/RowTypes.h"

namespace {
// Turns mouse, keyboard and drag-manager events into selecting, inserting, deleting and moving
// nodes, governed by the switch bits and the read-only flag. A press on a movable node arms a
// drag, and a long enough move starts it in the shared drag manager, which calls back into the
// drop-site methods to judge the target and finish with MoveNode. Clicks reach OnMouseSelect at
// once or through a timer that a double click stops. A second timer repeats scroll steps near the
// edges from the last mouse position. Edits of the tree stop both timers first, so no late step or
// click report meets a changed tree.
int DoubleClickMs() { return QGuiApplication::styleHints()->mouseDoubleClickInterval(); }
}  // namespace

TCustomTreeViewEx::TCustomTreeViewEx(QWidget* AParent) : QTreeWidget(AParent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setExpandsOnDoubleClick(false);
  // Qt's own item dragging stays off, because moves run through the drag manager instead.
  setDragEnabled(false);
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  // Without tracking, Qt sends no moves while the buttons are up, and tvxMouseMoveSelect could not
  // follow the pointer.
  setMouseTracking(true);
  fDragScrollTimer.setSingleShot(true);
  fSelectTimer.setSingleShot(true);
  QObject::connect(&fDragScrollTimer, &QTimer::timeout, this, [this] { DragScrollTimerFired(); });
  QObject::connect(&fSelectTimer, &QTimer::timeout, this, [this] { SelectTimerFired(); });
}

// Ends a drag this tree started, so that the drag manager does not keep a destroyed widget as its
// source. The virtual StopTimers resolves to this class's version here, since any subclass part is
// already gone.
TCustomTreeViewEx::~TCustomTreeViewEx() {
  StopTimers();
  if (fDragOwn && vela::TDragManager::Instance().Source() == this) vela::TDragManager::Instance().EndDrag();
  fDropTarget = QPersistentModelIndex();
  clear();
}

// The target is kept as a persistent index, which turns invalid when its row is removed; a deleted
// target thus gives null rather than a dangling pointer.
TCustomTreeViewEx::TNode* TCustomTreeViewEx::DropTarget() const {
  return fDropTarget.isValid() ? itemFromIndex(fDropTarget) : nullptr;
}

// The default switches are 0x000F; turning tvxAutoDragMove (0x0004) off leaves 0x000B, the other
// bits untouched.
void TCustomTreeViewEx::SetSwitch(TTreeViewExSwitch s, bool on) {
  fSwitches = on ? (fSwitches | s) : (fSwitches & ~s);
}

std::string TCustomTreeViewEx::NodeText(const TNode* ANode) {
  if (!ANode) return {};
  // A caption that cannot be converted gives an empty string, the same result as a null node.
  return vela::QStringToSjisChecked(ANode->text(0)).value_or(std::string());
}

void TCustomTreeViewEx::SetNodeText(TNode* ANode, const std::string& ASjis) {
  if (ANode) ANode->setText(0, vela::SjisToQString(ASjis));
}

int TCustomTreeViewEx::NodeImage(const TNode* ANode) {
  if (!ANode) return -1;
  const QVariant v = ANode->data(0, kImageRole);
  // A node whose image was never set reads as -1, which keeps it apart from image 0.
  return v.isValid() ? v.toInt() : -1;
}

void TCustomTreeViewEx::SetNodeImage(TNode* ANode, int AImage) {
  if (ANode) ANode->setData(0, kImageRole, AImage);
}

TCustomTreeViewEx::TNode* TCustomTreeViewEx::AddNode(TNode* AParent, const std::string& ASjis, int AImage) {
  TNode* n = CreateNode();
  // Caption and image are set before the node joins the tree, so a plain new item raises no change
  // signals for them.
  SetNodeText(n, ASjis);
  SetNodeImage(n, AImage);
  if (AParent)
    AParent->addChild(n);
  else
    addTopLevelItem(n);
  return n;
}

TCustomTreeViewEx::TNode* TCustomTreeViewEx::Selected() const {
  const QList<QTreeWidgetItem*> s = selectedItems();
  return s.isEmpty() ? nullptr : s.first();
}

// Null clears the selection but leaves Qt's current item as it was; Selected() reads the
// selection, not the current item.
void TCustomTreeViewEx::SetSelected(TNode* ANode) {
  if (ANode)
    setCurrentItem(ANode);
  else
    clearSelection();
}

TCustomTreeViewEx::TNode* TCustomTreeViewEx::NodeAt(const QPoint& APos) const {
  if (!viewport()->rect().contains(APos)) return nullptr;
  return itemAt(APos);
}

// Splits the row by x. With the row at 40, an indentation of 20 and a caption 50 wide without an
// icon, 20 to 39 is the button (if there are children), below 20 the indent, 40 to 98 the label
// and from 99 on the right. A 16-pixel icon takes x up to 58 and moves the label's end to 115.
THitTest TCustomTreeViewEx::HitTest(const QPoint& APos) const {
  TNode* n = NodeAt(APos);
  if (!n) return htNowhere;
  const QRect r = visualItemRect(n);  // column 0 without the indentation
  if (APos.x() < r.left()) {
    const bool button = n->childCount() > 0 && APos.x() >= r.left() - indentation();
    return button ? htOnButton : htOnIndent;
  }
  int x = r.left() + 3;
  if (!n->icon(0).isNull()) {
    x += iconSize().width() > 0 ? iconSize().width() : 16;
    if (APos.x() < x) return htOnIcon;
  }
  x += fontMetrics().horizontalAdvance(n->text(0)) + 6;
  return APos.x() < x ? htOnLabel : htOnRight;
}

TCustomTreeViewEx::TNode* TCustomTreeViewEx::PrevVisible(TNode* ANode) const {
  return ANode ? itemAbove(ANode) : nullptr;
}

TCustomTreeViewEx::TNode* TCustomTreeViewEx::NextVisible(TNode* ANode) const {
  return ANode ? itemBelow(ANode) : nullptr;
}

bool TCustomTreeViewEx::IsSoleTopNode(const TNode* ANode) const {
  return IsTopNode(ANode) && topLevelItemCount() == 1;
}

bool TCustomTreeViewEx::NodeFullyVisible(const TNode* ANode) const {
  if (!ANode) return false;
  const QRect r = visualItemRect(ANode);
  // A row cut off at the bottom fails: top 85 and height 18 end at 103, beyond a viewport 100
  // high.
  return r.isValid() && r.top() >= 0 && r.top() + r.height() <= viewport()->height();
}

bool TCustomTreeViewEx::Dragging() const {
  return fDragOwn && vela::TDragManager::Instance().Source() == this;
}

// --- the virtual operations ---

bool TCustomTreeViewEx::CanDeleteNode(TNode* ANode) {
  if (!ANode || fReadOnly || !Switch(tvxAllowDelete)) return false;
  return !(IsTopNode(ANode) && Switch(tvxRootItemReadOnly));
}

void TCustomTreeViewEx::StopTimers() {
  fDragScrollTimer.stop();
  fSelectTimer.stop();
}

bool TCustomTreeViewEx::CanMoveNode(TNode* ANode) {
  TTreeBusy busy(*this);
  if (fReadOnly) return false;
  if (IsTopNode(ANode) && Switch(tvxRootItemReadOnly)) return false;
  // A sole top node has nowhere to go, as the other nodes all lie beneath it.
  return !IsSoleTopNode(ANode);
}

bool TCustomTreeViewEx::DeleteNode(TNode* ANode) {
  // Deleting a Qt tree item also takes it out of the tree and deletes its children.
  delete ANode;
  return true;
}

void TCustomTreeViewEx::DeleteChildRecords(TNode*) {}

bool TCustomTreeViewEx::MoveNode(TNode* ANode, TNode* ATarget, TNodeAttachMode AMode) {
  if (!ANode) return false;
  // A node never moves into its own subtree.
  for (TNode* p = ATarget; p; p = p->parent())
    if (p == ANode) return false;
  // Read before the node is detached, because Qt makes another item current when the current one
  // is taken out.
  const bool wasCurrent = currentItem() == ANode;
  TNode* oldParent = ANode->parent();
  if (oldParent)
    oldParent->removeChild(ANode);
  else
    takeTopLevelItem(indexOfTopLevelItem(ANode));
  auto insertSibling = [this](TNode* parent, int index, TNode* n) {
    if (parent)
      parent->insertChild(index, n);
    else
      insertTopLevelItem(index, n);
  };
  if (!ATarget) {
    // Without a target the node goes to the top level: first for the two "First" modes, last for
    // the others.
    if (AMode == naAddFirst || AMode == naAddChildFirst)
      insertTopLevelItem(0, ANode);
    else
      addTopLevelItem(ANode);
  } else {
    TNode* tp = ATarget->parent();
    // Taken after the node was detached, so the index already fits the shortened list. Moving A
    // before C in A, B, C finds C at 1 and gives B, A, C; the earlier index 2 would have put A
    // behind C.
    const int ti = tp ? tp->indexOfChild(ATarget) : indexOfTopLevelItem(ATarget);
    switch (AMode) {
      case naAdd: insertSibling(tp, tp ? tp->childCount() : topLevelItemCount(), ANode); break;
      case naAddFirst: insertSibling(tp, 0, ANode); break;
      case naAddChild: ATarget->addChild(ANode); break;
      case naAddChildFirst: ATarget->insertChild(0, ANode); break;
      case naInsert: insertSibling(tp, ti, ANode); break;
    }
    if (AMode == naAddChild || AMode == naAddChildFirst)
      ATarget->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  }
  if (wasCurrent) setCurrentItem(ANode);
  if (Switch(tvxAutoSlider)) ScrollIntoView(ANode);
  return true;
}

void TCustomTreeViewEx::InsertNode(bool AAsChild) {
  StopTimers();
  TNode* n = nullptr;
  {
    // The busy scope covers the change of the tree and closes before the caption editor opens.
    TTreeBusy busy(*this);
    TNode* sel = Selected();
    n = CreateNode();
    SetNodeImage(n, -1);
    // A child goes last under the selected node, a sibling directly before it. With nothing
    // selected the node goes last at the top level, whatever AAsChild says.
    if (AAsChild && sel) {
      sel->addChild(n);
      sel->setExpanded(true);
    } else if (sel) {
      TNode* p = sel->parent();
      if (p)
        p->insertChild(p->indexOfChild(sel), n);
      else
        insertTopLevelItem(indexOfTopLevelItem(sel), n);
    } else {
      addTopLevelItem(n);
    }
    setCurrentItem(n);
  }
  if (hasFocus()) editItem(n, 0);
}

void TCustomTreeViewEx::DeleteSelected() {
  StopTimers();
  DeleteSubtree(Selected(), true);
}

void TCustomTreeViewEx::DeleteSubtree(TNode* ANode, bool AWithNode) {
  if (!ANode) return;
  if (ANode->childCount() > 0) {
    // Runs backwards because each deletion shortens the child list; the lower indexes still to
    // come stay valid.
    for (int i = ANode->childCount() - 1; i >= 0; --i) DeleteSubtree(ANode->child(i), true);
    // Called once the child nodes are gone but while this node still exists, as it is the argument
    // that names the records' owner.
    DeleteChildRecords(ANode);
  } else {
    const int image = NodeImage(ANode);
    // A node without child nodes is still passed on when its image marks a level, since records
    // can exist that the tree does not show.
    if (IsLevelImage(image)) DeleteChildRecords(ANode);
  }
  // With AWithNode false the subtree is emptied and the node itself stays.
  if (AWithNode) DeleteNode(ANode);
}

bool TCustomTreeViewEx::CanEdit(TNode* ANode) {
  // Asking for permission also stops the timers, so a pending click report or scroll step does not
  // run into the editor.
  StopTimers();
  if (fReadOnly || Switch(tvxLabelsReadOnly)) return false;
  return !(IsTopNode(ANode) && Switch(tvxRootItemReadOnly));
}

bool TCustomTreeViewEx::edit(const QModelIndex& AIndex, EditTrigger ATrigger, QEvent* AEvent) {
  if (ATrigger == QAbstractItemView::NoEditTriggers || !AIndex.isValid())
    return QTreeWidget::edit(AIndex, ATrigger, AEvent);
  TNode* n = itemFromIndex(AIndex);
  if (!n || !CanEdit(n)) return false;
  // Qt tree items are not editable by default, and Qt opens no editor without this flag, so it is
  // set once CanEdit has agreed.
  n->setFlags(n->flags() | Qt::ItemIsEditable);
  return QTreeWidget::edit(AIndex, ATrigger, AEvent);
}

// --- keyboard ---

void TCustomTreeViewEx::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && Dragging()) {
    // The key ends here, so no Esc character reaches anything.
    vela::TDragManager::Instance().EndDrag();
    fDragOwn = false;
    DragCancelled();
    e->accept();
    return;
  }
  StopTimers();
  // The handler gets a copy it may change. Zero swallows the key; another value affects just the
  // Insert and Delete tests below, while Qt still handles the original event.
  int key = e->key();
  if (OnKeyDown) OnKeyDown(this, key, e->modifiers());
  if (key == 0) {
    e->accept();
    return;
  }
  QTreeWidget::keyPressEvent(e);
  // Qt's handling above may have opened the caption editor, so the state is checked afterwards.
  if (IsEditing() || fReadOnly) return;
  if (key == Qt::Key_Insert && Switch(tvxAllowInsert)) {
    // Shift or Ctrl with Insert makes a child even when tvxInsertAsChild is off.
    const bool asChild = Switch(tvxInsertAsChild) || (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    InsertNode(asChild);
    e->accept();
  } else if (key == Qt::Key_Delete && Switch(tvxAllowDelete)) {
    DeleteSelected();
    e->accept();
  }
}

// --- mouse ---

bool TCustomTreeViewEx::OnItem(const QPoint& APos, bool AOrRight) const {
  const THitTest h = HitTest(APos);
  return h == htOnIcon || h == htOnLabel || (AOrRight && h == htOnRight);
}

// The click notification: a node with children reports once the double-click time is over, so a
// double click can still take it back; a childless node reports at once.
void TCustomTreeViewEx::ClickSelect(TNode* ANode, bool AOrRight, const QPoint& APos) {
  if (!OnMouseSelect || !OnItem(APos, AOrRight)) return;
  if (ANode->childCount() > 0) {
    // The wait counts from the press: with an interval of 400 ms and a call 150 ms after it, 250
    // ms remain. A running timer is left alone, so the release does not prolong the wait begun by
    // the press.
    if (!fSelectTimer.isActive())
      fSelectTimer.start(std::max<qint64>(0, DoubleClickMs() - fMouseDown.elapsed()));
  } else {
    OnMouseSelect(this);
  }
}

void TCustomTreeViewEx::mouseDoubleClickEvent(QMouseEvent* e) {
  fLastMousePos = e->position().toPoint();
  fSelectTimer.stop();
  // Makes the release that ends the double click return early instead of counting as another
  // click.
  fDoubleClickSeen = true;
  fDragPending = false;
  // Not passed on: a double click neither expands nor collapses.
  if (e->button() == Qt::LeftButton && OnDblClick) OnDblClick(this);
  e->accept();
}

void TCustomTreeViewEx::mousePressEvent(QMouseEvent* e) {
  fLastMousePos = e->position().toPoint();
  if (e->button() == Qt::LeftButton) fMouseDown.start();
  // Qt handles the press first, so Selected() below already names the pressed row.
  QTreeWidget::mousePressEvent(e);
  if (e->button() != Qt::LeftButton || Dragging()) return;
  TNode* sel = Selected();
  if (!sel || NodeAt(fLastMousePos) != sel) return;
  if (Switch(tvxAutoDragMove) && CanMoveNode(sel)) {
    // Merely arms the drag; it begins in mouseMoveEvent, so a plain click moves nothing.
    fDragPending = true;
    fPressPos = fLastMousePos;
  }
  if (!Switch(tvxMouseMoveSelect)) ClickSelect(sel, false, fLastMousePos);
}

QPoint TCustomTreeViewEx::Clamped(const QPoint& APos) const {
  const int w = viewport()->width(), h = viewport()->height();
  // In a viewport of 200 by 100 the point (-5, 130) becomes (1, 99). The inner max keeps the upper
  // bound from falling below 1 in an empty viewport, which std::clamp does not allow.
  return {std::clamp(APos.x(), 1, std::max(1, w - 1)), std::clamp(APos.y(), 1, std::max(1, h - 1))};
}

void TCustomTreeViewEx::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  fLastMousePos = pos;
  const bool left = e->buttons() & Qt::LeftButton;
  auto& dm = vela::TDragManager::Instance();
  // The distance is the sum of both axes: with a start distance of 10, a move of 6 across and 4
  // down begins the drag.
  if (fDragPending && left && (pos - fPressPos).manhattanLength() >= QApplication::startDragDistance()) {
    fDragPending = false;
    fDragOwn = true;
    dm.BeginDrag(this, viewport());
  }
  if (Dragging()) {
    if (viewport()->rect().contains(pos))
      dm.DragMoveOver(viewport(), pos);
    else
      dm.DragMove(viewport()->mapToGlobal(pos));
  }
  // Moves with the left button down are kept from Qt, which would otherwise run its own selecting
  // by drag.
  if (!left && !fDragPending) QTreeWidget::mouseMoveEvent(e);
  if (!Switch(tvxMouseMoveSelect) && !Dragging()) return;
  TNode* n = nullptr;
  if (left) {
    const QPoint c = Clamped(pos);
    n = NodeAt(c);
    AutoScrollStep(n, pos.y());
    // Looked up again, because the scroll step may have brought another row under the point.
    n = NodeAt(c);
  } else {
    n = NodeAt(pos);
  }
  if (n && NodeFullyVisible(n)) {
    if (Switch(tvxAutoSlider)) ScrollIntoView(n);
    // The selection must stay put during a drag: DragOverRules and DropSiteDragDrop take
    // Selected() as the node being moved.
    if (!Dragging()) setCurrentItem(n);
  }
}

void TCustomTreeViewEx::mouseReleaseEvent(QMouseEvent* e) {
  fLastMousePos = e->position().toPoint();
  fDragScrollTimer.stop();
  fDragPending = false;
  if (Dragging()) {
    auto& dm = vela::TDragManager::Instance();
    // Read before DragRelease ends the drag, to tell a drop from a cancelled drag.
    const bool dropped = dm.Accepted() && dm.Target();
    fDragOwn = false;
    dm.DragRelease();  // an accepted drop arrives once this event has returned
    if (!dropped) DragCancelled();
    e->accept();
    return;
  }
  fDragOwn = false;
  QTreeWidget::mouseReleaseEvent(e);
  if (fDoubleClickSeen) {
    fDoubleClickSeen = false;
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  TNode* sel = Selected();
  // Counts as a click when the release is on the selected row and within the double-click time of
  // the press.
  if (!sel || NodeAt(fLastMousePos) != sel || !fMouseDown.isValid() || fMouseDown.elapsed() >= DoubleClickMs())
    return;
  ClickSelect(sel, Switch(tvxMouseMoveSelect), fLastMousePos);
}

void TCustomTreeViewEx::SelectTimerFired() {
  fSelectTimer.stop();
  // The handler may ask questions: it runs once the timer event has returned.
  QTimer::singleShot(0, this, [this] {
    if (OnMouseSelect) OnMouseSelect(this);
  });
}

// --- dragging inside the tree ---

void TCustomTreeViewEx::ScrollIntoView(TNode* ANode) {
  if (ANode) scrollToItem(ANode, QAbstractItemView::EnsureVisible);
}

void TCustomTreeViewEx::ClearDropTarget() {
  if (!fDropTarget.isValid()) return;
  fDropTarget = QPersistentModelIndex();
  viewport()->update();
}

bool TCustomTreeViewEx::DragOverRules(QObject* ASource, const QPoint& APos) {
  bool accept = ASource == this && Switch(tvxAutoDragMove);
  if (OnDragOver) {
    // With a handler set, the answer starts as yes and its refusal is final. Its consent does not
    // suffice for the tree's own drag, which must still pass the rules below.
    accept = true;
    OnDragOver(this, ASource, APos, vela::TDragState::dsDragMove, accept);
    if (!accept) return false;
  }
  if (!Switch(tvxAutoDragMove) || ASource != this) return accept;
  TNode* sel = Selected();
  if (!sel || fReadOnly) return false;
  TNode* n = NodeAt(APos);
  const THitTest h = HitTest(APos);
  // With a placeholder root, empty space or the indent stands for the top level; fTopLevelDrop
  // then keeps any row from being highlighted.
  if (HasPlaceholderRoot() && !IsTopNode(sel) && (!n || h == htOnIndent)) {
    fTopLevelDrop = true;
    return true;
  }
  if (!n || n == sel || n == sel->parent()) return false;
  // Walks up from the target, so the node is refused anywhere in its own subtree, as MoveNode
  // would do.
  for (TNode* p = n; p; p = p->parent())
    if (p == sel) return false;
  return h == htOnLabel || h == htOnIcon || h == htOnIndent || h == htOnRight;
}

bool TCustomTreeViewEx::DropSiteDragOver(QObject* ASource, const QPoint& APos, vela::TDragState AState) {
  const QPoint pos = viewport()->mapFrom(this, APos);
  fTopLevelDrop = false;
  bool accept = false;
  if (AState == vela::TDragState::dsDragLeave) {
    if (OnDragOver) OnDragOver(this, ASource, pos, AState, accept);
  } else {
    accept = DragOverRules(ASource, pos);
    TNode* n = NodeAt(pos);
    // Compared first, so the viewport is repainted when the highlighted row changes and not on
    // each move.
    if (DropTarget() != (accept ? n : nullptr)) {
      fDropTarget = accept && n ? QPersistentModelIndex(indexFromItem(n)) : QPersistentModelIndex();
      viewport()->update();
    }
    // Scrolls even when this row refuses the drop, so that a valid target out of view can be
    // reached.
    AutoScrollStep(n, pos.y());
  }
  if (fDropTarget.isValid() && (AState == vela::TDragState::dsDragLeave || !accept || fTopLevelDrop)) ClearDropTarget();
  return accept;
}

void TCustomTreeViewEx::DropSiteDragDrop(QObject* ASource, const QPoint& APos) {
  StopTimers();
  ClearDropTarget();
  const QPoint pos = viewport()->mapFrom(this, APos);
  TNode* sel = Selected();
  if (ASource == this && sel && Switch(tvxAutoDragMove)) {
    TNode* n = NodeAt(pos);
    const THitTest h = HitTest(pos);
    // The same conditions as in DragOverRules must hold here, or a drop would land elsewhere than
    // the drag-over promised.
    const bool topDrop = HasPlaceholderRoot() && !IsTopNode(sel);
    if (!n && topDrop) {
      MoveNode(sel, nullptr, naAdd);
      return;
    }
    if (n && topDrop && h == htOnIndent) {
      MoveNode(sel, nullptr, naAdd);
      return;
    }
    if (n && (h == htOnLabel || h == htOnIcon || h == htOnIndent || h == htOnRight)) {
      MoveNode(sel, n, naAddChild);
      return;
    }
  }
  // Reached by drags from other sources, and by the tree's own when no move rule above applied.
  if (OnDragDrop) OnDragDrop(this, ASource, pos);
}

void TCustomTreeViewEx::DragCancelled() {
  StopTimers();
  ClearDropTarget();
  // Scrolling during the drag may have carried the selected node out of view.
  if (Switch(tvxAutoSlider)) ScrollIntoView(Selected());
}

void TCustomTreeViewEx::AutoScrollStep(TNode* ANode, int AY) {
  const int h = viewport()->height();
  const bool dragObject = vela::TDragManager::Instance().Dragging();
  // With a height of 200 the zones are y 0 to 15 and 185 to 200. When no drag runs they also reach
  // 15 pixels beyond the edges, for selecting with the mouse held down.
  const bool top = (AY >= 0 && AY <= kScrollZone) || (!dragObject && AY >= -kScrollZone && AY <= -1);
  const bool bottom = (AY >= h - kScrollZone && AY <= h) || (!dragObject && AY > h && AY <= h + kScrollZone);
  if (!top && !bottom) return;
  if (!fLastScroll.isValid() || fLastScroll.elapsed() >= kScrollIntervalMs) {
    TNode* next = top ? PrevVisible(ANode) : NextVisible(ANode);
    if (next) {
      // Started before the drag-over below, so a nested call finds the interval not yet over and
      // takes no second step.
      fLastScroll.start();
      if (Switch(tvxAutoSlider)) ScrollIntoView(next);
      // A fresh drag-over for the rows that moved under the pointer.
      if (Dragging() && viewport()->rect().contains(fLastMousePos))
        vela::TDragManager::Instance().DragMoveOver(viewport(), fLastMousePos);
    }
  }
  // Keeps the steps coming while the mouse rests in a zone: the timer calls back here, and the
  // chain ends once the pointer has left the zones or StopTimers runs.
  if (!fDragScrollTimer.isActive()) fDragScrollTimer.start(kScrollIntervalMs);
}

void TCustomTreeViewEx::DragScrollTimerFired() {
  fDragScrollTimer.stop();
  const QPoint c = Clamped(fLastMousePos);
  // The row is looked up at the clamped point, but the zone is judged by the real y, which may lie
  // outside the viewport.
  if (TNode* n = NodeAt(c)) AutoScrollStep(n, fLastMousePos.y());
  if (!Switch(tvxMouseMoveSelect) && !Dragging()) return;
  TNode* n = NodeAt(c);
  if (!n) return;
  if (Switch(tvxAutoSlider)) ScrollIntoView(n);
  if (Switch(tvxMouseMoveSelect)) setCurrentItem(n);
}

void TCustomTreeViewEx::drawRow(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const {
  if (fDropTarget.isValid() && AIndex.siblingAtColumn(0) == QModelIndex(fDropTarget)) {
    QStyleOptionViewItem o(AOption);
    // Paints the drop target as if selected through a copy of the option; the real selection,
    // which names the dragged node, is not touched.
    o.state |= QStyle::State_Selected;
    QTreeWidget::drawRow(APainter, o, AIndex);
    return;
  }
  QTreeWidget::drawRow(APainter, AOption, AIndex);
}
