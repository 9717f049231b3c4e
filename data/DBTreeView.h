#pragma once
// The level tree: one area's level table shown as a tree of levels. A row that owns a lower
// level is a node (every live data row in the full-item view); its children are the rows of
// that level. The tree is rebuilt from the table on demand and never follows the table by
// itself; the level sheets keep it in step row by row (TLevelTreeLink), and whatever cannot be
// kept in step exactly marks it for a rebuild at the next idle point (RebuildIfRequested).
//
// The tree also edits the table: it deletes a node with everything below it, deletes the whole
// area, removes a row's lower level, and moves data between levels (a node dropped on another,
// or rows dropped from a level sheet). Removed records keep UNDO set to the current undo
// generation; only the delete-all deletes them outright.
//
// Files: DBTreeView.cpp (lists, construction, properties), DBTreeViewBuild.cpp (rebuild, tree
// order), DBTreeViewSync.cpp (keeping in step), DBTreeViewEdit.cpp (delete and move).
#include <QIcon>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/DBSheet.h"
#include "data/LevelTables.h"
#include "data/TreeVwEx.h"

namespace vela {
class TTable;
}
class TCustomDBTreeView;

// ---------------------------------------------------------------------------------------------
// Record IDs of a level table.

// The highest ID the table has given (its ID mark included); 0 for an empty table.
int HighestRecordID(vela::TTable& ATable);
// The ID a new record of the table gets: HighestRecordID + 1, or -1 when the highest ID is the
// largest there is. The document window answers OnGetNewID with it, so that IDs of deleted
// records are never given again.
int NextRecordID(vela::TTable& ATable);
// Keeps AID as given although its record goes: the table's ID mark (a record with PARENT -1
// and LINE 0, which no level shows) is raised to it. Called before records are deleted for good.
void KeepIDMark(vela::TTable& ATable, int AID);

// Whether a level row's formula refers to a cell or range on one of ALines (sorted); the own
// row ("A0") and tab sheets ("!A5") do not count.
bool FormulaRefersToLines(std::string_view AText, const std::vector<int>& ALines);

// ---------------------------------------------------------------------------------------------
// Lists.

// A node carrying a record ID (-1: none) and the record's LINE (0: none).
class TTreeIDNode : public QTreeWidgetItem {
 public:
  TTreeIDNode() = default;
  int ID() const { return fID; }
  void SetID(int AID) { fID = AID; }
  int Line() const { return fLine; }
  void SetLine(int ALine) { fLine = ALine; }
  // From another TTreeIDNode both numbers; from any other node -1 and 0.
  void Assign(const QTreeWidgetItem* ASource);
  // The icon follows the tree's image list and the node's expansion.
  QVariant data(int AColumn, int ARole) const override;

 private:
  int fID = -1;
  int fLine = 0;
};

// One record read for a rebuild.
struct TDBTvRecordItem {
  std::string Caption;  // at most 255 bytes
  bool Expanded = false;
  int ID = 0;
  int Parent = 0;
  int Line = 0;
  std::uint8_t RowType = 0;
  std::uint8_t Level = 0;
  int Order = 0;
};

// Every record read for a rebuild, in the table's PARENT, LINE order (sorted: by order number).
class TDBTvRecordList {
 public:
  int Count() const { return static_cast<int>(fItems.size()); }
  // Null outside the range.
  TDBTvRecordItem* GetItem(int AIndex) {
    return AIndex >= 0 && AIndex < Count() ? &fItems[static_cast<std::size_t>(AIndex)] : nullptr;
  }
  const TDBTvRecordItem* GetItem(int AIndex) const {
    return AIndex >= 0 && AIndex < Count() ? &fItems[static_cast<std::size_t>(AIndex)] : nullptr;
  }
  // A new empty item, built in the list itself.
  TDBTvRecordItem& Add() {
    fGroupsValid = false;
    return fItems.emplace_back();
  }
  void Reserve(int ACount) { fItems.reserve(static_cast<std::size_t>(std::max(ACount, 0))); }
  void Clear();
  bool Sorted() const { return fSorted; }
  // Switching on sorts by order number (stable).
  void SetSorted(bool AValue);
  int IndexOfID(int AID) const;
  // The first item with that PARENT; -1 when none.
  int IndexOfParent(int AParent) const;
  // The first item of group AKey that becomes a node (see DBTreeViewBuild.cpp); every item of
  // the group gets ALevel on the way. -1 when none.
  int FindFirstChild(int AKey, int ALevel, bool AFullItemView);
  // In tree order: the LINE of the nearest earlier sibling at the same level, else -1.
  int PreviousSiblingLine(int AIndex) const;
  // Index of the first item of each PARENT (built on demand, dropped by Add and Clear).
  int GroupStart(int AParent) const;

 private:
  std::vector<TDBTvRecordItem> fItems;
  bool fSorted = false;
  mutable std::vector<std::pair<int, int>> fGroups;  // PARENT, first index
  mutable bool fGroupsValid = false;
};

// Visited records of printing, export and search.
struct TIDKeyItem {
  int ID = 0;
  int Level = 0;
  int Order = 0;
  QTreeWidgetItem* Node = nullptr;
};

class TIDKeyList {
 public:
  int Count() const { return static_cast<int>(fItems.size()); }
  const TIDKeyItem* GetItem(int AIndex) const;
  void AddKey(int AID, int ALevel, int AOrder, QTreeWidgetItem* ANode);
  // The first index with that ID; false and -1 when absent.
  bool IndexOfID(int AID, int& AIndex) const;
  bool Sorted() const { return fSorted; }
  // By level, then order number; nothing when the flag already has the value.
  void SetSorted(bool AValue);
  void Clear();

 private:
  std::vector<TIDKeyItem> fItems;
  bool fSorted = false;
};

// Pairs of a node (may be null) and an integer: the rows of a row drag, print runs.
struct TStoreNodeItem {
  QTreeWidgetItem* Node = nullptr;
  int Value = 0;
};

class TStoreNodeList {
 public:
  int Count() const { return static_cast<int>(fItems.size()); }
  void AddNode(QTreeWidgetItem* ANode, int AValue) { fItems.push_back({ANode, AValue}); }
  const TStoreNodeItem* GetItem(int AIndex) const;
  void Clear() { fItems.clear(); }

 private:
  std::vector<TStoreNodeItem> fItems;
};

// The link between a tree and its table. It reacts to no table event: the tree never
// rebuilds by itself.
class TTreeViewLink {
 public:
  explicit TTreeViewLink(TCustomDBTreeView* ATree) : fTree(ATree) {}
  TCustomDBTreeView* Tree() const { return fTree; }
  // Not owned; the table must outlive the link or be unset first.
  void SetDataSet(vela::TTable* ATable) { fTable = ATable; }
  vela::TTable* DataSet() const { return fTable; }
  // A table is set and open.
  bool Active() const;

 private:
  TCustomDBTreeView* fTree;
  vela::TTable* fTable = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The tree.

enum TDBTreeOption : std::uint16_t {
  dtAllowDelete = 0x0001,
  dtAllowInsert = 0x0002,
  dtAutoDragMove = 0x0004,
  dtAutoExpand = 0x0008,
  dtAutoShowRoot = 0x0010,
  dtCancelOnExit = 0x0020,
  dtConfirmDelete = 0x0040,
  dtFocusOnEdit = 0x0080,
  dtInsertAsChild = 0x0100,
  dtLabelsReadOnly = 0x0200,
  dtMouseMoveSelect = 0x0400,
  dtRebuildFocusedOnly = 0x0800,
  dtRootItemReadOnly = 0x1000,
  dtAutoSlider = 0x2000,
  dtSynchronizeDataSet = 0x4000,
};
using TDBTreeOptions = std::uint16_t;
constexpr TDBTreeOptions kDefaultDBTreeOptions = dtAllowDelete | dtAutoDragMove | dtAutoShowRoot;

// Rows of a level sheet dropped on the tree: the LINEs of the selection's first and last row.
struct TRowBlock {
  int TopLine = 0;
  int BottomLine = 0;
};

class TCustomDBTreeView : public TCustomTreeViewEx, public TLevelTreeLink {
 public:
  static constexpr int kRootImage = rtRoot;
  // Past this many data rows the full-item view is given up.
  static constexpr int kFullItemRowLimit = 2000;
  static constexpr int kMaxLine = 1000;
  static constexpr std::size_t kCaptionLimit = 255;

  explicit TCustomDBTreeView(QWidget* AParent = nullptr);
  ~TCustomDBTreeView() override;

  // ---- binding ----
  // The area's table in PARENT;LINE order ("I_PLINE"), not owned; null clears the nodes.
  void SetDataSource(vela::TTable* ATable);
  vela::TTable* DataSource() const { return fDataLink.DataSet(); }
  vela::TTable* DataSet() const { return fDataLink.DataSet(); }
  TTreeViewLink& DataLink() { return fDataLink; }

  // ---- properties ----
  const std::string& RootTitle() const { return fRootTitle; }
  // A new title rebuilds; an empty one becomes "(Root)" at the next rebuild.
  void SetRootTitle(const std::string& ATitle);
  // The cell field ("0".."59") whose text captions a node; kept in upper case; a new one
  // rebuilds.
  const std::string& TableTextField() const { return fTableTextField; }
  void SetTableTextField(const std::string& AField);
  // Both of the above, then one rebuild whether they changed or not.
  void RebuildWith(const std::string& AField, const std::string& ATitle);
  // What a rebuild reads of the table: the root's item (captioned by the rebuild), each
  // record's in PARENT, LINE order, and the UNDO of each removed record in that order.
  struct TTreeRead {
    std::string Field;  // the caption field it was read with, in upper case
    TDBTvRecordList List;
    std::vector<int> Undos;
    int Rows = 0;  // the data rows among the items
  };
  // Reads what a rebuild with caption field AField reads of ATable; touches no tree, so it may
  // run on any thread that owns the table's cursor.
  static void ReadTree(const vela::TTable& ATable, const std::string& AField, TTreeRead& ARead);
  // RebuildWith from a read of the tree's table as it stands now; a read with another field is
  // dropped and the table read again.
  void RebuildWith(const std::string& AField, const std::string& ATitle, TTreeRead&& ARead);
  // -1: the whole table under a root item; else the ID of the record whose subtree is shown.
  int RootID() const { return fRootID; }
  void SetRootID(int AID);
  TDBTreeOptions Options() const { return fOptions; }
  void SetOptions(TDBTreeOptions AOptions);
  bool HasOption(TDBTreeOption AOption) const { return (fOptions & AOption) != 0; }
  int NodeLevelMaximum() const { return fNodeLevelMaximum; }
  void SetNodeLevelMaximum(int AValue) { fNodeLevelMaximum = AValue; }
  int NodeLevelLimit() const { return fNodeLevelLimit; }
  void SetNodeLevelLimit(int AValue) { fNodeLevelLimit = AValue; }
  bool FullItemView() const override { return fFullItemView; }
  void SetFullItemView(bool AValue);
  // The row-type image list (index = row type); nodes show no icon without one.
  const std::vector<QIcon>& Images() const { return fImages; }
  bool HasImages() const { return !fImages.empty(); }
  void SetImages(std::vector<QIcon> AImages);

  // ---- state ----
  bool Rebuilding() const { return fRebuilding; }
  // At least one live data row was read by the last rebuild.
  bool HasRows() const { return fHasRows; }
  // Records of the last rebuild whose owner chain reaches no shown node.
  int UnreachableCount() const { return fUnreachable; }
  TDBTvRecordList& RecordList() { return fRecordList; }
  TStoreNodeList& StoreNodeList() { return fStoreNodeList; }

  // ---- building (DBTreeViewBuild.cpp) ----
  // Rebuilds from the table; AKeepList keeps the record list afterwards. A table error
  // leaves the tree empty and is passed on.
  void RebuildTree(bool AKeepList = false);
  void Rebuild();
  void ClearTree();
  // Rebuilds with the list kept, numbers its items in tree order from 101 and sorts it so.
  void BuildTreeOrder();
  // The first node in tree order carrying AID; null when none.
  TNode* FindNodeByID(int AID) const;
  TNode* FindChildByID(TNode* AParent, int AID) const;
  TNode* GetFirstNode() const { return topLevelItemCount() ? topLevelItem(0) : nullptr; }
  static int GetNodeID(const TNode* ANode);
  static int GetNodeLine(const TNode* ANode);
  static bool NodeHasID(const TNode* ANode, int AID) { return ANode && GetNodeID(ANode) == AID; }
  // The selected node's ID; RootID when nothing is selected.
  int SelectedID() const;
  // A node that stands for a level (IsLevelImage).
  static bool IsLevelNode(const TNode* ANode);
  TNode* CreateNode() override;

  // ---- keeping in step with the level sheets (DBTreeViewSync.cpp) ----
  void LockSync(bool ALock) override;
  TNode* FindRowNode(TNode* AHint, int AOwnerID, bool& AInHint, int AID);
  bool SyncRowNode(TNode* AHint, int AOwnerID, bool AInsert, const std::string& ACaption, int ARowType,
                   int ANextLine, int ANextID, int ALine, int AID);
  bool SyncRemoveNode(TNode* AHint, int AOwnerID, int AID);
  bool SyncNodeCaption(TNode* AHint, int AOwnerID, const std::string& ACaption, int ALine, int AID);
  bool SyncNodeImage(TNode* AHint, int AOwnerID, int ARowType, int AID);
  bool SyncOwnerImage(TNode* ANode, int AOwnerID, bool AHasData);
  bool SyncSelectRow(TNode* AHint, int AOwnerID, int AID);
  void RequestRebuild() override { fRebuildRequested = true; }
  bool IsRebuildRequested() const override { return fRebuildRequested; }
  bool SyncLocked() const override { return BusyCount() > 0; }
  // At an idle point: rebuilds when asked for, not busy and the table is browsing.
  void RebuildIfRequested() override;
  bool TooManyNodes() const override;
  // Switches selection synchronisation off; returns whether it was on.
  bool SuspendSync();
  void ResumeSync();
  void SyncToDataSet();
  TNode* FindCurrentRecordNode() const;
  // The level sheets' seam: the tree reads what it needs of the row from the table.
  void RemoveRowNode(int recordId) override;
  void UpdateRowNode(int recordId, int line, bool inserted) override;
  void UpdateOwnerImage(int ownerId) override;
  void SelectRecord(int recordId) override;
  bool HasRowNode(int ownerId, int recordId) override;
  // The row's node with this caption and type: made, updated or (no longer an owner) removed.
  void SyncRow(int ownerId, int recordId, int line, const std::string& caption, int rowType, bool inserted);
  void ShowRowNode(int ownerId, int recordId, int line, const std::string& caption, int rowType) override;
  void SetRowNodeCaption(int ownerId, int recordId, int line, const std::string& caption) override;
  void SetRowNodeImage(int ownerId, int recordId, int rowType) override;

  // ---- delete and move (DBTreeViewEdit.cpp) ----
  bool CanDeleteNode(TNode* ANode) override;
  bool CanMoveNode(TNode* ANode) override;
  void DeleteSelected() override;
  void DeleteSubtree(TNode* ANode, bool AWithNode) override;
  bool DeleteNode(TNode* ANode) override;
  void DeleteChildRecords(TNode* ANode) override;
  bool MoveNode(TNode* ANode, TNode* ATarget, TNodeAttachMode AMode) override;
  // Captions are never edited in place.
  bool CanEdit(TNode*) override { return false; }
  // The level sheet removes a row's lower level; the row and its node stay.
  void DeleteLowerLevel(int AID) override;
  // 1 + the highest LINE of the live data rows under AID; 1 when there is none.
  int NextLineUnder(int AID);
  // NextLineUnder(AID) > 1, read only up to the first live data row.
  bool LevelHasRows(int AID);
  bool LocateID(int AID);
  // Every record deleted for good (their IDs kept by the ID mark). False with the reason when
  // an error stopped it; the records not reached stay.
  [[nodiscard]] bool DeleteAllRecords(std::string* AErrorText = nullptr);
  // Moves one record under ATarget: with ANode to LINE ALineOrOffset (the node moves too),
  // without by the offset ALineOrOffset.
  [[nodiscard]] bool MoveRecord(TNode* ANode, TNode* ATarget, const TGridRect* ABounds, bool AShiftFormulas, int ALineOrOffset,
                  int AID, TNodeAttachMode AMode);
  // Rows ABlock of the level AOwner dropped on ATarget; the stored-node list holds the rows
  // (PrepareRowDrop). False when nothing moved or only part of it.
  [[nodiscard]] bool MoveRowsToNode(TNode* AOwner, TNode* ATarget, const TRowBlock& ABlock);
  // Fills the stored-node list from the dragged rows (record ID, LINE). False (and a rebuild
  // requested) when the tree is found out of step with the rows.
  bool PrepareRowDrop(TNode* AOwner, const std::vector<std::pair<int, int>>& ARows);
  // Smaller of NodeLevelMaximum and NodeLevelLimit among those of 1 or more; -1: none.
  int LevelLimit() const;
  static int TreeLevel(const TNode* ANode);
  bool ExceedsLevelLimit(const TNode* ANode, int ATargetLevel) const;
  // The undo generation removed records get (-1 without a handler).
  int CurrentUndo();

  // Rows dragged from a level sheet of this area; other drags go to the tree view.
  bool DropSiteDragOver(QObject* ASource, const QPoint& APos, vela::TDragState AState) override;
  void DropSiteDragDrop(QObject* ASource, const QPoint& APos) override;

  // ---- events (the sender first) ----
  std::function<void(TCustomDBTreeView*)> OnReBuildAfter;
  std::function<void(TCustomDBTreeView*)> OnClosedLoop;
  std::function<void(TCustomDBTreeView*)> OnRootNotFound;
  // Records the last rebuild could not show (no owner chain to a shown node); once per rebuild.
  std::function<void(TCustomDBTreeView*, int ACount)> OnUnreachable;
  // The user selected another node while synchronisation is on.
  std::function<void(TCustomDBTreeView*, TNode* ANode)> OnSyncChange;
  // Before (false) and after (true); ANode null for the whole area or after a rebuild.
  std::function<void(TCustomDBTreeView*, TNode* ANode, bool AAction)> OnTreeDoDelete;
  std::function<void(TCustomDBTreeView*, TNode* ASource, TNode* ADestination, bool AAction)> OnTreeDoMove;
  // A record operation that failed part way (the table keeps what was posted).
  std::function<void(TCustomDBTreeView*, const std::string& AReason)> OnTreeError;
  TGetNewIDEvent OnGetNewID;
  TGetNewUndoEvent OnGetNewUndo;
  TSetNewUndoEvent OnSetNewUndo;

 protected:
  void currentChanged(const QModelIndex& ACurrent, const QModelIndex& APrevious) override;

 private:
  struct TBuildState;
  void DeleteAllNodes();
  // AAhead: read already (ReadTree), else the table is read now.
  void RebuildTree(bool AKeepList, TTreeRead* AAhead);
  void ReadRecords(TTreeRead* AAhead);
  static std::string UpperField(const std::string& AField);
  void MarkLevelRows();
  void BuildNodes();
  void SaveExpansion();
  void RestoreExpansion();
  void BuildTopNodes();
  void MakeTopNodes(QList<TNode*>& ATops);
  // A node for the item, the last child of AParent; a top node (AParent null) goes to ATops.
  TNode* MakeNode(TNode* AParent, TDBTvRecordItem& AItem, QList<TNode*>& ATops);
  void AddChildNodes(TNode* ANode, int AKey, QList<TNode*>& ATops);
  static void FreeNodes(std::vector<QTreeWidgetItem*> ANodes);
  void NoteUnreachable();
  void NumberSubtree(TNode* ANode, int& ACounter);
  void UpdateShowRoot();
  std::string ReadCaption(int ALine);
  std::string FitCaption(std::string ACaption, int ALine) const;
  void SetOwnerType(TNode* ANode, int ARowType, bool AClearLink);
  void CleanEmptyLevel(TNode* AOwner);
  void ReportError(const std::string& AReason);
  struct TRowInfo {
    int Parent = 0, Line = 0, Undo = 0, RowType = 0;
    std::string Caption;
  };
  bool ReadRowInfo(int AID, TRowInfo& AInfo);
  TNode* OwnerNode(int AOwnerID);
  int NextNodeIDAfter(TNode* AOwner, int AOwnerID, int ALine);
  TNode* CachedNode() const;
  void SetCachedNode(TNode* ANode);
  // Deletes a node and forgets every reference to it.
  void RemoveNode(TNode* ANode);
  // Opens the operation's own cursor (PARENT, LINE order) for the outermost scope.
  struct TWorkScope {
    explicit TWorkScope(TCustomDBTreeView* ATree);
    ~TWorkScope();
    TWorkScope(const TWorkScope&) = delete;
    TWorkScope& operator=(const TWorkScope&) = delete;
    TCustomDBTreeView* tree;
  };
  bool CanModifyData() const;
  void SettleDataSet();
  void RebuildAfterEdit();
  void MoveFormulas(vela::TTable& ATable, const TGridRect* ABounds, bool AShift, int AOldLine, int ANewLine);
  void BreakReferencesInto(int AOwnerID, std::vector<int> AMovedLines);
  bool TargetInDraggedRows(const TNode* ATarget) const;
  TNode* SheetOwnerNode(TCustumDBSheet* ASheet);
  bool RowDropAccepted(TCustumDBSheet* ASheet, const QPoint& APos);

  TTreeViewLink fDataLink;
  TDBTvRecordList fRecordList;
  TStoreNodeList fStoreNodeList;
  QPersistentModelIndex fCachedNode;  // survives nodes deleted by any road
  bool fRebuilding = false;
  bool fRebuildRequested = false;
  bool fHasRows = false;
  bool fSyncSuspended = false;
  int fUnreachable = 0;
  int fLastReadCount = 0;  // room for the next rebuild's list
  TBuildState* fBuild = nullptr;  // during a rebuild
  std::string fRootTitle;
  std::string fTableTextField;
  int fRootID = -1;
  TDBTreeOptions fOptions = 0;
  int fNodeLevelMaximum = -1;
  int fNodeLevelLimit = -1;
  bool fFullItemView = false;
  std::vector<QIcon> fImages;
  // The cursor of the running operation (DBTreeViewEdit.cpp).
  std::unique_ptr<vela::TTable> fWork;
  int fWorkDepth = 0;
  int fDeleteDepth = 0;
};

// The document window's trees.
class TDBTreeView : public TCustomDBTreeView {
 public:
  using TCustomDBTreeView::TCustomDBTreeView;
};
