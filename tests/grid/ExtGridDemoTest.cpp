// Renders grids with a debug paint of their cell rectangles: fixed cells, a frozen pane and a
// scrolled view, side by side (shot "grid-demo", see tests/support/Shots.h).
#include "grid/ExtGrid.h"
#include "support/Shots.h"

#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <gtest/gtest.h>

namespace {

// These are opaque ARGB values, and pixel() on an RGB32 image reports full alpha, so the
// expectations can compare them directly.
constexpr QRgb kFixed = 0xFFD0D0D0;
constexpr QRgb kFrozen = 0xFFCCE5FF;
constexpr QRgb kData = 0xFFFFFFFF;

class DebugGrid : public TExtGrid {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), QColor(0xFF808080));
    TGridViewInfo info;
    CalcViewInfo(info);
    const auto cells = [](const TGridAxisInfo& ax) {
      std::vector<int> v;
      // FrozenEnd is exclusive while LastVisibleCell is inclusive, hence the different loop tests.
      // A FrozenStart of 0 means no frozen pane, so the middle loop then adds nothing.
      for (int i = 0; i < ax.FixedCellCount; ++i) v.push_back(i);
      for (int i = ax.FrozenStart; i < ax.FrozenEnd && ax.FrozenStart > 0; ++i) v.push_back(i);
      for (int i = ax.FirstGridCell; i <= ax.LastVisibleCell && i < ax.CellCount; ++i) v.push_back(i);
      return v;
    };
    for (int r : cells(info.Vert))
      for (int c : cells(info.Horz)) {
        // Index 0 stands for a whole row or column, so {0,0,0,0} would not give the corner cell's
        // own rectangle. The corner keeps the grey background.
        if (c == 0 && r == 0) continue;
        TPixelRect px = GridRectToPixels({c, r, c, r}, false, info);
        if (px.IsEmpty()) continue;
        // A rectangle at column 0 or row 0 spans the whole row or column.
        if (c == 0) px.Right = px.Left + ColPixelWidth(0);
        if (r == 0) px.Bottom = px.Top + RowPixelHeight(0);
        const QRect q(px.Left, px.Top, px.Right - px.Left, px.Bottom - px.Top);
        const bool fixed = c < FixedCols() || r < FixedRows();
        const bool frozen = (c >= info.Horz.FrozenStart && c < info.Horz.FrozenEnd && info.Horz.FrozenStart > 0) ||
                            (r >= info.Vert.FrozenStart && r < info.Vert.FrozenEnd && info.Vert.FrozenStart > 0);
        // The fixed test comes first, so a fixed cell beside a frozen row or column keeps the
        // fixed colour.
        p.fillRect(q, QColor(fixed ? kFixed : frozen ? kFrozen : kData));
        p.setPen(QColor(0xFF404040));
        // drawRect strokes one pixel beyond the right and bottom of its QRect, so the shrunken
        // rectangle keeps the outline inside the cell.
        p.drawRect(q.adjusted(0, 0, -1, -1));
        p.setFont(QFont(QString(), 7));
        p.drawText(q, Qt::AlignCenter, QStringLiteral("%1,%2").arg(c).arg(r));
      }
    p.setPen(QPen(Qt::red, 1));
    p.drawLine(info.Horz.FrozenBoundary, 0, info.Horz.FrozenBoundary, info.Vert.ClientExtent);
    p.drawLine(0, info.Vert.FrozenBoundary, info.Horz.ClientExtent, info.Vert.FrozenBoundary);
  }
};

QImage Render(DebugGrid& g) { return g.grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST(ExtGridDemo, RendersFixedCellsFrozenPaneAndScrolledView) {
  const auto make = [](DebugGrid& g) {
    g.SetBorderStyle(TBorderStyle::bsNone);
    g.resize(480, 300);
    g.SetColGuideDrawing(0);
    g.SetColSideDrawing(2);  // show the side column
    g.SetRowSideDrawing(2);
    g.UpdateScrollRange();
  };
  DebugGrid plain, frozen, scrolled;
  make(plain);
  make(frozen);
  make(scrolled);
  // The pane runs from the current top-left up to the cell given to FreezePanes, so this scroll
  // has to come before the freeze.
  frozen.ScrollTo(4, 5);
  frozen.FreezePanes(6, 7, true);  // columns 4..5 and records 5..6 stay
  frozen.ScrollMessage(true, TScrollCode::LineDown, 0);
  frozen.ScrollMessage(false, TScrollCode::PageDown, 0);
  scrolled.ScrollTo(10, 20);

  const QImage a = Render(plain), b = Render(frozen), c = Render(scrolled);
  QImage all(a.width() + b.width() + c.width() + 20, std::max({a.height(), b.height(), c.height()}),
             QImage::Format_RGB32);
  all.fill(Qt::black);
  {
    // The block ends the painter before the image is saved.
    QPainter p(&all);
    p.drawImage(0, 0, a);
    p.drawImage(a.width() + 10, 0, b);
    p.drawImage(a.width() + b.width() + 20, 0, c);
  }
  testsupport::SaveShot(all, "grid-demo");

  // The command column (38 px after the 38 px guide) is a fixed cell; the first data cell is not.
  EXPECT_EQ(a.pixel(50, 60), kFixed);
  TGridViewInfo info;
  frozen.CalcViewInfo(info);
  // The sum is 296: guide, command and shown side column, then two frozen columns of 2000 * 96 /
  // 2540 = 75.6 pixels, rounded to 76.
  EXPECT_EQ(info.Horz.FrozenBoundary, 38 + 38 + 68 + 2 * 76);
  // Sampling five pixels inside the cell avoids its outline and the red boundary line.
  EXPECT_EQ(b.pixel(info.Horz.FixedBoundary + 5, info.Vert.FrozenBoundary + 5), kFrozen);
  EXPECT_EQ(b.pixel(info.Horz.FrozenBoundary + 5, info.Vert.FrozenBoundary + 5), kData);
  EXPECT_EQ(frozen.CellAtPoint(info.Horz.FrozenBoundary + 5, info.Vert.FrozenBoundary + 5),
            (TGridRect{frozen.TopLeft().X, frozen.TopLeft().Y, frozen.TopLeft().X, frozen.TopLeft().Y}));
  // The boundaries were computed for the frozen grid. They fit here too because make() gives both
  // grids the same fixed cells.
  EXPECT_EQ(scrolled.CellAtPoint(info.Horz.FixedBoundary + 5, info.Vert.FixedBoundary + 5), (TGridRect{10, 20, 10, 20}));
}

}  // namespace
