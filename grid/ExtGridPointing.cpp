// Pointing mode of a grid and the drag and pointing state that all grids of a document share
// through their grid controller; the record drag out of a row header and the drop on a grid.
#include "grid/ExtGrid.h"

#include "foundation/GridCtrl.h"

// Switches the selection frame between its two thicknesses for pointing, and runs the drag of a
// record out of one grid onto another. The state of a drag lives in the grid controller, so grids
// with the same controller see one source and one drop target, while the drag manager follows the
// pointer. StartRecordDrag sets both up, FollowRecordDrag and ReleaseRecordDrag pass on the mouse,
// and EndRecordDrag or a drop clears them.
void TExtGrid::SetPointingMode(int AMode) {
  if (fSheetReference == 0 || AMode == fPointingMode) return;
  EraseSelectionFrame(true);  // the frame changes its thickness
  fPointingMode = AMode;
  // Must follow the assignment, because the ring's thickness is worked out from fPointingMode.
  InvalidateFrameOf(GetSelection());
  PointingModeChanged();
}

// Without a grid controller the state reads idle and writes go nowhere.
int TExtGrid::GetSharedState() const { return fGridCtrl ? fGridCtrl->SharedState() : 0; }
void TExtGrid::SetSharedState(int AMode) {
  if (fGridCtrl) fGridCtrl->SetSharedState(static_cast<std::uint8_t>(AMode));
}
bool TExtGrid::GetDragListReady() const { return fGridCtrl && fGridCtrl->DragListReady(); }
void TExtGrid::SetDragListReady(bool AReady) {
  if (fGridCtrl) fGridCtrl->SetDragListReady(AReady);
}
TExtGrid* TExtGrid::GetDragSource() const { return fGridCtrl ? fGridCtrl->DragSource() : nullptr; }
void TExtGrid::SetDragSource(TExtGrid* AGrid) {
  if (fGridCtrl) fGridCtrl->SetDragSource(AGrid);
}
TExtGrid* TExtGrid::GetDropTarget() const { return fGridCtrl ? fGridCtrl->DropTarget() : nullptr; }
void TExtGrid::SetDropTarget(TExtGrid* ASheet) {
  if (fGridCtrl) fGridCtrl->SetDropTarget(ASheet);
}

void TExtGrid::StartRecordDrag() {
  CloseEditor(true);
  fMouseState = 7;
  SetSharedState(2);
  SetDragListReady(false);
  SetDragSource(this);
  SetDropTarget(nullptr);
  fScrollTimer.stop();
  fMoveCount = 0;
  fMoveLineDrawn = false;
  SetMoveLine(true, -1);
  // Comes last, so that whatever BeginDrag sets off already finds this grid as the source and no
  // drop target.
  vela::TDragManager::Instance().BeginDrag(this, viewport());
}

void TExtGrid::FollowRecordDrag(int X, int Y) {
  vela::TDragManager::Instance().DragMove(viewport()->mapToGlobal(QPoint(X, Y)));
}

void TExtGrid::ReleaseRecordDrag() {
  fScrollTimer.stop();
  if (vela::TDragManager::Instance().Source() == this) vela::TDragManager::Instance().DragRelease();
}

void TExtGrid::EndRecordDrag() {
  vela::TDragManager& drag = vela::TDragManager::Instance();
  // Without a grid controller GetDragSource gives null, and the grid can then end only a drag of
  // its own.
  if (TExtGrid* source = GetDragSource()) {
    if (drag.Source() == source) drag.EndDrag();
    source->fMouseState = 0;
  } else if (drag.Source() == this) {
    drag.EndDrag();
  }
  SetDragListReady(false);
  SetDragSource(nullptr);
  SetDropTarget(nullptr);
}

bool TExtGrid::DropSiteDragOver(QObject* ASource, const QPoint& APos, vela::TDragState AState) {
  // The point arrives in this widget's coordinates, but the handlers get it in the viewport's.
  const QPoint p = viewport()->mapFrom(this, APos);
  return OnDragOver && OnDragOver(this, ASource, p.x(), p.y(), AState);
}

void TExtGrid::DropSiteDragDrop(QObject* ASource, const QPoint& APos) {
  const QPoint p = viewport()->mapFrom(this, APos);
  if (OnDragDrop) OnDragDrop(this, ASource, p.x(), p.y());
  SetSharedState(0);
  SetDragSource(nullptr);
  SetDropTarget(nullptr);
  vela::TDragManager& drag = vela::TDragManager::Instance();
  if (drag.Source() == this) drag.EndDrag();
  // The source may be another grid, or no grid at all, in which case the cast gives null.
  if (auto* grid = qobject_cast<TExtGrid*>(ASource)) grid->fMouseState = 0;
}
