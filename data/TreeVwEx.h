#pragma once
// The tree view under the level trees: a Qt tree widget with behaviour switches, keyboard insert
// and delete, moving nodes by dragging them inside the tree (with scrolling near the edges) and a
// delayed single-click notification. Subclasses put data behind deleting, inserting and moving
// through the virtual operations.
#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/ScopedCall.h"
#include "grid/DragManager.h"

// Behaviour switches (16 bits).
enum TTreeViewExSwitch : uint16_t {
  tvxAllowDelete = 0x0001,
  tvxAllowInsert = 0x0002,
  tvxAutoDragMove = 0x0004,
  tvxConfirmDelete = 0x0008,
  tvxInsertAsChild = 0x0010,
  tvxLabelsReadOnly = 0x0020,
  tvxMouseMoveSelect = 0x0040,
  tvxPlaceholderRoot = 0x0080,
  tvxRootItemReadOnly = 0x0100,
  tvxAutoSlider = 0x0200,
};

enum TTVDragImageShow { tvdisDefault, tvdisAlways, tvdisNever };

// Where a moved node goes relative to its target.
enum TNodeAttachMode { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert };

// Where a point lies relative to the row under it.
enum THitTest { htNowhere, htOnIndent, htOnButton, htOnIcon, htOnLabel, htOnRight };

class TCustomTreeViewEx : public QTreeWidget, public vela::TDropSite {
 public:
  using TNode = QTreeWidgetItem;
  static constexpr int kImageRole = Qt::UserRole + 1;
  static constexpr int kScrollZone = 15;         // pixels at either edge
  static constexpr int kScrollIntervalMs = 200;  // one auto-scroll step at most this often

  explicit TCustomTreeViewEx(QWidget* AParent = nullptr);
  ~TCustomTreeViewEx() override;

  // Settings.
  uint16_t Switches() const { return fSwitches; }
  void SetSwitches(uint16_t v) { fSwitches = v; }
  bool Switch(TTreeViewExSwitch s) const { return (fSwitches & s) != 0; }
  void SetSwitch(TTreeViewExSwitch s, bool on);
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool v) { fReadOnly = v; }
  TTVDragImageShow DragImageShow() const { return fDragImageShow; }
  void SetDragImageShow(TTVDragImageShow v) { fDragImageShow = v; }
  QWidget* OwnerWindow() const { return fOwnerWindow; }
  void SetOwnerWindow(QWidget* v) { fOwnerWindow = v; }

  // Raised around the control's own inserts and permission checks; subclasses raise it around
  // their table work.
  int BusyCount() const { return fBusyCount; }
  void IncBusy() { ++fBusyCount; }
  void DecBusy() { --fBusyCount; }

  // Nodes. Captions are Shift-JIS.
  virtual TNode* CreateNode() { return new QTreeWidgetItem(); }
  static std::string NodeText(const TNode* ANode);
  static void SetNodeText(TNode* ANode, const std::string& ASjis);
  static int NodeImage(const TNode* ANode);
  static void SetNodeImage(TNode* ANode, int AImage);
  // A new node as the last child of AParent (the top level when null).
  TNode* AddNode(TNode* AParent, const std::string& ASjis, int AImage = -1);
  TNode* Selected() const;
  void SetSelected(TNode* ANode);
  TNode* DropTarget() const;
  TNode* NodeAt(const QPoint& APos) const;  // viewport coordinates
  THitTest HitTest(const QPoint& APos) const;
  TNode* PrevVisible(TNode* ANode) const;
  TNode* NextVisible(TNode* ANode) const;
  bool IsEditing() const { return state() == QAbstractItemView::EditingState; }

  // Queries.
  bool IsTopNode(const TNode* ANode) const { return ANode && !ANode->parent(); }
  bool IsSoleTopNode(const TNode* ANode) const;
  bool HasPlaceholderRoot() const { return Switch(tvxPlaceholderRoot); }
  bool NodeFullyVisible(const TNode* ANode) const;

  // The virtual operations.
  virtual bool CanDeleteNode(TNode* ANode);
  virtual void StopTimers();
  virtual bool CanMoveNode(TNode* ANode);
  virtual bool DeleteNode(TNode* ANode);
  virtual void DeleteChildRecords(TNode* ANode);
  virtual bool MoveNode(TNode* ANode, TNode* ATarget, TNodeAttachMode AMode);
  virtual void InsertNode(bool AAsChild);
  virtual void DeleteSelected();
  virtual void DeleteSubtree(TNode* ANode, bool AWithNode);
  // In-place editing of a caption; the level tree refuses always.
  virtual bool CanEdit(TNode* ANode);

  // One auto-scroll step for a drag or a mouse-move selection at viewport y.
  void AutoScrollStep(TNode* ANode, int AY);
  bool DragScrollTimerActive() const { return fDragScrollTimer.isActive(); }
  bool SelectTimerActive() const { return fSelectTimer.isActive(); }
  bool Dragging() const;

  // Drop site of the drag manager (positions in the widget's own coordinates).
  bool DropSiteDragOver(QObject* ASource, const QPoint& APos, vela::TDragState AState) override;
  void DropSiteDragDrop(QObject* ASource, const QPoint& APos) override;

  // Events; the sender comes first. Key 0 after OnKeyDown consumes the key.
  std::function<void(TCustomTreeViewEx*)> OnMouseSelect;
  std::function<void(TCustomTreeViewEx*)> OnDblClick;
  std::function<void(TCustomTreeViewEx*, int& AKey, Qt::KeyboardModifiers)> OnKeyDown;
  // Positions in viewport coordinates.
  std::function<void(TCustomTreeViewEx*, QObject* ASource, QPoint APos, vela::TDragState, bool& AAccept)> OnDragOver;
  std::function<void(TCustomTreeViewEx*, QObject* ASource, QPoint APos)> OnDragDrop;

 protected:
  bool edit(const QModelIndex& AIndex, EditTrigger ATrigger, QEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void drawRow(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;
  virtual void DragCancelled();

 private:
  bool DragOverRules(QObject* ASource, const QPoint& APos);
  void DragScrollTimerFired();
  void SelectTimerFired();
  void ClearDropTarget();
  void ScrollIntoView(TNode* ANode);
  bool OnItem(const QPoint& APos, bool AOrRight) const;
  void ClickSelect(TNode* ANode, bool AOrRight, const QPoint& APos);
  QPoint Clamped(const QPoint& APos) const;

  uint16_t fSwitches = tvxAllowDelete | tvxAllowInsert | tvxAutoDragMove | tvxConfirmDelete;
  bool fReadOnly = false;
  TTVDragImageShow fDragImageShow = tvdisDefault;
  QPointer<QWidget> fOwnerWindow;
  int fBusyCount = 0;
  QPersistentModelIndex fDropTarget;  // survives nodes deleted by any road
  bool fTopLevelDrop = false;
  bool fDoubleClickSeen = false;
  bool fDragPending = false;  // pressed on a movable node; the drag starts after the threshold
  bool fDragOwn = false;      // the running drag is ours
  QPoint fPressPos;
  QPoint fLastMousePos;  // viewport coordinates of the last mouse event
  QElapsedTimer fMouseDown;
  QElapsedTimer fLastScroll;
  QTimer fDragScrollTimer;
  QTimer fSelectTimer;
};

// The tree is busy for the scope: it does not follow the table meanwhile.
using TTreeBusy = TScopedCall<TCustomTreeViewEx, &TCustomTreeViewEx::IncBusy, &TCustomTreeViewEx::DecBusy>;
