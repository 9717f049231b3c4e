// The base grid's making, its settings, counts, selection, view and editing hooks.
#include "grid/ExtGrid.h"

#include "grid/InplaceEdit.h"
#include "platform/NumText.h"

#include <QApplication>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

namespace vela {
// Keeps the base grid's counts, fixed cells, extents, current cell and selection, and turns scroll
// bar actions into scroll messages. Vertical positions come in two kinds, grid rows and records,
// and RecordOfRow and RecordToRow convert between them. Count changes pass through ChangeSize and
// ApplySize, which bring the current cell and the top-left cell back into range. The draw mode
// decides how many columns and rows are fixed and which extents they get. In a layout view the
// layout controller translates between grid cells and data cells; in the plain view both have the
// same coordinates.
int GridMulDiv(int a, int b, int c) {
  if (c == 0) return 0;
  return static_cast<int>(RoundHalfEvenToInt(static_cast<long double>(a) * b / c));
}
}  // namespace vela

// Red sits in the lowest byte and blue in the third, so 0x0000FF is pure red.
static QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

TExtGrid::TExtGrid(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  UpdateBarPolicies();
  for (bool horz : {true, false}) {
    QScrollBar* bar = horz ? horizontalScrollBar() : verticalScrollBar();
    bar->setRange(0, 0);
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, horz, bar](int action) {
      TScrollCode code;
      switch (action) {
        case QAbstractSlider::SliderSingleStepSub: code = TScrollCode::LineUp; break;
        case QAbstractSlider::SliderSingleStepAdd: code = TScrollCode::LineDown; break;
        case QAbstractSlider::SliderPageStepSub: code = TScrollCode::PageUp; break;
        case QAbstractSlider::SliderPageStepAdd: code = TScrollCode::PageDown; break;
        case QAbstractSlider::SliderToMinimum: code = TScrollCode::Top; break;
        case QAbstractSlider::SliderToMaximum: code = TScrollCode::Bottom; break;
        case QAbstractSlider::SliderMove:
          // While the mouse holds the thumb, the slider position is left alone, since setting it
          // back to value() would pull the thumb from under the pointer. The sliderReleased
          // connection sends the final position as ThumbPosition.
          if (bar->isSliderDown()) {
            // The thumb follows the mouse; the grid scrolls now only with thumb tracking.
            ScrollMessage(horz, TScrollCode::ThumbTrack, bar->sliderPosition());
            return;
          }
          code = TScrollCode::ThumbPosition;  // a wheel turned over the bar
          break;
        default: return;
      }
      ScrollMessage(horz, code, bar->sliderPosition());
      bar->setSliderPosition(bar->value());  // the bar shows where the grid put its thumb
    });
    connect(bar, &QAbstractSlider::sliderReleased, this,
            [this, horz, bar]() { ScrollMessage(horz, TScrollCode::ThumbPosition, bar->sliderPosition()); });
  }
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setMouseTracking(true);  // the cursor follows the hit test
  fScrollTimer.setInterval(30);
  connect(&fScrollTimer, &QTimer::timeout, this, [this]() { GridTimer(); });
  InitCurrentCell(false);
  // A call made during construction cannot reach a subclass's override, so event() applies the
  // fixed extents again at the first Polish.
  ApplyFixedExtents();
}

TExtGrid::~TExtGrid() {
  // The document's shared state must not go on naming a grid that is gone.
  if (GetDragSource() == this) SetDragSource(nullptr);
  if (GetDropTarget() == this) SetDropTarget(nullptr);
  // The editor outlives this part of the grid (QWidget deletes it later) and loses the focus as
  // it goes; it must not reach into a grid that is already gone.
  if (fEditor) fEditor->SetGrid(nullptr);
}

void TExtGrid::UpdateBarPolicies() {
  const bool h = fScrollBars == TScrollStyle::ssHorizontal || fScrollBars == TScrollStyle::ssBoth;
  const bool v = fScrollBars == TScrollStyle::ssVertical || fScrollBars == TScrollStyle::ssBoth;
  setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

// ---- painting and window events ----

bool TExtGrid::event(QEvent* event) {
  // The window is complete once polished: a sheet's own fixed extents apply from then on.
  if (event->type() == QEvent::Polish && !fPolished) {
    // Later Polish events must not write over fixed extents that were changed in the meantime.
    fPolished = true;
    ApplyFixedColWidths();
    ApplyFixedRowHeights();
  }
  if (event->type() == QEvent::FontChange && fEditor) fEditor->setFont(font());
  return QAbstractScrollArea::event(event);
}

void TExtGrid::paintEvent(QPaintEvent* event) {
  // The sheet paints the cells; the bare grid shows its background.
  QPainter p(viewport());
  // The viewport is marked WA_OpaquePaintEvent, so Qt does not clear it first and the whole
  // exposed rectangle has to be filled here.
  p.fillRect(event->rect(), ToQColor(fColor));
  PaintOverlays(p);
}

void TExtGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRange();
  RepaintGrid();
}

void TExtGrid::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  UpdateScrollRange();
}

void TExtGrid::scrollContentsBy(int, int) {
  // Scrolling is driven by the scroll messages, never by the bars' values.
}

void TExtGrid::RepaintGrid() {
  // Counts the requests and not the paints, as Qt may merge several update() calls into one paint
  // event.
  ++fRepaintCount;
  viewport()->update();
}

// ---- simple properties ----

void TExtGrid::SetFlat(bool value) {
  if (fFlat == value) return;
  fFlat = value;
  RepaintGrid();
}

void TExtGrid::SetFixedColor(TColor value) {
  if (fFixedColor == value) return;
  fFixedColor = value;
  RepaintGrid();
}

void TExtGrid::SetColor(TColor value) {
  if (fColor == value) return;
  fColor = value;
  RepaintGrid();
}

void TExtGrid::SetBorderStyle(TBorderStyle value) {
  if (fBorderStyle == value) return;
  fBorderStyle = value;
  setFrameStyle(value == TBorderStyle::bsSingle ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
  // The frame takes room from the viewport, so the scroll range has to follow a change of border.
  UpdateScrollRange();
  RepaintGrid();
}

void TExtGrid::SetScrollBars(TScrollStyle value) {
  if (fScrollBars == value) return;
  fScrollBars = value;
  UpdateBarPolicies();
  UpdateScrollRange();
  RepaintGrid();
}

void TExtGrid::SetGridMarginLeft(int value) {
  if (value < 0 || value == fGridMarginLeft) return;
  fGridMarginLeft = value;
  RepaintGrid();
}

void TExtGrid::SetGridMarginTop(int value) {
  if (value < 0 || value == fGridMarginTop) return;
  fGridMarginTop = value;
  RepaintGrid();
}

void TExtGrid::SetOutputResolution(int dpiX, int dpiY) {
  fPixelsPerInchX = std::max(1, dpiX);
  fPixelsPerInchY = std::max(1, dpiY);
}

// ---- counts ----

void TExtGrid::SetColCount(int value) { ChangeSize(value, fRowCount); }
void TExtGrid::SetRowCount(int value) { ChangeSize(fColCount, value); }

// What a list holds, so that a failed size change can give back the entries it cut.
static std::vector<std::optional<std::int16_t>> SaveExtents(const TExtentsList& list) {
  // An index without an item stays nullopt, which lets RestoreExtents tell an unset extent from
  // one set to 0.
  std::vector<std::optional<std::int16_t>> v(static_cast<std::size_t>(list.GetCount()));
  for (int i = 0; i < list.GetCount(); ++i)
    if (const TExtentsItem* item = list.GetItem(i)) v[static_cast<std::size_t>(i)] = item->Value;
  return v;
}

static void RestoreExtents(TExtentsList& list, const std::vector<std::optional<std::int16_t>>& v) {
  list.Clear();
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i]) list.SetExtent(static_cast<int>(i), *v[i]);
}

// Sets both counts in one step; if that fails, the old column and row counts and the extents come
// back and the exception goes on to the caller. Counts below 1 become 1, and the fixed counts are
// cut so that one column and one row stay unfixed: with 3 fixed columns, a change to 2 columns
// leaves 1 fixed.
void TExtGrid::ChangeSize(int ANewColCount, int ANewRowCount) {
  if (ANewColCount <= 0) ANewColCount = 1;
  if (ANewRowCount <= 0) ANewRowCount = 1;
  if (fFixedCols >= ANewColCount) fFixedCols = ANewColCount - 1;
  if (fFixedRows >= ANewRowCount) fFixedRows = ANewRowCount - 1;
  const int oldCols = fColCount;
  const int oldRows = fRowCount;
  TGridViewInfo old;
  // Measured before the counts change, so that ApplySize can compare the old grid boundaries with
  // the new ones.
  CalcViewInfo(old);
  const auto colExtents = SaveExtents(fColExtents);
  const auto rowExtents = SaveExtents(fRowExtents);
  try {
    ApplySize(ANewColCount, ANewRowCount, &old);
    SizeChanged(oldCols, oldRows);
  } catch (...) {
    // The extents go back before ApplySize, because it ends by computing a scroll range that
    // depends on them. There is no old view to compare with here, so null makes it repaint
    // everything.
    RestoreExtents(fColExtents, colExtents);
    RestoreExtents(fRowExtents, rowExtents);
    ApplySize(oldCols, oldRows, nullptr);
    RepaintGrid();
    SizeChanged(oldCols, oldRows);
    throw;
  }
  // A row selection ends at the last column, so it has to be stretched or cut when the number of
  // columns changes.
  if (fOptions.Contains(goRowSelect) && ANewColCount != oldCols) WidenSelectionToRecords();
}

// Takes over the counts, drops the extents beyond them and then pulls the current cell and the
// top-left cell into range. The scroll range comes last, once all of these are settled. ChangeSize
// uses it for the new size and again for going back.
void TExtGrid::ApplySize(int ANewColCount, int ANewRowCount, const TGridViewInfo* AOld) {
  fColCount = ANewColCount;
  fRowCount = ANewRowCount;
  if (fFixedCols >= fColCount) fFixedCols = fColCount - 1;
  if (fFixedRows >= fRowCount) fFixedRows = fRowCount - 1;
  fColExtents.Truncate(fColCount);
  fRowExtents.Truncate(fRowCount);
  bool move = false;
  int col = fCurrent.Left;
  int row = fCurrent.Top;
  // The right edge is tested too, since a current cell can cover several columns. With the count
  // cut from 10 to 6, a cell over columns 4 to 6 reaches past the end and the current cell moves
  // to column 5.
  if (fCurrent.Left >= fColCount || fCurrent.Right >= fColCount) {
    col = fColCount - 1;
    move = true;
  }
  if (RecordOfRow(fCurrent.Top) >= fRowCount || RecordOfRow(fCurrent.Bottom) >= fRowCount) {
    row = RecordToRow(fRowCount - 1, false);
    move = true;
  }
  if (move) SetCurrentCell(col, row, true, true);
  if (fTopLeftCol >= fColCount) fTopLeftCol = std::max(fFixedCols, fColCount - 1);
  if (fTopLeftRecord >= fRowCount) fTopLeftRecord = std::max(fFixedRows, fRowCount - 1);
  if (!AOld || AOld->Horz.FirstGridCell != fTopLeftCol || AOld->Vert.FirstGridCell != fTopLeftRecord) {
    RepaintGrid();
  } else {
    TGridViewInfo now;
    CalcViewInfo(now);
    // With the same top-left cell, just the strips between the old and new boundaries need
    // painting. If the right boundary goes from 500 to 380 pixels, the strip from 380 to 500 is
    // invalidated over the full client height.
    const int x0 = std::min(AOld->Horz.GridBoundary, now.Horz.GridBoundary);
    const int x1 = std::max(AOld->Horz.GridBoundary, now.Horz.GridBoundary);
    const int y0 = std::min(AOld->Vert.GridBoundary, now.Vert.GridBoundary);
    const int y1 = std::max(AOld->Vert.GridBoundary, now.Vert.GridBoundary);
    InvalidatePixels({x0, 0, x1, now.Vert.ClientExtent});
    InvalidatePixels({0, y0, now.Horz.ClientExtent, y1});
  }
  UpdateScrollRange();
}

void TExtGrid::SetFixedCols(int value) {
  // A value out of range is ignored, not clamped, because an unfixed column must remain for the
  // current cell: on a grid of 3 columns, asking for 3 fixed ones changes nothing.
  if (value == fFixedCols || value < 0 || value >= fColCount) return;
  fFixedCols = value;
  InitCurrentCell(false);
  UpdateScrollRange();
  RepaintGrid();
}

void TExtGrid::SetFixedRows(int value) {
  if (value == fFixedRows || value < 0 || value >= fRowCount) return;
  fFixedRows = value;
  // The old current cell may now lie among the fixed rows, so the current cell, the selection and
  // the top-left start again at the first unfixed cell.
  InitCurrentCell(false);
  UpdateScrollRange();
  RepaintGrid();
}

// ---- options ----

void TExtGrid::SetOptions(TGridOptions value) {
  // Row selection wins over the permanent editor. The option is dropped before the comparison, so
  // asking for both while row selection is already on does not count as a change for that reason.
  if (value.Contains(goRowSelect)) value = value.Without(goAlwaysShowEditor);
  const TGridOptions old = fOptions;
  if (old == value) return;
  fOptions = value;
  // While fEditorMode is set the editor is left as it is; otherwise its visibility follows
  // goAlwaysShowEditor.
  if (!fEditorMode) {
    if (value.Contains(goAlwaysShowEditor))
      OpenEditor();
    else if (fEditor && fEditor->isVisible())
      HideEditor(true, true);
  }
  if (!old.Contains(goRowSelect) && value.Contains(goRowSelect)) {
    WidenSelectionToRecords();
    MakeCellVisible(fCurrent.Left, RecordOfRow(fCurrent.Top));
  } else if (old.Contains(goRowSelect) && !value.Contains(goRowSelect)) {
    // Leaving row selection shrinks the selection from whole records to the current cell.
    fAnchor = {fCurrent.Left, fCurrent.Top};
    fMovingCorner = {fCurrent.Right, fCurrent.Bottom};
  }
  RepaintGrid();
}

// ---- fixed cells and draw modes ----

// A fixed cell's extent lives in the grid's own list; a changed value repaints.
static bool PutFixedExtent(TExtentsList& list, int index, int value) {
  // False tells the caller that nothing was stored, which spares it a new scroll range and a
  // repaint. An index without an entry is stored whatever the value.
  if (index < 0) return false;
  const TExtentsItem* item = list.GetItem(index);
  if (item && item->Value == value) return false;
  list.SetExtent(index, value);
  return true;
}

void TExtGrid::SetFixedColWidth(int ACol, int AValue) {
  if (!PutFixedExtent(fColExtents, ACol, AValue)) return;
  UpdateScrollRange();
  RepaintGrid();
}

void TExtGrid::SetFixedRowHeight(int ARecord, int AValue) {
  if (!PutFixedExtent(fRowExtents, ARecord, AValue)) return;
  UpdateScrollRange();
  RepaintGrid();
}

// Writes the widths that the drawing states call for. State 3 of the column guide leaves column 0
// as it is, state 2 sets it to 0 and others to 1000. Columns 1 and 2 are written here in draw
// modes 1 and 2 alone; in other modes their widths come from the setters.
void TExtGrid::ApplyFixedColWidths() {
  if (fColGuideDrawing != 3) SetFixedColWidth(0, fColGuideDrawing == 2 ? 0 : 1000);
  if (fGridDrawMode == 1 || fGridDrawMode == 2) {
    SetFixedColWidth(1, fColCmdDrawing ? 1000 : 0);
    SetFixedColWidth(2, fColSideDrawing == 2 ? 1800 : -1800);
  }
}

void TExtGrid::ApplyFixedRowHeights() {
  if (fRowGuideDrawing != 3) SetFixedRowHeight(0, fRowGuideDrawing == 2 ? 0 : 530);
  if (fGridDrawMode == 1 || fGridDrawMode == 2) {
    const int h = DefaultMmmHeight();
    SetFixedRowHeight(1, fRowTitleDrawing ? h : 0);
    SetFixedRowHeight(2, fRowSideDrawing == 2 ? h : -h);
  }
}

// The mode is stored before the setters below run, because each of them branches on it and may
// override its argument. Going to mode 0 calls SetColCmdDrawing(false), yet that setter then
// stores true and the default width, and SetColSideDrawing(1) stores 0.
void TExtGrid::SetGridDrawMode(int value) {
  if (value == fGridDrawMode) return;
  fGridDrawMode = value;
  if (value == 1 || value == 2) {
    SetFixedCols(3);
    SetFixedRows(3);
  } else {
    SetFixedCols(1);
    SetFixedRows(1);
  }
  // The setters force what the mode requires.
  SetColCmdDrawing(value == 1);
  SetRowTitleDrawing(value == 1);
  SetColSideDrawing(1);
  SetRowSideDrawing(value == 1 ? 3 : 1);
  RepaintGrid();
}

// State 3 also starts with a width of 1000 here, but ApplyFixedColWidths then skips column 0, so a
// width set afterwards is kept.
void TExtGrid::SetColGuideDrawing(int value) {
  fColGuideDrawing = value;
  SetFixedColWidth(0, value == 2 ? 0 : 1000);
}

void TExtGrid::SetRowGuideDrawing(int value) {
  fRowGuideDrawing = value;
  SetFixedRowHeight(0, value == 2 ? 0 : 530);
}

// The argument counts in draw mode 1 alone. Mode 2 forces false and width 0, and the other modes
// force true and the default width. SetRowTitleDrawing follows the same pattern for record 1.
void TExtGrid::SetColCmdDrawing(bool value) {
  if (fGridDrawMode == 1) {
    fColCmdDrawing = value;
    SetFixedColWidth(1, value ? 1000 : 0);
  } else if (fGridDrawMode == 2) {
    fColCmdDrawing = false;
    SetFixedColWidth(1, 0);
  } else {
    fColCmdDrawing = true;
    SetFixedColWidth(1, fDefaultMmmWidth);
  }
}

void TExtGrid::SetRowTitleDrawing(bool value) {
  if (fGridDrawMode == 1) {
    fRowTitleDrawing = value;
    SetFixedRowHeight(1, value ? DefaultMmmHeight() : 0);
  } else if (fGridDrawMode == 2) {
    fRowTitleDrawing = false;
    SetFixedRowHeight(1, 0);
  } else {
    fRowTitleDrawing = true;
    SetFixedRowHeight(1, DefaultMmmHeight());
  }
}

void TExtGrid::SetColSideDrawing(int value) {
  if (fGridDrawMode == 1) {
    fColSideDrawing = value;
    SetFixedColWidth(2, value == 2 ? 1800 : -1800);
  } else if (fGridDrawMode == 2) {
    fColSideDrawing = 1;
    SetFixedColWidth(2, 0);
  } else {
    fColSideDrawing = 0;
    SetFixedColWidth(2, fDefaultMmmWidth);
  }
}

// In draw mode 1, state 2 stores the default height and others store it negated, so the 3 that
// SetGridDrawMode passes for mode 1 gives -h. Other modes ignore the argument.
void TExtGrid::SetRowSideDrawing(int value) {
  const int h = DefaultMmmHeight();
  if (fGridDrawMode == 1) {
    fRowSideDrawing = value;
    SetFixedRowHeight(2, value == 2 ? h : -h);
  } else if (fGridDrawMode == 2) {
    fRowSideDrawing = 1;
    SetFixedRowHeight(2, 0);
  } else {
    fRowSideDrawing = 0;
    SetFixedRowHeight(2, h);
  }
}

// ---- current cell and selection ----

TGridRect TExtGrid::GetSelection() const {
  // The moving corner may lie on any side of the anchor, so the edges are sorted: anchor (5, 2)
  // and corner (3, 7) give left 3, top 2, right 5, bottom 7.
  return {std::min(fAnchor.X, fMovingCorner.X), std::min(fAnchor.Y, fMovingCorner.Y),
          std::max(fAnchor.X, fMovingCorner.X), std::max(fAnchor.Y, fMovingCorner.Y)};
}

// Top and Bottom of the result are records while Left and Right stay grid columns, so it must not
// be used where grid rows are expected.
TGridRect TExtGrid::GetRecordSelection() const {
  TGridRect r = GetSelection();
  r.Top = RecordOfRow(r.Top);
  r.Bottom = RecordOfRow(r.Bottom);
  return r;
}

// Stretches the selection over all columns and over the whole of the records it touches. The edges
// come sorted from GetSelection, so the anchor ends up at the top left even if the selection was
// made upwards.
void TExtGrid::WidenSelectionToRecords() {
  const TGridRect sel = GetSelection();
  fAnchor = {0, RecordToRow(RecordOfRow(sel.Top), false)};
  fMovingCorner = {fColCount - 1, RecordToRow(RecordOfRow(sel.Bottom), true)};
}

// Puts the current cell, the selection and the top-left at the first unfixed cell and clears the
// frozen range. With ASnap the current cell grows to the layout cell that covers it. Without it
// the cell stays a single grid cell, and row selection widens the columns but not the rows.
void TExtGrid::InitCurrentCell(bool ASnap) {
  fFrozenStartCol = fFrozenStartRecord = fFrozenEndCol = fFrozenEndRecord = 0;
  fTopLeftCol = fFixedCols;
  fTopLeftRecord = fFixedRows;
  const int row = RecordToRow(fFixedRows, false);
  TGridRect r{fFixedCols, row, fFixedCols, row};
  if (ASnap) CoveringCellRect(fFixedCols, row, r);
  fCurrent = r;
  fAnchor = {r.Left, r.Top};
  fMovingCorner = {r.Right, r.Bottom};
  if (fOptions.Contains(goRowSelect)) {
    fAnchor.X = 0;
    fMovingCorner.X = fColCount - 1;
    if (ASnap) fMovingCorner.Y = RecordToRow(fFixedRows, true);
  }
}

// Fits the current cell to the layout cell covering its top-left corner. The selection is reset to
// that cell, so a larger one is lost unless row selection widens it again.
void TExtGrid::SnapCurrentCell() {
  TGridRect r;
  CoveringCellRect(fCurrent.Left, fCurrent.Top, r);
  fCurrent = r;
  fAnchor = {r.Left, r.Top};
  fMovingCorner = {r.Right, r.Bottom};
  if (fOptions.Contains(goRowSelect)) WidenSelectionToRecords();
}

void TExtGrid::GotoDataCell(int ARealCol, int AMajorRow) {
  TGridRect r;
  DataCellRect(ARealCol, AMajorRow, r);
  const bool shown = r.Left >= 0 && r.Top >= 0 && ColsPixelWidth(r.Left, r.Right) > 0 && RowsPixelHeight(r.Top, r.Bottom) > 0;
  // A field that the layout leaves out, or shows with no width or height, cannot become current
  // there. The grid then goes to the plain view and looks the cell up again, as its coordinates
  // differ between the views.
  if (IsLayoutView() && !shown) {
    CloseEditor(true);
    SwitchLayoutView(false, true);
    DataCellRect(ARealCol, AMajorRow, r);
  }
  if (r.Left < 0 || r.Top < 0) return;
  SetCurrentCell(r.Left, r.Top, true, true);
}

int TExtGrid::CurrentRealCol() const {
  int col = 0, rec = 0;
  GridToData(fCurrent.Left, fCurrent.Top, col, rec);
  return col;
}

void TExtGrid::ResetView(bool AClearExtents) {
  InitCurrentCell(true);
  if (AClearExtents) {
    fColExtents.Clear();
    fRowExtents.Clear();
  }
  // Clearing the lists also drops the fixed cells' extents, so they have to be written again
  // afterwards.
  ApplyFixedExtents();
  RepaintGrid();
}

// One scroll range for all the fixed extents, not one for each on the way. Only while the view is
// where a reset leaves it: a range on the way could move the top-left back.
void TExtGrid::ApplyFixedExtents() {
  // The former value is put back instead of false, so a call made while the scroll range is
  // already held back does not release it early.
  const bool inRange = fInScrollRange;
  fInScrollRange = true;
  ApplyFixedColWidths();
  ApplyFixedRowHeights();
  fInScrollRange = inRange;
  UpdateScrollRange();
}

void TExtGrid::ReloadLayoutView(bool AOn) {
  CloseEditor(true);
  SwitchLayoutView(AOn, true);
}

// ---- layout view ----

void TExtGrid::SelectLayout(int AId) {
  if (!fLayoutCtrl) return;
  CloseEditor(true);
  LcSelectLayout(AId);
  int cols;
  // A replay works on 63 plain columns whatever layout is selected. Otherwise a negative layout id
  // means that there is no layout and the plain column count applies.
  if (fReplaying) {
    fLayoutView = false;
    cols = 63;
  } else if (LcLayoutId() < 0) {
    fLayoutView = false;
    cols = LcPlainColCount();
  } else {
    fLayoutView = true;
    cols = LcColCount();
  }
  // fLayoutView is already set at this point, because ApplySize may move the current cell and must
  // do so in the coordinates of the new view.
  SetColCount(cols);
  ResetView(true);
}

// Changes the view only if a layout is selected and no replay is running; a replay forces the
// plain view with 63 columns and ignores AOn. If the view is already the wanted one, just the
// column count is refreshed and AReset has no effect. A reset from here keeps the extents, unlike
// the one in SelectLayout.
void TExtGrid::SwitchLayoutView(bool AOn, bool AReset) {
  if (!fLayoutCtrl) return;
  if (fReplaying) {
    if (!fLayoutView && fColCount == 63) return;
    fLayoutView = false;
    SetColCount(63);
    return;
  }
  if (LcLayoutId() < 0) return;
  if (AOn == fLayoutView) {
    SetColCount(AOn ? LcColCount() : LcPlainColCount());
    return;
  }
  fLayoutView = AOn;
  SetColCount(AOn ? LcColCount() : LcPlainColCount());
  if (AReset) ResetView(false);
}

// ---- virtual operations: base behaviour ----

bool TExtGrid::CanSelectCell(int, int) { return true; }

std::string TExtGrid::GetEditText(int, int) { return {}; }
bool TExtGrid::SetEditText(int, int, bool, const std::string&) { return true; }

// Lets the extents, the current cell, the selection and the editor follow columns that were moved.
// It does nothing in a layout view, where grid columns are not data columns. During a replay the
// extents move but the current cell and the selection stay.
void TExtGrid::ColumnsMoved(int AFrom, int ATo, int ACount) {
  if (IsLayoutView() || AFrom == ATo || ACount <= 0) return;
  // A target inside the moved block is no move: for 4 columns from column 3, the targets 4 to 6
  // end here.
  if (AFrom < ATo && ATo <= AFrom + ACount - 1) return;
  const auto inside = [this](int v) { return v >= 0 && v < fColCount; };
  if (!inside(AFrom) || !inside(AFrom + ACount - 1) || !inside(ATo)) return;
  fColExtents.MoveBlock(AFrom, ATo, ACount);
  if (!fReplaying) MoveFollowers(AFrom, ATo, ACount, false);
  UpdateScrollRange();
  RepositionEditor();
  RepaintGrid();
  ShowEditor(true);
}

// Works on records and not on grid rows, so it runs in a layout view as well; MoveFollowers does
// the translation to rows.
void TExtGrid::RecordsMoved(int AFrom, int ATo, int ACount) {
  if (AFrom == ATo || ACount <= 0) return;
  if (AFrom < ATo && ATo <= AFrom + ACount - 1) return;
  const auto inside = [this](int v) { return v >= 0 && v < fRowCount; };
  if (!inside(AFrom) || !inside(AFrom + ACount - 1) || !inside(ATo)) return;
  fRowExtents.MoveBlock(AFrom, ATo, ACount);
  if (!fReplaying) MoveFollowers(AFrom, ATo, ACount, true);
  UpdateScrollRange();
  RepositionEditor();
  RepaintGrid();
  ShowEditor(true);
}

void TExtGrid::MoveFollowers(int AFrom, int ATo, int ACount, bool ARecords) {
  // ATo is the place of the block's last entry when moving forward and of its first when moving
  // back. Two columns from 3 to 8 shift by 8 - 3 - 2 + 1 = 4 and land on 7 and 8; moved to 1 they
  // shift by -2 and land on 1 and 2.
  const int shift = AFrom < ATo ? ATo - AFrom - ACount + 1 : ATo - AFrom;
  const auto follow = [&](int p) { return p >= AFrom && p < AFrom + ACount ? p + shift : p; };
  if (ARecords) {
    // Only the record part of a grid row moves; the band within the record is kept.
    const auto followRow = [&](int g) {
      int rec = 0, band = 0;
      SplitRow(g, rec, band);
      return RecordBandToRow(follow(rec), band);
    };
    fCurrent.Top = followRow(fCurrent.Top);
    fAnchor.Y = followRow(fAnchor.Y);
    fMovingCorner.Y = followRow(fMovingCorner.Y);
  } else {
    fCurrent.Left = follow(fCurrent.Left);
    fAnchor.X = follow(fAnchor.X);
    fMovingCorner.X = follow(fMovingCorner.X);
  }
  TGridCellInfo info;
  // Just Left or Top was moved above, so the cell is looked up again to bring Right and Bottom
  // along.
  GridCellInfo(fCurrent.Left, fCurrent.Top, info);
  fCurrent = info.Rect;
  if (fEditCol >= 0) {
    fEditCol = info.RealCol;
    fEditRow = info.MajorRow;
    fEditRect = info.Rect;
  }
  SelectChange(fCurrent.Left, fCurrent.Top);
}

void TExtGrid::RecordsCopied(int, int, int) {}
void TExtGrid::SelectChange(int, int) {}

// In a layout view the field may have no cell; GotoDataCell takes a negative Left or Top as the
// sign of that.
void TExtGrid::DataCellRect(int ARealCol, int AMajorRow, TGridRect& ARect) const {
  ARect = IsLayoutView() ? LcFieldCellRect(ARealCol, AMajorRow) : TGridRect{ARealCol, AMajorRow, ARealCol, AMajorRow};
}

void TExtGrid::GridCellInfo(int ALayCol, int AMinorRow, TGridCellInfo& AInfo) const {
  if (IsLayoutView()) {
    LcFindLayoutCell(ALayCol, AMinorRow, AInfo);
  } else {
    AInfo = {ALayCol, AMinorRow, 0, {ALayCol, AMinorRow, ALayCol, AMinorRow}};
  }
}

void TExtGrid::CoveringCellRect(int ALayCol, int AMinorRow, TGridRect& ARect) const {
  if (IsLayoutView()) {
    TGridCellInfo info;
    LcFindLayoutCell(ALayCol, AMinorRow, info);
    ARect = info.Rect;
  } else {
    ARect = {ALayCol, AMinorRow, ALayCol, AMinorRow};
  }
}

// The way back from DataCellRect: the current grid cell becomes the column and record of the data
// behind it, as CurrentRealCol needs.
void TExtGrid::GridToData(int ALayCol, int AMinorRow, int& ARealCol, int& AMajorRow) const {
  if (IsLayoutView()) {
    TGridCellInfo info;
    LcFindLayoutCell(ALayCol, AMinorRow, info);
    ARealCol = info.RealCol;
    AMajorRow = info.MajorRow;
  } else {
    ARealCol = ALayCol;
    AMajorRow = AMinorRow;
  }
}

int TExtGrid::LastRecord() const { return fRowCount - 1; }
void TExtGrid::PointingModeChanged() {}
bool TExtGrid::CanSizeExtents(bool) { return true; }
void TExtGrid::SetColsWidth(const TGridRect&, int) {}
void TExtGrid::SetRowsHeight(const TGridRect&, int) {}
void TExtGrid::EditorShown(bool) {}
bool TExtGrid::CanSizeOrMove() { return true; }

bool TExtGrid::CanEditAcceptKey(char16_t) { return true; }
bool TExtGrid::CanGridAcceptKey(int, Qt::KeyboardModifiers) { return true; }
bool TExtGrid::CanEditModify() { return fCanEditModify; }
std::string TExtGrid::GetEditMask(int, int) { return {}; }
int TExtGrid::GetEditLimit() { return 0; }
// An override that throws makes ChangeSize restore the counts and call it again with the same
// arguments, which then equal the current counts. An exception from that second call would replace
// the first one.
void TExtGrid::SizeChanged(int, int) {}


