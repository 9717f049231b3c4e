// Key navigation, Enter store-and-move, typed characters and the in-place editor's life cycle.
#include "GridInputSupport.h"

#include "foundation/GridCtrl.h"

#include <QClipboard>
#include <QLineEdit>
#include <QInputMethodEvent>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

struct KeysFixture : ::testing::Test {
  RecordingGrid g;
  void SetUp() override { ShowGrid(g); }
  TGridCoord Cur() const { return {g.CurrentCell().Left, g.CurrentCell().Top}; }
  void Commit(QWidget* w, const char* utf8) {
    QInputMethodEvent e;
    e.setCommitString(QString::fromUtf8(utf8));
    QApplication::sendEvent(w, &e);
    QApplication::processEvents();
  }
};

TEST_F(KeysFixture, ArrowsSkipHiddenColumnsAndRecordsAndCoveredCells) {
  g.SetColMmmWidth(5, -2000);
  g.SetRowMmmHeight(4, -600);
  g.SetCurrentCell(4, 3, true, true);
  Key(Qt::Key_Right);
  EXPECT_EQ(Cur(), (TGridCoord{6, 3}));
  Key(Qt::Key_Left);
  EXPECT_EQ(Cur(), (TGridCoord{4, 3}));
  Key(Qt::Key_Down);
  EXPECT_EQ(Cur(), (TGridCoord{4, 5}));
  // Cells 7..8 of records 5..6 are one covered area: Right lands on it and then past it.
  g.Merged = {7, 5, 8, 6};
  g.SetCurrentCell(6, 5, true, true);
  Key(Qt::Key_Right);
  EXPECT_EQ(g.CurrentCell(), (TGridRect{7, 5, 8, 6}));
  Key(Qt::Key_Right);
  EXPECT_EQ(Cur(), (TGridCoord{9, 5}));
  g.SetCurrentCell(7, 4, true, true);  // above the area; hidden record 4 is still a row to stand on
  Key(Qt::Key_Down);
  EXPECT_EQ(g.CurrentCell(), (TGridRect{7, 5, 8, 6}));
  Key(Qt::Key_Down);
  EXPECT_EQ(Cur(), (TGridCoord{7, 7}));
}

TEST_F(KeysFixture, RowWrapOnlyWithIsCellOnCycle) {
  g.SetCurrentCell(g.ColCount() - 1, 5, true, true);
  Key(Qt::Key_Right);
  EXPECT_EQ(Cur(), (TGridCoord{g.ColCount() - 1, 5}));
  g.SetIsCellOnCycle(true);
  Key(Qt::Key_Right);
  EXPECT_EQ(Cur(), (TGridCoord{3, 6}));
  Key(Qt::Key_Left);
  EXPECT_EQ(Cur(), (TGridCoord{g.ColCount() - 1, 5}));
  // Shift extends instead of wrapping.
  g.SetCurrentCell(3, 6, true, true);
  Key(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(Cur(), (TGridCoord{3, 6}));
}

TEST_F(KeysFixture, PagesHomeEndAndCtrlCombinations) {
  TGridViewInfo info;
  g.CalcViewInfo(info);
  const int page = info.Vert.LastFullVisibleCell - g.TopLeft().Y;
  Key(Qt::Key_PageDown);
  EXPECT_EQ(Cur().Y, 3 + page);
  EXPECT_EQ(g.TopLeft().Y, 3 + page);
  // Fewer records left than a page: nothing moves.
  g.SetCurrentCell(3, g.RowCount() - 2, true, true);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(Cur().Y, g.RowCount() - 2);
  Key(Qt::Key_End);
  EXPECT_EQ(Cur().X, g.ColCount() - 1);
  Key(Qt::Key_Home);
  EXPECT_EQ(Cur().X, 3);
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(Cur(), (TGridCoord{3, 3}));
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(Cur(), (TGridCoord{g.ColCount() - 1, g.RowCount() - 1}));
  g.SetCurrentCell(3, 3, true, true);
  Key(Qt::Key_Down, Qt::ControlModifier);  // scrolls, the cell stays
  EXPECT_EQ(Cur(), (TGridCoord{3, 3}));
  EXPECT_EQ(g.TopLeft().Y, 4);
  // Shift+arrows extend from the cell that stays.
  g.SetCurrentCell(4, 5, true, true);
  Key(Qt::Key_Down, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(g.GetSelection(), (TGridRect{4, 5, 5, 6}));
}

TEST_F(KeysFixture, EnterOpensStoresAndMovesRightOrDown) {
  int clicks = 0;
  g.OnClick = [&](TExtGrid*) { ++clicks; };
  g.SetCurrentCell(4, 4, true, true);
  Key(Qt::Key_Return);
  ASSERT_TRUE(g.EditorMode());
  ASSERT_TRUE(g.InplaceEditor()->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), g.InplaceEditor());
  Type("12");
  EXPECT_EQ(g.Text(4, 4), "12");  // followed while typing
  Key(Qt::Key_Return);
  EXPECT_FALSE(g.EditorMode());
  ASSERT_EQ(g.Stored.size(), 1u);
  EXPECT_EQ(g.Stored[0], "12");
  EXPECT_EQ(Cur(), (TGridCoord{5, 4}));
  EXPECT_EQ(QApplication::focusWidget(), &g);
  EXPECT_GE(clicks, 1);

  g.SetEnterKeyDown(true);
  Key(Qt::Key_Return);
  Type("x");
  Key(Qt::Key_Return);
  EXPECT_EQ(Cur(), (TGridCoord{5, 5}));
  EXPECT_EQ(g.Text(5, 4), "x");

  // A refused store leaves the cell where it is.
  g.RefuseStore = true;
  Key(Qt::Key_Return);
  Type("bad");
  Key(Qt::Key_Return);
  EXPECT_EQ(Cur(), (TGridCoord{5, 5}));
}

TEST_F(KeysFixture, ATypedCharacterOpensTheEditorAndReplacesTheText) {
  g.Texts[std::pair{4, 4}] = "old";
  g.SetCurrentCell(4, 4, true, true);
  Type("n");
  ASSERT_TRUE(g.EditorMode());
  EXPECT_EQ(g.InplaceEditor()->text(), "n");
  Type("ew");
  EXPECT_EQ(g.InplaceEditor()->text(), "new");
  // Moving away stores the text.
  Key(Qt::Key_Down);
  EXPECT_FALSE(g.EditorMode());
  EXPECT_EQ(g.Text(4, 4), "new");
  EXPECT_EQ(Cur(), (TGridCoord{4, 5}));
}

// Keys the window system already holds when the first of them opens the editor go to whatever
// has the focus by then, without the posted events in between; each cell still gets exactly what
// was typed, in order.
TEST_F(KeysFixture, KeysQueuedWhileTheEditorOpensLandInTheOrderTyped) {
  const auto keys = [](const QString& typed) {
    QWindow* w = QApplication::focusWidget()->window()->windowHandle();
    for (QChar c : typed) {
      const int key = c == u'\r' ? int(Qt::Key_Return) : c == u'\b' ? int(Qt::Key_Backspace) : int(c.toUpper().unicode());
      qt_handleKeyEvent(w, QEvent::KeyPress, key, Qt::NoModifier, QString(c));
      qt_handleKeyEvent(w, QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    }
  };
  const auto commits = [](const QString& composed) {
    for (QChar c : composed) {
      QInputMethodEvent e;
      e.setCommitString(QString(c));
      QApplication::sendEvent(QApplication::focusWidget(), &e);
    }
  };
  g.SetEnterKeyDown(true);
  g.Texts[std::pair{4, 6}] = "old";
  g.SetCurrentCell(4, 4, true, true);
  keys(QStringLiteral("KILLCAL\rQ4Z\r\bxy\r"));
  commits(QString::fromUtf8("電灯設備"));
  keys(QStringLiteral("\r"));
  QApplication::processEvents();
  EXPECT_EQ(g.Text(4, 4), "KILLCAL");
  EXPECT_EQ(g.Text(4, 5), "Q4Z");
  EXPECT_EQ(g.Text(4, 6), "xy");
  EXPECT_EQ(g.Text(4, 7), "電灯設備");
  EXPECT_EQ(Cur(), (TGridCoord{4, 8}));
  EXPECT_FALSE(g.EditorMode());
}

TEST_F(KeysFixture, LeftAtTheEndOfTheTextMovesTheCellInTheMiddleTheCaret) {
  g.SetCurrentCell(5, 4, true, true);
  Type("abc");
  Key(Qt::Key_Left);  // caret at the end: to the previous cell
  EXPECT_EQ(Cur(), (TGridCoord{4, 4}));
  EXPECT_EQ(g.Text(5, 4), "abc");
  Key(Qt::Key_F2);
  ASSERT_TRUE(g.EditorMode());
  TInplaceEdit* e = g.InplaceEditor();
  Type("xyz");
  e->setCursorPosition(1);
  Key(Qt::Key_Left);
  EXPECT_EQ(Cur(), (TGridCoord{4, 4}));
  EXPECT_EQ(e->cursorPosition(), 0);
}

TEST_F(KeysFixture, InputMethodTextOpensTheEditorAndTheLimitCountsCodePage932Bytes) {
  g.Limit = 6;
  g.SetCurrentCell(4, 4, true, true);
  Commit(&g, "あい");
  ASSERT_TRUE(g.EditorMode());
  EXPECT_EQ(g.InplaceEditor()->text(), QString::fromUtf8("あい"));
  Commit(g.InplaceEditor(), "う");
  EXPECT_EQ(g.InplaceEditor()->text(), QString::fromUtf8("あいう"));
  Commit(g.InplaceEditor(), "え");  // 8 bytes: refused
  EXPECT_EQ(g.InplaceEditor()->text(), QString::fromUtf8("あいう"));
  Type("a");  // 7 bytes
  EXPECT_EQ(g.InplaceEditor()->text(), QString::fromUtf8("あいう"));
  // Text code page 932 cannot hold is refused.
  Key(Qt::Key_Backspace);
  Commit(g.InplaceEditor(), "😀");
  EXPECT_EQ(g.InplaceEditor()->text(), QString::fromUtf8("あい"));
  Key(Qt::Key_Return);
  EXPECT_EQ(g.Text(4, 4), "あい");
}

TEST_F(KeysFixture, AReadOnlyCellShowsItsTextButRefusesChanges) {
  g.Limit = -1;
  g.Texts[std::pair{4, 4}] = "keep";
  g.SetCurrentCell(4, 4, true, true);
  Key(Qt::Key_F2);
  ASSERT_TRUE(g.EditorMode());
  TInplaceEdit* e = g.InplaceEditor();
  EXPECT_EQ(e->text(), "keep");
  Type("zz");
  Key(Qt::Key_Backspace);
  Key(Qt::Key_Delete);
  Commit(e, "x");
  QApplication::clipboard()->setText("pasted");
  Key(Qt::Key_V, Qt::ControlModifier);
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(e->text(), "keep");
}

TEST_F(KeysFixture, TheEditorIsParkedWhileItsCellIsScrolledAwayAndComesBack) {
  g.SetCurrentCell(4, 4, true, true);
  Type("typed");
  TInplaceEdit* e = g.InplaceEditor();
  const QRect placed = e->geometry();
  EXPECT_EQ(placed, QRect(ColX(4), RowY(4), kW - 1, kH - 1));
  g.ScrollMessage(false, TScrollCode::PageDown, 0);
  QApplication::processEvents();
  EXPECT_EQ(e->geometry(), QRect(-76, -23, 76, 23));
  EXPECT_TRUE(g.EditorMode());
  EXPECT_EQ(QApplication::focusWidget(), e);
  g.ScrollMessage(false, TScrollCode::Top, 0);
  QApplication::processEvents();
  EXPECT_EQ(e->geometry(), placed);
  EXPECT_EQ(e->text(), "typed");
  Type("!");
  EXPECT_EQ(e->text(), "typed!");
}

TEST_F(KeysFixture, AnotherWindowTakingTheFocusKeepsTheEditorItsModeAndItsText) {
  QWidget other;
  other.show();
  g.activateWindow();
  (void)QTest::qWaitForWindowActive(&g);
  g.setFocus();
  g.SetCurrentCell(4, 4, true, true);
  Type("abc");
  TInplaceEdit* e = g.InplaceEditor();
  ASSERT_EQ(QApplication::focusWidget(), e);
  other.activateWindow();
  (void)QTest::qWaitForWindowActive(&other);
  QApplication::processEvents();
  EXPECT_TRUE(g.EditorMode());
  g.activateWindow();
  (void)QTest::qWaitForWindowActive(&g);
  QApplication::processEvents();
  EXPECT_TRUE(e->isVisible());
  EXPECT_EQ(e->text(), "abc");
  Type("d");
  Key(Qt::Key_Return);
  EXPECT_EQ(g.Text(4, 4), "abcd");
}

TEST_F(KeysFixture, EscEndsARecordDragWithoutADropAndTheStateStays) {
  TGridCtrl ctrl;
  g.SetGridCtrl(&ctrl);
  Click(g, {50, RowY(4) + 5});
  Press(g, {50, RowY(4) + 10});
  Move(g, {150, RowY(4) + 10});
  ASSERT_EQ(g.MouseState(), 7);
  Key(Qt::Key_Escape);
  EXPECT_FALSE(vela::TDragManager::Instance().Dragging());
  EXPECT_EQ(ctrl.SharedState(), 2);
  Release(g, {150, RowY(4) + 10});
  EXPECT_EQ(g.MouseState(), 0);
  g.SetGridCtrl(nullptr);
}

}  // namespace

namespace {

TEST_F(KeysFixture, AnAlwaysShownEditorFollowsTheCurrentCellStoringAsItGoes) {
  g.Texts[{5, 4}] = "next";
  g.SetCurrentCell(4, 4, true, true);
  g.SetOptions(g.Options().With(goAlwaysShowEditor));
  ASSERT_TRUE(g.EditorMode());
  TInplaceEdit* e = g.InplaceEditor();
  ASSERT_TRUE(e->isVisible());
  Type("one");
  Key(Qt::Key_Tab);  // not handled by the grid: nothing moves
  g.SetCurrentCell(5, 4, true, true);
  g.ShowEditor(true);
  EXPECT_EQ(g.Text(4, 4), "one");
  EXPECT_TRUE(g.EditorMode());
  EXPECT_EQ(g.EditCell(), (TGridCoord{5, 4}));
  EXPECT_EQ(e->text(), "next");
  // Turning the option off stores and hides it.
  g.SetOptions(g.Options().Without(goAlwaysShowEditor));
  g.SetEditorMode(false);
  EXPECT_FALSE(e->isVisible());
}

TEST_F(KeysFixture, ShiftArrowsExtendAHeaderSelection) {
  Click(g, {50, RowY(5) + 5});
  EXPECT_EQ(g.HeaderSelectKind(), 3);
  Key(Qt::Key_Down, Qt::ShiftModifier);
  Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(g.GetRecordSelection(), (TGridRect{0, 5, g.ColCount() - 1, 7}));
  EXPECT_EQ(g.HeaderSelectKind(), 3);
  Click(g, {ColX(4) + 20, 30});
  EXPECT_EQ(g.HeaderSelectKind(), 4);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(g.GetSelection(), (TGridRect{4, 0, 5, g.GridRowCount() - 1}));
  // A plain arrow leaves the header selection for the cell.
  Key(Qt::Key_Down);
  EXPECT_EQ(g.HeaderSelectKind(), 0);
  EXPECT_EQ(g.GetSelection(), g.CurrentCell());
}

// Tab and Shift+Tab keep the focus in a grid with goTabs: the edit is stored and the current cell
// moves one cell, with the editor open or closed, and stays at the first and last column.
TEST(ExtGridTabs, TabStoresTheEditAndMovesOneCellKeepingTheFocus) {
  struct TCase {
    const char* Name;
    int From;
    const char* Typed;  // nullptr: the editor stays closed
    bool Back;
    int To;
    bool Refused = false;  // the store is refused: the cell stays
  };
  const int last = 8;
  const TCase cases[] = {
      {"tab_typed", 4, "7", false, 5},     {"tab_closed", 4, nullptr, false, 5},
      {"backtab_typed", 5, "8", true, 4},  {"backtab_closed", 5, nullptr, true, 4},
      {"tab_last_typed", last, "9", false, last}, {"tab_last_closed", last, nullptr, false, last},
      {"backtab_first_typed", 3, "1", true, 3},   {"backtab_first_closed", 3, nullptr, true, 3},
      {"tab_refused", 4, "r", false, 4, true},
  };
  for (const TCase& c : cases) {
    QWidget window;
    auto* g = new RecordingGrid;
    g->setParent(&window);
    auto* after = new QLineEdit(&window);  // where the focus would go next
    after->move(0, 410);
    g->SetColCount(last + 1);
    g->SetOptions(g->Options().With(goTabs));
    g->RefuseStore = c.Refused;
    g->resize(800, 400);
    window.resize(800, 440);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    g->setFocus();
    g->SetCurrentCell(c.From, 4, true, true);
    QApplication::processEvents();
    if (c.Typed) Type(c.Typed);
    ASSERT_EQ(g->EditorMode(), c.Typed != nullptr) << c.Name;
    if (c.Back)
      Key(Qt::Key_Backtab, Qt::ShiftModifier);
    else
      Key(Qt::Key_Tab);
    EXPECT_FALSE(g->EditorMode()) << c.Name;
    EXPECT_EQ(QApplication::focusWidget(), g) << c.Name;
    EXPECT_EQ(g->CurrentCell().Left, c.To) << c.Name;
    EXPECT_EQ(g->CurrentCell().Top, 4) << c.Name;
    if (c.Typed) {
      EXPECT_EQ(g->Stored.back(), c.Typed) << c.Name;
    }
    // The keys after it are the next cell's.
    Type("5");
    Key(Qt::Key_Return);
    EXPECT_EQ(g->Text(c.To, 4), "5") << c.Name;
  }
}

// Delete's key event carries DEL (0x7F): it opens no editor, and the editor drops control
// characters that a paste or an input method brings.
TEST_F(KeysFixture, NoControlCharacterReachesTheEditor) {
  g.SetCurrentCell(4, 4, true, true);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
  QApplication::sendEvent(&g, &del);
  QApplication::processEvents();
  EXPECT_FALSE(g.EditorMode());
  EXPECT_TRUE(g.Stored.empty());
  ASSERT_TRUE(g.OpenEditor());
  g.InplaceEditor()->clear();
  g.InplaceEditor()->insert(QStringLiteral("1\t2\r\n3\x7f") + QChar(1) + QStringLiteral("4"));
  EXPECT_EQ(g.InplaceEditor()->text(), QStringLiteral("1234"));
  Commit(g.InplaceEditor(), "5\x7f\t6");
  EXPECT_EQ(g.InplaceEditor()->text(), QStringLiteral("123456"));
  Key(Qt::Key_Return);
  ASSERT_EQ(g.Stored.size(), 1u);
  EXPECT_EQ(g.Stored[0], "123456");
  // A cell's own text is shown as it stands.
  g.Texts[{5, 4}] = "a\x7f" "b";
  g.SetCurrentCell(5, 4, true, true);
  ASSERT_TRUE(g.OpenEditor());
  EXPECT_EQ(g.InplaceEditor()->SjisText(), "a\x7f" "b");
}

}  // namespace
