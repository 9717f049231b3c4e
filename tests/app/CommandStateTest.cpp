// The commands' enabled state follows what they depend on without a menu being opened, the
// status bar forgets the last document, and the Window menu's two tilings.
#include "CommandsFixture.h"

#include "foundation/WorkFolderNames.h"
#include "platform/MessageService.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace cmdfix;

namespace {

// What an edit command changed, read back to see it undone.
std::string SheetState(TSpreadSheet& s) {
  // The last record goes in front so that a change in the number of rows shows too; rows 3 to 8
  // cover the rows the cases select and some below them.
  std::string state = std::to_string(s.LastRecord());
  for (int row = 3; row <= 8; ++row) state += "|" + s.GetCellInputText(row, kName) + "/" + s.GetCellInputText(row, kQuantity);
  return state;
}

}  // namespace

// The cases share one sheet, so each relies on the undo before it having restored the rows.
TEST_F(Commands, EveryEditCommandEnablesUndoAndCtrlZUndoesIt) {
  TMDIChild& w = Open();
  TDBSheet& s = *w.RootSheet(arMit);
  struct TCase {
    const char* Command;
    std::function<void()> Select;
  };
  const TCase cases[] = {
      {"VMRCInsert", [&] { SelectRows(s, 4, 4); }},
      {"VMRCDelete", [&] { SelectRows(s, 4, 4); }},
      {"VMClearValue", [&] { SelectCells(s, kName, 3, kQuantity, 4); }},
      {"VMClearAll", [&] { SelectCells(s, kName, 3, kQuantity, 4); }},
      {"AcEditPaste",
       [&] {
         // The copy belongs to the selection step, so it is done before the state is recorded; the
         // paste then starts from the single cell in row 5.
         SelectCells(s, kName, 3, kName, 4);
         C().AcEditCopyExecute();
         SelectCells(s, kName, 5, kName, 5);
       }},
  };
  for (const TCase& c : cases) {
    // The Ctrl+Z below is sent to whichever widget has the focus, so the sheet must have it before
    // the command runs.
    s.setFocus();
    c.Select();
    QApplication::processEvents();
    C().MenuEditClick();  // the menu was opened once before: no step to undo
    EXPECT_FALSE(On("AcUndo")) << c.Command;
    const std::string before = SheetState(s);
    ASSERT_TRUE(On(c.Command)) << c.Command;
    C().Action(c.Command)->trigger();
    // Without a visible change, the comparison after the undo would pass even if nothing had been
    // undone.
    ASSERT_NE(SheetState(s), before) << c.Command;
    // Checked twice: at once after the command, and again after the pending events, which must not
    // switch it off.
    EXPECT_TRUE(On("AcUndo")) << c.Command;
    QApplication::processEvents();
    EXPECT_TRUE(On("AcUndo")) << c.Command;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(SheetState(s), before) << c.Command;
    QApplication::processEvents();
    EXPECT_FALSE(On("AcUndo")) << c.Command;  // one step only
  }
}

TEST_F(Commands, TheCommandsFollowTheSelectionAndTheSheetWithoutTheMenus) {
  TMDIChild& w = Open();
  TDBSheet& s = *w.RootSheet(arMit);
  // Whole rows 4 and 5 are selected here; the later selection spans the same rows but only the
  // name column, so just the kind of selection differs.
  SelectRows(s, 4, 5);
  QApplication::processEvents();
  EXPECT_TRUE(On("VMRCInsert"));
  EXPECT_TRUE(On("VMRowAttrMenu"));
  SelectCells(s, kName, 4, kName, 5);
  QApplication::processEvents();
  EXPECT_FALSE(On("VMRCInsert"));
  EXPECT_FALSE(On("VMRowAttrMenu"));
  EXPECT_TRUE(On("VMCellAttrib"));
  // The title sheet: no row attributes, a print range.
  w.PageCtrl(arMit)->setCurrentIndex(0);
  QApplication::processEvents();
  EXPECT_TRUE(On("VMPrintSel"));
  w.PageCtrl(arMit)->setCurrentIndex(1);
  QApplication::processEvents();
  EXPECT_FALSE(On("VMPrintSel"));
  // A tree focused: nothing to insert, nothing to undo.
  w.SetFocusArea(arMit, fkTree);
  QApplication::processEvents();
  EXPECT_FALSE(On("VMRCInsert"));
  EXPECT_FALSE(On("AcUndo"));
}

TEST_F(Commands, TheLastCloseClearsTheStatusBar) {
  TMDIChild& w = Open();
  TDBSheet& s = *w.RootSheet(arMit);
  s.SetCurrentCell(kQuantity, 3, false, true);
  w.UpdateCellStatus(usAll, false);
  ASSERT_EQ(Panel(4), "ID: M" + std::to_string(s.GetRowId(3)));
  form_->MdiArea()->subWindowList()[0]->close();
  // processEvents does not deliver deferred deletions, so they are sent explicitly. The window and
  // its sheet may be gone afterwards: w and s must not be used below.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  EXPECT_EQ(Panel(2), "Round:");
  EXPECT_EQ(Panel(3), "Link:");
  EXPECT_EQ(Panel(4), "ID:");
}

TEST_F(Commands, HorizontalTilingStacksTheWindowsAndVerticalPutsThemSideBySide) {
  // The copy gives the second window a file of its own; copy_file throws if the target already
  // exists.
  fs::copy_file(*dir_ / "docs" / "SAMPLE.VLQ", root_ / "SECOND.VLQ");
  OpenSample();
  ASSERT_TRUE(form_->OpenDocument(Sjis(root_ / "SECOND.VLQ")));
  QMdiArea* area = form_->MdiArea();
  ASSERT_EQ(area->subWindowList().size(), 2);
  const QRect room = area->viewport()->rect();
  C().Action("AcWindowTileHorizontal")->trigger();
  QApplication::processEvents();
  // Creation order keeps subs[0] the first opened window whichever is active, so the same list
  // serves both tilings.
  const QList<QMdiSubWindow*> subs = area->subWindowList(QMdiArea::CreationOrder);
  QRect a = subs[0]->geometry(), b = subs[1]->geometry();
  EXPECT_EQ(a.width(), room.width());
  EXPECT_EQ(b.width(), room.width());
  EXPECT_EQ(a.height() + b.height(), room.height());
  EXPECT_EQ(a.top(), 0);
  // QRect::bottom() is top + height - 1: a window 300 high at 0 ends at 299, and the next must
  // start at 300, with no gap or overlap.
  EXPECT_EQ(b.top(), a.bottom() + 1);
  C().Action("AcWindowTileVertical")->trigger();
  QApplication::processEvents();
  // geometry() returns a copy, so both rectangles are read again after the second tiling.
  a = subs[0]->geometry();
  b = subs[1]->geometry();
  EXPECT_EQ(a.height(), room.height());
  EXPECT_EQ(b.height(), room.height());
  EXPECT_EQ(a.width() + b.width(), room.width());
  EXPECT_EQ(a.left(), 0);
  EXPECT_EQ(b.left(), a.right() + 1);
}
