// What the mouse does on the grid: hit tests and the cursor, the press on a cell, a header, the
// corner or a handle, following the mouse while the button is down, the release, the
// auto-scroll timer and the wheel. Sizing and moving are in ExtGridSizing.cpp, the selection in
// ExtGridSelection.cpp, the record drag in ExtGridPointing.cpp.
#include "grid/ExtGrid.h"

#include "grid/InplaceEdit.h"
#include "platform/Log.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cstdlib>

// ---- hit test ----

int TExtGrid::LineHit(const TGridAxisInfo& ax, int pos, int& ALine) const {
  // Walks the cells along one axis, adding up their shown extents in p, and returns the cell whose
  // far edge lies near pos. ALine gets that edge in pixels and stays untouched when the result is
  // -1.
  int from, to, p;
  // Frozen cells are summed from the fixed boundary, scrolled ones from the frozen boundary. The
  // extra 4 pixels match the reach of the test below, so the last frozen line can also be caught
  // from its far side.
  if (ax.FrozenStart > 0 && pos <= ax.FrozenBoundary + 4) {
    from = ax.FrozenStart, to = ax.FrozenEnd, p = ax.FixedBoundary;
  } else {
    from = ax.FirstGridCell, to = ax.CellCount, p = ax.FrozenBoundary;
  }
  for (int i = from; i < to; ++i) {
    p += ShownExtent(ax.Extent(i));
    if (p > ax.GridBoundary) break;
    // An edge at 100 is hit from 97 to 104. The first match wins, so between two very narrow cells
    // the lower index is taken.
    if (pos >= p - 3 && pos <= p + 4) {
      ALine = p;
      return i;
    }
  }
  return -1;
}

// Finds what a press at this point would start. The result becomes fMouseState: 1 drags the
// selection, 2 sizes a row, 3 sizes a column, 4 moves records, 5 moves columns and 0 means an
// ordinary cell press. AHit carries the index, the line and the offset that PressHit stores.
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
    // Outside pointing, a selection that is just the current cell has no corner to grab, so the
    // press stays a cell press.
    if (fPointingMode == 0 && sel == fCurrent) return 0;
    const TPixelRect px = GridRectToPixels(sel, false, info);
    // The corner reaches less than 10 pixels each way: with its point at 200, 120 a press at 209,
    // 111 hits it and one at 210, 120 does not.
    if (px.IsEmpty() || std::abs(X - px.Right) >= 10 || std::abs(Y - px.Bottom) >= 10) return 0;
    return AHit.State = 1;
  }
  if (!CanSizeOrMove() || fPointingMode != 0 || fHeaderSelect == 5 || fEditorMode || shared == 2 ||
      o.Contains(goRowSelect))
    return 0;
  int line = 0;
  if (pastCols) {  // column header
    // Sizing is tried before moving, so a press near the edge of a selected column header sizes
    // the column instead of dragging it.
    if (o.Contains(goColSizing) && CanSizeExtents(false)) {
      const int c = LineHit(info.Horz, X, line);
      if (c >= 0) {
        // The offset is the line minus the mouse: a line at 100 pressed at 97 gives 3.
        // GridMouseMove adds it back, so the line does not jump to the mouse.
        AHit = {3, c, line, line - X};
        return 3;
      }
    }
    // The value 4 is set by GridMouseUp when a column selection is finished, so columns must be
    // selected and released before a second press can move them.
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
  // A running action decides the cursor, so it keeps its shape when the mouse strays from the line
  // or handle. Only in state 0 is the point tested anew.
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

// Asks the window for its focus widget, so the answer also holds while the window itself is not
// the active one.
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
    // Focus handlers run inside setFocus and may send the focus elsewhere. The press is then
    // dropped and the mouse let go, before any cell or selection changes.
    if (!IsActiveControl()) {
      viewport()->releaseMouse();
      return;
    }
  }
  // A press that arrives during a record drag ends that drag first, so the rest of the method
  // starts from shared state 0.
  if (GetSharedState() == 2) {
    EndRecordDrag();
    SetSharedState(0);
  }
  const auto raise = [&]() {
    try {
      if (OnMouseDown) OnMouseDown(this, AButton, AShift, X, Y);
    } catch (...) {
      // The handler's failure does not reach the platform's event loop.
      vela::LogCaught(lcGrid(), "OnMouseDown failed");
    }
  };
  if (AButton != Qt::LeftButton) {
    raise();
    return;
  }
  // GridTimer works from this point until the first move replaces it.
  fLastMouse = {X, Y};
  TGridViewInfo info;
  CalcViewInfo(info);
  const TGridRect cell = CellAtPoint(X, Y, info);
  // A press where no cell can be selected ends here, without raising OnMouseDown.
  if (!CanSelectCell(cell.Left, cell.Top)) return;
  // A handler that returns true has used up the double-click: no drag starts and OnMouseDown is
  // not raised.
  if (ADouble && fPointingMode == 0 && OnGridDblClick && OnGridDblClick(this, cell)) {
    fHeaderSelect = 0;
    return;
  }
  THit hit;
  // Lines and handles reach a few pixels into the cells beside them, so they are tested before the
  // press is taken as one on a cell.
  if (const int state = HitTest(X, Y, hit); state != 0) {
    PressHit(state, hit);
    viewport()->setCursor(CursorShapeAt(X, Y));
  } else {
    PressCell(cell, AShift.testFlag(Qt::ShiftModifier));
  }
  raise();
}

void TExtGrid::PressHit(int AState, const THit& AHit) {
  fMouseState = AState;
  switch (AState) {
    case 1:
      // While pointing, the anchor is put at the top left of the selection and the moving corner
      // at the bottom right, so dragging the handle keeps the top left cell in place.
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
      fSizingIndex = AHit.Index;
      fSizingPos = AHit.Line;
      fSizingOfs = AHit.Offset;
      fSizingRows = AState == 2;
      SetSizingLine(fSizingPos);
      break;
    default:
      fMovePos = AHit.Index;
      fMoveCount = 0;
      fMoveLineDrawn = false;
      break;
  }
}

void TExtGrid::PressCell(const TGridRect& ACell, bool AShift) {
  // Column and record together sort the press into data, record header, column header or corner. A
  // record of -1 fails each of those tests, so a press outside the cells does nothing.
  const int rec = ACell.Left >= 0 ? RecordOfRow(ACell.Top) : -1;
  const int shared = GetSharedState();
  if (ACell.Left >= fFixedCols && rec >= fFixedRows) {
    // The first press on a cell only makes it current; pressing the current cell again opens the
    // editor.
    if (fOptions.Contains(goEditing) && ACell.Left == fCurrent.Left && ACell.Top == fCurrent.Top) {
      if (shared == 0 && fPointingMode == 0) {
        OpenEditor();
        Click();
      }
    } else if (AShift && fHeaderSelect == 0) {
      ExtendSelection(ACell);
    } else {
      MoveCurrentCell(ACell.Left, ACell.Top, mcShow | mcMoveAnchor);
    }
    fMouseState = 1;
    fMoveCount = 0;
    fMoveLineDrawn = false;
  } else if (fPointingMode == 0 && ACell.Left >= 0 && ACell.Left < fFixedCols && rec >= fFixedRows) {
    if (shared != 1 && fOptions.Contains(goRangeSelect)) {
      // Shift extends a finished record selection (3); otherwise a new one starts, and the current
      // cell first moves to the pressed record, keeping its column and band row.
      const bool reset = !(AShift && fHeaderSelect == 3);
      if (reset && rec != CurrentRecord())
        MoveCurrentCell(fCurrent.Left, RecordBandToRow(rec, BandRowOf(fCurrent.Top)), mcMoveAnchor);
      fHeaderSelect = 1;
      SelectHeader(ACell.Left, ACell.Top, reset);
    }
  } else if (fPointingMode == 0 && ACell.Left >= fFixedCols && rec >= 0 && rec < fFixedRows) {
    if (shared == 0 && fOptions.Contains(goRangeSelect)) {
      if (AShift && fHeaderSelect == 4) {
        fHeaderSelect = 2;
        SelectHeader(ACell.Left, ACell.Top, false);
      } else {
        if (ACell.Left != fCurrent.Left) MoveCurrentCell(ACell.Left, fCurrent.Top, mcMoveAnchor);
        fHeaderSelect = 2;
        SelectHeader(ACell.Left, ACell.Top, true);
      }
    }
  } else if (fPointingMode == 0 && ACell.Left >= 0 && ACell.Left < fFixedCols && rec >= 0 && rec < fFixedRows) {
    if (shared == 0) {
      // The corner works as a switch: the first press selects with state 5, the next one takes
      // that back to 0.
      if (fHeaderSelect == 5) {
        fMouseState = 0;
        fHeaderSelect = 0;
        SelectHeader(ACell.Left, ACell.Top, true);
      } else {
        fMouseState = 6;
        fHeaderSelect = 5;
        SelectHeader(ACell.Left, ACell.Top, true);
      }
    }
  }
}

// The timer starts on the third counted move, so a slight tremble during a click does not set off
// auto-scrolling.
void TExtGrid::CountMove() {
  if (fMoveCount >= 3) return;
  if (fMoveCount == 2) fScrollTimer.start();
  ++fMoveCount;
}

// Extends a record (1) or column (2) header selection to the mouse. Both GridMouseMove and
// GridTimer call it, so it must do nothing when the target has not changed.
void TExtGrid::HeaderDragFollow(int X, int Y) {
  TGridViewInfo info;
  CalcViewInfo(info);
  if (fHeaderSelect == 1) {
    const TGridRect cell = CellAtPoint(X, Y, info);
    int rec = cell.Top >= 0 ? RecordOfRow(cell.Top) : -1;
    int row = cell.Top;
    // With no frozen records and a scrolled view, the mouse over the header row means the record
    // just above the first one shown: with a top record of 8, that is 7.
    if (rec >= 0 && rec < fFixedRows && fFrozenStartRecord == 0 && fTopLeftRecord > fFixedRows) {
      rec = fTopLeftRecord - 1;  // above the data: the selection scrolls up
      row = RecordToRow(rec, false);
    }
    // The row is turned into its record and back, so the band rows of one record all select from
    // the same row.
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
      // The drag reaches at most one cell past the last fully visible one; GridTimer takes it
      // further. Comparing with the moving corner avoids extending to the same cell again.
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
      FollowRecordMove(X, Y, info);
      break;
    case 5:
      MoveLineFollow(false, X);
      CountMove();
      break;
    case 7:
      FollowRecordDrag(X, Y);
      break;
    default: break;
  }
  // Header presses leave fMouseState at 0, so their drag is followed here and not in the switch.
  if (fHeaderSelect == 1 || fHeaderSelect == 2) {
    HeaderDragFollow(X, Y);
    CountMove();
  }
  if (OnMouseMove) OnMouseMove(this, AShift, X, Y);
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
      case 3:
        EndSizing();
        break;
      case 4:
        EndRecordMove();
        ShowEditor(true);
        break;
      case 5:
        EndColumnMove();
        ShowEditor(true);
        break;
      case 7:
        ReleaseRecordDrag();
        ShowEditor(true);
        break;
      case 6:
        fScrollTimer.stop();
        ShowEditor(true);
        break;
      default: ShowEditor(true); break;
    }
    if (fHeaderSelect == 1 || fHeaderSelect == 2) {
      // The running states 1 and 2 become the finished states 3 and 4, which HitTest needs for
      // moving and PressCell for extending with Shift.
      fHeaderSelect = fHeaderSelect == 1 ? 3 : 4;
      fScrollTimer.stop();
    }
  }
  // The state is cleared before CursorShapeAt is asked, or the cursor would still be that of the
  // ended action.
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
  // A mouse held still sends no move events, so each tick repeats the last known position.
  const int X = fLastMouse.X, Y = fLastMouse.Y;
  TGridViewInfo info;
  CalcViewInfo(info);
  if (fMouseState == 1) {
    // Each side the mouse has passed sets one bit, and two may combine: left of and above the data
    // gives 1 + 4 = 5, a diagonal scroll.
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
  // Steps a copy of the moving corner, the column first, so the row step already uses the new
  // column. An unchanged copy means there is nothing to extend.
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
  // The band row is kept, so the wheel goes from record to record and lands on the same line
  // within each.
  const int band = BandRowOf(fCurrent.Top);
  if (ADown ? rec >= fRowCount - 1 : rec <= fFixedRows) return;
  const int next = NextVisibleRecord(rec, rec, false, ADown);
  if (next != rec) SetCurrentRow(RecordBandToRow(next, band));
}

// ---- Qt events ----

void TExtGrid::wheelEvent(QWheelEvent* event) {
  event->accept();
  // Qt reports 120 for one wheel notch and less for finer devices, so the rest is carried over:
  // three deltas of 40 make one step, and -250 makes two steps down and leaves -10.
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
    // A press that was itself a double-click cannot begin another, so a quick third press counts
    // as a single one.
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
  // This double-click was not recognised at its press, so it is handled here and marked, to keep
  // the next press from counting as a second one.
  fPressWasDouble = true;
  GridMouseDown(event->button(), event->modifiers(), p.x(), p.y(), true);
  event->accept();
}

void TExtGrid::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  GridMouseMove(event->modifiers(), p.x(), p.y());
  // In state 7 CursorShapeAt would give the plain arrow, so the cursor is left as it is during a
  // record drag.
  if (fMouseState != 7) viewport()->setCursor(CursorShapeAt(p.x(), p.y()));
  event->accept();
}

void TExtGrid::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // The mark holds only until the release, so it cannot swallow a later double-click.
  fSkipDblClickEvent = false;
  GridMouseUp(event->button(), event->modifiers(), p.x(), p.y());
  event->accept();
}
