// The Windows paper codes the documents keep and the page sizes they stand for.
#include "platform/Printer.h"

#include <QPrinter>
#include <gtest/gtest.h>

#include <cmath>

namespace {

struct TPaperCase {
  int Code;
  double WidthMm, HeightMm;
};

// 12 and 13 are the Japanese B sizes, not the ISO ones (250 x 353, 176 x 250).
constexpr TPaperCase kPapers[] = {
    {1, 215.9, 279.4}, {5, 215.9, 355.6}, {8, 297, 420}, {9, 210, 297}, {11, 148, 210}, {12, 257, 364}, {13, 182, 257},
};

TEST(PaperCodes, EachCodeStandsForItsPaperAndBack) {
  for (const TPaperCase& c : kPapers) {
    ASSERT_TRUE(vela::IsKnownPaperCode(c.Code)) << c.Code;
    const QPageSize size(vela::PageSizeOfPaperCode(c.Code));
    const QSizeF mm = size.size(QPageSize::Millimeter);
    EXPECT_NEAR(mm.width(), c.WidthMm, 0.5) << c.Code;
    EXPECT_NEAR(mm.height(), c.HeightMm, 0.5) << c.Code;
    EXPECT_EQ(vela::PaperCodeOfPageSize(size), c.Code);
    const vela::TPageMetrics m = vela::PaperMetrics(c.Code, 2, 600);
    EXPECT_EQ(m.PaperWidth, std::lround(c.HeightMm * 100)) << c.Code;  // landscape
  }
}

TEST(PaperCodes, ASizeWithoutACodeIsNotTakenForA4) {
  EXPECT_FALSE(vela::IsKnownPaperCode(4));
  EXPECT_EQ(vela::PageSizeOfPaperCode(4), QPageSize::A4);
  EXPECT_EQ(vela::PaperCodeOfPageSize(QPageSize(QPageSize::B4)), 0);  // ISO B4 has no code here
  EXPECT_EQ(vela::PaperCodeOfPageSize(QPageSize(QSizeF(100, 100), QPageSize::Millimeter)), 0);
}

TEST(PaperCodes, APrinterTakesThePaperAndOrientation) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  vela::ApplyPaper(printer, 12, 2);
  int code = 0, orientation = 0;
  vela::CapturePaper(printer, code, orientation);
  EXPECT_EQ(code, 12);
  EXPECT_EQ(orientation, 2);
}

}  // namespace
