// Level tree: rebuilding from the table, and the tree-order numbering.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "data/DBTreeView.h"
#include "platform/Log.h"
#include "platform/Sjis.h"
#include "platform/Table.h"

namespace {
bool IsLevelType(int t) { return t == 3 || t == 4 || t == TCustomDBTreeView::kRootImage; }
}  // namespace

// What one rebuild needs beside the record list: where each ID stands, and which groups
// already have their nodes (no group is expanded twice, so no record layout can loop).
struct TCustomDBTreeView::TBuildState {
  std::unordered_map<int, int> IndexOfID;
  std::unordered_set<int> Expanded;
};

std::string TCustomDBTreeView::FitCaption(std::string ACaption, int ALine) const {
  if (ACaption.size() > kCaptionLimit) ACaption = vela::SjisTruncate(ACaption, kCaptionLimit);
  if (ACaption.empty()) ACaption = "(" + std::to_string(ALine) + ")";
  return ACaption;
}

// Nodes are taken apart from the top with a work list: a node's destructor deletes its
// children recursively, which a deep tree must not reach.
void TCustomDBTreeView::DeleteAllNodes() {
  TTreeBusy busy(*this);
  SetCachedNode(nullptr);
  fStoreNodeList.Clear();
  clearSelection();
  std::vector<QTreeWidgetItem*> work;
  for (int i = topLevelItemCount() - 1; i >= 0; --i) work.push_back(takeTopLevelItem(i));
  while (!work.empty()) {
    QTreeWidgetItem* n = work.back();
    work.pop_back();
    for (QTreeWidgetItem* c : n->takeChildren()) work.push_back(c);
    delete n;
  }
}

void TCustomDBTreeView::ClearTree() {
  DeleteAllNodes();
  fRebuilding = false;
  fRebuildRequested = false;
}

void TCustomDBTreeView::Rebuild() { RebuildTree(false); }

void TCustomDBTreeView::RebuildTree(bool AKeepList) {
  SetCachedNode(nullptr);
  if (!fDataLink.Active()) return;
  fRebuilding = true;
  fRebuildRequested = false;
  fRecordList.Clear();
  fStoreNodeList.Clear();
  const bool updates = updatesEnabled();
  setUpdatesEnabled(false);
  bool ok = false;
  try {
    TBuildState st;
    ReadRecords();
    MarkLevelRows();
    for (int i = 0; i < fRecordList.Count(); ++i) st.IndexOfID.emplace(fRecordList.GetItem(i)->ID, i);
    fBuild = &st;
    BuildNodes();
    NoteUnreachable();
    fBuild = nullptr;
    ok = true;
  } catch (...) {
    fBuild = nullptr;
    DeleteAllNodes();
    fRecordList.Clear();
    setUpdatesEnabled(updates);
    fRebuilding = false;
    throw;
  }
  setUpdatesEnabled(updates);
  if (!AKeepList) fRecordList.Clear();
  if (HasOption(dtAutoSlider) && Selected()) scrollToItem(Selected());
  fRebuilding = false;
  if (ok && OnReBuildAfter) OnReBuildAfter(this);
}

void TCustomDBTreeView::ReadRecords() {
  vela::TTable& table = *fDataLink.DataSet();
  if (fRootTitle.empty()) fRootTitle = "(Root)";
  fHasRows = false;
  TDBTvRecordItem root;
  root.Caption = fRootTitle;
  root.ID = 0;
  root.Parent = -1;
  root.Line = 1;
  root.RowType = kRootImage;
  fRecordList.Add(std::move(root));
  // A cursor of its own: the area's cursor keeps its record, and a record open on it is not
  // posted by the walk.
  // The groups of the list follow from PARENT, LINE order, whatever order the area's cursor has.
  vela::TTable walk(table.DatabaseName(), table.TableName());
  walk.SetIndexName("I_PLINE");
  walk.Open();
  vela::TField& fId = walk.FieldByName("ID");
  vela::TField& fParent = walk.FieldByName("PARENT");
  vela::TField& fLine = walk.FieldByName("LINE");
  vela::TField& fUndo = walk.FieldByName("UNDO");
  vela::TField& fAttr = walk.FieldByName("ATTR");
  vela::TField* fText = fTableTextField.empty() ? nullptr : &walk.FieldByName(fTableTextField);
  int rows = 0;
  try {
    for (walk.First(); !walk.Eof(); walk.Next()) {
      const int undo = fUndo.AsInteger();
      if (undo != 0) {
        if (OnSetNewUndo) OnSetNewUndo(this, undo);
        continue;
      }
      const int line = fLine.AsInteger();
      if (line >= 1 && line <= kMaxLine) {
        TDBTvRecordItem it;
        it.ID = fId.AsInteger();
        it.Parent = fParent.AsInteger();
        it.Line = line;
        it.RowType = static_cast<std::uint8_t>(fAttr.AsInteger() & 0xFF);
        std::string text;
        if (fText) CellBlobText(*fText, text);
        it.Caption = FitCaption(std::move(text), line);
        fRecordList.Add(std::move(it));
        ++rows;
      } else if (line == -9) {
        TDBTvRecordItem it;
        it.ID = fId.AsInteger();
        it.Parent = fParent.AsInteger();
        it.Line = line;
        fRecordList.Add(std::move(it));
      }
    }
  } catch (...) {
    fRecordList.Clear();
    throw;
  }
  if (rows >= kFullItemRowLimit) fFullItemView = false;
  fHasRows = rows > 0;
}

void TCustomDBTreeView::MarkLevelRows() {
  std::unordered_map<int, int> byId;
  for (int i = 1; i < fRecordList.Count(); ++i) byId.emplace(fRecordList.GetItem(i)->ID, i);
  int prevParent = 0;
  bool first = true;
  for (int i = 1; i < fRecordList.Count(); ++i) {
    const TDBTvRecordItem& it = *fRecordList.GetItem(i);
    if (!first && it.Parent == prevParent) continue;
    first = false;
    prevParent = it.Parent;
    if (it.Parent <= 0) continue;
    auto owner = byId.find(it.Parent);
    if (owner == byId.end()) continue;
    bool data = it.Line >= 1;
    if (!data) {
      const TDBTvRecordItem* next = fRecordList.GetItem(i + 1);
      data = next && next->Parent == it.Parent && next->Line >= 1;
    }
    fRecordList.GetItem(owner->second)->RowType = data ? 4 : 3;
  }
}

void TCustomDBTreeView::SaveExpansion() {
  const bool autoExpand = HasOption(dtAutoExpand);
  for (int i = 0; i < fRecordList.Count(); ++i) fRecordList.GetItem(i)->Expanded = autoExpand;
  QTreeWidgetItemIterator it(this, QTreeWidgetItemIterator::HasChildren);
  for (; *it; ++it) {
    auto found = fBuild->IndexOfID.find(GetNodeID(*it));
    if (found != fBuild->IndexOfID.end()) fRecordList.GetItem(found->second)->Expanded = (*it)->isExpanded();
  }
}

void TCustomDBTreeView::RestoreExpansion() {
  QTreeWidgetItemIterator it(this, QTreeWidgetItemIterator::HasChildren);
  for (; *it; ++it) {
    auto found = fBuild->IndexOfID.find(GetNodeID(*it));
    const bool open =
        found != fBuild->IndexOfID.end() ? fRecordList.GetItem(found->second)->Expanded : HasOption(dtAutoExpand);
    (*it)->setExpanded(open);
  }
}

void TCustomDBTreeView::BuildNodes() {
  TTreeBusy busy(*this);
  TNode* top = itemAt(viewport()->rect().topLeft() + QPoint(1, 1));
  const int topId = top ? GetNodeID(top) : fRootID;
  const int selId = SelectedID();
  SaveExpansion();
  DeleteAllNodes();
  BuildTopNodes();
  if (topLevelItemCount() == 0) return;
  RestoreExpansion();
  TNode* topNode = FindNodeByID(topId);
  if (topNode) scrollToItem(topNode, QAbstractItemView::PositionAtTop);
  TNode* sel = selId >= 1 ? FindNodeByID(selId) : nullptr;
  if (!sel) {
    sel = topNode ? topNode : GetFirstNode();
    if (sel && IsTopNode(sel) && sel->childCount() > 0) sel = sel->child(0);
  }
  if (sel) setCurrentItem(sel);
}

TCustomTreeViewEx::TNode* TCustomDBTreeView::MakeNode(TNode* AParent, TDBTvRecordItem& AItem, TNode* AAfter) {
  auto* n = static_cast<TTreeIDNode*>(CreateNode());
  SetNodeText(n, AItem.Caption);
  SetNodeImage(n, AItem.RowType);
  n->SetID(AItem.ID);
  n->SetLine(AItem.Line);
  AItem.Caption.clear();
  AItem.Caption.shrink_to_fit();
  if (AParent) {
    const int at = AAfter ? AParent->indexOfChild(AAfter) + 1 : AParent->childCount();
    AParent->insertChild(at, n);
  } else {
    addTopLevelItem(n);
  }
  return n;
}

void TCustomDBTreeView::BuildTopNodes() {
  if (fRootID == -1) {
    int made = 0;
    for (int i = 0; i < fRecordList.Count(); ++i) {
      TDBTvRecordItem& it = *fRecordList.GetItem(i);
      if (it.Line <= 0 || fBuild->IndexOfID.count(it.Parent)) continue;
      it.Level = 0;
      TNode* n = MakeNode(nullptr, it, nullptr);
      ++made;
      AddChildNodes(n, it.ID);
    }
    if (HasOption(dtAutoShowRoot)) setRootIsDecorated(made > 1);
    return;
  }
  auto found = fBuild->IndexOfID.find(fRootID);
  if (found != fBuild->IndexOfID.end() && fRecordList.GetItem(found->second)->Line > 0) {
    TDBTvRecordItem& it = *fRecordList.GetItem(found->second);
    TNode* n = MakeNode(nullptr, it, nullptr);
    AddChildNodes(n, it.ID);
    if (HasOption(dtAutoShowRoot)) setRootIsDecorated(false);
    return;
  }
  if (fRecordList.Count() == 0) return;
  if (OnRootNotFound) OnRootNotFound(this);
  const int first = fRecordList.FindFirstChild(fRootID, 1, fFullItemView);
  if (first < 0) return;
  AddChildNodes(nullptr, fRootID);
  if (HasOption(dtAutoShowRoot)) {
    const TDBTvRecordItem* next = fRecordList.GetItem(first + 1);
    setRootIsDecorated(next && next->Parent == fRootID);
  }
}

// The children of ANode (top-level nodes for null) from group AKey, and theirs in turn. The
// work list replaces recursion, so the depth of the data costs no stack.
void TCustomDBTreeView::AddChildNodes(TNode* ANode, int AKey) {
  struct TWork {
    TNode* Node;
    int Key;
    int Level;
  };
  int level = 1;
  for (TNode* p = ANode; p; p = p->parent()) ++level;
  std::vector<TWork> work{{ANode, AKey, ANode ? level - 1 : 1}};
  while (!work.empty()) {
    const TWork w = work.back();
    work.pop_back();
    if (!fBuild->Expanded.insert(w.Key).second) continue;
    const int first = fRecordList.FindFirstChild(w.Key, w.Level, fFullItemView);
    if (first < 0) continue;
    std::vector<TWork> made;
    TNode* prev = nullptr;
    for (int i = first; i < fRecordList.Count(); ++i) {
      TDBTvRecordItem& it = *fRecordList.GetItem(i);
      if (it.Parent != w.Key) break;
      if (it.ID == fRootID || it.ID == w.Key) {
        // Skipped alone: its siblings are still shown.
        if (OnClosedLoop) OnClosedLoop(this);
        continue;
      }
      if (it.Line <= 0) continue;
      if (!fFullItemView && !IsLevelType(it.RowType)) continue;
      it.Level = static_cast<std::uint8_t>(std::min(w.Level, 255));
      prev = MakeNode(w.Node, it, prev);
      made.push_back({prev, it.ID, w.Level + 1});
    }
    // Depth first in tree order: the first child's group comes off the list first.
    for (auto m = made.rbegin(); m != made.rend(); ++m) work.push_back(*m);
  }
}

// Live records that no shown node leads to (an owner chain that loops or ends in a record no
// level shows): counted and reported once per rebuild.
void TCustomDBTreeView::NoteUnreachable() {
  fUnreachable = 0;
  if (fRootID != -1) return;
  for (int i = 1; i < fRecordList.Count(); ++i) {
    const TDBTvRecordItem& it = *fRecordList.GetItem(i);
    if (!fBuild->IndexOfID.count(it.Parent) || fBuild->Expanded.count(it.Parent)) continue;
    // Ordinary rows under an owner of the normal view are in an expanded group; what is left is
    // under a record that never became a node.
    ++fUnreachable;
    if (it.ID == it.Parent && OnClosedLoop) OnClosedLoop(this);
  }
  if (fUnreachable == 0) return;
  qCWarning(lcData) << fUnreachable << "records of" << QString::fromStdString(fDataLink.DataSet()->TableName())
                    << "are reached from no shown node";
  if (OnUnreachable) OnUnreachable(this, fUnreachable);
}

TCustomTreeViewEx::TNode* TCustomDBTreeView::FindNodeByID(int AID) const {
  for (QTreeWidgetItemIterator it(const_cast<TCustomDBTreeView*>(this)); *it; ++it)
    if (GetNodeID(*it) == AID) return *it;
  return nullptr;
}

TCustomTreeViewEx::TNode* TCustomDBTreeView::FindChildByID(TNode* AParent, int AID) const {
  if (!AParent) return nullptr;
  for (int i = 0; i < AParent->childCount(); ++i)
    if (GetNodeID(AParent->child(i)) == AID) return AParent->child(i);
  return nullptr;
}

void TCustomDBTreeView::BuildTreeOrder() {
  RebuildTree(true);
  int counter = 100;
  try {
    if (TNode* first = GetFirstNode()) NumberSubtree(first, counter);
  } catch (...) {
    fRecordList.SetSorted(true);
    throw;
  }
  fRecordList.SetSorted(true);
}

// Each owner's lower level is numbered right after the owner row, in LINE order.
void TCustomDBTreeView::NumberSubtree(TNode* ANode, int& ACounter) {
  std::unordered_map<int, int> byId;
  for (int i = 0; i < fRecordList.Count(); ++i) byId.emplace(fRecordList.GetItem(i)->ID, i);
  struct TFrame {
    TNode* Node;
    int Child;  // next child node to number
    int Pos;    // next item of the group
    int Parent;
  };
  auto open = [&](TNode* n, std::vector<TFrame>& stack) {
    if (!IsLevelNode(n) && n->childCount() == 0) return;
    const int id = GetNodeID(n);
    const int start = fRecordList.IndexOfParent(id);
    if (start >= 0) stack.push_back({n, 0, start, id});
  };
  std::vector<TFrame> stack;
  open(ANode, stack);
  while (!stack.empty()) {
    TFrame& f = stack.back();
    auto inGroup = [&](int pos) {
      const TDBTvRecordItem* it = fRecordList.GetItem(pos);
      return it && it->Parent == f.Parent;
    };
    if (f.Child < f.Node->childCount()) {
      TNode* child = f.Node->child(f.Child++);
      const int childId = GetNodeID(child);
      auto at = byId.find(childId);
      const int stop = at != byId.end() ? at->second : -1;
      while (stop >= 0 && inGroup(f.Pos) && f.Pos <= stop) fRecordList.GetItem(f.Pos++)->Order = ++ACounter;
      open(child, stack);  // may invalidate f
      continue;
    }
    while (inGroup(f.Pos)) fRecordList.GetItem(f.Pos++)->Order = ++ACounter;
    stack.pop_back();
  }
}
