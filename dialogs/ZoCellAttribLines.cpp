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

// The line across each end of a position, and the side it runs to from there (+1 down or
// right, -1 up or left, 0 both ways: a T).
struct TEndNeighbour {
  int Position;
  int Side;
};
struct TEnds {
  TEndNeighbour From, To;
};

TEnds EndsOf(int position) {
  switch (position) {
    case lpTop: return {{lpLeft, 1}, {lpRight, 1}};
    case lpBottom: return {{lpLeft, -1}, {lpRight, -1}};
    case lpLeft: return {{lpTop, 1}, {lpBottom, 1}};
    case lpRight: return {{lpTop, -1}, {lpBottom, -1}};
    case lpInnerHorz: return {{lpLeft, 0}, {lpRight, 0}};
    default: return {{lpTop, 0}, {lpBottom, 0}};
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
    case 138: {
      stroke(QPen(Qt::white, 1), 0);
      // Where a double line crosses the end, the stroke on the side that line runs to stops at
      // its near stroke and the other reaches its far stroke, so that the corner joins.
      const TEnds ends = EndsOf(position);
      for (int offset : {-1, 1}) {
        p.setPen(QPen(colour, 1));
        const QPoint d = horizontal ? QPoint(0, offset) : QPoint(offset, 0);
        const QPoint along = horizontal ? QPoint(1, 0) : QPoint(0, 1);
        auto end = [&](const TEndNeighbour& n, int dir) {
          if (Line(n.Position).Code != 138) return 0;
          const bool inner = n.Side == 0 || n.Side == offset;
          return inner ? dir : -dir;
        };
        p.drawLine(s.From + d + along * end(ends.From, 1), s.Mid + d);
        p.drawLine(s.Mid + d, s.To + d + along * end(ends.To, -1));
      }
      break;
    }
    default: {
      const int width = line.Code == 38 ? 3 : line.Code == 58 ? 5 : 1;
      QPen pen(colour, width);
      pen.setCapStyle(Qt::SquareCap);
      stroke(pen, 0);
      break;
    }
  }
}
