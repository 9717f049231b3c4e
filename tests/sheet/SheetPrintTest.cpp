// Printing a sheet: the print range, pages per paper and orientation, the page walk across
// first, the print scale, wide columns, and whole runs into PDF files read back as text.
#include "sheet/PaintSupport.h"
#include "sheet/PrintSupport.h"
#include "support/TestSupport.h"

#include "foundation/GridCtrl.h"
#include "platform/Printer.h"
#include "platform/Sjis.h"

#include <QPrinter>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

using testsupport::SJ;

namespace {

// 30 used columns (3..32) and 100 used records (3..102) of default size.
class SheetPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    s.SetGridCtrl(&ctrl);
    SizeSheet(s, 640, 400);
    s.SetColCount(40);
    s.SetRowCount(120);
    for (int row = 3; row <= 102; ++row) s.SetCellValue(row, 3 + (row % 30), row);
    s.SetCellValue(3, 32, 1);
  }
  // (first column, first record) of every page, walking forward.
  std::vector<std::pair<int, int>> Walk() {
    std::vector<std::pair<int, int>> out;
    do out.emplace_back(s.PrintState().Page.Left, s.PrintState().Page.Top);
    while (s.NextPage());
    return out;
  }
  TGridCtrl ctrl;
  TSpreadSheet s;
};

struct TPaperCase {
  int Code;
  int Orientation;
  int ColsPerPage;
  int Across;
  int RecordsPerPage;
  int Down;
};

TEST_F(SheetPrint, PagesPerPaperAndOrientation) {
  // 20 mm columns and 6 mm records at 96 dpi inside 5 mm margins.
  const TPaperCase cases[] = {
      {9, 1, 9, 4, 47, 3},   // A4 portrait
      {9, 2, 14, 3, 32, 4},  // A4 landscape
      {8, 1, 14, 3, 67, 2},  // A3 portrait
      {8, 2, 20, 2, 47, 3},  // A3 landscape
  };
  for (const TPaperCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "paper " << c.Code << " orientation " << c.Orientation);
    ASSERT_TRUE(s.BeginPrint(vela::PaperMetrics(c.Code, c.Orientation, 96)));
    const auto& p = s.PrintState();
    EXPECT_EQ(p.Range, (TGridRect{3, 3, 32, 102}));
    EXPECT_EQ(p.PagesAcross, c.Across);
    EXPECT_EQ(p.PagesDown, c.Down);
    EXPECT_EQ(s.PageCount(), c.Across * c.Down);
    EXPECT_EQ(p.Page.Right - p.Page.Left + 1, c.ColsPerPage);
    EXPECT_EQ(p.Page.Bottom - p.Page.Top + 1, c.RecordsPerPage);
    EXPECT_EQ(static_cast<int>(Walk().size()), s.PageCount());
    s.EndPrint();
  }
}

TEST_F(SheetPrint, PagesGoAcrossFirstAndBack) {
  s.SetPrintArea({3, 3, 20, 102});  // 2 pages across, 3 down on A4 portrait
  ASSERT_TRUE(s.BeginPrint(vela::PaperMetrics(9, 1, 96)));
  const std::vector<std::pair<int, int>> expected{{3, 3}, {12, 3}, {3, 50}, {12, 50}, {3, 97}, {12, 97}};
  EXPECT_EQ(Walk(), expected);
  EXPECT_EQ(s.PageNumber(), 6);
  EXPECT_FALSE(s.HasMorePages(true));
  // Back from the first page of the second band to the last page across of the first.
  ASSERT_TRUE(s.PriorPage());
  ASSERT_TRUE(s.PriorPage());
  ASSERT_TRUE(s.PriorPage());
  EXPECT_EQ(s.PrintState().Page.Left, 3);
  EXPECT_EQ(s.PrintState().Page.Top, 50);
  ASSERT_TRUE(s.PriorPage());
  EXPECT_EQ(s.PrintState().Page.Left, 12);
  EXPECT_EQ(s.PrintState().Page.Top, 3);
  EXPECT_EQ(s.PageNumber(), 2);
  s.EndPrint();
}

TEST_F(SheetPrint, RangeAndPrintArea) {
  TSpreadSheet empty;
  SizeSheet(empty, 200, 200);
  EXPECT_FALSE(empty.HasPrintArea());
  ASSERT_TRUE(empty.BeginPrint(vela::PaperMetrics(9, 1, 96)));
  EXPECT_EQ(empty.PageCount(), 1);
  EXPECT_FALSE(empty.NextPage());
  empty.EndPrint();

  EXPECT_TRUE(s.HasPrintArea());
  // An area beyond the used cells prints up to them.
  s.SetPrintArea({1, 1, 39, 119});
  ASSERT_TRUE(s.BeginPrint(vela::PaperMetrics(9, 1, 96)));
  EXPECT_EQ(s.PrintState().Range, (TGridRect{3, 3, 32, 102}));
  EXPECT_FALSE(s.BeginPrint(vela::PaperMetrics(9, 1, 96)));  // printing already
  s.EndPrint();
  // An area of hidden columns has nothing to print.
  s.SetPrintArea({5, 3, 6, 10});
  s.SetColMmmWidth(5, -2000);
  s.SetColMmmWidth(6, -2000);
  EXPECT_FALSE(s.HasPrintArea());
}

TEST_F(SheetPrint, ScaleKeepsTheBreaksAndHalvesThePicture) {
  ASSERT_TRUE(s.BeginPrint(vela::PaperMetrics(9, 1, 96)));
  TGridViewInfo info;
  s.CalcPageViewInfo(info);
  s.CalcPageRange(info);
  const int fullWidth = info.Horz.FullVisibleBoundary - info.Horz.FrozenBoundary;
  const TGridRect page = s.PrintState().Page;
  s.SetPrintScale(0.5L);
  s.CalcPageViewInfo(info);
  s.CalcPageRange(info);
  EXPECT_EQ(s.PrintState().Page, page);
  EXPECT_NEAR(info.Horz.FullVisibleBoundary - info.Horz.FrozenBoundary, fullWidth / 2, 5);
  s.EndPrint();
  EXPECT_EQ(s.ZoomScale(), 1.0L);
}

TEST_F(SheetPrint, PrintingRestoresTheScreenState) {
  s.SetZoomScale(1.5L);
  s.SetDisplayFormulas(true);
  ASSERT_TRUE(s.BeginPrint(vela::PaperMetrics(9, 1, 300)));
  EXPECT_FALSE(s.OnScreen());
  EXPECT_EQ(s.PixelsPerInchX(), 300);
  EXPECT_EQ(s.ZoomScale(), 1.0L);
  EXPECT_FALSE(s.DisplayFormulas());
  s.EndPrint();
  EXPECT_TRUE(s.OnScreen());
  EXPECT_EQ(s.PixelsPerInchX(), 96);
  EXPECT_EQ(s.ZoomScale(), 1.5L);
  EXPECT_TRUE(s.DisplayFormulas());
}

TEST_F(SheetPrint, FitAcrossLeavesTheColumnsThatDoNotFit) {
  s.SetFitAcross(true);
  ASSERT_TRUE(s.BeginPrint(vela::PaperMetrics(9, 1, 96)));
  EXPECT_EQ(s.PrintState().Range.Right, 11);
  EXPECT_EQ(s.PageCount(), 3);
  s.EndPrint();
}

TEST_F(SheetPrint, FrozenPanesPrintOnceAndTakeNoRoomOfTheirOwn) {
  s.FreezePanes(5, 6, true);
  ASSERT_TRUE(s.BeginPrint(vela::PaperMetrics(9, 1, 96)));
  EXPECT_EQ(s.PrintState().PagesAcross, 4);
  EXPECT_EQ(s.PrintState().PagesDown, 3);
  ASSERT_TRUE(s.NextPage());
  EXPECT_EQ(s.PrintState().Page.Left, 12);  // no frozen column in front
  s.EndPrint();
}

// A column wider than the page has a page of its own that shows its cells cut at the edge;
// no page comes out blank.
TEST_F(SheetPrint, AColumnWiderThanThePageIsCutNotBlank) {
  TSpreadSheet w;
  w.SetGridCtrl(&ctrl);
  SizeSheet(w, 200, 200);
  w.SetColCount(8);
  w.SetRowCount(10);
  w.SetColMmmWidth(4, 30000);
  for (int col = 3; col <= 5; ++col) w.SetCellString(4, col, "cell" + std::to_string(col));
  w.SetColMmmWidth(6, -2000);  // hidden, after the wide one
  w.SetCellString(4, 6, "hidden");
  const vela::TPageMetrics m = vela::PaperMetrics(9, 1, 96);
  ASSERT_TRUE(w.BeginPrint(m));
  EXPECT_EQ(w.PageCount(), 3);
  std::vector<std::vector<QString>> texts;
  do {
    TRecordingDevice device(800, 1130);
    QPainter p(&device);
    w.DrawToCanvas(p, QRect(0, 0, 800, 1130));
    std::vector<QString> page;
    for (const TDrawnText& t : device.Texts()) page.push_back(t.Text);
    texts.push_back(page);
  } while (w.NextPage());
  w.EndPrint();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], std::vector<QString>{"cell3"});
  EXPECT_EQ(texts[1], std::vector<QString>{"cell4"});
  EXPECT_EQ(texts[2], std::vector<QString>{"cell5"});
}

TEST_F(SheetPrint, PdfHoldsTheTextsAsTyped) {
  testsupport::TempDir dir;
  s.SetCellString(3, 4, SJ("鉄筋コンクリート工事"));
  s.SetCellString(50, 12, SJ("見積金額"));
  const auto file = dir.Path() / "sheet.pdf";
  int drawn = 0;
  {
    auto printer = vela::MakePdfPrinter(file);
    vela::ApplyPaper(*printer, 9, 1);
    drawn = PrintSheetPages(s, *printer, vela::PageMetricsOf(*printer));
  }
  const QString text = PdfText(file);
  EXPECT_TRUE(text.contains(QString::fromUtf8("鉄筋コンクリート工事")));
  EXPECT_TRUE(text.contains(QString::fromUtf8("見積金額")));
  EXPECT_TRUE(text.contains(QStringLiteral("102")));
  EXPECT_EQ(drawn, s.PageCount());
  EXPECT_EQ(PdfPageCount(file), drawn);
  EXPECT_GT(s.PageCount(), 4);
  KeepPdfPages(file, "sheet");
}

}  // namespace
