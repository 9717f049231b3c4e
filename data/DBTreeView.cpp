// Level tree: the lists, construction, properties and the record-ID mark.
#include <algorithm>
#include <cctype>
#include <limits>

#include "data/DBTreeView.h"
#include "platform/Table.h"

// ---------------------------------------------------------------------------------------------
// Record IDs.

namespace {
// A cursor of its own in ID order, so the caller's cursor keeps its place and index.
std::unique_ptr<vela::TTable> ByIdCursor(vela::TTable& ATable) {
  auto t = std::make_unique<vela::TTable>(ATable.DatabaseName(), ATable.TableName());
  t->Open();
  return t;
}
}  // namespace

// Relies on ByIdCursor running in ID order, so one jump to the last record replaces a scan of the
// table. A table whose IDs are all below 1 still answers 0, which makes the first ID given 1.
int HighestRecordID(vela::TTable& ATable) {
  auto t = ByIdCursor(ATable);
  t->Last();
  // Both ends at once means there is no record to read a field from.
  if (t->Eof() && t->Bof()) return 0;
  return std::max(0, t->FieldByName("ID").AsInteger());
}

// A highest ID of 41 gives 42. At the largest int the sum would overflow, so callers have to treat
// -1 as no ID available.
int NextRecordID(vela::TTable& ATable) {
  const int highest = HighestRecordID(ATable);
  return highest < std::numeric_limits<int>::max() ? highest + 1 : -1;
}

void KeepIDMark(vela::TTable& ATable, int AID) {
  if (AID < 1 || HighestRecordID(ATable) >= AID) return;
  auto t = ByIdCursor(ATable);
  // One mark per table: an older, lower one goes.
  while (t->Locate("PARENT;LINE", {kIDMarkParent, kIDMarkLine})) t->Delete();
  t->Insert();
  // The ID is what the mark is for: HighestRecordID finds it like that of any other record.
  t->FieldByName("ID").SetAsInteger(AID);
  t->FieldByName("PARENT").SetAsInteger(kIDMarkParent);
  t->FieldByName("LINE").SetAsInteger(kIDMarkLine);
  t->FieldByName("IDLINK").SetAsInteger(-1);
  t->FieldByName("UNDO").SetAsInteger(0);
  t->FieldByName("ATTR").SetAsInteger(0);
  t->Post();
}

// ---------------------------------------------------------------------------------------------
// Nodes and lists.

void TTreeIDNode::Assign(const QTreeWidgetItem* ASource) {
  // The cast also yields null for a null ASource, which therefore resets both numbers. Caption,
  // image and children are not copied.
  if (const auto* n = dynamic_cast<const TTreeIDNode*>(ASource)) {
    fID = n->fID;
    fLine = n->fLine;
  } else {
    fID = -1;
    fLine = 0;
  }
}

// The icon is worked out at each request instead of being stored in the node, so expanding a node
// or changing the image list needs no pass over the nodes. A node outside a tree, or an image
// number past the end of the list, gets no icon.
QVariant TTreeIDNode::data(int AColumn, int ARole) const {
  if (ARole == Qt::DecorationRole && AColumn == 0) {
    const auto* tree = dynamic_cast<const TCustomDBTreeView*>(treeWidget());
    if (!tree || !tree->HasImages()) return {};
    int image = TCustomTreeViewEx::NodeImage(this);
    // An owner inside the tree shows whether its level is open.
    if (childCount() > 0 && parent()) image = isExpanded() ? kOpenOwnerImage : rtLowerData;
    const auto& images = tree->Images();
    if (image < 0 || image >= static_cast<int>(images.size())) return {};
    return images[static_cast<std::size_t>(image)];
  }
  return QTreeWidgetItem::data(AColumn, ARole);
}

void TDBTvRecordList::Clear() {
  fItems.clear();
  // clear() alone keeps the capacity; a large table's list should not hold its memory between
  // rebuilds.
  fItems.shrink_to_fit();
  fGroups.clear();
  fGroupsValid = false;
  fSorted = false;
}

// Switching off only drops the flag; the items stay in order-number order. Items added or
// renumbered while the flag is on are not sorted again until it has been switched off and on.
void TDBTvRecordList::SetSorted(bool AValue) {
  if (AValue == fSorted) return;
  fSorted = AValue;
  if (!AValue) return;
  std::stable_sort(fItems.begin(), fItems.end(),
                   [](const TDBTvRecordItem& a, const TDBTvRecordItem& b) { return a.Order < b.Order; });
  // The cached indexes point at the positions before the sort.
  fGroupsValid = false;
}

int TDBTvRecordList::IndexOfID(int AID) const {
  for (int i = 0; i < Count(); ++i)
    if (fItems[static_cast<std::size_t>(i)].ID == AID) return i;
  return -1;
}

int TDBTvRecordList::IndexOfParent(int AParent) const {
  for (int i = 0; i < Count(); ++i)
    if (fItems[static_cast<std::size_t>(i)].Parent == AParent) return i;
  return -1;
}

// In tree order the rows of a PARENT are split up by their descendants, so a sorted list is
// scanned. Otherwise a binary search runs over the cached group starts: PARENTs 7, 0, 0, 3 give
// the pairs (0,1), (3,3), (7,0), so 3 answers index 3 and 4 answers -1. Changing a PARENT through
// GetItem does not drop this cache.
int TDBTvRecordList::GroupStart(int AParent) const {
  if (fSorted) return IndexOfParent(AParent);
  if (!fGroupsValid) {
    fGroups.clear();
    for (int i = 0; i < Count(); ++i) {
      const int p = fItems[static_cast<std::size_t>(i)].Parent;
      if (i == 0 || fItems[static_cast<std::size_t>(i - 1)].Parent != p) fGroups.emplace_back(p, i);
    }
    // The first group of each PARENT (the list is in PARENT order but the root item leads).
    std::stable_sort(fGroups.begin(), fGroups.end(), [](auto& a, auto& b) { return a.first < b.first; });
    // unique keeps the first of equal keys, and the stable sort has left the lowest index there.
    fGroups.erase(std::unique(fGroups.begin(), fGroups.end(), [](auto& a, auto& b) { return a.first == b.first; }),
                  fGroups.end());
    fGroupsValid = true;
  }
  auto it = std::lower_bound(fGroups.begin(), fGroups.end(), AParent,
                             [](const std::pair<int, int>& g, int p) { return g.first < p; });
  return it != fGroups.end() && it->first == AParent ? it->second : -1;
}

// The walk goes on after the answer is found, because the rest of the group still needs its level.
// Outside the full-item view, rows passed before the answer that cannot be nodes lose their
// captions to free memory. For a data row, an owner and another data row, the owner's index is
// returned and only the first row's caption is dropped.
int TDBTvRecordList::FindFirstChild(int AKey, int ALevel, bool AFullItemView) {
  const int start = GroupStart(AKey);
  if (start < 0) return -1;
  int answer = -1;
  for (int i = start; i < Count() && fItems[static_cast<std::size_t>(i)].Parent == AKey; ++i) {
    TDBTvRecordItem& it = fItems[static_cast<std::size_t>(i)];
    // Level is a single byte: without the clamp, 256 would wrap to 0.
    it.Level = static_cast<std::uint8_t>(std::clamp(ALevel, 0, 255));
    if (answer >= 0) continue;
    if (AFullItemView) {
      if (it.Line > 0) answer = i;
      continue;
    }
    const bool levelRow = IsOwnerRowType(it.RowType) || it.RowType == rtRoot;
    if (!levelRow) {
      it.Caption.clear();
      it.Caption.shrink_to_fit();
    } else if (it.Line > 0) {
      answer = i;
    }
  }
  return answer;
}

// Walking back, deeper items belong to earlier siblings' subtrees and are skipped; the first item
// at the same or a higher level decides. With levels 1, 2, 2, 1, index 3 skips two items and
// reaches index 0, whose LINE is returned if it has the same PARENT. Meeting the owner first gives
// -1.
int TDBTvRecordList::PreviousSiblingLine(int AIndex) const {
  if (AIndex < 1 || AIndex >= Count()) return -1;
  const TDBTvRecordItem& me = fItems[static_cast<std::size_t>(AIndex)];
  for (int i = AIndex - 1; i >= 0; --i) {
    const TDBTvRecordItem& it = fItems[static_cast<std::size_t>(i)];
    if (it.Level > me.Level) continue;
    return it.Level == me.Level && it.Parent == me.Parent && it.Line >= 1 ? it.Line : -1;
  }
  return -1;
}

const TIDKeyItem* TIDKeyList::GetItem(int AIndex) const {
  return AIndex >= 0 && AIndex < Count() ? &fItems[static_cast<std::size_t>(AIndex)] : nullptr;
}

void TIDKeyList::AddKey(int AID, int ALevel, int AOrder, QTreeWidgetItem* ANode) {
  fItems.push_back({AID, ALevel, AOrder, ANode});
}

bool TIDKeyList::IndexOfID(int AID, int& AIndex) const {
  for (int i = 0; i < Count(); ++i)
    if (fItems[static_cast<std::size_t>(i)].ID == AID) {
      AIndex = i;
      return true;
    }
  AIndex = -1;
  return false;
}

// Level and order pairs (2,105), (1,110), (1,103) become (1,103), (1,110), (2,105). AddKey appends
// without touching the flag, so later keys stay at the end until the flag is switched off and on.
void TIDKeyList::SetSorted(bool AValue) {
  if (AValue == fSorted) return;
  fSorted = AValue;
  if (AValue)
    std::stable_sort(fItems.begin(), fItems.end(), [](const TIDKeyItem& a, const TIDKeyItem& b) {
      return a.Level != b.Level ? a.Level < b.Level : a.Order < b.Order;
    });
}

void TIDKeyList::Clear() {
  fItems.clear();
  fSorted = false;
}

const TStoreNodeItem* TStoreNodeList::GetItem(int AIndex) const {
  return AIndex >= 0 && AIndex < Count() ? &fItems[static_cast<std::size_t>(AIndex)] : nullptr;
}

bool TTreeViewLink::Active() const { return fTable && fTable->Active(); }

// ---------------------------------------------------------------------------------------------
// The tree: construction and properties.

TCustomDBTreeView::TCustomDBTreeView(QWidget* AParent) : TCustomTreeViewEx(AParent), fDataLink(this) {
  // Goes through SetOptions so that the base class's switches are set along with fOptions.
  SetOptions(kDefaultDBTreeOptions);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Every node is one line of the tree's font beside an image of one size. Without this the view
  // measures each caption again whenever it lays out, which a rebuild does more than once.
  setUniformRowHeights(true);
}

// The nodes go while this class is still whole; once the base destructors run, its members are
// gone and virtual calls no longer reach its overrides.
TCustomDBTreeView::~TCustomDBTreeView() { DeleteAllNodes(); }

TCustomTreeViewEx::TNode* TCustomDBTreeView::CreateNode() { return new TTreeIDNode(); }

int TCustomDBTreeView::GetNodeID(const TNode* ANode) {
  const auto* n = dynamic_cast<const TTreeIDNode*>(ANode);
  return n ? n->ID() : -1;
}

// -1 means null or a node of another class, whereas 0 is a TTreeIDNode without a line.
int TCustomDBTreeView::GetNodeLine(const TNode* ANode) {
  const auto* n = dynamic_cast<const TTreeIDNode*>(ANode);
  return n ? n->Line() : -1;
}

bool TCustomDBTreeView::IsLevelNode(const TNode* ANode) {
  const int image = NodeImage(ANode);
  return IsLevelImage(image);
}

int TCustomDBTreeView::SelectedID() const {
  TNode* s = Selected();
  return s ? GetNodeID(s) : fRootID;
}

// Setting another table neither clears nor rebuilds, so the old nodes stay until the caller
// rebuilds.
void TCustomDBTreeView::SetDataSource(vela::TTable* ATable) {
  if (ATable == fDataLink.DataSet()) return;
  fDataLink.SetDataSet(ATable);
  if (!ATable) ClearTree();
}

void TCustomDBTreeView::SetRootTitle(const std::string& ATitle) {
  if (ATitle == fRootTitle) return;
  fRootTitle = ATitle;
  RebuildTree(false);
}

std::string TCustomDBTreeView::UpperField(const std::string& AField) {
  std::string upper = AField;
  // toupper is undefined for negative values, which a plain char can hold for bytes above 127.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

void TCustomDBTreeView::SetTableTextField(const std::string& AField) {
  std::string upper = UpperField(AField);
  if (upper == fTableTextField) return;
  fTableTextField = std::move(upper);
  RebuildTree(false);
}

void TCustomDBTreeView::RebuildWith(const std::string& AField, const std::string& ATitle) {
  fTableTextField = UpperField(AField);
  fRootTitle = ATitle;
  RebuildTree(false);
}

void TCustomDBTreeView::RebuildWith(const std::string& AField, const std::string& ATitle, TTreeRead&& ARead) {
  fTableTextField = UpperField(AField);
  fRootTitle = ATitle;
  RebuildTree(false, &ARead);
}

void TCustomDBTreeView::SetRootID(int AID) {
  if (AID == fRootID) return;
  fRootID = AID;
  // Without an open table only the ID is stored, and the next rebuild uses it.
  if (fDataLink.Active()) RebuildTree(false);
}

// The default options with root ID -1 give tvxAllowDelete, tvxAutoDragMove and tvxPlaceholderRoot.
// Options without a switch, such as dtAutoShowRoot, live in fOptions alone and are asked for
// through HasOption.
void TCustomDBTreeView::SetOptions(TDBTreeOptions AOptions) {
  // Must come before fOptions is overwritten, since it looks for the change from off to on.
  if ((AOptions & dtSynchronizeDataSet) && !(fOptions & dtSynchronizeDataSet) && fFullItemView) SyncToDataSet();
  fOptions = AOptions;
  std::uint16_t s = 0;
  if (AOptions & dtAllowDelete) s |= tvxAllowDelete;
  if (AOptions & dtAllowInsert) s |= tvxAllowInsert;
  if (AOptions & dtAutoDragMove) s |= tvxAutoDragMove;
  if (AOptions & dtConfirmDelete) s |= tvxConfirmDelete;
  if (AOptions & dtInsertAsChild) s |= tvxInsertAsChild;
  if (AOptions & dtLabelsReadOnly) s |= tvxLabelsReadOnly;
  if (AOptions & dtMouseMoveSelect) s |= tvxMouseMoveSelect;
  if (fRootID == -1) s |= tvxPlaceholderRoot;
  if (AOptions & dtRootItemReadOnly) s |= tvxRootItemReadOnly;
  if (AOptions & dtAutoSlider) s |= tvxAutoSlider;
  SetSwitches(s);
}

void TCustomDBTreeView::SetFullItemView(bool AValue) {
  if (AValue == fFullItemView) return;
  const bool sync = HasOption(dtSynchronizeDataSet);
  // With synchronisation off, selection changes caused by clearing and rebuilding do not reach
  // OnSyncChange.
  if (sync) SetOptions(fOptions & ~(dtSynchronizeDataSet | dtAutoSlider));
  fFullItemView = AValue;
  SetCachedNode(nullptr);
  ClearTree();
  RebuildTree(false);
  // Only now do the nodes match the new view; in the full-item view SetOptions sees the option
  // come on and calls SyncToDataSet.
  if (sync) SetOptions(fOptions | dtSynchronizeDataSet | dtAutoSlider);
}

void TCustomDBTreeView::SetImages(std::vector<QIcon> AImages) {
  fImages = std::move(AImages);
  // A repaint is enough, as TTreeIDNode::data looks the icons up afresh.
  viewport()->update();
}

void TCustomDBTreeView::currentChanged(const QModelIndex& ACurrent, const QModelIndex& APrevious) {
  TNode* n = ACurrent.isValid() ? itemFromIndex(ACurrent) : nullptr;
  // A selection change counts as the user's only with focus in the tree and no operation running.
  // While a rebuild is pending or under way, the node may not match the table.
  if (OnSyncChange && n && hasFocus() && HasOption(dtSynchronizeDataSet) && BusyCount() == 0 && !fRebuildRequested &&
      !fRebuilding)
    OnSyncChange(this, n);
  TCustomTreeViewEx::currentChanged(ACurrent, APrevious);
}

int TCustomDBTreeView::LevelLimit() const {
  int limit = -1;
  // Values below 1 mean no limit: 5 and 3 give 3, 0 and 4 give 4, -1 and -1 give -1.
  for (int v : {fNodeLevelMaximum, fNodeLevelLimit})
    if (v >= 1) limit = limit < 0 ? v : std::min(limit, v);
  return limit;
}

int TCustomDBTreeView::CurrentUndo() { return OnGetNewUndo ? OnGetNewUndo(this, false) : -1; }
