// The border preview of the cell properties dialog.
#include "controls/Colors.h"
#include "dialogs/ZoCellAttribForm.h"

#include <QMouseEvent>
#include <QPainter>

TLinesPaintBox::TLinesPaintBox(TZoCellAttribForm* form) : form_(form) {}

void TLinesPaintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  form_->DrawPreview(p, width(), height());
}

void TLinesPaintBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  form_->LinesPaintBoxMouseDown(pos.x(), pos.y());
}

namespace {

// The ends of one position's line, as two halves meeting in the middle.
struct TSegment {
  QPoint From, Mid, To;
};

TSegment SegmentOf(int position, int w, int h) {
  const int l = 6, t = 6, r = w - 7, b = h - 7, cx = w / 2, cy = h / 2;
  switch (position) {
    case lpTop: return {{l, t}, {cx, t}, {r, t}};
    case lpInnerHorz: return {{l, cy}, {cx, cy}, {r, cy}};
    case lpBottom: return {{l, b}, {cx, b}, {r, b}};
    case lpLeft: return {{l, t}, {l, cy}, {l, b}};
    case lpInnerVert: return {{cx, t}, {cx, cy}, {cx, b}};
    default: return {{r, t}, {r, cy}, {r, b}};
  }
}

void CornerMark(QPainter& p, int x, int y) {
  p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
  p.setBrush(Qt::NoBrush);
  p.drawRect(x, y, 5, 5);
}

}  // namespace

void TZoCellAttribForm::DrawPreview(QPainter& p, int w, int h) const {
  p.fillRect(0, 0, w, h, Qt::white);
  CornerMark(p, 0, 0);
  CornerMark(p, w - 6, 0);
  CornerMark(p, 0, h - 6);
  CornerMark(p, w - 6, h - 6);
  for (int i = 0; i < 6; ++i) DrawPreviewLine(p, i, w, h);
}

void TZoCellAttribForm::DrawPreviewLine(QPainter& p, int position, int w, int h) const {
  const TBorderLine& line = Line(position);
  if (line.Code == 0) return;
  const QColor colour = ToQColor(line.Color);
  const TSegment s = SegmentOf(position, w, h);
  const bool horizontal = s.From.y() == s.To.y();
  auto stroke = [&](QPen pen, int offset) {
    p.setPen(pen);
    const QPoint d = horizontal ? QPoint(0, offset) : QPoint(offset, 0);
    // Two halves, so that each end meets the neighbouring position's line.
    p.drawLine(s.From + d, s.Mid + d);
    p.drawLine(s.Mid + d, s.To + d);
  };
  switch (line.Code) {
    case 11:
    case 12: {
      QPen pen(colour, 1, Qt::CustomDashLine);
      const qreal dash = line.Code == 11 ? 1 : 4;
      pen.setDashPattern({dash, dash});
      p.setBackground(Qt::white);
      p.setBackgroundMode(Qt::OpaqueMode);
      stroke(pen, 0);
      p.setBackgroundMode(Qt::TransparentMode);
      break;
    }
    case 138:
      stroke(QPen(Qt::white, 1), 0);
      stroke(QPen(colour, 1), -1);
      stroke(QPen(colour, 1), 1);
      break;
    default: {
      const int width = line.Code == 38 ? 3 : line.Code == 58 ? 5 : 1;
      QPen pen(colour, width);
      pen.setCapStyle(Qt::SquareCap);
      stroke(pen, 0);
      break;
    }
  }
}
