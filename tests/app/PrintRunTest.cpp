// The print run: tree and level order, the page range across sheets, running page numbers,
// jobs per paper, Cancel and printer faults, into PDF files read back as text.
#include "app/PrintRun.h"

#include "dialogs/PrintJob.h"
#include "dialogs/PrinterObject.h"
#include "foundation/GridCtrl.h"
#include "platform/MessageService.h"
#include "sheet/PrintSupport.h"
#include "sheet/SSheet.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

// 60 records fill two A4 portrait pages; every value of sheet k reads k * 1000 + record.
struct PageSheet {
  TSpreadSheet sheet;
  PageSheet(TGridCtrl& ctrl, int k, int records = 60) {
    sheet.SetGridCtrl(&ctrl);
    sheet.SetColCount(6);
    sheet.SetRowCount(records + 10);
    sheet.resize(600, 400);
    sheet.ensurePolished();
    // Records start at row 3, so r - 2 counts from 1: sheet 2 holds 2001 to 2060 with 60 records.
    // The thousands tell in the PDF text which sheet a value came from.
    for (int r = 3; r < 3 + records; ++r) sheet.SetCellValue(r, 3, k * 1000 + r - 2);
  }
};

// Gives each test a PDF printer in a temporary folder, a run on it and sheets found by ID. Tests
// add sheets, hand nodes to the run, end the job, and only then read the files back.
struct Run : ::testing::Test {
  testsupport::TempDir dir;
  TPrinterObject printer;
  // Declared before the sheets, which are given its address, so it is destroyed after them.
  TGridCtrl ctrl;
  // A deque, because byID and the references returned by Add point into it: appending to a deque
  // leaves existing elements where they are, which a vector does not promise.
  std::deque<PageSheet> sheets;
  std::map<int, TSpreadSheet*> byID;
  std::vector<int> pageNumbers;  // the running numbers handed to the sheets
  std::unique_ptr<TPrintRun> run;
  vela::ScriptedMessages messages;

  void SetUp() override {
    printer.ListPrinters = [] { return std::vector<vela::TPrinterChoice>{{vela::PdfPrinterName(), true}}; };
    printer.SetPdfFile(dir.Path() / "run.pdf");
    printer.Refresh();
    printer.CapturePrinterSettings();
    // Clearing this flag is how Cancel stops a run, so it has to be set before a test prints.
    printer.Printing = true;
    run = std::make_unique<TPrintRun>(printer);
    // The hook belongs to this run object. A test that replaces run loses it, and pageNumbers then
    // stays as it was.
    run->SetSheetPageNumber = [this](TSpreadSheet&, int n) { pageNumbers.push_back(n); };
  }
  // The ID doubles as the thousands of the sheet's values, which OrderInText relies on.
  TSpreadSheet& Add(int id, int records = 60) {
    sheets.emplace_back(ctrl, id, records);
    byID[id] = &sheets.back().sheet;
    return sheets.back().sheet;
  }
  std::function<TSpreadSheet*(const TPrintNode&)> SheetOf() {
    // The count comes first because operator[] would insert an empty entry for an unknown ID.
    return [this](const TPrintNode& n) { return byID.count(n.ID) ? byID[n.ID] : nullptr; };
  }
  // Where each sheet's first value stands in the text of the files written.
  std::vector<int> OrderInText(const std::vector<int>& ids) {
    QString text;
    for (const auto& f : run->Written()) text += PdfText(f);
    std::vector<std::pair<int, int>> found;
    for (int id : ids) {
      // Sheet 2 is found by 2001, its first value. A sheet that was not printed gives -1 and is
      // left out of the order.
      const int at = text.indexOf(QString::number(id * 1000 + 1));
      if (at >= 0) found.emplace_back(at, id);
    }
    std::sort(found.begin(), found.end());
    std::vector<int> order;
    for (const auto& f : found) order.push_back(f.second);
    return order;
  }
};

// A tree: 1 (level 0) with 2, 3 below, 2 with 4 below; 5 at level 0; 6 is no candidate.
std::vector<TPrintNode> Tree() {
  // Each node comes before those below it, so the list itself is the tree order. Taking level 0,
  // then 1, then 2 from the same list gives 1, 5, 2, 3, 4.
  return {{1, 0, true, true}, {2, 1, true, true}, {4, 2, true, true},
          {3, 1, true, true}, {5, 0, true, true}, {6, 0, false, true}};
}

}  // namespace

TEST_F(Run, TreeOrderAndLevelOrder) {
  for (int id : {1, 2, 3, 4, 5, 6}) Add(id, 10);
  TPrintParams params;
  params.Target = 3;
  run->Reset(1);
  run->PrintTreeOrder(Tree(), params, SheetOf());
  run->EndPrintJob();
  EXPECT_EQ(run->TakenIDs(), (std::vector<int>{1, 2, 4, 3, 5}));
  EXPECT_EQ(OrderInText({1, 2, 3, 4, 5, 6}), (std::vector<int>{1, 2, 4, 3, 5}));
  ASSERT_EQ(run->Written().size(), 1u);
  EXPECT_EQ(PdfPageCount(run->Written()[0]), 5);
  KeepPdfPages(run->Written()[0], "run-tree-order");

  printer.SetPdfFile(dir.Path() / "level.pdf");
  // A fresh run starts with no taken IDs and no written files, so OrderInText reads level.pdf
  // alone.
  run = std::make_unique<TPrintRun>(printer);
  params.LevelOrder = 1;
  run->Reset(1);
  run->PrintLevelOrder(Tree(), params, SheetOf());
  run->EndPrintJob();
  EXPECT_EQ(OrderInText({1, 2, 3, 4, 5, 6}), (std::vector<int>{1, 5, 2, 3, 4}));
}

TEST_F(Run, AWalkFromANodeStopsAtItsLevelAndTakesEachIDOnce) {
  for (int id : {2, 4, 3}) Add(id, 10);
  // The second entry for 2 must be skipped as already taken. Node 5 at level 0 lies above the
  // starting level 1 and ends the walk.
  std::vector<TPrintNode> below{{2, 1, true, true}, {4, 2, true, true}, {2, 2, true, true},
                                {3, 1, true, false}, {5, 0, true, true}};
  TPrintParams params;
  run->Reset(1);
  run->PrintTreeOrder(below, params, SheetOf());
  run->EndPrintJob();
  EXPECT_EQ(run->TakenIDs(), (std::vector<int>{2, 4}));  // 3 not chosen, 5 above the start
  EXPECT_EQ(run->PrintedPages, 2);
}

TEST_F(Run, PageRangeCountsAcrossSheetsAndNumbersOnlyPrintedPages) {
  for (int id : {1, 2, 3}) Add(id);  // two pages each
  TPrintParams params;
  params.PageMode = 1;
  // Counted over the whole run, sheet 1 has pages 1 and 2, sheet 2 has 3 and 4, sheet 3 has 5 and
  // 6; the range is therefore exactly sheet 2.
  params.FirstPage = 3;
  params.LastPage = 4;
  run->Reset(1);
  run->PrintTreeOrder({{1, 0, true, true}, {2, 0, true, true}, {3, 0, true, true}}, params, SheetOf());
  run->EndPrintJob();
  EXPECT_EQ(run->PrintedPages, 2);
  ASSERT_EQ(run->Written().size(), 1u);
  EXPECT_EQ(PdfPageCount(run->Written()[0]), 2);
  EXPECT_EQ(OrderInText({1, 2, 3}), (std::vector<int>{2}));
  // Sheet 1 begins at 1 and prints nothing; sheet 2 begins at 1 and ends at 3; sheet 3 is never begun.
  EXPECT_EQ(pageNumbers, (std::vector<int>{1, 1, 2, 3}));
  // Start number 1 plus the two printed pages; the two skipped pages of sheet 1 add nothing.
  EXPECT_EQ(run->RunningPageNumber, 3);
}

TEST_F(Run, SheetsOfOtherPaperPrintInJobsOfTheirOwn) {
  TSpreadSheet& wide = Add(2, 10);
  Add(1, 10);
  Add(3, 10);
  // Code and orientation are passed by reference; for the other sheets they are left as the run
  // supplied them.
  run->SheetPaper = [&wide](TSpreadSheet& s, bool, int& code, int& orientation) {
    if (&s == &wide) code = 9, orientation = 2;
  };
  TPrintParams params;
  params.UseLayout = 1;
  run->Reset(1);
  run->PrintTreeOrder({{1, 0, true, true}, {2, 0, true, true}, {3, 0, true, true}}, params, SheetOf());
  run->EndPrintJob();
  // Sheet 3 has the same paper as sheet 1 but does not rejoin its job, since sheet 2 came between:
  // three jobs, three files.
  ASSERT_EQ(run->Written().size(), 3u);
  EXPECT_EQ(run->Written()[1], dir.Path() / "run-2.pdf");
  for (const auto& f : run->Written()) EXPECT_EQ(PdfPageCount(f), 1);
}

TEST_F(Run, CancelAbortsTheJobAndLeavesNoFile) {
  for (int id : {1, 2, 3}) Add(id);
  run->ShowPageNumber = [this](int n) {
    // Page 3 is the first page of sheet 2, so 2 already counts as taken, while sheet 3 is never
    // reached.
    if (n == 3) printer.Printing = false;  // Cancel pressed while the third page prints
  };
  TPrintParams params;
  run->Reset(1);
  run->PrintTreeOrder({{1, 0, true, true}, {2, 0, true, true}, {3, 0, true, true}}, params, SheetOf());
  run->EndPrintJob();
  EXPECT_EQ(run->TakenIDs(), (std::vector<int>{1, 2}));
  // Two pages were complete before the cancel, yet the whole job is dropped, under its final name
  // and its .part name alike.
  EXPECT_TRUE(run->Written().empty());
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "run.pdf"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "run.pdf.part"));
}

TEST_F(Run, ARunWithoutPagesSendsNothing) {
  Add(1);
  TPrintParams params;
  params.FirstPage = 10;
  params.LastPage = 12;
  run->Reset(1);
  EXPECT_EQ(run->PrintDBSheetPages(*byID[1], params, TGridRect{0, 0, 0, 0}), 0);
  run->EndPrintJob();
  EXPECT_TRUE(run->Written().empty());
  // Both pages are counted although neither is printed: the index starts at 1 and ends at 3.
  EXPECT_EQ(run->PageIndex, 3);
}

TEST_F(Run, PrinterFaultStopsTheRunWithItsMessage) {
  for (int id : {1, 2}) Add(id);
  run->ShowPageNumber = [](int n) {
    // Thrown inside the second page of sheet 1. The exception must not leave the walk; it comes
    // back as -9 with one message.
    if (n == 2) throw std::runtime_error("device gone");
  };
  TPrintParams params;
  run->Reset(1);
  EXPECT_EQ(run->PrintTreeOrder({{1, 0, true, true}, {2, 0, true, true}}, params, SheetOf()), -9);
  run->EndPrintJob();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"プリンタ異常が発生しました。印刷を中断します。"});
  EXPECT_TRUE(run->Written().empty());
  // Sheet 1 was being printed when the fault came and must be back in its screen state.
  EXPECT_TRUE(byID[1]->OnScreen());
}

// A PDF that cannot begin (its folder is missing) or cannot take its name at the end (a folder
// has it) stops the run with the file and the reason, and leaves no file behind.
TEST_F(Run, APdfThatCannotBeWrittenStopsTheRunWithItsFileAndWhy) {
  // A folder under the PDF's own name lets the job begin but blocks the file from taking that name
  // at the end.
  std::filesystem::create_directories(dir.Path() / "taken.pdf");
  const struct {
    std::filesystem::path File;
    const char* Reason;
  } cases[] = {
      {dir.Path() / "missing" / "x.pdf", "保存先のフォルダがありません。"},
      {dir.Path() / "taken.pdf", "同じ名前のフォルダがあります。"},
  };
  for (const auto& c : cases) {
    sheets.clear();
    byID.clear();
    for (int id : {1, 2}) Add(id);
    printer.SetPdfFile(c.File);
    // Set again for each case, so the second does not depend on what the failed first run left
    // behind.
    printer.Printing = true;
    messages.Clear();
    TPrintParams params;
    run = std::make_unique<TPrintRun>(printer);
    run->Reset(1);
    run->PrintTreeOrder({{1, 0, true, true}, {2, 0, true, true}}, params, SheetOf());
    run->EndPrintJob();
    // One message exactly, although two sheets were to be printed.
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"PDFファイルに印刷できません。\r\n\r\n[" + c.File.string() +
                                                         "]\r\n\r\n" + c.Reason})
        << c.File;
    EXPECT_EQ(messages.Shown().at(0).type, vela::mtError);
    EXPECT_TRUE(run->Faulted());
    EXPECT_TRUE(run->Written().empty());
    EXPECT_FALSE(std::filesystem::exists(c.File.string() + ".part"));
    EXPECT_TRUE(byID[1]->OnScreen() && byID[2]->OnScreen());
  }
}

TEST_F(Run, TitleSheetIsAJobOfItsOwnAndKeepsTheRunCounters) {
  TSpreadSheet& title = Add(7);
  title.SetPaperSize(9);
  title.SetPaperOrientation(2);
  TPrintParams params;
  params.FirstPage = 2;
  params.LastPage = 9;
  run->Reset();
  // No EndPrintJob follows: the call opens and closes its own job, which the last check confirms.
  EXPECT_EQ(run->PrintSheetPages(title, params), 1);
  ASSERT_EQ(run->Written().size(), 1u);
  EXPECT_EQ(PdfPageCount(run->Written()[0]), 1);
  // Index and count stand as after Reset although a page was printed, so the title sheet does not
  // shift the numbering of sheets printed after it.
  EXPECT_EQ(run->PageIndex, 1);
  EXPECT_EQ(run->PrintedPages, 0);
  EXPECT_EQ(run->JobOrientation, 2);
  EXPECT_FALSE(run->Job().Open());
}
