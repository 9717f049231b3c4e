// Level tree: moving data between levels, a node dropped on a node or rows dropped from a
// level sheet. Formulas that refer to other rows cannot keep their meaning across a move: the
// moved rows' own are shifted with the block or broken ("!REF"), and so are those of rows left
// behind that refer into the moved rows.
#include <algorithm>

#include "data/DBTreeView.h"
#include "foundation/FileHelpers.h"
#include "foundation/GridCtrl.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "platform/Table.h"
#include "sheet/SSheetFormula.h"

using vela::SjisFromUtf8;

namespace {
// Puts back the state it found instead of simply enabling updates, so a block nested in another
// leaves painting off until the outer one ends.
struct TNodeUpdate {
  explicit TNodeUpdate(QWidget* w) : widget(w), was(w->updatesEnabled()) { widget->setUpdatesEnabled(false); }
  ~TNodeUpdate() { widget->setUpdatesEnabled(was); }
  QWidget* widget;
  bool was;
};

// Takes text already in Shift-JIS, as Filled or SjisFromUtf8 returns it.
bool Ask(const std::string& text) {
  return ShowMessageDialog(text, vela::mtConfirmation, vela::mbOK | vela::mbCancel) == vela::mrOk;
}
// Only the pattern is converted from UTF-8; captions are inserted unchanged. Spare arguments are
// ignored once no placeholder is left.
std::string Filled(const char* utf8, const std::string& a, const std::string& b = {}) {
  std::string text = SjisFromUtf8(utf8);
  for (const std::string* arg : {&a, &b}) {
    const std::size_t at = text.find("%s");
    if (at == std::string::npos) break;
    text.replace(at, 2, *arg);
  }
  return text;
}
void Refuse(const char* utf8) { ShowMessageDialog(SjisFromUtf8(utf8), vela::mtWarning, vela::mbOK); }

constexpr const char* kRowLimitText = "移動データがシートの最大行を越えました。処理を中断します。";
constexpr const char* kLevelLimitText = "移動データが階層の最大値を越えました。処理を中断します。";
constexpr const char* kPartlyMovedText = "一部のデータを移動できませんでした。（%s件）";

bool IsChildMode(TNodeAttachMode m) { return m == naAddChild || m == naAddChildFirst; }
// An owner of an empty level (rtLowerEmpty) without child items does not count, so the first row
// moved under it makes the move routines change its type to rtLowerData.
bool OwnsData(const QTreeWidgetItem* n) {
  const int image = TCustomTreeViewEx::NodeImage(n);
  return image == rtLowerData || image == kOpenOwnerImage || image == TCustomDBTreeView::kRootImage || n->childCount() > 0;
}
// The node itself counts as part of its subtree, so dropping a node on itself is caught too.
bool InSubtree(const QTreeWidgetItem* node, const QTreeWidgetItem* root) {
  for (const QTreeWidgetItem* p = node; p; p = p->parent())
    if (p == root) return true;
  return false;
}
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One cell part of a reference word ("A5", "AB12"): its LINE, 0 for the own row; false when the
// text is no reference part.
bool RefPartLine(std::string_view s, long long& line) {
  std::size_t i = 0;
  while (i < s.size() && IsLetter(s[i])) ++i;
  // One or two letters must be followed by at least one digit: "AB12" gives 12 and "A0" gives 0,
  // while "ABC1", "A" and "12" are no reference.
  if (i == 0 || i > 2 || i == s.size()) return false;
  line = 0;
  for (std::size_t j = i; j < s.size(); ++j) {
    // The size is tested before the next digit is added, so the value stays near one million at
    // most and cannot overflow however long the digits run.
    if (!IsDigit(s[j]) || line > 100000) return false;
    line = line * 10 + (s[j] - '0');
  }
  return true;
}
}  // namespace

// Whether a formula of a level row refers to a cell or a range on one of the LINEs (sorted).
// References of the own row ("A0") and into tab sheets ("!A5") do not count.
bool FormulaRefersToLines(std::string_view AText, const std::vector<int>& ALines) {
  bool quoted = false;
  for (std::size_t i = 0; i < AText.size();) {
    // The second byte of a double-byte Shift-JIS character can have the code of an ASCII letter,
    // so both bytes are skipped together.
    if (vela::SjisCharLen(AText, i) == 2) {
      i += 2;
      continue;
    }
    const char c = AText[i];
    // Text inside string literals is passed over. A doubled quote switches twice and leaves the
    // state as it was.
    if (c == '"') quoted = !quoted;
    if (quoted || !(IsLetter(c) || IsDigit(c))) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < AText.size() && (IsLetter(AText[j]) || IsDigit(AText[j]) || AText[j] == ':')) ++j;
    const std::string_view word = AText.substr(i, j - i);
    const bool tab = i > 0 && AText[i - 1] == '!';
    // A word directly before an opening bracket is a function name, even if it is spelled like a
    // cell.
    const bool function = j < AText.size() && AText[j] == '(';
    i = j;
    if (tab || function) continue;
    // Without a colon the first part is the whole word, and b is set to a below, so a single cell
    // is handled as a range of one line.
    const std::size_t colon = word.find(':');
    long long a = 0, b = 0;
    if (!RefPartLine(word.substr(0, colon), a)) continue;
    if (colon != std::string_view::npos && !RefPartLine(word.substr(colon + 1), b)) continue;
    if (colon == std::string_view::npos) b = a;
    if (a == 0 || b == 0) continue;
    if (a > b) std::swap(a, b);
    auto it = std::lower_bound(ALines.begin(), ALines.end(), static_cast<int>(std::min<long long>(a, 1 << 30)));
    if (it != ALines.end() && *it <= b) return true;
  }
  return false;
}

namespace {
// A formula cell that lost its meaning: its text kept behind an apostrophe, shown as "!REF".
void BreakCell(TBlobCellRecord& rec) {
  // With the apostrophe in front, the text no longer starts with "=", and kind 15 lacks the 0x10
  // bit. Either way RefersOutside is false from now on, so a cell is not broken twice.
  rec.InputText = "'" + rec.InputText;
  rec.ValueText = "!REF";
  rec.ValueKind = 15;
  rec.Kind = std::max<std::int16_t>(rec.Kind, 2);
}

// Both signs are needed: the 0x10 bit in ValueKind and a text starting with "=". Cells failing
// either test are left untouched by a move.
bool RefersOutside(const TBlobCellRecord& rec) {
  return rec.Kind >= 1 && (rec.ValueKind & 0x10) && !rec.InputText.empty() && rec.InputText.front() == '=';
}

// Index of the last cell field, whose fields are named "0", "1" and so on. COUNT 10 gives 7, thus
// eight fields; a COUNT below 3 gives a negative index and the loops over the cells do not run.
int LastCellField(vela::TTable& t) { return std::min(t.FieldByName("COUNT").AsInteger() - 3, kLevelDataFields - 1); }
}  // namespace

// Cells of the record in edit state whose formulas refer to other rows, after the record moved
// from AOldLine to ANewLine.
void TCustomDBTreeView::MoveFormulas(vela::TTable& ATable, const TGridRect* ABounds, bool AShift, int AOldLine,
                                     int ANewLine) {
  const int last = LastCellField(ATable);
  for (int f = 0; f <= last; ++f) {
    vela::TField& field = ATable.FieldByName(std::to_string(f));
    TBlobCellRecord rec;
    ReadCellBlob(field, rec);
    if (!RefersOutside(rec)) continue;
    // Shifting needs the bounds of the moved block as well. A single node moved by MoveNode passes
    // none, so its formulas to other rows are broken.
    if (AShift && ABounds) {
      std::string out;
      const TOffsetBounds b{ABounds->Left, ABounds->Top, ABounds->Right, ABounds->Bottom};
      // The distance is new line minus old line: a row going from 12 to 30 passes 18.
      OffsetFormulaText(rec.InputText, out, 0, ANewLine - AOldLine, 0, 0, b);
      // A result that is empty or no longer starts with "=" counts as a lost reference. BreakCell
      // then works on the text from before the shift, as rec.InputText has not been replaced yet.
      if (!out.empty() && out.front() == '=') {
        rec.InputText = out;
      } else {
        BreakCell(rec);
      }
    } else {
      BreakCell(rec);
    }
    WriteCellBlob(field, rec);
  }
}

// Rows that stay in level AOwnerID and refer to one of the moved LINEs would read whatever
// comes to stand there: they show "!REF" instead.
void TCustomDBTreeView::BreakReferencesInto(int AOwnerID, std::vector<int> AMovedLines) {
  if (AMovedLines.empty()) return;
  // FormulaRefersToLines searches by halves and needs the lines in ascending order; the vector is
  // passed by value so it can be sorted here.
  std::sort(AMovedLines.begin(), AMovedLines.end());
  TWorkScope work(this);
  vela::TTable& t = *fWork;
  if (!t.FindKey({AOwnerID})) return;
  // Called after the move, when rows that went to another level carry another PARENT and are no
  // longer met here. Editing cells changes neither PARENT nor LINE, so the cursor keeps its place
  // in the index.
  for (; !t.Eof() && t.FieldByName("PARENT").AsInteger() == AOwnerID; t.Next()) {
    const int line = t.FieldByName("LINE").AsInteger();
    if (t.FieldByName("UNDO").AsInteger() != 0 || line < 1 || line > kMaxLine) continue;
    const int last = LastCellField(t);
    bool editing = false;
    for (int f = 0; f <= last; ++f) {
      vela::TField& field = t.FieldByName(std::to_string(f));
      TBlobCellRecord rec;
      ReadCellBlob(field, rec);
      if (!RefersOutside(rec) || !FormulaRefersToLines(rec.InputText, AMovedLines)) continue;
      // The record is put in edit state at its first hit, so rows without one are not written, and
      // several hits in a row share one Post.
      if (!editing) t.Edit();
      editing = true;
      BreakCell(rec);
      WriteCellBlob(t.FieldByName(std::to_string(f)), rec);
    }
    if (editing) t.Post();
  }
}

// ALineOrOffset has two meanings. With a node it is the new LINE itself; without one it is added
// to the LINE the record has now. False means nothing was written; a failure while writing throws,
// and the caller's transaction undoes it.
bool TCustomDBTreeView::MoveRecord(TNode* ANode, TNode* ATarget, const TGridRect* ABounds, bool AShiftFormulas,
                                   int ALineOrOffset, int AID, TNodeAttachMode AMode) {
  if (!fDataLink.Active() || !ATarget || AID == -1 || GetNodeID(ATarget) == -1) return false;
  if (ANode && (ALineOrOffset < 1 || ALineOrOffset > kMaxLine)) return false;
  TWorkScope work(this);
  vela::TTable& t = *fWork;
  if (!t.Locate("ID", {AID})) return false;
  // Read before LINE is overwritten, because the formula shift needs the distance.
  const int oldLine = t.FieldByName("LINE").AsInteger();
  const int newLine = ANode ? ALineOrOffset : oldLine + ALineOrOffset;
  if (newLine < 1 || newLine > kMaxLine) return false;
  // The node moves only once the record has: a node that cannot go under the target (into
  // its own subtree, or beside it) moves nothing.
  if (ANode && (!IsChildMode(AMode) || InSubtree(ATarget, ANode))) return false;
  const int targetId = GetNodeID(ATarget);
  // Both checks run before Edit, so if one throws there is no open edit to cancel, and the
  // caller's handler takes over.
  CheckLevelRecord(targetId, newLine);
  CheckLevelOwner(t, targetId);
  std::string text;
  try {
    t.Edit();
    t.FieldByName("PARENT").SetAsInteger(targetId);
    t.FieldByName("LINE").SetAsInteger(newLine);
    if (!fTableTextField.empty()) CellBlobText(t.FieldByName(fTableTextField), text);
    MoveFormulas(t, ABounds, AShiftFormulas, oldLine, newLine);
    t.Post();
  } catch (...) {
    if (t.State() != vela::TDataSetState::Browse) t.Cancel();
    RequestRebuild();
    throw;
  }
  if (ANode) {
    const bool current = currentItem() == ANode;
    // The base version only moves the item. This class's own MoveNode would ask the user again and
    // start another transaction.
    TCustomTreeViewEx::MoveNode(ANode, ATarget, AMode);
    // Taking an item out of the widget can make another one current, so the selection is put back.
    if (current) setCurrentItem(ANode);
    static_cast<TTreeIDNode*>(ANode)->SetLine(newLine);
    if (text.empty()) SetNodeText(ANode, "(" + std::to_string(newLine) + ")");
  }
  UpdateShowRoot();
  return true;
}

bool TCustomDBTreeView::MoveNode(TNode* ANode, TNode* ATarget, TNodeAttachMode AMode) {
  // A plain tree moves the item without asking; the cached node is dropped because positions have
  // changed.
  if (!fDataLink.DataSet()) {
    const bool moved = TCustomTreeViewEx::MoveNode(ANode, ATarget, AMode);
    SetCachedNode(nullptr);
    return moved;
  }
  if (!fDataLink.Active() || !ANode || !ATarget) return false;
  const std::string from = NodeText(ANode), to = NodeText(ATarget);
  std::string question;
  if (!from.empty() && !to.empty())
    question = Filled("\"%s\"のデータを\"%s\"の下に移動しますか？", from, to);
  else if (!from.empty())
    question = Filled("\"%s\"のデータを移動しますか？", from);
  else if (!to.empty())
    question = Filled("選択されたデータを\"%s\"の下に移動しますか？", to);
  else
    question = SjisFromUtf8("選択されたデータを移動しますか？");
  if (!Ask(question)) return false;
  const int targetId = GetNodeID(ATarget);
  int newLine = 0;
  // Done before the operation starts: nothing has been written yet, so a failure here needs
  // neither a rebuild nor the events.
  try {
    newLine = NextLineUnder(targetId);
  } catch (const std::exception& e) {
    ReportError(e.what());
    return false;
  }
  // The row goes to the end of the target level. If that level's last live row is on kMaxLine, the
  // result is one more and is refused.
  if (newLine < 1 || newLine > kMaxLine) {
    Refuse(kRowLimitText);
    return false;
  }
  SetCachedNode(nullptr);
  // A target above the node's own level cannot take it deeper: a node on level 3 dropped on level
  // 2 lands on 3 again. The subtree is measured only for the other targets.
  if (LevelLimit() > 0 && TreeLevel(ATarget) >= TreeLevel(ANode) && ExceedsLevelLimit(ANode, TreeLevel(ATarget))) {
    Refuse(kLevelLimitText);
    return false;
  }
  if (OnTreeDoMove) OnTreeDoMove(this, ANode, ATarget, false);
  bool moved = false;
  {
    TNodeUpdate update(this);
    TTreeBusy busy(*this);
    vela::TControlsDisabled off(fDataLink.DataSet());
    TNode* oldParent = ANode->parent();
    const int oldParentId = GetNodeID(oldParent);
    // Must be read before the move, since afterwards the target has a child and would count as an
    // owner in any case.
    const bool targetOwned = OwnsData(ATarget);
    const int oldLine = GetNodeLine(ANode);
    try {
      SettleDataSet();
      TWorkScope work(this);
      vela::TTableTransaction tx(*fWork);
      moved = MoveRecord(ANode, ATarget, nullptr, false, newLine, GetNodeID(ANode), AMode);
      if (moved) {
        // Rows of the root level, whose owner ID is 0, can refer to the moved line too. The
        // cleanup below needs an ID above 0, because it rewrites an owner record.
        if (oldParentId >= 0) BreakReferencesInto(oldParentId, {oldLine});
        if (oldParentId > 0 && NextLineUnder(oldParentId) == 1) CleanEmptyLevel(oldParent);
        if (targetId > 0 && !targetOwned) SetOwnerType(ATarget, rtLowerData, true);
      }
      // Also reached when MoveRecord returned false, in which case there is nothing to undo.
      tx.Commit();
    } catch (const std::exception& e) {
      // MoveRecord may have succeeded before a later step threw; the rollback takes its change
      // back, so the result must be false again.
      moved = false;
      RequestRebuild();
      ReportError(e.what());
    }
  }
  if (fRebuildRequested) {
    RebuildAfterEdit();
    // The rebuild replaces the items, so the old pointers must not reach the handler.
    ANode = ATarget = nullptr;
  }
  if (OnTreeDoMove) OnTreeDoMove(this, ANode, ATarget, true);
  return moved;
}

// Turns the dragged rows, given as ID and line, into the list that MoveRowsToNode works through.
// The list is emptied first, so nothing of an earlier drag remains.
bool TCustomDBTreeView::PrepareRowDrop(TNode* AOwner, const std::vector<std::pair<int, int>>& ARows) {
  fStoreNodeList.Clear();
  if (!AOwner) return false;
  if (!IsLevelNode(AOwner) && AOwner->childCount() == 0) return true;
  const int ownerId = GetNodeID(AOwner);
  for (const auto& [id, line] : ARows) {
    // A sheet row with ID -1 has no record to move.
    if (id == -1) continue;
    bool inHint = false;
    TNode* node = FindRowNode(AOwner, ownerId, inHint, id);
    // Only a direct child of the owner is a row of this level. The row stays in the list without a
    // node, and MoveRecord then moves just its record.
    if (node && node->parent() != AOwner) node = nullptr;
    // Tree and sheet disagree about the row's line, so the tree is out of date: the drop is
    // refused and a rebuild asked for.
    if (node && GetNodeLine(node) != line) {
      RequestRebuild();
      fStoreNodeList.Clear();
      return false;
    }
    fStoreNodeList.AddNode(node, id);
  }
  return true;
}

// A target inside one of the dragged rows' subtrees would make the data its own owner.
bool TCustomDBTreeView::TargetInDraggedRows(const TNode* ATarget) const {
  for (int i = 0; i < fStoreNodeList.Count(); ++i) {
    const TNode* n = fStoreNodeList.GetItem(i)->Node;
    if (n && InSubtree(ATarget, n)) return true;
  }
  return false;
}

bool TCustomDBTreeView::MoveRowsToNode(TNode* AOwner, TNode* ATarget, const TRowBlock& ABlock) {
  // The exits from here on empty the list, so a later drop cannot pick up rows of this one.
  if (!fDataLink.Active() || !AOwner || !ATarget || AOwner == ATarget || TargetInDraggedRows(ATarget)) {
    fStoreNodeList.Clear();
    return false;
  }
  if (fStoreNodeList.Count() == 0) return false;
  {
    TTreeBusy busy(*this);
    SetSelected(ATarget);
  }
  const std::string to = NodeText(ATarget);
  const std::string question = to.empty() ? SjisFromUtf8("選択されたデータを移動しますか？")
                                          : Filled("選択されたデータを\"%s\"の下に移動しますか？", to);
  if (!Ask(question)) {
    fStoreNodeList.Clear();
    return false;
  }
  const int targetId = GetNodeID(ATarget), ownerId = GetNodeID(AOwner);
  const int span = ABlock.BottomLine - ABlock.TopLine;
  int first = 0;
  try {
    first = NextLineUnder(targetId);
  } catch (const std::exception& e) {
    fStoreNodeList.Clear();
    ReportError(e.what());
    return false;
  }
  if (first < 1 || first + span > kMaxLine) {
    Refuse(kRowLimitText);
    fStoreNodeList.Clear();
    return false;
  }
  SetCachedNode(nullptr);
  const int limit = LevelLimit();
  if (limit > 0) {
    const int tl = TreeLevel(ATarget);
    bool deep = tl >= limit;
    // The rows lie one level below their owner, so as in MoveNode only a target at least that deep
    // can push them further down. Child nodes outside the selected lines are not measured.
    if (!deep && tl >= TreeLevel(AOwner) + 1)
      for (int i = 0; i < AOwner->childCount() && !deep; ++i) {
        TNode* child = AOwner->child(i);
        const int line = GetNodeLine(child);
        deep = line >= ABlock.TopLine && line <= ABlock.BottomLine && ExceedsLevelLimit(child, tl);
      }
    if (deep) {
      Refuse(kLevelLimitText);
      fStoreNodeList.Clear();
      return false;
    }
  }
  // The place the block will take in the target level, in columns 1 to kLevelDataFields;
  // OffsetFormulaText gets it for the shifted formulas.
  const TGridRect bounds{1, first, kLevelDataFields, first + span};
  if (OnTreeDoMove) OnTreeDoMove(this, AOwner, ATarget, false);
  const bool targetOwned = OwnsData(ATarget);
  int moved = 0, missed = 0;
  bool failed = false;
  {
    TNodeUpdate update(this);
    TTreeBusy busy(*this);
    vela::TControlsDisabled off(fDataLink.DataSet());
    try {
      SettleDataSet();
      TWorkScope work(this);
      vela::TTableTransaction tx(*fWork);
      std::vector<int> oldLines;
      for (int i = 0; i < fStoreNodeList.Count(); ++i) {
        const TStoreNodeItem& item = *fStoreNodeList.GetItem(i);
        int oldLine = 0;
        // Taken before MoveRecord overwrites it. If the record is missing, MoveRecord fails as
        // well, and the 0 does not enter oldLines.
        if (fWork->Locate("ID", {item.Value})) oldLine = fWork->FieldByName("LINE").AsInteger();
        const bool ok = item.Node ? MoveRecord(item.Node, ATarget, &bounds, true,
                                               GetNodeLine(item.Node) + first - ABlock.TopLine, item.Value, naAddChild)
                                  : MoveRecord(nullptr, ATarget, &bounds, true, first - ABlock.TopLine, item.Value,
                                               naAddChild);
        // A refused row does not stop the others and is counted for the message below. An
        // exception ends the loop and undoes the whole block.
        if (ok) {
          ++moved;
          oldLines.push_back(oldLine);
        } else {
          ++missed;
        }
      }
      // One pass after the last row, with the old lines together: breaking earlier would also hit
      // rows of the block that are still waiting to move.
      BreakReferencesInto(ownerId, oldLines);
      // What the levels hold now decides the owners' types, whether all rows moved or not.
      if (ownerId > 0 && NextLineUnder(ownerId) == 1) CleanEmptyLevel(AOwner);
      if (moved > 0 && targetId > 0 && !targetOwned) SetOwnerType(ATarget, rtLowerData, true);
      tx.Commit();
    } catch (const std::exception& e) {
      failed = true;
      RequestRebuild();
      ReportError(e.what());
    }
  }
  fStoreNodeList.Clear();
  // What could be moved is committed and stays. After an exception the user has already been told
  // by ReportError, so this message is left out.
  if (missed > 0 && !failed) {
    RequestRebuild();
    ShowMessageDialog(Filled(kPartlyMovedText, std::to_string(missed)), vela::mtWarning, vela::mbOK);
  }
  if (fRebuildRequested) {
    RebuildAfterEdit();
    AOwner = ATarget = nullptr;
  }
  if (OnTreeDoMove) OnTreeDoMove(this, AOwner, ATarget, true);
  return !failed && missed == 0 && moved > 0;
}

// ---------------------------------------------------------------------------------------------
// Rows dragged from a level sheet of this tree's area.

TCustomTreeViewEx::TNode* TCustomDBTreeView::SheetOwnerNode(TCustumDBSheet* ASheet) {
  // A sheet that shows no level has no owner node, and RowDropAccepted refuses its rows.
  if (!ASheet->LevelShown()) return nullptr;
  return FindNodeByID(ASheet->OwnerId());
}

bool TCustomDBTreeView::RowDropAccepted(TCustumDBSheet* ASheet, const QPoint& APos) {
  // The cast gives the address of the TLevelTreeLink part of this object, so both sides of the
  // comparison have the same type.
  if (ASheet->DBTree() != static_cast<TLevelTreeLink*>(this)) return false;
  TGridCtrl* gc = ASheet->GridCtrl();
  if (!gc || gc->DragSource() != ASheet || gc->SharedState() != 2) return false;
  TNode* target = NodeAt(APos);
  TNode* owner = SheetOwnerNode(ASheet);
  if (!target || !owner || owner == target) return false;
  const int top = ASheet->SelectionTopRecord(), bottom = ASheet->SelectionBottomRecord();
  // A quick estimate from the last child node, without reading the table. MoveRowsToNode checks
  // again with the table's own lines.
  if (target->childCount() > 0 && GetNodeLine(target->child(target->childCount() - 1)) + bottom - top >= kMaxLine)
    return false;
  const THitTest h = HitTest(APos);
  if (h != htOnLabel && h != htOnIcon && h != htOnIndent && h != htOnRight) return false;
  if (!gc->DragListReady()) {
    // Set before the list is built, so a failed PrepareRowDrop is not repeated at every mouse
    // move; the list stays empty and the final test keeps refusing.
    gc->SetDragListReady(true);
    std::vector<std::pair<int, int>> rows;
    for (int r = top; r <= bottom; ++r) rows.emplace_back(ASheet->GetRowId(r), r - ASheet->FixedRows() + 1);
    if (!PrepareRowDrop(owner, rows)) return false;
  }
  return fStoreNodeList.Count() > 0 && !TargetInDraggedRows(target);
}

bool TCustomDBTreeView::DropSiteDragOver(QObject* ASource, const QPoint& APos, vela::TDragState AState) {
  auto* sheet = dynamic_cast<TCustumDBSheet*>(ASource);
  if (!sheet) {
    bool accept = TCustomTreeViewEx::DropSiteDragOver(ASource, APos, AState);
    // A node dragged inside the tree needs room in its target's level.
    if (accept && ASource == this && AState != vela::TDragState::dsDragLeave) {
      TNode* target = NodeAt(viewport()->mapFrom(this, APos));
      if (target && target->childCount() > 0 && GetNodeLine(target->child(target->childCount() - 1)) >= kMaxLine)
        accept = false;
    }
    return accept;
  }
  if (AState == vela::TDragState::dsDragLeave) return false;
  const QPoint pos = viewport()->mapFrom(this, APos);
  const bool accept = RowDropAccepted(sheet, pos);
  // Scrolling goes on over places that refuse the drop, so a target outside the view can still be
  // reached.
  AutoScrollStep(NodeAt(pos), pos.y());
  return accept;
}

void TCustomDBTreeView::DropSiteDragDrop(QObject* ASource, const QPoint& APos) {
  auto* sheet = dynamic_cast<TCustumDBSheet*>(ASource);
  if (!sheet) {
    TCustomTreeViewEx::DropSiteDragDrop(ASource, APos);
    return;
  }
  StopTimers();
  const QPoint pos = viewport()->mapFrom(this, APos);
  // Tested again because the release point decides the target; this also makes sure the row list
  // exists.
  if (!RowDropAccepted(sheet, pos)) {
    fStoreNodeList.Clear();
    return;
  }
  const int fixed = sheet->FixedRows();
  const TRowBlock block{sheet->SelectionTopRecord() - fixed + 1, sheet->SelectionBottomRecord() - fixed + 1};
  (void)MoveRowsToNode(SheetOwnerNode(sheet), NodeAt(pos), block);  // refusals and failures are told there
  TCustomTreeViewEx::DropSiteDragDrop(ASource, APos);
}
