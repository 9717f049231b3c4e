// The current cell and the selection (cells, headers, the whole grid), the selection frame and
// what a sheet's painting draws over its cells: the frame and the sizing and move lines.
#include "grid/ExtGrid.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>

// Moves the current cell and the selection, and keeps the screen in line with them by invalidating
// only what changes. A selection is held as two corners, fAnchor and fMovingCorner; the methods
// that change them compare GetSelection before and after, and hand the old rectangle to
// SelectionChanged. The frame and the sizing and move lines are inverted over the finished cells
// during painting. The outline last painted is remembered, so that it can be invalidated later,
// when the selection has already moved on.
static QRect ToQRect(const TPixelRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

// ---- current cell and selection ----

void TExtGrid::MoveCurrentCell(int ALayCol, int AMinorRow, TCellMoveFlags AFlags) {
  const bool AWholeRecord = AFlags.Has(mcWholeRecord), AShow = AFlags.Has(mcShow);
  bool AMoveAnchor = AFlags.Has(mcMoveAnchor);
  const int rec = RecordOfRow(AMinorRow);
  // Fixed cells and places outside the grid are refused before anything is changed.
  if (ALayCol < fFixedCols || ALayCol >= fColCount || rec < fFixedRows || rec >= fRowCount) return;
  const TGridRect oldSel = GetSelection();
  const TGridRect oldCur = fCurrent;
  TGridRect r;
  CoveringCellRect(ALayCol, AMinorRow, r);
  if (oldSel.Left == 0 || oldSel.Top == 0) AMoveAnchor = true;  // leaving a header selection
  // In pointing mode 1 only the selection moves; the current cell and its editor stay where they
  // are.
  if (fPointingMode != 1) {
    fCurrent = r;
    if (!fOptions.Contains(goAlwaysShowEditor)) LeaveEditorMode();
  }
  if (AWholeRecord || fOptions.Contains(goRowSelect)) {
    fAnchor = {0, RecordToRow(rec, false)};
    fMovingCorner = {fColCount - 1, RecordToRow(rec, true)};
  } else if (!AMoveAnchor && fOptions.Contains(goRangeSelect)) {
    TGridRect second;
    CoveringCellRect(fMovingCorner.X, fMovingCorner.Y, second);
    // The range keeps this corner, widened to the end of its covering cell, and fAnchor takes the
    // new cell.
    fMovingCorner = {second.Right, second.Bottom};
    fAnchor = {r.Left, r.Top};
  } else {
    fAnchor = {r.Left, r.Top};
    fMovingCorner = {r.Right, r.Bottom};
  }
  // In pointing mode the rectangle the selection went to is what must come into view.
  if (r != oldCur) {
    if (AShow) MakeCellVisible(r.Left, RecordOfRow(r.Top));
    InvalidateGridRect(oldCur);
    InvalidateGridRect(fCurrent);
  }
  // SelectionChanged calls SelectChange itself, so only one of the two branches may run, or the
  // move would be reported twice.
  if (GetSelection() != oldSel)
    SelectionChanged(oldSel);
  else if (fCurrent != oldCur)
    SelectChange(fCurrent.Left, fCurrent.Top);
  // Reset only at the end, because MakeCellVisible treats values 1 and 2 as dragging and scrolls
  // differently for them.
  fHeaderSelect = 0;
}

void TExtGrid::GoToCell(int ACol, int ARow, bool AMoveAnchor) {
  SetCurrentCell(ACol, ARow, true, AMoveAnchor);
  if (fPointingMode == 0) {
    ShowEditor(true);
    Click();
  }
}

void TExtGrid::SetCurrentCol(int ACol) {
  // Setting the column that is already current does nothing, so it neither opens the editor nor
  // raises a click.
  if (ACol != fCurrent.Left) GoToCell(ACol, fCurrent.Top, true);
}

void TExtGrid::SetCurrentRow(int ARow) {
  if (ARow != fCurrent.Top) GoToCell(fCurrent.Left, ARow, true);
}

void TExtGrid::Click() {
  if (OnClick) OnClick(this);
}

void TExtGrid::ExtendSelection(const TGridRect& ARect) {
  if (!fOptions.Contains(goRangeSelect)) {
    // Without range selection there is nothing to extend, so the current cell moves to the end of
    // the rectangle instead, except while pointing.
    if (fPointingMode == 0) MoveCurrentCell(ARect.Right, ARect.Bottom, mcShow | mcMoveAnchor);
    fHeaderSelect = 0;
    return;
  }
  const TGridRect old = GetSelection();
  if (fOptions.Contains(goRowSelect)) {
    fMovingCorner = {fColCount - 1, RecordToRow(RecordOfRow(ARect.Bottom), true)};
  } else {
    // The anchor keeps its whole covering cell: each corner stays on its own side.
    TGridRect a;
    CoveringCellRect(fAnchor.X, fAnchor.Y, a);
    const int left = std::min(a.Left, ARect.Left), right = std::max(a.Right, ARect.Right);
    const int top = std::min(a.Top, ARect.Top), bottom = std::max(a.Bottom, ARect.Bottom);
    const bool leftward = ARect.Left < a.Left, upward = ARect.Top < a.Top;
    // The anchor goes to the side away from the target. With an anchor cell over columns 3 to 4
    // and a target in column 1, the anchor becomes 4 and the moving corner 1, so the whole of the
    // anchor cell stays selected.
    fAnchor = {leftward ? right : left, upward ? bottom : top};
    fMovingCorner = {leftward ? left : right, upward ? top : bottom};
  }
  if (GetSelection() != old) {
    // Scrolling comes first, since SelectionChanged turns both rectangles into pixels using the
    // top-left in force at that time.
    MakeCellVisible(fMovingCorner.X, RecordOfRow(fMovingCorner.Y));
    SelectionChanged(old);
  }
  fHeaderSelect = 0;
}

void TExtGrid::SelectHeader(int ACol, int ARow, bool AReset) {
  if (!fOptions.Contains(goRangeSelect)) return;
  const TGridRect old = GetSelection();
  const int lastRow = GridRowCount() - 1;
  switch (fHeaderSelect) {
    case 5:
      fAnchor = {0, 0};
      fMovingCorner = {fColCount - 1, lastRow};
      break;
    case 1: {
      const int r = RecordOfRow(ARow);
      // A reset starts a new range at this record; otherwise the anchor stays and the range
      // stretches from it to the record under the header.
      if (AReset) fAnchor.Y = RecordToRow(r, false);
      fAnchor.X = 0;
      fMovingCorner = {fColCount - 1, RecordToRow(r, true)};
      if (RowsPerRecord() > 1) {
        const int cur = CurrentRecord();
        // With several rows per record the ends must sit on record borders. Going up from current
        // record 5 to record 3, the range runs from the last row of 5 to the first row of 3.
        if (r < RecordOfRow(fAnchor.Y)) {
          fAnchor.Y = RecordToRow(cur, true);
          fMovingCorner.Y = RecordToRow(r, false);
        } else if (RecordOfRow(fAnchor.Y) == cur) {
          fAnchor.Y = RecordToRow(cur, false);
        }
      }
      break;
    }
    case 2:
      if (AReset) fAnchor.X = ACol;
      fAnchor.Y = 0;
      fMovingCorner = {ACol, lastRow};
      break;
    case 0:
      fAnchor = {fCurrent.Left, fCurrent.Top};
      fMovingCorner = {fCurrent.Right, fCurrent.Bottom};
      break;
    default: return;
  }
  if (GetSelection() == old) return;
  // Follows the header along its own axis only; the column of the current cell is used for the
  // other one.
  if (fHeaderSelect == 1) MakeCellVisible(fCurrent.Left, RecordOfRow(ARow));
  if (fHeaderSelect == 2) MakeCellVisible(ACol, CurrentRecord());
  SelectionChanged(old);
}

// A merged or layout cell on an edge of the selection that reaches beyond it is painted as one
// piece, so the part outside changes with it.
static void AddCoversOverEdges(const TExtGrid& AGrid, const TGridRect& ASel, const TGridViewInfo& AInfo,
                               QRegion& ARegion) {
  // Cells outside the window are skipped, as they have no pixels to renew.
  const auto shown = [](const TGridAxisInfo& ax, int i) {
    return i < ax.FrozenEnd || (i >= ax.FirstGridCell && i <= ax.LastVisibleCell);
  };
  const TGridRect sel{std::max(ASel.Left, 0), std::max(ASel.Top, 0), std::min(ASel.Right, AGrid.ColCount() - 1),
                      std::min(ASel.Bottom, AGrid.RowCount() - 1)};
  if (sel.Right < sel.Left || sel.Bottom < sel.Top) return;
  const auto add = [&](int c, int r) {
    if (!shown(AInfo.Horz, c) || !shown(AInfo.Vert, AGrid.RecordOfRow(r))) return;
    TGridRect cover;
    AGrid.CoveringCellRect(c, r, cover);
    // A cover that stays inside the selection needs no extra area, because the rectangles compared
    // by the caller already include it.
    if (cover.Left < sel.Left || cover.Top < sel.Top || cover.Right > sel.Right || cover.Bottom > sel.Bottom)
      ARegion += ToQRect(AGrid.GridRectToPixels(cover, false, AInfo));
  };
  for (int c = sel.Left; c <= sel.Right; ++c) {
    add(c, sel.Top);
    if (sel.Bottom != sel.Top) add(c, sel.Bottom);
  }
  // The corners were handled with the top and bottom rows, so this starts one row in. The tests
  // for equal edges keep a single row or column from being handled twice.
  for (int r = sel.Top + 1; r < sel.Bottom; ++r) {
    add(sel.Left, r);
    if (sel.Right != sel.Left) add(sel.Right, r);
  }
}

void TExtGrid::SelectionChanged(const TGridRect& AOld) {
  SelectChange(fCurrent.Left, fCurrent.Top);
  TGridViewInfo info;
  CalcViewInfo(info);
  const TPixelRect a = GridRectToPixels(AOld, false, info);
  const TPixelRect b = GridRectToPixels(GetSelection(), false, info);
  // Only what lies in one of the two selections changes its look.
  QRegion changed = QRegion(ToQRect(a)).xored(QRegion(ToQRect(b)));
  AddCoversOverEdges(*this, AOld, info, changed);
  AddCoversOverEdges(*this, GetSelection(), info, changed);
  if (!changed.isEmpty()) viewport()->update(changed);
  // The old outline is kept, as it stays on screen until the next paint replaces it.
  EraseSelectionFrame(true);
  InvalidateFrameOf(GetSelection());
}

// ---- selection frame ----

bool TExtGrid::ComputeFrame(const TGridRect& ASelection, const TGridViewInfo& AInfo, bool AThin, TPixelRect& AOuter,
                            TPixelRect& AInner) const {
  TGridRect r = ASelection;
  // A selection that reaches into the headers, or one of whole rows, gets its frame around the
  // current cell only.
  if (r.Left < fFixedCols || RecordOfRow(r.Top) < fFixedRows || fOptions.Contains(goRowSelect)) r = fCurrent;
  if (fGridDrawMode == 3) {
    // In this mode each record whose number divides by 10 is left out at the ends of the frame.
    // With one row per record, rows 10 to 20 are framed as 11 to 19, and row 10 alone gets no
    // frame.
    const auto separator = [this](int row) { return RecordOfRow(row) % 10 == 0; };
    if (r.Top == r.Bottom) {
      if (separator(r.Top)) return false;
    } else {
      if (separator(r.Top)) ++r.Top;
      if (r.Bottom > r.Top && separator(r.Bottom)) --r.Bottom;
    }
  }
  const TPixelRect px = GridRectToPixels(r, false, AInfo);
  if (px.IsEmpty()) return false;
  if (AThin) {
    AOuter = {px.Left, px.Top, px.Right - 1, px.Bottom - 1};
    AInner = {AOuter.Left + 1, AOuter.Top + 1, AOuter.Right - 1, AOuter.Bottom - 1};
  } else {
    // The thick ring is 3 pixels wide and reaches outside the cells, the thin one is 1 pixel wide.
    // For cells from 10 to 50 the outer edges are 8 and 51, or 10 and 49 when thin; the inner ones
    // are 11 and 48 in both cases.
    AOuter = {px.Left - 2, px.Top - 2, px.Right + 1, px.Bottom + 1};
    AInner = {AOuter.Left + 3, AOuter.Top + 3, AOuter.Right - 3, AOuter.Bottom - 3};
  }
  // Open on a side where the selection goes on under the frozen part or beyond the window.
  const auto open = [](const TGridAxisInfo& ax, int first, int last, int& oStart, int& iStart, int& oEnd, int& iEnd) {
    const bool frozen = ax.FrozenStart > 0 && first >= ax.FrozenStart && first < ax.FrozenEnd;
    // Giving the outer and the inner edge the same place leaves no thickness on that side, so the
    // frame looks open there.
    if (first < ax.FirstGridCell && first >= ax.FixedCellCount && !frozen) oStart = iStart = ax.FrozenBoundary;
    if (last >= ax.FrozenEnd && last < ax.FirstGridCell) oEnd = iEnd = ax.FrozenBoundary;
    if (last > ax.LastFullVisibleCell) {
      oEnd = iEnd = ax.Limit;
    } else {
      oEnd = std::min(oEnd, ax.Limit);
      iEnd = std::min(iEnd, ax.Limit);
    }
  };
  open(AInfo.Horz, r.Left, r.Right, AOuter.Left, AInner.Left, AOuter.Right, AInner.Right);
  open(AInfo.Vert, RecordOfRow(r.Top), RecordOfRow(r.Bottom), AOuter.Top, AInner.Top, AOuter.Bottom, AInner.Bottom);
  return !AOuter.IsEmpty();
}

static QRegion Ring(const TPixelRect& o, const TPixelRect& i) {
  QRegion ring(ToQRect(o));
  // When the cells are too small to leave an inside, the whole outer rectangle counts as the ring.
  if (!i.IsEmpty()) ring = ring.subtracted(QRegion(ToQRect(i)));
  return ring;
}

void TExtGrid::InvalidateFrameOf(const TGridRect& ASelection) {
  TGridViewInfo info;
  CalcViewInfo(info);
  TPixelRect o, i;
  if (ComputeFrame(ASelection, info, fPointingMode != 0, o, i)) viewport()->update(Ring(o, i));
}

void TExtGrid::DrawSelectionFrame(const TGridViewInfo& AInfo, bool AThin, QPainter* APainter) {
  TPixelRect o, i;
  if (!ComputeFrame(GetSelection(), AInfo, AThin, o, i)) {
    fFrameOuter = fFrameInner = {};
    return;
  }
  // Stored even without a painter, so that EraseSelectionFrame knows which ring to invalidate.
  fFrameOuter = o;
  fFrameInner = i;
  if (!APainter) return;
  APainter->save();
  APainter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  // White in this mode inverts the pixels beneath. The rectangles of a QRegion do not overlap, so
  // no pixel is inverted twice and thereby restored.
  for (const QRect& q : Ring(o, i)) APainter->fillRect(q, Qt::white);
  APainter->restore();
}

// Draws nothing itself: it asks for a repaint of the remembered ring. Without AKeep the outline is
// forgotten, and a second call does nothing.
void TExtGrid::EraseSelectionFrame(bool AKeep) {
  if (fFrameOuter.IsEmpty()) return;
  viewport()->update(Ring(fFrameOuter, fFrameInner));
  if (!AKeep) fFrameOuter = fFrameInner = {};
}

// Must run after the cells are painted, because everything drawn here inverts what is already
// there.
void TExtGrid::PaintOverlays(QPainter& APainter, bool AFrame) {
  TGridViewInfo info;
  CalcViewInfo(info);
  if (AFrame)
    DrawSelectionFrame(info, fPointingMode != 0, &APainter);
  else
    fFrameOuter = fFrameInner = {};
  APainter.save();
  APainter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  if (fSizingLine >= 0) {
    QPen pen(Qt::white, 1, Qt::DotLine);
    APainter.setPen(pen);
    if (fSizingRows)
      APainter.drawLine(0, fSizingLine - 1, info.Horz.ClientExtent, fSizingLine - 1);
    else
      APainter.drawLine(fSizingLine - 1, 0, fSizingLine - 1, info.Vert.ClientExtent);
  }
  if (fMoveLine >= 0) {
    if (fMoveLineRows)
      APainter.fillRect(QRect(0, fMoveLine - 1, info.Horz.ClientExtent, 3), Qt::white);
    else
      APainter.fillRect(QRect(fMoveLine - 1, 0, 3, info.Vert.ClientExtent), Qt::white);
  }
  APainter.restore();
}

void TExtGrid::SetSizingLine(int APixel) {
  const auto strip = [this](int pix) {
    if (pix < 0) return;
    if (fSizingRows)
      viewport()->update(QRect(0, pix - 1, viewport()->width(), 1));
    else
      viewport()->update(QRect(pix - 1, 0, 1, viewport()->height()));
  };
  // The old line is invalidated before the field changes and the new one after it. The strip is
  // the single pixel row or column at APixel - 1 where the line is painted; a negative value means
  // no line.
  strip(fSizingLine);
  fSizingLine = APixel;
  strip(fSizingLine);
}

void TExtGrid::SetMoveLine(bool ARows, int APixel) {
  const auto strip = [this](bool rows, int pix) {
    if (pix < 0) return;
    if (rows)
      viewport()->update(QRect(0, pix - 1, viewport()->width(), 3));
    else
      viewport()->update(QRect(pix - 1, 0, 3, viewport()->height()));
  };
  // Uses the old direction along with the old place, so it has to run before either is changed. A
  // line at 40 covers pixels 39 to 41, the same three that the painting fills.
  strip(fMoveLineRows, fMoveLine);
  fMoveLineRows = ARows;
  fMoveLine = APixel;
  strip(fMoveLineRows, fMoveLine);
}
