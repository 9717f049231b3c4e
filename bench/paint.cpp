// A full screen of a level sheet (1280 x 1024: numbers in several formats, texts, border
// lines) painted onto an image, beside filling the same cell rectangles with no text, so the
// cost of the texts and lines shows against the bare fills of the same run.
#include "foundation/GridCtrl.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

// The sheet keeps a pointer to ctrl, so ctrl is declared first and destroyed after it. The
// constructor also collects the cell rectangles that FillSameRectangles needs.
struct TScreen {
  TGridCtrl ctrl;
  TSpreadSheet sheet;
  QImage image{kWidth, kHeight, QImage::Format_RGB32};
  std::vector<QRect> cells;

  TScreen() {
    sheet.SetGridCtrl(&ctrl);
    sheet.SetBorderStyle(TBorderStyle::bsNone);
    sheet.SetScrollBars(TScrollStyle::ssNone);
    // With border and scroll bars off, the whole widget size is left for cells. The size must be
    // set before CalcViewInfo below, which decides what counts as visible.
    sheet.resize(kWidth, kHeight);
    sheet.ensurePolished();
    sheet.SetRowCount(200);
    const auto style = [this](const char* format, std::uint8_t bottom) {
      TAttribRecord a = InitAttribRecord();
      a.FormatIndex = static_cast<std::uint16_t>(ctrl.FormatIndexOf(vela::SjisFromUtf8(format), true));
      a.LeftLine = a.RightLine = a.TopLine = 18;
      a.BottomLine = bottom;
      return ctrl.AddAttrib(a);
    };
    const int money = style(R"("\"#,##0;[赤]"\"-#,##0)", 18);
    const int amount = style("#,##0.00", 18);
    const int ruled = style("0.0%", 38);
    const int text = style("@", 138);
    for (int row = 3; row < 60; ++row)
      for (int col = 3; col < 22; ++col) {
        // The column alone picks the kind, and every third column is negative. Column 6 is money
        // (6 % 5 = 1) and 6 % 3 is 0, so row 3 holds (111 + 66) * -3.5 = -619.5.
        const int kind = col % 5;
        sheet.SetCellStyle(row, col, true, kind == 0 ? text : kind == 1 ? money : kind == 2 ? ruled : amount);
        if (kind == 0)
          sheet.SetCellString(row, col, vela::SjisFromUtf8("鉄筋コンクリート工事"));
        else
          sheet.SetCellValue(row, col, (row * 37 + col * 11) * (col % 3 ? 12.75L : -3.5L));
      }
    // Nothing has been scrolled, so counting from row and column 0 to the last visible cell covers
    // the screen, leading rows and columns included.
    TGridViewInfo info;
    sheet.CalcViewInfo(info);
    for (int row = 0; row <= info.Vert.LastVisibleCell; ++row)
      for (int col = 0; col <= info.Horz.LastVisibleCell; ++col) {
        const TPixelRect r = sheet.GridRectToPixels({col, row, col, row}, false, info);
        // Right and Bottom are taken as exclusive here, since QRect wants a width and height.
        if (!r.IsEmpty()) cells.push_back(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
      }
  }
};

TScreen& Screen() {
  // A widget needs a running QApplication, so the screen is built on first use and not as a
  // global. All three benchmarks share it, and values set by one remain for the next.
  static auto screen = std::make_unique<TScreen>();
  return *screen;
}

void PaintFullScreen(benchmark::State& state) {
  TScreen& s = Screen();
  const QRegion all(0, 0, kWidth, kHeight);
  for (auto _ : state) {
    // The painter ends with each iteration, so its teardown is timed and the image is free to be
    // saved after the loop.
    QPainter p(&s.image);
    s.sheet.Paint(p, all);
  }
  state.counters["cells"] = static_cast<double>(s.cells.size());
  // Saved for looking at when VELA_PAINT_PNG names a folder.
  if (const QByteArray dir = qgetenv("VELA_PAINT_PNG"); !dir.isEmpty())
    s.image.save(QString::fromLocal8Bit(dir) + "/bench_screen.png");
}
BENCHMARK(PaintFullScreen)->Unit(benchmark::kMillisecond);

// Every frame shows numbers not drawn before, so no text is laid out yet.
void PaintFullScreenNewNumbers(benchmark::State& state) {
  TScreen& s = Screen();
  const QRegion all(0, 0, kWidth, kHeight);
  long double base = 1e6;
  for (auto _ : state) {
    // Storing the new values is kept out of the timing; only the painting that follows counts.
    state.PauseTiming();
    base += 1000;
    for (int row = 3; row < 60; ++row)
      for (int col = 3; col < 22; ++col)
        if (col % 5 != 0) s.sheet.SetCellValue(row, col, base + row * 37 + col * 11);
    state.ResumeTiming();
    QPainter p(&s.image);
    s.sheet.Paint(p, all);
  }
}
BENCHMARK(PaintFullScreenNewNumbers)->Unit(benchmark::kMillisecond);

void FillSameRectangles(benchmark::State& state) {
  TScreen& s = Screen();
  for (auto _ : state) {
    QPainter p(&s.image);
    for (const QRect& r : s.cells) {
      p.fillRect(r, Qt::white);
      // QRect::right() is left + width - 1, so this line and the bottom one lie inside the cell: a
      // cell 80 wide from 0 gets its line at 79.
      p.fillRect(QRect(r.right(), r.top(), 1, r.height()), Qt::lightGray);
      p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Qt::lightGray);
    }
  }
  state.counters["cells"] = static_cast<double>(s.cells.size());
}
BENCHMARK(FillSameRectangles)->Unit(benchmark::kMillisecond);

}  // namespace
