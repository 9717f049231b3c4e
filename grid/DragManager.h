#pragma once
// The in-process drag of records between sheets and onto the level tree. It runs over the
// source's mouse grab, not the platform's drag service: it starts at once (no distance), the
// widget under the pointer is asked whether it accepts, and code can end it without a drop.
#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace vela {

enum class TDragState { dsDragEnter, dsDragLeave, dsDragMove };

// A widget that takes part in drags as a target.
class TDropSite {
 public:
  virtual ~TDropSite() = default;
  // Whether a drop from ASource at APos (the site's own coordinates) would be taken.
  virtual bool DropSiteDragOver(QObject* ASource, const QPoint& APos, TDragState AState) = 0;
  virtual void DropSiteDragDrop(QObject* ASource, const QPoint& APos) = 0;
};

class TDragManager {
 public:
  static TDragManager& Instance();

  // Starts a drag from ASource, grabbing the mouse for AGrabber (ASource when none); a running
  // drag ends first.
  void BeginDrag(QWidget* ASource, QWidget* AGrabber = nullptr);
  bool Dragging() const { return fSource != nullptr; }
  QWidget* Source() const { return fSource; }
  QWidget* Target() const { return fTarget; }
  bool Accepted() const { return fAccepted; }

  // The pointer moved to a global position: the site under it is asked.
  void DragMove(const QPoint& AGlobal);
  // The same over a known widget (its own coordinates), for callers that know the target.
  void DragMoveOver(QWidget* AWidget, const QPoint& APos);
  // The button was released: an accepting site gets the drop once the releasing event has
  // returned (so a question it asks never runs inside that event); the drag ends now.
  void DragRelease();
  // Ends the drag without a drop.
  void EndDrag();
  // The drop site under a global position (the site itself, not its child), null when none.
  static QWidget* SiteWidgetAt(const QPoint& AGlobal);

 private:
  static TDropSite* SiteOf(QWidget* w, QWidget** ASiteWidget);
  void Leave();

  QPointer<QWidget> fSource;
  QPointer<QWidget> fGrabber;
  QPointer<QWidget> fTarget;
  QPoint fTargetPos;
  bool fAccepted = false;
};

}  // namespace vela
