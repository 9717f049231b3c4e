// The current cell and the selection, and what the mouse does on the grid: cell, header and
// corner selection, the corner handle, sizing and moving records and columns, dragging records
// out, the auto-scroll timer, the wheel, the cursor and the selection frame.
#include "grid/ExtGrid.h"

#include "foundation/LengthUnits.h"
#include "grid/InplaceEdit.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

static int Positive(int v) { return v > 0 ? v : 0; }
static QRect ToQRect(const TPixelRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

// ---- current cell and selection ----

void TExtGrid::MoveCurrentCell(int ALayCol, int AMinorRow, bool AWholeRecord, bool AShow, bool AMoveAnchor) {
  const int rec = RecordOfRow(AMinorRow);
  if (ALayCol < fFixedCols || ALayCol >= fColCount || rec < fFixedRows || rec >= fRowCount) return;
  const TGridRect oldSel = GetSelection();
  const TGridRect oldCur = fCurrent;
  TGridRect r;
  CoveringCellRect(ALayCol, AMinorRow, r);
  if (oldSel.Left == 0 || oldSel.Top == 0) AMoveAnchor = true;  // leaving a header selection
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
  if (GetSelection() != oldSel)
    SelectionChanged(oldSel);
  else if (fCurrent != oldCur)
    SelectChange(fCurrent.Left, fCurrent.Top);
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
    if (fPointingMode == 0) MoveCurrentCell(ARect.Right, ARect.Bottom, false, true, true);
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
    fAnchor = {leftward ? right : left, upward ? bottom : top};
    fMovingCorner = {leftward ? left : right, upward ? top : bottom};
  }
  if (GetSelection() != old) {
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
      if (AReset) fAnchor.Y = RecordToRow(r, false);
      fAnchor.X = 0;
      fMovingCorner = {fColCount - 1, RecordToRow(r, true)};
      if (RowsPerRecord() > 1) {
        const int cur = CurrentRecord();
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
  if (fHeaderSelect == 1) MakeCellVisible(fCurrent.Left, RecordOfRow(ARow));
  if (fHeaderSelect == 2) MakeCellVisible(ACol, CurrentRecord());
  SelectionChanged(old);
}

void TExtGrid::SelectionChanged(const TGridRect& AOld) {
  SelectChange(fCurrent.Left, fCurrent.Top);
  TGridViewInfo info;
  CalcViewInfo(info);
  const TPixelRect a = GridRectToPixels(AOld, false, info);
  const TPixelRect b = GridRectToPixels(GetSelection(), false, info);
  // Only what lies in one of the two selections changes its look.
  QRegion changed = QRegion(ToQRect(a)).xored(QRegion(ToQRect(b)));
  if (!changed.isEmpty()) viewport()->update(changed);
  EraseSelectionFrame(true);
  InvalidateFrameOf(GetSelection());
}

// ---- selection frame ----

bool TExtGrid::ComputeFrame(const TGridRect& ASelection, const TGridViewInfo& AInfo, bool AThin, TPixelRect& AOuter,
                            TPixelRect& AInner) const {
  TGridRect r = ASelection;
  if (r.Left < fFixedCols || RecordOfRow(r.Top) < fFixedRows || fOptions.Contains(goRowSelect)) r = fCurrent;
  if (fGridDrawMode == 3) {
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
    AOuter = {px.Left - 2, px.Top - 2, px.Right + 1, px.Bottom + 1};
    AInner = {AOuter.Left + 3, AOuter.Top + 3, AOuter.Right - 3, AOuter.Bottom - 3};
  }
  // Open on a side where the selection goes on under the frozen part or beyond the window.
  const auto open = [](const TGridAxisInfo& ax, int first, int last, int& oStart, int& iStart, int& oEnd, int& iEnd) {
    const bool frozen = ax.FrozenStart > 0 && first >= ax.FrozenStart && first < ax.FrozenEnd;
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
  fFrameOuter = o;
  fFrameInner = i;
  if (!APainter) return;
  APainter->save();
  APainter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  for (const QRect& q : Ring(o, i)) APainter->fillRect(q, Qt::white);
  APainter->restore();
}

void TExtGrid::EraseSelectionFrame(bool AKeep) {
  if (fFrameOuter.IsEmpty()) return;
  viewport()->update(Ring(fFrameOuter, fFrameInner));
  if (!AKeep) fFrameOuter = fFrameInner = {};
}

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
  strip(fMoveLineRows, fMoveLine);
  fMoveLineRows = ARows;
  fMoveLine = APixel;
  strip(fMoveLineRows, fMoveLine);
}

// ---- hit test ----

int TExtGrid::LineHit(const TGridAxisInfo& ax, int pos, int& ALine) const {
  int from, to, p;
  if (ax.FrozenStart > 0 && pos <= ax.FrozenBoundary + 4) {
    from = ax.FrozenStart, to = ax.FrozenEnd, p = ax.FixedBoundary;
  } else {
    from = ax.FirstGridCell, to = ax.CellCount, p = ax.FrozenBoundary;
  }
  for (int i = from; i < to; ++i) {
    p += Positive(ax.Extent(i));
    if (p > ax.GridBoundary) break;
    if (pos >= p - 3 && pos <= p + 4) {
      ALine = p;
      return i;
    }
  }
  return -1;
}

int TExtGrid::HitTest(int X, int Y, THit& AHit) {
  AHit = {};
  const TGridOptions o = fOptions;
  if (!o.Contains(goRangeSelect) && !o.Contains(goRowSizing) && !o.Contains(goColSizing) &&
      !o.Contains(goRowMoving) && !o.Contains(goColMoving))
    return 0;
  TGridViewInfo info;
  CalcViewInfo(info);
  const int shared = GetSharedState();
  const bool pastCols = X >= info.Horz.FixedBoundary;
  const bool pastRows = Y >= info.Vert.FixedBoundary;
  if (pastCols && pastRows) {
    if (shared == 2 || o.Contains(goRowSelect) || !o.Contains(goRangeSelect) || fHeaderSelect >= 3) return 0;
    const TGridRect sel = GetSelection();
    if (fPointingMode == 0 && sel == fCurrent) return 0;
    const TPixelRect px = GridRectToPixels(sel, false, info);
    if (px.IsEmpty() || std::abs(X - px.Right) >= 10 || std::abs(Y - px.Bottom) >= 10) return 0;
    return AHit.State = 1;
  }
  if (!CanSizeOrMove() || fPointingMode != 0 || fHeaderSelect == 5 || fEditorMode || shared == 2 ||
      o.Contains(goRowSelect))
    return 0;
  int line = 0;
  if (pastCols) {  // column header
    if (o.Contains(goColSizing) && CanSizeExtents(false)) {
      const int c = LineHit(info.Horz, X, line);
      if (c >= 0) {
        AHit = {3, c, line, line - X};
        return 3;
      }
    }
    if (o.Contains(goColMoving) && fHeaderSelect == 4) {
      const int c = AxisCellAt(info.Horz, X);
      const TGridRect sel = GetSelection();
      if (c >= 0 && c >= sel.Left && c <= sel.Right) {
        AHit = {5, c, 0, 0};
        return 5;
      }
    }
    return 0;
  }
  if (pastRows) {  // row header
    if (o.Contains(goRowSizing) && CanSizeExtents(true)) {
      const int r = LineHit(info.Vert, Y, line);
      if (r >= 0) {
        if (fGridDrawMode == 3 && r % 10 == 0) return 0;  // band separators keep their height
        AHit = {2, r, line, line - Y};
        return 2;
      }
    }
    if (o.Contains(goRowMoving) && fHeaderSelect == 3) {
      const int r = AxisCellAt(info.Vert, Y);
      const TGridRect sel = GetRecordSelection();
      if (r >= 0 && r >= sel.Top && r <= sel.Bottom) {
        AHit = {4, r, 0, 0};
        return 4;
      }
    }
  }
  return 0;
}

int TExtGrid::HitTestState(int X, int Y, int* AInfo) {
  THit hit;
  const int state = HitTest(X, Y, hit);
  if (AInfo) *AInfo = hit.Index;
  return state;
}

Qt::CursorShape TExtGrid::CursorShapeAt(int X, int Y) {
  const int state = fMouseState != 0 ? fMouseState : HitTestState(X, Y);
  switch (state) {
    case 1: return Qt::SizeFDiagCursor;
    case 2: return Qt::SplitVCursor;
    case 3: return Qt::SplitHCursor;
    case 4:
    case 5: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
  }
}

// ---- focus ----

bool TExtGrid::FocusInGrid(const QWidget* w) const { return w && (w == this || isAncestorOf(w)); }

bool TExtGrid::IsActiveControl() const { return FocusInGrid(window()->focusWidget()); }

// ---- button down, move, up ----

void TExtGrid::GridMouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X, int Y, bool ADouble) {
  if (fPointingMode == 0) {
    // An editor that always shows keeps its mode; it is stored and comes back on release.
    if (fOptions.Contains(goAlwaysShowEditor))
      HideEditor(true, true);
    else
      LeaveEditorMode();
  }
  if (AButton == Qt::LeftButton && fEditor) fEditor->ClickTime = QDateTime::currentMSecsSinceEpoch();
  if (isEnabled() && focusPolicy() != Qt::NoFocus) {
    // While pointing, typing goes on in the editor: it keeps (or gets back) the focus.
    if (fPointingMode == 1 && fEditor && fEditor->isVisible() && (fRefocusEditor || fEditor->hasFocus()))
      fEditor->setFocus(Qt::MouseFocusReason);
    else
      setFocus(Qt::MouseFocusReason);
    fRefocusEditor = false;
    if (!IsActiveControl()) {
      viewport()->releaseMouse();
      return;
    }
  }
  if (GetSharedState() == 2) {
    EndRecordDrag();
    SetSharedState(0);
  }
  const auto raise = [&]() {
    try {
      if (OnMouseDown) OnMouseDown(this, AButton, AShift, X, Y);
    } catch (...) {
      // The handler's failure does not reach the platform's event loop.
    }
  };
  if (AButton != Qt::LeftButton) {
    raise();
    return;
  }
  fLastMouse = {X, Y};
  TGridViewInfo info;
  CalcViewInfo(info);
  const TGridRect cell = CellAtPoint(X, Y, info);
  if (!CanSelectCell(cell.Left, cell.Top)) return;
  if (ADouble && fPointingMode == 0 && OnGridDblClick && OnGridDblClick(this, cell)) {
    fHeaderSelect = 0;
    return;
  }
  THit hit;
  const int state = HitTest(X, Y, hit);
  if (state != 0) {
    fMouseState = state;
    switch (state) {
      case 1:
        if (fPointingMode == 1) {
          const TGridRect sel = GetSelection();
          fAnchor = {sel.Left, sel.Top};
          fMovingCorner = {sel.Right, sel.Bottom};
        }
        fMoveCount = 0;
        fMoveLineDrawn = false;
        break;
      case 2:
      case 3:
        fSizingIndex = hit.Index;
        fSizingPos = hit.Line;
        fSizingOfs = hit.Offset;
        fSizingRows = state == 2;
        SetSizingLine(fSizingPos);
        break;
      default:
        fMovePos = hit.Index;
        fMoveCount = 0;
        fMoveLineDrawn = false;
        break;
    }
    viewport()->setCursor(CursorShapeAt(X, Y));
    raise();
    return;
  }
  const int rec = cell.Left >= 0 ? RecordOfRow(cell.Top) : -1;
  const int shared = GetSharedState();
  const bool shift = AShift.testFlag(Qt::ShiftModifier);
  if (cell.Left >= fFixedCols && rec >= fFixedRows) {
    if (fOptions.Contains(goEditing) && cell.Left == fCurrent.Left && cell.Top == fCurrent.Top) {
      if (shared == 0 && fPointingMode == 0) {
        OpenEditor();
        Click();
      }
    } else if (shift && fHeaderSelect == 0) {
      ExtendSelection(cell);
    } else {
      MoveCurrentCell(cell.Left, cell.Top, false, true, true);
    }
    fMouseState = 1;
    fMoveCount = 0;
    fMoveLineDrawn = false;
  } else if (fPointingMode == 0 && cell.Left >= 0 && cell.Left < fFixedCols && rec >= fFixedRows) {
    if (shared != 1 && fOptions.Contains(goRangeSelect)) {
      const bool reset = !(shift && fHeaderSelect == 3);
      if (reset && rec != CurrentRecord())
        MoveCurrentCell(fCurrent.Left, RecordBandToRow(rec, BandRowOf(fCurrent.Top)), false, false, true);
      fHeaderSelect = 1;
      SelectHeader(cell.Left, cell.Top, reset);
    }
  } else if (fPointingMode == 0 && cell.Left >= fFixedCols && rec >= 0 && rec < fFixedRows) {
    if (shared == 0 && fOptions.Contains(goRangeSelect)) {
      if (shift && fHeaderSelect == 4) {
        fHeaderSelect = 2;
        SelectHeader(cell.Left, cell.Top, false);
      } else {
        if (cell.Left != fCurrent.Left) MoveCurrentCell(cell.Left, fCurrent.Top, false, false, true);
        fHeaderSelect = 2;
        SelectHeader(cell.Left, cell.Top, true);
      }
    }
  } else if (fPointingMode == 0 && cell.Left >= 0 && cell.Left < fFixedCols && rec >= 0 && rec < fFixedRows) {
    if (shared == 0) {
      if (fHeaderSelect == 5) {
        fMouseState = 0;
        fHeaderSelect = 0;
        SelectHeader(cell.Left, cell.Top, true);
      } else {
        fMouseState = 6;
        fHeaderSelect = 5;
        SelectHeader(cell.Left, cell.Top, true);
      }
    }
  }
  raise();
}

void TExtGrid::CountMove() {
  if (fMoveCount >= 3) return;
  if (fMoveCount == 2) fScrollTimer.start();
  ++fMoveCount;
}

void TExtGrid::MoveLineFollow(bool ARows, int APos) {
  TGridViewInfo info;
  CalcViewInfo(info);
  const TGridAxisInfo* ax = ARows ? &info.Vert : &info.Horz;
  const int c = AxisCellAt(*ax, APos);
  if (c == fMovePos) return;
  if (fMovePos == ax->FixedCellCount && APos < ax->FixedBoundary) return;
  if (fMovePos == ax->CellCount - 1 && APos >= ax->GridBoundary) return;
  int target = fMovePos;
  if (APos < ax->FrozenBoundary) {
    if (fMovePos > ax->FrozenEnd) {
      ScrollMessage(!ARows, TScrollCode::LineUp, 0);
      CalcViewInfo(info);
      target = ax->FirstGridCell;
    } else if (ax->FrozenStart > 0 && c < ax->FrozenStart) {
      target = ax->FrozenStart;
    } else if (ax->FrozenStart == 0) {
      target = ax->FirstGridCell;
    } else {
      target = c;
    }
  } else if (APos >= ax->FullVisibleBoundary) {
    if (fMovePos == ax->LastFullVisibleCell && fMovePos != ax->CellCount - 1) {
      ScrollMessage(!ARows, TScrollCode::LineDown, 0);
      CalcViewInfo(info);
    }
    target = ax->LastFullVisibleCell;
  } else if (c >= 0) {
    target = c;
  }
  fMovePos = target;
  const TGridRect sel = ARows ? GetRecordSelection() : GetSelection();
  const int selFirst = ARows ? sel.Top : sel.Left;
  const int selLast = ARows ? sel.Bottom : sel.Right;
  int s = 0, e = 0;
  if ((target < selFirst || target > selLast) && AxisRange(*ax, target, target, false, s, e)) {
    SetMoveLine(ARows, selFirst < target ? e : s);
    fMoveLineDrawn = true;
  } else {
    SetMoveLine(ARows, -1);
  }
}

void TExtGrid::HeaderDragFollow(int X, int Y) {
  TGridViewInfo info;
  CalcViewInfo(info);
  if (fHeaderSelect == 1) {
    const TGridRect cell = CellAtPoint(X, Y, info);
    int rec = cell.Top >= 0 ? RecordOfRow(cell.Top) : -1;
    int row = cell.Top;
    if (rec >= 0 && rec < fFixedRows && fFrozenStartRecord == 0 && fTopLeftRecord > fFixedRows) {
      rec = fTopLeftRecord - 1;  // above the data: the selection scrolls up
      row = RecordToRow(rec, false);
    }
    if (rec >= fFixedRows && rec != RecordOfRow(fMovingCorner.Y) && X < info.Horz.FixedBoundary)
      SelectHeader(cell.Left, RecordToRow(RecordOfRow(row), false), false);
  } else if (fHeaderSelect == 2) {
    int col = AxisCellAt(info.Horz, X);
    if (col >= 0 && col < fFixedCols && fFrozenStartCol == 0 && fTopLeftCol > fFixedCols) col = fTopLeftCol - 1;
    if (col >= fFixedCols && col != fMovingCorner.X && Y < info.Vert.FixedBoundary) SelectHeader(col, 0, false);
  }
}

void TExtGrid::GridMouseMove(Qt::KeyboardModifiers AShift, int X, int Y) {
  fHitPoint = {X, Y};
  fLastMouse = {X, Y};
  TGridViewInfo info;
  CalcViewInfo(info);
  switch (fMouseState) {
    case 1: {
      const TGridRect cell = CellAtPoint(X, Y, info);
      if (!CanSelectCell(cell.Left, cell.Top)) return;
      const int rec = cell.Left >= 0 ? RecordOfRow(cell.Top) : -1;
      if (cell.Left >= fFixedCols && rec >= fFixedRows && cell.Left <= info.Horz.LastFullVisibleCell + 1 &&
          rec <= info.Vert.LastFullVisibleCell + 1 && (cell.Right != fMovingCorner.X || cell.Bottom != fMovingCorner.Y))
        ExtendSelection(cell);
      CountMove();
      break;
    }
    case 2:
    case 3:
      fSizingPos = (fMouseState == 2 ? Y : X) + fSizingOfs;
      SetSizingLine(fSizingPos);
      break;
    case 4:
      if (!fMoveLineDrawn && fGridCtrl && GetSharedState() == 0 && (X < 0 || X >= info.Horz.FixedBoundary)) {
        const TGridRect sel = GetRecordSelection();
        const int rec = AxisCellAt(info.Vert, Y);
        if (fMovePos >= sel.Top && fMovePos <= sel.Bottom && rec >= sel.Top && rec <= sel.Bottom) StartRecordDrag();
      }
      if (GetSharedState() != 2) {
        MoveLineFollow(true, Y);
        CountMove();
      }
      break;
    case 5:
      MoveLineFollow(false, X);
      CountMove();
      break;
    case 7:
      vela::TDragManager::Instance().DragMove(viewport()->mapToGlobal(QPoint(X, Y)));
      break;
    default: break;
  }
  if (fHeaderSelect == 1 || fHeaderSelect == 2) {
    HeaderDragFollow(X, Y);
    CountMove();
  }
  if (OnMouseMove) OnMouseMove(this, AShift, X, Y);
}

bool TExtGrid::ValidBlockMove(int AFrom, int ATo, int ACount, int ACellCount) const {
  if (AFrom == ATo || ACount <= 0) return false;
  if (AFrom < ATo && ATo <= AFrom + ACount - 1) return false;
  const auto inside = [ACellCount](int v) { return v >= 0 && v < ACellCount; };
  return inside(AFrom) && inside(AFrom + ACount - 1) && inside(ATo);
}

void TExtGrid::FinishRecordMove(int AFrom, int ATo, int ACount, bool ACopy) {
  if (ACopy)
    RecordsCopied(AFrom, ATo, ACount);
  else
    RecordsMoved(AFrom, ATo, ACount);
  UpdateScrollRange();
}

static vela::MessageRequest MoveOrCopyQuestion() {
  vela::MessageRequest r;
  r.text = vela::SjisFromUtf8("行を移動しますか？、コピーしますか？");
  r.type = vela::mtConfirmation;
  r.buttons = vela::mbYes | vela::mbNo | vela::mbCancel;
  r.captions = {{vela::mbYes, vela::SjisFromUtf8("移動(&M)")}, {vela::mbNo, vela::SjisFromUtf8("コピー(&C)")}};
  return r;
}

void TExtGrid::GridMouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X, int Y) {
  if (AButton == Qt::LeftButton) {
    switch (fMouseState) {
      case 1:
        fScrollTimer.stop();
        ShowEditor(true);
        Click();
        break;
      case 2:
      case 3: {
        const bool rows = fMouseState == 2;
        SetSizingLine(-1);
        TGridViewInfo info;
        CalcViewInfo(info);
        const int px = fSizingPos - AxisCellStart(rows ? info.Vert : info.Horz, fSizingIndex);
        if (px >= 2) {
          const int mmm = PixelToMmm(px, rows ? ZoomedPixelsPerInchY() : ZoomedPixelsPerInchX());
          const TGridRect sel = GetRecordSelection();
          const int i = fSizingIndex;
          if (rows) {
            if ((fHeaderSelect == 1 || fHeaderSelect == 3) && i >= sel.Top && i <= sel.Bottom)
              SetRowsHeight(sel, mmm);
            else
              SetRowsHeight({0, i, fColCount - 1, i}, mmm);
          } else {
            if ((fHeaderSelect == 2 || fHeaderSelect == 4) && i >= sel.Left && i <= sel.Right)
              SetColsWidth(sel, mmm);
            else
              SetColsWidth({i, 0, i, fRowCount - 1}, mmm);
          }
        }
        break;
      }
      case 4: {
        SetMoveLine(true, -1);
        fScrollTimer.stop();
        const TGridRect sel = GetRecordSelection();
        const int from = sel.Top, to = fMovePos, count = sel.Bottom - sel.Top + 1;
        if (fHeaderSelect == 3 && (to < sel.Top || to > sel.Bottom) && ValidBlockMove(from, to, count, fRowCount)) {
          if (!OnMovingAction) {
            FinishRecordMove(from, to, count, false);
          } else {
            // Asked once this release has returned, so the box never runs inside the event.
            QTimer::singleShot(0, this, [this, from, to, count]() {
              const int answer = vela::RunMessage(MoveOrCopyQuestion());
              if (answer == vela::mrYes || answer == vela::mrNo) FinishRecordMove(from, to, count, answer == vela::mrNo);
              ShowEditor(true);
            });
          }
        }
        ShowEditor(true);
        break;
      }
      case 5: {
        SetMoveLine(false, -1);
        fScrollTimer.stop();
        const TGridRect sel = GetSelection();
        if (fHeaderSelect == 4 && (fMovePos < sel.Left || fMovePos > sel.Right)) {
          ColumnsMoved(sel.Left, fMovePos, sel.Right - sel.Left + 1);
          UpdateScrollRange();
        }
        ShowEditor(true);
        break;
      }
      case 7:
        fScrollTimer.stop();
        if (vela::TDragManager::Instance().Source() == this) vela::TDragManager::Instance().DragRelease();
        ShowEditor(true);
        break;
      case 6:
        fScrollTimer.stop();
        ShowEditor(true);
        break;
      default: ShowEditor(true); break;
    }
    if (fHeaderSelect == 1 || fHeaderSelect == 2) {
      fHeaderSelect = fHeaderSelect == 1 ? 3 : 4;
      fScrollTimer.stop();
    }
  }
  fMouseState = 0;
  fMoveCount = 0;
  fMoveLineDrawn = false;
  viewport()->setCursor(CursorShapeAt(X, Y));
  if (OnMouseUp) OnMouseUp(this, AButton, AShift, X, Y);
}

// ---- timer 1 ----

void TExtGrid::GridTimer() {
  const bool active = fMouseState == 1 || fMouseState == 4 || fMouseState == 5 || fHeaderSelect == 1 || fHeaderSelect == 2;
  if (!active) {
    fScrollTimer.stop();
    return;
  }
  const int X = fLastMouse.X, Y = fLastMouse.Y;
  TGridViewInfo info;
  CalcViewInfo(info);
  if (fMouseState == 1) {
    std::uint8_t bits = 0;
    if (X < info.Horz.FixedBoundary) bits |= 1;
    if (X > info.Horz.FullVisibleBoundary) bits |= 2;
    if (Y < info.Vert.FixedBoundary) bits |= 4;
    if (Y > info.Vert.FullVisibleBoundary) bits |= 8;
    if (bits) TimedScroll(bits);
  } else if (fMouseState == 4) {
    MoveLineFollow(true, Y);
  } else if (fMouseState == 5) {
    MoveLineFollow(false, X);
  } else {
    HeaderDragFollow(X, Y);
  }
}

void TExtGrid::TimedScroll(std::uint8_t ADirections) {
  TGridCoord c = fMovingCorner;
  if (ADirections & 1) c.X = NextCellCol(c.X, c.Y, false, false);
  if (ADirections & 2) c.X = NextCellCol(c.X, c.Y, true, true);
  if (ADirections & 4) c.Y = NextCellRow(c.X, c.Y, false, false);
  if (ADirections & 8) c.Y = NextCellRow(c.X, c.Y, true, true);
  if (c == fMovingCorner) return;
  TGridRect r;
  CoveringCellRect(c.X, c.Y, r);
  ExtendSelection(r);
}

// ---- wheel ----

void TExtGrid::GridMouseWheel(bool ADown) {
  if (OnMouseWheel && OnMouseWheel(this, ADown)) return;
  const int rec = CurrentRecord();
  const int band = BandRowOf(fCurrent.Top);
  if (ADown ? rec >= fRowCount - 1 : rec <= fFixedRows) return;
  const int next = NextVisibleRecord(rec, rec, false, ADown);
  if (next != rec) SetCurrentRow(RecordBandToRow(next, band));
}

// ---- Qt events ----

void TExtGrid::wheelEvent(QWheelEvent* event) {
  event->accept();
  fWheelDelta += event->angleDelta().y();
  while (std::abs(fWheelDelta) >= 120) {
    const bool down = fWheelDelta < 0;
    fWheelDelta += down ? 120 : -120;
    GridMouseWheel(down);
  }
}

// Qt reports the second press of a double-click as a press and then a double-click event; the
// grid wants that press itself flagged as a double-click, so the press is recognised by its time
// and the double-click event that follows it is dropped.
void TExtGrid::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  bool dbl = false;
  if (event->button() == Qt::LeftButton) {
    dbl = !fPressWasDouble && fLastPressTime != 0 &&
          event->timestamp() - fLastPressTime <= static_cast<quint64>(QApplication::doubleClickInterval()) &&
          (p - fLastPressPos).manhattanLength() <= QApplication::startDragDistance();
    fPressWasDouble = dbl;
    fSkipDblClickEvent = dbl;
    fLastPressTime = event->timestamp();
    fLastPressPos = p;
  }
  GridMouseDown(event->button(), event->modifiers(), p.x(), p.y(), dbl);
  if (OnFocusHandler && OnFocusHandler(this, false)) setFocus(Qt::MouseFocusReason);
  event->accept();
}

void TExtGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::LeftButton && fSkipDblClickEvent) {
    fSkipDblClickEvent = false;
    event->accept();  // its press was handled as the double-click
    return;
  }
  fPressWasDouble = true;
  GridMouseDown(event->button(), event->modifiers(), p.x(), p.y(), true);
  event->accept();
}

void TExtGrid::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  GridMouseMove(event->modifiers(), p.x(), p.y());
  if (fMouseState != 7) viewport()->setCursor(CursorShapeAt(p.x(), p.y()));
  event->accept();
}

void TExtGrid::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  fSkipDblClickEvent = false;
  GridMouseUp(event->button(), event->modifiers(), p.x(), p.y());
  event->accept();
}
