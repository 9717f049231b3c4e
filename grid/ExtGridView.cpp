// View information, pixel mapping, hit tests and invalidation. Every walk stops once it
// passes the limit, so the cost follows what is on screen, not the cell count.
#include "grid/ExtGrid.h"

#include <QRegion>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

// Maps between cells and pixels for the scrolled and frozen grid, and turns changed cells into
// repaint requests. CalcViewInfo describes each axis as a fixed section, an optional frozen
// section and a scrolling section; the hit tests and the pixel rectangles walk the same sections,
// so they agree on where a cell lies. The vertical axis counts records, while grid rectangles
// count grid rows, so the row functions convert between the two. Invalidation goes through
// GridRectToPixels, either at once or collected until EndRepaintBatch. GetCellBox and GetCellSpan
// work from cell sizes alone, without the scroll position.
int TGridAxisInfo::Extent(int index) const { return Rows ? Grid->RowPixelHeight(index) : Grid->ColPixelWidth(index); }

int TExtGrid::BarThickness() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this); }

// A bar takes room only while it has something to scroll.
int TExtGrid::ClientWidth() const {
  // The width is worked out from the scroll range, not from whether the bar is showing: 300 pixels
  // with a 17 pixel bar and a range above 0 give 283.
  int w = contentsRect().width();
  if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && fVertRangeMax > 0) w -= BarThickness();
  return std::max(0, w);
}

int TExtGrid::ClientHeight() const {
  int h = contentsRect().height();
  if (horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && fHorzRangeMax > 0) h -= BarThickness();
  return std::max(0, h);
}

void TExtGrid::CalcViewInfo(TGridViewInfo& AInfo) const {
  const int cw = ClientWidth();
  const int ch = ClientHeight();
  int lw = cw;
  int lh = ch;
  if (fGridDrawMode == 1) {
    // A far-edge side cell keeps a negative size, so adding it narrows the flow.
    if (fColSideDrawing == 3 && fColCount > 2) lw = cw + ColPixelWidth(2) - 1;
    if (fRowSideDrawing == 3 && fRowCount > 2) lh = ch + RowPixelHeight(2) - 1;
  }
  CalcViewInfoFor(AInfo, lw, lh, cw, ch);
}

void TExtGrid::CalcViewInfoFor(TGridViewInfo& AInfo, int ALimitWidth, int ALimitHeight, int AClientWidth,
                               int AClientHeight) const {
  // Fills one axis from left to right, or top to bottom, with pos as the running pixel edge. The
  // limit ends the flow of cells, while the client extent can be larger when a side cell sits at
  // the far edge.
  const auto fill = [this](TGridAxisInfo& ax, bool rows, int limit, int client) {
    ax.Grid = this;
    ax.Rows = rows;
    ax.FixedCellCount = rows ? fFixedRows : fFixedCols;
    ax.FixedStart = rows ? fGridMarginTop : fGridMarginLeft;
    int pos = ax.FixedStart;
    for (int i = 0; i < ax.FixedCellCount; ++i) pos += ShownExtent(ax.Extent(i));
    ax.FixedBoundary = pos;
    const int frozenStart = rows ? fFrozenStartRecord : fFrozenStartCol;
    // A frozen start of 0 means no freeze. FrozenEnd is exclusive, and without a freeze it equals
    // the fixed cell count, so tests against FrozenEnd work in both cases.
    if (frozenStart > 0) {
      ax.FrozenStart = frozenStart;
      ax.FrozenEnd = rows ? fFrozenEndRecord : fFrozenEndCol;
      for (int i = ax.FrozenStart; i < ax.FrozenEnd; ++i) pos += ShownExtent(ax.Extent(i));
    } else {
      ax.FrozenStart = 0;
      ax.FrozenEnd = ax.FixedCellCount;
    }
    ax.FrozenBoundary = ax.FrozenBoundaryCopy = pos;
    ax.FirstGridCell = rows ? fTopLeftRecord : fTopLeftCol;
    ax.CellCount = rows ? fRowCount : fColCount;
    ax.Limit = ax.LimitCopy = limit;
    ax.ClientExtent = client;
    // Set before the walk so that both last cells have a value even if not one scrolling cell fits
    // completely.
    ax.LastFullVisibleCell = ax.LastVisibleCell = ax.FirstGridCell;
    ax.FullVisibleBoundary = ax.GridBoundary = pos;
    for (int i = ax.FirstGridCell; i < ax.CellCount; ++i) {
      pos += ShownExtent(ax.Extent(i));
      // From pos 50 with limit 200 and three cells of 60, the edges are 110, 170 and 230. The
      // second cell is the last full one with boundary 170, and the third is the last visible one,
      // cut at 200. A cell that ends exactly on the limit counts as full.
      if (pos > limit) {
        ax.GridBoundary = limit;
        ax.LastVisibleCell = i;
        break;
      }
      ax.LastFullVisibleCell = ax.LastVisibleCell = i;
      ax.FullVisibleBoundary = ax.GridBoundary = pos;
    }
  };
  fill(AInfo.Horz, false, ALimitWidth, AClientWidth);
  fill(AInfo.Vert, true, ALimitHeight, AClientHeight);
}

// If the first scrolling column is itself cut off, that column is returned, so the result does not
// prove that it fits.
int TExtGrid::VisibleMaxCol() const {
  TGridViewInfo info;
  CalcViewInfo(info);
  return info.Horz.LastFullVisibleCell;
}

int TExtGrid::VisibleMaxRow() const {
  TGridViewInfo info;
  CalcViewInfo(info);
  return info.Vert.LastFullVisibleCell;
}

// ---- hit test ----

int TExtGrid::AxisCellAt(const TGridAxisInfo& ax, int pos) const {
  // Picks the section that holds pos and walks it from its first cell. The walk ends at pos and
  // not at the limit, so a position past the visible edge can still name a cell; -1 means there is
  // none.
  int from, to, p;
  if (pos < ax.FixedBoundary) {
    from = 0, to = ax.FixedCellCount, p = ax.FixedStart;
  } else if (pos < ax.FrozenBoundary) {
    from = ax.FrozenStart, to = ax.FrozenEnd, p = ax.FixedBoundary;
  } else {
    from = ax.FirstGridCell, to = ax.CellCount, p = ax.FrozenBoundary;
  }
  for (int i = from; i < to; ++i) {
    p += ShownExtent(ax.Extent(i));
    // The end edge belongs to the next cell: with extents 20 and 30 from 0, position 19 is cell 0
    // and 20 is cell 1. A cell with no shown extent is passed over for the same reason.
    if (p > pos) return i;
  }
  return -1;
}

// Layout view, past the fixed records: the walk runs over grid rows.
int TExtGrid::RowAtPixel(const TGridAxisInfo& ax, int pos) const {
  int fromRec, toRec, p;
  if (pos < ax.FrozenBoundary) {
    fromRec = ax.FrozenStart, toRec = ax.FrozenEnd, p = ax.FixedBoundary;
  } else {
    fromRec = ax.FirstGridCell, toRec = ax.CellCount, p = ax.FrozenBoundary;
  }
  // The first row of toRec serves as the exclusive end, so RecordToRow is also asked about the
  // record one past the last.
  const int last = RecordToRow(toRec, false);
  for (int g = RecordToRow(fromRec, false); g < last; ++g) {
    p += ShownExtent(GridRowPixelHeight(g));
    if (p > pos) return g;
  }
  return -1;
}

TGridRect TExtGrid::CellAtPoint(int X, int Y, const TGridViewInfo& AInfo) const {
  const int col = AxisCellAt(AInfo.Horz, X);
  const int row = IsLayoutView() && Y >= AInfo.Vert.FixedBoundary ? RowAtPixel(AInfo.Vert, Y) : AxisCellAt(AInfo.Vert, Y);
  if (col < 0 || row < 0) return {-1, -1, -1, -1};
  // In the fixed columns and records the hit is the single cell; elsewhere it is widened to the
  // rectangle that covers it.
  if (X < AInfo.Horz.FixedBoundary || Y < AInfo.Vert.FixedBoundary) return {col, row, col, row};
  TGridRect r;
  CoveringCellRect(col, row, r);
  return r;
}

TGridRect TExtGrid::CellAtPoint(int X, int Y) const {
  TGridViewInfo info;
  CalcViewInfo(info);
  return CellAtPoint(X, Y, info);
}

// ---- pixel rectangles ----

int TExtGrid::AxisCellStart(const TGridAxisInfo& ax, int a) const {
  int p;
  if (a < ax.FixedCellCount) {
    p = ax.FixedStart;
    for (int i = 0; i < a; ++i) p += ShownExtent(ax.Extent(i));
  } else if (ax.FrozenStart > 0 && a >= ax.FrozenStart && a < ax.FrozenEnd) {
    p = ax.FixedBoundary;
    for (int i = ax.FrozenStart; i < a; ++i) p += ShownExtent(ax.Extent(i));
  } else {
    p = ax.FrozenBoundary;
    // A cell scrolled past gets the frozen boundary, since the loop does not run. For a cell far
    // beyond the view the walk stops just past the limit, so the result then says only that it is
    // off screen.
    for (int i = ax.FirstGridCell; i < a && p <= ax.Limit; ++i) p += ShownExtent(ax.Extent(i));
  }
  return p;
}

// Cells that are not on screen on this axis: scrolled past, or left out by a freeze.
static bool OutOfView(const TGridAxisInfo& ax, int a) {
  // With frozen cells 3 and 4, FrozenEnd 5 and first cell 8, cells 5 to 7 are scrolled past here,
  // and with one fixed cell the next line finds 1 and 2 left out.
  if (a >= ax.FrozenEnd && a < ax.FirstGridCell) return true;
  return ax.FrozenStart > 0 && a >= ax.FixedCellCount && a < ax.FrozenStart;
}

static bool Finish(const TGridAxisInfo& ax, bool AInflate, int s, int e, int& AStart, int& AEnd) {
  // An empty range in the scrolling section has nothing to show. One that starts before the frozen
  // boundary is stretched to that boundary instead.
  if (s >= e) {
    if (s >= ax.FrozenBoundary) return false;
    e = ax.FrozenBoundary;
  }
  if (AInflate) {
    s -= 3;
    e += 3;
  }
  // Clipping comes after the inflation: 1 to 50 inflated is -2 to 53 and becomes 0 to 53.
  AStart = std::max(0, s);
  AEnd = std::min(ax.Limit, e);
  return AStart < AEnd;
}

// Gives the pixels of the part of a to b that is in view, or false if there is none.
bool TExtGrid::AxisRange(const TGridAxisInfo& ax, int a, int b, bool AInflate, int& AStart, int& AEnd) const {
  if (OutOfView(ax, a)) {
    // A start in a gap moves to the next cell in view. With one fixed cell, no freeze and first
    // cell 5, the range 2 to 6 starts at 5, while 2 to 4 lies wholly in the gap and gives false.
    const int next = a < ax.FrozenStart ? ax.FrozenStart : ax.FirstGridCell;
    if (b < next) return false;
    a = next;
  }
  const int s = AxisCellStart(ax, a);
  // If the range ends in a gap, what shows of it reaches to the frozen boundary.
  const int e = OutOfView(ax, b) ? ax.FrozenBoundary : AxisCellStart(ax, b) + ShownExtent(ax.Extent(b));
  return Finish(ax, AInflate, s, e, AStart, AEnd);
}

// The row axis counts records; a and b are grid rows.
bool TExtGrid::RowAxisRange(const TGridAxisInfo& ax, int a, int b, bool AInflate, int& AStart, int& AEnd) const {
  int ra = RecordOfRow(a);
  const int rb = RecordOfRow(b);
  if (OutOfView(ax, ra)) {
    const int next = ra < ax.FrozenStart ? ax.FrozenStart : ax.FirstGridCell;
    if (rb < next) return false;
    ra = next;
    a = RecordToRow(ra, false);
  }
  int s = AxisCellStart(ax, ra);
  // Adds the rows of the record above a. If record 4 holds rows 8 to 10 of 20 pixels and starts at
  // 100, row 9 alone runs from 120 to 140.
  for (int g = RecordToRow(ra, false); g < a; ++g) s += ShownExtent(GridRowPixelHeight(g));
  int e = ax.FrozenBoundary;
  if (!OutOfView(ax, rb)) {
    e = AxisCellStart(ax, rb);
    for (int g = RecordToRow(rb, false); g <= b; ++g) e += ShownExtent(GridRowPixelHeight(g));
  }
  return Finish(ax, AInflate, s, e, AStart, AEnd);
}

TPixelRect TExtGrid::GridRectToPixels(const TGridRect& ARect, bool AInflate, const TGridViewInfo& AInfo) const {
  const TGridRect& r = ARect;
  if (r.Left < 0 || r.Top < 0 || r.Right < r.Left || r.Bottom < r.Top) return {};
  if (r.Left > AInfo.Horz.LastVisibleCell || RecordOfRow(r.Top) > AInfo.Vert.LastVisibleCell) return {};
  TPixelRect p;
  // A range from column 0 takes the whole client width whatever its right column is, and one from
  // row 0 takes the whole height, so these rectangles can be larger than their cells.
  if (r.Left == 0) {
    p.Left = AInfo.Horz.FixedStart;
    p.Right = AInfo.Horz.ClientExtent;
  } else if (r.Left == 2 && r.Right == 2 && fGridDrawMode == 1 && fColSideDrawing == 3) {
    // The side column lies outside the flow. For a client width of 400 and a column width of -50,
    // CalcViewInfo sets the limit to 349, so the column takes 350 to 400.
    p.Left = AInfo.Horz.Limit + 1;
    p.Right = AInfo.Horz.ClientExtent;
  } else if (!AxisRange(AInfo.Horz, r.Left, r.Right, AInflate, p.Left, p.Right)) {
    return {};
  }
  if (r.Top == 0) {
    p.Top = AInfo.Vert.FixedStart;
    p.Bottom = AInfo.Vert.ClientExtent;
  } else if (r.Top == 2 && r.Bottom == 2 && fGridDrawMode == 1 && fRowSideDrawing == 3) {
    p.Top = AInfo.Vert.Limit + 1;
    p.Bottom = AInfo.Vert.ClientExtent;
  } else if (!RowAxisRange(AInfo.Vert, r.Top, r.Bottom, AInflate, p.Top, p.Bottom)) {
    return {};
  }
  return p;
}

TPixelRect TExtGrid::GridRectToPixels(const TGridRect& ARect, bool AInflate) const {
  TGridViewInfo info;
  CalcViewInfo(info);
  return GridRectToPixels(ARect, AInflate, info);
}

TPixelRect TExtGrid::RecordRectToPixels(const TGridRect& ARect, bool AInflate) const {
  // The flag picks the first row of the top record and the last row of the bottom one, so records
  // are covered whole.
  return GridRectToPixels({ARect.Left, RecordToRow(ARect.Top, false), ARect.Right, RecordToRow(ARect.Bottom, true)},
                          AInflate);
}

// ---- invalidation ----

void TExtGrid::InvalidatePixels(const TPixelRect& r) {
  if (r.IsEmpty()) return;
  // Right and Bottom are exclusive here, so their differences are the size without adding 1.
  viewport()->update(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
}

void TExtGrid::InvalidateGrid() { RepaintGrid(); }

// Qt drops the updates of a hidden widget; here the geometry that would feed them is skipped.
void TExtGrid::InvalidateGridRect(const TGridRect& ARect) {
  if (!viewport()->isVisible()) return;
  if (fRepaintBatch > 0) {
    // During a batch, cells are stored rather than pixels. A rectangle is dropped only if it
    // equals the one just before it, which is enough for repeated calls on one cell.
    if (fPendingRepaints.empty() || !(fPendingRepaints.back() == ARect)) fPendingRepaints.push_back(ARect);
    return;
  }
  InvalidatePixels(GridRectToPixels(ARect, false));
}

void TExtGrid::InvalidateRecordRange(const TGridRect& ARect) {
  if (!viewport()->isVisible()) return;
  InvalidateGridRect({ARect.Left, RecordToRow(ARect.Top, false), ARect.Right, RecordToRow(ARect.Bottom, true)});
}

void TExtGrid::InvalidateRecords(int AFrom, int ATo) { InvalidateRecordRange({0, AFrom, fColCount - 1, ATo}); }
// Rows are widened to the whole records that hold them.
void TExtGrid::InvalidateRows(int AFromRow, int AToRow) { InvalidateRecords(RecordOfRow(AFromRow), RecordOfRow(AToRow)); }

void TExtGrid::InvalidateCell(int ARealCol, int AMajorRow) {
  if (!viewport()->isVisible()) return;
  TGridRect r;
  DataCellRect(ARealCol, AMajorRow, r);
  if (r.Left < 0 || r.Top < 0) return;
  InvalidateGridRect(r);
}

void TExtGrid::EndRepaintBatch() {
  // Batches nest: the outermost end, which brings the counter to 0, does the repaint.
  if (fRepaintBatch <= 0 || --fRepaintBatch > 0 || fPendingRepaints.empty()) return;
  std::vector<TGridRect> pending;
  // The list is emptied before the visibility test, so a hidden grid does not carry old rectangles
  // into a later batch.
  pending.swap(fPendingRepaints);
  if (!viewport()->isVisible()) return;
  // One view calculation serves all the stored rectangles, which are mapped with the scroll
  // position at this moment.
  TGridViewInfo info;
  CalcViewInfo(info);
  QRegion region;
  for (const TGridRect& r : pending) {
    const TPixelRect p = GridRectToPixels(r, false, info);
    if (!p.IsEmpty()) region += QRect(p.Left, p.Top, p.Right - p.Left, p.Bottom - p.Top);
  }
  if (!region.isEmpty()) viewport()->update(region);
}

// ---- cell boxes ----

TCellBox TExtGrid::GetCellBox(int ALayCol, int AMinorRow, TCellBoxFlags AFlags) const {
  const bool AWithPartial = AFlags.Has(cbPartial), AAbsHeight = AFlags.Has(cbHiddenHeights),
             AAbsWidth = AFlags.Has(cbHiddenWidths);
  // A size below 0 is a hidden one that keeps its value: -30 counts as 0, or as 30 if hidden sizes
  // are asked for.
  const auto counted = [](int v, bool abs) { return v > 0 ? v : (abs ? -v : 0); };
  TCellBox box;
  const int rec = RecordOfRow(AMinorRow);
  if (ALayCol >= fFixedCols && rec != 0) {
    TGridCellInfo info;
    GridCellInfo(ALayCol, AMinorRow, info);
    box.RealCol = info.RealCol;
    box.MajorRow = info.MajorRow;
    box.BandRow = info.BandRow;
    if (info.RealCol >= 0) {
      const TGridRect& r = info.Rect;
      box.Rect = r;
      box.FirstCol = r.Left;
      box.FirstRow = r.Top;
      bool colFound = false, rowFound = false;
      int partW = 0, partH = 0;
      for (int c = r.Left; c <= r.Right; ++c) {
        const int w = ColPixelWidth(c);
        // FirstCol becomes the first column with a width; if none has one, it stays at the left
        // edge of the rectangle.
        if (w > 0 && !colFound) box.FirstCol = c, colFound = true;
        box.Width += counted(w, AAbsWidth);
        if (c >= ALayCol) partW += counted(w, AAbsWidth);
      }
      for (int g = r.Top; g <= r.Bottom; ++g) {
        const int h = GridRowPixelHeight(g);
        if (h > 0 && !rowFound) box.FirstRow = g, rowFound = true;
        box.Height += counted(h, AAbsHeight);
        if (g >= AMinorRow) partH += counted(h, AAbsHeight);
      }
      const bool first = ALayCol == box.FirstCol && AMinorRow == box.FirstRow;
      // For widths 40, -30 and 50 asked at the third column, Width is 90, or 120 with hidden
      // widths counted. With cbPartial the partial width is 50, the part from the asked column on;
      // at the first shown cell it is the full size.
      box.PartialWidth = AWithPartial && !first ? partW : box.Width;
      box.PartialHeight = AWithPartial && !first ? partH : box.Height;
    } else {
      box.Rect = {ALayCol, AMinorRow, ALayCol, AMinorRow};
      box.FirstCol = ALayCol;
      box.FirstRow = AMinorRow;
      // No data cell lies here, so the box is the one grid cell and its sizes keep their sign.
      box.Width = box.PartialWidth = ColPixelWidth(ALayCol);
      box.Height = box.PartialHeight = GridRowPixelHeight(AMinorRow);
    }
    return box;
  }
  // A cell in a fixed column or in record 0 spans all the rows of its record.
  const int top = RecordToRow(rec, false);
  const int bottom = RecordToRow(rec, true);
  box.RealCol = ALayCol;
  box.MajorRow = rec;
  box.BandRow = BandRowOf(AMinorRow);
  box.Rect = {ALayCol, top, ALayCol, bottom};
  box.FirstCol = ALayCol;
  box.FirstRow = top;
  // FirstRow moves to the first row with a height, except in record 0, where it stays at the top.
  if (rec != 0)
    for (int g = top; g <= bottom; ++g)
      if (GridRowPixelHeight(g) > 0) {
        box.FirstRow = g;
        break;
      }
  box.Width = box.PartialWidth = ColPixelWidth(ALayCol);
  box.Height = box.PartialHeight = RowPixelHeight(rec);
  return box;
}

TCellSpan TExtGrid::GetCellSpan(int ALayCol, int AMinorRow, bool AWithWidth) const {
  TCellSpan span;
  const int rec = RecordOfRow(AMinorRow);
  if (ALayCol >= fFixedCols && rec != 0) {
    TGridCellInfo info;
    GridCellInfo(ALayCol, AMinorRow, info);
    span.RealCol = info.RealCol;
    span.MajorRow = info.MajorRow;
    // The same choice of rectangle as in GetCellBox, without adding up the sizes; the width is
    // worked out only on request.
    span.Rect = info.RealCol >= 0 ? info.Rect : TGridRect{ALayCol, AMinorRow, ALayCol, AMinorRow};
  } else {
    span.RealCol = ALayCol;
    span.MajorRow = rec;
    span.Rect = {ALayCol, RecordToRow(rec, false), ALayCol, RecordToRow(rec, true)};
  }
  if (AWithWidth) span.Width = ColsPixelWidth(span.Rect.Left, span.Rect.Right);
  return span;
}
