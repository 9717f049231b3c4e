// The layout sheet as the designer shows it: where the bands end in the view, the rulers and
// band bars it paints, and no formula reference into separator rows or, while a header cell
// is typed, into the detail band.
#include "sheet/PaintSupport.h"
#include "support/Shots.h"
#include "support/TestSupport.h"

#include "controls/Colors.h"
#include "foundation/GridCtrl.h"
#include "foundation/LengthUnits.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "sheet/ReportSheet.h"
#include "sheet/SheetInplaceEdit.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ReportSheetView : public ::testing::Test {
 protected:
  ReportSheetView() {
    s.SetGridCtrl(&ctrl);
    SizeSheet(s, 700, 560);
    s.SetTracking(true);
    s.SetHeaderCount(2);
    s.SetDetailCount(2);
    s.SetFooterCount(1);
  }
  int Height(int row) const { return std::max(0, s.RowPixelHeight(row)); }
  int Sum(int from, int to) const {
    int h = 0;
    for (int r = from; r <= to; ++r) h += Height(r);
    return h;
  }
  TGridCtrl ctrl;
  TReportSheet s;
};

TEST_F(ReportSheetView, BandEndsFollowTheShownRowsAndStopAtTheBottom) {
  TGridViewInfo info;
  s.CalcViewInfo(info);
  const int top = info.Vert.FrozenBoundary;
  EXPECT_EQ(s.BandEnd(0), top + Sum(1, 9));
  EXPECT_EQ(s.BandEnd(1), s.BandEnd(0) + Sum(10, 19));  // with separator row 10
  EXPECT_EQ(s.BandEnd(2), s.BandEnd(1) + Sum(20, 29));
  EXPECT_GT(s.BandEnd(0), top);

  // A view that ends inside the detail band: it and the footer end at the bottom.
  SizeSheet(s, 700, top + Sum(1, 11) + 3);
  s.CalcViewInfo(info);
  EXPECT_EQ(s.BandEnd(0), top + Sum(1, 9));
  EXPECT_EQ(s.BandEnd(1), info.Vert.Limit);
  EXPECT_EQ(s.BandEnd(2), info.Vert.Limit);
}

TEST_F(ReportSheetView, PaintsRulersWithHalfCentimetreTicksAndRaisedBandBars) {
  QImage img(s.width(), s.height(), QImage::Format_RGB32);
  img.fill(Qt::black);
  {
    QPainter p(&img);
    s.PaintDesigner(p, QRegion(img.rect()));
  }
  TGridViewInfo info;
  s.CalcViewInfo(info);
  const int dpi = s.ZoomedPixelsPerInchX();
  const TColor grey = 0x808080, white = 0xFFFFFF;
  // The column ruler in the top margin: a tick every 0.5 cm from the first column, 5 pixels
  // on even ticks and 3 on odd ones, engraved grey with white after it.
  const int x0 = info.Horz.FrozenBoundary;
  for (int k = 1; k <= 4; ++k) {
    const int x = x0 + MmmToPixel(500 * k, dpi);
    EXPECT_EQ(PixelColor(img, x, 7), grey) << k;
    EXPECT_EQ(PixelColor(img, x + 1, 7), white) << k;
    EXPECT_EQ(PixelColor(img, x, 3), k % 2 == 0 ? grey : white) << k;
  }
  // The header's ruler in the left margin starts at row 1, the detail band's at row 11.
  const int y1 = info.Vert.FrozenBoundary;
  const int y11 = y1 + Sum(1, 10);
  for (int y : {y1, y11}) {
    EXPECT_EQ(PixelColor(img, 8, y), grey) << y;
    EXPECT_EQ(PixelColor(img, 4, y), grey) << y;  // tick 0 is a long one
    EXPECT_EQ(PixelColor(img, 8, y + 1), white) << y;
  }
  EXPECT_EQ(PixelColor(img, 8, y1 + MmmToPixel(500, dpi)), grey);
  EXPECT_EQ(PixelColor(img, 4, y1 + MmmToPixel(500, dpi)), white);  // a short one
  // Separator row 10: a raised bar, light above, dark below.
  const int bar = y1 + Sum(1, 9);
  const int mid = info.Horz.FrozenBoundary + 40;
  EXPECT_EQ(PixelColor(img, mid, bar), white);
  EXPECT_EQ(PixelColor(img, mid, bar + Height(10) - 1), grey);
  EXPECT_EQ(PixelColor(img, mid, bar + Height(10) / 2), FromQColor(ToQColor(clBtnFace)));
  testsupport::SaveShot(img, "layout-sheet-rulers");
}

TEST_F(ReportSheetView, NoReferenceCellInSeparatorRowsNorInTheDetailBandWhileTyping) {
  TGridRect cover;
  TPoint cell;
  s.GetReferenceCell(10, 2, {2, 10, 2, 10}, cover, cell);
  EXPECT_EQ(cell, (TPoint{-1, -1}));
  s.GetReferenceCell(11, 2, {2, 11, 2, 11}, cover, cell);
  EXPECT_EQ(cell, (TPoint{2, 11}));  // no editor open

  vela::ScriptedMessages messages;
  s.show();
  s.activateWindow();
  (void)QTest::qWaitForWindowActive(&s);
  s.setFocus();
  s.SetCurrentCell(1, 1, true, true);
  QApplication::processEvents();
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("="));
  QApplication::processEvents();
  ASSERT_TRUE(s.EditorMode());
  const auto editorText = [this] { return vela::SjisToUtf8(s.InplaceEditor()->SjisText()); };
  const auto point = [this](int col, int row) {
    QTest::mouseClick(s.viewport(), Qt::LeftButton, Qt::NoModifier, CellPixels(s, col, row).center());
    QApplication::processEvents();
  };
  point(2, 21);
  EXPECT_EQ(s.PointingMode(), 1);
  EXPECT_EQ(editorText(), "=B21");  // a footer cell may be named
  point(2, 11);
  EXPECT_EQ(editorText(), "=");  // a detail cell may not
  s.GetReferenceCell(11, 2, {2, 11, 2, 11}, cover, cell);
  EXPECT_EQ(cell, (TPoint{-1, -1}));
  point(3, 2);
  EXPECT_EQ(editorText(), "=C2");
  EXPECT_TRUE(messages.Shown().empty());
}

}  // namespace
