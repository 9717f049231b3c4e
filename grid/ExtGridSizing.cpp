// Sizing records and columns on the header lines, and moving them by their headers: the press
// starts in ExtGridMouse.cpp, the line follows the mouse here, and the release applies it.
#include "grid/ExtGrid.h"

#include "foundation/LengthUnits.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QTimer>

// ---- sizing ----

void TExtGrid::EndSizing() {
  // Turns a header drag into new sizes or a new place for rows and columns. EndSizing measures
  // from the start of the sized line to fSizingPos and converts those pixels to a length at the
  // current zoom. During a move, FollowRecordMove either starts a drag or passes the position to
  // MoveLineFollow, which keeps fMovePos on the target cell. EndRecordMove and EndColumnMove then
  // apply fMovePos to the selection, which is the block being moved.
  const bool rows = fMouseState == 2;
  SetSizingLine(-1);
  TGridViewInfo info;
  CalcViewInfo(info);
  const int px = fSizingPos - AxisCellStart(rows ? info.Vert : info.Horz, fSizingIndex);
  // A line dragged to less than 2 pixels from its start, or before it, leaves the old size.
  if (px < 2) return;
  const int mmm = PixelToMmm(px, rows ? ZoomedPixelsPerInchY() : ZoomedPixelsPerInchX());
  const TGridRect sel = GetRecordSelection();
  const int i = fSizingIndex;
  if (rows) {
    // With whole records selected and the sized one among them, the whole selection takes the new
    // height; otherwise just record i does.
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

// ---- moving ----

void TExtGrid::MoveLineFollow(bool ARows, int APos) {
  TGridViewInfo info;
  CalcViewInfo(info);
  const TGridAxisInfo* ax = ARows ? &info.Vert : &info.Horz;
  const int c = AxisCellAt(*ax, APos);
  if (c == fMovePos) return;
  // The target already sits at the first movable cell, so a pointer over the fixed cells has
  // nowhere further to take it; the next test does the same at the far end.
  if (fMovePos == ax->FixedCellCount && APos < ax->FixedBoundary) return;
  if (fMovePos == ax->CellCount - 1 && APos >= ax->GridBoundary) return;
  int target = fMovePos;
  if (APos < ax->FrozenBoundary) {
    if (fMovePos > ax->FrozenEnd) {
      // One line is scrolled per call, and the view information is computed again because the
      // first cell may have changed.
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
    // Reaching the edge first puts the target on the last full cell; a later call that finds it
    // there scrolls on by one line.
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
    // The line marks where the block will land. With 3 to 4 selected, target 6 puts it at the end
    // of 6 and target 2 at the start of 2; a target inside the selection shows no line.
    SetMoveLine(ARows, selFirst < target ? e : s);
    fMoveLineDrawn = true;
  } else {
    SetMoveLine(ARows, -1);
  }
}

// Moving records: leaving the row header sideways with the grabbed selection drags the records
// out; so does reaching another drop site (a sheet, the tree) whichever way the mouse left, so
// that a drop there is never a move inside this grid. (The press took records of the selection.)
void TExtGrid::FollowRecordMove(int X, int Y, const TGridViewInfo& AInfo) {
  if (fGridCtrl && GetSharedState() == 0) {
    const TGridRect sel = GetRecordSelection();
    const int rec = AxisCellAt(AInfo.Vert, Y);
    if (!fMoveLineDrawn && (X < 0 || X >= AInfo.Horz.FixedBoundary) && fMovePos >= sel.Top && fMovePos <= sel.Bottom &&
        rec >= sel.Top && rec <= sel.Bottom) {
      StartRecordDrag();
    } else if (!viewport()->rect().contains(X, Y)) {
      QWidget* site = vela::TDragManager::SiteWidgetAt(viewport()->mapToGlobal(QPoint(X, Y)));
      if (site && site != this) {
        StartRecordDrag();
        FollowRecordDrag(X, Y);
      }
    }
  }
  // The state is read again because the calls above may have started a drag.
  if (GetSharedState() != 2) {
    MoveLineFollow(true, Y);
    CountMove();
  }
}

bool TExtGrid::ValidBlockMove(int AFrom, int ATo, int ACount, int ACellCount) const {
  if (AFrom == ATo || ACount <= 0) return false;
  // A target inside the block is no move: from 3 with count 2, target 4 is refused and 5 passes if
  // that cell exists.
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


void TExtGrid::EndRecordMove() {
  SetMoveLine(true, -1);
  fScrollTimer.stop();
  const TGridRect sel = GetRecordSelection();
  const int from = sel.Top, to = fMovePos, count = sel.Bottom - sel.Top + 1;
  if (fHeaderSelect != 3 || (to >= sel.Top && to <= sel.Bottom) || !ValidBlockMove(from, to, count, fRowCount)) return;
  if (!OnMovingAction) {
    FinishRecordMove(from, to, count, false);
    return;
  }
  // Asked once this release has returned, so the box never runs inside the event.
  QTimer::singleShot(0, this, [this, from, to, count]() {
    const int answer = vela::RunMessage(MoveOrCopyQuestion());
    // Yes stands for move and No for copy; another answer leaves the records alone, but the editor
    // is shown again either way.
    if (answer == vela::mrYes || answer == vela::mrNo) FinishRecordMove(from, to, count, answer == vela::mrNo);
    ShowEditor(true);
  });
}

void TExtGrid::EndColumnMove() {
  SetMoveLine(false, -1);
  fScrollTimer.stop();
  const TGridRect sel = GetSelection();
  // A target within the selected columns means no move.
  if (fHeaderSelect == 4 && (fMovePos < sel.Left || fMovePos > sel.Right)) {
    ColumnsMoved(sel.Left, fMovePos, sel.Right - sel.Left + 1);
    UpdateScrollRange();
  }
}
