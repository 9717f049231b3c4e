// What the document window answers to its page controls, trees and dock panels: page changes
// (refused while a cell editor is open), clicks that make an area current, tree double clicks
// that show a level, the images of expanded level nodes, and panels that end a cell edit when
// they hide.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "app/MDIChildNav.h"
#include "app/MainCommands.h"
#include "foundation/WorkFolderNames.h"

#include <QDockWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace {

// Event filters by watched object, each a function; true consumes the event.
class TEventWatch : public QObject {
 public:
  using THandler = std::function<bool(QEvent*)>;
  explicit TEventWatch(QObject* parent) : QObject(parent) {}
  void Watch(QObject* object, THandler handler) {
    handlers_[object] = std::move(handler);
    object->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto it = handlers_.find(watched);
    return it != handlers_.end() && it->second(event);
  }

 private:
  std::map<QObject*, THandler> handlers_;
};

// The keys with which a page control turns its pages itself.
bool PageTurnKey(const QKeyEvent* e) {
  if (!(e->modifiers() & Qt::ControlModifier)) return false;
  const int k = e->key();
  return k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_PageUp || k == Qt::Key_PageDown;
}

}  // namespace

void TMDIChild::WireEvents() {
  auto* watch = new TEventWatch(this);
  eventWatch_ = watch;
  for (int area = 0; area < kAreaCount; ++area) {
    QTabWidget* pages = PageCtrl(area);
    connect(pages, &QTabWidget::currentChanged, this, [this, area](int) { PageCtrlChange(area); });
    QTabBar* bar = pages->tabBar();
    watch->Watch(bar, [this, area, bar](QEvent* e) {
      if (e->type() == QEvent::MouseButtonPress) {
        PageCtrlMouseDown(area);
        const int index = bar->tabAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        return index >= 0 && index != bar->currentIndex() && !PageCtrlChanging(area, index);
      }
      return e->type() == QEvent::Wheel && !PageCtrlChanging(area, -1);
    });
    watch->Watch(pages, [this, area](QEvent* e) {
      return e->type() == QEvent::KeyPress && PageTurnKey(static_cast<QKeyEvent*>(e)) && !PageCtrlChanging(area, -1);
    });
  }
  connect(cxTreePageCtrl, &QTabWidget::currentChanged, this, [this](int) { TreePageCtrlChange(); });
  connect(dxDockTanPanel, &QDockWidget::visibilityChanged, this, [this](bool) { DockPanelVisibleChanged(arTan); });
  connect(dxDockSynPanel, &QDockWidget::visibilityChanged, this, [this](bool) { DockPanelVisibleChanged(arSyn); });
  doc_->OnChanged = [this](TDocChange) { ScheduleCellStatus(); };
  // The sheets of pages 2..10 are wired as they are made.
  WireSheetMenu(doc_->TitleSheet());
  for (int area = 0; area < kAreaCount; ++area)
    if (TDBSheet* sheet = MadeLevelSheet(area, 1)) WireSheetMenu(sheet);
}

// The document's tree of the area as it is made: its look, its events, its page.
void TMDIChild::AdoptTree(int area) {
  SetupTree(area);
  TLevelTree* tree = doc_->MadeTree(area);
  auto* watch = static_cast<TEventWatch*>(eventWatch_);
  watch->Watch(tree->viewport(), [this, area](QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress) TreeMouseDown(area);
    return false;
  });
  tree->OnDblClick = [this, area](TCustomTreeViewEx*) { TreeDblClick(area); };
  if (area != arSyn) {
    connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* n) { TreeNodeExpanded(n, true); });
    connect(tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* n) { TreeNodeExpanded(n, false); });
  }
  connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint& pos) {
    PopupTreePopup();
    PopupTree->popup(tree->viewport()->mapToGlobal(pos));
  });
  QWidget* page = cxTreePageCtrl->widget(area);
  page->layout()->addWidget(tree);  // its page's layout, made with it
  if (area == arSyn)
    tree->setVisible(false);
  else if (page->isVisible()) {
    tree->show();  // shown and laid out at once, not after the event that made it
    page->layout()->activate();
  }
}

void TMDIChild::WireSheetMenu(TSpreadSheet* sheet) {
  connect(sheet, &QWidget::customContextMenuRequested, this, [this, sheet](const QPoint& pos) {
    PopupDataPopup();
    PopupData->popup(sheet->viewport()->mapToGlobal(pos));
  });
}

bool TMDIChild::PageCtrlChanging(int area, int) const { return CanNavigate(area, npPageChange); }

// Also runs for the changes navigation makes; a walk over many pages (recalculation, the
// refresh of every area) is left alone.
void TMDIChild::PageCtrlChange(int area) {
  if (!MitRootSheet || busy_ || doc_->GridCtrl().Recalculating()) return;  // no sheets: the window goes
  ShowLevelPage(area, PageCtrl(area)->currentIndex(), -1, {}, sfTotals);
  // The extended area is never shown: a page shown there from a link leaves the current area.
  if ((currentArea_ != area || focusKind_ != FocusOfArea(area)) && (area != arSyn || dxDockSynPanel->isVisible())) {
    SelectArea(area, true, false);
    focusKind_ = FocusOfArea(area);
  }
  UpdateCellStatus(usAll, true);
  // Navigation may load the page's level after this change: the bars follow once it is shown.
  QTimer::singleShot(0, this, [this] { UpdateCellStatus(usAll, false); });
  if (area == arMit) doc_->TitleUndoCtrl().Clear(nullptr);
  doc_->UndoCtrlOf(area).Clear(nullptr);
}

void TMDIChild::PageCtrlMouseDown(int area) {
  if (area == arTan) ActivateFromReferencePanel(cxTanPageCtrl);
  SetFocusArea(area, FocusOfArea(area));
}

void TMDIChild::TreePageCtrlChange() {
  if (!MitRootSheet) return;
  const int tab = cxTreePageCtrl->currentIndex();
  const int area = tab == 0 ? arMit : tab == 1 ? arTan : arSyn;
  if (area != currentArea_) SelectArea(area, false, false);
  UpdateCellStatus(usEditCommands, true);
}

void TMDIChild::TreeMouseDown(int area) {
  navsteps::EndEditingAll(*this);
  ActivateFromTreePanel(doc_->Tree(area));
  SetFocusArea(area, fkTree);
}

void TMDIChild::TreeDblClick(int area) {
  TreeMouseDown(area);
  if (!CanNavigate(area, npTreeOrRow)) return;
  TLevelTree* tree = doc_->Tree(area);
  const bool shown = NavigateTree(area, tree && tree->FullItemView() ? tnNodeRow : tnNodeLevel);
  // What is typed next goes into the level just opened, not into the tree.
  if (shown && ActivePage(area) >= 1 && ActiveAreaSheet(area, false)) {
    SelectArea(area, false, true);
    focusKind_ = FocusOfArea(area);
    UpdateCellStatus(usAll, true);
    return;
  }
  UpdateCellStatus(usEditCommands, true);
}

void TMDIChild::TreeNodeExpanded(TLevelTree::TNode* node, bool expanded) {
  if (!node || !node->parent() || node->childCount() == 0) return;
  TLevelTree::SetNodeImage(node, expanded ? kOpenOwnerImage : rtLowerData);
}

void TMDIChild::DockPanelVisibleChanged(int area) {
  if (!MitRootSheet || AreaPending(area)) return;  // no editor in an area not read yet
  if (TSpreadSheet* sheet = ActiveAreaSheet(area, false); sheet && sheet->EditorMode()) sheet->CloseEditor(true);
}

namespace {

void BringForward(TMDIChild& w, QDockWidget* panel, QWidget* clicked) {
  if (!panel->isFloating()) return;
  TMainCommands* commands = w.MainForm()->Commands();
  if (commands && commands->ActiveChild() == &w) return;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(w.parentWidget())) {
    if (sub->isMinimized()) sub->showNormal();
    w.MainForm()->MdiArea()->setActiveSubWindow(sub);
  }
  if (clicked) clicked->setFocus();
}

}  // namespace

void TMDIChild::ActivateFromTreePanel(QWidget* clicked) { BringForward(*this, dxDockTreePanel, clicked); }

void TMDIChild::ActivateFromReferencePanel(QWidget* clicked) { BringForward(*this, dxDockTanPanel, clicked); }
