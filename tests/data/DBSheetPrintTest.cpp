// Printing a level through its layout: the layout's bands on every page, the page-total rows
// and the sheet total, page breaks, page numbers, and a run into a PDF read back as text.
#include "data/DBSheet.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <QProcess>

#include <functional>
#include <tuple>

#include "foundation/GridCtrl.h"
#include "foundation/LayoutCtrl.h"
#include "foundation/SheetCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Printer.h"
#include "platform/Sjis.h"
#include "platform/Table.h"
#include "sheet/PaintSupport.h"
#include "sheet/ReportSheet.h"
#include "support/Shots.h"
#include "support/TestSupport.h"

using namespace vela;
using testsupport::SJ;
using testsupport::TempDir;

namespace {

TDBDefRecord Def(int kind, const std::string& title) {
  TDBDefRecord r;
  r.Kind = static_cast<std::int8_t>(kind);
  r.Name = title;
  return r;
}

QString RunTool(const QString& tool, const QStringList& args) {
  QProcess p;
  p.start(tool, args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

class DBSheetPrint : public ::testing::Test {
 protected:
  DBSheetPrint() {
    EXPECT_TRUE(CreateSheetTable(dir.Path(), kAreaFiles[arMit].Table));
    table.SetIndexName("I_PLINE");
    table.Open();
    defs.Defines().SetRecord(0, Def(ckTreeText, SJ("品名")));
    defs.Defines().SetRecord(1, Def(ckSumNumber, SJ("金額")));
    sheet.SetGridCtrl(&ctrl);
    sheet.SetSheetCtrl(&defs);
    sheet.SetColCount(8);
    sheet.SetRowCount(1003);
    sheet.SetTable(&table);
    sheet.SetPrintLayoutSheet(&hidden);
    sheet.OnGetLayoutName = [this](TCustumDBSheet*) { return layoutFile; };
    layouts.OnGetLayoutName = [this](TLayoutCtrl*, int id, int& revision) -> std::filesystem::path {
      revision = 1;
      return id == 1 ? layoutFile : std::filesystem::path();
    };
    AddRecord(1, 0, -9, {});
    for (int line = 1; line <= 100; ++line)
      AddRecord(line + 1, 0, line, {{0, SJ("鉄筋工事") + std::to_string(line)}, {1, std::to_string(line * 10)}});
    EXPECT_TRUE(sheet.ShowLevel(0));
  }

  void AddRecord(int id, int parent, int line, std::vector<std::pair<int, std::string>> cells) {
    table.Insert();
    table.FieldByName("ID").SetAsInteger(id);
    table.FieldByName("PARENT").SetAsInteger(parent);
    table.FieldByName("LINE").SetAsInteger(line);
    table.FieldByName("IDLINK").SetAsInteger(-1);
    table.FieldByName("UNDO").SetAsInteger(0);
    table.FieldByName("ATTR").SetAsInteger(line < 0 ? 0 : rtNormal);
    int count = 0;
    for (const auto& [field, input] : cells) {
      TBlobCellRecord rec;
      rec.Kind = 9;
      rec.InputText = input;
      WriteCellBlob(table.FieldByName(std::to_string(field)), rec);
      count = std::max(count, field + 3);
    }
    table.FieldByName("COUNT").SetAsInteger(count);
    table.Post();
  }

  // A layout with a title and the column titles in the header, the page number in the footer.
  void MakeLayout(int pageTotalMode, int sheetTotalMode, bool ruled = false,
                  const std::function<void(TReportSheet&)>& more = {}) {
    TReportSheet designer;
    designer.SetGridCtrl(&ctrl);
    designer.DetailSheetCtrl = &defs;
    designer.SetTracking(true);
    designer.SetHeaderCount(2);
    designer.SetColMmmWidth(1, 6000);
    designer.SetColMmmWidth(2, 3000);
    designer.InputCellText(1, 1, SJ("御見積書"), true);
    designer.InputCellText(2, 1, SJ("品名"), true);
    designer.InputCellText(2, 2, SJ("金額"), true);
    designer.InputCellText(21, 2, "=PAGE()", true);
    if (ruled) {
      // A double rule under the column titles, a thick one over the footer.
      TAttribRecord under = ctrl.GetAttrib(0), over = ctrl.GetAttrib(0);
      under.BottomLine = 138;
      over.TopLine = 58;
      for (int c = 1; c <= 2; ++c) {
        designer.SetCellStyle(2, c, true, ctrl.AddAttrib(under));
        designer.SetCellStyle(21, c, true, ctrl.AddAttrib(over));
      }
    }
    designer.SetCellString(11, 1, "[" + SJ("品名") + "]");
    designer.SetCellString(11, 2, "[" + SJ("金額") + "]");
    if (more) more(designer);
    designer.LayoutFileId = 1;
    designer.PageTotalCol = 0;
    designer.SheetTotalCol = 0;
    designer.PageTotalMode = static_cast<std::uint8_t>(pageTotalMode);
    designer.SheetTotalMode = static_cast<std::uint8_t>(sheetTotalMode);
    designer.PageTotalTitle = SJ("頁計");
    designer.SheetTotalTitle = SJ("合計");
    layoutFile = dir / "L1.VQM";
    ASSERT_TRUE(designer.SaveToFile(layoutFile));
    sheet.SetLayoutCtrl(&layouts);
    sheet.SelectLayout(1);
    ASSERT_TRUE(sheet.IsLayoutView());
  }

  TempDir dir;
  TTable table{dir.Path(), kAreaFiles[arMit].Table};
  TGridCtrl ctrl;
  TSheetCtrl defs;
  TReportSheet hidden;
  TLayoutCtrl layouts;
  TDBSheet sheet;
  std::filesystem::path layoutFile;
};

// A layout prints as a form: a column that no row fills still prints.
TEST_F(DBSheetPrint, ALayoutPrintsEveryColumnItLaysOutThoughNoRowFillsIt) {
  MakeLayout(0, 0);
  for (int row = 3; row <= 102; ++row) sheet.ClearCell(row, 4, true, false);
  int lastCol = 0, lastRow = 0;
  sheet.GetUsedExtent(lastCol, lastRow);
  ASSERT_EQ(lastCol, 3);
  ASSERT_TRUE(sheet.BeginPrint(PaperMetrics(9, 1, 96)));
  ASSERT_TRUE(sheet.LayoutPrinting());
  EXPECT_EQ(sheet.PrintState().Range.Right, 4);
  sheet.EndPrint();
}

// A layout controller without a chosen layout prints the sheet as shown.
TEST_F(DBSheetPrint, WithoutALayoutTheLevelPrintsAsShown) {
  sheet.SetLayoutCtrl(&layouts);
  ASSERT_TRUE(sheet.BeginPrint(PaperMetrics(9, 1, 96)));
  EXPECT_FALSE(sheet.LayoutPrinting());
  EXPECT_FALSE(sheet.ListPrinting());
  EXPECT_EQ(sheet.PrintState().PagesAcross, 1);
  // 6 mm rows in 287 mm: 47 a page.
  ASSERT_EQ(sheet.PrintedPages().size(), 3u);
  EXPECT_EQ(sheet.PrintedPages()[0].First, 3);
  EXPECT_EQ(sheet.PrintedPages()[0].Last, 49);
  EXPECT_EQ(sheet.PrintedPages()[2].Last, 102);
  EXPECT_TRUE(sheet.SheetEndRows().empty());
  sheet.EndPrint();
}

// A damaged layout file is no form to print by: the level prints as shown.
TEST_F(DBSheetPrint, ACutLayoutFilePrintsTheLevelAsShown) {
  MakeLayout(0, 0);
  std::filesystem::resize_file(layoutFile, std::filesystem::file_size(layoutFile) / 2);
  ASSERT_TRUE(sheet.BeginPrint(PaperMetrics(9, 1, 96)));
  EXPECT_FALSE(sheet.LayoutPrinting());
  EXPECT_FALSE(sheet.ListPrinting());
  EXPECT_FALSE(sheet.PrintedPages().empty());
  sheet.EndPrint();
}

// Printed as shown a page ends after a page-break row; a list ignores the flag.
TEST_F(DBSheetPrint, APageEndsAfterAPageBreakRowUnlessPrintedAsAList) {
  sheet.SetRowFlags(12, 0x10);
  sheet.SetLayoutCtrl(&layouts);
  for (const bool list : {false, true}) {
    ASSERT_TRUE(sheet.BeginPrintRange(PaperMetrics(9, 1, 96), {}, !list));
    EXPECT_EQ(sheet.PrintedPages()[0].Last == 12, !list) << list;
    sheet.EndPrint();
  }
}

// A list: the title line and the column titles take two rows of the header, a total row
// closes the last page, rows print at the area's height and columns at the area's widths.
TEST_F(DBSheetPrint, AListHasAHeaderATotalRowAndTheAreasSizes) {
  sheet.SetLayoutCtrl(&layouts);
  sheet.SetColMmmWidth(3, 9000);
  defs.SetColExtent(3, 4000);
  defs.SetDefaultRowHeight(800);
  ASSERT_TRUE(sheet.BeginPrintRange(PaperMetrics(9, 1, 96), {}, false));
  ASSERT_TRUE(sheet.ListPrinting());
  EXPECT_EQ(sheet.GetColMmmWidth(3), 4000);
  EXPECT_EQ(sheet.GetRowMmmHeight(5), 800);
  EXPECT_EQ(sheet.SheetEndRows(), std::vector<int>{1});
  // (287 mm less the 12 mm header) / 8 mm: 34 rows a page.
  EXPECT_EQ(sheet.PrintedPages()[0].Last, 3 + 34 - 1);
  TRecordingDevice device(800, 1130);
  {
    QPainter p(&device);
    sheet.SetPrintPageNumber(7);
    sheet.DrawToCanvas(p, QRect(0, 0, 800, 1130));
  }
  QStringList texts;
  for (const TDrawnText& t : device.Texts()) texts << t.Text;
  EXPECT_TRUE(texts.contains(QStringLiteral("7")));              // the page number
  EXPECT_TRUE(texts.contains(QString::fromUtf8("品名")));         // the column titles
  EXPECT_FALSE(texts.contains(QString::fromUtf8("計")));          // only on the last page
  sheet.EndPrint();
  EXPECT_EQ(sheet.GetColMmmWidth(3), 9000);
}

// Printing a block of rows: one in the middle has no sheet-end rows, one reaching the last
// row has them.
TEST_F(DBSheetPrint, ABlockOfRowsEndsWithTheTotalsOnlyAtTheSheetsEnd) {
  sheet.SetLayoutCtrl(&layouts);
  for (const auto& [rows, mode, ends] : {std::tuple{TGridRect{0, 10, 9, 20}, 2, 0u}, {TGridRect{0, 90, 9, 102}, 1, 1u}}) {
    ASSERT_TRUE(sheet.BeginPrintRange(PaperMetrics(9, 1, 96), rows, false));
    EXPECT_EQ(sheet.RowBlockMode(), mode);
    EXPECT_EQ(sheet.PrintState().Range.Top, rows.Top);
    EXPECT_EQ(sheet.SheetEndRows().size(), ends);
    EXPECT_EQ(sheet.PageCount(), 1);
    sheet.EndPrint();
  }
}

// Columns wider than the page go on pages of their own, across first; none is left out and
// no page is empty.
TEST_F(DBSheetPrint, ColumnsPastThePageWidthPrintOnPagesAcross) {
  sheet.SetLayoutCtrl(&layouts);
  defs.SetColExtent(3, 15000);
  defs.SetColExtent(4, 25000);  // wider than the page: cut at its edge
  ASSERT_TRUE(sheet.BeginPrintRange(PaperMetrics(9, 1, 96), {}, false));
  EXPECT_EQ(sheet.PrintState().PagesAcross, 2);
  EXPECT_EQ(sheet.PageCount(), 2 * static_cast<int>(sheet.PrintedPages().size()));
  std::vector<std::pair<int, int>> origins;  // first column, first row
  do origins.emplace_back(sheet.PrintState().Page.Left, sheet.PrintState().Page.Top);
  while (sheet.NextPage());
  ASSERT_EQ(static_cast<int>(origins.size()), sheet.PageCount());
  EXPECT_EQ(origins[0], std::pair(3, 3));
  EXPECT_EQ(origins[1], std::pair(4, 3));
  EXPECT_EQ(origins[2].first, 3);
  EXPECT_GT(origins[2].second, 3);
  // And back again, page by page.
  for (int i = static_cast<int>(origins.size()) - 2; i >= 0; --i) {
    ASSERT_TRUE(sheet.PriorPage());
    EXPECT_EQ(std::pair(sheet.PrintState().Page.Left, sheet.PrintState().Page.Top), origins[static_cast<std::size_t>(i)]) << i;
  }
  EXPECT_FALSE(sheet.HasMorePages(false));
  sheet.EndPrint();
}

TEST_F(DBSheetPrint, LayoutBandsFrameEveryPageWithTotals) {
  MakeLayout(1, 1);
  ASSERT_TRUE(sheet.BeginPrint(PaperMetrics(9, 1, 96)));
  ASSERT_TRUE(sheet.LayoutPrinting());
  const int pages = sheet.PageCount();
  EXPECT_GT(pages, 2);
  // Every page reserves the page-total row: fewer rows than printed without the layout.
  EXPECT_LT(sheet.PrintedPages()[0].Last - sheet.PrintedPages()[0].First + 1, 47);
  EXPECT_DOUBLE_EQ(static_cast<double>(hidden.GetCell(11, 1)->Value), 1);  // the page number
  ASSERT_TRUE(sheet.NextPage());
  EXPECT_DOUBLE_EQ(static_cast<double>(hidden.GetCell(11, 1)->Value), 2);
  EXPECT_DOUBLE_EQ(static_cast<double>(hidden.GetCell(21, 2)->Value), 2);  // "=PAGE()" reads it
  sheet.EndPrint();
  EXPECT_EQ(hidden.GetCellText(1, 1), "");  // the shared sheet holds no layout afterwards
  EXPECT_TRUE(sheet.IsLayoutView());
}

// Sheet-end mode 4 adds the carried-value row only when a total does not carry as it is.
TEST_F(DBSheetPrint, CarriedValueRowOnlyWhenATotalDiffers) {
  MakeLayout(0, 4);
  sheet.SetTracking(false);
  const long double total = sheet.GetColumnTotal(4);
  // The totals row shows the column total as it was computed; a total that moved since does
  // not carry as shown.
  for (const auto& [now, rows] : {std::pair{total, std::vector<int>{1}}, {total + 1, {1, 2}}}) {
    sheet.SetColumnTotal(4, now);
    ASSERT_TRUE(sheet.BeginPrint(PaperMetrics(9, 1, 96)));
    EXPECT_EQ(sheet.SheetEndRows(), rows);
    sheet.EndPrint();
  }
}

// Filler rows take what the rows leave, so the footer band sits at the same place on a full
// page and on the short last one.
TEST_F(DBSheetPrint, TheFooterClosesEveryPageAtTheSamePlace) {
  MakeLayout(1, 1);
  ASSERT_TRUE(sheet.BeginPrint(PaperMetrics(9, 1, 96)));
  std::vector<qreal> footerY;
  do {
    TRecordingDevice device(800, 1130);
    QPainter p(&device);
    sheet.DrawToCanvas(p, QRect(0, 0, 800, 1130));
    const QString page = QString::number(sheet.PageNumber());
    for (const TDrawnText& t : device.Texts())
      if (t.Text == page && t.Pos.y() > 900) footerY.push_back(t.Pos.y());
  } while (sheet.NextPage());
  sheet.EndPrint();
  ASSERT_EQ(static_cast<int>(footerY.size()), sheet.PageCount());
  for (qreal y : footerY) EXPECT_EQ(y, footerY.front());
}

// Where the data rows meet the bands they take the bands' rules: the header's last row above
// the first data row, the footer's first row below the last closing row.
TEST_F(DBSheetPrint, TheDataRowsMeetTheBandsWithTheBandsRules) {
  MakeLayout(0, 1, true);
  ASSERT_TRUE(sheet.BeginPrint(PaperMetrics(9, 1, 96)));
  ASSERT_TRUE(sheet.LayoutPrinting());
  TRecordingDevice device(800, 1130);
  {
    QPainter p(&device);
    sheet.DrawToCanvas(p, QRect(0, 0, 800, 1130));
  }
  const int first = sheet.PrintedPages()[0].First;
  TLineRecord above;
  sheet.GetCellLines(first - 1, 3, first, 3, above);
  EXPECT_EQ(above.Bottom, 138);
  if (const QByteArray shots = qgetenv("VELA_TEST_SHOTS"); !shots.isEmpty()) {
    QImage image(800, 1130, QImage::Format_RGB32);
    QPainter p(&image);
    sheet.DrawToCanvas(p, QRect(0, 0, 800, 1130));
    image.save(QString::fromLocal8Bit(shots) + "/level-layout-rules.png");
  }
  TLineRecord own;
  sheet.GetCellLines(first, 3, -1, -1, own);
  EXPECT_NE(own.Top, 138);  // the row's own lines are its own
  sheet.EndPrint();
}

TEST_F(DBSheetPrint, LevelPrintsToPdfThroughItsLayout) {
  MakeLayout(2, 1, true);
  const auto file = dir / "level.pdf";
  int drawn = 0;
  {
    auto printer = MakePdfPrinter(file);
    ApplyPaper(*printer, 9, 1);
    drawn = PrintSheetPages(sheet, *printer, PageMetricsOf(*printer));
  }
  ASSERT_GT(drawn, 2);
  const QString text = RunTool("pdftotext", {"-layout", QString::fromStdString(file.string()), "-"});
  EXPECT_EQ(text.count(QString::fromUtf8("御見積書")), drawn);
  EXPECT_EQ(text.count(QString::fromUtf8("頁計")), drawn);
  EXPECT_EQ(text.count(QString::fromUtf8("合計")), 1);
  EXPECT_TRUE(text.contains(QString::fromUtf8("鉄筋工事100")));
  EXPECT_TRUE(text.contains(QStringLiteral("50500")));  // the sheet total: 10 + 20 + ... + 1000
  if (const QByteArray shots = qgetenv("VELA_TEST_SHOTS"); !shots.isEmpty())
    RunTool("pdftoppm", {"-png", "-r", "60", QString::fromStdString(file.string()),
                         QString::fromLocal8Bit(shots) + "/level-layout"});
}

// Rows 10 and 20 of the layout take the styles of the data rows they meet: row 10 that of the
// page's first row, row 20 that of its last when the page closes with it; else their own.
TEST_F(DBSheetPrint, TheSeparatorRowsTakeTheStylesOfTheRowsTheyMeet) {
  MakeLayout(0, 0);
  ASSERT_TRUE(sheet.BeginPrint(PaperMetrics(9, 1, 96)));
  ASSERT_TRUE(sheet.LayoutPrinting());
  const int own = hidden.GetCell(20, 1)->StyleIndex;
  TAttribRecord ruled = ctrl.GetAttrib(0);
  ruled.TopLine = 18;
  std::vector<int> styles;
  for (int row = 3; row <= 102; ++row) {
    ruled.LeftLine = static_cast<std::uint8_t>(row % 200);
    styles.push_back(ctrl.AddAttrib(ruled));
    sheet.SetCellStyle(row, 3, true, styles.back());
  }
  const auto styleOf = [&](int row) { return styles[static_cast<std::size_t>(row - 3)]; };
  const auto draw = [&] {
    TRecordingDevice device(800, 1130);
    QPainter p(&device);
    sheet.DrawToCanvas(p, QRect(0, 0, 800, 1130));
  };
  draw();
  const TCustumDBSheet::TPrintedPage first = sheet.PrintedPages()[0];
  EXPECT_EQ(hidden.GetCell(10, 1)->StyleIndex, styleOf(first.First));
  EXPECT_EQ(hidden.GetCell(20, 1)->StyleIndex, styleOf(first.Last));  // a full page closes with its last row
  while (sheet.NextPage()) {
  }
  draw();
  const TCustumDBSheet::TPrintedPage last = sheet.PrintedPages().back();
  EXPECT_EQ(hidden.GetCell(10, 1)->StyleIndex, styleOf(last.First));
  EXPECT_EQ(hidden.GetCell(20, 1)->StyleIndex, own);  // filler rows close the short last page
  sheet.EndPrint();
}

// TITLE(!column) of a top-level document sheet reads the total of the column that flows into
// that column, with its rounding; another area's top level has none to read. SUBPAGE and
// SUBPAGEMAX count the sheet's pages, and stay empty when a block of rows prints.
TEST_F(DBSheetPrint, TitleReadsTheFlowingTotalAndSubpagesCountOnlyWholeSheets) {
  TDBDefRecord flowing = Def(ckSumNumber, SJ("材料費"));
  flowing.UpperTotal = 1;  // flows into 金額 (B) of the level above
  defs.Defines().SetRecord(2, flowing);
  for (int row = 3; row <= 102; ++row) sheet.InputCellText(row, 5, "1.26", true);
  MakeLayout(0, 0, false, [](TReportSheet& l) {
    l.InputCellText(1, 3, "=TITLE(!B0)", true);
    l.InputCellText(21, 3, "=SUBPAGE()", true);
    l.InputCellText(21, 4, "=SUBPAGEMAX()", true);
  });
  sheet.RecalcAll();
  sheet.ForceCell(2, 5).SetRoundCode(2, 5, 3);
  const std::string total = sheet.GetCell(2, 5)->GetValueText();
  ASSERT_FALSE(total.empty());
  struct Case {
    int base;
    TGridRect rows;
    bool title, pages;
  } cases[] = {{0, {0, 0, 0, 0}, true, true}, {1, {0, 0, 0, 0}, false, true}, {0, {0, 10, 9, 20}, true, false}};
  for (const Case& c : cases) {
    sheet.SetDataBaseType(c.base);
    ASSERT_TRUE(sheet.BeginPrintRange(PaperMetrics(9, 1, 96), c.rows, true));
    ASSERT_TRUE(sheet.LayoutPrinting());
    EXPECT_EQ(hidden.GetCellInputText(1, 3), c.title ? total : "") << c.base;
    EXPECT_EQ(hidden.GetCell(1, 3)->RoundCode, c.title ? 3 : 0) << c.base;
    if (c.pages) {
      EXPECT_GT(sheet.PageCount(), 1);
      EXPECT_DOUBLE_EQ(static_cast<double>(hidden.GetCell(21, 3)->Value), 1);
      EXPECT_DOUBLE_EQ(static_cast<double>(hidden.GetCell(21, 4)->Value), sheet.PageCount());
    } else {
      EXPECT_EQ(hidden.GetCellKind(21, 3), cvEmpty);
      EXPECT_EQ(hidden.GetCellKind(21, 4), cvEmpty);
    }
    sheet.EndPrint();
  }
}

// A column with a cell in error has no total: the error prints where its totals go, never a
// sum that leaves the cell out.
TEST_F(DBSheetPrint, AColumnInErrorPrintsTheErrorForItsTotals) {
  ASSERT_TRUE(sheet.InputCellText(5, 4, "=1/0", true));
  const QString shortSum = QString::number(50500 - 30);
  struct Case {
    const char* What;
    std::function<bool()> Begin;
  } cases[] = {
      {"a list", [&] { return sheet.BeginPrintRange(PaperMetrics(9, 1, 96), {}, false); }},
      {"a layout", [&] {
         MakeLayout(2, 1);
         return sheet.BeginPrint(PaperMetrics(9, 1, 96));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_TRUE(c.Begin());
    QStringList first, last;
    do {
      TRecordingDevice device(800, 1130);
      {
        QPainter p(&device);
        sheet.DrawToCanvas(p, QRect(0, 0, 800, 1130));
      }
      last.clear();
      for (const TDrawnText& t : device.Texts()) last << t.Text;
      if (first.isEmpty()) first = last;
    } while (sheet.NextPage());
    sheet.EndPrint();
    EXPECT_TRUE(last.contains(QStringLiteral("!NUM/0"))) << last.join(' ').toStdString();
    EXPECT_FALSE(last.contains(shortSum));
    // The cell itself on the first page, and in the layout that page's own total.
    EXPECT_EQ(first.count(QStringLiteral("!NUM/0")), std::string(c.What) == "a layout" ? 2 : 1);
  }
}

// A level has something to print when a data row is used; a print area left on the sheet
// does not decide it, the area's own is taken when printing.
TEST_F(DBSheetPrint, ALevelPrintsWhenADataRowIsUsed) {
  EXPECT_TRUE(sheet.HasPrintArea());
  sheet.SetPrintArea({4, 3, 4, 5});
  sheet.SetColMmmWidth(4, 0);  // the area's only column hidden
  EXPECT_TRUE(sheet.HasPrintArea());
  for (int row = 3; row <= 102; ++row)
    for (int col = 3; col <= 4; ++col) sheet.ClearCell(row, col, true, false);
  EXPECT_FALSE(sheet.HasPrintArea());
}

}  // namespace
