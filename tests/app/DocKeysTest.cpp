// Tab, Shift+Tab and Delete in the document window's sheets, typed as a user types a level or
// the title sheet: the focus stays in the sheet, every key lands in the cell it was typed into.
#include "CommandsFixture.h"
#include "foundation/WorkFolderNames.h"
#include "grid/InplaceEdit.h"

using namespace cmdfix;

namespace {

class DocKeys : public Commands {
 protected:
  // The sheet of the document area's page, shown and focused.
  TSpreadSheet& Shown(TMDIChild& w, int page) {
    w.PageCtrl(arMit)->setCurrentIndex(page);
    QApplication::processEvents();
    TSpreadSheet& s = page == 0 ? *w.Document().TitleSheet() : static_cast<TSpreadSheet&>(*w.RootSheet(arMit));
    s.setFocus();
    QApplication::processEvents();
    return s;
  }
};

void Key(QWidget* to, Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier) {
  QTest::keyClick(to, key, m);
  QApplication::processEvents();
}

// Where the keyboard goes: the sheet, or its editor.
bool InSheet(TSpreadSheet& s) {
  QWidget* f = QApplication::focusWidget();
  return f == &s || (f && f == s.InplaceEditor());
}

TEST_F(DocKeys, TabStoresTheEditAndMovesOneCellInTheLevelAndTheTitleSheet) {
  TMDIChild& w = Open();
  struct TCase {
    const char* Name;
    int Page;  // 0 the title sheet, 1 the top level
    int Col, Row;
    const char* Typed;  // nullptr: no editor open
    bool Back;
    int ToCol, ToRow;
  };
  // The level wraps at the row's ends (IsCellOnCycle); the title sheet stays. The level's rows
  // from record 10 on are empty.
  const int levelLast = kFixedCols + sfNote;
  const int titleLast = kPlainCols - 1;
  const TCase cases[] = {
      {"level_tab_typed", 1, kQuantity, 10, "7", false, kQuantity + 1, 10},
      {"level_tab_closed", 1, kQuantity, 11, nullptr, false, kQuantity + 1, 11},
      {"level_backtab_typed", 1, kQuantity, 12, "8", true, kQuantity - 1, 12},
      {"level_tab_last", 1, levelLast, 13, "9", false, kName, 14},
      {"level_backtab_first", 1, kName, 16, "A", true, levelLast, 15},
      {"title_tab_typed", 0, 5, 12, "x", false, 6, 12},
      {"title_backtab_closed", 0, 5, 13, nullptr, true, 4, 13},
      {"title_tab_last", 0, titleLast, 14, "y", false, titleLast, 14},
      {"title_backtab_first", 0, 3, 15, "z", true, 3, 15},
  };
  for (const TCase& c : cases) {
    TSpreadSheet& s = Shown(w, c.Page);
    s.SetCurrentCell(c.Col, c.Row, true, true);
    if (c.Typed) QTest::keyClicks(&s, QString::fromLatin1(c.Typed));
    QApplication::processEvents();
    ASSERT_EQ(s.EditorMode(), c.Typed != nullptr) << c.Name;
    Key(QApplication::focusWidget(), c.Back ? Qt::Key_Backtab : Qt::Key_Tab, c.Back ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_FALSE(s.EditorMode()) << c.Name;
    EXPECT_TRUE(InSheet(s)) << c.Name;
    EXPECT_EQ(s.CurrentCell().Left, c.ToCol) << c.Name;
    EXPECT_EQ(s.CurrentRecord(), c.ToRow) << c.Name;
    if (c.Typed) {
      EXPECT_EQ(s.GetCellInputText(c.Row, c.Col), c.Typed) << c.Name;
    }
    // What is typed next goes to the cell moved to; Esc then leaves the sheet as it is.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
    Key(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(s.GetCellInputText(c.ToRow, c.ToCol), "3") << c.Name;
    Key(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(InSheet(s)) << c.Name;
  }
}

// The title sheet's editor does not outlive the focus: a click on the tree ends the edit in its
// cell, and the next click on another cell stores nothing there.
TEST_F(DocKeys, TheTitleSheetsEditEndsInItsCellWhenTheFocusLeaves) {
  TMDIChild& w = Open();
  TSpreadSheet& s = Shown(w, 0);
  s.SetCurrentCell(5, 12, true, true);
  QTest::keyClicks(&s, QStringLiteral("x"));
  ASSERT_TRUE(s.EditorMode());
  w.Document().Tree(arMit)->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  EXPECT_FALSE(s.EditorMode());
  EXPECT_EQ(s.GetCellInputText(12, 5), "x");
  const TPixelRect r = s.RecordRectToPixels({7, 14, 7, 14});
  QTest::mouseClick(s.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  QApplication::processEvents();
  EXPECT_EQ(s.GetCellInputText(14, 7), "");
  EXPECT_EQ(s.GetCellInputText(12, 5), "x");
}

// Delete clears the selected values and opens no editor: its key event carries DEL (0x7F), as
// an X server sends it; what is typed next is the cell's whole text.
TEST_F(DocKeys, DeleteClearsTheLevelsCellsAndTypesNothing) {
  TMDIChild& w = Open();
  TSpreadSheet& s = Shown(w, 1);
  const int first = s.FixedRows();  // 建築工事, one lot
  ASSERT_EQ(s.GetCellInputText(first, kQuantity), "1");
  s.SetCurrentCell(kQuantity, first, true, true);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
  QApplication::sendEvent(&s, &del);
  QApplication::processEvents();
  EXPECT_FALSE(s.EditorMode());
  EXPECT_EQ(s.GetCellInputText(first, kQuantity), "");
  QTest::keyClicks(&s, QStringLiteral("4"));
  Key(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(s.GetCellInputText(first, kQuantity), "4");
  // The owning row's amount comes from its level and stays a number.
  EXPECT_EQ(s.GetCellDisplayText(first, kAmount), "669,910");
}

// Delete over 数量..金額 of 内装工事's items takes their amounts; a quantity typed into one of
// them gives it its amount formula again and the level's total counts it. Ctrl+Z takes the
// quantity back together with the formula it brought.
TEST_F(DocKeys, ARowClearedByDeleteComputesAgainOnceAQuantityIsTyped) {
  TMDIChild& w = Open();
  for (const auto& [page, record] : {std::pair{1, 3}, std::pair{2, 4}}) {  // 建築工事 / 内装工事
    TDBSheet* level = w.LevelSheet(arMit, page);
    const int row = level->RecordToRow(record, false);
    level->OnGridDblClick(level, {1, row, 1, row});
    QApplication::processEvents();
  }
  TDBSheet& s = *w.LevelSheet(arMit, 3);
  ASSERT_EQ(w.PageCtrl(arMit)->currentIndex(), 3);
  constexpr int kFirst = 3, kLast = 8, kTotal = 9;  // six items, then 計
  ASSERT_EQ(s.GetCellInputText(kFirst, kAmount), ".");
  ASSERT_EQ(s.GetRowType(kTotal), rtSubTotal);
  w.SetFocusArea(arMit, fkMit);
  s.setFocus();
  SelectCells(s, kQuantity, kFirst, kAmount, kLast);
  Key(&s, Qt::Key_Delete);
  ASSERT_EQ(s.GetCellInputText(kFirst, kAmount), "");
  ASSERT_EQ(s.GetCellDisplayText(kTotal, kAmount), "0");
  ASSERT_EQ(s.GetCellDisplayText(kFirst, kFixedCols + sfUnitPrice), "680");  // 石膏ボード, from its link

  s.SetCurrentCell(kQuantity, kFirst, true, true);
  QTest::keyClicks(&s, QStringLiteral("32"));
  Key(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_EQ(s.GetCellInputText(kFirst, kQuantity), "32");
  EXPECT_EQ(s.GetCellInputText(kFirst, kAmount), ".");
  EXPECT_EQ(s.GetCellDisplayText(kFirst, kAmount), "21,760");
  EXPECT_EQ(s.GetCellDisplayText(kTotal, kAmount), "21,760");
  // The other cleared rows stay as Delete left them.
  EXPECT_EQ(s.GetCellInputText(kFirst + 1, kAmount), "");

  s.setFocus();
  Key(&s, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(s.GetCellInputText(kFirst, kQuantity), "");
  EXPECT_EQ(s.GetCellInputText(kFirst, kAmount), "");
  EXPECT_EQ(s.GetCellDisplayText(kTotal, kAmount), "0");
}

}  // namespace
