// The panelled status bar and the progress bar over one of its panels.
#include "controls/StatusProgressBar.h"

#include "platform/Sjis.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

// The bar paints its own panels, and the progress bar lays itself over one of them as a child
// widget. Both take their rectangles from PanelBounds, so the overlay matches the painted frame.
// An event filter on the bar repeats the placement when it resizes.
TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(false);
  connect(this, &QStatusBar::messageChanged, this, [this] { update(); });
}

void TStatusBar::SetPanels(std::vector<TPanel> panels) {
  panels_ = std::move(panels);
  update();
}

void TStatusBar::SetPanelWidths(const std::vector<int>& widths) {
  // Panels that remain keep their texts; added ones start with default values.
  panels_.resize(widths.size());
  for (std::size_t i = 0; i < widths.size(); ++i) panels_[i].Width = widths[i];
  update();
}

void TStatusBar::SetPanelText(int i, std::string text) {
  if (i < 0 || i >= PanelCount()) return;
  panels_[static_cast<std::size_t>(i)].Text = std::move(text);
  update();
}

QSize TStatusBar::sizeHint() const { return {200, fontMetrics().height() + 8}; }

void TStatusBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  for (int i = 0; i < PanelCount(); ++i) {
    const QRect r = TStatusProgressBar::PanelBounds(*this, i);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(palette().color(QPalette::WindowText));
    // A temporary message replaces the first panel's text only while shown; the stored text is
    // untouched.
    const QString text = (i == 0 && !currentMessage().isEmpty())
                             ? currentMessage()
                             : vela::SjisToQString(panels_[static_cast<std::size_t>(i)].Text);
    p.drawText(r.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
  }
}

TStatusProgressBar::TStatusProgressBar(QWidget* parent) : QProgressBar(parent), form_(parent) {
  setTextVisible(false);
}

// Later panels start 2 pixels on and are 2 narrower; the last takes the remaining width. Widths
// 100 and 50 in a 300-pixel bar with three panels give x 0, 102, 152 and widths 100, 48, 148.
QRect TStatusProgressBar::PanelBounds(const TStatusBar& s, int i) {
  int left = 0;
  if (i > 0) {
    left = 2;
    for (int k = 0; k < i && k < s.PanelCount(); ++k) left += s.Panel(k).Width;
  }
  int width;
  if (i >= s.PanelCount() - 1)
    width = s.width() - left;
  else
    width = s.Panel(i).Width - (i == 0 ? 0 : 2);
  return {left, 2, width, s.height() - 2};
}

void TStatusProgressBar::PlaceOver(int index) {
  if (!statusBar_) {
    if (parentWidget() != form_.data()) {
      const QRect keep = geometry();
      // Changing the parent hides a widget, so its state is restored afterwards. isHidden tells an
      // explicit hide from a parent merely not shown yet.
      const bool shown = !isHidden();
      setParent(form_);
      setGeometry(keep);
      setVisible(shown);
    }
    return;
  }
  if (parentWidget() != statusBar_.data()) {
    const bool shown = !isHidden();
    setParent(statusBar_);
    setVisible(shown);
  }
  setGeometry(PanelBounds(*statusBar_, index));
}

void TStatusProgressBar::SetStatusBar(TStatusBar* bar) {
  if (bar == statusBar_.data()) return;
  if (statusBar_) statusBar_->removeEventFilter(this);
  statusBar_ = bar;
  // The last panel follows the bar's width.
  if (bar) bar->installEventFilter(this);
  // While loading, an index set before the bar is kept; later, a new bar starts at its first
  // panel.
  if (!loading_) panelIndex_ = 0;
  PlaceOver(panelIndex_);
}

// Without a bar the index is only remembered, for use when loading ends.
void TStatusProgressBar::SetPanelIndex(int index) {
  PlaceOver(index);
  panelIndex_ = index;
}

void TStatusProgressBar::EndLoading() {
  loading_ = false;
  PlaceOver(panelIndex_);
}

bool TStatusProgressBar::eventFilter(QObject* watched, QEvent* event) {
  // The type first: a bar being destroyed still sends events, and is no TStatusBar by then.
  if (event->type() == QEvent::Resize && watched == statusBar_.data()) PlaceOver(panelIndex_);
  // The resize is passed on, so the bar still handles it itself.
  return QProgressBar::eventFilter(watched, event);
}
