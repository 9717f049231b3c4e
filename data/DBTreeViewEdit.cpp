// Level tree: deleting and moving data. Records are stamped with the current undo generation
// (deleted only when it is 0, or by the delete-all); every change of one operation is written in
// one table transaction, so a failure leaves the table as it was and the tree is rebuilt.
#include <algorithm>
#include <cstdio>

#include "data/DBTreeView.h"
#include "foundation/FileHelpers.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "platform/Table.h"

using vela::SjisFromUtf8;

namespace {
// The format is converted to Shift-JIS before the arguments go in, and they are inserted as they
// are, so they must already be Shift-JIS. Placeholders are filled in order, a before b, and
// filling stops when none is left.
bool Ask(const std::string& utf8Format, const std::string& a = {}, const std::string& b = {}, int type = vela::mtConfirmation) {
  std::string text = SjisFromUtf8(utf8Format);
  for (const std::string* arg : {&a, &b}) {
    const std::size_t at = text.find("%s");
    if (at == std::string::npos) break;
    text.replace(at, 2, *arg);
  }
  return ShowMessageDialog(text, type, vela::mbOK | vela::mbCancel) == vela::mrOk;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The cursor of one operation: the tree's own, in PARENT, LINE order, so the area's cursor (the
// level sheets') keeps its record.

TCustomDBTreeView::TWorkScope::TWorkScope(TCustomDBTreeView* ATree) : tree(ATree) {
  // Just the outermost scope opens the table. Nested scopes share that cursor, so what a helper
  // writes falls into the transaction its caller began, but a helper may also leave the cursor on
  // another record.
  if (tree->fWorkDepth == 0) {
    vela::TTable& area = *tree->fDataLink.DataSet();
    auto t = std::make_unique<vela::TTable>(area.DatabaseName(), area.TableName());
    // The loops over one level rely on this order: FindKey with a parent ID lands on the level's
    // first record, and Next stays in the level until PARENT changes.
    t->SetIndexName("I_PLINE");
    t->Open();
    tree->fWork = std::move(t);
  }
  // Counted after Open has succeeded. If Open throws, the depth is still 0 and fWork still unset,
  // and the destructor of the half-built scope does not run.
  ++tree->fWorkDepth;
}

TCustomDBTreeView::TWorkScope::~TWorkScope() {
  // References taken from *fWork die here with the outermost scope. A transaction on it must be
  // declared after the scope, so that it is destroyed first.
  if (--tree->fWorkDepth == 0) tree->fWork.reset();
}

bool TCustomDBTreeView::CanModifyData() const {
  vela::TTable* t = fDataLink.DataSet();
  return t && t->Active() && t->CanModify();
}

// A record the area's cursor holds open would overwrite what the tree writes: a pending edit is
// posted, a pending insert cancelled.
void TCustomDBTreeView::SettleDataSet() {
  vela::TTable* t = fDataLink.DataSet();
  if (!t || !t->Active()) return;
  // Both steps can throw, so the operations call this inside their try block, before opening the
  // work cursor.
  if (t->State() == vela::TDataSetState::Insert) t->Cancel();
  if (t->State() == vela::TDataSetState::Edit) t->Post();
}

void TCustomDBTreeView::ReportError(const std::string& AReason) {
  qCWarning(lcData) << "level tree:" << vela::LogText(AReason);
  if (OnTreeError)
    OnTreeError(this, AReason);
  else
    ShowMessageDialog(SjisFromUtf8("データの更新中にエラーが発生しました。\n") + AReason, vela::mtError, vela::mbOK);
}

bool TCustomDBTreeView::CanDeleteNode(TNode* ANode) {
  if (!TCustomTreeViewEx::CanDeleteNode(ANode)) return false;
  // A tree without a data set is a plain tree, where the base class alone decides.
  return !fDataLink.DataSet() || CanModifyData();
}

bool TCustomDBTreeView::CanMoveNode(TNode* ANode) {
  if (!TCustomTreeViewEx::CanMoveNode(ANode)) return false;
  return !fDataLink.DataSet() || CanModifyData();
}

void TCustomDBTreeView::UpdateShowRoot() {
  if (!HasOption(dtAutoShowRoot)) return;
  setRootIsDecorated(topLevelItemCount() > 1);
}

// ---------------------------------------------------------------------------------------------
// Deleting.

void TCustomDBTreeView::DeleteSelected() {
  StopTimers();
  TNode* node = Selected();
  if (!CanDeleteNode(node)) return;
  // An ordinary node takes its subtree with it. The top node stands for the whole data and goes to
  // the delete-all branch below, which asks twice.
  if (!IsTopNode(node)) {
    const std::string caption = NodeText(node);
    if (!(caption.empty() ? Ask("データを削除しますか？") : Ask("\"%s\"のデータを削除しますか？", caption))) return;
    if (node->childCount() > 0 && !Ask("下位データも含めて削除します。実行しますか？", {}, {}, vela::mtWarning)) return;
    if (!fDataLink.DataSet()) {
      TCustomTreeViewEx::DeleteSubtree(node, true);
      return;
    }
    if (!CanModifyData()) return;
    if (OnTreeDoDelete) OnTreeDoDelete(this, node, false);
    // The after-event gets the node only while it still exists.
    const QPersistentModelIndex kept(indexFromItem(node));
    {
      TTreeBusy busy(*this);
      vela::TControlsDisabled off(fDataLink.DataSet());
      try {
        SettleDataSet();
        // The scope must precede the transaction, which is built on *fWork. DeleteSubtree opens
        // nested scopes on the same cursor, so its changes are committed or undone together.
        TWorkScope work(this);
        vela::TTableTransaction tx(*fWork);
        DeleteSubtree(node, true);
        tx.Commit();
      } catch (const std::exception& e) {
        // Items are removed from the widget as their records go. A rollback brings back the
        // records but not the items, so the tree has to be read again.
        RequestRebuild();
        ReportError(e.what());
      }
    }
    if (fRebuildRequested) RebuildAfterEdit();
    // Qt invalidates a persistent index when its item is removed, so the old pointer is not handed
    // on after a deletion or rebuild; the handler then gets null.
    node = kept.isValid() && !fRebuilding ? itemFromIndex(kept) : nullptr;
    if (OnTreeDoDelete) OnTreeDoDelete(this, node, true);
    return;
  }
  if (!Ask("すべてのデータが削除されます。よろしいですか？") ||
      !Ask("全データの削除を実行します。よろしいですか？", {}, {}, vela::mtWarning))
    return;
  SetCachedNode(nullptr);
  if (!fDataLink.DataSet()) {
    DeleteAllNodes();
    return;
  }
  if (!CanModifyData()) return;
  if (OnTreeDoDelete) OnTreeDoDelete(this, nullptr, false);
  {
    TTreeBusy busy(*this);
    vela::TControlsDisabled off(fDataLink.DataSet());
    std::string why;
    bool ok = false;
    try {
      SettleDataSet();
      // DeleteAllRecords turns its own exceptions into false and a text. The catch below serves
      // SettleDataSet, and both ways end in the one report.
      ok = DeleteAllRecords(&why);
    } catch (const std::exception& e) {
      why = e.what();
    }
    if (!ok) ReportError(why);
  }
  // Runs after success and failure alike: the items are still in the widget at this point and must
  // be matched to what the table now holds.
  RebuildAfterEdit();
  if (OnTreeDoDelete) OnTreeDoDelete(this, nullptr, true);
}

// A rebuild after an operation; its own failure is reported, not thrown into the event loop.
void TCustomDBTreeView::RebuildAfterEdit() {
  try {
    RebuildTree(false);
  } catch (const std::exception& e) {
    ReportError(e.what());
  }
}

void TCustomDBTreeView::DeleteSubtree(TNode* ANode, bool AWithNode) {
  if (!ANode) return;
  TNode* parent = ANode->parent();
  // Read before the deletion. Afterwards the parent is looked up again by this ID instead of
  // through the old pointer.
  const int parentId = parent ? GetNodeID(parent) : fRootID;
  // Nested calls (the children) leave the parent's cleanup to the outermost one.
  const bool outer = fDeleteDepth++ == 0;
  try {
    if (fDataLink.DataSet()) {
      TWorkScope work(this);
      TCustomTreeViewEx::DeleteSubtree(ANode, AWithNode);
    } else {
      TCustomTreeViewEx::DeleteSubtree(ANode, AWithNode);
    }
  } catch (...) {
    // Without this step back, a later deletion would not count as outermost and would leave its
    // emptied level uncleaned.
    --fDeleteDepth;
    throw;
  }
  --fDeleteDepth;
  SetCachedNode(nullptr);
  if (!outer || !fDataLink.Active() || parentId <= 0) return;
  TNode* parentNode = FindNodeByID(parentId);
  if (parentNode && NextLineUnder(parentId) == 1) CleanEmptyLevel(parentNode);
}

// A level without live data rows: its remaining records (settings record, rows already
// stamped) are removed and the owner becomes an owner of an empty level (type 3).
void TCustomDBTreeView::CleanEmptyLevel(TNode* AOwner) {
  try {
    DeleteChildRecords(AOwner);
    SetOwnerType(AOwner, rtLowerEmpty, false);
  } catch (...) {
    RequestRebuild();
    throw;
  }
}

// The owner row's type (flags in the high byte kept); a new owner loses its link and rate.
void TCustomDBTreeView::SetOwnerType(TNode* ANode, int ARowType, bool AClearLink) {
  const int id = GetNodeID(ANode);
  if (id <= 0) return;
  TWorkScope work(this);
  vela::TTable& t = *fWork;
  if (!t.Locate("ID", {id})) return;
  try {
    t.Edit();
    vela::TField& attr = t.FieldByName("ATTR");
    // Just the low byte is replaced: 0x0102 with type 3 becomes 0x0103.
    const int value = (attr.AsInteger() & ~0xFF) | ARowType;
    CheckRowAttr(value, ARowType);
    attr.SetAsInteger(value);
    if (AClearLink) {
      t.FieldByName("IDLINK").SetAsInteger(-1);
      t.FieldByName("IDCODE").Clear();
      t.FieldByName("PERCENT").SetAsFloat(0);
    }
    t.Post();
  } catch (...) {
    // Outer scopes go on using this cursor, so it must not stay in edit state when the exception
    // leaves.
    if (t.State() != vela::TDataSetState::Browse) t.Cancel();
    throw;
  }
  SetNodeImage(ANode, ARowType);
  viewport()->update();
}

// The record goes first and the item follows. If the record is not found, the result is false and
// the item stays.
bool TCustomDBTreeView::DeleteNode(TNode* ANode) {
  if (!ANode) return false;
  if (!fDataLink.DataSet()) {
    RemoveNode(ANode);
    return true;
  }
  const int id = GetNodeID(ANode);
  TWorkScope work(this);
  vela::TTable& t = *fWork;
  if (id == -1 || !t.Locate("ID", {id}) || t.FieldByName("ID").AsInteger() != id) return false;
  const int undo = CurrentUndo();
  try {
    // With a generation, the row stays in the table and is merely stamped; code that counts live
    // rows asks for UNDO 0. Without one it is really deleted.
    if (undo != 0) {
      t.Edit();
      t.FieldByName("UNDO").SetAsInteger(undo);
      t.Post();
    } else {
      t.Delete();
      KeepIDMark(t, id);
    }
  } catch (...) {
    if (t.State() != vela::TDataSetState::Browse) t.Cancel();
    RequestRebuild();
    throw;
  }
  RemoveNode(ANode);
  UpdateShowRoot();
  return true;
}

// Covers the records directly under the node, found by PARENT; deeper levels are not visited. The
// caller provides the transaction.
void TCustomDBTreeView::DeleteChildRecords(TNode* ANode) {
  const int id = GetNodeID(ANode);
  if (!fDataLink.DataSet() || id < 1) return;
  TWorkScope work(this);
  vela::TTable& t = *fWork;
  const int undo = CurrentUndo();
  int highest = 0;
  try {
    if (!t.FindKey({id})) return;
    while (!t.Eof() && t.FieldByName("PARENT").AsInteger() == id) {
      if (undo != 0) {
        t.Edit();
        t.FieldByName("UNDO").SetAsInteger(undo);
        t.Post();
        // A stamped row keeps its place, so the cursor must be moved on. After Delete it already
        // stands on the following record, and a Next there would skip one.
        t.Next();
      } else {
        highest = std::max(highest, t.FieldByName("ID").AsInteger());
        t.Delete();
      }
    }
    // Stays 0 when rows were stamped, so the mark is touched after real deletions only, once and
    // with the largest ID: 12, 15 and 9 give 15.
    if (highest > 0) KeepIDMark(t, highest);
  } catch (...) {
    if (t.State() != vela::TDataSetState::Browse) t.Cancel();
    RequestRebuild();
    throw;
  }
}

void TCustomDBTreeView::DeleteLowerLevel(int AID) {
  if (!fDataLink.Active() || AID == -1) return;
  TNode* node = FindNodeByID(AID);
  if (!node) return;
  {
    TTreeBusy busy(*this);
    vela::TControlsDisabled off(fDataLink.DataSet());
    TWorkScope work(this);
    vela::TTableTransaction tx(*fWork);
    // The base version is called directly with false: the node itself stays, and the cleanup of
    // its parent's level in this class's own DeleteSubtree is passed by. Exceptions reach the
    // caller.
    TCustomTreeViewEx::DeleteSubtree(node, false);
    tx.Commit();
  }
  SetCachedNode(nullptr);
}

int TCustomDBTreeView::NextLineUnder(int AID) {
  if (!fDataLink.Active()) return 1;
  TWorkScope work(this);
  vela::TTable& t = *fWork;
  int highest = 0;
  if (t.FindKey({AID}))
    for (; !t.Eof() && t.FieldByName("PARENT").AsInteger() == AID; t.Next())
      if (t.FieldByName("UNDO").AsInteger() == 0) highest = std::max(highest, t.FieldByName("LINE").AsInteger());
  return highest + 1;
}

bool TCustomDBTreeView::LevelHasRows(int AID) {
  if (!fDataLink.Active()) return false;
  TWorkScope work(this);
  vela::TTable& t = *fWork;
  if (t.FindKey({AID}))
    for (; !t.Eof() && t.FieldByName("PARENT").AsInteger() == AID; t.Next())
      if (t.FieldByName("UNDO").AsInteger() == 0 && t.FieldByName("LINE").AsInteger() >= 1) return true;
  return false;
}

bool TCustomDBTreeView::LocateID(int AID) {
  vela::TTable* t = fDataLink.DataSet();
  if (!t || !t->Active() || AID == -1) return false;
  // Works on the area's own cursor. An empty table is both Bof and Eof and has no current record
  // to compare.
  if (!(t->Eof() && t->Bof()) && t->FieldByName("ID").AsInteger() == AID) return true;
  TTreeBusy busy(*this);
  return t->Locate("ID", {AID});
}

// In one transaction with the ID mark: either the table is empty but for the mark, or
// nothing was deleted.
bool TCustomDBTreeView::DeleteAllRecords(std::string* AErrorText) {
  if (!fDataLink.Active()) return true;
  try {
    TWorkScope work(this);
    vela::TTable& t = *fWork;
    // Must be read before EmptyTable, which removes the records it is taken from.
    const int highest = HighestRecordID(t);
    vela::TTableTransaction tx(t);
    t.EmptyTable();
    KeepIDMark(t, highest);
    tx.Commit();
  } catch (const std::exception& e) {
    if (AErrorText) *AErrorText = e.what();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Levels.

int TCustomDBTreeView::TreeLevel(const TNode* ANode) {
  // A top node is level 0, its child 1; null also gives 0.
  int level = 0;
  for (const TNode* p = ANode ? ANode->parent() : nullptr; p; p = p->parent()) ++level;
  return level;
}

bool TCustomDBTreeView::ExceedsLevelLimit(const TNode* ANode, int ATargetLevel) const {
  const int limit = LevelLimit();
  if (limit < 1 || !ANode) return false;
  const int base = TreeLevel(ANode);
  int deepest = 0;
  std::vector<std::pair<const TNode*, int>> stack{{ANode, base}};
  while (!stack.empty()) {
    auto [n, level] = stack.back();
    stack.pop_back();
    // An owner counts one level more than its own for the level it opens, even when that level has
    // no child nodes yet.
    deepest = std::max(deepest, level + ((IsLevelNode(n) || n->childCount() > 0) ? 1 : 0));
    for (int i = 0; i < n->childCount(); ++i) stack.emplace_back(n->child(i), level + 1);
  }
  // Example with limit 5: a node on level 2 with plain children has deepest 3, a height of 1.
  // Target level 3 gives 4 and passes; target level 4 gives 5 and exceeds.
  return deepest - base + ATargetLevel >= limit;
}
