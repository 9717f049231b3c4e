#pragma once
// The base grid of every sheet: counts, fixed cells, extents in 0.01 mm, grid and data
// coordinates (plain and layout view), view information, hit tests, scrolling, frozen panes
// and zoom; the current cell and selection, mouse, keys, the in-place editor and pointing.
// The geometry is plain member functions on a sized widget, so it works unshown.
#include "foundation/Flags.h"
#include "foundation/NumberText.h"
#include "foundation/OwningLists.h"
#include "foundation/Rects.h"
#include "foundation/ScopedCall.h"
#include "grid/DragManager.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class TGridCtrl;
class TLayoutCtrl;
class TSheetCtrl;
class TInplaceEdit;
class QPainter;

namespace vela {
// a * b / c rounded to the nearest integer, halves to even; 0 when c is 0.
int GridMulDiv(int a, int b, int c);
}  // namespace vela

struct TGridRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  bool operator==(const TGridRect&) const = default;
};

struct TGridCoord {
  int X = 0;
  int Y = 0;
  bool operator==(const TGridCoord&) const = default;
};

struct TPixelRect {  // client pixels, right and bottom exclusive; all 0 when empty
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool operator==(const TPixelRect&) const = default;
};

enum TGridOption : int {
  goRangeSelect,
  goDrawFocusSelected,
  goRowSizing,
  goColSizing,
  goRowMoving,
  goColMoving,
  goEditing,
  goTabs,
  goRowSelect,
  goAlwaysShowEditor,
  goThumbTracking,
};

class TGridOptions {
 public:
  constexpr TGridOptions() = default;
  constexpr TGridOptions(std::initializer_list<TGridOption> opts) {
    for (TGridOption o : opts) bits_ |= Bit(o);
  }
  static constexpr TGridOptions FromBits(std::uint16_t bits) {
    TGridOptions o;
    o.bits_ = bits;
    return o;
  }
  constexpr bool Contains(TGridOption o) const { return (bits_ & Bit(o)) != 0; }
  constexpr TGridOptions With(TGridOption o) const { return FromBits(bits_ | Bit(o)); }
  constexpr TGridOptions Without(TGridOption o) const { return FromBits(bits_ & ~Bit(o)); }
  constexpr std::uint16_t Bits() const { return bits_; }
  bool operator==(const TGridOptions&) const = default;

 private:
  static constexpr std::uint16_t Bit(TGridOption o) { return static_cast<std::uint16_t>(1u << o); }
  std::uint16_t bits_ = 0;
};

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum class TBorderStyle { bsNone, bsSingle };

// The scroll-bar codes a scroll message carries.
enum class TScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbPosition, ThumbTrack, Top, Bottom, EndScroll };

class TExtGrid;

// One axis of the view information; the row axis counts records.
struct TGridAxisInfo {
  int FixedCellCount = 0;
  int FixedStart = 0;        // GridMarginLeft / GridMarginTop
  int FixedBoundary = 0;     // start plus the fixed cells
  int FrozenStart = 0;       // 0 when nothing is frozen
  int FrozenEnd = 0;         // the fixed count when nothing is frozen
  int FrozenBoundary = 0;    // fixed boundary plus the frozen cells
  int FrozenBoundaryCopy = 0;
  int FirstGridCell = 0;     // the top-left column or record
  int LastFullVisibleCell = 0;
  int FullVisibleBoundary = 0;
  int LastVisibleCell = 0;
  int GridBoundary = 0;      // end of the last visible cell, at most the limit
  int Limit = 0;             // the extent available for cells
  int ClientExtent = 0;
  int LimitCopy = 0;
  int CellCount = 0;
  const TExtGrid* Grid = nullptr;
  bool Rows = false;
  int Extent(int index) const;  // column pixel width, or record pixel height
};

// A hidden column or record keeps its size as a negative extent and takes no room.
inline int ShownExtent(int extent) { return extent > 0 ? extent : 0; }

struct TGridViewInfo {
  TGridAxisInfo Horz;
  TGridAxisInfo Vert;
};

// Where a grid position shows its data: real column, record, band row, covering rectangle.
struct TGridCellInfo {
  int RealCol = -1;
  int MajorRow = -1;
  int BandRow = 0;
  TGridRect Rect;
};

// A cell as painting and printing lay it out.
struct TCellBox {
  int RealCol = -1;
  int MajorRow = -1;
  int FirstCol = 0;       // first visible column of the covering span
  int FirstRow = 0;       // first visible grid row of the span
  int BandRow = 0;
  int Width = 0;          // pixel width of the span
  int Height = 0;         // pixel height of the span
  int PartialWidth = 0;   // from the given column to the span's right end
  int PartialHeight = 0;  // from the given row to the span's bottom
  TGridRect Rect;
};
// How GetCellBox measures: cbPartial gives the partial sizes from the cell on (the whole span
// for the span's first cell); cbHiddenHeights and cbHiddenWidths count hidden rows and columns
// (stored as negative sizes) by their size instead of as nothing.
enum TCellBoxFlag : unsigned { cbPartial = 1, cbHiddenHeights = 2, cbHiddenWidths = 4 };
using TCellBoxFlags = TFlags<TCellBoxFlag>;
constexpr TCellBoxFlags operator|(TCellBoxFlag a, TCellBoxFlag b) { return TCellBoxFlags(a) | b; }

// How MoveCurrentCell moves: mcWholeRecord selects the whole record, mcShow scrolls the new
// cell into view, mcMoveAnchor starts the selection at it (else a range selection keeps its
// moving corner).
enum TCellMoveFlag : unsigned { mcWholeRecord = 1, mcShow = 2, mcMoveAnchor = 4 };
using TCellMoveFlags = TFlags<TCellMoveFlag>;
constexpr TCellMoveFlags operator|(TCellMoveFlag a, TCellMoveFlag b) { return TCellMoveFlags(a) | b; }

struct TCellSpan {
  int RealCol = -1;
  int MajorRow = -1;
  TGridRect Rect;
  int Width = 0;
};

class TExtGrid : public QAbstractScrollArea, public vela::TDropSite {
  Q_OBJECT
  friend class TInplaceEdit;

 public:
  explicit TExtGrid(QWidget* parent = nullptr);
  ~TExtGrid() override;

  // ---- properties ----
  int ColCount() const { return fColCount; }
  void SetColCount(int value);
  int RowCount() const { return fRowCount; }
  void SetRowCount(int value);
  int FixedCols() const { return fFixedCols; }
  void SetFixedCols(int value);
  int FixedRows() const { return fFixedRows; }
  void SetFixedRows(int value);
  int DefaultMmmWidth() const { return fDefaultMmmWidth; }
  void SetDefaultMmmWidth(int value);
  int DefaultMmmHeight() const;  // the layout's record height in the layout view
  void SetDefaultMmmHeight(int value);
  int StoredDefaultMmmHeight() const { return fDefaultMmmHeight; }
  TGridOptions Options() const { return fOptions; }
  void SetOptions(TGridOptions value);
  int GridDrawMode() const { return fGridDrawMode; }
  void SetGridDrawMode(int value);
  int ColGuideDrawing() const { return fColGuideDrawing; }
  void SetColGuideDrawing(int value);
  int RowGuideDrawing() const { return fRowGuideDrawing; }
  void SetRowGuideDrawing(int value);
  bool ColCmdDrawing() const { return fColCmdDrawing; }
  void SetColCmdDrawing(bool value);
  bool RowTitleDrawing() const { return fRowTitleDrawing; }
  void SetRowTitleDrawing(bool value);
  int ColSideDrawing() const { return fColSideDrawing; }
  void SetColSideDrawing(int value);
  int RowSideDrawing() const { return fRowSideDrawing; }
  void SetRowSideDrawing(int value);
  bool SheetExtentsUsed() const { return fSheetExtentsUsed; }
  void SetSheetExtentsUsed(bool value) { fSheetExtentsUsed = value; }
  bool IsCellOnCycle() const { return fIsCellOnCycle; }
  void SetIsCellOnCycle(bool value) { fIsCellOnCycle = value; }
  bool EnterKeyDown() const { return fEnterKeyDown; }
  void SetEnterKeyDown(bool value) { fEnterKeyDown = value; }
  bool AlwaysActive() const { return fAlwaysActive; }
  void SetAlwaysActive(bool value) { fAlwaysActive = value; }
  bool Flat() const { return fFlat; }
  void SetFlat(bool value);
  // A grid shown only inside a window counts its scroll thumbs when it is shown, as one on a hidden
  // page does, even while it has no parent.
  void SetThumbsWhenShown(bool value) { fThumbsWhenShown = value; }
  bool DefaultDrawing() const { return fDefaultDrawing; }
  void SetDefaultDrawing(bool value) { fDefaultDrawing = value; }
  TColor FixedColor() const { return fFixedColor; }
  void SetFixedColor(TColor value);
  TColor Color() const { return fColor; }
  void SetColor(TColor value);
  TBorderStyle BorderStyle() const { return fBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  TScrollStyle ScrollBars() const { return fScrollBars; }
  void SetScrollBars(TScrollStyle value);
  int GridMarginLeft() const { return fGridMarginLeft; }
  void SetGridMarginLeft(int value);
  int GridMarginTop() const { return fGridMarginTop; }
  void SetGridMarginTop(int value);
  int SheetReference() const { return fSheetReference; }
  void SetSheetReference(int value) { fSheetReference = static_cast<std::uint8_t>(value); }
  bool Replaying() const { return fReplaying; }
  void SetReplaying(bool value) { fReplaying = value; }
  int PointingMode() const { return fPointingMode; }
  QWidget* OwnerWindow() const { return fOwnerWindow; }
  void SetOwnerWindow(QWidget* w) { fOwnerWindow = w; }

  int VisibleMaxCol() const;
  int VisibleMaxRow() const;

  // ---- settings components (each optional, not owned) ----
  TGridCtrl* GridCtrl() const { return fGridCtrl; }
  void SetGridCtrl(TGridCtrl* c) { fGridCtrl = c; }
  TLayoutCtrl* LayoutCtrl() const { return fLayoutCtrl; }
  void SetLayoutCtrl(TLayoutCtrl* c) { fLayoutCtrl = c; }
  TSheetCtrl* SheetCtrl() const { return fSheetCtrl; }
  void SetSheetCtrl(TSheetCtrl* c) { fSheetCtrl = c; }

  // ---- events ----
  std::function<void(TExtGrid*)> OnClick;
  std::function<bool(TExtGrid*, bool AUpdate)> OnFocusHandler;
  std::function<bool(TExtGrid*, const TGridRect& AGridRect)> OnGridDblClick;
  std::function<void(TExtGrid*, bool Action)> OnMovingAction;
  // The platform's mouse and key events, raised as the grid handles its input.
  std::function<void(TExtGrid*, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)> OnMouseDown;
  std::function<void(TExtGrid*, Qt::KeyboardModifiers, int X, int Y)> OnMouseMove;
  std::function<void(TExtGrid*, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)> OnMouseUp;
  std::function<bool(TExtGrid*, bool ADown)> OnMouseWheel;  // true takes the step
  std::function<void(TExtGrid*, int& Key, Qt::KeyboardModifiers)> OnKeyDown;  // 0 clears the key
  std::function<void(TExtGrid*, char16_t& Key)> OnKeyPress;                    // 0 clears the key
  // Drag over and drop of an in-process drag (records from a sheet).
  std::function<bool(TExtGrid*, QObject* ASource, int X, int Y, vela::TDragState)> OnDragOver;
  std::function<void(TExtGrid*, QObject* ASource, int X, int Y)> OnDragDrop;

  // ---- resolution and zoom ----
  int PixelsPerInchX() const { return fPixelsPerInchX; }
  int PixelsPerInchY() const { return fPixelsPerInchY; }
  void SetOutputResolution(int dpiX, int dpiY);  // the printer's while printing
  long double ZoomScale() const { return fZoom; }
  void SetZoomScale(long double value);
  int ZoomedPixelsPerInchX() const;
  int ZoomedPixelsPerInchY() const;

  // ---- coordinates ----
  bool LayoutChosen() const;  // a layout controller with a chosen layout
  bool IsLayoutView() const;  // chosen and switched on
  int RowsPerRecord() const;
  int RealColCount() const;
  int LayoutId() const;
  int GridRowCount() const { return fRowCount * RowsPerRecord(); }
  int RecordOfRow(int AMinorRow) const;
  void SplitRow(int AMinorRow, int& ARecord, int& ABandRow) const;
  int RecordToRow(int ARecord, bool ALast) const;
  int RecordBandToRow(int ARecord, int ABandRow) const;
  int BandRowOf(int AMinorRow) const;
  int CurrentRecord() const { return RecordOfRow(fCurrent.Top); }
  int CurrentRealCol() const;
  const TGridRect& CurrentCell() const { return fCurrent; }
  TGridRect GetSelection() const;
  TGridRect GetRecordSelection() const;
  int SelectionTopRecord() const { return RecordOfRow(GetSelection().Top); }
  int SelectionBottomRecord() const { return RecordOfRow(GetSelection().Bottom); }

  // ---- extents ----
  int GetDefaultColMmmWidth(int ACol) const;
  void SetColMmmWidth(int ACol, int AValue) { StoreColMmmWidth(ACol, AValue, true); }
  void SetRowMmmHeight(int AMajorRow, int AValue) { StoreRowMmmHeight(AMajorRow, AValue, true); }
  void StoreColMmmWidth(int ACol, int AValue, bool ARepaint);
  void StoreRowMmmHeight(int AMajorRow, int AValue, bool ARepaint);
  void SetFixedColWidth(int ACol, int AValue);
  void SetFixedRowHeight(int ARecord, int AValue);
  void InsertColExtents(int AIndex, int ACount);  // a negative count deletes
  void InsertRowExtents(int AIndex, int ACount);
  void ColExtentsChanged();
  void RowExtentsChanged();
  bool OwnExtentsUsed() const;
  const TExtentsList& ColExtents() const { return fColExtents; }
  const TExtentsList& RowExtents() const { return fRowExtents; }
  int GridRowMmmHeight(int AMinorRow) const;  // a grid row's share of its record
  int ColPixelWidth(int ACol) const;
  int GridRowPixelHeight(int AMinorRow) const;
  int ColPixelWidthNoZoom(int ACol) const;
  int RowPixelHeightNoZoom(int AMajorRow) const;
  bool ColVisible(int ACol) const { return GetColMmmWidth(ACol) >= 1; }
  bool AnyColVisible(int AFrom, int ATo) const;
  int NextShownCol(int ACol, bool AForward) const;
  int NextShownRow(int AMinorRow, bool AForward) const;
  int ColsPixelWidth(int AFrom, int ATo, bool AWithHidden = false) const;
  int RowsPixelHeight(int AFromRow, int AToRow, bool AWithHidden = false) const;  // grid rows

  // ---- view ----
  int ClientWidth() const;
  int ClientHeight() const;
  void CalcViewInfo(TGridViewInfo& AInfo) const;
  TGridRect CellAtPoint(int X, int Y, const TGridViewInfo& AInfo) const;
  TGridRect CellAtPoint(int X, int Y) const;
  TPixelRect GridRectToPixels(const TGridRect& ARect, bool AInflate, const TGridViewInfo& AInfo) const;
  TPixelRect GridRectToPixels(const TGridRect& ARect, bool AInflate = false) const;
  TPixelRect RecordRectToPixels(const TGridRect& ARect, bool AInflate = false) const;
  TCellBox GetCellBox(int ALayCol, int AMinorRow, TCellBoxFlags AFlags) const;
  TCellSpan GetCellSpan(int ALayCol, int AMinorRow, bool AWithWidth) const;
  int HorzPixelOffset() const { return fHorzOffset; }
  TGridCoord TopLeft() const { return {fTopLeftCol, fTopLeftRecord}; }
  TGridRect FrozenPanes() const { return {fFrozenStartCol, fFrozenStartRecord, fFrozenEndCol, fFrozenEndRecord}; }

  void InvalidateGrid();
  // The partial repaints do nothing while the grid is not shown (showing it paints it whole),
  // and inside a repaint batch they are only gathered.
  void InvalidateGridRect(const TGridRect& ARect);
  void InvalidateRecordRange(const TGridRect& ARect);
  void InvalidateRecords(int AFrom, int ATo);
  void InvalidateRows(int AFromRow, int AToRow);
  void InvalidateCell(int ARealCol, int AMajorRow);
  // Between Begin and End (nested: the outermost pair counts) the rectangles asked to be
  // repainted are gathered and turned into pixels once, with one view computation, at the end.
  void BeginRepaintBatch() { ++fRepaintBatch; }
  void EndRepaintBatch();
  // The gathered rectangles of the open batch.
  const std::vector<TGridRect>& PendingRepaints() const { return fPendingRepaints; }

  void ScrollTo(int ACol, int ARecord);
  void MakeCellVisible(int ACol, int ARecord);
  void MakeRectVisible(const TGridRect& ARect);
  void FreezePanes(int ACol, int ARecord, bool AFreeze);
  void UpdateScrollRange();
  void UpdateScrollPos();
  TGridCoord MaxTopLeft(const TGridViewInfo& AInfo) const;
  int ThumbPosition(bool AHorz, const TGridViewInfo& AInfo) const;  // what UpdateScrollPos writes
  void ScrollMessage(bool AHorz, TScrollCode ACode, int APos);
  void ResetView(bool AClearExtents);
  void ReloadLayoutView(bool AOn);

  // ---- current cell and selection ----
  void SetCurrentCell(int ALayCol, int AMinorRow, bool AShow, bool AMoveAnchor) {
    MoveCurrentCell(ALayCol, AMinorRow, TCellMoveFlags(mcShow, AShow) | TCellMoveFlags(mcMoveAnchor, AMoveAnchor));
  }
  void MoveCurrentCell(int ALayCol, int AMinorRow, TCellMoveFlags AFlags);
  void SnapCurrentCell();
  void InitCurrentCell(bool ASnap);
  void GotoDataCell(int ARealCol, int AMajorRow);
  void ExtendSelection(const TGridRect& ARect);
  void SelectHeader(int ACol, int ARow, bool AReset);
  void GoToCell(int ACol, int ARow, bool AMoveAnchor);
  void SetCurrentCol(int ACol);
  void SetCurrentRow(int ARow);
  TGridCoord FirstCorner() const { return fAnchor; }    // the anchor of a mouse extension
  TGridCoord SecondCorner() const { return fMovingCorner; }
  // 0 none; 1 records and 2 columns while the button is down; 3 records, 4 columns; 5 all.
  int HeaderSelectKind() const { return fHeaderSelect; }
  // 0 none, 1 selecting, 2 sizing a record, 3 sizing a column, 4 moving records, 5 moving
  // columns, 6 select-all click, 7 dragging records out.
  int MouseState() const { return fMouseState; }

  // ---- mouse (client pixels of the viewport) ----
  // The mouse state a press at the point would start (0 none); AInfo gets the sizing index or
  // the move position.
  int HitTestState(int X, int Y, int* AInfo = nullptr);
  void GridMouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X, int Y, bool ADouble);
  void GridMouseMove(Qt::KeyboardModifiers AShift, int X, int Y);
  void GridMouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X, int Y);
  void GridTimer();  // one tick of the auto-scroll timer
  bool AutoScrollActive() const { return fScrollTimer.isActive(); }
  void GridMouseWheel(bool ADown);
  Qt::CursorShape CursorShapeAt(int X, int Y);
  int SizingPosition() const { return fSizingPos; }
  int MovePosition() const { return fMovePos; }

  // ---- selection frame and the sizing and move lines ----
  // Computes the frame of the selection and inverts it with APainter (when given).
  void DrawSelectionFrame(const TGridViewInfo& AInfo, bool AThin, QPainter* APainter);
  // Repaints what the held frame covers; unless AKeep the frame is forgotten.
  void EraseSelectionFrame(bool AKeep);
  TPixelRect FrameOuter() const { return fFrameOuter; }
  TPixelRect FrameInner() const { return fFrameInner; }
  // What a sheet's painting draws last: the selection frame (when AFrame; otherwise the frame
  // is forgotten, so nothing repaints for it) and the sizing or move line of a header drag.
  void PaintOverlays(QPainter& APainter, bool AFrame = true);

  // ---- keys ----
  void GridKeyDown(int& AKey, Qt::KeyboardModifiers AShift);  // Qt key codes
  void GridKeyPress(char16_t& AKey);                           // '\r' Enter, 27 Esc
  // A typed character or committed input-method text: with goEditing it opens the editor and
  // goes to it; otherwise each character takes the key-press path.
  void GridCharInput(const QString& AText);
  int NextVisibleCol(int AStart, int AFallback, bool ACheckStart, bool AForward) const;
  int NextVisibleRecord(int AStart, int AFallback, bool ACheckStart, bool AForward) const;
  int NextCellCol(int ACol, int ARow, bool AToEdge, bool AForward) const;
  int NextCellRow(int ACol, int ARow, bool AToEdge, bool AForward) const;
  int FirstEnterableCol(int ACol, int ARow, bool AForward, int AFallback) const;

  // ---- in-place editor ----
  bool OpenEditor();
  bool ShowEditor(bool ANotify);
  bool HideEditor(bool AStore, bool AInteractive);
  bool LeaveEditorMode();
  void SetEditorMode(bool AOn);
  TInplaceEdit* InplaceEditor() const { return fEditor; }
  const TGridRect& EditRect() const { return fEditRect; }
  bool SkipNextEnterMove() const { return fSkipEnterMove; }
  void SetSkipNextEnterMove(bool value) { fSkipEnterMove = value; }
  bool InputErrorShowing() const { return fInputError; }
  void SetInputErrorShowing(bool value) { fInputError = value; }

  // ---- pointing mode and the document-wide state of the grid controller ----
  void SetPointingMode(int AMode);
  int GetSharedState() const;
  void SetSharedState(int AMode);
  bool GetDragListReady() const;
  void SetDragListReady(bool AReady);
  TExtGrid* GetDragSource() const;
  void SetDragSource(TExtGrid* AGrid);
  TExtGrid* GetDropTarget() const;
  void SetDropTarget(TExtGrid* ASheet);
  void EndRecordDrag();
  bool DropSiteDragOver(QObject* ASource, const QPoint& APos, vela::TDragState AState) override;
  void DropSiteDragDrop(QObject* ASource, const QPoint& APos) override;

  // ---- virtual operations ----
  virtual void SelectLayout(int AId);
  virtual void SwitchLayoutView(bool AOn, bool AReset);
  virtual void CalcViewInfoFor(TGridViewInfo& AInfo, int ALimitWidth, int ALimitHeight, int AClientWidth,
                               int AClientHeight) const;
  virtual TInplaceEdit* MakeEditor();
  virtual bool CanSelectCell(int ALayCol, int AMinorRow);
  virtual bool CanEditShow();
  virtual std::string GetEditText(int ARealCol, int AMajorRow);
  virtual bool SetEditText(int ARealCol, int AMajorRow, bool AInteractive, const std::string& Value);
  virtual void ColumnsMoved(int AFrom, int ATo, int ACount);
  virtual void RecordsMoved(int AFrom, int ATo, int ACount);
  virtual void RecordsCopied(int AFrom, int ATo, int ACount);
  virtual void SelectChange(int ALayCol, int AMinorRow);
  virtual void DataCellRect(int ARealCol, int AMajorRow, TGridRect& ARect) const;
  virtual void GridCellInfo(int ALayCol, int AMinorRow, TGridCellInfo& AInfo) const;
  virtual void CoveringCellRect(int ALayCol, int AMinorRow, TGridRect& ARect) const;
  virtual void GridToData(int ALayCol, int AMinorRow, int& ARealCol, int& AMajorRow) const;
  virtual int LastRecord() const;
  virtual void PointingModeChanged();
  virtual bool CanSizeExtents(bool ARows);
  virtual void SetColsWidth(const TGridRect& ARect, int AMmmWidth);
  virtual void SetRowsHeight(const TGridRect& ARect, int AMmmHeight);
  virtual int GetColMmmWidth(int ACol) const;
  // The width of a data column the grid's own list does not hold, while no layout is chosen.
  virtual int PlainDefaultColWidth(int ACol) const;
  virtual int GetRowMmmHeight(int AMajorRow) const;
  virtual int RowPixelHeight(int AMajorRow) const;
  virtual bool RecordVisible(int AMajorRow) const;
  virtual bool LineVisible(int AMinorRow) const;
  virtual bool AnyLineVisible(int AFromRow, int AToRow) const;
  virtual void ApplyFixedColWidths();
  virtual void ApplyFixedRowHeights();
  virtual void EditorShown(bool AShown);
  virtual bool CanSizeOrMove();
  virtual void CloseEditor(bool AStore);
  // dispatched message-style operations
  virtual bool CanEditAcceptKey(char16_t AKey);
  virtual bool CanGridAcceptKey(int AKey, Qt::KeyboardModifiers AShift);
  virtual bool CanEditModify();
  virtual std::string GetEditMask(int ARealCol, int AMajorRow);
  virtual int GetEditLimit();
  virtual void SizeChanged(int AOldColCount, int AOldRowCount);
  virtual void TopLeftChanged();
  virtual void TimedScroll(std::uint8_t ADirections);
  virtual void Click();  // the click step: raises OnClick

  bool EditorMode() const { return fEditorMode; }
  TGridCoord EditCell() const { return {fEditCol, fEditRow}; }
  // Counts of whole-grid repaints and content scrolls, for tests of the scrolling path.
  int RepaintCount() const { return fRepaintCount; }
  int BlitCount() const { return fBlitCount; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;

  // mouse and selection helpers
  void SelectionChanged(const TGridRect& AOld);
  void InvalidateFrameOf(const TGridRect& ASelection);
  bool ComputeFrame(const TGridRect& ASelection, const TGridViewInfo& AInfo, bool AThin, TPixelRect& AOuter,
                    TPixelRect& AInner) const;
  struct THit {
    int State = 0;
    int Index = -1;
    int Line = 0;
    int Offset = 0;
  };
  int HitTest(int X, int Y, THit& AHit);
  int LineHit(const TGridAxisInfo& ax, int pos, int& ALine) const;
  // press, follow and release steps of the mouse
  void PressHit(int AState, const THit& AHit);          // the corner handle, a sizing line, a header to move
  void PressCell(const TGridRect& ACell, bool AShift);  // a cell, a header or the corner
  void EndSizing();
  void FollowRecordMove(int X, int Y, const TGridViewInfo& AInfo);
  void EndRecordMove();
  void EndColumnMove();
  void FollowRecordDrag(int X, int Y);
  void ReleaseRecordDrag();
  void CountMove();
  void MoveLineFollow(bool ARows, int APos);
  void SetMoveLine(bool ARows, int APixel);
  void SetSizingLine(int APixel);
  void HeaderDragFollow(int X, int Y);
  void FinishRecordMove(int AFrom, int ATo, int ACount, bool ACopy);
  bool ValidBlockMove(int AFrom, int ATo, int ACount, int ACellCount) const;
  bool IsActiveControl() const;
  bool FocusInGrid(const QWidget* w) const;
  // keys and editor helpers
  void EndPointing();
  bool TabKeyDown(int AKey, Qt::KeyboardModifiers AShift);
  // Whether the editor mode outlives the focus leaving for another control of the window.
  bool KeepsEditorModeOnExit() const;
  void PlaceEditor(int ARealCol, int AMajorRow, bool ANotify);
  void RepositionEditor();
  void StartRecordDrag();
  TPoint LcNextInputCell(int ARealCol, int AMajorRow) const;

  // Layout controller and sheet controller queries; the only code that reads them.
  int LcLayoutId() const;
  int LcRowsPerRecord() const;
  int LcColCount() const;
  int LcPlainColCount() const;
  int LcColExtent(int ACol) const;
  int LcBandRowExtent(int ABand) const;
  int LcRecordHeight() const;
  void LcSelectLayout(int AId);
  int LcRecordOfRow(int AMinorRow, int* ABandRow) const;
  int LcRecordToRow(int ARecord, bool ALast) const;
  int LcRecordBandToRow(int ARecord, int ABandRow) const;
  void LcFindLayoutCell(int ALayCol, int AMinorRow, TGridCellInfo& AInfo) const;
  TGridRect LcFieldCellRect(int ARealCol, int AMajorRow) const;
  int ScColExtent(int ACol) const;
  void ScSetColExtent(int ACol, int AValue);
  int ScRowHeight() const;
  void ScSetRowHeight(int AValue);

  // Column or row source of an extent: own list (with its default) or the sheet controller.
  enum class TExtentSource { Own, Sheet, Default };
  TExtentSource ColSource(int ACol, int& ADefault) const;
  TExtentSource RowSource(int ARecord, int& ADefault) const;
  int ShareOfRecord(int AMagnitude, int ABand, bool APixels) const;
  void ChangeSize(int ANewColCount, int ANewRowCount);
  void ApplySize(int ANewColCount, int ANewRowCount, const TGridViewInfo* AOld);
  void TopLeftMoved(int AOldCol, int AOldRecord);
  void ScrollGridContents(int dx, int dy, const TGridViewInfo& AInfo);
  void PixelScroll(TScrollCode ACode, int APos);
  void SetThumb(bool AHorz, int APos);
  void UpdateBarPolicies();
  void WidenSelectionToRecords();
  void MoveFollowers(int AFrom, int ATo, int ACount, bool ARecords);
  void RepaintGrid();
  void InvalidatePixels(const TPixelRect& r);
  int AxisCellStart(const TGridAxisInfo& ax, int a) const;
  bool AxisRange(const TGridAxisInfo& ax, int a, int b, bool AInflate, int& AStart, int& AEnd) const;
  bool RowAxisRange(const TGridAxisInfo& ax, int a, int b, bool AInflate, int& AStart, int& AEnd) const;
  int AxisCellAt(const TGridAxisInfo& ax, int pos) const;
  int RowAtPixel(const TGridAxisInfo& ax, int pos) const;
  int BarThickness() const;
  int FrozenEndCol() const { return fFrozenStartCol > 0 ? fFrozenEndCol : fFixedCols; }
  int FrozenEndRecord() const { return fFrozenStartRecord > 0 ? fFrozenEndRecord : fFixedRows; }
  // Lowest cell from which the cells up to ALast fit between the frozen boundary and the limit.
  int FirstFittingCell(const TGridAxisInfo& ax, int ALast) const;
  void CalcScrollViewInfo(TGridViewInfo& AInfo) const;  // as if no scroll bar were shown
  int VisibleCellsBetween(bool ARows, int AFrom, int ATo) const;

  // properties
  int fColCount = 30;
  int fRowCount = 50;
  int fFixedCols = 3;
  int fFixedRows = 3;
  int fDefaultMmmWidth = 2000;
  int fDefaultMmmHeight = 600;
  TGridOptions fOptions{goRangeSelect, goRowSizing, goColSizing, goRowMoving, goEditing};
  int fGridDrawMode = 1;
  int fColGuideDrawing = 0;
  int fRowGuideDrawing = 0;
  bool fColCmdDrawing = true;
  bool fRowTitleDrawing = true;
  int fColSideDrawing = 1;
  int fRowSideDrawing = 3;
  bool fSheetExtentsUsed = false;
  bool fIsCellOnCycle = false;
  bool fEnterKeyDown = false;
  bool fAlwaysActive = false;
  bool fFlat = false;
  bool fThumbsWhenShown = false;
  bool fDefaultDrawing = true;
  TColor fFixedColor = 0x00F0F0F0;  // button face
  TColor fColor = 0x00FFFFFF;       // window
  TBorderStyle fBorderStyle = TBorderStyle::bsSingle;
  TScrollStyle fScrollBars = TScrollStyle::ssBoth;
  int fGridMarginLeft = 0;
  int fGridMarginTop = 0;

  // state
  QWidget* fOwnerWindow = nullptr;
  TGridCtrl* fGridCtrl = nullptr;
  TLayoutCtrl* fLayoutCtrl = nullptr;
  TSheetCtrl* fSheetCtrl = nullptr;
  int fPixelsPerInchX = 96;
  int fPixelsPerInchY = 96;
  long double fZoom = 1.0L;
  TGridRect fCurrent;
  TGridCoord fAnchor;
  TGridCoord fMovingCorner;
  int fTopLeftCol = 3;
  int fTopLeftRecord = 3;
  int fFrozenStartCol = 0;
  int fFrozenStartRecord = 0;
  int fFrozenEndCol = 0;
  int fFrozenEndRecord = 0;
  int fHorzOffset = 0;
  TInplaceEdit* fEditor = nullptr;
  int fEditCol = -1;
  int fEditRow = -1;
  TGridRect fEditRect;
  bool fEditorMode = false;
  bool fCanEditModify = false;
  bool fLayoutView = false;
  int fPointingMode = 0;
  std::uint8_t fSheetReference = 1;
  bool fReplaying = false;
  int fMouseState = 0;    // 0 idle
  int fHeaderSelect = 0;  // 0 none
  int fSizingIndex = -1;
  int fSizingPos = 0;
  int fSizingOfs = 0;
  int fMovePos = -1;
  int fMoveCount = 0;
  TGridCoord fHitPoint;
  bool fMoveLineDrawn = false;
  int fMoveLine = -1;        // pixel of the drawn move line, -1 none
  bool fMoveLineRows = true;
  int fSizingLine = -1;      // pixel of the drawn sizing line, -1 none
  bool fSizingRows = true;
  TPixelRect fFrameOuter;
  TPixelRect fFrameInner;
  QTimer fScrollTimer;       // timer 1: auto-scroll while dragging
  TGridCoord fLastMouse;     // where the last mouse move was, for the auto-scroll ticks
  int fWheelDelta = 0;       // wheel angle not yet turned into steps
  quint64 fLastPressTime = 0;  // event time of the last left press, for the double-click
  QPoint fLastPressPos;
  bool fPressWasDouble = false;
  bool fSkipDblClickEvent = false;
  bool fRefocusEditor = false;
  bool fHidingEditor = false;   // the focus coming back from a hiding editor shows nothing  // a click while pointing took the focus from the editor  // the press before it was the double-click already
  bool fSkipEnterMove = false;
  bool fInputError = false;
  TExtentsList fColExtents;
  TExtentsList fRowExtents;

 private:
  void ApplyFixedExtents();
  bool fInScrollRange = false;
  bool fPolished = false;
  int fHorzRangeMax = 0;
  int fVertRangeMax = 0;
  int fRepaintCount = 0;
  int fBlitCount = 0;
  int fRepaintBatch = 0;
  std::vector<TGridRect> fPendingRepaints;
};

// A repaint batch for the time of a scope.
using TRepaintBatch = TScopedCall<TExtGrid, &TExtGrid::BeginRepaintBatch, &TExtGrid::EndRepaintBatch>;
