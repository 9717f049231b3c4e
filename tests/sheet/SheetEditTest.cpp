// Typing into a shown sheet through its in-place editor: storing, refused input and its
// warnings, the one-cell undo step and formula pointing with the arrow keys.
#include "foundation/ClipboardCtrl.h"
#include "foundation/UndoRedoCtrl.h"
#include "grid/InplaceEdit.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"
#include "support/Shots.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A plain sheet: "A1" is data (3, 3) at grid (3, 3), "B1" (3, 4).
class SheetEdit : public ::testing::Test {
 protected:
  // The tests type through the focus widget, so the sheet must be shown, active and focused before
  // the first key is sent. Tracking is switched on here because the tests expect formulas to
  // follow their cells and edits to leave an undo step.
  SheetEdit() {
    sheet.SetColCount(10);
    sheet.SetRowCount(20);
    sheet.SetTracking(true);
    sheet.SetUndoRedoCtrl(&undo);
    undo.SetUndoRedoObject(&shared);
    sheet.resize(600, 400);
    sheet.show();
    sheet.activateWindow();
    (void)QTest::qWaitForWindowActive(&sheet);
    sheet.setFocus();
    QApplication::processEvents();
  }
  // Takes the column first, while GetCell, SetCellString and the other cell calls take the row
  // first. Go(4, 3) therefore selects "B1", which the checks read back as data (3, 4).
  void Go(int col, int row) {
    sheet.SetCurrentCell(col, row, true, true);
    QApplication::processEvents();
  }
  // Typed into whatever has the focus, the posted events following.
  static void Type(const char* utf8) {
    QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(utf8));
    QApplication::processEvents();
  }
  // The event queue is run twice, so that events posted while the first round is handled are also
  // done before a test looks at the sheet.
  static void Key(Qt::Key k) {
    QTest::keyClick(QApplication::focusWidget(), k);
    QApplication::processEvents();
    QApplication::processEvents();
  }
  // Gives an empty string both for a missing editor and for an empty one; use EditorOpen to tell
  // them apart. The editor holds Shift JIS, so the text is converted before it is compared with
  // the UTF-8 literals here.
  std::string EditorText() const {
    TInplaceEdit* e = sheet.InplaceEditor();
    return e ? vela::SjisToUtf8(e->SjisText()) : std::string();
  }
  // The mode flag alone is not enough: the editor must also exist and be visible to count as open.
  bool EditorOpen() const { return sheet.EditorMode() && sheet.InplaceEditor() && sheet.InplaceEditor()->isVisible(); }

  // The sheet is declared last and so is destroyed first, while the undo controller it points to
  // still exists. The controller in turn goes before the shared undo object.
  vela::ScriptedMessages messages;
  TUndoRedoObject shared;
  TUndoRedoCtrl undo;
  TSpreadSheet sheet;
};

TEST_F(SheetEdit, TypedNumberAndFormulaAreStoredOnEnter) {
  Go(3, 3);
  Type("12");
  EXPECT_TRUE(EditorOpen());
  EXPECT_EQ(EditorText(), "12");
  Key(Qt::Key_Return);
  EXPECT_EQ(sheet.GetCellInputText(3, 3), "12");
  EXPECT_EQ(static_cast<double>(sheet.GetCell(3, 3)->Value), 12);
  EXPECT_FALSE(sheet.EditorMode());
  EXPECT_TRUE(messages.Shown().empty());

  // Grid (4, 3) is "B1". Its formula reads the 12 stored above, so 12 * 2 shows as "24".
  Go(4, 3);
  Type("=A1*2");
  Key(Qt::Key_Return);
  EXPECT_TRUE(sheet.GetCell(3, 4)->IsFormulaCell());
  EXPECT_EQ(sheet.GetCellDisplayText(3, 4), "24");
  EXPECT_EQ(sheet.CurrentCell().Left, 5);  // Enter moved on to the right
}

// Enter on refused input must leave three things as they were: the cell's content, the current
// cell and the typed text. The user can then correct the entry instead of typing it again.
TEST_F(SheetEdit, RefusedInputWarnsAndReopensTheEditorOnTheSameCellWithItsText) {
  struct Case {
    const char* typed;
    const char* message;
  };
  // Two entries are incomplete formulas and share one message. "=A1" is complete but is typed into
  // A1 itself, so it closes a circle and gets its own message.
  for (const Case& c : {Case{"=1+", "入力値に誤りがあります。"}, Case{"=A1", "循環参照しています。"},
                        Case{"=SUM(", "入力値に誤りがあります。"}}) {
    SCOPED_TRACE(c.typed);
    messages.Clear();
    Go(3, 3);
    Type(c.typed);
    Key(Qt::Key_Return);
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0], c.message);
    EXPECT_EQ(messages.Shown()[0].type, vela::mtWarning);
    EXPECT_TRUE(EditorOpen());
    EXPECT_EQ(EditorText(), c.typed);
    EXPECT_EQ(sheet.CurrentCell().Left, 3);
    EXPECT_EQ(sheet.CurrentCell().Top, 3);
    // The refused text lives in the editor alone; the cell has not been touched.
    EXPECT_EQ(sheet.GetCellKind(3, 3), cvEmpty);
    // Corrected, the entry goes in and the error is over.
    sheet.InplaceEditor()->SetSjisText("7");
    Key(Qt::Key_Return);
    EXPECT_EQ(sheet.GetCellInputText(3, 3), "7");
    EXPECT_EQ(sheet.InputError(), 0);
    // Still the one message from the refused attempt: storing the corrected text adds none.
    EXPECT_EQ(messages.Shown().size(), 1u);
    // Empties the cell again, since the next case expects cvEmpty after its own refusal.
    sheet.ClearCell(3, 3, true, true);
  }
}

// The limit is 2047 bytes: 2048 are refused as a whole, not shortened, and the cell keeps "old".
TEST_F(SheetEdit, ATextLongerThanACellKeepsIsRefusedWithTheInputMessage) {
  sheet.InputCellText(3, 3, "old", true);
  Go(3, 3);
  // One typed character opens the editor; the long text is then put into it directly instead of
  // through 2048 key clicks.
  Type("x");
  const std::string big(2048, 'x');
  sheet.InplaceEditor()->SetSjisText(big);
  Key(Qt::Key_Return);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "入力値に誤りがあります。");
  EXPECT_TRUE(EditorOpen());
  EXPECT_EQ(sheet.InplaceEditor()->SjisText(), big);
  EXPECT_EQ(sheet.CurrentCell().Top, 3);
  EXPECT_EQ(sheet.GetCellInputText(3, 3), "old");
  // One byte less goes in.
  sheet.InplaceEditor()->SetSjisText(big.substr(1));
  Key(Qt::Key_Return);
  EXPECT_EQ(sheet.GetCellInputText(3, 3), big.substr(1));
  EXPECT_EQ(messages.Shown().size(), 1u);
}

// Two entries follow each other, and undo must go back to the "2" of the first one, not to the
// empty cell before both.
TEST_F(SheetEdit, UndoAfterTypingRestoresTheCell) {
  Go(3, 3);
  Type("2");
  Key(Qt::Key_Return);
  Go(3, 3);
  Type("5");
  Key(Qt::Key_Return);
  ASSERT_EQ(sheet.GetCellInputText(3, 3), "5");
  ASSERT_EQ(undo.Kind(), ukCellEdit);
  // Takes back just the latest entry, "5".
  sheet.Undo();
  EXPECT_EQ(sheet.GetCellInputText(3, 3), "2");
}

TEST_F(SheetEdit, OpeningAndLeavingWithoutChangeGivesTheStepUp) {
  Go(3, 3);
  Type("2");
  Key(Qt::Key_Return);
  Go(3, 3);
  Key(Qt::Key_Return);  // opens the editor on "2"
  ASSERT_TRUE(EditorOpen());
  Key(Qt::Key_Return);  // stores "2" unchanged
  // The second visit changed nothing, so no cell-edit step may be on offer afterwards, not even
  // the one from first typing "2".
  EXPECT_NE(undo.Kind(), ukCellEdit);
}

// After an operator the formula waits for an operand, so an arrow key selects a cell to refer to
// instead of ending the entry. From B1, Down gives B2, Down again B3, and Left A3. Each step
// replaces the reference written by the one before, and the text before it stays.
TEST_F(SheetEdit, DownAfterAnOperatorPointsAndWritesTheReference) {
  Go(4, 3);
  Type("=A1+");
  Key(Qt::Key_Down);
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_EQ(sheet.PointingMode(), 1);
  EXPECT_EQ(EditorText(), "=A1+B2");
  Key(Qt::Key_Down);
  EXPECT_EQ(EditorText(), "=A1+B3");
  Key(Qt::Key_Left);
  EXPECT_EQ(EditorText(), "=A1+A3");

  // The referred cell A3 shows in the pointing colour; its neighbour keeps the plain fill.
  QApplication::processEvents();
  const QImage shot = sheet.viewport()->grab().toImage();
  testsupport::SaveShot(shot, "sheet-edit-pointing");
  // While pointing, the selection is the referred cell and not the edited one, so its rectangle
  // gives the pixels to probe.
  const TPixelRect ref = sheet.GridRectToPixels(sheet.GetSelection());
  const int midX = (ref.Left + ref.Right) / 2, midY = (ref.Top + ref.Bottom) / 2;
  // The order is left, top, right, bottom: column 3, row 5 is A3.
  EXPECT_EQ(sheet.GetSelection(), (TGridRect{3, 5, 3, 5}));
  const int width = ref.Right - ref.Left;
  // The probes are the centres of A3, B3 and B4. The cells are empty, so no text lies under them
  // and just the fill colours are compared.
  EXPECT_NE(shot.pixel(midX, midY), shot.pixel(midX + width, midY));
  EXPECT_EQ(shot.pixel(midX + width, midY), shot.pixel(midX + width, midY + (ref.Bottom - ref.Top)));

  Key(Qt::Key_Return);
  EXPECT_EQ(sheet.PointingMode(), 0);
  // The entry goes into B1, where editing began, although the selection had moved to A3.
  EXPECT_EQ(sheet.GetCellInputText(3, 4), "=A1+A3");
  EXPECT_TRUE(sheet.GetCell(3, 4)->IsFormulaCell());
}

// Pointing begins from the edited cell: one step right of A1 is B1.
TEST_F(SheetEdit, RightAfterAnOperatorStartsPointing) {
  Go(3, 3);
  Type("=2*");
  Key(Qt::Key_Right);
  EXPECT_EQ(sheet.PointingMode(), 1);
  EXPECT_EQ(EditorText(), "=2*B1");
}

// With sheet reference 0 the arrow does not point. Down then tries to store the text and move on,
// and since "=A1+" is incomplete it is refused just as Enter would refuse it.
TEST_F(SheetEdit, WithoutSheetReferenceAnIncompleteFormulaWarnsOnDown) {
  sheet.SetSheetReference(0);
  Go(4, 3);
  Type("=A1+");
  Key(Qt::Key_Down);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "入力値に誤りがあります。");
  EXPECT_EQ(sheet.PointingMode(), 0);
  EXPECT_TRUE(EditorOpen());
  EXPECT_EQ(sheet.CurrentCell().Top, 3);
  EXPECT_EQ(EditorText(), "=A1+");
}

TEST_F(SheetEdit, LockedCellsOpenNoEditor) {
  // The handler receives the data row first, so this locks row 4, the row that Go(3, 4) selects.
  sheet.OnCanEditCell = [](TSpreadSheet*, int row, int) { return row != 4; };
  Go(3, 4);
  Type("9");
  EXPECT_FALSE(EditorOpen());
  EXPECT_EQ(sheet.GetCellKind(4, 3), cvEmpty);
}

}  // namespace

namespace {

// Viewport pixels for an unscrolled sheet with default sizes: the data area starts at (76, 43),
// columns are 75 wide and rows 23 high, and 37 and 11 lead to the middle. CellCentre(4, 6) is (76
// + 75 + 37, 43 + 69 + 11) = (188, 123). A test that changes widths or heights cannot use it.
QPoint CellCentre(int col, int row) { return {76 + (col - 3) * 75 + 37, 43 + (row - 3) * 23 + 11}; }

// An open bracket waits for an operand just as an operator does, so a press on a cell writes its
// reference. Dragging from A2 to B4 turns it into a range, and the release changes nothing more.
TEST_F(SheetEdit, ClickAndDragWhilePointingWriteTheReference) {
  Go(4, 3);
  Type("=SUM(");
  QWidget* port = sheet.viewport();
  QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, CellCentre(3, 4));
  QApplication::processEvents();
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_EQ(sheet.PointingMode(), 1);
  EXPECT_EQ(EditorText(), "=SUM(A2");
  QTest::mouseMove(port, CellCentre(4, 6));
  QApplication::processEvents();
  EXPECT_EQ(EditorText(), "=SUM(A2:B4");
  QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, CellCentre(4, 6));
  QApplication::processEvents();
  EXPECT_EQ(EditorText(), "=SUM(A2:B4");
  // The mouse worked on the viewport, but the focus must be back in the editor, or the closing
  // bracket typed next would not reach the formula.
  EXPECT_EQ(QApplication::focusWidget(), sheet.InplaceEditor());
  EXPECT_TRUE(sheet.EditorMode());
  Type(")");
  Key(Qt::Key_Return);
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_EQ(sheet.GetCellInputText(3, 4), "=SUM(A2:B4)");
}

// A merged block is one cell to point at (its top-left data cell); a range that ends on one
// names the rectangle of the data cells it covers, rows below the block's top included.
TEST_F(SheetEdit, PointingCountsAMergedBlockOnceAndKeepsTheRowsBelowItsTop) {
  ASSERT_TRUE(sheet.MergeCells({4, 4, 5, 5}, true, false));  // B2:C3
  // E1 lies outside the block and the ranges below, so the formula cannot refer to itself.
  Go(7, 3);
  Type("=SUM(");
  QWidget* port = sheet.viewport();
  QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, CellCentre(4, 4));
  QApplication::processEvents();
  ASSERT_EQ(sheet.PointingMode(), 1);
  EXPECT_EQ(sheet.GetSelection(), (TGridRect{4, 4, 5, 5}));
  EXPECT_EQ(EditorText(), "=SUM(B2");
  QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, CellCentre(4, 4));
  // A second press replaces the reference B2 with a new one instead of adding to it.
  QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, CellCentre(3, 4));
  QTest::mouseMove(port, CellCentre(4, 5));
  QApplication::processEvents();
  // The drag ends inside the block, so the selection widens to all of it, up to column 5. The text
  // still ends at B3: column C has no data cell of its own there, while row 3 is kept.
  EXPECT_EQ(sheet.GetSelection(), (TGridRect{3, 4, 5, 5}));
  EXPECT_EQ(EditorText(), "=SUM(A2:B3");
  QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, CellCentre(4, 5));
  QApplication::processEvents();
  EXPECT_EQ(EditorText(), "=SUM(A2:B3");
}

// Plain text waits for no operand, so a click on another cell ends the entry and moves there.
TEST_F(SheetEdit, ClickElsewhereStoresTheTextOnce) {
  int updates = 0;
  // Counts the stores and hands the text back unchanged.
  sheet.OnUpdateCells = [&](TSpreadSheet*, int, int, const std::string& v, int, bool&) {
    ++updates;
    return v;
  };
  Go(3, 3);
  Type("42");
  QTest::mouseClick(sheet.viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(3, 6));
  QApplication::processEvents();
  EXPECT_EQ(sheet.GetCellInputText(3, 3), "42");
  // The click and the editor's closing must not each store the text.
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(sheet.CurrentCell().Top, 6);
}

// "=A1*2" is a complete formula, so the click tries to store it instead of pointing. In A1 it
// closes a circle, and the refusal also stops the move to row 6.
TEST_F(SheetEdit, ClickAfterACircleWarnsAndKeepsTheEditor) {
  Go(3, 3);
  Type("=A1*2");
  QTest::mouseClick(sheet.viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(3, 6));
  QApplication::processEvents();
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "循環参照しています。");
  EXPECT_EQ(sheet.CurrentCell().Top, 3);
  EXPECT_TRUE(EditorOpen());
  EXPECT_EQ(EditorText(), "=A1*2");
}

}  // namespace

namespace {


// The first argument decides whether wrongly shown numbers count as well. The result is 0 for
// nothing found, 1 for an error cell and 2 for a misshown number, with the cell's rectangle.
TEST_F(SheetEdit, FindErrorCellReportsTheFirstErrorOrMisshownNumber) {
  // Starts at a value the search does not give in this test, so that the 0 below must have been
  // written by the call.
  int found = -5;
  TGridRect rect;
  sheet.FindErrorCell(true, found, rect);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(rect, (TGridRect{-1, -1, -1, -1}));

  sheet.SetCellValue(3, 3, 1.25L);  // shown rounded away
  sheet.ForceCell(3, 3).DisplayText = std::make_unique<std::string>("1");
  sheet.SetCellError(4, 4, cvError, "#ERR");
  TGridRect expected;
  // Without the number check, 1.25 shown as "1" is passed over and the error at (4, 4) is the
  // first hit.
  sheet.FindErrorCell(false, found, rect);
  EXPECT_EQ(found, 1);
  sheet.DataCellRect(4, 4, expected);
  EXPECT_EQ(rect, expected);

  // With the check, row 3 comes before row 4, so the number is reported and the error behind it is
  // not.
  sheet.FindErrorCell(true, found, rect);
  EXPECT_EQ(found, 2);
  sheet.DataCellRect(3, 3, expected);
  EXPECT_EQ(rect, expected);
}

// Four words for the search: an exact match, one inside a longer word, one without a match and one
// in capitals.
class SheetSearch : public SheetEdit {
 protected:
  SheetSearch() {
    sheet.SetCellString(3, 3, "apple");
    sheet.SetCellString(3, 4, "Pineapple");
    sheet.SetCellString(4, 3, "pear");
    sheet.SetCellString(4, 4, "APPLE");
  }
  // The cells reported one after another from the top-left, as "row,col".
  std::vector<std::string> FindAll(const TSpreadSheet::TSearchInfo& info) {
    std::vector<std::string> got;
    TPoint p{1, 1};
    // The point is both start and result: each call goes on behind it and writes the next hit into
    // it. The bound of ten ends the loop if a search should stop advancing.
    while (sheet.SearchText(info, 0, p, nullptr) && got.size() < 10)
      got.push_back(std::to_string(p.y) + "," + std::to_string(p.x));
    // A search that runs out sets the point to {0, 0}.
    EXPECT_EQ(p, (TPoint{0, 0}));
    return got;
  }
  static TSpreadSheet::TSearchInfo Info(const char* text, int matchCase, int whole) {
    TSpreadSheet::TSearchInfo info;
    info.Text = text;
    info.MatchCase = static_cast<std::uint8_t>(matchCase);
    info.WholeCell = static_cast<std::uint8_t>(whole);
    return info;
  }
};

// Matching case drops "APPLE", and matching the whole cell drops "Pineapple".
TEST_F(SheetSearch, FindStepsThroughMatchesByCaseAndWholeCell) {
  EXPECT_EQ(FindAll(Info("apple", 0, 0)), (std::vector<std::string>{"3,3", "3,4", "4,4"}));
  EXPECT_EQ(FindAll(Info("apple", 1, 0)), (std::vector<std::string>{"3,3", "3,4"}));
  EXPECT_EQ(FindAll(Info("apple", 0, 1)), (std::vector<std::string>{"3,3", "4,4"}));
  EXPECT_EQ(FindAll(Info("plum", 0, 0)), std::vector<std::string>{});
  TSpreadSheet::TSearchInfo rows = Info("apple", 0, 0);
  rows.RowsOnly = 1;
  EXPECT_EQ(FindAll(rows), std::vector<std::string>{});
  // A start in column 0 finds nothing, although matching cells lie ahead.
  TPoint zero{0, 3};
  EXPECT_FALSE(sheet.SearchText(Info("apple", 0, 0), 0, zero, nullptr));
}

TEST_F(SheetSearch, ListedColumnsOnly) {
  TSpreadSheet::TSearchInfo info = Info("apple", 0, 0);
  info.ListedColumns = 1;
  const std::vector<int> cols{4};
  TPoint p{1, 1};
  ASSERT_TRUE(sheet.SearchText(info, 0, p, &cols));
  // A1 matches too, but column 3 is not listed, so the first hit is B1. The point holds the column
  // in x and the row in y.
  EXPECT_EQ(p, (TPoint{4, 3}));
}

// Mode 1 replaces in the cell at the point and moves to the next match, which it leaves alone.
// Mode 2 replaces in every match from the point on and ends at {0, 0}, yet still returns true.
TEST_F(SheetSearch, ReplaceAllAndReplaceOne) {
  TSpreadSheet::TSearchInfo info = Info("apple", 0, 0);
  info.Replacement = "fig";
  TPoint p{3, 3};
  EXPECT_TRUE(sheet.SearchText(info, 1, p, nullptr));  // A1 replaced, B1 reported
  EXPECT_EQ(p, (TPoint{4, 3}));
  EXPECT_EQ(sheet.GetCellInputText(3, 3), "fig");
  EXPECT_EQ(sheet.GetCellInputText(3, 4), "Pineapple");

  p = {1, 1};
  EXPECT_TRUE(sheet.SearchText(info, 2, p, nullptr));
  EXPECT_EQ(p, (TPoint{0, 0}));
  // Just the matching part is exchanged, so "Pine" stays. "APPLE" becomes "fig" because case is
  // ignored here.
  EXPECT_EQ(sheet.GetCellInputText(3, 4), "Pinefig");
  EXPECT_EQ(sheet.GetCellInputText(4, 4), "fig");
  EXPECT_EQ(sheet.GetCellInputText(4, 3), "pear");
}

// No replacement text is set, so "=1+2" loses its "2" and becomes "=1+". Replacing does not stop
// to warn as typing does: it stores the broken formula as an error cell and goes on.
TEST_F(SheetSearch, AReplacementThatDoesNotCompileIsKeptAsAnErrorCell) {
  ASSERT_TRUE(sheet.InputCellText(5, 3, "=1+2", true));
  TSpreadSheet::TSearchInfo info = Info("2", 0, 0);
  TPoint p{3, 5};
  EXPECT_TRUE(sheet.SearchText(info, 2, p, nullptr));
  EXPECT_EQ(sheet.GetCellKind(5, 3), cvRef);
  EXPECT_NE(sheet.GetCellInputText(5, 3).find("=1+"), std::string::npos);
  EXPECT_TRUE(messages.Shown().empty());
}

}  // namespace

namespace {

// Answers the two overridable questions with fixed values, so that each rule of CanEditCell can be
// tried by itself.
class FedSheet : public TSpreadSheet {
 public:
  int LowerSource = -1;
  bool Total = false;
  int GetLowerSourceColumn(int) override { return LowerSource; }
  bool IsTotalCell(int, int) override { return Total; }
};

TEST(SheetCanEdit, FedTotalAndRefusedCellsAreNotEditable) {
  struct Case {
    int rowType, lowerSource;
    bool total, eventAnswer, editable;
  };
  // A cell is fed in rows of type 3 or 4 with a source column of 3 or 5. Source 1, or row type 2
  // with source 3, leaves it editable. A total cell or a refusing handler blocks editing by
  // itself.
  for (const Case& c : {Case{0, -1, false, true, true}, Case{3, 3, false, true, false}, Case{4, 5, false, true, false},
                        Case{3, 1, false, true, true}, Case{2, 3, false, true, true}, Case{0, -1, true, true, false},
                        Case{0, -1, false, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.rowType << " " << c.lowerSource << " " << c.total << " " << c.eventAnswer);
    FedSheet s;
    s.SetColCount(10);
    s.SetRowCount(20);
    s.SetRowType(3, c.rowType);
    s.LowerSource = c.lowerSource;
    s.Total = c.total;
    s.OnCanEditCell = [&](TSpreadSheet*, int, int) { return c.eventAnswer; };
    EXPECT_EQ(s.CanEditCell(3, 3), c.editable);
    // Position 2 lies among the three fixed rows and columns, so it is refused even in the cases
    // where (3, 3) is editable.
    EXPECT_FALSE(s.CanEditCell(2, 3));
    EXPECT_FALSE(s.CanEditGridCell(2, 3));
  }
}

}  // namespace

namespace {

// A selection in the partner sheet is written into the formula open in this one, with "!" marking
// that the reference belongs to the other sheet. Grid (4, 4) becomes "!B2".
TEST_F(SheetEdit, ThePartnerSheetsSelectionIsWrittenIntoTheTabSheetsEditorWithMarks) {
  TSpreadSheet partner;
  partner.SetColCount(10);
  partner.SetRowCount(20);
  partner.SetSheetReference(3);
  partner.SetTabSheet(&sheet);
  Go(3, 3);
  Type("=1+");
  sheet.SetEditBuffer("=1+");
  std::string changed;
  sheet.OnInputChange = [&](TSpreadSheet*, int, int, std::uint16_t key, const std::string& v) {
    // Other calls of the handler are ignored; the one with key 9 carries the text with the
    // inserted reference.
    if (key == 9) changed = v;
  };
  partner.SetCurrentCell(4, 4, false, true);
  EXPECT_EQ(EditorText(), "=1+!B2");
  EXPECT_EQ(changed, "=1+!B2");
  // With sheet reference 1 the partner's selection no longer reaches the editor, so moving to C3
  // leaves the text as it is.
  partner.SetSheetReference(1);
  partner.SetCurrentCell(5, 5, false, true);
  EXPECT_EQ(EditorText(), "=1+!B2");
}

TEST_F(SheetEdit, EscRestoresTheCellsOwnText) {
  Go(3, 3);
  Type("4");
  Key(Qt::Key_Return);
  Go(3, 3);
  // Incomplete on purpose: Esc drops the text without checking it, so no warning may appear.
  Type("=A9+");
  Key(Qt::Key_Escape);
  EXPECT_FALSE(sheet.EditorMode());
  EXPECT_EQ(sheet.GetCellInputText(3, 3), "4");
  EXPECT_TRUE(messages.Shown().empty());
}

}  // namespace

namespace {

// The sheet being edited points in mode 1 and its tab sheet is put into mode 2. Storing the
// formula must end both, or the tab sheet would be left in pointing mode.
TEST_F(SheetEdit, PointingWithSheetReferenceTwoPutsTheTabSheetIntoPointingModeTwo) {
  TSpreadSheet tab;
  sheet.SetSheetReference(2);
  sheet.SetTabSheet(&tab);
  Go(4, 3);
  Type("=A1+");
  Key(Qt::Key_Down);
  ASSERT_EQ(sheet.PointingMode(), 1);
  EXPECT_EQ(tab.PointingMode(), 2);
  Key(Qt::Key_Return);
  EXPECT_EQ(sheet.PointingMode(), 0);
  EXPECT_EQ(tab.PointingMode(), 0);
  EXPECT_EQ(sheet.GetCellInputText(3, 4), "=A1+B2");
}

}  // namespace

namespace {

// With no editor open, Esc has no entry to drop and instead ends the cut that has this sheet as
// its source.
TEST_F(SheetEdit, EscWithoutAnEditorEndsThisSheetsCutMark) {
  TClipboardCtrl clip;
  sheet.SetClipboardCtrl(&clip);
  clip.SetSource(cmCut, TRect{3, 3, 4, 4}, &sheet, nullptr);
  ASSERT_EQ(clip.Mode(), cmCut);
  Go(3, 3);
  Key(Qt::Key_Escape);
  EXPECT_EQ(clip.Mode(), cmNone);
  // The controller is local and is destroyed before the fixture's sheet, so the sheet must let go
  // of it first.
  sheet.SetClipboardCtrl(nullptr);
}

}  // namespace

namespace {

// Arrow keys end an entry that waits for no operand. "3" is plain text and "=A1*3" is complete, so
// both are stored and the current cell moves, where "=A1+" would begin pointing.
TEST_F(SheetEdit, DownWhileEditingStoresAndMoves) {
  Go(3, 3);
  Type("3");
  Key(Qt::Key_Down);
  EXPECT_EQ(sheet.GetCellInputText(3, 3), "3");
  EXPECT_EQ(sheet.CurrentCell().Top, 4);
  Type("=A1*3");
  Key(Qt::Key_Up);
  EXPECT_EQ(sheet.GetCellDisplayText(4, 3), "9");
  EXPECT_EQ(sheet.CurrentCell().Top, 3);
}

}  // namespace
