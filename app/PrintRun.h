#pragma once
// One print run of a document: the title sheet as a job of its own, level sheets into shared
// jobs (a new job when the paper or orientation changes), the page range counted across the
// run, the running page number, Cancel through the printer object's printing flag, and the
// two walks of an area (tree order, level order).
#include "dialogs/PrintParams.h"
#include "platform/Printer.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TPrintJob;
class TPrinterObject;
class TSpreadSheet;
struct TGridRect;

// A node of an area's tree as the walks see it, in pre-order.
struct TPrintNode {
  int ID = 0;
  int Level = 0;           // tree level (0: the root's children)
  bool Candidate = false;  // row type 3, 4, 5 or 15, or child nodes
  bool Chosen = true;      // no chosen-node list, or listed or below a listed node
};

class TPrintRun {
 public:
  explicit TPrintRun(TPrinterObject& printer);
  ~TPrintRun();

  // Seams: how a level sheet enters its print (a level sheet prints through its layout with
  // the row rectangle; the default is the sheet's plain BeginPrint), the paper of a level
  // sheet (orientation 0: the stored paper), the page counter of the printing window, the
  // sheet's running page number, and the message box of a printer fault.
  std::function<bool(TSpreadSheet&, const vela::TPageMetrics&, bool useLayout, const TGridRect& rows)> BeginSheetPrint;
  std::function<void(TSpreadSheet&, bool useLayout, int& paperCode, int& orientation)> SheetPaper;
  std::function<void(int)> ShowPageNumber;
  std::function<void(TSpreadSheet&, int)> SetSheetPageNumber;

  // The state of the run.
  int RunningPageNumber = -1;
  int PageIndex = 1;
  int JobPaperCode = 9;
  int JobOrientation = 1;
  int PrintedPages = 0;
  bool JobHasPages = false;

  // Resets the state for a new command; the running page number from the start page field
  // when it is enabled (else -1).
  void Reset(int startPageNumber = -1);
  // 1 printed, 0 nothing, -1 cancelled, -9 printer fault (the run stops).
  int PrintDBSheetPages(TSpreadSheet& sheet, const TPrintParams& params, const TGridRect& rows);
  int PrintSheetPages(TSpreadSheet& sheet, const TPrintParams& params);
  void EndPrintJob();
  // Walks: the sheet of a node (null when none or not on a page above 0); each ID prints once.
  // Results as PrintDBSheetPages of the last sheet; -9 stops.
  int PrintTreeOrder(const std::vector<TPrintNode>& nodes, const TPrintParams& params,
                     const std::function<TSpreadSheet*(const TPrintNode&)>& sheetOf);
  int PrintLevelOrder(const std::vector<TPrintNode>& nodes, const TPrintParams& params,
                      const std::function<TSpreadSheet*(const TPrintNode&)>& sheetOf);
  // The IDs printed or passed so far in this run, in order taken.
  const std::vector<int>& TakenIDs() const { return taken_; }
  bool Faulted() const { return faulted_; }
  // Files of the finished PDF jobs.
  const std::vector<std::filesystem::path>& Written() const;
  TPrintJob& Job() { return *job_; }

 private:
  int PrintPages(TSpreadSheet& sheet, bool title, const TPrintParams& params);
  bool EnsurePaper(int paperCode, int orientation);
  void Fault(TSpreadSheet& sheet);
  void StopForJob(const std::string& whyUtf8);
  TPrinterObject& printer_;
  std::unique_ptr<TPrintJob> job_;
  std::vector<int> taken_;
  bool faulted_ = false;
};
