#include "controls/DockPanels.h"

TResizeDockPanel::TResizeDockPanel(QWidget* parent) : QDockWidget(parent) {}

int TResizeDockPanel::UndockWidth() const { return undockWidth_ > 0 ? undockWidth_ : width(); }
int TResizeDockPanel::UndockHeight() const { return undockHeight_ > 0 ? undockHeight_ : height(); }

void TResizeDockPanel::setVisible(bool visible) {
  if (visible == isHidden() && OnVisibleChanged) OnVisibleChanged(this);
  QDockWidget::setVisible(visible);
}

void TResizeDockPanel::FloatAt(QPoint point) {
  QPoint at = pos();
  if (point.x() > 0) at.setX(point.x());
  if (point.y() > 0) at.setY(point.y());
  const QSize size(UndockWidth(), UndockHeight());
  setFloating(true);
  move(at);
  resize(size);
}

TStaticDockPanel::TStaticDockPanel(QWidget* parent) : TResizeDockPanel(parent) { setFixedSize(size()); }

void TStaticDockPanel::SetPanelSize(QSize size) { setFixedSize(size); }
