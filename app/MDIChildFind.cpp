// Find and replace over a document: the title sheet and the document sheets, then the reference
// and extended sheets, or only the shown sheet, or the shown sheet with its lower levels. Levels
// that are not shown are loaded into their pages one after the other, so each match is shown in
// its own sheet.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "app/MDIChildNav.h"
#include "data/DBTreeView.h"
#include "dialogs/ZoSearchForm.h"
#include "foundation/FileHelpers.h"
#include "foundation/WorkFolderNames.h"
#include "platform/DialogService.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QTabWidget>
#include <algorithm>
#include <utility>

using namespace navsteps;

namespace {

// From the start of a sheet: a position in its fixed area.
constexpr TPoint kSheetStart{1, 1};

bool Visited(const TZoSearchForm& form, int owner) {
  return std::find(form.Visited.begin(), form.Visited.end(), owner) != form.Visited.end();
}

TSpreadSheet::TSearchInfo CellSearch(const TSearchInfo& s) {
  TSpreadSheet::TSearchInfo info;
  // A replace tests only the cells the user may edit, and only their input texts: a formula's
  // computed value is never written back as its input.
  info.EditableOnly = s.ReplaceMode;
  info.ValueTexts = s.ReplaceMode == 0 && s.TextKind == 1 ? 1 : 0;
  info.ListedColumns = s.Columns == 1 ? 1 : 0;
  info.MatchCase = s.CaseSensitive ? 1 : 0;
  info.WholeCell = s.WholeCell ? 1 : 0;
  info.Text = s.SearchText;
  info.Replacement = s.ReplaceText;
  return info;
}

bool IsOwnerNode(const TLevelTree::TNode* node) {
  return TCustomDBTreeView::IsLevelNode(node) || node->childCount() > 0;
}

bool IsBelow(const TLevelTree::TNode* node, const TLevelTree::TNode* top) {
  for (const TLevelTree::TNode* n = node; n; n = n->parent())
    if (n == top) return true;
  return false;
}

// The next node in tree order (depth first), null after the last.
TLevelTree::TNode* NextNode(TLevelTree::TNode* node) {
  if (node->childCount() > 0) return node->child(0);
  for (TLevelTree::TNode* n = node; n; n = n->parent()) {
    if (TLevelTree::TNode* parent = n->parent()) {
      const int i = parent->indexOfChild(n);
      if (i + 1 < parent->childCount()) return parent->child(i + 1);
    } else if (QTreeWidget* tree = n->treeWidget()) {
      const int i = tree->indexOfTopLevelItem(n);
      if (i + 1 < tree->topLevelItemCount()) return tree->topLevelItem(i + 1);
    }
  }
  return nullptr;
}

// Searches a sheet from its start; the match's position in form.
bool SearchSheet(TSpreadSheet* sheet, TZoSearchForm& form, const TSpreadSheet::TSearchInfo& info, int action) {
  TPoint p = kSheetStart;
  if (!sheet->SearchText(info, action == TZoSearchForm::saReplaceAll ? 2 : 0, p, &form.ColumnList)) return false;
  if (action == TZoSearchForm::saReplaceAll) return false;
  form.MatchCol = p.x;
  form.MatchRow = p.y;
  return true;
}

void ShowMatch(TSpreadSheet* sheet, const TZoSearchForm& form) {
  sheet->GotoDataCell(form.MatchCol, form.MatchRow);
  sheet->setFocus();
}

}  // namespace

void TMDIChild::WriteReplacedRows(TSpreadSheet* sheet) {
  auto* level = dynamic_cast<TDBSheet*>(sheet);
  if (!level || !level->LevelShown()) return;
  bool changed = false;
  for (int row = level->FixedRows(); row <= level->LastRecord() && !changed; ++row)
    if (const TssRow* r = level->GetRow(row)) changed = r->IsChanged();
  if (!changed) return;
  // The rows stay marked changed when this fails; the level's next write tries again. The
  // document has the rows linked to written reference or extended rows copy them anew.
  (void)doc_->LeaveLevel(*level, nullptr, false, TDocument::TLeave::WriteBack);
}

void TMDIChild::ClearUndo() { doc_->ClearUndoSteps(); }

void TMDIChild::FindReplace(TFindMode mode) {
  TSpreadSheet* sheet = ActiveAreaSheet(currentArea_, false);
  if (!sheet) return;
  EndEditingAll(*this);
  TZoSearchForm dialog(main_->SearchInfo, this);
  dialog.ShownOwner = [this](int area) {
    TSpreadSheet* shown = ActiveAreaSheet(area, false);
    return shown ? static_cast<int>(shown->GetSheetKey()) : -1;
  };
  // Whole columns selected: the data columns they show.
  const TGridRect sel = sheet->GetSelection();
  if (sel.Top == 0) {
    for (int col = std::max(sel.Left, 0); col <= sel.Right; ++col)
      for (int band = 0; band < sheet->RowsPerRecord(); ++band) {
        TGridRect cover;
        const int data = sheet->GetLayoutCellColumn(col, band, sel.Left, sel.Right, cover);
        if (data >= sheet->FixedCols() &&
            std::find(dialog.ColumnList.begin(), dialog.ColumnList.end(), data) == dialog.ColumnList.end())
          dialog.ColumnList.push_back(data);
      }
  }
  dialog.StartSearch(currentArea_, mode, [this](TZoSearchForm& form, const TSearchInfo& settings, int action) {
    if (action != TZoSearchForm::saReplaceAll) return SearchCallback(form, settings, action);
    // A replace of all walks the levels: afterwards the user is back where they clicked.
    const TPlace place = CurrentPlace();
    const int result = SearchCallback(form, settings, action);
    ReturnToPlace(place);
    return result;
  });
  SuspendTreeSync();
  vela::TDialogService::RunDialog(dialog);
  if (dialog.Searched) ClearUndo();
  ResumeTreeSync();
}

int TMDIChild::SearchCallback(TZoSearchForm& form, const TSearchInfo& settings, int action) {
  if (form.FirstCall) {
    form.FirstCall = false;
    if (doc_->RecalcNeeded()) {
      const int answer =
          ShowMessageDialog(vela::SjisFromUtf8("再計算しますか？"), vela::mtConfirmation, vela::mbYes | vela::mbNo | vela::mbCancel);
      if (answer == vela::mrCancel) return TZoSearchForm::srClose;
      if (answer == vela::mrYes) {
        Recalculate(0, {});
        if (settings.Scope != 0) {
          SetFocusArea(form.Area, FocusOfArea(form.Area));
          if (TLevelTree::TNode* node = FindNodeById(form.Area, form.StartOwner))
            ShowNodeSheet(form.Area, node, sfTotals);
        }
      }
    }
  }
  if (form.SelectArea) {
    form.SelectArea = false;
    SetFocusArea(form.Area, FocusOfArea(form.Area));
  }
  for (;;) {
    const bool found = FindNextMatch(form, settings, action);
    if (found || settings.Scope != 0 || form.Area >= arSyn) {
      doc_->FollowDueLinks();  // the rows linked to replaced ones are up to date when it ends
      return found ? TZoSearchForm::srShown : TZoSearchForm::srNothing;
    }
    // The whole document goes on in the next area, from its start.
    ++form.Area;
    form.StartOwner = -1;
    form.CurrentOwner = -1;
    form.MatchCol = form.MatchRow = -1;
    form.Visited.clear();
  }
}

bool TMDIChild::FindNextMatch(TZoSearchForm& form, const TSearchInfo& settings, int action) {
  const int area = form.Area;
  const TSpreadSheet::TSearchInfo info = CellSearch(settings);
  // 1. On in the sheet of the last match (or from the start of the shown sheet).
  TSpreadSheet* shown = ActiveAreaSheet(area, false);
  if (area == currentArea_ && shown && shown->GetSheetKey() == form.CurrentOwner) {
    int mode = action;
    if (!Visited(form, form.CurrentOwner)) {
      form.Visited.push_back(form.CurrentOwner);
      if (mode == TZoSearchForm::saReplace) mode = TZoSearchForm::saFindNext;
    }
    TPoint p{form.MatchCol, form.MatchRow};
    if (p.x < shown->FixedCols() || p.y < shown->FixedRows()) {
      p = kSheetStart;
      if (mode == TZoSearchForm::saReplace) mode = TZoSearchForm::saFindNext;
    }
    const bool found = shown->SearchText(info, mode, p, &form.ColumnList);
    if (mode != TZoSearchForm::saFindNext) WriteReplacedRows(shown);
    if (found && action != TZoSearchForm::saReplaceAll) {
      form.MatchCol = p.x;
      form.MatchRow = p.y;
      ShowMatch(shown, form);
      return true;
    }
    form.MatchCol = form.MatchRow = -1;
  }
  // 2.
  if (settings.Scope == 1) return false;
  // 3. The walk's start and where it stands.
  TLevelTree* tree = doc_->Tree(area);
  if (!tree) return false;
  int start = form.StartOwner;
  int current = form.CurrentOwner;
  if (area != arMit) {
    if (start == -1) start = 0;
    if (current == -1) current = 0;
  }
  TLevelTree::TNode* startNode = start == -1 ? FindNodeById(area, 0) : FindNodeById(area, start);
  if (!startNode) return false;
  TLevelTree::TNode* node = current == start ? startNode : FindNodeById(area, current);
  if (!node && area != arMit) return false;
  const int bottom = TCustomDBTreeView::TreeLevel(startNode);

  busy_ = true;
  // 4. The title sheet opens the whole document.
  if (area == arMit && current == -1) {
    if (!Visited(form, -1)) {
      form.Visited.push_back(-1);
      ShowNodeSheet(area, nullptr, sfTotals);
      if (SearchSheet(doc_->TitleSheet(), form, info, action)) {
        busy_ = false;
        MakeAreaCurrent(area);
        ShowNodeSheet(area, nullptr, sfTotals);
        form.CurrentOwner = -1;
        ShowMatch(doc_->TitleSheet(), form);
        return true;
      }
    }
    node = startNode;
  }
  if (!node) node = startNode;
  // 5. The owners in tree order, from where the last match stood.
  for (; node && TCustomDBTreeView::TreeLevel(node) >= bottom; node = NextNode(node)) {
    if (!IsOwnerNode(node) || !IsBelow(node, startNode)) continue;
    const int id = NodeRecordId(node);
    if (id < 0 || Visited(form, id)) continue;
    form.Visited.push_back(id);
    ShowNodeSheet(area, node, sfTotals);
    int page = -1;
    TDBSheet* sheet = FindLevelSheet(area, id, &page);
    if (!sheet || page <= 0) continue;
    const bool found = SearchSheet(sheet, form, info, action);
    if (action == TZoSearchForm::saReplaceAll) WriteReplacedRows(sheet);
    if (!found) continue;
    busy_ = false;
    MakeAreaCurrent(area);
    ShowNodeSheet(area, node, sfTotals);
    form.CurrentOwner = id;
    ShowMatch(sheet, form);
    return true;
  }
  // 6.
  busy_ = false;
  ShowNodeSheet(area, area == arMit && form.StartOwner == -1 ? nullptr : startNode, sfTotals);
  return false;
}
