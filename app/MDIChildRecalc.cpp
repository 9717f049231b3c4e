// Recalculating the whole document from its window: the document walks every level on sheets
// nobody sees (TDocument::RecalculateArea); the window writes back and closes its pages of the
// area first, and afterwards shows the top level and the title sheet again, or the level and
// cell of a fault. The extended area goes first, then the reference area (which the document
// rows link to), then the document area.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "app/MDIChildNav.h"
#include "app/MDIChildView.h"
#include "controls/StatusProgressBar.h"
#include "data/DBTreeView.h"
#include "foundation/FileHelpers.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QApplication>
#include <QDockWidget>
#include <QTabWidget>
#include <algorithm>
#include <functional>
#include <map>
#include <set>

using namespace navsteps;

namespace {

// Page 0 of the document area is the title sheet, which is no level sheet; every other page is
// looked up by its number.
TSpreadSheet* ActiveSheetOf(TMDIChild& w, int area) {
  const int page = TDocumentNavigation(w).ActivePage(area);
  if (area == arMit && page == 0) return w.Document().TitleSheet();
  return w.LevelSheet(area, page);
}

// A rectangle with a negative left or top, as FindFault sets it before searching, leaves the
// current cell alone.
void MakeFaultCurrent(TSpreadSheet* sheet, const TGridRect& rect) {
  if (rect.Left < 0 || rect.Top < 0) return;
  sheet->SetCurrentCell(rect.Left, rect.Top, true, true);
  sheet->MakeRectVisible(rect);
}

// Returns 0 for no fault or a null sheet, with the rectangle at -1 unless the search fills it.
int FindFault(TSpreadSheet* sheet, bool roundingCheck, TGridRect& rect) {
  int found = 0;
  rect = {-1, -1, -1, -1};
  if (sheet) sheet->FindErrorCell(roundingCheck, found, rect);
  return found;
}

// A fault in a reference sheet is shown with the panel out, pinned when it hides automatically.
void ShowTanPanel(TMDIChild& w) {
  TDocumentView(w).ShowReferencePanel(pmShow, true);
  TDocumentView(w).ReferencePanel()->raise();
}

// A panel that hides automatically is behind its strip already.
void HideTanPanel(TMDIChild& w) {
  if (TDocumentView(w).ReferencePanel()->isVisible()) TDocumentView(w).ShowReferencePanel(pmHide, false);
}

}  // namespace

// Recalculates all areas and returns 0 or the code of the first fault. Levels are read up front,
// the walk runs with the grid control marked as recalculating, and the root sheets are loaded
// again whatever the result.
int TMDIChild::Recalculate(int returnPage, TRecalcOptions options) {
  update();
  if (options.SuspendTrees) SuspendTreeSync();
  // Each area's levels, read once for the progress steps and the walk (again only where the
  // area's pages write something back first).
  std::array<TAreaLevels, kAreaCount> levels;
  int steps = 0;
  for (int area = 0; area < kAreaCount; ++area) {
    levels[static_cast<std::size_t>(area)] = doc_->ReadAreaLevels(area);
    // The progress range is the sum over the areas: 3, 2 and 4 levels make 9 steps.
    steps += static_cast<int>(levels[static_cast<std::size_t>(area)].Levels.size());
  }
  main_->ProgressBar()->setMaximum(100);
  main_->SetProgressSteps(steps);
  main_->SetProgress(0);
  doc_->GridCtrl().SetRecalculating(true);
  const int fault = RecalcAllAreas(returnPage, options, levels);
  doc_->GridCtrl().SetRecalculating(false);
  // Done after a fault too, when the areas later in the order were not walked.
  for (int area = 0; area < kAreaCount; ++area) LoadRootSheet(area, false);
  if (options.SuspendTrees) ResumeTreeSync();
  // With no steps set, the bar's maximum is used to fill it.
  main_->SetProgress(main_->ProgressSteps != 0 ? main_->ProgressSteps : main_->ProgressBar()->maximum());
  main_->SetProgressSteps(0);
  update();
  // After a fault the mark stays, so SaveDocument will recalculate again before it writes.
  if (fault == 0) doc_->SetRecalcNeeded(false);
  return fault;
}

// Stops at the first fault, so the areas after it keep their earlier results and the window stays
// on the faulty cell.
int TMDIChild::RecalcAllAreas(int returnPage, const TRecalcOptions& options, std::array<TAreaLevels, kAreaCount>& levels) {
  // The return page is the document area's; the others start at their top level.
  for (int area : kRecalcOrder)
    if (const int fault = RecalcArea(area, options, returnPage, levels[static_cast<std::size_t>(area)])) return fault;
  return 0;
}

int TMDIChild::RecalcArea(int area, const TRecalcOptions& options, int returnPage, TAreaLevels& levels) {
  QTabWidget* pages = PageCtrl(area);
  const int start = area == arMit ? returnPage : 1;
  pages->setCurrentIndex(start);
  busy_ = true;
  // Edits on the shown pages are written back and the pages dropped before the walk, which works
  // on sheets of its own and would otherwise miss them.
  ShowLevelPage(area, start, -1, {}, sfWriteBack | sfDrop);
  // The reference panel follows the result: hidden after the document area in any case and after a
  // fault in the extended area, shown after a fault in the reference area, else left as it is.
  auto endPanels = [&](int fault) {
    if (area == arMit || (area == arSyn && fault != 0)) HideTanPanel(*this);
    if (area == arTan && fault != 0) ShowTanPanel(*this);
    return fault;
  };
  // Has to follow the write-back above, because that can change the levels read at the start.
  doc_->RefreshAreaLevels(area, levels);
  const TRecalcResult result = doc_->RecalculateArea(area, levels.Levels, options, [this] { main_->StepProgress(); });
  busy_ = false;
  if (result.Fault != 0) {
    // Opens the levels down to the faulty one, which is the last entry of the chain; a fault must
    // therefore come with a chain that is not empty.
    ShowChain(*this, area, result.Chain, sfTotals);
    MakeAreaCurrent(area);
    if (TDBSheet* sheet = FindLevelSheet(area, result.Chain.back().Id)) MakeFaultCurrent(sheet, result.Rect);
    return endPanels(result.Fault);
  }
  // The top level as the walk wrote it; the page settles without a second write.
  LoadRootSheet(area, false);
  ShowLevelPage(area, start, -1, {}, sfTotals);
  // The title sheet is not one of the walked levels, so it is searched separately, once the
  // document area is finished without a fault.
  if (area == arMit && options.SearchFaults) {
    TGridRect rect;
    if (const int fault = FindFault(doc_->TitleSheet(), options.RoundingCheck, rect)) {
      // With return page 1 the window shows the root level, so it turns to the title page first;
      // with 0 it is there already.
      if (returnPage == 1) ShowLevelPage(arMit, 0, -1, {}, sfTotals | sfWriteBack);
      MakeAreaCurrent(arMit);
      MakeFaultCurrent(doc_->TitleSheet(), rect);
      return endPanels(fault);
    }
  }
  return endPanels(0);
}

// Asks whether to check rounding as well, recalculates, and either returns to the place or reports
// the fault and stays on its cell. Returns 0 only when everything went through.
int TMDIChild::RecalculateWithCheck(TRecalcPurpose purpose, bool checkShownFirst, bool suspendTrees, const TPlace* back) {
  const TPlace place = back ? *back : CurrentPlace();
  const int answer =
      ShowMessageDialog(vela::SjisFromUtf8("表示上の数値と計算上の数値とのチェックを含めて再計算しますか？\r\n"
                                           "       (表示形式による小数点以下の丸め処理のチェック）"),
                        vela::mtConfirmation, vela::mbYes | vela::mbNo | vela::mbCancel);
  // Cancelling returns 1, the same value as a calculation fault, but without a message; callers
  // can only tell zero from nonzero.
  if (answer != vela::mrYes && answer != vela::mrNo) {
    ReturnToPlace(place);
    return 1;
  }
  // No still recalculates and searches for faults; only the rounding check is left out.
  const bool rounding = answer == vela::mrYes;
  int fault = 0;
  // A fault on a sheet already shown is found here without walking the whole document.
  if (checkShownFirst) {
    fault = CheckShownSheets(rounding);
    if (fault == 0) {
      RefreshAllAreas(true);
      fault = Recalculate(0, {.SearchFaults = true, .RoundingCheck = rounding, .SuspendTrees = suspendTrees});
    }
  } else {
    fault = Recalculate(0, {.SearchFaults = true, .RoundingCheck = rounding, .SuspendTrees = suspendTrees});
  }
  if (fault == 0) {
    ReturnToPlace(place);
    return 0;
  }
  QApplication::beep();
  const char* what = fault == 1   ? "セルの計算値に誤りがあります。\r\n\r\n"
                     : fault == 2 ? "セルの数値の小数点以下が表示形式により丸められています。\r\n\r\n"
                                  : "列の合計値（Σ欄）の小数点以下が表示形式により丸められています。\r\n\r\n";
  const char* stopped = purpose == rpPrinting ? "印刷処理を中断しました。"
                        : purpose == rpExport ? "エクスポート処理を中断しました。"
                                       : "再計算処理を中断しました。";
  ShowMessageDialog(vela::SjisFromUtf8(std::string(what) + stopped), vela::mtWarning, vela::mbOK);
  return fault;
}

int TMDIChild::CheckShownSheets(bool roundingCheck) {
  EndEditingAll(*this);
  return FindFaultInShownSheets(roundingCheck);
}

// Searches the current area's sheet first, so that a fault in front of the user wins, then the
// document area, then the other two. Each sheet is recalculated before its search, and the first
// fault found becomes the current cell.
int TMDIChild::FindFaultInShownSheets(bool roundingCheck) {
  auto check = [&](TSpreadSheet* sheet, TGridRect& rect) {
    if (!sheet) return 0;
    sheet->RecalcAll();
    return FindFault(sheet, roundingCheck, rect);
  };
  TGridRect rect;
  const int current = currentArea_;
  TSpreadSheet* first = ActiveSheetOf(*this, current);
  if (const int fault = check(first, rect)) {
    MakeFaultCurrent(first, rect);
    if (current == arTan)
      ShowTanPanel(*this);
    else
      HideTanPanel(*this);
    return fault;
  }
  // Skipped when the current sheet is a level of the document area, as it was checked above. If it
  // was the title sheet, the root level is checked next.
  if (current != arMit || first == doc_->TitleSheet()) {
    const bool root = first == doc_->TitleSheet();
    TSpreadSheet* sheet = root ? MitRootSheet : ActiveSheetOf(*this, arMit);
    if (const int fault = check(sheet, rect)) {
      MakeAreaCurrent(arMit);
      // The title page is in front in this case, so the root level's tab has to be opened for the
      // cell to be seen.
      if (root) cxMitPageCtrl->setCurrentIndex(1);
      MakeFaultCurrent(sheet, rect);
      HideTanPanel(*this);
      return fault;
    }
  }
  for (int area : {arTan, arSyn}) {
    if (current == area) continue;
    TSpreadSheet* sheet = ActiveSheetOf(*this, area);
    if (const int fault = check(sheet, rect)) {
      MakeAreaCurrent(area);
      MakeFaultCurrent(sheet, rect);
      if (area == arSyn) HideTanPanel(*this);
      return fault;
    }
  }
  return 0;
}

// Open edits are ended and pending rebuilds done first, so that the trees are up to date when they
// stop following. Each call needs a ResumeTreeSync.
void TMDIChild::SuspendTreeSync() {
  EndEditingAll(*this);
  for (int area = 0; area < kAreaCount; ++area)
    if (auto* tree = dynamic_cast<TCustomDBTreeView*>(doc_->Tree(area))) {
      tree->RebuildIfRequested();
      tree->SuspendSync();
    }
}

void TMDIChild::ResumeTreeSync() {
  for (int area = 0; area < kAreaCount; ++area)
    if (auto* tree = dynamic_cast<TCustomDBTreeView*>(doc_->Tree(area))) {
      // A rebuild asked for in the meantime is done before the tree starts to follow again.
      tree->RebuildIfRequested();
      tree->ResumeSync();
    }
}
