#pragma once
// Gathers the region a widget paints, for tests of what a change repaints.
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>

namespace testsupport {

class PaintRecorder : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
    return false;
  }
  QRegion painted;
};

}  // namespace testsupport
