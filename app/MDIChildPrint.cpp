// The document window's print command and its run, page setup, the title sheet's print range
// and the preview (app/MDIChild.h). The page loops and jobs are app/PrintRun.h; the choices
// that need no window are app/PrintCommand.h.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "app/PrintCommand.h"
#include "app/PrintRun.h"
#include "dialogs/PrinterObject.h"
#include "dialogs/ZoPageSetupForm.h"
#include "dialogs/ZoPreviewForm.h"
#include "dialogs/ZoPrintSetupForm.h"
#include "dialogs/ZoPrintingForm.h"
#include "foundation/FileHelpers.h"
#include "foundation/WorkFolderNames.h"
#include "platform/DialogService.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "sheet/ReportSheet.h"

#include <QCheckBox>
#include <QTabWidget>

#include <algorithm>
#include <map>

namespace {

void Say(const char* utf8, int type) { ShowMessageDialog(vela::SjisFromUtf8(utf8), type, vela::mbOK); }

// Targets 1 and 3 are the arMit area, 2 and 4 arTan, 5 arSyn. Target 0, the title sheet, gives -1
// like an unknown number, so RunPrintJob deals with 0 before it asks here, and Print reads -1 as
// "no level sheet".
int AreaOfTarget(int target) {
  switch (target) {
    case 1:
    case 3:
      return arMit;
    case 2:
    case 4:
      return arTan;
    case 5:
      return arSyn;
    default:
      return -1;
  }
}

// A top-level node has depth 0. RunPrintJob adds 1 to get the tab page that shows the node: depth
// 0 is page 1, its children are page 2.
int TreeDepthOf(const TLevelTree::TNode* node) {
  int depth = 0;
  for (const TLevelTree::TNode* n = node->parent(); n; n = n->parent()) ++depth;
  return depth;
}

// Owns a lower level: row type 3, 4, 5 or the root's 15, or child nodes.
bool IsPrintCandidate(const TLevelTree::TNode* node) {
  return TCustomDBTreeView::IsLevelNode(node) || node->childCount() > 0;
}

// Climbs from the node itself to its top-level ancestor. An empty choice gives false, so a caller
// that means "all" by an empty list has to test for that first.
bool LiesBelowOrIs(const TLevelTree::TNode* node, const std::vector<TLevelTree::TNode*>& chosen) {
  for (const TLevelTree::TNode* n = node; n; n = n->parent())
    if (std::find(chosen.begin(), chosen.end(), n) != chosen.end()) return true;
  return false;
}

// The tree's nodes in pre-order from start on, as the walks see them.
std::vector<TLevelTree::TNode*> PreOrderFrom(TLevelTree& tree, TLevelTree::TNode* start) {
  std::vector<TLevelTree::TNode*> all;
  std::vector<TLevelTree::TNode*> stack;
  // Pushed last to first, so that the first item is popped first; the children below follow the
  // same rule. Items A (with children A1 and A2) and B come out as A, A1, A2, B.
  for (int i = tree.topLevelItemCount() - 1; i >= 0; --i) stack.push_back(tree.topLevelItem(i));
  while (!stack.empty()) {
    TLevelTree::TNode* n = stack.back();
    stack.pop_back();
    all.push_back(n);
    for (int c = n->childCount() - 1; c >= 0; --c) stack.push_back(n->child(c));
  }
  // The tail runs to the end of the whole tree, past the subtree of start; the caller marks which
  // nodes count. A null or foreign start gives an empty list.
  auto it = std::find(all.begin(), all.end(), start);
  if (it == all.end()) return {};
  return {it, all.end()};
}

// The paper a sheet offers page setup and the preview: the title sheet's stored one, a level
// sheet's layout in the layout view, else 9 and none.
void SheetPaperOf(TSpreadSheet& sheet, int& paperCode, int& orientation) {
  paperCode = 9;
  orientation = 0;
  // The title sheet's paper counts only when both size and orientation are stored; with one
  // missing, both defaults stay.
  if (!dynamic_cast<TCustumDBSheet*>(&sheet)) {
    if (sheet.PaperSize() > 0 && sheet.PaperOrientation() != 0) {
      paperCode = sheet.PaperSize();
      orientation = sheet.PaperOrientation();
    }
    return;
  }
  if (sheet.IsLayoutView() && sheet.LayoutCtrl()) {
    paperCode = sheet.LayoutCtrl()->PaperSize();
    orientation = sheet.LayoutCtrl()->PaperOrientation();
  }
}

}  // namespace

// ---- what a print needs of a level sheet ----

// The level sheets print their layouts through one hidden print-layout sheet of the window,
// loaded from the layout file of the chosen layout.
void TMDIChild::PrepareLevelPrint(TCustumDBSheet& sheet) {
  if (!printLayout_) {
    printLayout_ = new TReportSheet(this);
    printLayout_->hide();
  }
  sheet.SetPrintLayoutSheet(printLayout_);
  // A sheet without a layout has a negative id and gets an empty path. The revision is only there
  // to satisfy the call.
  sheet.OnGetLayoutName = [this](TCustumDBSheet* s) -> std::filesystem::path {
    int revision = 0;
    return s->LayoutId() >= 0 ? doc_->LayoutFileName(s->LayoutId(), revision) : std::filesystem::path();
  };
  // The root levels of the reference and extended areas print their lists without a total.
  const int area = AreaOf(&sheet);
  sheet.SetListTotalRow(!(area != arMit && PageIndexOf(&sheet) == 1));
}

// The sheet an area offers to the print dialog, or null when the area has no columns or nothing to
// print. Print asks again after the dialog closes to find the target's sheet.
TDBSheet* TMDIChild::OfferedPrintSheet(int area) const {
  TLevelTree* tree = doc_->Tree(area);
  TDBSheet* root = LevelSheet(area, 1);
  if (!tree || !root) return nullptr;
  int lastCol = 0, lastRecord = 0;
  // The area takes part with a second top-level node, a child under the first one, or a used row
  // below the root sheet's fixed rows. The last test fills lastRecord before comparing it, and
  // runs only if the tree tests failed.
  const bool takesPart =
      tree->topLevelItemCount() > 1 || (tree->GetFirstNode() && tree->GetFirstNode()->childCount() > 0) ||
      (root->GetUsedExtent(lastCol, lastRecord), lastRecord >= root->FixedRows());
  if (!takesPart || !AreaHasColumns(area)) return nullptr;
  // The level whose tab is open is offered. Page 0 or no page, and a page without a sheet, fall
  // back to the root level.
  const int page = PageCtrl(area)->currentIndex();
  TDBSheet* sheet = page <= 0 ? root : LevelSheet(area, page);
  return sheet ? sheet : root;
}

// ---- the print command ----

// A PDF goes beside its document unless the user picks another folder.
TPrinterObject& TMDIChild::DocumentPrinter() {
  TPrinterObject& printer = ProgramPrinter();
  printer.PdfFolder = main_->FolderBeside(DocumentFile());
  return printer;
}

// Runs in three stages: the dialog fills the parameters, the user may have everything
// recalculated, then the printing form calls back into PrintCallback, which finds the run through
// printRun_ and walks the sheets.
void TMDIChild::Print() {
  TPrinterObject& printer = DocumentPrinter();
  if (!printer.Installed()) {
    Say("プリンタが登録されていません。", vela::mtWarning);
    return;
  }
  EndEditOthers(-1);
  // A PDF asks for its file once per print unless the dialog's printer setup chose one.
  printer.SetPdfFile({});
  TPrintRun run(printer);
  run.Reset(-1);
  TSpreadSheet* active = ActiveAreaSheet(currentArea_, false);
  auto* level = dynamic_cast<TDBSheet*>(active);
  const int treePage = cxTreePageCtrl ? cxTreePageCtrl->currentIndex() : 0;
  const int target = DefaultPrintTarget(level != nullptr, level && level->LayoutCtrl() && level->GridLinesShown(), treePage);
  TPrintParams params;
  {
    TZoPrintSetupForm form(printer, this);
    // OfferedSheets is filled before Prepare is called; a null entry marks an area with nothing to
    // offer.
    for (int area = 0; area < kAreaCount; ++area) form.OfferedSheets[static_cast<std::size_t>(area)] = OfferedPrintSheet(area);
    form.Prepare(target);
    const int answer = vela::TDialogService::RunDialog(form);
    if (answer != QDialog::Accepted) {
      update();
      return;
    }
    const int area = AreaOfTarget(form.GetTarget());
    // For the title sheet there is no level sheet, and the owner id passed on is -1.
    TDBSheet* targetSheet = area >= 0 ? OfferedPrintSheet(area) : nullptr;
    params = ReadPrintParams(form, targetSheet, targetSheet ? targetSheet->OwnerId() : -1);
    run.Reset(StartPageNumber(form));
  }
  update();
  EndEditOthers(-1);
  RebuildTreesIfRequested();
  // Paired with ResumeTreeSync at the end. No path between them may return early, or the trees
  // would stay suspended.
  SuspendTreeSync();
  // The recalculation and the run walk the pages: afterwards the user is back where they were.
  const TPlace place = CurrentPlace();
  const int answer = ShowMessageDialog(vela::SjisFromUtf8("再計算しますか？"), vela::mtConfirmation,
                                       vela::mbYes | vela::mbNo | vela::mbCancel);
  // Yes and No both print; Cancel or closing the question prints nothing, but still reaches
  // ResumeTreeSync.
  bool go = answer == vela::mrYes || answer == vela::mrNo;
  if (answer == vela::mrYes) {
    RefreshAllAreas(true);
    RebuildTreesIfRequested();
    // Tells RunPrintJob that the levels are fresh, so it leaves out its own opening page change.
    params.Recalculated = 1;
    // The trees are already suspended here, hence false for suspendTrees. The saved place is
    // handed in because the refresh above may have moved the window. Any nonzero result, a fault
    // or a cancelled question, drops the print; after a fault the window stays on the faulty cell.
    if (RecalculateWithCheck(rpPrinting, false, false, &place) != 0) go = false;
    update();
  }
  if (go) {
    TZoPrintingForm printing(printer, this);
    printing.SetPrintJob(params, [this](const TPrintParams& p) { PrintCallback(p); });
    run.ShowPageNumber = [&printing](int n) { printing.ShowPageNumber(n); };
    // Only level sheets take the page number; the title sheet is passed over.
    run.SetSheetPageNumber = [](TSpreadSheet& s, int n) {
      if (auto* db = dynamic_cast<TCustumDBSheet*>(&s)) db->SetPrintPageNumber(n);
    };
    // The paper code is left as the caller set it unless the sheet has a layout with a valid id
    // and a stored orientation. Orientation 0 tells the caller that no layout paper applies.
    run.SheetPaper = [](TSpreadSheet& s, bool, int& paperCode, int& orientation) {
      orientation = 0;
      if (s.LayoutCtrl() && s.LayoutId() >= 0 && s.LayoutCtrl()->PaperOrientation() != 0) {
        paperCode = s.LayoutCtrl()->PaperSize();
        orientation = s.LayoutCtrl()->PaperOrientation();
      }
    };
    // Level sheets are prepared anew at each start, because they share the one hidden layout
    // sheet. The title sheet needs only the page metrics.
    run.BeginSheetPrint = [this](TSpreadSheet& s, const vela::TPageMetrics& m, bool useLayout, const TGridRect& rows) {
      auto* db = dynamic_cast<TCustumDBSheet*>(&s);
      if (!db) return s.BeginPrint(m);
      PrepareLevelPrint(*db);
      return db->BeginPrintRange(m, rows, useLayout);
    };
    // The run is a local object, so the pointer is set only while the form executes; afterwards a
    // callback finds null and returns.
    printRun_ = &run;
    printing.exec();
    printRun_ = nullptr;
    ReturnToPlace(place);
    update();
  }
  ResumeTreeSync();
}

void TMDIChild::PrintCallback(const TPrintParams& params) {
  if (!printRun_) return;
  // The busy flag goes whatever happens.
  struct TBusyEnd {
    TMDIChild& w;
    ~TBusyEnd() { w.SetBusy(false); }
  } busyEnd{*this};
  RunPrintJob(params);
}

namespace {

// The chosen lower-level nodes of a current-sheet run: the children of the node whose rows
// lie in the selection (all of them without selected rows only). A child whose sheet row
// carries another record makes the list empty.
std::vector<TLevelTree::TNode*> ChosenLowerNodes(TLevelTree::TNode* node, TDBSheet& sheet, const TPrintParams& p) {
  std::vector<TLevelTree::TNode*> chosen;
  for (int c = 0; c < node->childCount(); ++c) {
    TLevelTree::TNode* child = node->child(c);
    if (p.SelectedRowsOnly) {
      const int row = TCustomDBTreeView::GetNodeLine(child) + sheet.FixedRows() - 1;
      if (row < p.Selection[1] || row > p.Selection[3]) continue;
      if (TCustomDBTreeView::GetNodeID(child) != sheet.GetRowId(row)) return {};
    }
    // Children that own no lower level have no sheet of their own to print and are left out.
    const int image = TLevelTree::NodeImage(child);
    if (IsOwnerRowType(image) || image == kOpenOwnerImage || child->childCount() > 0) chosen.push_back(child);
  }
  return chosen;
}

}  // namespace

// Prints the title sheet directly; any other target is an area, printed whole or, in page mode 2,
// from one node. That node's sheet can come first, and the lower levels are then walked through
// sheetOf, which brings up each sheet as the run asks for it.
void TMDIChild::RunPrintJob(const TPrintParams& params) {
  TPrintRun& run = *printRun_;
  if (params.Target == 0) {
    if (doc_->TitleSheet()) run.PrintSheetPages(*doc_->TitleSheet(), params);
    return;
  }
  const int area = AreaOfTarget(params.Target);
  if (area < 0) return;
  TLevelTree* tree = doc_->Tree(area);
  QTabWidget* pages = PageCtrl(area);
  // Page 1 is the root level, so an area with fewer than two tabs has no level to print.
  if (!tree || !pages || pages->count() < 2) return;
  int returnPage = area == arMit ? 0 : 1;
  std::vector<TLevelTree::TNode*> chosen;
  // The whole area: chosen stays empty, which makes the walk below start at the tree's first node
  // and take every node.
  if (params.PageMode != 2) {
    busy_ = true;
    if (!params.Recalculated) {
      pages->setCurrentIndex(1);
      ShowLevelPage(area, 1, -1, {}, sfTotals);
      returnPage = 1;
    }
  } else {
    // The node is looked up again by its record id, as the trees may have been rebuilt since the
    // dialog. These checks come before busy_ is set.
    TLevelTree::TNode* node = FindNodeById(area, params.OwnerID);
    if (!node || !IsPrintCandidate(node)) return;
    busy_ = true;
    const int nodePage = TreeDepthOf(node) + 1;
    if (!params.Recalculated) {
      pages->setCurrentIndex(std::min(nodePage, pages->count() - 1));
      returnPage = nodePage;
    }
    ShowNodeSheet(area, node, sfTotals);
    int page = -1;
    TDBSheet* sheet = FindLevelSheet(area, params.OwnerID, &page);
    // The sheet must stand on the page that fits the node's depth; otherwise nothing is printed.
    if (!sheet || page != nodePage) {
      busy_ = false;
      return;
    }
    // Chosen while the sheet still shows this node, since the selected rows are compared with its
    // record ids.
    if (params.PrintLowerLevels && node->childCount() > 0) chosen = ChosenLowerNodes(node, *sheet, params);
    if (params.PrintCurrentSheet) {
      const TGridRect rows{params.Selection[0], params.Selection[1], params.Selection[2], params.Selection[3]};
      // On -9 the job stops without the lower levels and without EndPrintJob; PrintCallback's
      // guard clears the busy flag.
      if (run.PrintDBSheetPages(*sheet, params, rows) == -9) return;
    }
    // Must end here: to the walk below an empty choice means every node, so going on would print
    // the whole tree.
    if (!params.PrintLowerLevels || chosen.empty()) {
      run.EndPrintJob();
      busy_ = false;
      return;
    }
  }
  // The walk, over the nodes from the first chosen one (or the tree's first) on.
  TLevelTree::TNode* start = chosen.empty() ? tree->GetFirstNode() : chosen.front();
  std::vector<TPrintNode> nodes;
  std::map<int, TLevelTree::TNode*> byId;
  for (TLevelTree::TNode* n : PreOrderFrom(*tree, start)) {
    const int id = NodeRecordId(n);
    // The last field limits the print to the chosen branches. With B chosen out of B, B1 (its
    // child) and C, the list holds all three, but only B and B1 are marked.
    nodes.push_back({id, TreeDepthOf(n), IsPrintCandidate(n), chosen.empty() || LiesBelowOrIs(n, chosen)});
    // Should an id come twice, the first node in tree order is kept.
    byId.emplace(id, n);
  }
  if (main_) {
    main_->SetProgressSteps(static_cast<int>(nodes.size()));
    main_->SetProgress(0);
  }
  // Shows the node's level and then looks its sheet up by id. Null means that the id is unknown or
  // that no level page holds the sheet.
  const auto sheetOf = [&](const TPrintNode& n) -> TSpreadSheet* {
    if (main_) main_->StepProgress();
    auto it = byId.find(n.ID);
    if (it == byId.end()) return nullptr;
    ShowNodeSheet(area, it->second, sfTotals);
    int page = -1;
    TDBSheet* sheet = FindLevelSheet(area, n.ID, &page);
    return sheet && page > 0 ? sheet : nullptr;
  };
  if (params.LevelOrder)
    run.PrintLevelOrder(nodes, params, sheetOf);
  else
    run.PrintTreeOrder(nodes, params, sheetOf);
  if (main_) main_->SetProgress(100);
  run.EndPrintJob();
  busy_ = false;
  ShowLevelPage(area, returnPage, -1, {}, sfTotals);
  if (main_) main_->SetProgress(0);
}

// ---- page setup, print range, preview ----

void TMDIChild::PageSetup() {
  TSpreadSheet* sheet = ActiveAreaSheet(currentArea_, false);
  if (!sheet) return;
  auto* level = dynamic_cast<TCustumDBSheet*>(sheet);
  const int area = level ? AreaOf(sheet) : arMit;
  if (level && !AreaHasColumns(area)) return;
  TPrinterObject& printer = DocumentPrinter();
  if (!printer.Installed()) {
    Say("プリンタが登録されていません。", vela::mtWarning);
    return;
  }
  EndEditOthers(-1);
  // For the title sheet area is arMit, so these are the document area's margins.
  const TRect& am = doc_->SheetCtrlOf(area).Margins();
  const std::array<int, 4> areaMargins{am.Left, am.Top, am.Right, am.Bottom};
  const TLayoutCtrl* layout = sheet->LayoutCtrl();
  const TPageSetupSheet kind = !level                  ? TPageSetupSheet::Title
                               : sheet->IsLayoutView() ? TPageSetupSheet::LevelLayoutView
                                                       : TPageSetupSheet::LevelPlainView;
  // Without a layout, zero margins, 9 and 0 stand in, so the null pointer is not followed.
  const TPageSetupOffer offer = PageSetupOfferOf(
      kind, sheet->PrintMargins(), sheet->PaperSize(), sheet->PaperOrientation(), layout != nullptr,
      layout ? layout->Margins() : std::array<std::int32_t, 4>{}, layout ? layout->PaperSize() : 9,
      layout ? layout->PaperOrientation() : 0, areaMargins);
  TZoPageSetupForm form(printer, this);
  form.Prepare({.Margins = offer.Margins,
                .PaperSaveAllowed = offer.PaperSaveAllowed,
                .MarginsEditable = offer.MarginsEditable,
                .Inch = main_ && main_->SystemCtrl().InchInput() != 0,
                .PaperCode = offer.PaperCode,
                .Orientation = offer.Orientation,
                .PaperFixed = offer.PaperFixed});
  if (offer.PaperSaveAllowed && offer.Orientation != 0) form.PaperSave->setChecked(true);
  const int answer = vela::TDialogService::RunDialog(form);
  if (answer != QDialog::Accepted) return;
  // A level's margins belong to its area and so apply to the area's other sheets too; the title
  // sheet keeps its own.
  if (offer.MarginsEditable) {
    const std::array<int, 4> m = form.Margins();
    if (level)
      doc_->SheetCtrlOf(area).SetMargins(TRect{m[0], m[1], m[2], m[3]});
    else
      sheet->SetPrintMargins(m);
    doc_->NoteChange(TDocChange::PrintSettings);
  }
  // Only the title sheet stores paper from here, and only with the box both enabled and ticked.
  if (!level && form.PaperSave->isEnabled() && form.PaperSave->isChecked()) {
    sheet->SetPaperSize(form.PaperCode());
    sheet->SetPaperOrientation(form.Orientation());
    doc_->NoteSheetChange(*sheet, TDocChange::PrintSettings);
  }
}

// Does nothing on a level sheet. Clearing stores the all-zero rectangle.
void TMDIChild::SetPrintRange(bool set) {
  TSpreadSheet* sheet = ActiveAreaSheet(currentArea_, false);
  if (!sheet || dynamic_cast<TCustumDBSheet*>(sheet)) return;
  sheet->SetPrintArea(set ? PrintRangeFromSelection(sheet->GetSelection()) : TGridRect{0, 0, 0, 0});
  doc_->NoteSheetChange(*sheet, TDocChange::PrintSettings);
}

void TMDIChild::Preview() {
  TSpreadSheet* sheet = ActiveAreaSheet(currentArea_, false);
  if (!sheet) return;
  auto* level = dynamic_cast<TCustumDBSheet*>(sheet);
  if (level && !level->SheetCtrl()) return;
  if ((level && !AreaHasColumns(AreaOf(sheet))) || !sheet->HasPrintArea()) {
    Say("対象データがありません。", vela::mtInformation);
    return;
  }
  TPrinterObject& printer = DocumentPrinter();
  if (!printer.Installed()) {
    Say("プリンタが登録されていません。", vela::mtWarning);
    return;
  }
  // The preview wants a working printer, where Print only checks that one is installed.
  if (!printer.CurrentWorks()) {
    Say("設定されたプリンタは動作していません。", vela::mtWarning);
    return;
  }
  EndEditOthers(-1);
  int paperCode = 9, orientation = 0;
  SheetPaperOf(*sheet, paperCode, orientation);
  // Has to come before StartPreview, so that the sheet has its layout sheet and layout name when
  // the preview begins.
  if (level) PrepareLevelPrint(*level);
  int answer = QDialog::Rejected;
  {
    TZoPreviewForm form(printer, this);
    if (!form.StartPreview(sheet, paperCode, orientation)) return;
    answer = vela::TDialogService::RunDialog(form);
  }
  // Accepting the preview leads to the whole print command with its dialog. The preview form is
  // gone by then.
  if (answer == QDialog::Accepted) Print();
}
