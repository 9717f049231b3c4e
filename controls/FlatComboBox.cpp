// The flat-painted drop-down list.
#include "controls/FlatComboBox.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {

// Classic 3D colours: the flat look keeps them whatever the widget style is.
const QColor kBtnFace(0xC0, 0xC0, 0xC0);
const QColor kBtnShadow(0x80, 0x80, 0x80);
const QColor kBtnHighlight(0xFF, 0xFF, 0xFF);
const QColor kDkShadow(0x40, 0x40, 0x40);

// Draws a one-pixel frame just inside r, as QRect's right() and bottom() are the last pixels in
// it. The bottomRight colour goes on second and so owns the top-right and bottom-left corners.
void Ring(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
  p.setPen(topLeft);
  p.drawLine(r.left(), r.top(), r.right(), r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom());
  p.setPen(bottomRight);
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

}  // namespace

TCustomComboBox97::TCustomComboBox97(QWidget* parent) : TOwnerDrawComboBox(parent) {
  buttonWidth_ = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + 2;
  savedColor_ = Color();
  savedParentColor_ = ParentColor();
  setAttribute(Qt::WA_Hover);
  setMouseTracking(true);
}

void TCustomComboBox97::SetFlat(bool on) {
  if (on == flat_) return;
  flat_ = on;
  update();
}

void TCustomComboBox97::ResetMouseInControl() {
  mouseInControl_ = false;
  RedrawFlat();
}

bool TCustomComboBox97::IsHot() const {
  return mouseInControl_ || (QApplication::focusWidget() == this);
}

void TCustomComboBox97::RedrawFlat() {
  if (flat_) update();
}

// Both corners are inclusive, hence the - 1: a box 100 wide with an 18-pixel button gives x 82 to
// 99.
QRect TCustomComboBox97::FlatButtonRect() const {
  return QRect(QPoint(width() - buttonWidth_, 0), QPoint(width() - 1, height() - 1));
}

void TCustomComboBox97::PaintFlat(QPainter& p) const {
  const int w = width(), h = height(), b = buttonWidth_;
  const QColor window = isEnabled() ? EffectiveColor() : palette().color(QPalette::Window);
  p.fillRect(rect(), window);

  // The text, clear of the button strip.
  if (currentIndex() >= 0) {
    QStyleOptionViewItem item;
    item.initFrom(this);
    // Three pixels are left for the rings on the left, and four between the text and the button
    // strip: width 100 and button 18 give 75 pixels, x 3 to 77, with the strip starting at 82. The
    // max() calls keep a very small box from producing a negative size.
    item.rect = QRect(3, 3, std::max(0, w - b - 4 - 3), std::max(0, h - 6));
    item.state &= ~QStyle::State_Selected;
    if (hasFocus() && !IsDroppedDown()) item.state |= QStyle::State_Selected;
    p.save();
    p.setClipRect(item.rect);
    DrawItem(&p, item, currentIndex());
    p.restore();
  }

  // Frame: three one-pixel rings from the outside in.
  const bool hot = IsHot();
  const QRect outer(0, 0, w, h);
  if (hot)
    Ring(p, outer, kBtnShadow, kBtnHighlight);  // sunken outer edge
  else
    Ring(p, outer, kBtnFace, kBtnFace);
  Ring(p, outer.adjusted(1, 1, -1, -1), kBtnFace, kBtnFace);
  Ring(p, outer.adjusted(2, 2, -2, -2), window, window);

  // Button: (W - B - 2, 0)-(W, H) shrunk by 2.
  QRect btn(QPoint(w - b, 2), QPoint(w - 3, h - 3));
  if (hot) {
    p.fillRect(btn, kBtnFace);
    if (buttonState_ & kPressed) {
      Ring(p, btn, kBtnShadow, kBtnShadow);
    } else {
      Ring(p, btn, kBtnHighlight, kDkShadow);
      Ring(p, btn.adjusted(1, 1, -1, -1), kBtnHighlight, kBtnShadow);
    }
  } else {
    p.fillRect(btn.adjusted(1, 1, -1, -1), kBtnFace);
  }
  // The arrow.
  const QPoint c = btn.center() + ((buttonState_ & kPressed) ? QPoint(1, 1) : QPoint(0, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(isEnabled() ? Qt::black : kBtnShadow);
  const QPoint tri[3] = {c + QPoint(-3, -1), c + QPoint(4, -1), c + QPoint(0, 3)};
  p.drawPolygon(tri, 3);
}

void TCustomComboBox97::paintEvent(QPaintEvent* e) {
  // The base opens its own painter on this widget, so it has to run before one is created here.
  if (!flat_) {
    TOwnerDrawComboBox::paintEvent(e);
    return;
  }
  QPainter p(this);
  PaintFlat(p);
}

void TCustomComboBox97::enterEvent(QEnterEvent* e) {
  if (!mouseInControl_ && isEnabled()) {
    mouseInControl_ = true;
    RedrawFlat();
  }
  TOwnerDrawComboBox::enterEvent(e);
}

void TCustomComboBox97::leaveEvent(QEvent* e) {
  if (mouseInControl_ && isEnabled()) {
    mouseInControl_ = false;
    RedrawFlat();
  }
  TOwnerDrawComboBox::leaveEvent(e);
}

void TCustomComboBox97::focusInEvent(QFocusEvent* e) {
  TOwnerDrawComboBox::focusInEvent(e);
  RedrawFlat();
}

void TCustomComboBox97::focusOutEvent(QFocusEvent* e) {
  TOwnerDrawComboBox::focusOutEvent(e);
  // Losing the focus also ends the hover state, so the box goes cold even with the mouse still
  // over it.
  mouseInControl_ = false;
  RedrawFlat();
}

void TCustomComboBox97::changeEvent(QEvent* e) {
  TOwnerDrawComboBox::changeEvent(e);
  if (e->type() != QEvent::EnabledChange) return;
  // isEnabled() is already the new state when this event arrives. With disabledParentColor_ set,
  // disabling a flat box saves its colours and takes the parent's, and enabling it puts them back.
  const bool restore = !disabledParentColor_ || (flat_ && isEnabled());
  if (disabledParentColor_ && flat_ && !isEnabled()) {
    savedColor_ = Color();
    savedParentColor_ = ParentColor();
    SetParentColor(true);
  } else if (restore) {
    // SetColor() clears the parent-colour flag, so the saved flag has to be restored after it.
    SetColor(savedColor_);
    SetParentColor(savedParentColor_);
  }
}

void TCustomComboBox97::keyPressEvent(QKeyEvent* e) {
  // Read before the base handles the key: that may step the selection and reach Change() at once,
  // which tests this flag.
  selecting_ = IsDroppedDown();
  TOwnerDrawComboBox::keyPressEvent(e);
}

void TCustomComboBox97::Change() {
  if (selecting_) TOwnerDrawComboBox::Change();
}

void TCustomComboBox97::DropDown() {
  // Set first, so an OnDropDown handler already sees Selecting() as true.
  selecting_ = true;
  TOwnerDrawComboBox::DropDown();
}

void TCustomComboBox97::mousePressEvent(QMouseEvent* e) {
  if (IsDroppedDown()) {
    buttonState_ |= kPressed | kTracking;
    update();
  }
  TOwnerDrawComboBox::mousePressEvent(e);
}

// Lets a pressed button come up once the mouse leaves its rectangle. Moving back does not press it
// again; that takes a new press.
void TCustomComboBox97::TrackButton(QPoint p) {
  if (!(buttonState_ & kTracking)) return;
  if ((buttonState_ & kPressed) && !FlatButtonRect().contains(p)) {
    buttonState_ &= ~kPressed;
    RedrawFlat();
  }
}

void TCustomComboBox97::mouseMoveEvent(QMouseEvent* e) {
  TrackButton(e->position().toPoint());
  TOwnerDrawComboBox::mouseMoveEvent(e);
}

void TCustomComboBox97::mouseReleaseEvent(QMouseEvent* e) {
  // A point above the client area is outside the button whatever its width, so this clears the
  // pressed bit.
  TrackButton(QPoint(-1, -1));
  TOwnerDrawComboBox::mouseReleaseEvent(e);
}
