// The in-process drag of records between sheets and onto the tree.
#include "grid/DragManager.h"

#include <QApplication>
#include <QTimer>

namespace vela {

// Runs one drag at a time: BeginDrag records the source, each move asks the nearest drop site up
// the parent chain, and DragRelease or EndDrag finishes. A set fSource marks a running drag;
// without it, moves, release and EndDrag do nothing. The widgets are held by QPointer, so one
// deleted during the drag reads as null.
TDragManager& TDragManager::Instance() {
  static TDragManager m;
  return m;
}

// A platform without pointer grabs (offscreen) still delivers the moves of a held button.
static void Grab(QWidget* w, Qt::CursorShape shape) {
  if (w && QGuiApplication::platformName() != QLatin1String("offscreen")) w->grabMouse(shape);
}

TDropSite* TDragManager::SiteOf(QWidget* w, QWidget** ASiteWidget) {
  for (; w; w = w->parentWidget())
    if (auto* site = dynamic_cast<TDropSite*>(w)) {
      *ASiteWidget = w;
      return site;
    }
  *ASiteWidget = nullptr;
  return nullptr;
}

void TDragManager::BeginDrag(QWidget* ASource, QWidget* AGrabber) {
  if (fSource) EndDrag();
  fSource = ASource;
  fGrabber = AGrabber ? AGrabber : ASource;
  fTarget = nullptr;
  fAccepted = false;
  Grab(fGrabber, Qt::ForbiddenCursor);
}

void TDragManager::Leave() {
  QWidget* siteWidget = nullptr;
  if (fTarget)
    if (TDropSite* site = SiteOf(fTarget, &siteWidget)) site->DropSiteDragOver(fSource, fTargetPos, TDragState::dsDragLeave);
  fTarget = nullptr;
  fAccepted = false;
}

QWidget* TDragManager::SiteWidgetAt(const QPoint& AGlobal) {
  QWidget* siteWidget = nullptr;
  SiteOf(QApplication::widgetAt(AGlobal), &siteWidget);
  return siteWidget;
}

void TDragManager::DragMove(const QPoint& AGlobal) {
  if (!fSource) return;
  QWidget* siteWidget = SiteWidgetAt(AGlobal);
  DragMoveOver(siteWidget, siteWidget ? siteWidget->mapFromGlobal(AGlobal) : QPoint());
}

void TDragManager::DragMoveOver(QWidget* AWidget, const QPoint& APos) {
  if (!fSource) return;
  QWidget* siteWidget = nullptr;
  TDropSite* site = SiteOf(AWidget, &siteWidget);
  // The site is AWidget itself or one of its ancestors, which mapTo requires.
  const QPoint pos = siteWidget && AWidget ? AWidget->mapTo(siteWidget, APos) : APos;
  if (siteWidget != fTarget) {
    // The old site hears of the leave before the new one is entered; Leave also clears fAccepted,
    // so ground without a site refuses.
    Leave();
    fTarget = siteWidget;
    fTargetPos = pos;
    fAccepted = site && site->DropSiteDragOver(fSource, pos, TDragState::dsDragEnter);
  } else if (site) {
    fTargetPos = pos;
    fAccepted = site->DropSiteDragOver(fSource, pos, TDragState::dsDragMove);
  }
  Grab(fGrabber, fAccepted ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
}

void TDragManager::DragRelease() {
  if (!fSource) return;
  QPointer<QWidget> target = fAccepted ? fTarget : nullptr;
  QPointer<QWidget> source = fSource;
  const QPoint pos = fTargetPos;
  // EndDrag calls Leave, which would send dsDragLeave to the site about to get the drop.
  if (target) fTarget = nullptr;  // a drop, not a leave
  EndDrag();
  if (!target) return;
  // With target as the timer's context, deleting it cancels the drop; source may have become null
  // by then.
  QTimer::singleShot(0, target, [target, source, pos]() {
    QWidget* siteWidget = nullptr;
    if (TDropSite* site = SiteOf(target, &siteWidget)) site->DropSiteDragDrop(source, pos);
  });
}

void TDragManager::EndDrag() {
  if (!fSource) return;
  // The copy outlives fGrabber, so the mouse can be released after the state is cleared.
  QPointer<QWidget> grabber = fGrabber;
  Leave();
  fSource = nullptr;
  fGrabber = nullptr;
  if (grabber && QGuiApplication::platformName() != QLatin1String("offscreen")) grabber->releaseMouse();
}

}  // namespace vela
