// Top-left, scroll bars with a fixed 0..127 thumb range, scroll messages, pixel scrolling of
// a one-column grid, bringing cells into view and frozen panes.
#include "grid/ExtGrid.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cstdlib>

// Keeps the top-left cell, the scroll bars and the pixels on screen in step. Scroll messages and
// requests to show a cell settle on a new top-left; TopLeftMoved then sets the thumbs and either
// shifts the contents or repaints the grid. A grid with one column scrolls sideways by pixels
// instead, with fHorzOffset as its position and PixelScroll as its path. Frozen panes raise the
// first cell that can scroll, so the ranges are counted again whenever panes are frozen or
// released.
static constexpr int kThumbMax = 127;

// Walks back from ALast while the cells still fit, which gives the smallest top-left that shows
// ALast whole. With room 100, FrozenEnd 1 and cells of 30, ALast 9 gives 7: the sums 30, 60 and 90
// fit, 120 does not. A cell larger than the room gives itself.
int TExtGrid::FirstFittingCell(const TGridAxisInfo& ax, int ALast) const {
  if (ALast < ax.FrozenEnd) return ALast;
  const int room = ax.Limit - ax.FrozenBoundary;
  int sum = ShownExtent(ax.Extent(ALast));
  if (sum > room) return ALast;
  int c = ALast;
  while (c - 1 >= ax.FrozenEnd) {
    const int s = ShownExtent(ax.Extent(c - 1));
    if (sum + s > room) break;
    sum += s;
    --c;
  }
  return c;
}

// The result lies below FrozenEnd when no cell is left to scroll, so callers raise it to FrozenEnd
// before using it as a limit.
TGridCoord TExtGrid::MaxTopLeft(const TGridViewInfo& AInfo) const {
  return {FirstFittingCell(AInfo.Horz, fColCount - 1), FirstFittingCell(AInfo.Vert, fRowCount - 1)};
}

void TExtGrid::CalcScrollViewInfo(TGridViewInfo& AInfo) const {
  const int cw = contentsRect().width();
  const int ch = contentsRect().height();
  int lw = cw, lh = ch;
  if (fGridDrawMode == 1) {
    // The layout is measured wider than the client area here: a width of 300 with a column 2 of 40
    // gives 339, while the client width stays 300. The count test keeps index 2 valid.
    if (fColSideDrawing == 3 && fColCount > 2) lw = cw + ColPixelWidth(2) - 1;
    if (fRowSideDrawing == 3 && fRowCount > 2) lh = ch + RowPixelHeight(2) - 1;
  }
  CalcViewInfoFor(AInfo, lw, lh, cw, ch);
}

// ---- top-left ----

void TExtGrid::ScrollTo(int ACol, int ARecord) {
  if (ACol == fTopLeftCol && ARecord == fTopLeftRecord) return;
  // While dragging, a target inside the fixed or frozen cells moves the top-left back to the
  // frozen end; otherwise such a target leaves that axis alone.
  const bool dragging = fMouseState != 0 || fHeaderSelect == 1 || fHeaderSelect == 2;
  const int oldCol = fTopLeftCol;
  const int oldRecord = fTopLeftRecord;
  if (ACol < fColCount) {
    if (ACol >= FrozenEndCol())
      fTopLeftCol = ACol;
    else if (dragging)
      fTopLeftCol = FrozenEndCol();
  }
  if (ARecord < fRowCount) {
    if (ARecord >= FrozenEndRecord())
      fTopLeftRecord = ARecord;
    else if (dragging)
      fTopLeftRecord = FrozenEndRecord();
  }
  if (fTopLeftCol != oldCol || fTopLeftRecord != oldRecord) TopLeftMoved(oldCol, oldRecord);
}

// Expects the new top-left to be in the fields already and gets the old one as arguments, so that
// it can work out how far the contents have to travel.
void TExtGrid::TopLeftMoved(int AOldCol, int AOldRecord) {
  UpdateScrollPos();
  TGridViewInfo info;
  CalcViewInfo(info);
  const int roomX = info.Horz.GridBoundary - info.Horz.FrozenBoundary;
  const int roomY = info.Vert.GridBoundary - info.Vert.FrozenBoundary;
  // Distances are summed only as far as they can still fit.
  const auto distance = [](int from, int to, int room, auto extent) {
    // The loop stops as soon as the sum exceeds the room, so a long jump costs no more than a
    // windowful of visible cells, and the excess alone is enough to choose the repaint below.
    const int lo = std::min(from, to), hi = std::max(from, to);
    int sum = 0;
    for (int i = lo; i < hi && sum <= room; ++i) sum += ShownExtent(extent(i));
    // Moving on to a later cell shifts the contents back: from cell 2 to 4 over extents 20 and 30
    // gives -50, and the way back gives 50.
    return to > from ? -sum : sum;
  };
  const int dx = distance(AOldCol, fTopLeftCol, roomX, [this](int i) { return ColPixelWidth(i); });
  const int dy = distance(AOldRecord, fTopLeftRecord, roomY, [this](int i) { return RowPixelHeight(i); });
  if (std::abs(dx) > roomX || std::abs(dy) > roomY)
    RepaintGrid();
  else
    ScrollGridContents(dx, dy, info);
  TopLeftChanged();
}

void TExtGrid::ScrollGridContents(int dx, int dy, const TGridViewInfo& AInfo) {
  if (dx == 0 && dy == 0) return;
  ++fBlitCount;
  // The frame and the header lines are painted over the cells: they must not travel with the
  // blitted contents. Their places are repainted before and after the move.
  const TPixelRect frameOuter = fFrameOuter;
  // Clears the stored outline, which is why it was copied first: the copy is needed after the move
  // to find where the frame's pixels went.
  EraseSelectionFrame(false);
  const TGridAxisInfo& h = AInfo.Horz;
  const TGridAxisInfo& v = AInfo.Vert;
  QWidget* port = viewport();
  const auto scroll = [port](int x, int y, int l, int t, int r, int b) {
    if (r > l && b > t) port->scroll(x, y, QRect(l, t, r - l, b - t));
  };
  // A diagonal move has to be split, because the fixed and frozen rows may travel only sideways
  // and the fixed and frozen columns only up or down. The strips beyond Limit follow one direction
  // each as well.
  if (dx != 0 && dy != 0) {
    if (v.FixedStart < v.FrozenBoundary) scroll(dx, 0, h.FrozenBoundary, v.FixedStart, h.Limit, v.FrozenBoundary);
    if (h.FixedStart < h.FrozenBoundary) scroll(0, dy, h.FixedStart, v.FrozenBoundary, h.FrozenBoundary, v.Limit);
    scroll(dx, dy, h.FrozenBoundary, v.FrozenBoundary, h.Limit, v.Limit);
    if (h.Limit < h.ClientExtent) scroll(0, dy, h.Limit, v.FrozenBoundary, h.ClientExtent, v.Limit);
    if (v.Limit < v.ClientExtent) scroll(dx, 0, h.FrozenBoundary, v.Limit, h.Limit, v.ClientExtent);
  } else if (dy != 0) {
    scroll(0, dy, h.FixedStart, v.FrozenBoundary, h.ClientExtent, v.Limit);
  } else {
    scroll(dx, 0, h.FrozenBoundary, v.FixedStart, h.Limit, v.ClientExtent);
  }
  const auto shifted = [dx, dy](TPixelRect r) {
    if (!r.IsEmpty()) r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
    return r;
  };
  InvalidatePixels(shifted(frameOuter));
  if (fSizingLine >= 0 || fMoveLine >= 0) viewport()->update();  // a line crosses the whole grid
  if (fGridDrawMode == 3) {
    // These two pixels lie just ahead of the area that moves, so the blit does not renew them.
    if (dx != 0) InvalidatePixels({h.FrozenBoundary - 2, v.FixedStart, h.FrozenBoundary, v.Limit});
    if (dy != 0) InvalidatePixels({h.FixedStart, v.FrozenBoundary - 2, h.Limit, v.FrozenBoundary});
  }
  if (dx != 0 && fGridMarginLeft > 0) InvalidatePixels({0, 0, h.Limit, v.FixedStart});
  if (dy != 0 && fGridMarginTop > 0) InvalidatePixels({0, 0, h.FixedStart, v.Limit});
}

// ---- scroll bars ----

void TExtGrid::UpdateScrollRange() {
  // Setting a range can show or hide a bar and so resize the grid. The flag makes a call that
  // comes back here during that time return at once.
  if (fInScrollRange || fScrollBars == TScrollStyle::ssNone) return;
  fInScrollRange = true;
  TGridViewInfo info;
  CalcScrollViewInfo(info);
  TGridCoord max = MaxTopLeft(info);
  const int oldCol = fTopLeftCol;
  const int oldRecord = fTopLeftRecord;
  const bool horz = fScrollBars == TScrollStyle::ssHorizontal || fScrollBars == TScrollStyle::ssBoth;
  const bool vert = fScrollBars == TScrollStyle::ssVertical || fScrollBars == TScrollStyle::ssBoth;
  int hmax = 0, vmax = 0;
  if (horz) {
    if (fColCount == 1) {
      // With one column the bar counts pixels, not cells: a column of 500 in a client width of 300
      // gives a range of 0 to 200.
      hmax = std::max(0, ColPixelWidth(0) - info.Horz.ClientExtent);
    } else {
      // A range of 0 means that everything fits and there is nothing to scroll.
      hmax = max.X > info.Horz.FrozenEnd ? kThumbMax : 0;
      max.X = std::max(max.X, info.Horz.FrozenEnd);
      // After the window has grown or columns have gone, the old top-left could leave empty space
      // behind the last column, so it is pulled back.
      if (fTopLeftCol > max.X) fTopLeftCol = max.X;
    }
  }
  if (vert) {
    vmax = max.Y > info.Vert.FrozenEnd ? kThumbMax : 0;
    max.Y = std::max(max.Y, info.Vert.FrozenEnd);
    if (fTopLeftRecord > max.Y) fTopLeftRecord = max.Y;
  }
  fHorzRangeMax = hmax;
  fVertRangeMax = vmax;
  {
    // Not blocked: the scroll area shows and hides a bar on its range change.
    horizontalScrollBar()->setRange(0, hmax);
    horizontalScrollBar()->setPageStep(fColCount == 1 ? std::max(1, info.Horz.ClientExtent) : 16);
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setRange(0, vmax);
    verticalScrollBar()->setPageStep(16);
    verticalScrollBar()->setSingleStep(1);
  }
  fInScrollRange = false;
  // The thumbs come after the ranges, since a scroll bar clamps its value to the range it has at
  // that moment.
  UpdateScrollPos();
  if (fTopLeftCol != oldCol || fTopLeftRecord != oldRecord) TopLeftMoved(oldCol, oldRecord);
}

// Counts both ends, skips hidden cells, and gives 0 when AFrom lies after ATo.
int TExtGrid::VisibleCellsBetween(bool ARows, int AFrom, int ATo) const {
  int n = 0;
  for (int i = AFrom; i <= ATo; ++i)
    if ((ARows ? RowPixelHeight(i) : ColPixelWidth(i)) > 0) ++n;
  return n;
}

int TExtGrid::ThumbPosition(bool AHorz, const TGridViewInfo& AInfo) const {
  const TGridAxisInfo& ax = AHorz ? AInfo.Horz : AInfo.Vert;
  const TGridCoord maxTL = MaxTopLeft(AInfo);
  const int max = std::max(AHorz ? maxTL.X : maxTL.Y, ax.FrozenEnd);
  const int top = AHorz ? fTopLeftCol : fTopLeftRecord;
  // The count includes the first cell itself, hence the -1. With FrozenEnd 1, max 128, top 51 and
  // no hidden cells, scrolled is 50 and span is 127, so the thumb stands at 50.
  const int scrolled = VisibleCellsBetween(!AHorz, ax.FrozenEnd, top) - 1;
  const int span = VisibleCellsBetween(!AHorz, ax.FrozenEnd, max) - 1;
  // With at most one visible cell to scroll over there is no proportion: the thumb sits at
  // an end of the bar.
  if (span <= 0) return top >= max ? kThumbMax : 0;
  return std::clamp(vela::GridMulDiv(scrolled, kThumbMax, span), 0, kThumbMax);
}

void TExtGrid::SetThumb(bool AHorz, int APos) {
  QScrollBar* bar = AHorz ? horizontalScrollBar() : verticalScrollBar();
  if (bar->value() == APos) return;
  // A thumb set from code must not come back as a scroll request through the bar's signals.
  QSignalBlocker block(bar);
  bar->setValue(APos);
}

// A grid on a page that is not shown counts its thumbs when it is shown (showEvent): counting
// walks every cell up to the top-left and the last one.
static bool ThumbsDeferred(const QWidget& grid, bool whenShown) {
  // A hidden grid that is itself a window is still counted, unless whenShown asks for the delay.
  return (whenShown || !grid.isWindow()) && !grid.isVisible();
}

void TExtGrid::UpdateScrollPos() {
  if (fScrollBars == TScrollStyle::ssNone) return;
  const bool deferred = ThumbsDeferred(*this, fThumbsWhenShown);
  if (fColCount == 1) {
    TGridViewInfo now;
    CalcViewInfo(now);
    const int dataWidth = ClientWidth() - now.Horz.FixedBoundary;
    const int width = ColPixelWidth(0);
    // The column would end short of the right edge, so the offset is cut back. A width of 500, an
    // offset of 250 and a data width of 300 leave only 250 to show, and the offset becomes 200.
    // PixelScroll sets the thumb itself.
    if (fHorzOffset > 0 && width - fHorzOffset < dataWidth)
      PixelScroll(TScrollCode::ThumbPosition, width - dataWidth);
    else
      SetThumb(true, fHorzOffset);
  }
  // The pixel thumb above needs only one column width, so it is set even when the counting of
  // cells is put off.
  if (deferred) return;
  TGridViewInfo info;
  CalcScrollViewInfo(info);
  if (fColCount != 1) SetThumb(true, ThumbPosition(true, info));
  SetThumb(false, ThumbPosition(false, info));
}

// ---- scroll messages ----

void TExtGrid::ScrollMessage(bool AHorz, TScrollCode ACode, int APos) {
  // The grid takes the focus, unless its own editor has it (the editor keeps it while parked).
  if (isVisible() && isEnabled() && (focusPolicy() & Qt::TabFocus) && !FocusInGrid(QApplication::focusWidget()))
    setFocus();
  if (AHorz && fColCount == 1) {
    PixelScroll(ACode, APos);
    return;
  }
  // Two measurements are needed: this one sets the furthest top-left, as it does for the range,
  // while the other describes the window for paging.
  TGridViewInfo scrollInfo;
  CalcScrollViewInfo(scrollInfo);
  TGridViewInfo info;
  CalcViewInfo(info);
  const TGridAxisInfo& ax = AHorz ? info.Horz : info.Vert;
  const TGridCoord maxTL = MaxTopLeft(scrollInfo);
  const int max = std::max(AHorz ? maxTL.X : maxTL.Y, ax.FrozenEnd);
  // The first cell that can scroll: the fixed count, or the frozen end while panes are frozen
  // (the thumb counts from there too, so its ends reach the ends of the scrolled cells).
  const int fixed = ax.FrozenEnd;
  const int cur = AHorz ? fTopLeftCol : fTopLeftRecord;
  const auto step = [&](int c) {
    switch (ACode) {
      case TScrollCode::LineUp: return c - 1;
      case TScrollCode::LineDown: return c + 1;
      // The current top cell becomes the last whole one after paging up, and the last whole cell
      // becomes the top after paging down. At least one cell is moved, or a cell larger than the
      // window would block paging.
      case TScrollCode::PageUp: return c - std::max(1, cur - FirstFittingCell(ax, cur));
      case TScrollCode::PageDown: return c + std::max(1, ax.LastFullVisibleCell - cur);
      case TScrollCode::ThumbTrack:
        if (!fOptions.Contains(goThumbTracking)) return c;
        [[fallthrough]];
      // Maps the thumb linearly onto the cells: 0 gives fixed and 127 gives max. With fixed 1 and
      // max 128, position 50 gives cell 51.
      case TScrollCode::ThumbPosition: return fixed + vela::GridMulDiv(APos, max - fixed, kThumbMax);
      case TScrollCode::Top: return fixed;
      case TScrollCode::Bottom: return max;
      case TScrollCode::EndScroll: break;
    }
    return c;
  };
  int next = step(cur);
  // Goes on in the same direction past hidden cells. Codes with an absolute target return the same
  // cell again, and the inner test ends the loop for them.
  while (ax.Extent(next) <= 0 && next > fixed && next < max) {
    const int again = step(next);
    if (again == next) break;
    next = again;
  }
  next = std::clamp(next, fixed, std::max(fixed, max));
  if (next == cur) {
    UpdateScrollPos();  // a thumb dropped where nothing changes goes back to its place
    return;
  }
  if (AHorz)
    ScrollTo(next, fTopLeftRecord);
  else
    ScrollTo(fTopLeftCol, next);
}

void TExtGrid::PixelScroll(TScrollCode ACode, int APos) {
  TGridViewInfo info;
  CalcViewInfo(info);
  const int dataWidth = ClientWidth() - info.Horz.FixedBoundary;
  const int max = std::max(0, ShownExtent(ColPixelWidth(fTopLeftCol)) - dataWidth);
  int next = fHorzOffset;
  switch (ACode) {
    case TScrollCode::LineUp: next -= fontMetrics().horizontalAdvance(QLatin1Char('0')); break;
    case TScrollCode::LineDown: next += fontMetrics().horizontalAdvance(QLatin1Char('0')); break;
    case TScrollCode::PageUp: next -= dataWidth; break;
    case TScrollCode::PageDown: next += dataWidth; break;
    case TScrollCode::ThumbTrack:
      if (!fOptions.Contains(goThumbTracking)) break;
      [[fallthrough]];
    case TScrollCode::ThumbPosition: next = APos; break;
    case TScrollCode::Top: next = 0; break;
    case TScrollCode::Bottom: next = max; break;
    case TScrollCode::EndScroll: break;
  }
  next = std::clamp(next, 0, max);
  if (next == fHorzOffset) {
    SetThumb(true, fHorzOffset);
    return;
  }
  // Positive when the offset shrinks, as the contents then move to the right.
  const int dx = fHorzOffset - next;
  fHorzOffset = next;
  ScrollGridContents(dx, 0, info);
  InvalidatePixels({0, 0, info.Horz.ClientExtent, info.Vert.FixedBoundary});
  SetThumb(true, fHorzOffset);
}

// ---- bringing cells into view ----

void TExtGrid::MakeCellVisible(int ACol, int ARecord) {
  const bool dragging = fMouseState != 0 || fHeaderSelect == 1 || fHeaderSelect == 2;
  const int feCol = FrozenEndCol();
  const int feRec = FrozenEndRecord();
  // Frozen cells are on screen anyway. A drag goes on, because reaching them should scroll back to
  // the frozen end.
  if (!dragging && ACol < feCol && ARecord < feRec) return;
  TGridViewInfo info;
  CalcViewInfo(info);
  if (ACol >= fTopLeftCol && ACol <= info.Horz.LastFullVisibleCell && ARecord >= fTopLeftRecord &&
      ARecord <= info.Vert.LastFullVisibleCell)
    return;
  const int oldCol = fTopLeftCol;
  const int oldRecord = fTopLeftRecord;
  // Moves the top-left as little as possible: a cell before it becomes the new top-left, and a
  // cell behind the last whole one becomes the last whole one. With cells of equal size, five of
  // which fit, cell 12 gives top-left 8.
  const auto bring = [&](int cell, int count, int frozenEnd, const TGridAxisInfo& ax, int& topLeft) {
    if ((cell < frozenEnd && !dragging) || cell < 0 || cell >= count) return;
    if (cell < topLeft)
      topLeft = cell;
    else if (cell > ax.LastFullVisibleCell)
      topLeft = FirstFittingCell(ax, cell);
    topLeft = std::max(topLeft, frozenEnd);
  };
  bring(ACol, fColCount, feCol, info.Horz, fTopLeftCol);
  bring(ARecord, fRowCount, feRec, info.Vert, fTopLeftRecord);
  // Both axes are settled first, so a diagonal jump is one move with one notification.
  if (fTopLeftCol != oldCol || fTopLeftRecord != oldRecord) TopLeftMoved(oldCol, oldRecord);
}

// Only the top left corner is brought into view; the rest of the rectangle may stay outside.
void TExtGrid::MakeRectVisible(const TGridRect& ARect) { MakeCellVisible(ARect.Left, RecordOfRow(ARect.Top)); }

// ---- frozen panes ----

void TExtGrid::FreezePanes(int ACol, int ARecord, bool AFreeze) {
  if (AFreeze) {
    // A second freeze would overwrite the top-left saved by the first one, which is needed to undo
    // it.
    if (fFrozenStartCol > 0 || fFrozenStartRecord > 0) return;
    const auto freeze = [](int cell, int fixed, int count, int& start, int& end, int& topLeft) {
      if (cell > fixed && cell < count) {
        // The old top-left is kept as the start of the pane, and scrolling begins at the given
        // cell. With top-left 3 and cell 6, cells 3 to 5 stand still and 6 is the first to scroll.
        start = topLeft;
        end = topLeft = cell;
        return true;
      }
      start = end = 0;
      return false;
    };
    const bool cols = freeze(ACol, fFixedCols, fColCount, fFrozenStartCol, fFrozenEndCol, fTopLeftCol);
    const bool records = freeze(ARecord, fFixedRows, fRowCount, fFrozenStartRecord, fFrozenEndRecord, fTopLeftRecord);
    const bool any = cols || records;
    if (!any) return;
  } else {
    if (fFrozenStartCol <= 0 && fFrozenStartRecord <= 0) return;
    if (fFrozenStartCol > 0) fTopLeftCol = fFrozenStartCol;
    if (fFrozenStartRecord > 0) fTopLeftRecord = fFrozenStartRecord;
    // Has to be read before the frozen ends are cleared. A current cell in the scrolled part may
    // be out of view once the old top-left is back.
    const bool show = fCurrent.Left >= FrozenEndCol() && CurrentRecord() >= FrozenEndRecord();
    fFrozenStartCol = fFrozenStartRecord = fFrozenEndCol = fFrozenEndRecord = 0;
    if (show) MakeCellVisible(fCurrent.Left, CurrentRecord());
  }
  UpdateScrollRange();
  RepaintGrid();
}
