#pragma once
// The level sheet: a spreadsheet bound to one area's level table. It shows one level at a time
// (the live records whose PARENT is the owning row's ID, each in the row of its LINE) and
// writes every change through to the table: a typed cell goes into its row's record, which is
// posted and committed at once (a record another write leaves open is posted when the row is
// left), and leaving a level writes every changed row and the level settings record (LINE -9)
// in one table transaction.
//
// Rows: a record with LINE n lives in sheet row FixedRows + n - 1; the settings record in the
// totals row FixedRows - 1. Field "n" belongs to grid column n + FixedCols.
#include "data/LevelTables.h"
#include "data/SheetDataLink.h"
#include "sheet/SSheet.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vela {
class TTable;
}
class TReportSheet;

// What a level sheet asks of its area's tree. The sheets run without one; the tree fills it in.
class TLevelTreeLink {
 public:
  virtual ~TLevelTreeLink() = default;
  // Nesting: while locked the tree does not follow the table.
  virtual void LockSync(bool lock) = 0;
  virtual void RemoveRowNode(int recordId) = 0;
  virtual void UpdateRowNode(int recordId, int line, bool inserted) = 0;
  virtual void UpdateOwnerImage(int ownerId) = 0;
  virtual void SelectRecord(int recordId) = 0;
  virtual void RequestRebuild() = 0;
  // At the end of a multi-row step: a rebuild asked for meanwhile is carried out.
  virtual void RebuildIfRequested() {}
  // Past this many nodes rebuilding is cheaper than following row by row.
  virtual bool TooManyNodes() const { return false; }
  // The records below the record leave the tree, stamped with the current undo generation.
  virtual void DeleteLowerLevel(int /*recordId*/) {}
  // What the sheet tells the tree before the row is written: the node's place, caption and
  // image come from the sheet, not from the table.
  virtual bool IsRebuildRequested() const { return false; }
  virtual bool SyncLocked() const { return false; }
  virtual bool FullItemView() const { return false; }
  virtual bool HasRowNode(int /*ownerId*/, int /*recordId*/) { return false; }
  // A node for the row is made (or updated) with this caption and type.
  virtual void ShowRowNode(int /*ownerId*/, int /*recordId*/, int /*line*/, const std::string& /*caption*/,
                           int /*rowType*/) {}
  virtual void SetRowNodeCaption(int /*ownerId*/, int /*recordId*/, int /*line*/, const std::string& /*caption*/) {}
  // A row that stopped owning a level loses its node (outside the full-item view).
  virtual void SetRowNodeImage(int /*ownerId*/, int /*recordId*/, int /*rowType*/) {}
};

// The default layout id of the sheet's level.
using TGetLayoutIDEvent = std::function<int(QObject* Sender)>;

class TCustumDBSheet : public TSpreadSheet {
  Q_OBJECT

 public:
  explicit TCustumDBSheet(QWidget* parent = nullptr);
  // Posts a pending record first.
  ~TCustumDBSheet() override;

  // ---- binding ----
  // The level table in PARENT;LINE order (not owned).
  void SetTable(vela::TTable* table) { fDataLink.SetTable(table); }
  vela::TTable* Table() const { return fDataLink.Table(); }
  TSheetDataLink& DataLink() { return fDataLink; }
  // The reference and extended tables in ID order, or null (not owned).
  vela::TTable* LinkTanTable() const { return fLinkTanTable; }
  void SetLinkTanTable(vela::TTable* t) { fLinkTanTable = t; }
  vela::TTable* LinkSynTable() const { return fLinkSynTable; }
  void SetLinkSynTable(vela::TTable* t) { fLinkSynTable = t; }
  TLevelTreeLink* DBTree() const { return fTree; }
  void SetDBTree(TLevelTreeLink* tree) { fTree = tree; }
  TCustumDBSheet* ParentSheet() const { return fParentSheet; }
  void SetParentSheet(TCustumDBSheet* s) { fParentSheet = s; }

  // ---- state ----
  int OwnerId() const { return fOwnerId; }
  bool LevelShown() const { return fOwnerId != -1; }
  int CurrentRecordRow() const { return fCurrentRecordRow; }
  bool Busy() const { return fBusy; }
  bool TransferFlag() const { return fTransfer; }
  void SetTransferFlag(bool on) { fTransfer = on; }
  bool WriteSuspended() const { return fWriteSuspended; }
  void SetWriteSuspended(bool on) { fWriteSuspended = on; }
  const TGridRect& ChangedRange() const { return fChangedRange; }

  // ---- showing a level (DBSheetShow.cpp) ----
  // 0 the top level, -1 nothing. A shown level is written back first; when that fails it
  // stays shown and false comes back.
  [[nodiscard]] bool ShowLevel(int ownerId);
  // Forgets the shown level without writing anything back (a restructuring that failed and
  // whose table work is rolled back); an open record is cancelled.
  void DiscardLevel();
  // The shown level read again from its table, so that its linked rows copy what their
  // targets hold now; the copies that changed are written into its records. The current cell
  // and the view's top left stay. False when the level could not be written back.
  [[nodiscard]] bool ReloadLevel();
  // Whether a row of the level is linked with the given link type (6 or 7).
  bool HoldsLinkRows(int rowType) const;
  std::int32_t GetSheetKey() const override { return fOwnerId; }
  void GoToRecord(int ownerId, int recordId, int line);
  void DataSetChanged();
  void FollowTableRecord();
  bool PositionTableOnRow(int row);
  bool LocateRecord(int id);
  int CurrentTableRow() const;
  void SetControlsDisabled(bool disable);
  // 1 target live, 0 missing or removed, -1 link table not open.
  int CheckTanLink(int id);
  int CheckSynLink(int id);
  bool LinkCellRecord(int col, int rowType, TBlobCellRecord& record);
  bool HasLinkColumns(int rowType, bool dataLinkOnly) const;
  // The rate id of a "%IDn" text in a simulation column, -1 when it is none; name gets the
  // rate's name.
  int ParseRateReference(int col, const std::string& text, std::string* name = nullptr);
  void ApplyColumnDefaults();
  int LayoutRevision() const;
  int LayoutFlags() const;
  int LayoutBaseStyle(int col) const;
  // Grid column c stores in field c - FixedCols.
  bool HasTableField(int col) const;
  bool AreaHasColumns() const;

  // ---- writing rows back (DBSheetWrite.cpp) ----
  // Every changed row and the settings record, in one transaction. False (and the failure
  // reported through OnWriteError) when the pass failed; the rows then stay marked changed.
  [[nodiscard]] bool WriteLevel(bool keepPosition);
  [[nodiscard]] bool WriteSettingsRecord();
  // Kinds: 1 plain write, 2 inside an undoable action, 3 every column.
  [[nodiscard]] bool WriteRow(int row, int kind);
  void WriteCell(int row, int col);
  void ClearTableCell(int row, int col);
  [[nodiscard]] bool PostPendingRecord();
  // Whether rows or removed rows' records wait since a write the table refused.
  bool HoldsUnwritten() const { return fHeld || !fHeldRemovals.empty(); }
  // What waits is written in one pass: the removed records are stamped and every changed row
  // written. Not while the sheet writes, is busy or has a record open; true when nothing waits.
  [[nodiscard]] bool WriteHeldRows();
  void OpenIDBatch();
  int NewRecordID();
  void CloseIDBatch();
  // Whether what the row's cells would write differs from its record. A record unchanged since
  // the level was loaded is compared with what the load read of it, without a second read; the
  // table cursor then stays where it is (FlushRecordPlace puts it where a read would have left it).
  bool RowDiffersFromRecord(int row);
  bool IsEmptyRow(int row) const;
  void CellChanged(int row, int col) override;
  bool PlainCellChanges() const override { return false; }
  // Structure and range actions (DBSheetActions.cpp): the rows an action touched are written
  // when it ends; removed records keep the action's undo generation.
  void BeginAction(int action, const TGridRect& rect, int firstLostRecord, int lostRecordCount) override;
  void EndAction(int action = 0, const TGridRect& rect = {}) override;
  void RowRemoved(int recordId, int row) override;
  // Only the step just done may be undone; a row move or copy first has the document window
  // restore the records it removed.
  bool CanUndoStructure() override;
  // A typed tree text renames the row's node and a new row type re-images it at once; inside a
  // running action the row is marked and its write renames it.
  void DisplayTextChanged(int row, int col) override;
  void RowTypeChanged(int row, int oldType) override;
  // The node of an owner row (every row in the full-item view) shows the row's type.
  void RefreshRowNode(int row);
  // The tree selects the row's node while the user works in this sheet.
  void SyncTreeSelection(int row);

  // ---- answers to the engine and operations (DBSheetRules.cpp) ----
  bool CanEditCell(int row, int col) override;
  bool CanSizeOrMove() override;
  void CloseEditor(bool AStore) override;
  std::string CellReferenceText(int row, int col, int ownRow, int mark) override;
  int GetUpperColumn(int col) override;
  int GetLowerSourceColumn(int col) override;
  bool HasLowerData(int firstRow, int lastRow, bool anyOwner) override;
  // A cell whose value comes from the linked reference or extended record.
  bool IsLinkedCell(int row, int col) const;
  int DefineCount() const;
  bool IsColDefined(int col) const;
  std::string ColFieldName(int col) const;
  int TreeTextColumn() const;
  // The shown text of the row's tree-text cell; for the tree cut to 255 bytes, and "(LINE)"
  // when empty.
  std::string GetRowCaption(int row, bool forTree) const;
  // Each column takes its definition's rounding code for the sheet's level and re-rounds its
  // cells; the rows whose cells changed are written by the next pass.
  void ApplyColumnRounding(int firstCol, int count);
  // The shown level takes another layout; unless dropAttributes, the sheet's own styles are
  // carried onto the new layout's (its ruled lines kept). Nothing when it shows that one.
  void ChangeLayout(int layoutId, bool dropAttributes);
  // Every column and cell takes the layout's style; own widths and heights are dropped.
  void RestoreLayoutAttributes();

  // ---- rows dragged between areas and copied inside the sheet (DBSheetTransfer.cpp) ----
  // Rows of a level sheet of another area of the same window; other drags go to the grid.
  bool DropSiteDragOver(QObject* ASource, const QPoint& APos, vela::TDragState AState) override;
  void DropSiteDragDrop(QObject* ASource, const QPoint& APos) override;
  // With the source's record selection in rect: 0 ready (rect narrowed to the rows holding
  // linked values), 1 no link columns, 2 no source data, 3 invalid target, -1 nothing to do.
  int CheckTransfer(TCustumDBSheet* source, TGridRect& rect);
  // Source rows rect into the empty rows from targetRow; true when some row got a value.
  [[nodiscard]] bool TransferRows(TCustumDBSheet* source, const TGridRect& rect, int targetRow);
  bool NeedsLinkBack(TCustumDBSheet* source, const TGridRect& rect, int targetRow);
  // The lower area's source rows become links to the rows they were copied to.
  void LinkSourceRows(TCustumDBSheet* source, const TGridRect& rect, int targetRow);
  // The column formulas of a row, but not those of exceptCol or of columns linked in
  // data-link mode from the source area.
  void FillColumnFormulas(int row, int exceptCol, int sourceType);
  void RecordsCopied(int AFrom, int ATo, int ACount) override;
  // Copies of the block's rows from targetRow: new records, no lower levels.
  [[nodiscard]] bool CopyRowsInto(const TGridRect& block, int targetRow);

  // ---- printing (DBSheetPrint.cpp) ----
  // The main window's print-layout sheet, shared by the level sheets (not owned).
  TReportSheet* PrintLayoutSheet() const { return fPrintLayout; }
  void SetPrintLayoutSheet(TReportSheet* s) { fPrintLayout = s; }
  // Layout printing when a layout is chosen, shown and its file given: the level's rows in the
  // layout view between the layout's header and footer bands, page totals and sheet-end rows
  // as the layout asks. Otherwise the sheet prints as shown. A page ends after a row flagged
  // as page break.
  bool BeginPrint(const vela::TPageMetrics& metrics) override;
  // The print run's entry: rows (left 0, a data row on top) limits the print to that block of
  // records; layoutFlag false prints the level as a list (a header with the level's title and
  // the page number over the column titles, ruled cells at the area's widths and row height,
  // blank filler rows, a total row "計").
  bool BeginPrintRange(const vela::TPageMetrics& metrics, const TGridRect& rows, bool layoutFlag);
  void EndPrint() override;
  // Something to print: the used extent reaches a data row (the print area is the print's).
  bool HasPrintArea() override;
  void SetPrintScale(long double scale) override;
  void SplitPages() override;
  void CalcPageViewInfo(TGridViewInfo& AInfo) override;
  void CalcPageRange(TGridViewInfo& AInfo) override;
  void StepPageOrigin(TGridViewInfo& AInfo, bool AForward) override;
  void DrawToCanvas(QPainter& canvas, const QRect& clip) override;
  bool PriorPage() override;
  bool NextPage() override;
  bool HasMorePages(bool AForward) override;
  void GetDisplayText(int row, int col, int& kind, int& hJust, int& vJust, std::string& text) override;
  int GetRowMmmHeight(int AMajorRow) const override;
  // The height of a filler, page-total or sheet-end row while printing.
  int ClosingRowMmmHeight() const;
  int GetColMmmWidth(int ACol) const override;
  int PlainDefaultColWidth(int ACol) const override;
  void GetCellLines(int AMinorRow, int ALayCol, int AOtherRow, int AOtherCol, TLineRecord& ALines) override;
  bool LayoutPrinting() const { return fLayoutPrinting; }
  bool ListPrinting() const { return !OnScreen() && !fPrintLayoutFlag; }
  // 0 the whole sheet, 1 a block of rows that reaches the last row, 2 a block in the middle.
  int RowBlockMode() const { return fRowBlockMode; }
  // The page number the header and the layout's PAGE cells print (the print run's running
  // number); without one, the page within the sheet.
  void SetPrintPageNumber(int n);
  int PrintPageNumber() const { return fRunningPageSet ? fRunningPage : PageNumber(); }
  // Whether list printing closes the sheet with the total row (not the root levels of the
  // reference and extended areas).
  void SetListTotalRow(bool on) { fListTotalRow = on; }
  // The rows of each page (first, last; a sheet-end page holds none: last < first).
  struct TPrintedPage {
    int First = 0;
    int Last = -1;
  };
  const std::vector<TPrintedPage>& PrintedPages() const { return fPages; }
  // Kinds of the rows closing the last page: 0 page total, 1 sheet total, 2 carried value.
  const std::vector<int>& SheetEndRows() const { return fSheetEnd; }
  // The level's title for the page header and the layout's TREE cells.
  std::string PrintTitle() const { return fPrintTitle; }

  // ---- events ----
  // The layout file of the chosen layout; empty: print without a layout.
  std::function<std::filesystem::path(TCustumDBSheet*)> OnGetLayoutName;
  TGetNewIDEvent OnGetNewID;
  std::function<void(QObject*)> OnChildClose;
  TGetLayoutIDEvent OnGetLayoutID;
  std::function<bool(QObject*, int AUndo)> OnDataBaseRestore;
  // A write that did not reach the table; the rows it concerned stay in the sheet, marked
  // changed, and the next write tries again.
  std::function<void(TCustumDBSheet*, const std::string& reason)> OnWriteError;
  // Whether writing reached the table file: false when the table refused a write (its file or
  // its disk failed), true when a write was committed. A failing disk is told from these.
  std::function<void(TCustumDBSheet*, bool written)> OnTableWrite;
  // The records a committed write pass wrote or removed (typed, pasted, cleared, undone, a
  // level written back), told once the pass is over: the rows linked to them copy them anew.
  std::function<void(TCustumDBSheet*, const std::vector<int>& recordIds)> OnRowsWritten;

 protected:
  void SelectChange(int ALayCol, int AMinorRow) override;
  // Leaving the sheet leaves the row: its pending record is posted; so do Esc and the
  // window losing the activation.
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct TLoadState;
  struct TLoadedRecords;
  void LoadLevelRows();
  void ReadLevelRecords(TLoadState& st);
  void PositionAfterLoad(TLoadState& st);
  void LoadLevelRecord(TLoadState& st);
  void LoadSettingsRecord(TLoadState& st);
  void CheckScannedFields(const TLoadState& st) const;
  void LoadDataRow(TLoadState& st, int row);
  void LoadCell(TLoadState& st, int row, int col, bool total, bool linked, const TBlobCellRecord& linkRec);
  int MergedStyle(const TLoadState& st, int col, int current, int stored) const;
  void SelectDefaultLayout(TLoadState& st);
  int CheckLink(vela::TTable* table, int id);
  [[nodiscard]] bool OpenRowRecord(int row, bool compareLine, bool always);
  void WriteThrough(int row, int col);
  [[nodiscard]] bool WriteRowInto(int row, int kind, bool& gone);
  void WriteRowFields(int row, int kind);
  void NoteWritten(int row, bool newId);
  // The side cell of a row that took a new ID, where a reference or extended sheet shows it.
  void RepaintSideCell(int row);
  void ReportWriteError(const std::string& reason);
  void ReportTableWrite(bool written) {
    if (OnTableWrite) OnTableWrite(this, written);
  }
  void ForgetPass(bool failed);
  // The pass of WriteHeldRows, for a caller that holds the sheet busy.
  bool WriteChangedRowsPass();
  // Removed rows' records the table refused to stamp, each with its generation: stamped by the
  // next pass, before it writes the rows that took their lines.
  void StampHeldRemovals();
  std::vector<int> PassRecordIds() const;
  // One write pass: an ID batch and one table transaction; a failure rolls back and marks what
  // it wrote as changed again. The batch stays open for the caller to close.
  [[nodiscard]] bool RunWritePass(const std::function<bool()>& body);
  struct TPassRow {
    int id = -1;
    bool written = false, inserted = false, gone = false, nodeUpdate = false, ok = true;
  };
  // Opens the row's record (inserts one for a row without ID) and writes the row.
  TPassRow WritePassRow(int row, int kind, bool allColumnsWhenEditing = false);
  // A changed row of a whole-level pass, and its tree node when the row is new or renamed.
  [[nodiscard]] bool WriteChangedRow(int row);
  void PositionOnCurrentCell();
  int DataLine(int row) const { return row - FixedRows() + 1; }
  // Each data column and its cells from the totals row down take the layout's column style,
  // or with merge the style they had carried onto it (oldBase: the styles of the layout before).
  void ApplyLayoutStyles(const std::vector<int>& oldBase, bool merge);
  TCustumDBSheet* TransferSource(QObject* source) const;
  void TransferDrop(TCustumDBSheet* source);
  // A drop's frame: post, a new undo generation, the transfer flag and a snapshot of step
  // taken before body changes anything; body returns whether it changed the sheet.
  bool RunTransferStep(const TGridRect& step, const std::function<bool()>& body);
  void EndTransferStep();
  void CatchUpTree();
  // The tree when the rows may reach it now: not while a column operation is replayed, while
  // change tracking is off or without a shown level.
  TLevelTreeLink* FollowingTree() const;
  // The tree for the write passes' node updates: none while a column operation is replayed.
  TLevelTreeLink* NodeTree() const { return Replaying() ? nullptr : fTree; }
  bool NodeRow(int rowType) const;
  // Busy: the row is marked for its write pass; true when that pass is to rename it.
  bool LeaveToWritePass(int row);
  bool StoredTypeDiffers(int row, int storedAttr) const;
  bool CellDiffersFromRecord(int row, int col, const TBlobCellRecord& rec);
  int LastComparedColumn(int row, int storedCount) const;
  // The cursor goes to the record the last comparison without a read would have read.
  void FlushRecordPlace();
  // What the rows to compare hold in their records, by one select of the level, where the load
  // kept nothing and at least a third of the rows are compared; false when not read.
  bool ReadComparedRecords();
  // The data fields by number, found once per write pass for the comparisons that read.
  vela::TField* ComparedField(int field);
  std::vector<vela::TField*> fComparedFields;

  int fOwnerId = -1;
  int fBatchId = -1;
  bool fBatchOpen = false;
  int fCurrentRecordRow = -1;
  bool fTransfer = false;
  bool fBusy = false;
  bool fWriteSuspended = false;
  TGridRect fChangedRange{0, 0, 0, 0};
  int fDisableCount = 0;
  TLevelTreeLink* fTree = nullptr;
  TCustumDBSheet* fParentSheet = nullptr;
  TSheetDataLink fDataLink;
  vela::TTable* fLinkTanTable = nullptr;
  vela::TTable* fLinkSynTable = nullptr;
  // Rows written in the running pass, and those that got a new ID: a rolled-back pass marks
  // them changed again and takes the IDs back, so that nothing typed is lost.
  std::vector<int> fPassRows;
  std::vector<int> fPassNewIds;
  std::vector<std::pair<int, int>> fPassRemoved;  // row, record ID
  bool fInPass = false;
  // A write was refused since the last pass that wrote every changed row.
  bool fHeld = false;
  int fErrorsReported = 0;
  std::vector<std::pair<int, int>> fHeldRemovals;  // record ID, undo generation
  // What the load read of each record, for RowDiffersFromRecord.
  std::unique_ptr<TLoadedRecords> fLoaded;
  // Printing.
  void FillLayoutBands();
  void SetupLayoutPage();
  // Rows 10 and 20 of the layout take the styles of the data rows they meet on the page.
  void SetSeparatorStyles(bool closesWithData);
  int StyleAtGrid(int gridCol, int gridRow);
  // The sum of the page's added rows; errorCode the error a cell in error gives it, else -1.
  long double PageColumnSum(int col, int& errorCode) const;
  // Sheet-end mode 4: a summed column's totals-row value differs from its column total or from
  // the owner row's upper column.
  bool CarriedValueDiffers();
  TReportSheet* fPrintLayout = nullptr;
  bool fLayoutPrinting = false;
  bool fSavedLayoutView = false;
  int fTotalIndex = 0;  // > 0: the k-th closing row is drawn as the totals row
  int fPageTotalRows = 0;
  std::vector<int> fSheetEnd;  // kinds: 0 page total, 1 sheet total, 2 carried to the level above
  std::vector<TPrintedPage> fPages;
  int fPageIndex = 0;
  int fHeaderHeight = 0, fFooterHeight = 0;  // output pixels
  std::string fPrintTitle;
  bool fPrintLayoutFlag = true;  // off: list printing
  bool fListTotalRow = true;
  int fRowBlockMode = 0;
  TGridRect fRowBlock{0, 0, 0, 0};
  bool fRunningPageSet = false;
  int fRunningPage = 0;
  std::array<int, 4> fSavedMargins{};
  TGridRect fSavedPrintArea{0, 0, 0, 0};
  bool fSavedFitAcross = true;
  int fFillerCount = 0, fClosingCount = 0;  // of the page drawn last
  std::vector<int> fSeparatorStyles[2];      // the layout's own styles of rows 10 and 20
  bool LayoutBandLines(int AMinorRow, int ALayCol, int AOtherCol, TLineRecord& ALines);
  void DrawListHeader(QPainter& canvas, const TGridViewInfo& info, int top, const TPixelRect& clip);
  void ListDisplayText(int row, int col, int& kind, std::string& text);
};

// The document window's level sheets.
class TDBSheet : public TCustumDBSheet {
  Q_OBJECT

 public:
  using TCustumDBSheet::TCustumDBSheet;
};
