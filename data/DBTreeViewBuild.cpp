// Level tree: rebuilding from the table, and the tree-order numbering.
#include <algorithm>
#include <string_view>
#include <tuple>
#include <cstdint>
#include <vector>

#include "data/DBTreeView.h"
#include "platform/Log.h"
#include "platform/Sjis.h"
#include "platform/Table.h"

namespace {
bool IsLevelType(int t) { return IsOwnerRowType(t) || t == TCustomDBTreeView::kRootImage; }

// The fields of a tree read, by their place in the scan's list.
enum { kId, kParent, kLine, kUndo, kAttr, kText };

// A record's place in I_PLINE's order: PARENT, LINE, then the order of storing.
struct TPlace {
  int Parent, Line, Seq;
  bool operator<(const TPlace& o) const { return std::tie(Parent, Line, Seq) < std::tie(o.Parent, o.Line, o.Seq); }
};

// Whether I_PLINE (found as Scan finds it) orders by PARENT and LINE alone.
bool PlineIsParentLine(const vela::TTable& t) {
  for (const vela::TIndexDef& d : t.IndexDefs())
    if (vela::SjisSameText(d.Name, "I_PLINE")) return vela::SjisSameText(d.Fields, "PARENT;LINE");
  return false;
}

// Items 1... of the list into the order of the sorted places (places[k].Seq: the item after
// the root that belongs at k), each cycle of the permutation moving its items once.
void PutInOrder(TDBTvRecordList& list, std::vector<TPlace>& places) {
  const int n = static_cast<int>(places.size());
  for (int k = 0; k < n; ++k) {
    if (places[static_cast<std::size_t>(k)].Seq < 0) continue;
    TDBTvRecordItem held = std::move(*list.GetItem(k + 1));
    for (int at = k;;) {
      TPlace& p = places[static_cast<std::size_t>(at)];
      const int from = p.Seq;
      p.Seq = -1;
      if (from == k) {
        *list.GetItem(at + 1) = std::move(held);
        break;
      }
      *list.GetItem(at + 1) = std::move(*list.GetItem(from + 1));
      at = from;
    }
  }
}

// The records in the order they were stored (no index to go through for each), each record
// take keeps given its place in places (Seq: its place after the root) and each removed one
// (UNDO not 0) its place and UNDO in undos; sorted, those are I_PLINE's order: PARENT, LINE,
// equal keys in the order of storing. False, the pass given up, when they would not be: an
// index of other fields, or a PARENT or LINE that is not a plain integer (NULL, a text, a
// number beyond an int sort apart).
template <class TTake>
bool ScanStoredOrder(const vela::TTable& table, const std::vector<std::string>& fields, const TTake& take,
                     std::vector<TPlace>& places, std::vector<std::pair<TPlace, int>>& undos) {
  bool sortable = PlineIsParentLine(table);
  if (!sortable) return false;
  table.ScanStored(fields, [&](const vela::TScanRow& r) {
    int parent = 0, line = 0;
    if (!sortable) return;
    if (!r.ReadInteger(kParent, parent) || !r.ReadInteger(kLine, line)) {
      sortable = false;
      return;
    }
    const int undo = r.AsInteger(kUndo);
    if (undo != 0)
      undos.push_back({{parent, line, static_cast<int>(undos.size())}, undo});
    else if (take(r, parent, line))
      places.push_back({parent, line, static_cast<int>(places.size())});
  });
  return sortable;
}

// In place, so that a caption read into a record's room stays there.
void FitCaptionIn(std::string& caption, int line) {
  if (caption.size() > TCustomDBTreeView::kCaptionLimit)
    caption = vela::SjisTruncate(caption, TCustomDBTreeView::kCaptionLimit);
  if (caption.empty()) caption = "(" + std::to_string(line) + ")";
}

}  // namespace

// IDs and their places in the record list (or, as a set, IDs alone) for one rebuild: open
// addressing over one array, so that a rebuild makes no allocation per record. Named, not
// file-local: the rebuild's state, a member type, holds two of them.
namespace vela::tree_build {
class TIdTable {
 public:
  explicit TIdTable(std::size_t AExpected = 0) { Resize(AExpected); }
  // False, the place kept, when the ID is in already.
  bool Insert(int AId, int APlace = 0) {
    if ((fUsed + 1) * 2 > fSlots.size()) Resize(fSlots.size());
    for (std::size_t i = Home(AId);; i = (i + 1) & fMask) {
      TSlot& slot = fSlots[i];
      if (slot.Place < 0) {
        slot = {AId, APlace};
        ++fUsed;
        return true;
      }
      if (slot.Id == AId) return false;
    }
  }
  // The ID's place; -1 when it is not in.
  int Find(int AId) const {
    for (std::size_t i = Home(AId);; i = (i + 1) & fMask) {
      const TSlot& slot = fSlots[i];
      if (slot.Place < 0 || slot.Id == AId) return slot.Place;
    }
  }
  bool Contains(int AId) const { return Find(AId) >= 0; }

 private:
  struct TSlot {
    int Id;
    int Place;  // -1: a free slot
  };
  std::size_t Home(int AId) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(AId)) * 0x9E3779B97F4A7C15ull) >>
                                    fShift);
  }
  // Room for twice ACount, so that every probe meets a free slot.
  void Resize(std::size_t ACount) {
    std::size_t size = 16;
    int bits = 4;
    for (; size < ACount * 2; size *= 2) ++bits;
    std::vector<TSlot> old(size, TSlot{0, -1});
    old.swap(fSlots);
    fMask = size - 1;
    fShift = 64 - bits;
    fUsed = 0;
    for (const TSlot& slot : old)
      if (slot.Place >= 0) Insert(slot.Id, slot.Place);
  }
  std::vector<TSlot> fSlots;
  std::size_t fUsed = 0, fMask = 0;
  int fShift = 64;
};
}  // namespace vela::tree_build

using vela::tree_build::TIdTable;

// What one rebuild needs beside the record list: where each ID stands (the first item of an ID
// that stands twice), and which groups already have their nodes (no group is expanded twice,
// so no record layout can loop).
struct TCustomDBTreeView::TBuildState {
  TIdTable IndexOfID;
  TIdTable Expanded;
};

std::string TCustomDBTreeView::FitCaption(std::string ACaption, int ALine) const {
  FitCaptionIn(ACaption, ALine);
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
  FreeNodes(std::move(work));
}

void TCustomDBTreeView::FreeNodes(std::vector<QTreeWidgetItem*> work) {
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

void TCustomDBTreeView::RebuildTree(bool AKeepList) { RebuildTree(AKeepList, nullptr); }

void TCustomDBTreeView::RebuildTree(bool AKeepList, TTreeRead* AAhead) {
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
    ReadRecords(AAhead);
    fLastReadCount = fRecordList.Count();
    const auto count = static_cast<std::size_t>(fRecordList.Count());
    TBuildState st{TIdTable(count), TIdTable(count)};
    for (int i = 0; i < fRecordList.Count(); ++i) st.IndexOfID.Insert(fRecordList.GetItem(i)->ID, i);
    fBuild = &st;
    MarkLevelRows();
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

void TCustomDBTreeView::ReadRecords(TTreeRead* AAhead) {
  if (fRootTitle.empty()) fRootTitle = "(Root)";
  fHasRows = false;
  TTreeRead read;
  if (AAhead && AAhead->Field == fTableTextField && AAhead->List.Count() > 0) {
    read = std::move(*AAhead);
  } else {
    read.List.Reserve(fLastReadCount);
    ReadTree(*fDataLink.DataSet(), fTableTextField, read);
  }
  fRecordList = std::move(read.List);
  fRecordList.GetItem(0)->Caption = fRootTitle;
  if (OnSetNewUndo)
    for (const int undo : read.Undos) OnSetNewUndo(this, undo);
  if (read.Rows >= kFullItemRowLimit) fFullItemView = false;
  fHasRows = read.Rows > 0;
}

void TCustomDBTreeView::ReadTree(const vela::TTable& table, const std::string& AField, TTreeRead& ARead) {
  ARead.Field = UpperField(AField);
  ARead.Undos.clear();
  if (ARead.List.Count() > 0) ARead.List.Clear();  // an empty one keeps the room it was given
  TDBTvRecordList& list = ARead.List;
  const auto addRoot = [&list] {
    TDBTvRecordItem& root = list.Add();
    root.ID = 0;
    root.Parent = -1;
    root.Line = 1;
    root.RowType = kRootImage;
  };
  addRoot();
  // A scan of the fields the tree shows, by a select of those alone: the area's cursor keeps
  // its record (a record open on it is not posted), and the groups of the list follow from
  // PARENT, LINE order whatever order the area's cursor has.
  std::vector<std::string> fields{"ID", "PARENT", "LINE", "UNDO", "ATTR"};
  const bool withText = !ARead.Field.empty();
  if (withText) fields.push_back(ARead.Field);
  int rows = 0;
  std::string blob;
  std::string_view bytes;
  // The item of a record of a level (LINE 1 to kMaxLine) or of a level's own row (-9); false
  // for any other record.
  const auto take = [&](const vela::TScanRow& r, int parent, int line) {
    if (line >= 1 && line <= kMaxLine) {
      TDBTvRecordItem& it = list.Add();
      it.ID = r.AsInteger(kId);
      it.Parent = parent;
      it.Line = line;
      it.RowType = static_cast<std::uint8_t>(r.AsInteger(kAttr) & 0xFF);
      if (withText) {
        if (r.BytesView(kText, bytes)) {
          CellBlobText(bytes, it.Caption);
        } else {
          r.ReadString(kText, blob);
          CellBlobText(blob, it.Caption);
        }
      }
      FitCaptionIn(it.Caption, line);
      ++rows;
      return true;
    }
    if (line != kSettingsLine) return false;
    TDBTvRecordItem& it = list.Add();
    it.ID = r.AsInteger(kId);
    it.Parent = parent;
    it.Line = line;
    return true;
  };
  try {
    std::vector<TPlace> places;
    std::vector<std::pair<TPlace, int>> undos;
    if (ScanStoredOrder(table, fields, take, places, undos)) {
      // Mostly in order already: what a save adds (a level's own row) is stored after the rest.
      const auto inOrder = std::is_sorted_until(places.begin(), places.end());
      if (inOrder != places.end()) {
        std::sort(inOrder, places.end());
        std::inplace_merge(places.begin(), inOrder, places.end());
        PutInOrder(list, places);
      }
      std::sort(undos.begin(), undos.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& u : undos) ARead.Undos.push_back(u.second);
    } else {
      // A key the stored order cannot be sorted by as the index sorts it: the index's own pass.
      list.Clear();
      addRoot();
      rows = 0;
      table.Scan("I_PLINE", fields, [&](const vela::TScanRow& r) {
        const int undo = r.AsInteger(kUndo);
        if (undo != 0) {
          ARead.Undos.push_back(undo);
          return;
        }
        take(r, r.AsInteger(kParent), r.AsInteger(kLine));
      });
    }
  } catch (...) {
    list.Clear();
    throw;
  }
  ARead.Rows = rows;
}

// Owners are found by IndexOfID: the root item it holds too has ID 0, which no owner has.
void TCustomDBTreeView::MarkLevelRows() {
  const TIdTable& byId = fBuild->IndexOfID;
  int prevParent = 0;
  bool first = true;
  for (int i = 1; i < fRecordList.Count(); ++i) {
    const TDBTvRecordItem& it = *fRecordList.GetItem(i);
    if (!first && it.Parent == prevParent) continue;
    first = false;
    prevParent = it.Parent;
    if (it.Parent <= 0) continue;
    const int owner = byId.Find(it.Parent);
    if (owner < 0) continue;
    bool data = it.Line >= 1;
    if (!data) {
      const TDBTvRecordItem* next = fRecordList.GetItem(i + 1);
      data = next && next->Parent == it.Parent && next->Line >= 1;
    }
    fRecordList.GetItem(owner)->RowType = data ? rtLowerData : rtLowerEmpty;
  }
}

void TCustomDBTreeView::SaveExpansion() {
  const bool autoExpand = HasOption(dtAutoExpand);
  for (int i = 0; i < fRecordList.Count(); ++i) fRecordList.GetItem(i)->Expanded = autoExpand;
  QTreeWidgetItemIterator it(this, QTreeWidgetItemIterator::HasChildren);
  for (; *it; ++it) {
    const int found = fBuild->IndexOfID.Find(GetNodeID(*it));
    if (found >= 0) fRecordList.GetItem(found)->Expanded = (*it)->isExpanded();
  }
}

void TCustomDBTreeView::RestoreExpansion() {
  QTreeWidgetItemIterator it(this, QTreeWidgetItemIterator::HasChildren);
  for (; *it; ++it) {
    const int found = fBuild->IndexOfID.Find(GetNodeID(*it));
    const bool open = found >= 0 ? fRecordList.GetItem(found)->Expanded : HasOption(dtAutoExpand);
    (*it)->setExpanded(open);
  }
}

void TCustomDBTreeView::BuildNodes() {
  TTreeBusy busy(*this);
  // With no node there is none at the top, and asking would lay the empty view out.
  TNode* top = topLevelItemCount() > 0 ? itemAt(viewport()->rect().topLeft() + QPoint(1, 1)) : nullptr;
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

// The nodes are put together out of the tree, which then takes its top nodes in one step: every
// insertion into the tree's model would cost a notice of its own.
TCustomTreeViewEx::TNode* TCustomDBTreeView::MakeNode(TNode* AParent, TDBTvRecordItem& AItem,
                                                      QList<TNode*>& ATops) {
  auto* n = static_cast<TTreeIDNode*>(CreateNode());
  SetNodeText(n, AItem.Caption);
  SetNodeImage(n, AItem.RowType);
  n->SetID(AItem.ID);
  n->SetLine(AItem.Line);
  AItem.Caption.clear();
  AItem.Caption.shrink_to_fit();
  if (AParent)
    AParent->addChild(n);
  else
    ATops.append(n);
  return n;
}

void TCustomDBTreeView::BuildTopNodes() {
  QList<TNode*> tops;
  try {
    MakeTopNodes(tops);
  } catch (...) {
    FreeNodes({tops.begin(), tops.end()});
    throw;
  }
  addTopLevelItems(tops);
}

void TCustomDBTreeView::MakeTopNodes(QList<TNode*>& ATops) {
  if (fRootID == -1) {
    int made = 0;
    for (int i = 0; i < fRecordList.Count(); ++i) {
      TDBTvRecordItem& it = *fRecordList.GetItem(i);
      if (it.Line <= 0 || fBuild->IndexOfID.Contains(it.Parent)) continue;
      it.Level = 0;
      TNode* n = MakeNode(nullptr, it, ATops);
      ++made;
      AddChildNodes(n, it.ID, ATops);
    }
    if (HasOption(dtAutoShowRoot)) setRootIsDecorated(made > 1);
    return;
  }
  const int found = fBuild->IndexOfID.Find(fRootID);
  if (found >= 0 && fRecordList.GetItem(found)->Line > 0) {
    TDBTvRecordItem& it = *fRecordList.GetItem(found);
    TNode* n = MakeNode(nullptr, it, ATops);
    AddChildNodes(n, it.ID, ATops);
    if (HasOption(dtAutoShowRoot)) setRootIsDecorated(false);
    return;
  }
  if (fRecordList.Count() == 0) return;
  if (OnRootNotFound) OnRootNotFound(this);
  const int first = fRecordList.FindFirstChild(fRootID, 1, fFullItemView);
  if (first < 0) return;
  AddChildNodes(nullptr, fRootID, ATops);
  if (HasOption(dtAutoShowRoot)) {
    const TDBTvRecordItem* next = fRecordList.GetItem(first + 1);
    setRootIsDecorated(next && next->Parent == fRootID);
  }
}

// The children of ANode (top-level nodes for null) from group AKey, and theirs in turn. The
// work list replaces recursion, so the depth of the data costs no stack.
void TCustomDBTreeView::AddChildNodes(TNode* ANode, int AKey, QList<TNode*>& ATops) {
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
    if (!fBuild->Expanded.Insert(w.Key)) continue;
    const int first = fRecordList.FindFirstChild(w.Key, w.Level, fFullItemView);
    if (first < 0) continue;
    std::vector<TWork> made;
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
      made.push_back({MakeNode(w.Node, it, ATops), it.ID, w.Level + 1});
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
    if (!fBuild->IndexOfID.Contains(it.Parent) || fBuild->Expanded.Contains(it.Parent)) continue;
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
  TIdTable byId(static_cast<std::size_t>(fRecordList.Count()));
  for (int i = 0; i < fRecordList.Count(); ++i) byId.Insert(fRecordList.GetItem(i)->ID, i);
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
      const int stop = byId.Find(childId);
      while (stop >= 0 && inGroup(f.Pos) && f.Pos <= stop) fRecordList.GetItem(f.Pos++)->Order = ++ACounter;
      open(child, stack);  // may invalidate f
      continue;
    }
    while (inGroup(f.Pos)) fRecordList.GetItem(f.Pos++)->Order = ++ACounter;
    stack.pop_back();
  }
}
