// Selection, hit states, sizing, moving and the auto-scroll timer, driven with QTest.
#include "GridInputSupport.h"

#include "foundation/LengthUnits.h"
#include "platform/MessageService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Each test gets its own grid, already shown before the test body runs. A test that needs another
// mode before showing builds its grid itself.
struct MouseFixture : ::testing::Test {
  RecordingGrid g;
  void SetUp() override { ShowGrid(g); }
};

TEST_F(MouseFixture, ClickShiftClickAndTheCornerHandle) {
  Click(g, CellPt(4, 5));
  EXPECT_EQ(g.CurrentCell(), (TGridRect{4, 5, 4, 5}));
  // A single cell shows no handle outside pointing mode.
  EXPECT_EQ(g.HitTestState(ColX(5) - 1, RowY(6) - 1), 0);
  Click(g, CellPt(5, 6), Qt::ShiftModifier);
  EXPECT_EQ(g.GetSelection(), (TGridRect{4, 5, 5, 6}));
  EXPECT_EQ(g.CurrentCell(), (TGridRect{4, 5, 4, 5}));
  const int right = ColX(6), bottom = RowY(7);  // the selection's pixel edges
  // The handle reaches 9 pixels from the corner in either direction on both axes; being 10 away on
  // one axis is enough to miss it, even when the other offset is 0.
  for (auto [dx, dy, want] : {std::tuple{0, 0, 1}, {-9, -9, 1}, {9, 9, 1}, {-10, 0, 0}, {0, 10, 0}})
    EXPECT_EQ(g.HitTestState(right + dx, bottom + dy), want) << dx << "," << dy;
  // Grabbing the handle and dragging re-extends from the same anchor.
  Press(g, {right - 2, bottom - 2});
  EXPECT_EQ(g.MouseState(), 1);
  Move(g, CellPt(7, 8));
  Release(g, CellPt(7, 8));
  EXPECT_EQ(g.GetSelection(), (TGridRect{4, 5, 7, 8}));
}

// The handler's exception must not escape the press: the cell still becomes current, and the
// exception's text ends up in a warning in the vela.grid category.
TEST_F(MouseFixture, AFailingMouseDownHandlerIsLoggedAndThePressGoesOn) {
  g.OnMouseDown = [](TExtGrid*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    throw std::runtime_error("handler broke");
  };
  testsupport::CapturedLog log;
  Press(g, CellPt(4, 5));
  EXPECT_EQ(g.CurrentCell(), (TGridRect{4, 5, 4, 5}));
  EXPECT_TRUE(log.Has("vela.grid", QtWarningMsg, "OnMouseDown failed: handler broke"));
  Release(g, CellPt(4, 5));
}

// Each line can be grabbed from 3 pixels before it to 4 after it. The index names the column that
// the line closes, so 4 pixels to the right, already over column 4, still gives 3.
TEST_F(MouseFixture, SizingLinesHaveAToleranceOfThreeBeforeAndFourAfter) {
  const int line = ColX(4);  // the right edge of column 3 in the column header
  for (auto [dx, want] : {std::pair{-3, 3}, {0, 3}, {4, 3}, {5, 0}, {-4, 0}}) {
    int index = -1;
    EXPECT_EQ(g.HitTestState(line + dx, 30, &index), want) << dx;
    if (want) {
      EXPECT_EQ(index, 3);
    }
  }
  const int rowLine = RowY(4);  // bottom of record 3 in the row header
  for (auto [dy, want] : {std::pair{-3, 2}, {4, 2}, {5, 0}}) EXPECT_EQ(g.HitTestState(50, rowLine + dy), want) << dy;
  // The corner and the data area offer nothing.
  EXPECT_EQ(g.HitTestState(10, 10), 0);
  EXPECT_EQ(g.HitTestState(line, RowY(5)), 0);
}

// Record 9 can be sized by its lower line while record 10 cannot, so the refusal belongs to the
// record and not to the mode as a whole.
TEST(ExtGridMouse, BandSeparatorsOfAPrintLayoutCannotBeSized) {
  RecordingGrid g;
  g.SetGridDrawMode(3);
  g.SetRowCount(40);
  ShowGrid(g, 600, 700);
  TGridViewInfo info;
  g.CalcViewInfo(info);
  // Mode 3 has one fixed record; find the lines of records 9 and 10.
  int y = info.Vert.FixedBoundary;
  int line9 = 0, line10 = 0;
  // Adding up heights from the fixed boundary leaves y at the lower edge of record r, whatever
  // height each record has in this mode. The sum starts at record 1 because record 0 is the fixed
  // one.
  for (int r = 1; r <= 10; ++r) {
    y += g.RowPixelHeight(r);
    if (r == 9) line9 = y;
    if (r == 10) line10 = y;
  }
  EXPECT_EQ(g.HitTestState(5, line9), 2);
  EXPECT_EQ(g.HitTestState(5, line10), 0);
}

TEST_F(MouseFixture, DraggingAColumnLineSetsTheWidthOfThatColumnOrOfTheSelectedColumns) {
  const int line = ColX(4);
  // The press lands 1 pixel right of the line, and that offset is kept through the drag: a pointer
  // at line + 41 means a sizing position of line + 40, hence 40 pixels more width and not 41.
  Press(g, {line + 1, 30});
  EXPECT_EQ(g.MouseState(), 3);
  Move(g, {line + 41, 30});
  EXPECT_EQ(g.SizingPosition(), line + 40);
  Release(g, {line + 41, 30});
  ASSERT_EQ(g.Calls.size(), 1u);
  EXPECT_EQ(g.Calls[0].What, "cols");
  EXPECT_EQ(g.Calls[0].A, 3);
  EXPECT_EQ(g.Calls[0].B, 3);
  EXPECT_EQ(g.Calls[0].C, PixelToMmm(kW + 40, 96));
  EXPECT_EQ(g.ColPixelWidth(3), kW + 40);

  // Columns 5..6 selected in the header: sizing one of them sizes both.
  g.Calls.clear();
  // ColX still counts with the first widths, so after the growth of 40 pixels this is 10 pixels
  // into column 5, clear of the line's tolerance.
  Click(g, {ColX(5) + 50, 30});
  Click(g, {ColX(6) + 50, 30}, Qt::ShiftModifier);
  EXPECT_EQ(g.HeaderSelectKind(), 4);
  const int line6 = ColX(7) + 40;  // column 3 is 40 px wider now
  Press(g, {line6, 30});
  Move(g, {line6 - 20, 30});
  Release(g, {line6 - 20, 30});
  ASSERT_EQ(g.Calls.size(), 1u);
  EXPECT_EQ(g.Calls[0].A, 5);
  EXPECT_EQ(g.Calls[0].B, 6);

  // Dragged to less than 2 pixels from the column's start: nothing.
  g.Calls.clear();
  // Right edge of column 4. The last sizing changed columns 5 and 6 only, so the 40 pixels of
  // column 3 are still the whole shift.
  const int line4 = ColX(5) + 40;
  Press(g, {line4, 30});
  Move(g, {line4 - kW + 1, 30});
  Release(g, {line4 - kW + 1, 30});
  EXPECT_TRUE(g.Calls.empty());
}

TEST_F(MouseFixture, SizingARecordInsideSelectedRecordsSizesThemAll) {
  // 5 pixels below the record's upper line is the first offset that selects; up to 4 would grab
  // the line for sizing.
  Click(g, {50, RowY(4) + 5});
  Click(g, {50, RowY(6) + 5}, Qt::ShiftModifier);
  EXPECT_EQ(g.HeaderSelectKind(), 3);
  EXPECT_EQ(g.GetRecordSelection(), (TGridRect{0, 4, g.ColCount() - 1, 6}));
  const int line = RowY(6);  // bottom of record 5
  // The line grabbed belongs to record 5, inside the selected block, so the one call recorded
  // covers records 4 to 6.
  Press(g, {50, line});
  EXPECT_EQ(g.MouseState(), 2);
  Move(g, {50, line + 10});
  Release(g, {50, line + 10});
  ASSERT_EQ(g.Calls.size(), 1u);
  EXPECT_EQ(g.Calls[0].What, "rows");
  EXPECT_EQ(g.Calls[0].A, 4);
  EXPECT_EQ(g.Calls[0].B, 6);
  // Outside the selection only that record.
  g.Calls.clear();
  // Asked from the grid and not from RowY, because sizing records 4 to 6 moves what lies below
  // them.
  const int line8 = g.GridRectToPixels({3, 8, 3, 8}).Bottom;
  Press(g, {50, line8});
  Move(g, {50, line8 + 5});
  Release(g, {50, line8 + 5});
  ASSERT_EQ(g.Calls.size(), 1u);
  EXPECT_EQ(g.Calls[0].A, 8);
  EXPECT_EQ(g.Calls[0].B, 8);
}

// Selects records 4..5 in the row header and drags them to below record 9.
void DragRecords(RecordingGrid& g) {
  Click(g, {50, RowY(4) + 5});
  Click(g, {50, RowY(5) + 5}, Qt::ShiftModifier);
  // The records are already selected, so a press inside them, away from the lines, starts a move
  // instead of a new selection.
  Press(g, {50, RowY(4) + 10});
  // ASSERT leaves only this helper on failure; the calling test goes on.
  ASSERT_EQ(g.MouseState(), 4);
  Move(g, {50, RowY(7) + 10});
  Move(g, {50, RowY(9) + 10});
  EXPECT_EQ(g.MovePosition(), 9);
  Release(g, {50, RowY(9) + 10});
}

TEST_F(MouseFixture, MovingSelectedRecordsWithoutAQuestion) {
  DragRecords(g);
  ASSERT_EQ(g.Calls.size(), 1u);
  EXPECT_EQ(g.Calls[0].What, "moved");
  EXPECT_EQ(g.Calls[0].A, 4);
  EXPECT_EQ(g.Calls[0].B, 9);
  EXPECT_EQ(g.Calls[0].C, 2);
  // The selection followed the block, which now ends at record 9.
  EXPECT_EQ(g.GetRecordSelection().Top, 8);
  // Dropping inside the selection moves nothing.
  g.Calls.clear();
  Press(g, {50, RowY(8) + 10});
  Move(g, {50, RowY(9) + 10});
  Release(g, {50, RowY(9) + 10});
  EXPECT_TRUE(g.Calls.empty());
}

TEST_F(MouseFixture, TheMoveOrCopyQuestionIsAskedAfterTheReleaseAndItsAnswerIsFollowed) {
  // An empty handler is enough: having one assigned is what makes the grid ask, since the same
  // drag without it moves at once.
  g.OnMovingAction = [](TExtGrid*, bool) {};
  for (auto [answer, what] : {std::pair{vela::mrYes, "moved"}, {vela::mrNo, "copied"}, {vela::mrCancel, ""}}) {
    vela::ScriptedMessages msgs;
    msgs.Answer(answer);
    g.Calls.clear();
    DragRecords(g);
    EXPECT_TRUE(msgs.Shown().empty());  // not inside the mouse event
    // The question waits for the event loop, so it appears only here.
    QApplication::processEvents();
    ASSERT_EQ(msgs.Shown().size(), 1u);
    EXPECT_EQ(msgs.Texts()[0], "行を移動しますか？、コピーしますか？");
    const vela::MessageRequest& r = msgs.Shown()[0];
    EXPECT_EQ(r.buttons, unsigned(vela::mbYes | vela::mbNo | vela::mbCancel));
    // Two of the three buttons carry their own captions, stored as Shift-JIS and converted to
    // UTF-8 for the comparison.
    ASSERT_EQ(r.captions.size(), 2u);
    EXPECT_EQ(vela::SjisToUtf8(r.captions[0].second), "移動(&M)");
    EXPECT_EQ(vela::SjisToUtf8(r.captions[1].second), "コピー(&C)");
    if (*what) {
      ASSERT_EQ(g.Calls.size(), 1u) << what;
      EXPECT_EQ(g.Calls[0].What, what);
      EXPECT_EQ(g.Calls[0].A, 4);
      EXPECT_EQ(g.Calls[0].B, 9);
    } else {
      EXPECT_TRUE(g.Calls.empty());
    }
    // A press inside selected records starts a move, as DragRecords relies on, so a selection left
    // by one answer must not reach the next pass.
    g.InitCurrentCell(false);
  }
}

TEST_F(MouseFixture, MovingSelectedColumns) {
  g.SetOptions(g.Options().With(goColMoving));
  Click(g, {ColX(4) + 10, 30});
  EXPECT_EQ(g.HeaderSelectKind(), 4);
  Press(g, {ColX(4) + 20, 30});
  EXPECT_EQ(g.MouseState(), 5);
  Move(g, {ColX(5) + 20, 30});
  Move(g, {ColX(6) + 20, 30});
  Release(g, {ColX(6) + 20, 30});
  ASSERT_EQ(g.Calls.size(), 1u);
  EXPECT_EQ(g.Calls[0].What, "colsmoved");
  // One column was carried from 4 to 6, and the current cell goes along with it.
  EXPECT_EQ(g.Calls[0].A, 4);
  EXPECT_EQ(g.Calls[0].B, 6);
  EXPECT_EQ(g.Calls[0].C, 1);
  EXPECT_EQ(g.CurrentCell().Left, 6);
}

TEST_F(MouseFixture, TheAutoScrollTimerStartsOnTheThirdMoveAndStopsOnRelease) {
  Press(g, CellPt(4, 4));
  Move(g, CellPt(4, 5));
  Move(g, CellPt(4, 6));
  EXPECT_FALSE(g.AutoScrollActive());
  Move(g, CellPt(4, 7));
  EXPECT_TRUE(g.AutoScrollActive());
  // Below the last whole record each tick extends the selection one record and scrolls.
  Move(g, {ColX(4) + 5, 390});
  const int before = g.TopLeft().Y;
  const int corner = g.SecondCorner().Y;
  // The ticks are called directly instead of waiting for the timer: 14 calls must move the far
  // corner exactly 14 records while the anchor stays at record 4.
  for (int i = 0; i < 14; ++i) g.GridTimer();
  EXPECT_EQ(g.SecondCorner().Y, corner + 14);
  EXPECT_GT(g.TopLeft().Y, before);
  EXPECT_EQ(g.GetSelection().Top, 4);
  Release(g, {ColX(4) + 5, 390});
  EXPECT_FALSE(g.AutoScrollActive());
}

TEST_F(MouseFixture, HeadersAndTheCornerSelect) {
  Click(g, {ColX(5) + 20, 30});
  EXPECT_EQ(g.GetSelection(), (TGridRect{5, 0, 5, g.GridRowCount() - 1}));
  EXPECT_EQ(g.CurrentCell().Left, 5);
  Click(g, {10, 10});
  EXPECT_EQ(g.HeaderSelectKind(), 5);
  EXPECT_EQ(g.GetSelection(), (TGridRect{0, 0, g.ColCount() - 1, g.GridRowCount() - 1}));
  // A second click on the corner puts the selection back on the current cell.
  Click(g, {10, 10});
  EXPECT_EQ(g.HeaderSelectKind(), 0);
  EXPECT_EQ(g.GetSelection(), g.CurrentCell());
}

TEST_F(MouseFixture, DoubleClickConsumedByTheHandlerDoesNotOpenTheEditor) {
  int asked = 0;
  Click(g, CellPt(4, 4));
  g.OnGridDblClick = [&](TExtGrid*, const TGridRect& r) {
    ++asked;
    EXPECT_EQ(r, (TGridRect{4, 4, 4, 4}));
    return true;
  };
  // Returning true uses up the double click, so the editor stays closed although the cell is
  // already current.
  QTest::mouseDClick(g.Port(), Qt::LeftButton, Qt::NoModifier, CellPt(4, 4));
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(g.EditorMode());
  // Not consumed: the second press on the current cell opens the editor.
  g.OnGridDblClick = [&](TExtGrid*, const TGridRect&) { return false; };
  QTest::mouseDClick(g.Port(), Qt::LeftButton, Qt::NoModifier, CellPt(4, 4));
  EXPECT_TRUE(g.EditorMode());
  EXPECT_TRUE(g.InplaceEditor()->isVisible());
}

TEST_F(MouseFixture, TheWheelMovesTheCurrentRecord) {
  Click(g, CellPt(4, 5));
  // An angle of 120 is one wheel notch, and the negative sign turns toward the user, which moves
  // one record down.
  QWheelEvent down(QPointF(100, 100), g.Port()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(g.Port(), &down);
  EXPECT_EQ(g.CurrentCell().Top, 6);
  g.SetRowMmmHeight(7, -600);  // hidden records are skipped
  QApplication::sendEvent(g.Port(), &down);
  EXPECT_EQ(g.CurrentCell().Top, 8);
  QWheelEvent up(QPointF(100, 100), g.Port()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                 Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(g.Port(), &up);
  EXPECT_EQ(g.CurrentCell().Top, 6);
}

TEST_F(MouseFixture, CursorsFollowTheHitTest) {
  // The points that give states 3 and 2 in the sizing test give the two split cursors here; inside
  // a cell the arrow stays.
  EXPECT_EQ(g.CursorShapeAt(ColX(4), 30), Qt::SplitHCursor);
  EXPECT_EQ(g.CursorShapeAt(50, RowY(4)), Qt::SplitVCursor);
  EXPECT_EQ(g.CursorShapeAt(CellPt(4, 4).x(), CellPt(4, 4).y()), Qt::ArrowCursor);
}

}  // namespace
