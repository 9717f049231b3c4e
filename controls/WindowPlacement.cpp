// Windows of their own kept inside their screen's work area.
#include "controls/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace vela {

// Cuts the size first and then shifts the position. In an area of 1920 by 1040 at (0, 0), a 400 by
// 300 frame at (1800, 900) moves to (1520, 740). An empty area, as when there is no screen, leaves
// the frame alone.
QRect KeepInside(const QRect& frame, const QRect& area) {
  if (area.isEmpty()) return frame;
  const QSize size = frame.size().boundedTo(area.size());
  // std::clamp needs its upper bound not to be below the lower one, which the size limit above
  // ensures.
  const int x = std::clamp(frame.x(), area.left(), area.left() + area.width() - size.width());
  const int y = std::clamp(frame.y(), area.top(), area.top() + area.height() - size.height());
  return {QPoint(x, y), size};
}

namespace {

// All margins are zero as long as the window has no frame yet.
QMargins OwnFrame(const QWidget& w) {
  const QRect frame = w.frameGeometry(), inner = w.geometry();
  return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
          frame.bottom() - inner.bottom()};
}

bool IsPlacedWindow(const QWidget& w) {
  if (!w.isWindow()) return false;
  const Qt::WindowType type = w.windowType();
  return type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool;
}

class TScreenKeeper : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Shown but not yet mapped: the size is final, and a move now is never seen elsewhere.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      // Maximised, minimised and full screen windows are left alone. Passing the present position
      // moves the window only if it does not fit there.
      if (IsPlacedWindow(*w) && w->windowState() == Qt::WindowNoState) PlaceWindow(*w, w->pos());
    }
    // The event is only watched, so the widget still receives it.
    return false;
  }
};

}  // namespace

QMargins FrameMargins(const QWidget& window) {
  const QMargins own = OwnFrame(window);
  if (!own.isNull() || window.windowFlags().testFlag(Qt::FramelessWindowHint)) return own;
  QMargins widest;
  for (const QWidget* top : QApplication::topLevelWidgets()) {
    if (top == &window || !top->isVisible() || top->windowFlags().testFlag(Qt::FramelessWindowHint)) continue;
    const QMargins m = OwnFrame(*top);
    // The window with the tallest top margin is taken as the model, and its four margins are used
    // together.
    if (m.top() > widest.top()) widest = m;
  }
  return widest;
}

QSize FrameSize(const QWidget& window) {
  const QMargins m = FrameMargins(window);
  return window.size().grownBy(m);
}

QRect WorkArea(const QWidget& window) {
  const QScreen* screen = window.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

void PlaceWindow(QWidget& window, QPoint frameTopLeft) {
  const QMargins m = FrameMargins(window);
  const QRect wanted(frameTopLeft, window.size().grownBy(m));
  const QRect placed = KeepInside(wanted, WorkArea(window));
  // resize takes the size without the frame, so the margins come off again, while move and pos
  // include the frame.
  if (placed.size() != wanted.size()) window.resize(placed.size().shrunkBy(m));
  if (placed.topLeft() != window.pos()) window.move(placed.topLeft());
}

void CentreOnScreen(QWidget& window) {
  const QRect area = WorkArea(window);
  const QSize size = FrameSize(window);
  PlaceWindow(window, {area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2});
}

void KeepDialogsOnScreen() {
  static TScreenKeeper* keeper = nullptr;
  // Further calls do nothing. A call before the application object exists does nothing either, and
  // a later one can still install the filter.
  if (keeper || !QCoreApplication::instance()) return;
  keeper = new TScreenKeeper(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(keeper);
}

}  // namespace vela
