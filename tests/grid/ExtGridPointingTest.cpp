// Pointing with the editor open, and the document-wide drag and pointing state.
#include "GridInputSupport.h"

#include "foundation/GridCtrl.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct PointingGrid : RecordingGrid {
  int Changes = 0;
  void PointingModeChanged() override { ++Changes; }
};

TEST(ExtGridPointing, ArrowKeysMoveTheSelectionAndEscReturnsItToTheEditedCell) {
  PointingGrid g;
  ShowGrid(g);
  g.SetCurrentCell(4, 4, true, true);
  Type("=");
  TInplaceEdit* e = g.InplaceEditor();
  ASSERT_TRUE(e && e->isVisible());
  g.SetPointingMode(1);
  EXPECT_EQ(g.Changes, 1);
  Key(Qt::Key_Down);
  Key(Qt::Key_Right);
  EXPECT_EQ(g.GetSelection(), (TGridRect{5, 5, 5, 5}));
  EXPECT_EQ(g.CurrentCell(), (TGridRect{4, 4, 4, 4}));
  EXPECT_TRUE(g.EditorMode());
  EXPECT_EQ(g.EditCell(), (TGridCoord{4, 4}));
  EXPECT_EQ(e->text(), "=");
  EXPECT_TRUE(e->CaretAtEnd());
  Key(Qt::Key_Down, Qt::ShiftModifier);  // extends the referred range
  EXPECT_EQ(g.GetSelection(), (TGridRect{5, 5, 5, 6}));
  // While pointing the frame is thin; the handle is offered even for one cell.
  TGridViewInfo info;
  g.CalcViewInfo(info);
  g.DrawSelectionFrame(info, true, nullptr);
  EXPECT_EQ(g.FrameInner().Left - g.FrameOuter().Left, 1);
  Key(Qt::Key_Escape);
  EXPECT_EQ(g.PointingMode(), 0);
  EXPECT_EQ(g.GetSelection(), (TGridRect{4, 4, 4, 4}));
  EXPECT_TRUE(g.EditorMode());
  EXPECT_EQ(e->text(), "=");
}

TEST(ExtGridPointing, AClickWhilePointingMovesOnlyTheSelection) {
  PointingGrid g;
  ShowGrid(g);
  g.SetCurrentCell(4, 4, true, true);
  Type("=");
  g.SetPointingMode(1);
  Click(g, CellPt(6, 7));
  EXPECT_EQ(g.GetSelection(), (TGridRect{6, 7, 6, 7}));
  EXPECT_EQ(g.CurrentCell(), (TGridRect{4, 4, 4, 4}));
  EXPECT_TRUE(g.InplaceEditor()->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), g.InplaceEditor());
  // A single referred cell has the corner handle while pointing.
  const TPixelRect px = g.GridRectToPixels({6, 7, 6, 7});
  EXPECT_EQ(g.HitTestState(px.Right - 1, px.Bottom - 1), 1);
  // No header selections while pointing.
  Click(g, {50, RowY(9) + 5});
  EXPECT_EQ(g.HeaderSelectKind(), 0);
  // A typed character ends pointing and goes on in the editor.
  Type("+");
  EXPECT_EQ(g.PointingMode(), 0);
  EXPECT_EQ(g.InplaceEditor()->text(), "=+");
}

TEST(ExtGridPointing, SetPointingModeIsIgnoredWithoutSheetReference) {
  PointingGrid g;
  g.SetSheetReference(0);
  g.SetPointingMode(1);
  EXPECT_EQ(g.PointingMode(), 0);
  EXPECT_EQ(g.Changes, 0);
}

TEST(ExtGridPointing, NoEditorWhileTheDocumentIsInARecordDragUntilTheNextPress) {
  TGridCtrl ctrl;
  RecordingGrid a, b;
  a.SetGridCtrl(&ctrl);
  b.SetGridCtrl(&ctrl);
  ShowGrid(b);
  ctrl.SetSharedState(2);
  ctrl.SetDragSource(&a);
  b.SetCurrentCell(4, 4, true, true);
  Key(Qt::Key_F2);
  EXPECT_FALSE(b.EditorMode());
  // A sheet pointing into this one as its tab sheet may still edit.
  b.SetSheetReference(2);
  EXPECT_TRUE(b.OpenEditor());
  b.CloseEditor(false);
  b.SetSheetReference(1);
  // The next press ends the drag; then editing is allowed again.
  Click(b, CellPt(5, 5));
  EXPECT_EQ(ctrl.SharedState(), 0);
  EXPECT_EQ(ctrl.DragSource(), nullptr);
  Key(Qt::Key_F2);
  EXPECT_TRUE(b.EditorMode());
}

TEST(ExtGridPointing, AGridWithoutAGridControllerNeverStartsARecordDrag) {
  RecordingGrid g;
  ShowGrid(g);
  EXPECT_EQ(g.GetSharedState(), 0);
  g.SetSharedState(2);
  EXPECT_EQ(g.GetSharedState(), 0);
  Click(g, {50, RowY(4) + 5});
  Press(g, {50, RowY(4) + 10});
  ASSERT_EQ(g.MouseState(), 4);
  Move(g, {200, RowY(4) + 10});
  EXPECT_EQ(g.MouseState(), 4);
  Release(g, {200, RowY(4) + 10});
}

// Two grids of one document: the target takes records from the source while a record drag
// runs, and counts what it is asked and given.
struct DragPair {
  explicit DragPair(QPoint targetAt, std::optional<QPoint> sourceAt = {}) {
    source.SetGridCtrl(&ctrl);
    target.SetGridCtrl(&ctrl);
    ShowGrid(target);
    target.move(targetAt);
    ShowGrid(source);
    if (sourceAt) source.move(*sourceAt);
    QApplication::processEvents();
    target.OnDragOver = [this](TExtGrid*, QObject* from, int, int, vela::TDragState) {
      ++over;
      return from == &source && ctrl.SharedState() == 2;
    };
    target.OnDragDrop = [this](TExtGrid*, QObject*, int x, int y) {
      ++dropped;
      dropAt = {x, y};
    };
  }
  TGridCtrl ctrl;
  RecordingGrid source, target;
  int over = 0, dropped = 0;
  QPoint dropAt;
};

TEST(ExtGridPointing, RecordsDraggedOutAreDroppedOnAnotherGridAfterTheRelease) {
  DragPair pair({700, 0});
  TGridCtrl& ctrl = pair.ctrl;
  RecordingGrid& source = pair.source;
  RecordingGrid& target = pair.target;
  const int& over = pair.over;
  const int& dropped = pair.dropped;
  const QPoint& dropAt = pair.dropAt;
  Click(source, {50, RowY(4) + 5});
  Press(source, {50, RowY(4) + 10});
  ASSERT_EQ(source.MouseState(), 4);
  Move(source, {150, RowY(4) + 10});  // sideways out of the row header
  EXPECT_EQ(source.MouseState(), 7);
  EXPECT_EQ(ctrl.SharedState(), 2);
  EXPECT_EQ(ctrl.DragSource(), &source);
  EXPECT_FALSE(ctrl.DragListReady());
  EXPECT_EQ(vela::TDragManager::Instance().Source(), &source);
  vela::TDragManager::Instance().DragMoveOver(target.Port(), {120, 80});
  EXPECT_TRUE(vela::TDragManager::Instance().Accepted());
  Release(source, {150, RowY(4) + 10});
  EXPECT_EQ(dropped, 0);  // delivered once the release has returned
  EXPECT_FALSE(vela::TDragManager::Instance().Dragging());
  QApplication::processEvents();
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(dropAt, QPoint(120, 80));
  EXPECT_GE(over, 1);
  EXPECT_EQ(ctrl.SharedState(), 0);
  EXPECT_EQ(ctrl.DragSource(), nullptr);
  EXPECT_EQ(source.MouseState(), 0);
}

// Records grabbed in the row header and carried onto another grid are dropped there, whichever
// way the mouse first moved: straight up draws the move line first, and still no move follows.
TEST(ExtGridPointing, RecordsCarriedUpOntoAnotherGridAreDroppedThereNotMoved) {
  DragPair pair({0, 0}, QPoint(0, 500));  // the target above the source
  RecordingGrid& source = pair.source;
  RecordingGrid& target = pair.target;
  Click(source, {20, RowY(5) + 5});
  Press(source, {20, RowY(5) + 10});
  ASSERT_EQ(source.MouseState(), 4);
  Move(source, {20, RowY(4) + 10});  // up inside the row header: the move line
  Move(source, {20, RowY(3) + 10});
  EXPECT_EQ(source.MouseState(), 4);
  const QPoint onTarget = source.Port()->mapFromGlobal(target.Port()->mapToGlobal(QPoint(20, 200)));
  Move(source, onTarget);
  EXPECT_EQ(source.MouseState(), 7);
  EXPECT_TRUE(vela::TDragManager::Instance().Accepted());
  Release(source, onTarget);
  QApplication::processEvents();
  EXPECT_EQ(pair.dropped, 1);
  EXPECT_TRUE(source.Calls.empty());  // nothing moved or copied in the source
  EXPECT_EQ(pair.ctrl.SharedState(), 0);
}

TEST(ExtGridPointing, ADragEndedElsewhereLeavesTheStateUntilThePressInAnyGrid) {
  TGridCtrl ctrl;
  RecordingGrid source, other;
  source.SetGridCtrl(&ctrl);
  other.SetGridCtrl(&ctrl);
  ShowGrid(other);
  ShowGrid(source);
  Click(source, {50, RowY(4) + 5});
  Press(source, {50, RowY(4) + 10});
  Move(source, {150, RowY(4) + 10});
  ASSERT_EQ(ctrl.SharedState(), 2);
  Release(source, {150, RowY(4) + 10});  // over nothing that accepts
  QApplication::processEvents();
  EXPECT_EQ(ctrl.SharedState(), 2);
  // Mode 2 takes away the handle and the header hits.
  EXPECT_EQ(other.HitTestState(ColX(4), 30), 0);
  other.activateWindow();
  (void)QTest::qWaitForWindowActive(&other);
  Click(other, CellPt(4, 4));
  EXPECT_EQ(ctrl.SharedState(), 0);
  EXPECT_EQ(ctrl.DragSource(), nullptr);
}

}  // namespace
