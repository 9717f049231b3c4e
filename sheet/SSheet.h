#pragma once
// The spreadsheet control: a grid that owns a cell store, attributes and merged blocks and lets
// formulas read its cells. The model parts (SSheetCells.h, SSheetMerge.h) are plain C++; this
// class joins them to the grid and the settings components.
#include "foundation/ClipboardCtrl.h"
#include "foundation/Flags.h"
#include "foundation/UndoRedoCtrl.h"
#include "grid/ExtGrid.h"
#include "platform/BinStream.h"
#include "platform/Printer.h"
#include "sheet/SSheetCells.h"
#include "sheet/SSheetClipboard.h"
#include "sheet/SSheetFormula.h"
#include "sheet/SSheetMerge.h"
#include "sheet/SSheetRecalc.h"
#include "sheet/SSheetTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPixmap>

class QPainter;
class QRect;
class QPaintEvent;
class QRegion;
class TSystemCtrl;
struct TLineRecord;

class TSpreadSheet : public TExtGrid,
                     public TssEngineHost,
                     public TssStoreHost,
                     public TClipboardSource,
                     public TUndoSheetLink {
  Q_OBJECT

 public:
  // Published defaults: FixedCols and FixedRows 3, DefaultMmmWidth 2000, DefaultMmmHeight 600
  // (the grid's), SheetReference 1, and the values of the fields below.
  explicit TSpreadSheet(QWidget* parent = nullptr);
  // Releases the sheet from its clipboard and undo controllers before the parts go.
  ~TSpreadSheet() override;

  // ---- the parts ----
  TssCellStore& Cells() { return fStore; }
  const TssCellStore& Cells() const { return fStore; }
  TCellMergeList& Merges() { return fMerges; }
  const TCellMergeList& Merges() const { return fMerges; }

  // ---- properties and state ----
  // Settings components and controllers: each optional and not owned (GridCtrl, LayoutCtrl
  // and SheetCtrl are the grid's).
  TSystemCtrl* SystemCtrl() const { return fSystemCtrl; }
  void SetSystemCtrl(TSystemCtrl* c) { fSystemCtrl = c; }
  TClipboardCtrl* ClipboardCtrl() const { return fClipboardCtrl; }
  void SetClipboardCtrl(TClipboardCtrl* c) { fClipboardCtrl = c; }
  TUndoRedoCtrl* UndoRedoCtrl() const { return fUndoRedoCtrl; }
  void SetUndoRedoCtrl(TUndoRedoCtrl* c) { fUndoRedoCtrl = c; }
  TSpreadSheet* TabSheet() const { return fTabSheet; }
  void SetTabSheet(TSpreadSheet* s) { fTabSheet = s; }
  TRowImageList* Images() const { return fImages.Get(); }
  void SetImages(TRowImageList* list);
  bool DisplayFormulas() const { return fDisplayFormulas; }
  void SetDisplayFormulas(bool v) { fDisplayFormulas = v; }
  bool DisplayInCell() const { return fDisplayInCell; }
  void SetDisplayInCell(bool v) { fDisplayInCell = v; }
  bool ShowZeroValues() const { return fShowZeroValues; }
  void SetShowZeroValues(bool v) { fShowZeroValues = v; }
  bool PercentView() const override { return fPercentView; }
  void SetPercentView(bool v) { fPercentView = v; }
  bool EntryDrawing() const override { return fEntryDrawing; }
  void SetEntryDrawing(bool v) { fEntryDrawing = v; }
  bool RCGuideSwap() override { return fRCGuideSwap; }
  void SetRCGuideSwap(bool v) { fRCGuideSwap = v; }
  bool OnlyColRefer() override { return fOnlyColRefer; }
  void SetOnlyColRefer(bool v) { fOnlyColRefer = v; }
  bool ColAttribUsed() const { return fColAttribUsed; }
  void SetColAttribUsed(bool v) { fColAttribUsed = v; }
  std::int8_t DataBaseType() const override { return fDataBaseType; }
  void SetDataBaseType(int v) { fDataBaseType = static_cast<std::int8_t>(v); }
  bool ClipFormatUsed() const { return fClipFormatUsed; }
  void SetClipFormatUsed(bool v) { fClipFormatUsed = v; }
  int LinesDrawing() const { return fLinesDrawing; }
  // 0..2; 3 and above are ignored.
  void SetLinesDrawing(int value);
  bool MovedMessage() const { return fMovedMessage; }
  void SetMovedMessage(bool v) { fMovedMessage = v; }

  bool Tracking() const { return fStore.Tracking; }
  void SetTracking(bool on) { fStore.Tracking = on; }
  bool Modified() const { return fStore.Modified; }
  void SetModified(bool on) { fStore.Modified = on; }
  int SheetLevel() const { return fStore.SheetLevel; }
  void SetSheetLevel(int level) { fStore.SheetLevel = level; }
  bool ImeOpened() const { return fImeOpened; }
  // The editor text kept while pointing or after a refused input.
  const std::string& EditBuffer() const { return fEditBuffer; }
  void SetEditBuffer(std::string text) { fEditBuffer = std::move(text); }
  // False while the sheet draws for a printer.
  bool OnScreen() const { return fOnScreen; }
  void SetOnScreen(bool v) { fOnScreen = v; }

  // Page settings: margins left, top, right, bottom in 0.01 mm; print area as first and last
  // column and row (all 0: none); paper code; orientation (0: not chosen).
  const std::array<int, 4>& PrintMargins() const { return fPrintMargins; }
  void SetPrintMargins(const std::array<int, 4>& m) { fPrintMargins = m; }
  const TGridRect& PrintArea() const { return fPrintArea; }
  void SetPrintArea(const TGridRect& r) { fPrintArea = r; }
  int PaperSize() const { return fPaperSize; }
  void SetPaperSize(int code) { fPaperSize = code; }
  int PaperOrientation() const { return fPaperOrientation; }
  void SetPaperOrientation(int v) { fPaperOrientation = v; }

  // ---- the cell store (data coordinates) ----
  TssCellView GetCell(int row, int col) const { return fStore.GetCell(row, col); }
  TssCell& ForceCell(int row, int col) { return fStore.ForceCell(row, col); }
  TssRow& ForceRow(int row) { return fStore.ForceRow(row); }
  TssColumn& ForceColumn(int col) { return fStore.ForceColumn(col); }
  TssRow* GetRow(int row) const { return fStore.GetRow(row); }
  TssColumn* GetColumn(int col) const { return fStore.GetColumn(col); }
  std::uint8_t GetCellKind(int row, int col) const override { return fStore.GetCellKind(row, col); }
  std::string GetCellText(int row, int col) const { return fStore.GetCellText(row, col); }
  std::string GetCellDisplayText(int row, int col) const { return fStore.GetCellDisplayText(row, col); }
  // The input text; OnInputEntry may replace it.
  std::string GetCellInputText(int row, int col) const override;
  void FreeRow(int row) { fStore.FreeRow(row); }
  void DropCellIfEmpty(int row, int col) { fStore.DropCellIfEmpty(row, col); }
  bool IsRowBlank(int row, int maxType) const { return fStore.IsRowBlank(row, maxType); }
  void UpdateRowType(int row) { fStore.UpdateRowType(row); }
  void UpdateRowType(int row, const TssCell* entered) { fStore.UpdateRowType(row, entered); }
  int GetMaxCellCount() const { return fStore.GetMaxCellCount(); }
  int GetRowCellCount(int row) const { return fStore.GetRowCellCount(row); }
  int FindRowById(int id) const { return fStore.FindRowById(id); }
  int GetDefaultRoundCode(int row, int col) const { return fStore.GetDefaultRoundCode(row, col); }
  int GetDefaultStyle(int row, int col) const { return fStore.GetDefaultStyle(row, col); }
  bool IsLowerTotalCell(int row, int col) const { return fStore.IsLowerTotalCell(row, col); }
  // What TTL and RSUM add for a cell: 0 on a non-added row, else its value.
  long double GetSumValue(int row, int col) const;
  void ClearCell(int row, int col, bool recalc, bool resetStyle) { fStore.ClearCell(row, col, recalc, resetStyle); }
  // Frees rows, columns, formulas, dependencies and merges; page settings back to defaults.
  void ClearSheet();

  // ---- row attributes ----
  std::int32_t GetRowId(int row) const override;
  std::uint8_t GetRowType(int row) const;
  std::uint8_t GetRowFlags(int row) const;
  int GetRowLinkId(int row) const;
  long double GetRowFactor(int row) const;
  void SetRowId(int row, int id);
  void SetRowType(int row, int type);  // stores the byte only; callers notify
  void SetRowFlags(int row, int flags);
  void SetRowLinkId(int row, int id);
  void SetRowFactor(int row, long double factor);
  void SetRowChanged(int row, int bits);  // an existing row only

  // ---- column attributes (grid columns of the plain view) ----
  int GetColumnKind(int col) override;
  std::string GetColumnTitle(int col) const;
  std::string GetColumnFormula(int col) override;
  // Asked once per column and entry: no copy of the formula.
  virtual bool HasColumnFormula(int col);
  // Column formulas come from an area's definitions: a sheet without them has none to look for.
  virtual bool HasColumnFormulas() const { return SheetCtrl() != nullptr; }
  int GetColumnRoundCode(int col) override;
  int GetColumnStyle(int col) override;
  int GetColumnOptions(int col) const;
  int GetColumnSourceIndex(int col) const;
  void SetColumnSourceIndex(int col, int index);
  long double GetColumnTotal(int col) const;
  void SetColumnTotal(int col, long double x);
  int FindColumnRateId(int col, const std::string& name);
  long double GetColumnRateValue(int col, int id) override;

  // ---- editor font, merges ----
  void GetInplaceFontInfo(int row, int col, TInplaceFontInfo& info) const;
  void MergedCellRect(int row, int col, TGridRect& rect, bool& visible) const;

  // ---- the in-place editor and its aids (SheetInplaceEdit.cpp) ----
  TInplaceEdit* MakeEditor() override;  // a TSheetInplaceEdit
  // OnInplaceKind, else 1 (a drop-down list) for a column with a choice list, else 0.
  std::uint8_t GetInplaceKind(int row, int col);
  // Name-list and simulation columns; the tree-display column when the system settings offer
  // its name master. Never without column definitions.
  bool HasChoiceList(int col);
  // OnListAssign alone when assigned; else the name master of the column's kind or, for a
  // simulation column, the rate names in list order.
  void FillChoiceList(std::vector<std::string>& AList, int row, int col);

  // ---- grid operations replaced ----
  void DataCellRect(int ARealCol, int AMajorRow, TGridRect& ARect) const override;
  void GridCellInfo(int ALayCol, int AMinorRow, TGridCellInfo& AInfo) const override;
  void CoveringCellRect(int ALayCol, int AMinorRow, TGridRect& ARect) const override;
  void GridToData(int ALayCol, int AMinorRow, int& ARealCol, int& AMajorRow) const override;
  int LastRecord() const override { return fStore.LastRecord(); }
  void EditorShown(bool AShown) override;

  // ---- grid operations replaced for the settings and controllers (SSheetControl.cpp) ----
  // When the layout or the view really changed: the selection's top-left is selected again
  // (not while a column-operation log replays), the cut mark of this sheet ends and the undo
  // step is dropped.
  void SelectLayout(int AId) override;
  void SwitchLayoutView(bool AOn, bool AReset) override;
  // In the layout view the system settings allow or forbid changing row heights or column
  // widths; elsewhere, and without a SystemCtrl, always allowed.
  bool CanSizeExtents(bool ARows) override;
  // OnSelectChange with the new current cell.
  void SelectChange(int ALayCol, int AMinorRow) override;

  // ---- virtual operations of the sheet (the store's in SSheet.cpp, the rest in
  //      SSheetActions.cpp; the base behaviour of each is noted) ----
  bool CanDropCell(TssCell& cell, int row, int col) override;
  void CellChanged(int row, int col) override;        // tracking: modified, OnSheetUpdated, drop empty
  // Whether CellChanged, CanDropCell and GetReferenceCell keep their base behaviour, so a range
  // change may mark the sheet once, skip the drop check of cells that keep their format and,
  // in the plain view, take each grid cell outside merged blocks as its own data cell.
  virtual bool PlainCellChanges() const { return true; }
  // Tracking: modified and OnSheetUpdated once for a batch of changed cells, none dropped.
  void CellsChanged() { fStore.BaseCellsChanged(); }
  void DisplayTextChanged(int row, int col) override;  // nothing
  void RowTypeChanged(int row, int oldType) override;  // nothing
  // Switches the window's input method; a platform without one does nothing.
  virtual void SwitchInputMethod(bool open);

  // Records of the sheet kind in clipboard and undo data: false, not one of ours. A paste offers
  // every record it does not know with its payload (exact: a whole-sheet paste that fits); the
  // copy writes the bands after the styles and the totals last (wholeSheet: all was copied).
  [[nodiscard]] virtual bool ReadClipboardExtra(int tag, vela::TStream& data, bool exact);
  virtual void WriteClipboardBands(vela::TStream& stream, bool wholeSheet);   // nothing
  virtual void WriteClipboardTotals(vela::TStream& stream, bool wholeSheet);  // nothing
  virtual void WriteUndoBands(vela::TStream& stream);        // nothing
  virtual void WriteUndoTotals(vela::TStream& stream);       // nothing
  [[nodiscard]] virtual bool ReadUndoExtra(int tag, vela::TStream& data);  // false
  virtual bool CanUndoStructure();                           // true
  // Painting colours of a data cell: OnBackedColor may replace the background.
  virtual void GetCellColors(int row, int col, TColor& fontColor, TColor& backColor);
  // OnDisplayText replaces the shown text when assigned (kind and justification unchanged).
  virtual void GetDisplayText(int row, int col, int& kind, int& hJust, int& vJust, std::string& text);
  // DisplayInCell, or bit 4 of the cell's information.
  virtual bool ShowInCell(int row, int col, int bitInfo);
  // A data cell: OnCanEditCell false ends it; not a cell the lower level feeds (row type 3, 4),
  // a total cell or a locked style.
  virtual bool CanEditCell(int row, int col);
  virtual bool CanFormatCell(int row, int col);  // true
  // 0 refuse (editTest and the cell may not be edited), 2 accept.
  virtual std::uint8_t CanPasteCell(int row, int col, bool editTest, const std::string& text);
  virtual bool CanSizeRow(int row);  // true
  // The row type when Images holds that many images, else 0.
  virtual int GetRowImageIndex(int row);
  // Frames every structure or range operation: asks GetNewUndo(true) for an undo generation.
  virtual void BeginAction(int action, const TGridRect& rect, int firstLostRecord, int lostRecordCount);
  // While tracking: ends any pending copy or cut mark, modified, OnSheetUpdated.
  virtual void EndAction(int action = saRangeChange, const TGridRect& rect = {});
  virtual void RowRemoved(int recordId, int row);  // nothing
  virtual int GetUpperColumn(int col);             // -1
  virtual int GetLowerSourceColumn(int col);       // -1
  // The data cell a grid cell stands for: the top-left cell of its merged block.
  void GetReferenceCell(int row, int col, TPoint& dataCell);
  // For the grid cell (ACol, ARow): its covering rectangle and the data cell (column, record)
  // it shows. (-1, -1) when that lies in the fixed area or the cover misses AClip; (0, 0) for
  // every cell of a cover but the one that stands for it inside AClip (the top-left cell of
  // cover and clip), so a walk over a rectangle meets each data cell once.
  virtual void GetReferenceCell(int ARow, int ACol, const TGridRect& AClip, TGridRect& ACover, TPoint& ADataCell);
  // After columns (side false) or records (true) of `rect` were sized, hidden or shown: while
  // tracking modified; then OnColRowSized.
  virtual void ColRowSized(bool side, const TGridRect& rect);
  // ---- printing (SSheetPrint.cpp) ----
  // Enters printing with the printer's metrics (nothing when printing already: false), saves
  // the shown formulas and the zoom, fixes the print range and splits the pages.
  virtual bool BeginPrint(const vela::TPageMetrics& metrics);
  // Back to the screen: resolution 96, formulas and zoom as they were.
  virtual void EndPrint();
  // While printing, a positive scale other than the zoom becomes the zoom: the picture scales,
  // the page breaks stay.
  virtual void SetPrintScale(long double scale);
  // A set print area needs a visible column and record; then anything used.
  virtual bool HasPrintArea();
  // Counts the pages across and down and makes the first page current.
  virtual void SplitPages();
  // The page's metrics in the grid's view information (margins, printable size, offsets).
  virtual void CalcPageViewInfo(TGridViewInfo& AInfo);
  // The current page's last columns and records and the cells after them; the view's full
  // visible boundaries end the drawing area.
  virtual void CalcPageRange(TGridViewInfo& AInfo);
  // The first cells of the next (or previous) page, across first.
  virtual void StepPageOrigin(TGridViewInfo& AInfo, bool AForward);
  // Draws the current page; clip is the page's pixels on the canvas.
  virtual void DrawToCanvas(QPainter& canvas, const QRect& clip);
  virtual bool PriorPage();
  virtual bool NextPage();
  virtual bool HasMorePages(bool AForward);
  // Pages across times pages down, at least 1.
  int PageCount() const;
  // The last column and record that show anything: (0, 0) for an empty sheet.
  void GetUsedExtent(int& ALastCol, int& ALastRecord);
  // What the print run reads: page number (1 after BeginPrint), the range being printed and
  // the current page (first column, first record, last column, last record).
  struct TPrintState {
    vela::TPageMetrics Metrics;
    bool SavedDisplayFormulas = false;
    long double SavedZoom = 1.0L;
    int PageNumber = 0;
    TGridRect Range;
    TGridRect Page;
    int NextCol = 0;
    int NextRecord = 0;
    int PagesAcross = 1;
    int PagesDown = 1;
  };
  const TPrintState& PrintState() const { return fPrint; }
  int PageNumber() const { return fPrint.PageNumber; }
  // All columns of the range that fit go on one page across; the rest is not printed.
  bool FitAcross() const { return fFitAcross; }
  void SetFitAcross(bool v) { fFitAcross = v; }
  // The cell's border lines; OnCellLineItem may replace them.
  virtual TLineRecord GetCellLines(int ALayCol, int AMinorRow);
  virtual bool HasLowerData(int firstRow, int lastRow, bool anyOwner);  // false
  // TClipboardSource, TUndoSheetLink: -1 for a plain sheet.
  std::int32_t GetSheetKey() const override;

  int GetNewUndo(bool countUp);  // OnGetNewUndo, or -1
  // A formula cell of this sheet is about to be rewritten by an adjustment into its tab sheet;
  // the cell record for the undo step comes with the undo records.
  virtual void RecordTabReferenceUndo(int row, int col);
  void EngineBeforeTabAdjust(int row, int col) override;

  // ---- painting and printed cells (SSheetPaint*.cpp) ----
  // Draws the cells the clip covers on screen: data areas, fixed areas, then the selection
  // frame. Reads only what the view information shows.
  void Paint(QPainter& canvas, const QRegion& clip);
  // Printing only (nothing on screen): the cells from the column and record on, placed in the
  // area (pixels of the canvas) until it is full.
  void PrintCells(QPainter& canvas, int firstCol, int firstRecord, const TPixelRect& area,
                  const TPixelRect& clip);
  // The colours a cell is painted with; flags are TCellPaintFlag bits. The base does not read
  // the pixel rectangle.
  virtual void GetCellColors(const TCellBox& box, const TPixelRect& rect, int flags, TCellColors& colors);
  // The border lines of a grid cell as asked from the cell across the edge (other row and
  // column; -1 for none). OnCellLineItem first; inner edges of a covering cell read 255; while
  // printing, a double line of a cell beyond the printed page reads none.
  virtual void GetCellLines(int AMinorRow, int ALayCol, int AOtherRow, int AOtherCol, TLineRecord& ALines);
  // The lines of the column's default style (the layout cell's outside data cells), with the
  // page-edge rule for left and right.
  void GetStyleLines(int AMinorRow, int ALayCol, int AOtherCol, TLineRecord& ALines);
  // The canvas font at the points, measured at the sheet's zoomed vertical resolution.
  void SetCanvasFontSize(QPainter& canvas, int points) const;
  // Whether the styles' border lines are drawn: always while printing; on screen not in the
  // plain view of a chosen layout, else LinesDrawing is not 0.
  bool GridLinesShown() const;
  // Whether the application may offer sizing of record heights (true) or column widths.
  bool ExtentsSizable(bool ARecords);

  // ---- one-cell undo (SSheetUndo.cpp) ----
  // Opens the one-cell step on a cell that is typed into without the in-place editor (the
  // editor opens it itself when it takes its contents).
  void BeginCellUndo(int row, int col);
  // After an accepted entry: the step stays when it is this cell's and the cell's input now
  // differs from the saved one; any other one-cell step is given up.
  void KeepCellUndo(int row, int col);
  // Undoes the controller's step when it belongs to this sheet. Range and structure steps
  // replay through UndoRange / UndoStructure.
  // False when a range or structure step could not be replayed (the sheet is then as it was
  // before the undo).
  bool Undo();
  virtual bool UndoRange();
  virtual bool UndoStructure();

  // ---- range and structure steps in the undo file (SSheetUndoRecords.cpp) ----
  // Nothing is recorded while replaying, with tracking off or without a controller.
  void BeginRangeUndo(const TGridRect& rect, bool withRows);
  // Kinds 3..5: the before-image of the rows of rect (clamped) and the parts asked for.
  void BeginSnapshotUndo(int kind, const TGridRect& rect, TSnapshotParts parts);
  void WriteUndoRecord(int tag, int row, int col);
  // For an operation that writes a record a cell: the open range step's records when this sheet
  // records one (null otherwise), resolved once, and a cell's style or round-code record
  // (tags 1601, 1602) written there as WriteUndoRecord writes it.
  vela::TMemoryStream* RangeUndoStream() const;
  static void WriteCellValueUndo(vela::TMemoryStream& s, int tag, int row, int col, const TssCell& cell);
  void WriteUndoMergeRecords(const TGridRect& rect, bool singleCells);
  void EndUndo(bool recomputeTotals);
  void BeginTabSheetUndo();
  void EndTabSheetUndo();
  // Clear of the controller with that control (null: both sheets of the shared object).
  void ResetUndo(TUndoSheetLink* control);
  int GetUndoKind() const;

  // ---- row and column operations (SSheetRowOps.cpp, SSheetColOps.cpp) ----
  bool InsertRows(int ARow, int ACount, bool ADoAction = true, bool AWithUndo = true);
  void DeleteRows(int ARow, int ACount);
  void ClearRows(int ARow, int ACount, bool AWithUndo = true);
  void RecordsMoved(int AFrom, int ATo, int ACount) override;
  void SetRowsHeight(const TGridRect& ARect, int AHeight) override;
  void HideRows(const TGridRect& ARect);
  void ShowRows(const TGridRect& ARect);
  void InsertColumns(int ACol, int ACount);
  void DeleteColumns(int ACol, int ACount);
  void ClearColumns(int ACol, int ACount, bool AWithUndo = true);
  void ColumnsMoved(int AFrom, int ATo, int ACount) override;
  void SetColsWidth(const TGridRect& ARect, int AWidth) override;
  void HideColumns(const TGridRect& ARect);
  void ShowColumns(const TGridRect& ARect);

  // ---- the Delete key (SSheetClearValues.cpp) ----
  // The values of the editable cells of the selection emptied as a range step; false when
  // nothing changed (no step).
  bool ClearSelectedValues();
  // Outside the editor, with editing allowed and the shared state idle: OnUpdateCells (ucDelete)
  // may refuse; then the values go and OnInputChange reports the current cell.
  void DeleteKeyPressed();

  // ---- the clipboard (SSheetClipboard*.cpp) ----
  // The selection as plain text and, with ClipFormatUsed and a registered private format, as
  // the private copy; AMode cmCut or cmCopy marks it as the controller's source.
  void CopyToClipboard(int AMode);
  // PasteFromClipboard with DefaultPasteOptions, with undo.
  void Paste();
  // The private copy when there is one that fits (the user is asked when it fits only in
  // part), else the plain text from the current cell on. A paste that goes ahead is one undo
  // step with AWithUndo.
  void PasteFromClipboard(TPasteOptions AOptions, bool AWithUndo);
  // Plain text from the grid cell on. Text that code page 932 cannot hold, or with a cell text
  // longer than a cell keeps, is refused with a message and changes nothing.
  void PasteText(int ARow, int ACol, bool AWithUndo);
  // The private copy of the grid rectangle; false when it could not be written.
  [[nodiscard]] bool WriteClipboardCells(vela::TStream& AStream, const TGridRect& ARect);
  // The shown texts of the rectangle: TAB between cells, CR LF between lines, one NUL at the end.
  void WriteClipboardText(vela::TStream& AStream, const TGridRect& ARect);
  // The copy's records after its header, placed from the selection ARect on (tiled when it is a
  // multiple of AClipRect). False when the body could not be read to its end.
  [[nodiscard]] bool ReadClipboardCells(vela::TStream& AStream, const TGridRect& ARect, const TGridRect& AClipRect,
                          const TPasteOptions& AOptions);
  // Reads the header of a private copy into the controller and AClipRect: -9 another version,
  // -1 refused, 0 values only, 1 no formulas, 2 no lines, 8 other differences, 9 fits.
  int CheckClipboardHeader(vela::TStream& AStream, const TGridRect& ASelection, const TPasteOptions& AOptions,
                           TGridRect& AClipRect);
  void EndSheetCutMode(TClipboardSource* AControl, bool ARepaint);
  // The pending copy or cut range when this sheet is its source, else (-1, -1, -1, -1).
  void GetCutSourceRect(TGridRect& ARect) const;
  static int GetRangeKind(const TGridRect& ARect);

  // ---- row types and flags (SSheetRowTypes.cpp) ----
  void ApplyRowType(int ARow, int ACount, int ANewType, long double AFactor, bool AAskLowerData, bool AAdded);
  void SetRowFlags(int ARow, int ACount, int AFlags, bool AForce);

  // ---- merging and range formatting (SSheetRange*.cpp) ----
  // The data cells a grid rectangle shows: their count and bounding range; false, with the
  // range's right and bottom kInvalidRangeCol and kInvalidRangeRow, when they do not fill it.
  bool GetRealRange(const TGridRect& ARect, int& ACount, TGridRect& ARange);
  // The walk behind it: the data cells counted and bounded whether or not they fill the
  // rectangle; false when a cell of it shows none (fixed area), which ends the walk.
  bool BoundDataCells(const TGridRect& ARect, int& ACount, TGridRect& ABounds);
  // The data column at grid column ACol in band row ABandRow of a record: -1 for a fixed
  // position or a cover outside columns ALeft..ARight, 0 where another position stands for it.
  int GetLayoutCellColumn(int ACol, int ABandRow, int ALeft, int ARight, TGridRect& ACover);
  // Merges the rectangle (data coordinates of the plain view): merges overlapping it vanish and
  // every cell but the top-left one is emptied. False, and nothing done, without a change (a
  // fixed or too large rectangle, a layout controller, a single cell that no merge covers).
  bool MergeCells(const TGridRect& ARect, bool ARepaint = true, bool AWithUndo = true);
  // Removes every merge covering a cell of the rectangle; false when none did.
  bool UnmergeCells(const TGridRect& ARect, bool ARepaint = true, bool AWithUndo = true);
  // The lines that every cell of the rectangle shows alike (code 0 where they differ); AMask
  // gets $F0 and $0A / $05 when the rectangle has inner horizontal / vertical lines.
  void GetRangeLines(const TGridRect& ARect, std::uint8_t& AMask, TRangeLineRecord& ALines);
  // Each cell of the rectangle (a whole-column selection also the column settings) takes the
  // fields the mask selects; AMask.Lines is the range border byte ($10 left, $20 top, $40 right,
  // $80 bottom outer; $01..$08 the same sides of the inner cells).
  void ChangeRangeStyle(const TGridRect& ARect, const TAttribMask& AMask, const TAttribRecord& AAttrib,
                        const TRangeLineRecord& ALines, int ARoundCode, int AOptions);
  void SetRangeTextColor(const TGridRect& ARect, TColor AColor);
  void SetRangeBackColor(const TGridRect& ARect, TColor AColor);
  // Hatch style (0 solid, 1..6) and its colour.
  void SetRangeBackStyle(const TGridRect& ARect, int AStyle, TColor AColor);
  void SetRangeFontName(const TGridRect& ARect, const std::string& AName);
  void SetRangeFontSize(const TGridRect& ARect, int ASize);  // points, 1..255; others change nothing
  void SetRangeFontStyle(const TGridRect& ARect, int AStyle);
  // APart 1 the horizontal (low) nibble, 2 the vertical (high) nibble, 3 both.
  void SetRangeJustification(const TGridRect& ARect, int AJustification, int APart);
  void SetRangeFormat(const TGridRect& ARect, const std::string& AFormat);
  void SetRangeLines(const TGridRect& ARect, int ABorder, const TRangeLineRecord& ALines);
  void SetRangeRoundCode(const TGridRect& ARect, int ACode);
  // AMode 7 everything (and the merges), 8 values, 9 formats.
  void ClearRange(const TGridRect& ARect, int AMode, bool ADoAction = true, bool AWithUndo = true);

  // ---- column formulas of the rows in use (SSheetColOps.cpp) ----
  // AAction 14: "." into the empty cells of the columns; 15: cells holding "." emptied.
  void SetColumnFormulaCells(int ACol, int ACount, int AAction, bool AWithUndo = true);

  // ---- TClipboardSource / TUndoSheetLink ----
  int GridDrawMode() const override { return TExtGrid::GridDrawMode(); }
  int RowsPerRecord() const override { return TExtGrid::RowsPerRecord(); }
  bool IsLayoutView() const override { return TExtGrid::IsLayoutView(); }
  void InvalidateGrid() override { TExtGrid::InvalidateGrid(); }
  bool EditorMode() const override { return fUndoCell || TExtGrid::EditorMode(); }
  TPoint GetEditCell() const override;

  // ---- recalculation seams of the store (SSheetRecalc.cpp) ----
  void RecalcCell(int row, int col) override;
  // Every evaluation of a formula cell of the sheet, whichever pass asks for it.
  virtual void RecalcFormulaCell(TssCell& cell, int row, int col);
  void RecalcDependents(int row, int col, bool withTotals) override;
  void FormulaRemoved(int row, int col) override;
  void StoreCleared() override;
  // Total rows: recomputes the range of every TTL reference and its dependency entries.
  virtual void RecomputeTotalRanges();

  // ---- loading (SSheetRecalc.cpp) ----
  // While a load is open (nested: the outermost counts), entered formulas are compiled and
  // registered but not evaluated, and entries recalculate nothing: the cells are kept. Closing
  // the outermost load recalculates them and what reads them, each formula once; a RecalcAll
  // inside the load does it instead.
  void BeginLoad() { ++fLoadDepth; }
  void EndLoad();
  bool Loading() const { return fLoadDepth > 0; }
  // After an entry that asked for recalculation: RecalcDependents (row, col, true), or while
  // loading the cell kept for the closing recalculation.
  void RecalcEntered(int row, int col);

  // ---- formulas: input, dependencies, totals, adjustment (SSheetInput/Recalc/Totals/Adjust.cpp) ----
  TssFormulaEngine& Engine() { return fEngine; }
  int InputError() const { return fInputError; }
  void SetInputError(int e) { fInputError = e; }
  bool InputCellText(int row, int col, const std::string& text, bool recalc);
  virtual bool EnterCellText(int row, int col, const std::string& text, bool recalc);
  void ApplyRowColumnFormulas(int row, int exceptCol);
  // The column formulas of a row's empty cells, in a row that is not blank.
  void RestoreColumnFormulas(int row, int exceptCol);
  void TakeEntryStepOver(int row, int col, const std::vector<int>& alsoCols);
  // The setters give false, with InputError -1 and the cell as it was, for a text longer than
  // a sheet file keeps (EntryTextFits); SetCellFormula also for a formula that does not compile.
  bool SetCellValue(int row, int col, long double x) { return SetCellNumber(row, col, true, std::nullopt, x); }
  bool SetCellString(int row, int col, const std::string& text) {
    return SetCellText(row, col, true, std::nullopt, text, -1);
  }
  bool SetCellFormulaText(int row, int col, const std::string& text) {
    return SetCellFormula(row, col, true, std::nullopt, text);
  }
  bool SetCellNumber(int row, int col, bool recalc, TOptText inputText, long double x);
  bool SetCellText(int row, int col, bool recalc, TOptText inputText, std::string_view text, int rateId);
  bool SetCellDate(int row, int col, bool recalc, TOptText inputText, std::string_view text);
  bool SetCellLogical(int row, int col, bool recalc, TOptText inputText, bool b);
  bool SetCellFormula(int row, int col, bool recalc, TOptText inputText, std::string_view text);
  bool SetCellError(int row, int col, int kind, std::string_view text);
  // False, with InputError -1, for an entry text (TssCell::GetEntryText) that a sheet file
  // could not keep: every store of a text into a cell asks this first.
  bool EntryTextFits(std::string_view entryText);
  void SetCellSecondValue(int row, int col, bool recalc, long double x);
  void SetCellStyle(int row, int col, bool force, int style);
  void ClearCellFormula(int row, int col);
  void RecalcMarkedDependents(int row, int col, bool updateTotals, std::uint8_t mark);
  void RecalcAll();
  bool RefersToCell(int row, int col, int targetRow, int targetCol) {
    return fEngine.RefersToCell(row, col, targetRow, targetCol);
  }
  void UpdateColumnTotals() override;
  int TotalRangeStart(int row) { return fEngine.TotalRangeStart(row); }
  void AdjustFormulaTexts(int scope, int index, int kind, int count, int destination) {
    fEngine.AdjustFormulaTexts(scope, index, kind, count, destination);
  }
  void AdjustReferenceLists(int scope, int index, int kind, int count, int destination) {
    fEngine.AdjustReferenceLists(scope, index, kind, count, destination);
  }
  void AdjustMergedCells(int scope, int index, int kind, int count);
  bool MovedFormulaText(int row, int col, std::string& text, bool& changed, int kind, int count,
                        int destination, int from, int scope) {
    return fEngine.MovedFormulaText(row, col, text, changed, kind, count, destination, from, scope);
  }

  // ---- TssEngineHost ----
  TssFormula* EngineFormula(int row, int col) override;
  void EngineRecalcCell(int row, int col) override { RecalcCell(row, col); }
  void EngineRecalcFormula(int row, int col) override;
  void EngineCellRecalculated(int row, int col) override;
  void EngineFormulaAdjusted(int row, int col, bool broken) override;
  void EngineFormulaTooLong(int row, int col, const std::string& text) override;

  // ---- TFormulaHost: formulas read cells through the store (grid = data coordinates) ----
  int SheetReference() override { return TExtGrid::SheetReference(); }
  int SheetReference() const { return TExtGrid::SheetReference(); }
  int GridDrawMode() override { return TExtGrid::GridDrawMode(); }
  int FixedRows() override { return TExtGrid::FixedRows(); }
  int FixedRows() const { return TExtGrid::FixedRows(); }
  int FixedCols() override { return TExtGrid::FixedCols(); }
  int FixedCols() const { return TExtGrid::FixedCols(); }
  int RowCount() override { return TExtGrid::RowCount(); }
  int RowCount() const { return TExtGrid::RowCount(); }
  int RealColCount() override { return TExtGrid::RealColCount(); }
  int RealColCount() const { return TExtGrid::RealColCount(); }
  void ReadCell(int row, int col, TFormulaCell& cell) override;
  void ReadRowNumbers(int row, int left, int right, bool second, std::uint8_t* kinds, long double* values) override;
  long double ReadNumber(int row, int col, std::uint8_t& kind) override;
  void ReadColumnNumbers(int top, int bottom, int col, bool second, std::uint8_t* kinds, long double* values,
                         std::uint8_t* rowFlags) override;
  std::uint8_t RowType(int row) override { return GetRowType(row); }
  std::uint8_t RowFlags(int row) override { return GetRowFlags(row); }
  long double GetRateValue(int id) override;
  TFormulaHost* GetRefSheet(int row, int col, int mark) override;
  // The sheet a reference of the formula cell (row, col) with this mark reads (this or another).
  TSpreadSheet* RefSheet(int row, int col, int mark);
  TssCellView GetRefCell(int row, int col, int mark, int r, int c) { return RefSheet(row, col, mark)->GetCell(r, c); }
  int FormulaRange(int row, int col, const TssRangeRecord& range) override;

  // ---- TssStoreHost ----
  TGridCtrl* HostGridCtrl() const override { return GridCtrl(); }
  int HostFixedRows() const override { return FixedRows(); }
  int HostFixedCols() const override { return FixedCols(); }
  void SheetUpdated() override;

  // ---- events (the sender first; unset events are not called) ----
  // The platform's own events (double click, drag, focus, keys, mouse) are Qt's; the grid's
  // OnGridDblClick is inherited.
  std::function<void(TSpreadSheet*, int AMajorRow, int ARealCol, std::uint16_t AKey, const std::string& Value)>
      OnInputChange;
  std::function<void(TSpreadSheet*, int AMajorRow, int ARealCol)> OnGridBtnClick;
  std::function<std::string(TSpreadSheet*, int AMajorRow, int ARealCol, bool& AStatus)> OnEllipsisClick;
  std::function<void(TSpreadSheet*, std::vector<std::string>& AList, int AMajorRow, int ARealCol)> OnListAssign;
  std::function<bool(TSpreadSheet*, int AMajorRow, int ARealCol)> OnCanEditCell;
  // May change the typed text (returned) or refuse it (AStatus false).
  std::function<std::string(TSpreadSheet*, int AMajorRow, int ARealCol, const std::string& Value, int AKey,
                            bool& AStatus)>
      OnUpdateCells;
  std::function<std::string(TSpreadSheet*, int AMajorRow, int ARealCol, const std::string& Value)> OnInputEntry;
  std::function<std::string(TSpreadSheet*, int AMajorRow, int ARealCol, const std::string& Value)> OnDisplayText;
  std::function<std::string(TSpreadSheet*)> OnSheetTitle;
  std::function<std::string(TSpreadSheet*, int AMajorRow, int ARealCol, std::uint8_t& AJustificate)> OnGuideText;
  std::function<std::uint8_t(TSpreadSheet*, int AMajorRow, int ARealCol)> OnInplaceKind;
  std::function<TLineRecord(TSpreadSheet*, int AMinorRow, int ALayCol, bool& AStatus)> OnCellLineItem;
  std::function<void(TSpreadSheet*, int Action, int SrcIndex, int DesIndex, int AcCount)> OnStrokeStore;
  std::function<int(TSpreadSheet*, bool ACountUp)> OnGetNewUndo;
  std::function<void(TSpreadSheet*)> OnSheetUpdated;
  std::function<void(TSpreadSheet*, int ALayCol, int AMinorRow)> OnSelectChange;
  std::function<void(TSpreadSheet*, bool ASide)> OnColRowSized;
  std::function<bool(TSpreadSheet*, int AMajorRow, int ARealCol, TColor& AColor)> OnBackedColor;
  std::function<TSpreadSheet*(TSpreadSheet*, int AMajorRow, int ARealCol)> OnTabReferSheet;
  std::function<void(TSpreadSheet*, int SrcNum, int DesNum, int AcCount, TRowColAction ActionRC)> OnAcceptTabAction;
  std::function<int(TSpreadSheet*, int AMajorRow, int ARealCol, TssRangeRecord& ARangeRecord)> OnFormulaRange;

  // Sheet files
  enum class TSheetLoadResult { Loaded, Missing, Damaged };
  // Reads the sheet file when it exists: loading runs with tracking off and leaves tracking on
  // and the sheet unmodified. A damaged or cut file leaves the sheet empty (Damaged); a missing
  // one leaves it as it is. A file that cannot be opened raises EReadError.
  [[nodiscard]] virtual TSheetLoadResult LoadFromFile(const std::filesystem::path& fileName);
  // Writes the sheet file through the atomic replace: on failure the old file stays, the sheet
  // stays modified and false comes back with errorText set.
  [[nodiscard]] virtual bool SaveToFile(const std::filesystem::path& fileName, std::string* errorText = nullptr);
  // Replaces the whole content by the stream's records; false when the stream was damaged or
  // cut, the sheet then being empty.
  [[nodiscard]] bool ReadSheetStream(vela::TStream& stream);
  // Writes the sheet's records from the stream's position; a write error raises EWriteError.
  void WriteSheetStream(vela::TStream& stream) const;

  // Text import and export
  // Comma- or TAB-separated lines: seven leading fields (the fourth is the number of blank rows
  // before the line's row), then one field per data column from FixedCols. Shift-JIS bytes.
  struct TTextImportSettings {
    std::int32_t CustomLeading = 0;  // 0: the seven standard leading fields; else LeadingCount
    std::int32_t DialogValue = 0;    // the import dialog's; not read here
    std::int32_t TabSeparated = 0;   // 0: comma
    char QuoteChar = '"';            // 0: none
    std::int32_t LeadingCount = 0;   // fields skipped with CustomLeading
    std::int32_t SkipLines = 0;      // non-empty lines skipped at the start (a header)
  };
  struct TTextExportSettings {
    std::int32_t TabSeparated = 0;  // 0: comma
    std::int32_t DialogValue = 0;   // the export dialog's; not read here
    bool VisibleRowsOnly = false;
    bool SkipHiddenCells = false;   // an empty field for a cell its style hides
  };
  // Adds the file's lines as rows below the used rows. True when every line was taken; a line
  // beyond the last row is rejected and logged, an unreadable file or a failed store ends the
  // import (cells already stored stay). An empty logFileName writes no log; a log that cannot
  // be written makes the result false with errorText set.
  [[nodiscard]] bool ImportText(const std::filesystem::path& fileName, const std::filesystem::path& logFileName,
                  const TTextImportSettings& settings, std::string* errorText = nullptr);
  // Writes the rows through the atomic replace: on failure the old file stays and false comes
  // back with errorText set.
  [[nodiscard]] bool ExportText(const std::filesystem::path& fileName, const TTextExportSettings& settings,
                  std::string* errorText = nullptr);
  // The text ExportText writes.
  std::string ExportTextContent(const TTextExportSettings& settings) const;

  // Editing, pointing and search (SSheetEdit.cpp)
  // A data cell of the grid cell that CanEditCell allows; fixed cells never.
  bool CanEditGridCell(int ALayCol, int AMinorRow);
  // The grid's answer and the current cell editable.
  bool CanEditShow() override;
  // EditBuffer while pointing or after a refused input, else the cell's input text. Taking a
  // cell into the editor opens its one-cell undo step.
  std::string GetEditText(int ARealCol, int AMajorRow) override;
  // While typing: OnInputChange only. On closing: InputCellText; a refused interactive input
  // shows its warning and brings the editor back on the same cell with the rejected text.
  bool SetEditText(int ARealCol, int AMajorRow, bool AInteractive, const std::string& Value) override;
  // Writes EditBuffer and the selection's reference (top-left[:bottom-right]) into the editor.
  void WritePointedReference(int row, int col);
  // SheetReference 3: this sheet's selection written into the tab sheet's open editor as a "!"
  // reference (called on every selection change).
  void WritePartnerReference();
  // SheetReference 2 with a tab sheet: pointing here puts the tab sheet into pointing mode 2 and
  // the document-wide state to 1; leaving undoes both.
  void PointingModeChanged() override;
  // The selection's reference: top-left, and ":" bottom-right for more than one cell.
  std::string SelectionReference(int mark);
  // Up/Down/PgUp/PgDn/Home/End and Left/Right while editing: accepting, or pointing into a
  // formula that ends in an operator.
  bool CanGridAcceptKey(int AKey, Qt::KeyboardModifiers AShift) override;
  // A press while editing accepts the text first (or starts pointing on an unfinished formula);
  // a press or drag while pointing writes the pointed reference.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  // The first cell with an error kind (found 1) or, with checkDisplay, a number whose shown
  // text does not show its value (found 2; 3 in the column-total row) that lies in view; rect
  // its DataCellRect. found 0 and rect (-1, -1, -1, -1) when nothing visible was found.
  void FindErrorCell(bool checkDisplay, int& found, TGridRect& rect);
  // What SearchText compares and replaces.
  struct TSearchInfo {
    std::uint8_t RowsOnly = 0;      // not 0: no cell is compared, the search steps by rows
    std::uint8_t EditableOnly = 0;  // only cells CanEditCell allows, by their input text
    std::uint8_t Reserved2 = 0;
    std::uint8_t ListedColumns = 0;  // 1: only the columns of the caller's list
    std::uint8_t ValueTexts = 0;     // compare TssCell::GetSearchText instead of the input texts
    std::uint8_t MatchCase = 0;
    std::uint8_t WholeCell = 0;  // the text must equal the search text; 0: contains it
    std::uint8_t Reserved7 = 0;
    std::string Text;         // Shift-JIS
    std::string Replacement;  // Shift-JIS
  };
  // Mode 0 finds the next match after position (x column, y row), 1 replaces the match at
  // position and finds the next, 2 replaces all. A found match sets position and gives true;
  // at the end position becomes (0, 0) and the result is whether anything was reported.
  bool SearchText(const TSearchInfo& info, int mode, TPoint& position, const std::vector<int>* columns);

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The print state for sheets that lay out their own pages.
  TPrintState& MutablePrintState() { return fPrint; }
  // After the grid's keys: Ctrl+C copies, Ctrl+X cuts, Ctrl+V pastes while no editor is open.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class TSheetPainter;
  friend class TSheetClipReader;
  // Plain-text paste (SSheetClipboardText.cpp): the clipboard's lines as they would be placed
  // from the grid cell on, or nullopt (after the message that refuses them).
  std::optional<std::vector<std::vector<std::string>>> TakeClipboardText(int row, int col);
  void PlaceClipboardText(int row, int col, const std::vector<std::vector<std::string>>& lines, bool withUndo);
  // The header cells whose selected look changed since the last call are repainted.
  void InvalidateSelectionHeaders();
  void LayoutChanged();
  bool Plain() const { return LayoutCtrl() == nullptr; }
  void EnterColumnFormula(int row, int col);
  struct TReplayState {
    bool Totals = false;
    bool Widths = false;
    bool Heights = false;
    bool Columns = false;  // the column settings were reset for their records
    bool Structure = false;  // a snapshot: its records name every column
  };
  [[nodiscard]] bool ReplayUndoFile(bool structure);
  void ReplayUndoRecords(const std::vector<TUndoRecordData>& records, TReplayState& state);
  void MergeWithoutUndo(const TCellMergeItem& rect);
  // Steps shared by the structure operations (SSheetRowOps.cpp).
  bool AskPartLost();
  bool AskLostData(int firstRow, int lastRow, int& lostFirst, int& lostCount);
  void AdjustStructure(int scope, int index, int kind, int count, int destination);
  void FinishStructure(bool rows, bool withTabUndo, int index, int kind, int count, int destination);
  struct TParkedCell {
    int Row = 0, Col = 0;
    std::string Text;
  };
  void ParkMovedCell(int row, int col, int kind, int count, int destination, int from,
                     std::vector<TParkedCell>& parked);
  void UnparkCells(const std::vector<TParkedCell>& parked);
  bool AskMove(bool records);
  // Hiding and showing: true when anything changed; target the kept visible one.
  bool HideExtents(bool rows, int first, int last, int& target);
  bool ShowExtents(bool rows, int& first, int& last);
  // Closes a size step: true when something changed (repainted, extents updated); else the
  // empty step is dropped. Record sizes end their action here.
  bool EndExtentStep(bool changed, bool rows, int action, const TGridRect& rect);

  TssCellStore fStore{*this};
  TssFormulaEngine fEngine{*this};
  int fLoadDepth = 0;
  std::vector<std::pair<int, int>> fLoadedCells;  // entered while loading
  int fInputError = 0;
  TCellMergeList fMerges;
  TSystemCtrl* fSystemCtrl = nullptr;
  TClipboardCtrl* fClipboardCtrl = nullptr;
  TUndoRedoCtrl* fUndoRedoCtrl = nullptr;
  TSpreadSheet* fTabSheet = nullptr;
  TLinkPtr<TRowImageList> fImages;
  bool fDisplayFormulas = false;
  bool fDisplayInCell = false;
  bool fShowZeroValues = true;
  bool fPercentView = true;
  bool fEntryDrawing = false;
  bool fRCGuideSwap = false;
  bool fOnlyColRefer = false;
  bool fColAttribUsed = true;
  std::int8_t fDataBaseType = -1;
  bool fClipFormatUsed = true;
  std::uint8_t fLinesDrawing = 1;
  bool fMovedMessage = true;
  bool fImeOpened = false;
  bool fOnScreen = true;
  std::string fEditBuffer;
  bool fReferenceDue = false;  // a pointing move writes its reference when the selection lands
  std::optional<TPoint> fUndoCell;  // the cell BeginCellUndo opens a step on
  std::array<int, 4> fPrintMargins{500, 500, 500, 500};
  TGridRect fPrintArea;
  int fPaperSize = 9;
  int fPaperOrientation = 0;
  TGridRect fPrintedCells{-1, -1, -1, -1};  // columns and records PrintCells is drawing
  TPrintState fPrint;
  bool fFitAcross = false;
  TGridRect fHeaderSelection{-1, -1, -1, -1};  // the selection the headers were invalidated for
};

class QPagedPaintDevice;
// One print run onto a paged device (a printer, a PDF writer): BeginPrint with the device's
// metrics, the scale, each page from first to last (1-based, 0: to the end) drawn through
// DrawToCanvas, EndPrint. Gives the number of pages drawn.
int PrintSheetPages(TSpreadSheet& sheet, QPagedPaintDevice& device, const vela::TPageMetrics& metrics,
                    long double scale = 1.0L, int firstPage = 1, int lastPage = 0);

// A load for the time of a scope.
using TSheetLoadScope = TScopedCall<TSpreadSheet, &TSpreadSheet::BeginLoad, &TSpreadSheet::EndLoad>;
