// Scrolling moves the window contents and repaints only what it uncovered: what the screen
// shows after a scroll equals a full repaint of the new view.
#include "GridTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// Paints every cell in a colour of its own, so a cell drawn at the wrong place shows.
class ColourGrid : public TExtGrid {
 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(viewport());
    p.setClipRegion(event->region());
    p.fillRect(viewport()->rect(), Qt::black);
    TGridViewInfo info;
    CalcViewInfo(info);
    const auto cells = [](const TGridAxisInfo& ax) {
      std::vector<int> v;
      for (int i = 1; i < ax.FixedCellCount; ++i) v.push_back(i);
      for (int i = ax.FrozenStart; i < ax.FrozenEnd && ax.FrozenStart > 0; ++i) v.push_back(i);
      for (int i = ax.FirstGridCell; i <= ax.LastVisibleCell && i < ax.CellCount; ++i) v.push_back(i);
      return v;
    };
    for (int r : cells(info.Vert))
      for (int c : cells(info.Horz)) {
        const TPixelRect px = GridRectToPixels({c, r, c, r}, false, info);
        if (px.IsEmpty()) continue;
        p.fillRect(QRect(px.Left, px.Top, px.Right - px.Left, px.Bottom - px.Top),
                   QColor::fromHsv((c * 37 + r * 91) % 360, 160 + (r % 4) * 20, 150 + (c % 5) * 20));
      }
  }
};

QImage Screen(QWidget& w) {
  QApplication::processEvents();
  return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

struct BlitCase {
  int freezeCol, freezeRecord;  // 0: no freeze
  int col, record;              // the new top-left
};

class Blit : public ::testing::TestWithParam<BlitCase> {};

TEST_P(Blit, ScrolledContentsEqualAFullRepaint) {
  const BlitCase c = GetParam();
  ColourGrid g;
  g.SetBorderStyle(TBorderStyle::bsNone);
  g.SetColSideDrawing(2);
  g.SetRowSideDrawing(2);
  g.resize(500, 400);
  g.show();
  QApplication::processEvents();
  if (c.freezeCol || c.freezeRecord) {
    g.ScrollTo(5, 6);
    g.FreezePanes(c.freezeCol, c.freezeRecord, true);
  }
  (void)Screen(g);
  const int blits = g.BlitCount();
  g.ScrollTo(c.col, c.record);
  ASSERT_EQ(g.BlitCount(), blits + 1);  // the short jump scrolled the contents
  const QImage scrolled = Screen(g);
  g.viewport()->repaint();
  const QImage repainted = Screen(g);
  ASSERT_FALSE(scrolled.isNull());
  EXPECT_TRUE(scrolled == repainted);
}

INSTANTIATE_TEST_SUITE_P(Jumps, Blit,
                         ::testing::Values(BlitCase{0, 0, 4, 3}, BlitCase{0, 0, 3, 5}, BlitCase{0, 0, 5, 6},
                                           BlitCase{8, 0, 9, 6}, BlitCase{0, 9, 5, 11}, BlitCase{8, 9, 9, 10}));

}  // namespace
