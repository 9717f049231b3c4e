// What a shown sheet repaints: after scrolling by one record only the band that came into view;
// after a move of the current cell the cells and the headers whose look changed.
#include "sheet/SSheet.h"

#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class RegionSheet : public TSpreadSheet {
 public:
  QRegion Painted;

 protected:
  void paintEvent(QPaintEvent* event) override {
    Painted += event->region();
    TSpreadSheet::paintEvent(event);
  }
};

TEST(SheetPaintRegion, OneRecordDownPaintsOnlyTheNewRecordBand) {
  RegionSheet s;
  s.SetBorderStyle(TBorderStyle::bsNone);
  s.SetRowCount(200);
  s.resize(500, 400);
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  for (int r = 3; r < 40; ++r) s.SetCellValue(r, 3, r);
  // The selection far below the view, so no frame travels with the contents.
  s.SetCurrentCell(4, 150, false, true);
  QApplication::processEvents();
  s.Painted = QRegion();
  s.ScrollTo(3, 4);
  QApplication::processEvents();
  TGridViewInfo info;
  s.CalcViewInfo(info);
  const int h = s.RowPixelHeight(3);
  const QRect band(info.Horz.FixedStart, info.Vert.Limit - h, info.Horz.ClientExtent - info.Horz.FixedStart, h);
  ASSERT_FALSE(s.Painted.isEmpty());
  EXPECT_TRUE(QRegion(band).contains(s.Painted.boundingRect()) || s.Painted.subtracted(band).isEmpty())
      << s.Painted.boundingRect().y() << "+" << s.Painted.boundingRect().height() << " band " << band.y() << "+"
      << band.height();
  EXPECT_LE(s.Painted.boundingRect().height(), h);
}

TEST(SheetPaintRegion, AMovedCellRepaintsTheHeadersOfBothRows) {
  RegionSheet s;
  s.SetBorderStyle(TBorderStyle::bsNone);
  s.resize(500, 400);
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  s.SetCurrentCell(4, 5, true, true);
  QApplication::processEvents();
  s.Painted = QRegion();
  s.SetCurrentCell(4, 8, true, true);
  QApplication::processEvents();
  const auto guide = [&s](int row) {
    const TPixelRect r = s.GridRectToPixels({4, row, 4, row}, false);
    return QPoint(5, (r.Top + r.Bottom) / 2);
  };
  EXPECT_TRUE(s.Painted.contains(guide(5)));
  EXPECT_TRUE(s.Painted.contains(guide(8)));
  EXPECT_FALSE(s.Painted.contains(guide(6)));
  // The column headers kept their look.
  EXPECT_FALSE(s.Painted.contains(QPoint(s.GridRectToPixels({4, 3, 4, 3}, false).Left + 5, 5)));
}

}  // namespace
