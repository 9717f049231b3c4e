// The group box with its three faces.
#include "dialogs/GroupBoxEx.h"

#include "controls/Colors.h"

#include <QPainter>

// Paints a group box in one of three ways chosen by its border style; the setters ask for a
// repaint only when the value really changes.
TGroupBoxEx::TGroupBoxEx(QWidget* parent) : QGroupBox(parent), borderColor_(clBtnFace) {}

void TGroupBoxEx::SetBorderStyle(TGroupBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  update();
}

void TGroupBoxEx::SetBorderColor(TColor color) {
  if (color == borderColor_) return;
  borderColor_ = color;
  update();
}

void TGroupBoxEx::paintEvent(QPaintEvent* event) {
  switch (borderStyle_) {
    case gbsNone: return;
    case gbsOrigin: QGroupBox::paintEvent(event); return;
    case gbsRect: {
      QPainter p(this);
      p.fillRect(rect(), isEnabled() ? palette().color(QPalette::Window) : ToQColor(clBtnFace));
      p.setPen(QPen(ToQColor(borderColor_), 1));
      p.setBrush(Qt::NoBrush);
      // drawRect with a one-pixel pen covers one pixel more than the given size, so a 100 x 40 box
      // passes 99 x 39 to keep its right and bottom lines inside.
      p.drawRect(rect().adjusted(0, 0, -1, -1));
      return;
    }
  }
}
