// The dockable panels and their auto-hide strips.
#include "controls/DockPanels.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>

namespace {

// Lets a docked panel shrink to a narrow strip along its edge and come out again. The strip and
// the content share one stacked widget, made by SetContent; Collapse and ShowOut switch between
// them, exchange the title bar and fix or free the panel's size. autoHide_ is the mode and
// collapsed_ the present state, so a panel in the mode can still be out. Pointing at the strip
// brings the panel out, leaving it starts a timer, and HideIfLeft then collapses it unless the
// pointer or focus is inside.
constexpr int kStripExtent = 24;
constexpr int kLeaveDelayMs = 500;  // the pointer may cross a gap without the panel going

// Decides which size is fixed and restored: the width at the left or right edge, the height
// otherwise, also when there is no dock area.
bool Sideways(Qt::DockWidgetArea area) { return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea; }

// The strip an automatically hidden panel leaves along its edge: its caption, read along the
// edge; pointing at it or clicking it brings the panel out.
class TDockStrip : public QWidget {
 public:
  explicit TDockStrip(TResizeDockPanel* panel) : QWidget(panel), panel_(panel) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
  }
  QSize sizeHint() const override { return {kStripExtent, kStripExtent}; }
  QSize minimumSizeHint() const override { return {kStripExtent, kStripExtent}; }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Enter || e->type() == QEvent::MouseButtonPress) {
      panel_->ShowOut();
      // A press also gives the content the keyboard focus, which keeps the panel out after the
      // pointer has left; mere pointing does not.
      if (QWidget* content = panel_->Content(); content && e->type() == QEvent::MouseButtonPress)
        content->setFocus(Qt::MouseFocusReason);
      return true;
    }
    return QWidget::event(e);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    p.setPen(palette().mid().color());
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(palette().buttonText().color());
    const QString text = panel_->windowTitle().trimmed();
    if (height() > width()) {
      // The origin moves to the top right corner and the axes turn, so x runs down the strip and y
      // to the left. On a strip 24 wide and 300 high the text gets 284 by 24.
      p.translate(width(), 0);
      p.rotate(90);
      p.drawText(QRect(8, 0, height() - 16, width()), Qt::AlignLeft | Qt::AlignVCenter, text);
    } else {
      p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
  }

 private:
  TResizeDockPanel* panel_;
};

// The pin: upright while the panel stays, on its side while it hides automatically.
QIcon PaintPinIcon(bool pinned) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  if (!pinned) {
    // Turning about the top left corner would carry the pin out of the pixmap; the shift by 16
    // brings it back, with the needle pointing left.
    p.translate(16, 0);
    p.rotate(90);
  }
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(0xE0, 0xE0, 0xE0));
  p.drawRect(QRectF(5.5, 1.5, 5, 7));     // the head
  p.drawLine(QPointF(3, 8.5), QPointF(13, 8.5));  // its collar
  p.drawLine(QPointF(8, 9), QPointF(8, 15));      // the needle
  return QIcon(pm);
}

// Painted once for every panel.
const QIcon& PinIcon(bool pinned) {
  // Made at the first call and not at program start, since a QPixmap needs the application object
  // to exist.
  static const QIcon upright = PaintPinIcon(true);
  static const QIcon sideways = PaintPinIcon(false);
  return pinned ? upright : sideways;
}

}  // namespace

TResizeDockPanel::TResizeDockPanel(QWidget* parent) : QDockWidget(parent) {
  leave_.setSingleShot(true);
  leave_.setInterval(kLeaveDelayMs);
  QObject::connect(&leave_, &QTimer::timeout, this, [this] { HideIfLeft(); });
}

int TResizeDockPanel::UndockWidth() const { return undockWidth_ > 0 ? undockWidth_ : width(); }
int TResizeDockPanel::UndockHeight() const { return undockHeight_ > 0 ? undockHeight_ : height(); }

// show() and hide() come through here as well. isHidden() tells the state last asked for, so a
// repeated show or hide does not call the handler, and the handler still sees the old state.
void TResizeDockPanel::setVisible(bool visible) {
  if (visible == isHidden() && OnVisibleChanged) OnVisibleChanged(this);
  QDockWidget::setVisible(visible);
}

void TResizeDockPanel::FloatAt(QPoint point) {
  QPoint at = pos();
  if (point.x() > 0) at.setX(point.x());
  if (point.y() > 0) at.setY(point.y());
  // Taken before the panel floats, because an unset size falls back to the panel's present width
  // and height.
  const QSize size(UndockWidth(), UndockHeight());
  setFloating(true);
  move(at);
  resize(size);
}

void TResizeDockPanel::SetContent(QWidget* content) {
  content_ = content;
  if (!stack_) {
    stack_ = new QStackedWidget;
    strip_ = new TDockStrip(this);
    stack_->addWidget(strip_);
    setWidget(stack_);
  }
  stack_->addWidget(content);
  // A panel that is behind its strip stays there when it is given new content.
  stack_->setCurrentWidget(collapsed_ ? strip_ : content);
}

void TResizeDockPanel::BuildTitleBar() {
  title_ = new QWidget(this);
  auto* row = new QHBoxLayout(title_);
  row->setContentsMargins(4, 1, 1, 1);
  row->setSpacing(1);
  caption_ = new QLabel(windowTitle(), title_);
  row->addWidget(caption_, 1);
  pin_ = new QToolButton(title_);
  pin_->setAutoRaise(true);
  pin_->setCheckable(true);
  // Checked means pinned. It is set before toggled is connected, so building the bar does not run
  // SetAutoHide.
  pin_->setChecked(true);
  pin_->setIcon(PinIcon(true));
  pin_->setToolTip(QString::fromUtf8("自動的に隠す"));
  row->addWidget(pin_);
  auto* close = new QToolButton(title_);
  close->setAutoRaise(true);
  close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  // The features are read only here, so they must be set before the panel is first made pinnable.
  close->setVisible(features().testFlag(DockWidgetClosable));
  row->addWidget(close);
  QObject::connect(pin_, &QToolButton::toggled, this, [this](bool pinned) { SetAutoHide(!pinned); });
  // A closed panel comes back through the show commands, which leave a panel that hides
  // automatically alone: closing takes its pin in.
  QObject::connect(close, &QToolButton::clicked, this, [this] {
    SetAutoHide(false);
    hide();
  });
  QObject::connect(this, &QDockWidget::windowTitleChanged, caption_, &QLabel::setText);
  QObject::connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
    if (floating) SetAutoHide(false);  // a floating panel has no edge to hide behind
    pin_->setVisible(!floating);
  });
  setTitleBarWidget(title_);
}

void TResizeDockPanel::SetPinnable(bool on) {
  if (on == pinnable_) return;
  pinnable_ = on;
  if (on && !title_) BuildTitleBar();
  // Without a pin the user could not switch hiding off. The title bar itself is kept and only its
  // pin is hidden.
  if (!on) SetAutoHide(false);
  if (title_) pin_->setVisible(on && !isFloating());
}

Qt::DockWidgetArea TResizeDockPanel::Area() const {
  auto* main = qobject_cast<QMainWindow*>(parentWidget());
  return main ? main->dockWidgetArea(const_cast<TResizeDockPanel*>(this)) : Qt::NoDockWidgetArea;
}

void TResizeDockPanel::SetAutoHide(bool on) {
  // Switching on needs a pin; switching off is possible without one, which SetPinnable(false)
  // relies on.
  if (on && !pinnable_) return;
  if (on == autoHide_) return;
  autoHide_ = on;
  if (pin_) {
    // The button's toggled signal leads back to this method, so it is held while the button
    // follows the new state.
    const QSignalBlocker block(pin_);
    pin_->setChecked(!on);
    pin_->setIcon(PinIcon(!on));
  }
  if (on) {
    // Docked first, because Collapse needs the panel's edge to know which side to shrink.
    if (isFloating()) setFloating(false);
    Collapse();
  } else {
    leave_.stop();
    ShowOut();
  }
  if (OnAutoHideChanged) OnAutoHideChanged(this);
}

void TResizeDockPanel::Collapse() {
  if (collapsed_ || !stack_) return;
  const bool sideways = Sideways(Area());
  // Read before the size is fixed; ShowOut gives this extent back. A panel 240 wide shrinks to 24
  // and returns to 240.
  outExtent_ = sideways ? width() : height();
  // Keep the focus out of a panel that goes behind its strip.
  if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) {
    // HideIfLeft does not collapse a panel that holds the focus, but SetAutoHide can.
    if (auto* main = qobject_cast<QMainWindow*>(parentWidget()); main && main->centralWidget())
      main->centralWidget()->setFocus(Qt::OtherFocusReason);
  }
  collapsed_ = true;
  stack_->setCurrentWidget(strip_);
  if (title_) title_->hide();
  setTitleBarWidget(new QWidget(this));  // no title bar over the strip
  if (sideways) {
    setMinimumWidth(kStripExtent);
    setMaximumWidth(kStripExtent);
  } else {
    setMinimumHeight(kStripExtent);
    setMaximumHeight(kStripExtent);
  }
}

void TResizeDockPanel::ShowOut() {
  if (!collapsed_ || !stack_) return;
  collapsed_ = false;
  QWidget* placeholder = titleBarWidget();
  if (title_) {
    setTitleBarWidget(title_);
    title_->show();
  } else {
    setTitleBarWidget(nullptr);
  }
  if (placeholder && placeholder != title_) placeholder->deleteLater();
  stack_->setCurrentWidget(content_);
  // The limits from Collapse must go before resizeDocks, or the panel would be held at the strip's
  // extent.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  if (auto* main = qobject_cast<QMainWindow*>(parentWidget()); main && outExtent_ > kStripExtent) {
    const bool sideways = Sideways(Area());
    main->resizeDocks({this}, {outExtent_}, sideways ? Qt::Horizontal : Qt::Vertical);
  }
  raise();
}

// Asks for the pointer's real position, so it can be called at any time and not just after an
// Enter or Leave event.
bool TResizeDockPanel::HoldsPointerOrFocus() const {
  if (rect().contains(mapFromGlobal(QCursor::pos()))) return true;
  QWidget* focus = QApplication::focusWidget();
  return focus && isAncestorOf(focus);
}

void TResizeDockPanel::HideIfLeft() {
  if (!autoHide_ || collapsed_) return;
  if (HoldsPointerOrFocus()) {
    leave_.start();  // looked at again until both have gone
    return;
  }
  Collapse();
}

bool TResizeDockPanel::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::Enter:
      leave_.stop();
      break;
    case QEvent::Leave:
      // The timer runs only for a panel that hides automatically and is out; coming back in before
      // it ends stops it.
      if (autoHide_ && !collapsed_) leave_.start();
      break;
    default:
      break;
  }
  return QDockWidget::event(e);
}

TStaticDockPanel::TStaticDockPanel(QWidget* parent) : TResizeDockPanel(parent) { setFixedSize(size()); }

void TStaticDockPanel::SetPanelSize(QSize size) { setFixedSize(size); }
