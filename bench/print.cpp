// 100 A4 pages of a sheet (numbers in several formats, texts, border lines) printed into a PDF
// file, beside the same pages drawn through the print path onto an image at 96 dpi and the
// same cells painted on screen into an image, page by page: pages per second of each. Then a
// level of 600 records printed through a layout (a merged title, ruled two-row detail band with
// a merge, page total, footer with the page number) the same three ways.
#include "data/DBSheet.h"
#include "foundation/GridCtrl.h"
#include "foundation/LayoutCtrl.h"
#include "foundation/SheetCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Table.h"
#include "sheet/ReportSheet.h"
#include "platform/Printer.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"
#include "tests/support/ScratchRoot.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegion>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Holds the plain sheet for the first three benchmarks. The constructor fills it, then walks the
// print pages once without drawing to learn where each one starts. ctrl precedes sheet because the
// sheet points to it and must be destroyed first.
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
        // Text every fourth column, money after it, amounts in the other two. Column 9 is money
        // and divisible by 3, so row 3 holds (111 + 99) * -3.5 = -735, which exercises the
        // negative half of the format.
        const int kind = col % 4;
        sheet.SetCellStyle(row, col, true, kind == 0 ? text : kind == 1 ? money : amount);
        if (kind == 0)
          sheet.SetCellString(row, col, vela::SjisFromUtf8("鉄筋コンクリート工事"));
        else
          sheet.SetCellValue(row, col, (row * 37 + col * 11) * (col % 3 ? 12.75L : -3.5L));
      }
    // The same paper arguments and 96 dpi as ImagePages, so the origins found here belong to the
    // pages drawn there.
    sheet.BeginPrint(vela::PaperMetrics(9, 1, 96));
    // BeginPrint already stands on the first page, so its origin is read before NextPage is asked;
    // a plain while loop would lose it.
    do origins.emplace_back(sheet.PrintState().Page.Left, sheet.PrintState().Page.Top);
    while (sheet.NextPage());
    sheet.EndPrint();
  }
};

TBook& Book() {
  // Built on first use, once a QApplication exists, and then shared: the size and scroll position
  // that ScreenPages sets stay on the sheet.
  static auto book = std::make_unique<TBook>();
  return *book;
}

// The three ways of one book: into a PDF file, through the print path onto an image at 96 dpi,
// and its cells painted on screen page by page.
void PdfPages(benchmark::State& state, TSpreadSheet& sheet, const std::filesystem::path& file, std::size_t pageCount) {
  // Counts pages over all iterations for the rate, while pageCount is the length of one book.
  int pages = 0;
  for (auto _ : state) {
    auto printer = vela::MakePdfPrinter(file);
    // The paper must be set before PageMetricsOf reads the page measures back from the printer.
    // Each iteration makes its own printer, so setting it up and destroying it are timed too.
    vela::ApplyPaper(*printer, 9, 1);
    pages += PrintSheetPages(sheet, *printer, vela::PageMetricsOf(*printer));
  }
  state.SetItemsProcessed(pages);
  state.counters["pages/s"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
  state.counters["pages"] = static_cast<double>(pageCount);
}

void ImagePages(benchmark::State& state, TSpreadSheet& sheet) {
  const vela::TPageMetrics m = vela::PaperMetrics(9, 1, 96);
  // A4 at 96 dpi: 210 / 25.4 * 96 = 793.7 and 297 / 25.4 * 96 = 1122.5, rounded up to whole
  // pixels.
  QImage page(794, 1123, QImage::Format_RGB32);
  int pages = 0;
  for (auto _ : state) {
    sheet.BeginPrint(m);
    // One painter serves all pages of an iteration, each drawn over the one before in the same
    // image. It is ended before EndPrint closes the print run.
    QPainter p(&page);
    do {
      sheet.DrawToCanvas(p, page.rect());
      ++pages;
    } while (sheet.NextPage());
    p.end();
    sheet.EndPrint();
  }
  state.counters["pages/s"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}

void ScreenPages(benchmark::State& state, TSpreadSheet& sheet, const std::vector<std::pair<int, int>>& origins) {
  // The window gets the pixel size of the page in ImagePages, so both ways draw onto equal areas.
  sheet.resize(794, 1123);
  QImage image(794, 1123, QImage::Format_RGB32);
  const QRegion all(0, 0, 794, 1123);
  int pages = 0;
  for (auto _ : state) {
    for (const auto& [col, record] : origins) {
      // An origin's record comes from the print run and may lie past the rows on screen, so it is
      // held to the last one: with 1003 rows, at most 1002.
      sheet.ScrollTo(col, std::min(record, sheet.RowCount() - 1));
      QPainter p(&image);
      sheet.Paint(p, all);
      ++pages;
    }
  }
  state.counters["pages/s"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}

void PrintPdf(benchmark::State& state) {
  TBook& b = Book();
  PdfPages(state, b.sheet, testsupport::ScratchRoot("bench_print") / "book.pdf", b.origins.size());
}
BENCHMARK(PrintPdf)->Unit(benchmark::kMillisecond);

void PrintImage(benchmark::State& state) { ImagePages(state, Book().sheet); }
BENCHMARK(PrintImage)->Unit(benchmark::kMillisecond);

void PaintSameCellsOnScreen(benchmark::State& state) { ScreenPages(state, Book().sheet, Book().origins); }
BENCHMARK(PaintSameCellsOnScreen)->Unit(benchmark::kMillisecond);

// ---- a level through its layout ----

struct TLevelBook {
  // Members are destroyed in reverse order, so the sheet goes before the table, layouts, hidden
  // sheet and controllers it was given pointers to. Keep it declared after them.
  std::filesystem::path dir = testsupport::ScratchRoot("bench_print_layout");
  TGridCtrl ctrl;
  TSheetCtrl defs;
  std::unique_ptr<vela::TTable> table;
  TReportSheet hidden;
  TLayoutCtrl layouts;
  TDBSheet sheet;
  std::vector<std::pair<int, int>> origins;

  static TDBDefRecord Def(int kind, const char* utf8) {
    TDBDefRecord r;
    // Kind is stored in one byte, and the name is converted because the literals here are UTF-8
    // while the sheet's texts are Shift-JIS.
    r.Kind = static_cast<std::int8_t>(kind);
    r.Name = vela::SjisFromUtf8(utf8);
    return r;
  }

  TLevelBook() {
    std::string why;
    if (!CreateSheetTable(dir, kAreaFiles[arMit].Table, &why)) throw std::runtime_error(why);
    // Record n describes the table field named "n" written below, and its name is what the
    // layout's bracketed cells refer to. The numbers and names must agree in all three places.
    defs.Defines().SetRecord(0, Def(ckTreeText, "品名"));
    defs.Defines().SetRecord(1, Def(ckText, "規格"));
    defs.Defines().SetRecord(2, Def(ckNumber, "数量"));
    defs.Defines().SetRecord(3, Def(ckSumNumber, "金額"));
    table = std::make_unique<vela::TTable>(dir, kAreaFiles[arMit].Table);
    table->Open();
    {
      vela::TTableTransaction tx(*table);
      for (int line = 0; line <= 600; ++line) {
        table->Insert();
        table->FieldByName("ID").SetAsInteger(line + 1);
        table->FieldByName("PARENT").SetAsInteger(0);
        table->FieldByName("LINE").SetAsInteger(line == 0 ? -9 : line);
        table->FieldByName("IDLINK").SetAsInteger(-1);
        table->FieldByName("UNDO").SetAsInteger(0);
        table->FieldByName("ATTR").SetAsInteger(line == 0 ? 0 : 2);
        table->FieldByName("COUNT").SetAsInteger(line == 0 ? 0 : 7);
        const std::string inputs[4] = {vela::SjisFromUtf8("鉄筋コンクリート工事") + std::to_string(line),
                                       vela::SjisFromUtf8("Ｄ１３　ＳＤ２９５"), std::to_string(line % 17 + 1),
                                       std::to_string(line * 1250)};
        for (int f = 0; line > 0 && f < 4; ++f) {
          TBlobCellRecord rec;
          rec.Kind = 9;
          rec.InputText = inputs[f];
          WriteCellBlob(table->FieldByName(std::to_string(f)), rec);
        }
        table->Post();
      }
      tx.Commit();
    }
    // The transaction's scope has ended by now. The table is closed to change its index, then
    // reopened on I_PLINE before the sheet receives it.
    table->Close();
    table->SetIndexName("I_PLINE");
    table->Open();
    const std::filesystem::path file = dir / "L1.VQM";
    MakeLayout(file);
    // The path is captured by value because the callback outlives this constructor's local
    // variable. Only id 1, the LayoutFileId that MakeLayout writes, has a file; other ids get an
    // empty path.
    layouts.OnGetLayoutName = [file](TLayoutCtrl*, int id, int& revision) -> std::filesystem::path {
      revision = 1;
      return id == 1 ? file : std::filesystem::path();
    };
    sheet.SetGridCtrl(&ctrl);
    sheet.SetSheetCtrl(&defs);
    sheet.SetBorderStyle(TBorderStyle::bsNone);
    sheet.SetScrollBars(TScrollStyle::ssNone);
    sheet.ensurePolished();
    sheet.SetColCount(8);
    sheet.SetRowCount(1003);
    // The table has to be in place before ShowLevel, and the layout controller before
    // SelectLayout, which asks it for layout 1.
    sheet.SetTable(table.get());
    sheet.SetPrintLayoutSheet(&hidden);
    sheet.OnGetLayoutName = [file](TCustumDBSheet*) { return file; };
    if (!sheet.ShowLevel(0)) throw std::runtime_error("level not shown");
    sheet.SetLayoutCtrl(&layouts);
    sheet.SelectLayout(1);
    // Without these checks a layout that failed to load could leave the benchmarks timing a plain
    // print under the layout's name. LayoutPrinting is asked only after BeginPrint has succeeded.
    if (!sheet.IsLayoutView()) throw std::runtime_error("no layout view");
    if (!sheet.BeginPrint(vela::PaperMetrics(9, 1, 96)) || !sheet.LayoutPrinting())
      throw std::runtime_error("not printed through the layout");
    do origins.emplace_back(sheet.PrintState().Page.Left, sheet.PrintState().Page.Top);
    while (sheet.NextPage());
    sheet.EndPrint();
  }

  void MakeLayout(const std::filesystem::path& file) {
    TReportSheet d;
    // Shares ctrl with the printed sheet, so the style indexes added below come from the same
    // pool.
    d.SetGridCtrl(&ctrl);
    d.DetailSheetCtrl = &defs;
    d.SetTracking(true);
    // The bands have fixed starting rows: the two header rows are 1 and 2, the two detail rows 11
    // and 12, and the footer row 21.
    d.SetHeaderCount(2);
    d.SetDetailCount(2);
    d.SetFooterCount(1);
    // The leading 0 is a filler that lets the index equal the column number, which starts at 1.
    const int widths[] = {0, 6000, 3000, 2000, 3500};
    for (int c = 1; c <= 4; ++c) d.SetColMmmWidth(c, widths[c]);
    const auto style = [this](std::uint8_t top, std::uint8_t bottom) {
      TAttribRecord a = InitAttribRecord();
      a.LeftLine = a.RightLine = 18;
      a.TopLine = top;
      a.BottomLine = bottom;
      return ctrl.AddAttrib(a);
    };
    const int title = style(0, 138), cell = style(18, 18), footer = style(58, 0);
    d.InputCellText(1, 1, vela::SjisFromUtf8("内訳明細書"), true);
    // Merges take left, top, right, bottom, so column first, whereas the cell calls take the row
    // first. This one spans columns 1 to 4 of row 1.
    d.Merges().Add({1, 1, 4, 1});
    const char* heads[] = {"名称", "規格", "数量", "金額"};
    for (int c = 1; c <= 4; ++c) {
      d.InputCellText(2, c, vela::SjisFromUtf8(heads[c - 1]), true);
      d.SetCellStyle(2, c, true, title);
      for (int r = 11; r <= 12; ++r) d.SetCellStyle(r, c, true, cell);
      d.SetCellStyle(21, c, true, footer);
    }
    // Each record fills both detail rows: name, quantity and amount in row 11, with the name
    // merged over columns 1 and 2, and the specification below in row 12.
    d.SetCellString(11, 1, "[" + vela::SjisFromUtf8("品名") + "]");
    d.Merges().Add({1, 11, 2, 11});
    d.SetCellString(11, 3, "[" + vela::SjisFromUtf8("数量") + "]");
    d.SetCellString(11, 4, "[" + vela::SjisFromUtf8("金額") + "]");
    d.SetCellString(12, 2, "[" + vela::SjisFromUtf8("規格") + "]");
    d.InputCellText(21, 4, "=PAGE()", true);
    d.LayoutFileId = 1;
    d.PageTotalCol = 0;
    d.SheetTotalCol = 0;
    d.PageTotalMode = 2;
    d.SheetTotalMode = 1;
    d.PageTotalTitle = vela::SjisFromUtf8("頁計");
    d.SheetTotalTitle = vela::SjisFromUtf8("合計");
    if (!d.SaveToFile(file)) throw std::runtime_error("layout not written");
  }
};

TLevelBook& LevelBook() {
  // If the constructor throws, the static stays uninitialised and the next call tries again.
  static auto book = std::make_unique<TLevelBook>();
  return *book;
}

void PrintLayoutPdf(benchmark::State& state) {
  TLevelBook& b = LevelBook();
  PdfPages(state, b.sheet, b.dir / "level.pdf", b.origins.size());
}
BENCHMARK(PrintLayoutPdf)->Unit(benchmark::kMillisecond);

void PrintLayoutImage(benchmark::State& state) { ImagePages(state, LevelBook().sheet); }
BENCHMARK(PrintLayoutImage)->Unit(benchmark::kMillisecond);

// The origins come from the run through the layout, so one screen is painted for each layout page.
void PaintLayoutCellsOnScreen(benchmark::State& state) { ScreenPages(state, LevelBook().sheet, LevelBook().origins); }
BENCHMARK(PaintLayoutCellsOnScreen)->Unit(benchmark::kMillisecond);

}  // namespace
