// What the document window answers to the events of its sheets and trees.
#include "app/CalcMain.h"
#include "app/FormatToolBar.h"
#include "app/MDIChild.h"
#include "app/MDIChildNav.h"
#include "app/MainCommands.h"
#include "controls/CellEditBox.h"
#include "foundation/FileHelpers.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Log.h"
#include "platform/Sjis.h"

#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

namespace fs = std::filesystem;

bool TMDIChild::SheetCanEditCell(TSpreadSheet* sheet) {
  const int area = AreaOf(sheet);
  const int page = PageIndexOf(sheet);
  if (page < 1 || area < 0 || doc_->SheetCtrlOf(area).Defines().GetCount() == 0) return false;
  // What is typed into a sheet that shows no level would never be written.
  const TDBSheet* level = MadeLevelSheet(area, page);
  return level && level->LevelShown();
}

void TMDIChild::ScheduleCellStatus() {
  if (cellStatusPending_) return;
  cellStatusPending_ = true;
  QTimer::singleShot(0, this, [this] {
    cellStatusPending_ = false;
    // What is being typed into the box stays as typed.
    TMainCommands* commands = main_ ? main_->Commands() : nullptr;
    if (!commands || commands->Format().CellEdit->hasFocus()) return;
    UpdateCellStatus(usAll, false);
  });
}

// A level sheet with a layout shows its upper levels' widths in the plain view; the extended
// area's sheets always do.
void TMDIChild::SheetColRowSized(int area, TSpreadSheet* sheet) {
  auto* level = dynamic_cast<TDBSheet*>(sheet);
  const int page = PageIndexOf(sheet);
  if (level && page >= 1 && (area == arSyn || (level->LayoutId() >= 0 && !level->IsLayoutView())))
    RefreshUpperLevelExtents(area, page);
  doc_->NoteSheetChange(*sheet, TDocChange::SheetSized);
}

// The deeper pages pass their totals up and close.
void TMDIChild::ChildClose(int area, QObject*) { ShowLevelPage(area, ActivePage(area), -1, {}, sfTotals); }

void TMDIChild::SheetMouseDown(int area) {
  if (area == arTan) ActivateFromReferencePanel(ActiveAreaSheet(arTan, false));
  SetFocusArea(area, FocusOfArea(area));
}

// The press that began the drag made the source's area current; the transfer's undo step and
// the rows' status belong to the target.
void TMDIChild::SheetDropped(int area, TExtGrid* target, QObject* source) {
  auto* from = dynamic_cast<TDBSheet*>(source);
  if (!from || from == target || from->OwnerWindow() != this) return;
  if (area == arTan) ActivateFromReferencePanel(target);
  SetFocusArea(area, FocusOfArea(area));
  if (target->isVisible()) target->setFocus();
  UpdateCellStatus(usAll, true);
}

// A double click in the row header columns of a data row shows what the row leads to: the
// linked row of a linked row, else the row's own lower level (made on request).
bool TMDIChild::GridDblClick(int area, TExtGrid* grid, const TGridRect& rect) {
  navsteps::EndEditingAll(*this);
  SetFocusArea(area, FocusOfArea(area));
  auto* sheet = dynamic_cast<TDBSheet*>(grid);
  if (!sheet || PageIndexOf(sheet) < 1 || rect.Left < 1 || rect.Left > 2) return false;
  const int record = sheet->RecordOfRow(rect.Top);
  if (record <= 2 || !CanNavigate(area, npTreeOrRow)) return false;
  const int type = sheet->GetRowType(record);
  if (area == arMit && type == rtLinkTan) {
    ShowReferencePanel(pmShow, true);
    ShowLinkedRow(arTan, sheet->GetRowLinkId(record));
  } else if (area != arSyn && type == rtLinkSyn) {
    ShowLinkedRow(arSyn, sheet->GetRowLinkId(record));
  } else {
    CreateLowerLevel(sheet, area, record);
  }
  UpdateCellStatus(usEditCommands, true);
  return true;
}

// A sheet clicked just after the cell-edit box had the focus takes the focus back.
bool TMDIChild::MdiSheetFocusHandler(TExtGrid*, bool update) {
  TMainCommands* commands = main_->Commands();
  if (!commands) return false;
  TExtEdit97* box = commands->Format().CellEdit;
  const bool arrived = box->FocusArrived();
  if (update) box->ClearFocusArrived();
  return arrived;
}

void TMDIChild::SelectCellChange(TSpreadSheet*, int, int) {
  UpdateCellStatus(doc_->GridCtrl().SharedState() == 1 ? usEditToolbar : usAll, false);
}

void TMDIChild::InputTextChange(TSpreadSheet*, int, int, const std::string& text) {
  TMainCommands* commands = main_->Commands();
  if (!commands || !commands->EditToolbar->isVisible()) return;
  TExtEdit97* box = commands->Format().CellEdit;
  if (!box->isReadOnly() && !box->hasFocus()) box->SetText(text);
}

// While a reference is pointed or a row dragged, Esc ends that first.
void TMDIChild::SheetKeyDown(TExtGrid*, int& key, Qt::KeyboardModifiers) {
  if (key != Qt::Key_Escape || doc_->GridCtrl().SharedState() == 0) return;
  RouteEditKey(27, false, false);
  key = 0;
}

void TMDIChild::SheetKeyPress(TExtGrid*, char16_t& key) {
  if (key != 13 || doc_->GridCtrl().SharedState() != 1) return;
  RouteEditKey(13, false, false);
  key = 0;
}

void TMDIChild::Recalculate(int returnPage) { Recalculate(returnPage, {}); }

void TMDIChild::TreeSyncChange(int area, TLevelTree::TNode* node) {
  if (!node || doc_->GridCtrl().SharedState() != 0) return;
  const int parentId = node->parent() ? TCustomDBTreeView::GetNodeID(node->parent()) : -1;
  TDBSheet* active = MadeLevelSheet(area, PageCtrl(area)->currentIndex());
  if (active && parentId >= 0 && active->OwnerId() == parentId)
    active->GoToRecord(parentId, TCustomDBTreeView::GetNodeID(node), TCustomDBTreeView::GetNodeLine(node));
}

bool TMDIChild::CloseAreaLevels(int area) {
  bool closed = true;
  for (int page = kLevelPages - 1; page >= 1; --page) {
    TDBSheet* sheet = MadeLevelSheet(area, page);
    if (sheet && sheet->LevelShown() && !sheet->ShowLevel(-1)) {
      qCWarning(lcApp) << "level not written back, area" << area << "page" << page;
      closed = false;
    }
    if (page > 1) PageCtrl(area)->setTabVisible(page, false);
  }
  return closed;
}

// The tree changes records of levels the sheets may show: they are written back and closed
// first; afterwards the question of recalculating is asked (a whole document tree deleted is
// recalculated without one).
void TMDIChild::TreeStructureChange(int area, const TTreeChange& change) {
  const bool wholeTree = change.WholeTree;
  if (!change.After) {
    CloseAreaLevels(area);
    PageCtrl(area)->setCurrentIndex(area == arMit && wholeTree ? 0 : 1);
    return;
  }
  const bool recalc = wholeTree || ShowMessageDialog(vela::SjisFromUtf8("ツリー構造が変更されました。再計算しますか？"),
                                                     vela::mtConfirmation, vela::mbYes | vela::mbNo) == vela::mrYes;
  if (recalc) {
    Recalculate(wholeTree && area == arMit ? 0 : 1, {.SuspendTrees = true});
  } else {
    LoadRootSheet(area, true);
    doc_->SetRecalcNeeded(true);
  }
  if (!change.Move) {
    doc_->ClearUndoSteps();
  } else {
    if (area == arMit) doc_->TitleUndoCtrl().Clear(nullptr);
    doc_->UndoCtrlOf(area).Clear(nullptr);
  }
  doc_->NoteChange(TDocChange::TreeStructure);
}
