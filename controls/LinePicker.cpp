// The border line-type picker.
#include "controls/LinePicker.h"

#include "controls/OwnerDrawComboBox.h"
#include "foundation/Rects.h"
#include "platform/Sjis.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

TSelLineBox::TSelLineBox(QWidget* parent) : QWidget(parent) {
  resize(60, 128);
  setFocusPolicy(Qt::ClickFocus);
}

// The order is the row order: paintEvent() draws its samples by the same index, so both have to
// change together.
const std::array<int, 6>& TSelLineBox::LineCodes() {
  static const std::array<int, 6> codes = {lcNone, lcDots, lcDash, lcThin, lcThick3, lcDouble};
  return codes;
}

int TSelLineBox::GetLineCode() const {
  // No selection reads as 0, the same value as the first row.
  return selectedIndex_ < 0 ? 0 : LineCodes()[static_cast<std::size_t>(selectedIndex_)];
}

void TSelLineBox::SetLineCode(int code) {
  int index = -1;
  for (std::size_t i = 0; i < LineCodes().size(); ++i)
    if (LineCodes()[i] == code) index = static_cast<int>(i);
  SelectIndex(index);
}

void TSelLineBox::SelectIndex(int index) {
  // ItemAtPoint() returns -9 for a miss, so a click beside the rows is ignored here, while -1 and
  // values above 5 clear the selection.
  if (index < -1) return;
  if (index > 5) index = -1;
  if (index == selectedIndex_) return;
  selectedIndex_ = index;
  // Runs for calls from code as well as for user input, and sees the new index.
  if (OnChange) OnChange(this);
  update();
}

QRect TSelLineBox::ItemRect(int index) const {
  // Rows are 20 pixels high from y 4: row 3 covers 64 to 83, and the sixth row ends at 123 of the
  // initial 128.
  const int top = 4 + 20 * index;
  return QRect(QPoint(12, top), QPoint(width() - 12 - 1, top + 20 - 1));
}

int TSelLineBox::ItemAtPoint(int x, int y) const {
  for (int i = 0; i < 6; ++i)
    if (ItemRect(i).contains(x, y)) return i;
  return -9;
}

void TSelLineBox::SetLineColor(TColor c) {
  if (c == lineColor_) return;
  lineColor_ = c;
  update();
}

void TSelLineBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const QColor line = ToQColor(lineColor_);
  for (int i = 0; i < 6; ++i) {
    const QRect r = ItemRect(i);
    const int left = r.left(), right = r.right() + 1;  // right edge excluded, as line ends are
    const int mid = (r.top() + r.bottom() + 1) / 2;
    switch (i) {
      case 0: {
        static const QString none = vela::SjisToQString(vela::SjisFromUtf8("なし"));
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignCenter, none);
        break;
      }
      case 1:
        for (int x = left; x < right; x += 2) p.fillRect(x, mid, 1, 1, line);
        break;
      case 2: {
        QPen pen(line, 1, Qt::DotLine);
        p.setPen(pen);
        p.drawLine(left, mid, right - 1, mid);
        break;
      }
      case 3:
        p.fillRect(left, mid, right - left, 1, line);
        break;
      case 4:
        // right is exclusive, so at width 60 this fills x 13 to 45, a little short of the thin
        // line's 12 to 47.
        p.fillRect(left + 1, mid - 1, right - 2 - left - 1, 3, line);
        break;
      case 5:
        p.fillRect(left, mid - 1, right - left, 1, line);
        p.fillRect(left, mid + 1, right - left, 1, line);
        break;
    }
  }
  if (selectedIndex_ < 0) return;
  // Reaches 4 pixels past the sample at the sides and stays 2 inside the row: row 3 at width 60
  // gives x 8 to 51, y 66 to 81.
  const QRect mark = ItemRect(selectedIndex_).adjusted(-4, 2, 4, -2);
  if (hasFocus()) {
    p.setPen(QPen(Qt::blue, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    // drawRect() with a one-pixel pen paints one pixel beyond the rectangle's width and height,
    // hence the - 1.
    p.drawRect(mark.adjusted(0, 0, -1, -1));
  } else {
    QStyleOptionFocusRect opt;
    opt.initFrom(this);
    opt.rect = mark;
    opt.backgroundColor = Qt::white;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
    p.setPen(QPen(Qt::gray, 1, Qt::DotLine));  // the focus frame of some styles draws nothing
    p.drawRect(mark.adjusted(0, 0, -1, -1));
  }
}

void TSelLineBox::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Up) {
    // Wraps round: Up from the first row, or with nothing selected, goes to the last.
    SelectIndex(selectedIndex_ <= 0 ? 5 : selectedIndex_ - 1);
    e->accept();
    return;
  }
  if (e->key() == Qt::Key_Down) {
    SelectIndex(selectedIndex_ < 0 || selectedIndex_ >= 5 ? 0 : selectedIndex_ + 1);
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void TSelLineBox::mousePressEvent(QMouseEvent* e) {
  QWidget::mousePressEvent(e);
  setFocus(Qt::MouseFocusReason);
  const QPoint p = e->position().toPoint();
  SelectIndex(ItemAtPoint(p.x(), p.y()));
}

void TSelLineBox::mouseMoveEvent(QMouseEvent* e) {
  if (e->buttons() & Qt::LeftButton) {
    const QPoint p = e->position().toPoint();
    SelectIndex(ItemAtPoint(p.x(), p.y()));
  }
  QWidget::mouseMoveEvent(e);
}

void TSelLineBox::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  // The mark is drawn differently with the focus, so gaining or losing it needs a repaint.
  update();
}

void TSelLineBox::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  update();
}
