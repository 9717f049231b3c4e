// One print run: the title sheet and the level sheets into jobs, page ranges and the progress.
#include "app/PrintRun.h"

#include "dialogs/PrintJob.h"
#include "dialogs/PrinterObject.h"
#include "foundation/FileHelpers.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <stdexcept>

// Sheets are drawn page by page into a print job. Reset comes first; then PrintTreeOrder or
// PrintLevelOrder pass chosen nodes to PrintDBSheetPages, whose sheets share one job while the
// paper stays the same, and PrintSheetPages gives a title sheet a job of its own. Both meet in
// PrintPages, which returns 1 for printed pages, 0 for none, -1 for a stopped run and -9 for a
// fault. After a fault, further sheets are refused until Reset.
TPrintRun::TPrintRun(TPrinterObject& printer) : printer_(printer), job_(std::make_unique<TPrintJob>(printer)) {
  // This default ignores the layout flag and the row range that PrintDBSheetPages passes.
  BeginSheetPrint = [](TSpreadSheet& sheet, const vela::TPageMetrics& metrics, bool, const TGridRect&) {
    return sheet.BeginPrint(metrics);
  };
}

TPrintRun::~TPrintRun() = default;

const std::vector<std::filesystem::path>& TPrintRun::Written() const { return job_->Written(); }

void TPrintRun::Reset(int startPageNumber) {
  JobPaperCode = printer_.StoredPaperCode;
  JobOrientation = printer_.StoredOrientation;
  RunningPageNumber = startPageNumber;
  PageIndex = 1;
  PrintedPages = 0;
  JobHasPages = false;
  // Nodes stay marked across walks, so a second walk in the same run does not print them again.
  taken_.clear();
  faulted_ = false;
}

bool TPrintRun::EnsurePaper(int paperCode, int orientation) {
  if (paperCode == JobPaperCode && orientation == JobOrientation) return true;
  // The open job is finished before the paper changes, so pages already drawn keep the paper they
  // were laid out for.
  EndPrintJob();
  printer_.ApplyPaperSettings(paperCode, orientation);
  // What the printer really applied is recorded, not what was asked. If it turns down a paper, the
  // next sheet asking for it differs again and starts another job.
  JobPaperCode = printer_.AppliedPaperCode();
  JobOrientation = printer_.AppliedOrientation() == 2 ? 2 : 1;
  return true;
}

void TPrintRun::Fault(TSpreadSheet& sheet) {
  job_->Abort();
  sheet.EndPrint();
  JobHasPages = false;
  faulted_ = true;
  ShowMessageDialog(vela::SjisFromUtf8("プリンタ異常が発生しました。印刷を中断します。"), vela::mtError, vela::mbOK);
}

// A job that could not begin or be finished: the user is told which printer or file and why,
// and the run prints nothing more.
void TPrintRun::StopForJob(const std::string& whyUtf8) {
  qCWarning(lcApp).noquote() << "print job failed:" << vela::LogText(whyUtf8);
  faulted_ = true;
  ShowMessageDialogUtf8(whyUtf8.empty() ? "プリンタ異常が発生しました。印刷を中断します。" : whyUtf8, vela::mtError, vela::mbOK);
}

int TPrintRun::PrintDBSheetPages(TSpreadSheet& sheet, const TPrintParams& params, const TGridRect& rows) {
  if (faulted_ || !printer_.Printing || !sheet.HasPrintArea()) return 0;
  if (params.HasPageRange() && PageIndex > params.LastPage) return 0;
  int paperCode = printer_.StoredPaperCode, orientation = printer_.StoredOrientation;
  if (params.UseLayout && SheetPaper) {
    int code = paperCode, o = 0;
    SheetPaper(sheet, true, code, o);
    // An orientation of 0 means the callback offers no paper, and the stored one stays.
    if (o != 0) paperCode = code, orientation = o;
  }
  EnsurePaper(paperCode, orientation);
  const vela::TPageMetrics metrics = printer_.Metrics();
  if (metrics.DpiX <= 0 || metrics.DpiY <= 0) return 0;
  if (SetSheetPageNumber) SetSheetPageNumber(sheet, RunningPageNumber);
  if (!BeginSheetPrint(sheet, metrics, params.UseLayout != 0, rows)) return 0;
  // Skips a whole sheet that ends before the range. At page index 1 with 3 pages and a first page
  // of 5, 4 is below 5, so the index moves to 4 and nothing is drawn. With a first page of 4 the
  // page loop does the skipping. The running page number does not advance for skipped pages.
  if (params.HasPageRange() && sheet.PageCount() + PageIndex < params.FirstPage) {
    PageIndex += sheet.PageCount();
    sheet.EndPrint();
    return 0;
  }
  return PrintPages(sheet, false, params);
}

int TPrintRun::PrintSheetPages(TSpreadSheet& sheet, const TPrintParams& params) {
  // A title sheet needs its own job, so it is refused while another is open.
  if (faulted_ || !printer_.Printing || job_->Open() || !sheet.HasPrintArea()) return 0;
  int paperCode = printer_.StoredPaperCode, orientation = printer_.StoredOrientation;
  if (sheet.PaperSize() > 0 && sheet.PaperOrientation() != 0) {
    paperCode = sheet.PaperSize();
    orientation = sheet.PaperOrientation();
  }
  EnsurePaper(paperCode, orientation);
  const vela::TPageMetrics metrics = printer_.Metrics();
  if (metrics.DpiX <= 0 || metrics.DpiY <= 0) return 0;
  if (!sheet.BeginPrint(metrics)) return 0;
  if (params.HasPageRange() && sheet.PageCount() < params.FirstPage) {
    sheet.EndPrint();
    return 0;
  }
  const int result = PrintPages(sheet, true, params);
  if (result >= 0 && !faulted_) EndPrintJob();
  // Read again because ending the job can itself fail and set the flag.
  return faulted_ ? -9 : result;
}

// The page loop of both: the title sheet compares the range with its own page number and
// counts its own pages; level sheets use the run's page index.
int TPrintRun::PrintPages(TSpreadSheet& sheet, bool title, const TPrintParams& params) {
  int result = 0;
  int ownCount = 0;
  // Level sheets after the first find the job open and continue in it.
  if (!job_->Open()) {
    std::string why;
    if (!job_->Begin(QString::fromLatin1(title ? "Vela Sheet" : "Vela DBSheet"), &why)) {
      sheet.EndPrint();
      if (job_->Declined()) {  // no file chosen for the PDF printer: the user gave up the print
        // Turning Printing off makes the remaining sheets return at once, with no error message.
        printer_.Printing = false;
        return -1;
      }
      StopForJob(why);
      return -9;
    }
    JobHasPages = false;
  }
  try {
    do {
      // Events are handled between pages, and Printing is tested right after because a handler may
      // have cleared it.
      QCoreApplication::processEvents();
      if (!printer_.Printing) break;
      const int index = title ? sheet.PageNumber() : PageIndex;
      if (params.HasPageRange() && index > params.LastPage) break;
      if (params.HasPageRange() && index < params.FirstPage) {
        if (!title) ++PageIndex;
        // In a do-while loop this jumps to the condition, which still moves the sheet to its next
        // page.
        continue;
      }
      if (title) {
        if (ShowPageNumber) ShowPageNumber(++ownCount);
      } else {
        ++PrintedPages;
        if (ShowPageNumber) ShowPageNumber(PrintedPages);
      }
      // The break comes before a page, not after one, so no empty page ends the job. JobHasPages
      // outlives the sheet, so the next sheet also starts on a new page.
      if (JobHasPages) job_->NewPage();
      QPrinter& device = job_->Printer();
      sheet.DrawToCanvas(job_->Canvas(), QRect(0, 0, device.width(), device.height()));
      if (!title) {
        if (RunningPageNumber >= 0) ++RunningPageNumber;
        ++PageIndex;
        // The sheet gets the new number before the loop condition moves it to the next page.
        if (SetSheetPageNumber) SetSheetPageNumber(sheet, RunningPageNumber);
      }
      JobHasPages = true;
      result = 1;
    } while (printer_.Printing && sheet.HasMorePages(true) && sheet.NextPage());
  } catch (const std::exception&) {
    vela::LogCaught(lcApp(), "page not printed");
    Fault(sheet);
    // Fault has already ended the sheet's printing, so the EndPrint below must not be reached.
    return -9;
  }
  // A stop gives -1 even when pages were already drawn; the job is aborted instead of finished.
  if (!printer_.Printing) {
    job_->Abort();
    JobHasPages = false;
    result = -1;
  }
  sheet.EndPrint();
  return result;
}

void TPrintRun::EndPrintJob() {
  if (job_->Open()) {
    // A job whose pages all fell outside the range has none to print and is aborted.
    if (printer_.Printing && JobHasPages) {
      std::string why;
      if (!job_->End(&why)) StopForJob(why);
    } else {
      job_->Abort();
    }
  }
  JobHasPages = false;
}

namespace {

// The nodes a walk takes: from the first, while the level is not above the start level;
// candidates not yet taken and chosen.
std::vector<const TPrintNode*> Collect(const std::vector<TPrintNode>& nodes, std::vector<int>& taken,
                                       const TPrinterObject& printer, bool watchFlag) {
  std::vector<const TPrintNode*> out;
  if (nodes.empty()) return out;
  const int startLevel = nodes.front().Level;
  for (const TPrintNode& n : nodes) {
    if (watchFlag && !printer.Printing) break;
    // With levels 1, 2, 3, 0, 1 the walk ends at the 0, and the last node is not reached.
    if (n.Level < startLevel) break;
    if (!n.Candidate || !n.Chosen || std::find(taken.begin(), taken.end(), n.ID) != taken.end()) continue;
    taken.push_back(n.ID);
    out.push_back(&n);
  }
  return out;
}

}  // namespace

int TPrintRun::PrintTreeOrder(const std::vector<TPrintNode>& nodes, const TPrintParams& params,
                              const std::function<TSpreadSheet*(const TPrintNode&)>& sheetOf) {
  int result = 0;
  if (nodes.empty()) return 0;
  const int startLevel = nodes.front().Level;
  for (const TPrintNode& n : nodes) {
    if (!printer_.Printing || n.Level < startLevel) break;
    if (!n.Candidate || !n.Chosen || std::find(taken_.begin(), taken_.end(), n.ID) != taken_.end()) continue;
    // Marked before printing, so a node without a sheet is not tried again either.
    taken_.push_back(n.ID);
    if (TSpreadSheet* sheet = sheetOf(n)) {
      result = PrintDBSheetPages(*sheet, params, TGridRect{0, 0, 0, 0});
      // After a stop the loop ends at the Printing test above, which keeps the -1.
      if (result == -9) break;
    }
  }
  return result;
}

int TPrintRun::PrintLevelOrder(const std::vector<TPrintNode>& nodes, const TPrintParams& params,
                               const std::function<TSpreadSheet*(const TPrintNode&)>& sheetOf) {
  // All nodes are gathered and marked before the first one prints. Tree order A1, B2, C3, D2, the
  // digit being the level, then prints as A, B, D, C.
  std::vector<const TPrintNode*> list = Collect(nodes, taken_, printer_, true);
  // By tree level; within a level the tree order stays.
  std::stable_sort(list.begin(), list.end(), [](const TPrintNode* a, const TPrintNode* b) { return a->Level < b->Level; });
  int result = 0;
  for (const TPrintNode* n : list) {
    if (TSpreadSheet* sheet = sheetOf(*n)) {
      result = PrintDBSheetPages(*sheet, params, TGridRect{0, 0, 0, 0});
      if (result == -9) break;
    }
  }
  return result;
}
