// Renders a grid with a selected range, a column sized by the mouse and the open editor (shot
// "grid-input-demo"), then a pointing frame (shot "grid-pointing-demo"); see tests/support/Shots.h.
#include "GridInputSupport.h"
#include "support/Shots.h"

#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <gtest/gtest.h>

namespace {

class PaintedGrid : public RecordingGrid {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::white);
    TGridViewInfo info;
    CalcViewInfo(info);
    p.setFont(font());
    for (int r = 0; r <= info.Vert.LastVisibleCell; ++r) {
      if (r >= FixedRows() && r < info.Vert.FirstGridCell) continue;
      for (int c = 0; c <= info.Horz.LastVisibleCell; ++c) {
        if (c >= FixedCols() && c < info.Horz.FirstGridCell) continue;
        TPixelRect px = GridRectToPixels({c, r, c, r}, false, info);
        if (c == 0) px.Right = px.Left + ColPixelWidth(0);
        if (r == 0) px.Bottom = px.Top + RowPixelHeight(0);
        if (px.IsEmpty()) continue;
        const QRect q(px.Left, px.Top, px.Right - px.Left, px.Bottom - px.Top);
        const bool fixed = c < FixedCols() || r < FixedRows();
        p.fillRect(q, fixed ? QColor(0xF0, 0xF0, 0xF0) : QColor(Qt::white));
        p.setPen(QColor(0xC0, 0xC0, 0xC0));
        p.drawLine(q.topRight(), q.bottomRight());
        p.drawLine(q.bottomLeft(), q.bottomRight());
        p.setPen(Qt::black);
        QString t;
        if (r == 1 && c >= FixedCols()) t = QString(QChar('A' + c - FixedCols()));
        if (c == 1 && r >= FixedRows()) t = QString::number(r - FixedRows() + 1);
        if (!fixed) t = vela::SjisToQString(GetEditText(c, r));
        if (!t.isEmpty()) p.drawText(q.adjusted(3, 0, -3, 0), (fixed ? Qt::AlignCenter : Qt::AlignLeft) | Qt::AlignVCenter, t);
      }
    }
    PaintOverlays(p);
  }
};

TEST(ExtGridInputDemo, SelectedRangeSizedColumnAndOpenEditor) {
  PaintedGrid g;
  g.setFont(QFont(QStringLiteral("IPAGothic"), 9));
  ShowGrid(g, 560, 300);
  g.Texts[{4, 3}] = vela::SjisFromUtf8("単価");
  g.Texts[{4, 4}] = "1200";
  g.Texts[{5, 4}] = "3";
  // Column 4 widened by dragging its header line 50 pixels.
  const int line = ColX(5);
  Press(g, {line, 30});
  Move(g, {line + 50, 30});
  Release(g, {line + 50, 30});
  EXPECT_EQ(g.ColPixelWidth(4), kW + 50);
  // A range dragged from (4,4) to (5,6), then the editor typed open on the current cell.
  Press(g, CellPt(4, 4));
  Move(g, {ColX(6) + 20, RowY(6) + 10});
  Release(g, {ColX(6) + 20, RowY(6) + 10});
  EXPECT_EQ(g.GetSelection(), (TGridRect{4, 4, 5, 6}));
  Key(Qt::Key_F2);
  Type("5");
  ASSERT_TRUE(g.InplaceEditor()->isVisible());
  QApplication::processEvents();
  const QImage shot = g.grab().toImage();
  testsupport::SaveShot(shot, "grid-input-demo");
  // The thick frame inverts the white cells around the range: black pixels 2 px outside it.
  const TPixelRect px = g.GridRectToPixels(g.GetSelection());
  EXPECT_EQ(QColor(shot.pixel(px.Right, (px.Top + px.Bottom) / 2)).lightness(), 0);
  EXPECT_EQ(QColor(shot.pixel(px.Right - 3, (px.Top + px.Bottom) / 2)).lightness(), 255);
  // The editor covers its cell less one pixel at the right and the bottom.
  const TPixelRect cell = g.GridRectToPixels(g.CurrentCell());
  const QRect editor(cell.Left, cell.Top, cell.Right - cell.Left - 1, cell.Bottom - cell.Top - 1);
  EXPECT_EQ(g.InplaceEditor()->geometry(), editor);

  // Pointing: a one-pixel frame on the referred cells' own edges, the editor stays on its cell.
  g.SetPointingMode(1);
  ASSERT_EQ(g.PointingMode(), 1);
  Key(Qt::Key_Down);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  QApplication::processEvents();
  const QImage pointing = g.grab().toImage();
  testsupport::SaveShot(pointing, "grid-pointing-demo");
  EXPECT_EQ(g.GetSelection(), (TGridRect{4, 5, 5, 5}));
  const TPixelRect ref = g.GridRectToPixels(g.GetSelection());
  const int midY = (ref.Top + ref.Bottom) / 2, midX = (ref.Left + ref.Right) / 2;
  EXPECT_EQ(QColor(pointing.pixel(ref.Left, midY)).lightness(), 0);
  EXPECT_EQ(QColor(pointing.pixel(midX, ref.Top)).lightness(), 0);
  EXPECT_EQ(QColor(pointing.pixel(ref.Left + 2, midY)).lightness(), 255);
  EXPECT_EQ(QColor(pointing.pixel(ref.Left - 2, midY)).lightness(), 255);  // no thick frame
  EXPECT_TRUE(g.InplaceEditor()->isVisible());
  EXPECT_EQ(g.InplaceEditor()->geometry(), editor);
}

}  // namespace
