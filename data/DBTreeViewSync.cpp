// Level tree: keeping in step with the level sheets, row by row.
#include <algorithm>
#include <unordered_map>

#include "data/DBTreeView.h"
#include "platform/Log.h"
#include "platform/Table.h"

// Keeps the tree's nodes in step with single table rows, so that one changed row does not cost a
// whole rebuild. The row calls taking a record id find the owner's node, hand it as a hint to the
// Sync methods, and these look up the row's node through FindRowNode. The node touched last is
// cached as a persistent index and shared by these lookups, which makes work on neighbouring rows
// cheap. Where a single step cannot bring the tree right, RequestRebuild is called, and
// RebuildIfRequested does the rebuild once nothing is busy. Most row calls return at once while a
// rebuild is pending.
TCustomTreeViewEx::TNode* TCustomDBTreeView::CachedNode() const {
  return fCachedNode.isValid() ? itemFromIndex(fCachedNode) : nullptr;
}

// A persistent index follows its node when rows are inserted or removed around it and turns
// invalid when the node goes, so CachedNode gives null then and not a dangling pointer.
void TCustomDBTreeView::SetCachedNode(TNode* ANode) {
  fCachedNode = ANode ? QPersistentModelIndex(indexFromItem(ANode)) : QPersistentModelIndex();
}

// Deleting a tree item takes it out of its parent and deletes its children with it, so callers
// here check for a childless node first. A null node is ignored.
void TCustomDBTreeView::RemoveNode(TNode* ANode) {
  if (!ANode) return;
  if (CachedNode() == ANode) SetCachedNode(nullptr);
  TTreeBusy busy(*this);
  delete ANode;
}

// Locks nest by count: two locks need two unlocks before selection sync and rebuilds run again. An
// unlock at count zero does nothing, so the count cannot fall below it.
void TCustomDBTreeView::LockSync(bool ALock) {
  if (ALock)
    IncBusy();
  else if (BusyCount() > 0)
    DecBusy();
}

// Looks for the row's node from the cheapest place to the dearest: the cached node and its two
// siblings, then the children of the hint, then the whole tree. AInHint tells whether the hint was
// the owner's node, and can be true with a null result. A node found becomes the new cached one.
TCustomTreeViewEx::TNode* TCustomDBTreeView::FindRowNode(TNode* AHint, int AOwnerID, bool& AInHint, int AID) {
  AInHint = false;
  const bool hintIsOwner = NodeHasID(AHint, AOwnerID);
  TNode* found = nullptr;
  if (TNode* cached = CachedNode()) {
    TNode* parent = cached->parent();
    // Rows are often handled one after another, so the next row tends to be the cached node or a
    // sibling. With the cached node at index 4, children 4, 5 and 3 are tried in that order.
    TNode* near[3] = {cached, nullptr, nullptr};
    if (parent) {
      const int i = parent->indexOfChild(cached);
      near[1] = i + 1 < parent->childCount() ? parent->child(i + 1) : nullptr;
      near[2] = i > 0 ? parent->child(i - 1) : nullptr;
    }
    for (TNode* n : near)
      if (n && GetNodeID(n) == AID && NodeHasID(n->parent(), AOwnerID)) {
        found = n;
        break;
      }
    // Without the owner as hint, the result comes from FindNodeByID, whether or not a neighbour
    // matched.
    if (found && !hintIsOwner) found = FindNodeByID(AID);
    AInHint = found && hintIsOwner;
  }
  if (!found) {
    if (hintIsOwner) {
      found = FindChildByID(AHint, AID);
      AInHint = true;
    } else {
      found = FindNodeByID(AID);
    }
  }
  if (found) SetCachedNode(found);
  return found;
}

// Inserts or updates the node of one row. The result says whether AHint was the owner's node, not
// whether the tree was changed; an id of -1 or a line of 0 or less gives true with nothing done.
bool TCustomDBTreeView::SyncRowNode(TNode* AHint, int AOwnerID, bool AInsert, const std::string& ACaption,
                                    int ARowType, int /*ANextLine*/, int ANextID, int ALine, int AID) {
  if (AID == -1 || ALine <= 0) return true;
  const bool inHint = NodeHasID(AHint, AOwnerID);
  TNode* owner = inHint ? AHint : FindNodeByID(AOwnerID);
  // With no owner node there is no place to put the row, so the tree has to be read anew.
  if (!owner) {
    RequestRebuild();
    return false;
  }
  const std::string caption = FitCaption(ACaption, ALine);
  const bool isNode = fFullItemView || IsOwnerRowType(ARowType);
  TTreeBusy busy(*this);
  TNode* node = nullptr;
  if (AInsert) {
    // An ordinary row of the normal view gets no node.
    if (!isNode) return inHint;
    const bool hadChildren = owner->childCount() > 0;
    // An ANextID of -1 means that no sibling follows, so the node goes to the end; an owner
    // without children needs no position either. The owner's first child also opens the owner, or
    // its whole branch under dtAutoExpand.
    if (!hadChildren || ANextID == -1) {
      node = AddNode(owner, caption, ARowType);
      if (!hadChildren) {
        if (HasOption(dtAutoExpand))
          expandRecursively(indexFromItem(owner));
        else
          owner->setExpanded(true);
      }
    } else {
      bool nextInHint = false;
      TNode* next = FindRowNode(owner, AOwnerID, nextInHint, ANextID);
      // The position is an index among the owner's children, so a next node that is missing or
      // sits elsewhere cannot give one.
      if (!next || next->parent() != owner) {
        RequestRebuild();
        return inHint;
      }
      node = CreateNode();
      SetNodeText(node, caption);
      // Inserting at the index of the next node pushes that one down: with children 5 and 8 and
      // ANextID 8, the new node takes index 1 and 8 moves to index 2.
      owner->insertChild(owner->indexOfChild(next), node);
    }
  } else {
    bool rowInHint = false;
    node = FindRowNode(owner, AOwnerID, rowInHint, AID);
    if (node) SetNodeText(node, caption);
  }
  if (!node) {
    // A missing node matters only for a row that should have one; an ordinary row of the normal
    // view has none to update.
    if (isNode) RequestRebuild();
    return inHint;
  }
  if (isNode) {
    SetNodeImage(node, ARowType);
    auto* n = static_cast<TTreeIDNode*>(node);
    n->SetID(AID);
    n->SetLine(ALine);
    // The row has stopped being one that gets a node. A childless node can simply go, but removing
    // one with children would take their nodes too, so that case is left to a rebuild.
    SetCachedNode(node);
  } else if (node->childCount() == 0) {
    RemoveNode(node);
  } else {
    RequestRebuild();
  }
  return inHint;
}

// Removes the node of a deleted row if it has no children; otherwise the tree is rebuilt. A row
// without a node needs no work, so no rebuild is asked for.
bool TCustomDBTreeView::SyncRemoveNode(TNode* AHint, int AOwnerID, int AID) {
  if (AID <= 0) return true;
  bool inHint = false;
  TNode* node = FindRowNode(AHint, AOwnerID, inHint, AID);
  if (!node) return inHint;
  if (node->childCount() > 0)
    RequestRebuild();
  else
    RemoveNode(node);
  return inHint;
}

// Changes only the text. Unlike a removal, a missing node here asks for a rebuild, since there is
// a caption to show and nowhere to put it.
bool TCustomDBTreeView::SyncNodeCaption(TNode* AHint, int AOwnerID, const std::string& ACaption, int ALine, int AID) {
  if (AID == -1 || ALine <= 0) return true;
  bool inHint = false;
  TNode* node = FindRowNode(AHint, AOwnerID, inHint, AID);
  if (node)
    SetNodeText(node, FitCaption(ACaption, ALine));
  else
    RequestRebuild();
  return inHint;
}

// The image index is kept without an image list too: deleting and moving read it.
bool TCustomDBTreeView::SyncNodeImage(TNode* AHint, int AOwnerID, int ARowType, int AID) {
  // The row type also decides whether the row has a node at all, so an image change can end in
  // removing the node, by the same rule as in SyncRowNode.
  if (AID == -1) return true;
  bool inHint = false;
  TNode* node = FindRowNode(AHint, AOwnerID, inHint, AID);
  if (!node) {
    RequestRebuild();
    return inHint;
  }
  if (fFullItemView || IsOwnerRowType(ARowType))
    SetNodeImage(node, ARowType);
  else if (node->childCount() == 0)
    RemoveNode(node);
  else
    RequestRebuild();
  if (!inHint) viewport()->update();
  return inHint;
}

// Returns false only when ANode is not the owner's node. Top nodes and nodes with children keep
// their image, and the repaint is spared when the image already fits.
bool TCustomDBTreeView::SyncOwnerImage(TNode* ANode, int AOwnerID, bool AHasData) {
  if (!NodeHasID(ANode, AOwnerID)) return false;
  if (!IsTopNode(ANode) && ANode->childCount() == 0) {
    const int image = AHasData ? rtLowerData : rtLowerEmpty;
    if (NodeImage(ANode) != image) {
      SetNodeImage(ANode, image);
      viewport()->update();
    }
  }
  return true;
}

// Moves the selection to the row's node in the full view, or to the owner's node in the normal
// view, where ordinary rows have none. While the tree has the focus its selection is left alone.
bool TCustomDBTreeView::SyncSelectRow(TNode* AHint, int AOwnerID, int AID) {
  if (hasFocus() || !HasOption(dtSynchronizeDataSet) || BusyCount() != 0 || fRebuildRequested || fRebuilding)
    return true;
  TNode* target = nullptr;
  bool result = false;
  if (fFullItemView) {
    if (AID == -1) return true;
    target = FindRowNode(AHint, AOwnerID, result, AID);
  } else if (NodeHasID(AHint, AOwnerID)) {
    target = AHint;
    result = true;
  }
  if (!target) {
    RequestRebuild();
    return result;
  }
  // The target is selected already, so neither scrolling nor expanding is repeated.
  if (Selected() == target) return result;
  TTreeBusy busy(*this);
  setCurrentItem(target);
  if (HasOption(dtAutoSlider)) scrollToItem(target);
  if (HasOption(dtAutoExpand) && target->childCount() > 0) {
    expandRecursively(indexFromItem(target));
    setCurrentItem(target);
  }
  return result;
}

void TCustomDBTreeView::RebuildIfRequested() {
  // The request stays pending until a later call finds the tree idle, the link active and the
  // table in Browse, so a record being edited is not disturbed.
  if (!fRebuildRequested || BusyCount() != 0 || fRebuilding || !fDataLink.Active()) return;
  if (fDataLink.DataSet()->State() != vela::TDataSetState::Browse) return;
  try {
    RebuildTree(false);
  } catch (const vela::ETableError&) {
    vela::LogCaught(lcData(), "level tree not rebuilt");
    // A failed read asks again, so that a later call can retry.
    RequestRebuild();
  }
}

bool TCustomDBTreeView::TooManyNodes() const {
  if (!fFullItemView) return false;
  int n = 0;
  // Counting stops at the first node over the limit: exactly kFullItemRowLimit nodes still give
  // false. The cast is needed because the iterator takes a non-const tree, though nothing is
  // changed here.
  for (QTreeWidgetItemIterator it(const_cast<TCustomDBTreeView*>(this)); *it; ++it)
    if (++n > kFullItemRowLimit) return true;
  return false;
}

// Remembers in fSyncSuspended whether dtSynchronizeDataSet was set before clearing it, for
// ResumeSync to read.
bool TCustomDBTreeView::SuspendSync() {
  fSyncSuspended = HasOption(dtSynchronizeDataSet);
  fOptions &= static_cast<TDBTreeOptions>(~(dtSynchronizeDataSet | dtAutoSlider));
  return fSyncSuspended;
}

void TCustomDBTreeView::ResumeSync() {
  if (fSyncSuspended) fOptions |= dtSynchronizeDataSet | dtAutoSlider;
}

TCustomTreeViewEx::TNode* TCustomDBTreeView::FindCurrentRecordNode() const {
  vela::TTable* t = fDataLink.DataSet();
  // Eof and Bof together mean an empty table, which has no current record to read an ID from.
  if (!t || !t->Active() || (t->Eof() && t->Bof())) return nullptr;
  return FindNodeByID(t->FieldByName("ID").AsInteger());
}

// Selects the node of the table's current record on direct request: unlike SyncSelectRow it looks
// at neither the focus nor dtSynchronizeDataSet. Without such a node the selection stays.
void TCustomDBTreeView::SyncToDataSet() {
  if (!fDataLink.Active()) return;
  TNode* node = FindCurrentRecordNode();
  if (!node) return;
  TTreeBusy busy(*this);
  setCurrentItem(node);
  if (HasOption(dtAutoSlider)) scrollToItem(node);
  if (HasOption(dtAutoExpand) && node->childCount() > 0) {
    expandRecursively(indexFromItem(node));
    setCurrentItem(node);
  }
}

// ---------------------------------------------------------------------------------------------
// The level sheets' seam. The sheet names the row; what the tree shows of it (owner, caption,
// type) is read from the table, through a cursor of the tree's own so that the sheet's
// cursor keeps its record.

bool TCustomDBTreeView::ReadRowInfo(int AID, TRowInfo& AInfo) {
  // On false AInfo is left as it was. Table errors pass through to the callers, which catch them.
  if (!fDataLink.Active() || AID < 0) return false;
  vela::TTable& area = *fDataLink.DataSet();
  vela::TTable t(area.DatabaseName(), area.TableName());
  t.Open();
  if (!t.Locate("ID", {AID})) return false;
  AInfo.Parent = t.FieldByName("PARENT").AsInteger();
  AInfo.Line = t.FieldByName("LINE").AsInteger();
  AInfo.Undo = t.FieldByName("UNDO").AsInteger();
  // Only the low byte of ATTR is the row type: 0x0103 gives 3.
  AInfo.RowType = t.FieldByName("ATTR").AsInteger() & 0xFF;
  AInfo.Caption.clear();
  if (!fTableTextField.empty()) CellBlobText(t.FieldByName(fTableTextField), AInfo.Caption);
  return true;
}

TCustomTreeViewEx::TNode* TCustomDBTreeView::OwnerNode(int AOwnerID) {
  if (AOwnerID == fRootID && fRootID != -1) return FindNodeByID(AOwnerID);
  // Rows of one level share their owner, so the cached node's parent often saves a search of the
  // whole tree.
  if (TNode* cached = CachedNode())
    if (NodeHasID(cached->parent(), AOwnerID)) return cached->parent();
  return FindNodeByID(AOwnerID);
}

void TCustomDBTreeView::RemoveRowNode(int recordId) {
  if (fRebuildRequested || recordId <= 0) return;
  // The owner is not known here; with a null hint the node is found by its record id alone.
  SyncRemoveNode(nullptr, -2, recordId);
}

void TCustomDBTreeView::UpdateRowNode(int recordId, int line, bool inserted) {
  if (fRebuildRequested || recordId <= 0 || line <= 0) return;
  try {
    TRowInfo info;
    // A row that is gone from the table, or whose UNDO is not 0, must not show in the tree, so its
    // node is removed.
    if (!ReadRowInfo(recordId, info) || info.Undo != 0) {
      RemoveRowNode(recordId);
      return;
    }
    SyncRow(info.Parent, recordId, line, info.Caption, info.RowType, inserted);
  } catch (const vela::ETableError&) {
    vela::LogCaught(lcData(), "tree node not updated");
    RequestRebuild();
  }
}

void TCustomDBTreeView::SyncRow(int ownerId, int recordId, int line, const std::string& caption, int rowType,
                                bool inserted) {
  TNode* owner = OwnerNode(ownerId);
  if (!owner) {
    // The owner itself is no node: an ordinary row of the normal view has nothing to show.
    if (fFullItemView || IsOwnerRowType(rowType)) RequestRebuild();
    return;
  }
  bool inHint = false;
  // A row just inserted cannot have a node yet, so the lookup is skipped.
  TNode* node = inserted ? nullptr : FindRowNode(owner, ownerId, inHint, recordId);
  if (!node && (fFullItemView || IsOwnerRowType(rowType))) {
    // A new node, or a row that has just come to own a level: its place follows the LINEs.
    const int next = NextNodeIDAfter(owner, ownerId, line);
    SyncRowNode(owner, ownerId, true, caption, rowType, 0, next, line, recordId);
    return;
  }
  // An ordinary row without a node falls through with nothing done. The -1 is not read on an
  // update.
  if (node) SyncRowNode(owner, ownerId, false, caption, rowType, 0, -1, line, recordId);
}

// Not a pure query: a node found becomes the cached one.
bool TCustomDBTreeView::HasRowNode(int ownerId, int recordId) {
  if (recordId <= 0) return false;
  bool inHint = false;
  return FindRowNode(OwnerNode(ownerId), ownerId, inHint, recordId) != nullptr;
}

// The caller supplies the row's data, so ReadRowInfo is not needed. Placing a new node still reads
// the table in NextNodeIDAfter, hence the catch.
void TCustomDBTreeView::ShowRowNode(int ownerId, int recordId, int line, const std::string& caption, int rowType) {
  if (fRebuildRequested || recordId <= 0 || line <= 0) return;
  try {
    SyncRow(ownerId, recordId, line, caption, rowType, false);
  } catch (const vela::ETableError&) {
    vela::LogCaught(lcData(), "tree node not shown");
    RequestRebuild();
  }
}

void TCustomDBTreeView::SetRowNodeCaption(int ownerId, int recordId, int line, const std::string& caption) {
  if (fRebuildRequested || recordId <= 0) return;
  SyncNodeCaption(OwnerNode(ownerId), ownerId, caption, line, recordId);
}

void TCustomDBTreeView::SetRowNodeImage(int ownerId, int recordId, int rowType) {
  if (fRebuildRequested || recordId <= 0) return;
  SyncNodeImage(OwnerNode(ownerId), ownerId, rowType, recordId);
}

// The first child node of AOwner whose row lies below ALine in the table; the nodes' LINEs are
// brought up to date on the way (rows inserted above them moved them).
int TCustomDBTreeView::NextNodeIDAfter(TNode* AOwner, int AOwnerID, int ALine) {
  if (AOwner->childCount() == 0) return -1;
  vela::TTable& area = *fDataLink.DataSet();
  vela::TTable t(area.DatabaseName(), area.TableName());
  t.SetIndexName("I_PLINE");
  t.Open();
  std::unordered_map<int, int> lines;
  // I_PLINE starts with PARENT, so the owner's rows lie together and the walk ends at the first
  // row of another parent. Rows with UNDO set are left out, and their nodes keep the LINE they
  // had.
  if (t.FindKey({AOwnerID}))
    for (; !t.Eof() && t.FieldByName("PARENT").AsInteger() == AOwnerID; t.Next())
      if (t.FieldByName("UNDO").AsInteger() == 0)
        lines[t.FieldByName("ID").AsInteger()] = t.FieldByName("LINE").AsInteger();
  int next = -1;
  for (int i = 0; i < AOwner->childCount(); ++i) {
    auto* n = static_cast<TTreeIDNode*>(AOwner->child(i));
    auto it = lines.find(n->ID());
    if (it != lines.end()) n->SetLine(it->second);
    if (next == -1 && n->Line() > ALine) next = n->ID();
  }
  return next;
}

// The node is checked before LevelHasRows, so the level is asked about only when the answer can
// show.
void TCustomDBTreeView::UpdateOwnerImage(int ownerId) {
  if (fRebuildRequested || ownerId <= 0) return;
  TNode* node = OwnerNode(ownerId);
  // Only a childless node below the top shows by its image whether its level holds rows.
  if (!NodeHasID(node, ownerId) || IsTopNode(node) || node->childCount() != 0) return;
  try {
    SyncOwnerImage(node, ownerId, LevelHasRows(ownerId));
  } catch (const vela::ETableError&) {
    vela::LogCaught(lcData(), "owner image not updated");
    RequestRebuild();
  }
}

void TCustomDBTreeView::SelectRecord(int recordId) {
  // SyncSelectRow tests these conditions too; testing them here first saves opening the table for
  // nothing.
  if (recordId <= 0 || hasFocus() || !HasOption(dtSynchronizeDataSet) || BusyCount() != 0 || fRebuildRequested)
    return;
  try {
    TRowInfo info;
    if (!ReadRowInfo(recordId, info)) return;
    SyncSelectRow(OwnerNode(info.Parent), info.Parent, recordId);
  } catch (const vela::ETableError&) {
    // A failed read leaves the selection where it was. The nodes themselves are not in doubt, so
    // no rebuild is asked for.
    vela::LogCaught(lcData(), "tree selection not moved");
  }
}
