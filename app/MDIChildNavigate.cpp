// Moving along an area's chain of levels: page 1 the top level, page n + 1 the level owned by a
// row of page n. Every page that is left passes its totals into its owning row on the page above
// (with that sheet's single-cell write-through held off) and is written back.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "app/MDIChildNav.h"
#include "data/DBTreeView.h"
#include "foundation/FileHelpers.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QDockWidget>
#include <QTabWidget>
#include <algorithm>

namespace {

int TreeDepth(const TLevelTree::TNode* node) {
  int depth = 0;
  for (const TLevelTree::TNode* p = node ? node->parent() : nullptr; p; p = p->parent()) ++depth;
  return depth;
}

}  // namespace

// ---- the shared steps ----

std::string TWindowPageView::Caption(int page) const { return w_.PageCtrl(area_)->tabText(page).toStdString(); }

void TWindowPageView::PageLeft(int page) { w_.PageCtrl(area_)->setTabVisible(page, false); }

void TWindowPageView::PageTaking(int page, const TChainStep& step) {
  if (page > 1) w_.PageCtrl(area_)->setTabText(page, vela::SjisToQString(step.Caption));
}

void TWindowPageView::PageTaken(int page) {
  if (!w_.Busy()) w_.PageCtrl(area_)->setTabVisible(page, true);
}

namespace navsteps {

// The move the flags ask for, to the chain's page level.
TChainMove MoveOf(int level, TShowFlags flags) {
  return {.Level = level,
          .Totals = flags.Has(sfTotals),
          .WriteBack = flags.Has(sfWriteBack),
          .Drop = flags.Has(sfDrop)};
}


// The last step of a move: the page becomes the active one with its view options.
void ActivateLevelPage(TMDIChild& w, int area, int level, bool alreadyActive) {
  QTabWidget* pages = w.PageCtrl(area);
  if (w.Busy()) return;
  if (!alreadyActive && (level != 0 || area == arMit) && level < pages->count()) {
    w.ApplyViewOptions(area, level);
    if (level == 0) w.RecalcTitleSheet(area);
    pages->setCurrentIndex(level);
  }
  w.SelectShownLevelNode(area);
}

// Shows a chain of owners: chain[k] is the owner shown on page k + 1, the last one the target.
void ShowChain(TMDIChild& w, int area, const std::vector<TChainStep>& chain, TShowFlags flags) {
  QTabWidget* pages = w.PageCtrl(area);
  const int level = static_cast<int>(chain.size());
  if (level > kLevelCount) return;
  bool active = false;
  if (!w.Busy() && level >= 1 && level < pages->count()) {
    w.ApplyViewOptions(area, level);
    pages->setCurrentIndex(level);
    active = true;
  }
  w.Document().SettleAndShowChain(w.Document().ShownPages(area), chain, MoveOf(level, flags));
  ActivateLevelPage(w, area, level, active);
}

void EndEditingAll(TMDIChild& w) {
  auto close = [](TExtGrid* g) {
    if (g && g->EditorMode()) g->CloseEditor(true);
  };
  close(w.Document().TitleSheet());
  for (int area = 0; area < kAreaCount; ++area)
    for (int p = 1; p < kLevelPages; ++p) close(w.MadeLevelSheet(area, p));
}

bool OwnsLevel(const TLevelTree::TNode* node) {
  if (!node) return false;
  const int image = TLevelTree::NodeImage(node);
  return IsLevelImage(image) || node->childCount() > 0;
}


}  // namespace navsteps

using namespace navsteps;

void TMDIChild::MakeAreaCurrent(int area) {
  currentArea_ = area;
  focusKind_ = FocusOfArea(area);
  if (area != arSyn) cxTreePageCtrl->setCurrentIndex(area);
}

int TMDIChild::ActivePage(int area) const { return PageCtrl(area)->currentIndex(); }

int TMDIChild::NodeRecordId(const TLevelTree::TNode* node) {
  if (!node) return -1;
  if (!node->parent()) return 0;  // the root item stands for the top level
  return TCustomDBTreeView::GetNodeID(node);
}

// However the level came to be shown, the tree highlights its owner (the root item for the top
// level), also while the tree does not follow the rows.
void TMDIChild::SelectShownLevelNode(int area) {
  TLevelTree* tree = AreaPending(area) ? nullptr : doc_->Tree(area);
  TDBSheet* sheet = tree ? MadeLevelSheet(area, ActivePage(area)) : nullptr;
  if (!sheet || !sheet->LevelShown()) return;
  TLevelTree::TNode* node = FindNodeById(area, sheet->OwnerId());
  if (!node || tree->Selected() == node) return;
  tree->SetSelected(node);
  tree->scrollToItem(node);
}

TLevelTree::TNode* TMDIChild::FindNodeById(int area, int id) const {
  TLevelTree* tree = doc_->Tree(area);
  for (int i = 0; tree && i < tree->topLevelItemCount(); ++i) {
    std::vector<TLevelTree::TNode*> stack{tree->topLevelItem(i)};
    while (!stack.empty()) {
      TLevelTree::TNode* n = stack.back();
      stack.pop_back();
      if (NodeRecordId(n) == id) return n;
      for (int c = n->childCount() - 1; c >= 0; --c) stack.push_back(n->child(c));
    }
  }
  return nullptr;
}

void TMDIChild::ShowNodeSheet(int area, TLevelTree::TNode* node, TShowFlags flags) {
  if (!node) {
    // Level 0: every page is settled, the title page (document area) becomes active.
    ShowLevelPage(area, 0, -1, {}, flags);
    return;
  }
  const int level = TreeDepth(node) + 1;
  if (level > kLevelCount) return;
  std::vector<TChainStep> chain(static_cast<std::size_t>(level));
  for (TLevelTree::TNode* n = node; n && level - 1 - TreeDepth(n) >= 0; n = n->parent())
    chain[static_cast<std::size_t>(TreeDepth(n))] = {NodeRecordId(n), TLevelTree::NodeText(n)};
  for (const TChainStep& s : chain)
    if (s.Id < 0) {
      // A node without a record ID: the chain comes from the table.
      std::vector<TChainStep> fromTable = ChainFromTable(doc_->Refer(area), doc_->SheetCtrlOf(area), NodeRecordId(node));
      if (fromTable.empty()) return;
      chain = std::move(fromTable);
      break;
    }
  ShowChain(*this, area, chain, flags);
}

void TMDIChild::ShowParentNodeSheet(int area, TLevelTree::TNode* node, TShowFlags flags) {
  if (!node) return;
  if (!node->parent()) {
    ShowLevelPage(area, 0, -1, {}, flags);
    return;
  }
  ShowNodeSheet(area, node->parent(), flags);
}

void TMDIChild::ShowLevelPage(int area, int pageIndex, int ownerId, const std::string& caption, TShowFlags flags) {
  QTabWidget* pages = PageCtrl(area);
  const int p = pageIndex;
  if (p < 0 || p >= kLevelPages) return;
  bool active = false;
  if (!busy_ && ownerId == -1 && p > 0 && p < pages->count()) {
    ApplyViewOptions(area, p);
    pages->setCurrentIndex(p);
    active = true;
  }
  // Only the page asked for takes the owner's level; the pages above stay as they are.
  TLevelChain chain;
  TChainMove move = MoveOf(p, flags);
  move.Lowest = flags.Has(sfWriteBack) ? 1 : p + 1;
  move.FirstShown = p + 1;
  if (ownerId != -1 && p >= 1) {
    chain.resize(static_cast<std::size_t>(p));
    chain.back() = {ownerId, caption};
    move.FirstShown = p;
  }
  doc_->SettleAndShowChain(doc_->ShownPages(area), chain, move);
  ActivateLevelPage(*this, area, p, active);
}

bool TMDIChild::NavigateTree(int area, TTreeNavigation kind) {
  TLevelTree* tree = doc_->Tree(area);
  TLevelTree::TNode* node = tree ? tree->Selected() : nullptr;
  if (!node) return false;
  if (kind == tnNodeRow) {
    ShowParentNodeSheet(area, node, sfTotals);
    tree->SetSelected(node);
    const int parentId = NodeRecordId(node->parent());
    TDBSheet* sheet = LevelSheet(area, ActivePage(area));
    if (sheet && node->parent() && sheet->OwnerId() == parentId)
      sheet->GoToRecord(parentId, NodeRecordId(node), TCustomDBTreeView::GetNodeLine(node));
    return true;
  }
  if (kind == tnNodeLevel && OwnsLevel(node)) {
    ShowNodeSheet(area, node, sfTotals);
    tree->SetSelected(node);
    return true;
  }
  return false;
}

void TMDIChild::CreateLowerLevel(TDBSheet* sheet, int area, int row) {
  if (!sheet || doc_->SheetCtrlOf(area).Defines().GetCount() == 0 || ActivePage(area) >= kLevelCount || row <= 2) return;
  const int type = sheet->GetRowType(row);
  if (type != rtLowerEmpty && type != rtLowerData) {
    if (ShowMessageDialog(vela::SjisFromUtf8("下位データを作成します。よろしいですか？"), vela::mtConfirmation,
                          vela::mbYes | vela::mbNo) != vela::mrYes)
      return;
    sheet->ApplyRowType(row, 1, rtLowerEmpty, 0, false, true);
  }
  const int id = sheet->GetRowId(row);
  if (id < 0) return;  // not written yet: it owns nothing to show
  const int page = PageIndexOf(sheet);
  if (page < 1 || page >= kLevelCount) return;
  ShowLevelPage(area, page + 1, id, sheet->GetRowCaption(row, true), {});
}

void TMDIChild::ShowLinkedRow(int area, int linkedId) {
  if (linkedId == -1 || (area != arTan && area != arSyn)) return;
  int parent = -1, line = -1;
  if (!doc_->FindLiveRecord(area, linkedId, parent, line)) return;
  ShowOwnerLevel(area, parent);
  TDBSheet* sheet = LevelSheet(area, ActivePage(area));
  if (sheet && sheet->OwnerId() == parent) sheet->GoToRecord(parent, linkedId, line);
}

void TMDIChild::ShowOwnerLevel(int area, int ownerId) {
  if (TLevelTree::TNode* node = FindNodeById(area, ownerId)) {
    ShowNodeSheet(area, node, sfTotals);
    return;
  }
  // A tree whose nodes carry no IDs (or one not yet rebuilt): the owners from the table.
  const std::vector<TChainStep> chain = ChainFromTable(doc_->Refer(area), doc_->SheetCtrlOf(area), ownerId);
  if (!chain.empty()) ShowChain(*this, area, chain, sfTotals);
}

TMDIChild::TPlace TMDIChild::CurrentPlace() const {
  TPlace place;
  place.Area = std::clamp<int>(currentArea_, 0, kAreaCount - 1);
  place.FocusKind = focusKind_;
  place.Page = ActivePage(place.Area);
  TSpreadSheet* sheet = ActiveAreaSheet(place.Area, false);
  if (auto* level = dynamic_cast<TDBSheet*>(sheet)) place.OwnerId = level->OwnerId();
  if (sheet) {
    place.Col = sheet->CurrentCell().Left;
    place.Row = sheet->CurrentCell().Top;
    place.TopCol = sheet->TopLeft().X;
    place.TopRecord = sheet->TopLeft().Y;
  }
  return place;
}

void TMDIChild::ReturnToPlace(const TPlace& place) {
  if (place.Page < 0) return;
  const int area = place.Area;
  auto there = [&] {
    TDBSheet* level = LevelSheet(area, place.Page);
    return ActivePage(area) == place.Page &&
           (place.Page == 0 || (level && level->LevelShown() && level->OwnerId() == place.OwnerId));
  };
  if (!there()) {
    if (place.Page == 0)
      ShowLevelPage(area, 0, -1, {}, sfTotals);
    else if (place.OwnerId >= 0)
      ShowOwnerLevel(area, place.OwnerId);
  }
  TSpreadSheet* sheet = ActiveAreaSheet(area, false);
  // A level that is gone (or could not be shown) leaves the user where the walk ended.
  if (!sheet || !there()) return;
  SelectArea(area, true, false);
  focusKind_ = place.FocusKind;
  if (place.Row >= 0 && place.Row < sheet->RowCount() && place.Col >= 0 && place.Col < sheet->ColCount()) {
    sheet->ScrollTo(place.TopCol, place.TopRecord);
    sheet->SetCurrentCell(place.Col, place.Row, true, true);
  }
  if (place.FocusKind != fkTree) sheet->setFocus();
  SelectShownLevelNode(area);
  UpdateCellStatus(usAll, true);
}

TDBSheet* TMDIChild::FindLevelSheet(int area, int ownerId, int* pageIndex) const {
  TDBSheet* sheet = area >= 0 && area < kAreaCount ? doc_->ShownPages(area).Holding(ownerId) : nullptr;
  if (pageIndex) *pageIndex = sheet ? PageIndexOf(sheet) : -1;
  return sheet;
}

void TMDIChild::LevelUp() {
  EndEditingAll(*this);
  const int area = currentArea_;
  const int p = ActivePage(area);
  if (p > (area == arMit ? 0 : 1)) ShowLevelPage(area, p - 1, -1, {}, sfTotals);
}

void TMDIChild::LevelDown() {
  EndEditingAll(*this);
  const int area = currentArea_;
  if (focusKind_ == fkTree) {
    NavigateTree(area, tnNodeLevel);
    return;
  }
  const int p = ActivePage(area);
  if (TDBSheet* sheet = LevelSheet(area, p)) {
    CreateLowerLevel(sheet, area, sheet->CurrentRecord());
  } else if (area == arMit && p == 0) {
    ApplyViewOptions(arMit, 1);
    cxMitPageCtrl->setCurrentIndex(1);
  }
}

void TMDIChild::RefreshAllAreas(bool totals) {
  EndEditingAll(*this);
  ShowReferencePanel(pmHide, false);  // a panel that hides automatically stays behind its strip
  dxDockSynPanel->hide();
  currentArea_ = 0;
  focusKind_ = fkMit;
  busy_ = true;  // the page changes below are this walk's own
  cxMitPageCtrl->setCurrentIndex(0);
  cxTanPageCtrl->setCurrentIndex(1);
  cxSynPageCtrl->setCurrentIndex(1);
  const TShowFlags flags = totals ? sfTotals | sfWriteBack | sfDrop : sfWriteBack | sfDrop;
  for (int area = 0; area < kAreaCount; ++area) ShowLevelPage(area, 0, -1, {}, flags);
  busy_ = false;
  update();
}

void TMDIChild::RecalcTitleSheet(int area) {
  if (area == arMit) doc_->RefreshTitle();
}

void TMDIChild::RefreshUpperLevelExtents(int area, int pageIndex) {
  for (int p = pageIndex - 1; p >= 1; --p) {
    TDBSheet* sheet = LevelSheet(area, p);
    if (!sheet || sheet->LayoutId() < 0 || sheet->IsLayoutView()) continue;
    sheet->viewport()->update();
    sheet->ColExtentsChanged();
  }
}
