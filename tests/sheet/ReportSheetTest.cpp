// The print-layout sheet: band counts and band rows, the designer's entry checks, layout files
// loaded and saved again byte for byte, and the sample page it prints.
#include "sheet/PaintSupport.h"
#include "sheet/PrintSupport.h"
#include "support/TestSupport.h"

#include "foundation/GridCtrl.h"
#include "foundation/SheetCtrl.h"
#include "platform/BinStream.h"
#include "platform/Printer.h"
#include "platform/Sjis.h"
#include "sheet/ReportSheet.h"

#include <QPrinter>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

using testsupport::SJ;

namespace {

std::string FileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TDBDefRecord Def(const char* utf8, int kind) {
  TDBDefRecord r;
  r.Name = SJ(utf8);
  r.Kind = static_cast<std::int8_t>(kind);
  return r;
}

class ReportSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    // 品名 (A, tree text), 規格 (B, text), 数量 (C, number), 単価 (D, number), 金額 (E, summed).
    items.Defines().SetRecord(0, Def("品名", ckTreeText));
    items.Defines().SetRecord(1, Def("規格", ckText));
    items.Defines().SetRecord(2, Def("数量", ckNumber));
    items.Defines().SetRecord(3, Def("単価", ckNumber));
    items.Defines().SetRecord(4, Def("金額", ckSumNumber));
    Prepare(r);
  }
  void Prepare(TReportSheet& s) {
    s.SetGridCtrl(&ctrl);
    s.DetailSheetCtrl = &items;
    SizeSheet(s, 800, 600);
    s.SetTracking(true);
  }
  // A layout with every kind of record.
  void Design(TReportSheet& s) {
    s.LayoutFileId = 7;
    s.Revision = 3;
    s.SetHeaderCount(2);
    s.SetDetailCount(2);
    s.SetFooterCount(1);
    s.SetColMmmWidth(1, 4000);
    s.SetColMmmWidth(2, 3000);
    s.SetColMmmWidth(3, 2500);
    s.SetRowMmmHeight(12, 500);
    s.SetRowMmmHeight(1, 900);
    s.InputCellText(1, 1, SJ("御見積書"), true);
    s.InputCellText(2, 1, "=TITLE(!B0)", true);
    s.InputCellText(2, 3, "=!F5", true);
    s.InputCellText(21, 4, "1234.5", true);
    s.SetCellString(11, 1, "[" + SJ("品名") + "]");
    s.SetCellString(11, 2, "[" + SJ("数量") + "]");
    s.SetCellString(12, 2, "[" + SJ("金額") + "]");
    s.Merges().Add({1, 1, 3, 1});
    s.ForceCell(11, 2).Options = 2;
    s.PageTotalCol = 0;
    s.SheetTotalCol = 0;
    s.PageTotalMode = 1;
    s.SheetTotalMode = 3;
    s.PageTotalTitle = SJ("頁計");
    s.SheetTotalTitle = SJ("合計");
    s.RestatedTotalTitle = SJ("改め計");
    s.UpperColumns.push_back({4, 4});
    s.InputOrders.push_back({2, 1});
    s.SetPrintMargins({1000, 800, 600, 500});
    s.SetPaperOrientation(2);
  }
  TGridCtrl ctrl;
  TSheetCtrl items;
  TReportSheet r;
};

TEST_F(ReportSheet, IsSetUpAsTheFormsUseIt) {
  EXPECT_EQ(r.ColCount(), 61);
  EXPECT_EQ(r.RowCount(), 30);
  EXPECT_EQ(r.FixedCols(), 1);
  EXPECT_EQ(r.FixedRows(), 1);
  EXPECT_EQ(r.GridDrawMode(), 3);
  EXPECT_TRUE(r.OnlyColRefer());
  EXPECT_TRUE(r.FitAcross());
  EXPECT_EQ(r.GetRowMmmHeight(10), 270);
  EXPECT_EQ(r.GetRowMmmHeight(2), 0);  // beyond the header's one row
  EXPECT_FALSE(r.RecordVisible(10));
  EXPECT_FALSE(r.CanSelectCell(3, 20));
  EXPECT_FALSE(r.CanEditCell(10, 3));
  EXPECT_FALSE(r.CanSizeRow(12));
  EXPECT_TRUE(r.CanSizeRow(11));
}

TEST_F(ReportSheet, DetailCountKeepsOneRow) {
  r.SetDetailCount(3);
  r.SetCellString(12, 2, "x");
  r.SetDetailCount(0);
  EXPECT_EQ(r.DetailCount(), 1);
  EXPECT_EQ(r.GetRowMmmHeight(11), 600);
  EXPECT_EQ(r.GetRowMmmHeight(12), 0);
  EXPECT_EQ(r.GetCellText(12, 2), "");
  EXPECT_TRUE(r.DetailBandChanged);
  r.SetDetailCount(10);  // out of range
  EXPECT_EQ(r.DetailCount(), 1);
}

TEST_F(ReportSheet, HidingTheCurrentRowMovesTheCurrentCell) {
  r.SetFooterCount(4);
  r.SetCurrentCell(2, 24, false, true);
  r.SetFooterCount(2);
  EXPECT_EQ(r.CurrentCell().Top, 22);
}

// The rows sized decide, not where the current cell is.
TEST_F(ReportSheet, SizingADetailRowMarksTheDetailBandWhereverTheSelectionIs) {
  r.SetDetailCount(2);
  r.DetailBandChanged = false;
  r.SetCurrentCell(2, 1, false, true);
  r.SetRowsHeight({0, 11, 60, 11}, 900);
  EXPECT_EQ(r.GetRowMmmHeight(11), 900);
  EXPECT_TRUE(r.DetailBandChanged);
  r.DetailBandChanged = false;
  r.SetCurrentCell(2, 12, false, true);
  r.SetRowsHeight({0, 1, 60, 1}, 800);
  EXPECT_EQ(r.GetRowMmmHeight(1), 800);
  EXPECT_FALSE(r.DetailBandChanged);
  EXPECT_FALSE(r.ColWidthsChanged);
}

// Hidden rows are not deleted: a merge keeps its shown rows, one that starts in a hidden row
// goes, and the merges below stay where they are.
TEST_F(ReportSheet, LoweringABandCountShrinksTheMergesReachingIntoTheHiddenRows) {
  r.SetDetailCount(3);
  r.SetFooterCount(2);
  r.Merges().Add({2, 11, 3, 13, 0});  // shrinks to rows 11-12
  r.Merges().Add({5, 13, 6, 13, 0});  // starts in row 13: goes
  r.Merges().Add({8, 12, 8, 13, 0});  // one cell left: goes
  r.Merges().Add({2, 21, 3, 22, 0});  // footer: stays
  r.SetDetailCount(2);
  ASSERT_EQ(r.Merges().Count(), 2);
  EXPECT_TRUE(r.Merges().GetItem(0)->SameRect({2, 11, 3, 12, 0}));
  EXPECT_TRUE(r.Merges().GetItem(1)->SameRect({2, 21, 3, 22, 0}));
}

TEST_F(ReportSheet, BandRowsMoveInsideTheirBand) {
  r.SetDetailCount(8);
  for (int row = 11; row <= 18; ++row) r.SetCellValue(row, 2, row);
  r.SetCellValue(21, 2, 21);
  EXPECT_FALSE(r.InsertBandRows(12, 2));  // would make 10 rows
  EXPECT_TRUE(r.InsertBandRows(12, 1));
  EXPECT_EQ(r.DetailCount(), 9);
  EXPECT_EQ(r.GetCellKind(12, 2), 0);
  for (int row = 13; row <= 19; ++row) EXPECT_EQ(r.GetCell(row, 2)->Value, row - 1);
  EXPECT_EQ(r.GetCell(21, 2)->Value, 21);
  EXPECT_TRUE(r.DeleteBandRows(12, 2));
  EXPECT_EQ(r.DetailCount(), 7);
  EXPECT_EQ(r.GetCell(12, 2)->Value, 13);
  EXPECT_EQ(r.GetCell(21, 2)->Value, 21);
  EXPECT_FALSE(r.DeleteBandRows(10, 1));
}

TEST_F(ReportSheet, TitleFormulasNameDefinedColumns) {
  EXPECT_TRUE(r.EnterCellText(1, 2, "=title(!b0)", true));
  EXPECT_EQ(r.GetCellInputText(1, 2), "=TITLE(!B0)");
  EXPECT_FALSE(r.EnterCellText(1, 3, "=TITLE(!H0)", true));  // H is not defined
  EXPECT_EQ(r.GetCellKind(1, 3), 0);
}

// A "!" reference keeps its row: "!F5" is not the column total "!F0".
TEST_F(ReportSheet, ColumnReferencesKeepTheirRow) {
  r.InputCellText(1, 2, "=!F5", true);
  r.InputCellText(1, 3, "=!F0", true);
  r.InputCellText(1, 4, "=!F5+!G0", true);
  EXPECT_EQ(r.GetCellInputText(1, 2), "=!F5");
  EXPECT_EQ(r.GetCellInputText(1, 3), "=!F0");
  EXPECT_EQ(r.GetCellInputText(1, 4), "=!F5+!G0");
}

TEST_F(ReportSheet, LayoutSavedAgainGivesTheSameBytes) {
  testsupport::TempDir dir;
  Design(r);
  const auto first = dir / "FIRST.VQM";
  ASSERT_TRUE(r.SaveToFile(first));
  EXPECT_EQ(r.Revision, 4);  // a modified layout saves the next revision
  EXPECT_FALSE(r.Modified());

  TReportSheet again;
  Prepare(again);
  // As the designer loads it: catalogue revision 0.
  ASSERT_EQ(again.LoadFromFile(first), TSpreadSheet::TSheetLoadResult::Loaded);
  EXPECT_EQ(again.HeaderCount(), 2);
  EXPECT_EQ(again.DetailCount(), 2);
  EXPECT_EQ(again.GetCellText(11, 2), "[" + SJ("数量") + "]");
  EXPECT_EQ(again.GetCellInputText(2, 3), "=!F5");
  EXPECT_EQ(again.SheetTotalTitle, SJ("合計"));
  EXPECT_FALSE(again.Modified());
  const auto second = dir / "SECOND.VQM";
  ASSERT_TRUE(again.SaveToFile(second));
  // Unmodified: the same revision with the same flags, which the levels that have not yet
  // taken this revision still need.
  const std::string designed = FileBytes(first);
  ASSERT_GT(designed.size(), 22u);
  EXPECT_EQ(designed.substr(20, 2), std::string("\x05\x00", 2));
  EXPECT_EQ(FileBytes(second), designed);
  EXPECT_EQ(again.Revision, 4);
  // Loaded again, saved again: byte for byte, also when loaded as catalogued.
  for (int catalogue : {0, 4}) {
    SCOPED_TRACE(catalogue);
    TReportSheet next;
    Prepare(next);
    ASSERT_TRUE(next.LoadLayout(second, catalogue));
    const auto third = dir / "THIRD.VQM";
    ASSERT_TRUE(next.SaveToFile(third));
    TReportSheet last;
    Prepare(last);
    ASSERT_TRUE(last.LoadLayout(third, catalogue));
    ASSERT_TRUE(last.SaveToFile(dir / "FOURTH.VQM"));
    EXPECT_EQ(FileBytes(dir / "FOURTH.VQM"), FileBytes(third));
    if (catalogue == 0) {
      EXPECT_EQ(FileBytes(third), FileBytes(second));
    }
  }
}

TEST_F(ReportSheet, HiddenSheetLeavesDetailCellsOut) {
  testsupport::TempDir dir;
  Design(r);
  ASSERT_TRUE(r.SaveToFile(dir / "L.VQM"));
  TReportSheet hidden;
  hidden.SetGridCtrl(&ctrl);
  hidden.SetCallOwnPrint(false);
  ASSERT_EQ(hidden.LoadFromFile(dir / "L.VQM"), TSpreadSheet::TSheetLoadResult::Loaded);
  EXPECT_EQ(hidden.GetCellText(11, 2), "");
  EXPECT_EQ(hidden.GetCellText(1, 1), SJ("御見積書"));
  EXPECT_EQ(hidden.FooterCount(), 1);
  EXPECT_EQ(hidden.LoadFromFile(dir / "MISSING.VQM"), TSpreadSheet::TSheetLoadResult::Missing);
  EXPECT_EQ(hidden.GetCellText(1, 1), SJ("御見積書"));
}

// A cut layout file reads as an empty layout; the print's load says it is damaged, the
// designer's load opens it.
TEST_F(ReportSheet, ACutLayoutFileLoadsAsDamaged) {
  testsupport::TempDir dir;
  Design(r);
  ASSERT_TRUE(r.SaveToFile(dir / "L.VQM"));
  std::filesystem::resize_file(dir / "L.VQM", std::filesystem::file_size(dir / "L.VQM") / 2);
  TReportSheet cut;
  cut.SetGridCtrl(&ctrl);
  EXPECT_EQ(cut.LoadFromFile(dir / "L.VQM"), TSpreadSheet::TSheetLoadResult::Damaged);
  EXPECT_EQ(cut.GetCellText(1, 1), "");
  EXPECT_FALSE(cut.Modified());
  EXPECT_TRUE(cut.LoadLayout(dir / "L.VQM", 0));
  EXPECT_EQ(cut.GetCellText(1, 1), "");
}

struct TSampleCase {
  int PageTotalMode;
  int SheetTotalMode;
  int PagesDown;
  std::vector<int> Closing;
};

TEST_F(ReportSheet, SamplePagesFollowTheTotalModes) {
  const TSampleCase cases[] = {
      {2, 0, 1, {0}},     // the page-total line is the closing line: one page
      {1, 3, 2, {1, 2}},  // page 2 ends with a total and a restated total
      {1, 0, 2, {}},      // page 2 has no total line
      {0, 0, 1, {}},
  };
  Design(r);
  for (const TSampleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.PageTotalMode << "/" << c.SheetTotalMode);
    r.PageTotalMode = static_cast<std::uint8_t>(c.PageTotalMode);
    r.SheetTotalMode = static_cast<std::uint8_t>(c.SheetTotalMode);
    ASSERT_TRUE(r.BeginPrint(vela::PaperMetrics(9, 1, 96)));
    EXPECT_EQ(r.PageCount(), c.PagesDown);
    EXPECT_EQ(r.ClosingLines(), c.Closing);
    EXPECT_GT(r.LinesPerPage(), 10);
    EXPECT_EQ(r.NextPage(), c.PagesDown == 2);
    EXPECT_EQ(r.LastPage(), c.PagesDown == 2);
    r.EndPrint();
  }
}

TEST_F(ReportSheet, NoRoomForADetailLineGivesNoLines) {
  r.SetHeaderCount(9);
  for (int row = 1; row <= 9; ++row) r.SetRowMmmHeight(row, 3200);
  r.PageTotalMode = 2;
  ASSERT_TRUE(r.BeginPrint(vela::PaperMetrics(9, 1, 96)));
  EXPECT_EQ(r.LinesPerPage(), 0);
  EXPECT_EQ(r.PageTotalLines(), 0);
  EXPECT_TRUE(r.ClosingLines().empty());
  r.EndPrint();
}

TEST_F(ReportSheet, SamplePageShowsPlaceholdersAndTotals) {
  Design(r);
  r.PageTotalMode = 1;
  r.SheetTotalMode = 3;
  std::vector<std::vector<QString>> pages;
  ASSERT_TRUE(r.BeginPrint(vela::PaperMetrics(9, 1, 96)));
  const int lines = r.LinesPerPage();
  do {
    TRecordingDevice device(800, 1130);
    QPainter p(&device);
    r.DrawToCanvas(p, QRect(0, 0, 800, 1130));
    std::vector<QString> texts;
    for (const TDrawnText& t : device.Texts()) texts.push_back(t.Text);
    pages.push_back(texts);
  } while (r.NextPage());
  r.EndPrint();
  ASSERT_EQ(pages.size(), 2u);
  const auto count = [](const std::vector<QString>& page, const QString& text) {
    return std::count(page.begin(), page.end(), text);
  };
  // Centred titles are drawn a character at a time.
  const auto joined = [](const std::vector<QString>& page) {
    QString all;
    for (const QString& t : page) all += t;
    return all;
  };
  const QString wide = QString(20, QChar(0xFF0A));
  // Every line but the middle one and the page-total line holds placeholders; the page-total
  // line shows its title.
  EXPECT_EQ(count(pages[0], wide), lines - 2);
  EXPECT_EQ(count(pages[0], QStringLiteral("999999")), 2 * (lines - 2));
  EXPECT_EQ(count(pages[0], QString::fromUtf8("[品名]")), 1);
  EXPECT_EQ(joined(pages[0]).count(QString::fromUtf8("頁計")), 1);
  EXPECT_EQ(joined(pages[1]).count(QString::fromUtf8("合計")), 1);
  EXPECT_EQ(joined(pages[1]).count(QString::fromUtf8("改め計")), 1);
  // The summed column prints the amount in both closing lines, the plain number column blank.
  EXPECT_EQ(count(pages[1], QStringLiteral("999999999")), 2);
  EXPECT_EQ(count(pages[0], QString::fromUtf8("御見積書")), 1);
}

TEST_F(ReportSheet, SamplePrintsToPdf) {
  testsupport::TempDir dir;
  Design(r);
  const auto file = dir / "sample.pdf";
  int drawn = 0;
  {
    auto printer = vela::MakePdfPrinter(file);
    vela::ApplyPaper(*printer, 9, 1);
    drawn = PrintSheetPages(r, *printer, vela::PageMetricsOf(*printer));
  }
  EXPECT_EQ(drawn, 2);
  const QString text = PdfText(file);
  EXPECT_TRUE(text.contains(QString::fromUtf8("御見積書")));
  EXPECT_TRUE(text.contains(QString::fromUtf8("改め計")));
  KeepPdfPages(file, "layout-sample");
}

}  // namespace

namespace {

// A clipboard copy of the layout settings pasted into the layout of another area keeps what
// items of the same names can take.
TEST_F(ReportSheet, LayoutSettingsTravelByItemName) {
  Design(r);
  vela::TMemoryStream copy;
  r.WriteClipboardBands(copy, true);
  r.WriteClipboardTotals(copy, true);

  TSheetCtrl other;  // 金額 and 品名 in other places, no 数量
  other.Defines().SetRecord(0, Def("金額", ckSumNumber));
  other.Defines().SetRecord(3, Def("品名", ckTreeText));
  TReportSheet pasted;
  Prepare(pasted);
  pasted.DetailSheetCtrl = &other;
  pasted.SetCellString(11, 1, "[" + SJ("品名") + "]");
  pasted.SetCellString(11, 2, "[" + SJ("金額") + "]");
  pasted.InputOrders.push_back({9, 9});
  copy.Seek(0);
  while (!copy.AtEnd()) {
    const TRecordHeader h = ReadRecordHeader(copy);
    std::string payload(h.Length, '\0');
    if (h.Length) copy.ReadExact(payload.data(), h.Length);
    vela::TMemoryStream p(payload);
    EXPECT_TRUE(pasted.ReadClipboardExtra(h.Tag, p, true)) << h.Tag;
  }
  EXPECT_EQ(pasted.HeaderCount(), 2);
  EXPECT_EQ(pasted.DetailCount(), 2);
  EXPECT_EQ(pasted.PageTotalCol, 3);  // 品名
  EXPECT_EQ(pasted.SheetTotalMode, 3);
  EXPECT_EQ(pasted.RestatedTotalTitle, SJ("改め計"));
  ASSERT_EQ(pasted.UpperColumns.size(), 1u);
  EXPECT_EQ(pasted.UpperColumns[0], (TLayoutMapEntry{0, 0}));  // 金額 to 金額
  EXPECT_TRUE(pasted.InputOrders.empty());  // 数量 is not an item here
}

}  // namespace

namespace {

// A range format leaves the separators and the band rows not in use without cells.
TEST_F(ReportSheet, ARangeFormatTakesOnlyTheBandRowsInUse) {
  r.SetFooterCount(2);
  r.SetRangeBackColor({1, 18, 4, 25}, 0x0000FF);
  for (int row = 18; row <= 25; ++row)
    for (int c = 1; c <= 4; ++c) {
      const bool inUse = row == 21 || row == 22;
      EXPECT_EQ(r.Cells().FindCell(row, c) != nullptr, inUse) << row << "," << c;
      if (inUse) {
        EXPECT_EQ(ctrl.GetAttrib(r.GetCell(row, c)->StyleIndex).BackColor, 0x0000FFu) << row << "," << c;
      }
    }
}

// A rule drawn on empty cells (a footer's line) is kept through every save and reload, whether
// the layout was changed before saving or not.
TEST_F(ReportSheet, RulesOnEmptyCellsSurviveSaving) {
  testsupport::TempDir dir;
  r.SetFooterCount(2);
  r.InputCellText(21, 1, SJ("小計"), true);
  TRangeLineRecord rule;
  rule.top = lcThin;
  r.SetRangeLines({1, 22, 4, 22}, emOuterTop, rule);
  const auto ruled = [](const TReportSheet& s) {
    std::vector<int> cols;
    for (int c = 1; c <= 5; ++c)
      if (s.GetCell(22, c)->GetLines().Top == lcThin) cols.push_back(c);
    return cols;
  };
  const std::vector<int> drawn{1, 2, 3, 4};
  ASSERT_EQ(ruled(r), drawn);

  std::filesystem::path saved = dir / "0.VQM";
  ASSERT_TRUE(r.SaveToFile(saved));
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    TReportSheet next;
    Prepare(next);
    ASSERT_TRUE(next.LoadLayout(saved, 0));
    EXPECT_EQ(ruled(next), drawn);
    if (round == 2) next.SetModified(true);
    saved = dir / (std::to_string(round) + ".VQM");
    ASSERT_TRUE(next.SaveToFile(saved));
  }
}

}  // namespace
