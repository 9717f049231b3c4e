// The designer's picture of the layout sheet: rulers in the grid margins (0.5 cm ticks along
// the columns and down each band), the separator rows as raised bars, the corner box; the
// band ends the view computes; and no formula reference into separator rows, nor into the
// detail band while a cell is being typed.
#include "sheet/ReportSheet.h"

#include "controls/Colors.h"
#include "foundation/LengthUnits.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kRulerWidth = 9;
constexpr int kTickMmm = 500;  // 0.5 cm
const QColor kFrameGrey(0x60, 0x60, 0x60);
const QColor kEdgeGrey(0x80, 0x80, 0x80);

// A ruler with 3-D edges; ticks engraved as a grey line and a white pair after it, from the
// origin on, every other one longer.
void PaintRuler(QPainter& p, const QRect& r, bool vertical, int origin, int dpi, const QColor& face) {
  if (r.isEmpty()) return;
  p.fillRect(r, Qt::white);
  p.setPen(kEdgeGrey);
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(face.darker(160));
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
  const int end = vertical ? r.bottom() : r.right();
  for (int k = 0;; ++k) {
    const int at = origin + MmmToPixel(kTickMmm * k, dpi);
    if (at > end) break;
    if (at < (vertical ? r.top() : r.left())) continue;
    const int len = k % 2 == 0 ? 5 : 3;
    if (vertical) {
      p.fillRect(QRect(r.right() - len, at, len, 1), kEdgeGrey);
      p.fillRect(QRect(r.right() - len, at + 1, len, 2), Qt::white);
    } else {
      p.fillRect(QRect(at, r.bottom() - len, 1, len), kEdgeGrey);
      p.fillRect(QRect(at + 1, r.bottom() - len, 2, len), Qt::white);
    }
  }
}

}  // namespace

void TReportSheet::CalcViewInfoFor(TGridViewInfo& AInfo, int ALimitWidth, int ALimitHeight, int AClientWidth,
                                   int AClientHeight) const {
  TSpreadSheet::CalcViewInfoFor(AInfo, ALimitWidth, ALimitHeight, AClientWidth, AClientHeight);
  const TGridAxisInfo& v = AInfo.Vert;
  const int limit = v.Limit;
  int pos = v.FrozenBoundary;
  int band = 0;
  bandEnds_[0] = bandEnds_[1] = bandEnds_[2] = pos;
  for (int r = std::max(v.FirstGridCell, FixedRows()); r < RowCount(); ++r) {
    // A separator row begins the next band where the one before ended.
    const int b = std::min(2, LayoutBandOf(r));
    for (; band < b; ++band) bandEnds_[band + 1] = bandEnds_[band];
    const int h = RowPixelHeight(r);
    if (h <= 0) continue;
    pos += h;
    if (pos >= limit) {
      for (int k = band; k < 3; ++k) bandEnds_[k] = limit;
      return;
    }
    bandEnds_[band] = pos;
  }
  for (; band < 2; ++band) bandEnds_[band + 1] = bandEnds_[band];
}

int TReportSheet::RowTop(const TGridViewInfo& info, int row) const {
  int y = info.Vert.FrozenBoundary;
  const int first = info.Vert.FirstGridCell;
  for (int r = first; r < row; ++r) y += std::max(0, RowPixelHeight(r));
  for (int r = row; r < first; ++r) y -= std::max(0, RowPixelHeight(r));
  return y;
}

void TReportSheet::PaintDesigner(QPainter& canvas, const QRegion& clip) {
  Paint(canvas, clip);
  if (!OnScreen() || clip.isEmpty()) return;
  TGridViewInfo info;
  CalcViewInfo(info);
  const TGridAxisInfo& h = info.Horz;
  const TGridAxisInfo& v = info.Vert;
  const QColor face = ToQColor(clBtnFace);
  canvas.save();
  canvas.setClipRegion(clip);
  // The fixed corner.
  const QRect corner(h.FixedStart, v.FixedStart, h.FixedBoundary - h.FixedStart, v.FixedBoundary - v.FixedStart);
  if (!corner.isEmpty()) {
    canvas.fillRect(corner, face);
    canvas.setPen(kFrameGrey);
    canvas.drawRect(corner.adjusted(0, 0, -1, -1));
  }
  // The separator rows as raised bars.
  for (int row = 10; row < std::min(RowCount(), kLayoutRowCount); row += 10) {
    const int height = RowPixelHeight(row);
    const int top = RowTop(info, row);
    if (height <= 1 || top + height <= v.FrozenBoundary || top >= v.GridBoundary) continue;
    const QRect bar(h.FixedStart, top, h.GridBoundary - h.FixedStart, height);
    canvas.fillRect(bar, face);
    canvas.setPen(Qt::white);
    canvas.drawLine(bar.topLeft(), bar.topRight());
    canvas.drawLine(bar.topLeft(), bar.bottomLeft());
    canvas.setPen(kEdgeGrey);
    canvas.drawLine(bar.bottomLeft(), bar.bottomRight());
    canvas.drawLine(bar.topRight(), bar.bottomRight());
  }
  // The column ruler from the first data column, in the top margin.
  int colOrigin = h.FrozenBoundary;
  for (int c = FixedCols(); c < h.FirstGridCell; ++c) colOrigin -= std::max(0, ColPixelWidth(c));
  const int rulerTop = std::max(0, v.FixedStart - kRulerWidth - 1);
  PaintRuler(canvas, QRect(h.FixedBoundary, rulerTop, h.GridBoundary - h.FixedBoundary, kRulerWidth), false,
             colOrigin, ZoomedPixelsPerInchX(), face);
  // A ruler down each band from its first row, in the left margin.
  const int rulerLeft = std::max(0, h.FixedStart - kRulerWidth - 1);
  for (int band = 0; band < 3; ++band) {
    const int first = band * 10 + 1;
    const int origin = RowTop(info, first);
    const int top = std::max(origin, v.FrozenBoundary);
    const int bottom = bandEnds_[band];
    if (bottom <= top) continue;
    PaintRuler(canvas, QRect(rulerLeft, top, kRulerWidth, bottom - top), true, origin, ZoomedPixelsPerInchY(), face);
  }
  canvas.restore();
}

void TReportSheet::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  PaintDesigner(p, event->region());
}

void TReportSheet::GetReferenceCell(int ARow, int ACol, const TGridRect& AClip, TGridRect& ACover,
                                    TPoint& ADataCell) {
  // A header or footer formula may not name a detail cell: those stand for level columns.
  const bool detail = TExtGrid::EditorMode() && AClip.Top < 20 && AClip.Bottom > 10;
  if ((ARow >= 0 && IsSeparatorRow(ARow)) || detail) {
    ACover = {};
    ADataCell = {-1, -1};
    return;
  }
  TSpreadSheet::GetReferenceCell(ARow, ACol, AClip, ACover, ADataCell);
}
