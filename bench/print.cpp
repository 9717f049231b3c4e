// 100 A4 pages of a sheet (numbers in several formats, texts, border lines) printed into a PDF
// file, beside the same pages drawn through the print path onto an image at 96 dpi and the
// same cells painted on screen into an image, page by page: pages per second of each.
#include "foundation/GridCtrl.h"
#include "platform/Printer.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"
#include "tests/support/ScratchRoot.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegion>
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

struct TBook {
  TGridCtrl ctrl;
  TSpreadSheet sheet;
  std::vector<std::pair<int, int>> origins;  // first column and record of every page

  TBook() {
    sheet.SetGridCtrl(&ctrl);
    sheet.SetBorderStyle(TBorderStyle::bsNone);
    sheet.SetScrollBars(TScrollStyle::ssNone);
    sheet.ensurePolished();
    sheet.SetColCount(24);
    sheet.SetRowCount(2400);
    const auto style = [this](const char* format, std::uint8_t bottom) {
      TAttribRecord a = InitAttribRecord();
      a.FormatIndex = static_cast<std::uint16_t>(ctrl.FormatIndexOf(vela::SjisFromUtf8(format), true));
      a.LeftLine = a.RightLine = a.TopLine = 18;
      a.BottomLine = bottom;
      return ctrl.AddAttrib(a);
    };
    const int money = style(R"("\"#,##0;[赤]"\"-#,##0)", 18);
    const int amount = style("#,##0.00", 18);
    const int text = style("@", 38);
    // 18 columns (2 pages across) and 47 records a page: 50 pages down on A4 portrait.
    for (int row = 3; row < 3 + 47 * 50; ++row)
      for (int col = 3; col < 21; ++col) {
        const int kind = col % 4;
        sheet.SetCellStyle(row, col, true, kind == 0 ? text : kind == 1 ? money : amount);
        if (kind == 0)
          sheet.SetCellString(row, col, vela::SjisFromUtf8("鉄筋コンクリート工事"));
        else
          sheet.SetCellValue(row, col, (row * 37 + col * 11) * (col % 3 ? 12.75L : -3.5L));
      }
    sheet.BeginPrint(vela::PaperMetrics(9, 1, 96));
    do origins.emplace_back(sheet.PrintState().Page.Left, sheet.PrintState().Page.Top);
    while (sheet.NextPage());
    sheet.EndPrint();
  }
};

TBook& Book() {
  static auto book = std::make_unique<TBook>();
  return *book;
}

void PrintPdf(benchmark::State& state) {
  TBook& b = Book();
  const auto file = testsupport::ScratchRoot("bench_print") / "book.pdf";
  int pages = 0;
  for (auto _ : state) {
    auto printer = vela::MakePdfPrinter(file);
    vela::ApplyPaper(*printer, 9, 1);
    pages += PrintSheetPages(b.sheet, *printer, vela::PageMetricsOf(*printer));
  }
  state.SetItemsProcessed(pages);
  state.counters["pages/s"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
  state.counters["pages"] = static_cast<double>(b.origins.size());
}
BENCHMARK(PrintPdf)->Unit(benchmark::kMillisecond);

void PrintImage(benchmark::State& state) {
  TBook& b = Book();
  const vela::TPageMetrics m = vela::PaperMetrics(9, 1, 96);
  QImage page(794, 1123, QImage::Format_RGB32);
  int pages = 0;
  for (auto _ : state) {
    b.sheet.BeginPrint(m);
    QPainter p(&page);
    do {
      b.sheet.DrawToCanvas(p, page.rect());
      ++pages;
    } while (b.sheet.NextPage());
    p.end();
    b.sheet.EndPrint();
  }
  state.counters["pages/s"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}
BENCHMARK(PrintImage)->Unit(benchmark::kMillisecond);

void PaintSameCellsOnScreen(benchmark::State& state) {
  TBook& b = Book();
  b.sheet.resize(794, 1123);
  QImage image(794, 1123, QImage::Format_RGB32);
  const QRegion all(0, 0, 794, 1123);
  int pages = 0;
  for (auto _ : state) {
    for (const auto& [col, record] : b.origins) {
      b.sheet.ScrollTo(col, record);
      QPainter p(&image);
      b.sheet.Paint(p, all);
      ++pages;
    }
  }
  state.counters["pages/s"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}
BENCHMARK(PaintSameCellsOnScreen)->Unit(benchmark::kMillisecond);

}  // namespace
