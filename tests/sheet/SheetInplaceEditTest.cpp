// The sheet's in-place editor: which cells get a choice list or an ellipsis button, what the
// list offers, and choosing by key and mouse through a shown sheet.
#include "foundation/ClipboardCtrl.h"
#include "foundation/GridCtrl.h"
#include "foundation/SheetCtrl.h"
#include "foundation/SystemCtrl.h"
#include "grid/InplaceListBox.h"
#include "platform/MessageService.h"
#include "sheet/SSheet.h"
#include "sheet/SheetDefs.h"
#include "sheet/SheetInplaceEdit.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <filesystem>

#include <gtest/gtest.h>

using testsupport::SJ;
using testsupport::U8;

namespace {

// Data columns (grid column = field + 3): 3 name list 1, 4 simulation, 5 tree display,
// 6 number, 7 name list 2, 8 text. "A1" is data (3, 3).
constexpr int kNames = 3, kRates = 4, kTree = 5, kNumber = 6, kNames2 = 7, kText = 8;

// Gives a sheet whose columns 3 to 8 each stand for one kind of input aid, with the name masters
// and rates that feed their lists. The sheet is handed the addresses of defs, system and rates, so
// it is declared last: members are destroyed in reverse order, and the sheet goes while the
// controls still exist.
class ChoiceSheet {
 public:
  ChoiceSheet() {
    defs.Defines().SetRecord(0, Def(ckNameList1, "site"));
    defs.Defines().SetRecord(1, Def(ckSimulation, "rate"));
    defs.Defines().SetRecord(2, Def(ckTreeText, "item"));
    defs.Defines().SetRecord(3, Def(ckNumber, "count"));
    defs.Defines().SetRecord(4, Def(ckNameList2, "maker"));
    defs.Defines().SetRecord(5, Def(ckText, "note"));
    std::filesystem::create_directories(root.Path() / "MASTER");
    system.SetRootFolder(root.Path());
    EXPECT_TRUE(system.SaveNameMaster(ckNameList1, {SJ("東京"), SJ("大阪"), SJ("名古屋")}));
    EXPECT_TRUE(system.SaveNameMaster(ckTreeText, {SJ("本体工事"), SJ("付帯工事")}));
    EXPECT_TRUE(system.SaveNameMaster(ckNameList2, {SJ("A社"), SJ("B社")}));
    // The ids 4 and 7 differ from the list positions 0 and 1 on purpose, so a test can tell a
    // stored id from a stored position.
    rates.Rates().AddRate(4, "tax", 0.08);
    rates.Rates().AddRate(7, "fee", 0.5);
    sheet.SetColCount(12);
    sheet.SetRowCount(40);
    sheet.SetSheetCtrl(&defs);
    sheet.SetSystemCtrl(&system);
    sheet.SetGridCtrl(&rates);
  }
  testsupport::TempDir root;
  TSheetCtrl defs;
  TSystemCtrl system;
  TGridCtrl rates;
  TSpreadSheet sheet;
};

// Brings the sheet's Shift-JIS texts to UTF-8, the form of the literals they are compared with.
std::vector<std::string> Utf8(const std::vector<std::string>& sjis) {
  std::vector<std::string> out;
  for (const std::string& s : sjis) out.push_back(U8(s));
  return out;
}

TEST(SheetChoiceList, EachColumnKindGetsItsAid) {
  ChoiceSheet s;
  struct Case {
    int col;
    bool treeSetting;
    int kind;
  } cases[] = {{kNames, false, ikList},  {kRates, false, ikList},  {kTree, false, ikNone}, {kTree, true, ikList},
               {kNumber, false, ikNone}, {kNames2, false, ikList}, {kText, false, ikNone}};
  for (const Case& c : cases) {
    // All cases share one sheet, so the setting is written for each of them; otherwise the 1 of
    // the second tree case would carry over to the number column and those after it.
    s.system.SetTreeTextList(c.treeSetting ? 1 : 0);
    EXPECT_EQ(s.sheet.GetInplaceKind(3, c.col), c.kind) << c.col << " " << c.treeSetting;
  }
  s.sheet.SetSheetCtrl(nullptr);  // without column definitions no column has a list
  for (int col : {kNames, kRates, kTree}) EXPECT_FALSE(s.sheet.HasChoiceList(col)) << col;
  // With the column definitions gone, only the event can give a cell an aid: its plain 4 comes
  // back as ikEllipsisOnly at (5, 6), and its 0 as ikNone elsewhere.
  s.sheet.OnInplaceKind = [](TSpreadSheet*, int row, int col) -> std::uint8_t { return row == 5 && col == 6 ? 4 : 0; };
  EXPECT_EQ(s.sheet.GetInplaceKind(5, 6), ikEllipsisOnly);
  EXPECT_EQ(s.sheet.GetInplaceKind(5, kNames), ikNone);
}

TEST(SheetChoiceList, NameMastersRatesOrTheEvent) {
  ChoiceSheet s;
  s.rates.Rates().AddRate(9, "", 0);  // an unnamed rate still has its place
  struct Case {
    int col;
    std::vector<std::string> names;
  } cases[] = {{kNames, {"東京", "大阪", "名古屋"}}, {kTree, {"本体工事", "付帯工事"}},
               {kNames2, {"A社", "B社"}},         {kRates, {"tax", "fee", ""}},
               {kNumber, {}},                      {kText, {}}};
  for (const Case& c : cases) {
    // The old entry must vanish even where the column offers nothing: for the number and text
    // columns the result is an empty list, not "stale".
    std::vector<std::string> list{"stale"};
    s.sheet.FillChoiceList(list, 3, c.col);
    EXPECT_EQ(Utf8(list), c.names) << c.col;
  }
  // The event alone fills the list, whatever the column.
  s.sheet.OnListAssign = [](TSpreadSheet*, std::vector<std::string>& list, int row, int col) {
    list.push_back(std::to_string(row) + "/" + std::to_string(col));
  };
  // Unlike the built-in filling, the event receives the list as it stands, so "kept" stays in
  // front of what the handler adds. A handler that wants a fresh list has to clear it itself.
  std::vector<std::string> list{"kept"};
  s.sheet.FillChoiceList(list, 4, kNames);
  EXPECT_EQ(list, (std::vector<std::string>{"kept", "4/3"}));
}

// A shown sheet whose editor is driven by keys and the mouse.
class SheetEditor : public ::testing::Test {
 protected:
  // Key and Type send to whatever widget has the focus, so the sheet has to be shown, active and
  // focused before a test body runs. It sits at the top of the screen to leave room below the
  // editor for the list.
  SheetEditor() {
    sheet().SetTracking(true);
    sheet().OnInputChange = [this](TSpreadSheet*, int row, int col, std::uint16_t key, const std::string& v) {
      // A choice from the list is reported with key 13, the code of Enter. Other keys are dropped
      // here, so changes holds choices and not single typed characters.
      if (key == 13) changes.push_back({row, col, U8(v)});
    };
    sheet().OnGridBtnClick = [this](TSpreadSheet*, int row, int col) { clicks.push_back({row, col, ""}); };
    sheet().resize(640, 400);
    sheet().move(0, 0);
    sheet().show();
    sheet().activateWindow();
    (void)QTest::qWaitForWindowActive(&sheet());
    sheet().setFocus();
    QApplication::processEvents();
  }
  TSpreadSheet& sheet() { return s.sheet; }
  // Takes the column first, like SetCurrentCell, while Event and the cell getters take the row
  // first. A failed ASSERT leaves only this helper, and the calling test runs on.
  void Open(int col, int row) {
    sheet().SetCurrentCell(col, row, true, true);
    QApplication::processEvents();
    Key(Qt::Key_F2);
    ASSERT_TRUE(Editor());
    ASSERT_TRUE(Editor()->isVisible());
  }
  // The key goes to the sheet while no editor is open and to the editor afterwards. The second
  // round of events gives a turn to what handlers posted during the first.
  static void Key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), k, mods);
    QApplication::processEvents();
    QApplication::processEvents();
  }
  static void Type(const char* utf8) {
    QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(utf8));
    QApplication::processEvents();
  }
  // Null until the sheet has an editor of this type. The editor outlives its closing and is kept
  // from cell to cell, so a non-null result does not mean that a cell is being edited; EditorMode
  // tells that. EditorText and ClickButton use the pointer unchecked and need Open first.
  TSheetInplaceEdit* Editor() { return dynamic_cast<TSheetInplaceEdit*>(sheet().InplaceEditor()); }
  TInplaceListBox* List() { return Editor() ? Editor()->ChoiceList() : nullptr; }
  std::string EditorText() { return U8(Editor()->SjisText()); }
  void ClickButton() {
    QTest::mouseClick(Editor(), Qt::LeftButton, Qt::NoModifier, Editor()->ButtonRect().center());
    QApplication::processEvents();
  }
  // visualItemRect answers in viewport coordinates, so the click goes to the viewport and not to
  // the list widget. The item has to be scrolled into view.
  void ClickItem(int row) {
    const QPoint at = List()->visualItemRect(List()->item(row)).center();
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
  }
  // One record serves choices, button clicks and ellipsis requests; the last two leave value
  // empty.
  struct Event {
    int row, col;
    std::string value;
    bool operator==(const Event&) const = default;
  };

  // Declared before the sheet, so it already exists when the sheet is built and is still there
  // when the sheet is destroyed.
  vela::ScriptedMessages messages;
  ChoiceSheet s;
  std::vector<Event> changes;
  std::vector<Event> clicks;
};

TEST_F(SheetEditor, ArrowKeysCarryTheChoicesIntoTheEditorAndEnterStoresOne) {
  Open(kNames, 3);
  EXPECT_EQ(Editor()->Kind(), ikList);
  EXPECT_FALSE(Editor()->ListVisible());
  Key(Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(Editor()->ListVisible());
  EXPECT_EQ(Utf8(List()->Items()), (std::vector<std::string>{"東京", "大阪", "名古屋"}));
  EXPECT_EQ(List()->currentRow(), -1);  // the empty text is no choice
  EXPECT_TRUE(Editor()->hasFocus());    // the list never takes the keyboard
  // The list starts with no current row (-1), so the first Down lands on item 0 and the second on
  // item 1.
  Key(Qt::Key_Down);
  EXPECT_EQ(EditorText(), "東京");
  Key(Qt::Key_Down);
  EXPECT_EQ(EditorText(), "大阪");
  EXPECT_EQ(Editor()->selectedText(), Editor()->text());
  EXPECT_EQ(changes, (std::vector<Event>{{3, kNames, "東京"}, {3, kNames, "大阪"}}));
  // OnGridBtnClick comes once for each choice and not for opening the list: Alt+Down followed by
  // two Downs gives two entries.
  EXPECT_EQ(clicks, (std::vector<Event>{{3, kNames, ""}, {3, kNames, ""}}));
  EXPECT_EQ(sheet().GetCellKind(3, kNames), cvEmpty);  // nothing is stored before Enter
  Key(Qt::Key_Return);
  EXPECT_EQ(U8(sheet().GetCellInputText(3, kNames)), "大阪");
  EXPECT_FALSE(sheet().EditorMode());
  EXPECT_FALSE(List()->isVisible());
  EXPECT_EQ(sheet().CurrentCell().Left, kNames + 1);

  // Back on the cell, the list opens on the cell's choice; F4 opens and closes it too.
  Open(kNames, 3);
  Key(Qt::Key_F4);
  ASSERT_TRUE(Editor()->ListVisible());
  // The stored text "大阪" is found again as item 1 of the three names.
  EXPECT_EQ(List()->currentRow(), 1);
  Key(Qt::Key_F4);
  EXPECT_FALSE(Editor()->ListVisible());
}

TEST_F(SheetEditor, TheButtonAndAClickOnAnItemChoose) {
  Open(kNames, 3);
  ClickButton();
  ASSERT_TRUE(Editor()->ListVisible());
  ClickItem(2);
  EXPECT_FALSE(Editor()->ListVisible());
  EXPECT_EQ(EditorText(), "名古屋");
  EXPECT_EQ(clicks, (std::vector<Event>{{3, kNames, ""}}));
  EXPECT_EQ(changes, (std::vector<Event>{{3, kNames, "名古屋"}}));
  EXPECT_TRUE(Editor()->hasFocus());
  // The button closes an open list again.
  ClickButton();
  ASSERT_TRUE(Editor()->ListVisible());
  ClickButton();
  EXPECT_FALSE(Editor()->ListVisible());
  Key(Qt::Key_Return);
  EXPECT_EQ(U8(sheet().GetCellInputText(3, kNames)), "名古屋");
}

TEST_F(SheetEditor, EscClosesAnOpenListBeforeTheEditor) {
  // Content stored beforehand gives the last Esc something to fall back to, and the list a row to
  // open on.
  sheet().ForceCell(3, kNames).SetString(3, kNames, std::nullopt, SJ("東京"), -1);
  Open(kNames, 3);
  // With the list closed, Down only opens it, on the cell's own "東京". The next Down moves to "大阪".
  Key(Qt::Key_Down);
  ASSERT_TRUE(Editor()->ListVisible());
  Key(Qt::Key_Down);
  EXPECT_EQ(EditorText(), "大阪");
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Editor()->ListVisible());
  EXPECT_TRUE(sheet().EditorMode());
  Key(Qt::Key_Escape);  // the grid's Esc: the cell keeps its own content
  EXPECT_FALSE(sheet().EditorMode());
  EXPECT_EQ(U8(sheet().GetCellInputText(3, kNames)), "東京");
}

TEST_F(SheetEditor, ShiftWithTheArrowsLeavesAnEditableListCell) {
  Open(kNames, 3);
  // Shift makes the arrow skip the list and act as a move in the grid, from row 3 to row 4. This
  // holds where typing is allowed; a list-only cell opens its list even with Shift.
  Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_FALSE(Editor()->ListVisible());
  EXPECT_EQ(sheet().CurrentCell().Top, 4);
}

TEST_F(SheetEditor, AChosenRateIsStoredWithItsId) {
  Open(kRates, 3);
  // Three presses for the second rate: the first opens the list, the second takes "tax", the third
  // "fee".
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  EXPECT_EQ(EditorText(), "fee");
  Key(Qt::Key_Return);
  EXPECT_EQ(sheet().GetCellInputText(3, kRates), "fee");
  // "fee" is item 1 of the list, but the cell keeps the rate's id, 7.
  EXPECT_EQ(sheet().GetCell(3, kRates)->RateId, 7);
}

TEST_F(SheetEditor, TheListShowsAtMostTwentyItemsBelowTheEditor) {
  // The handler captures count by reference, so each case changes the list's length without
  // installing the handler again.
  int count = 0;
  sheet().OnListAssign = [&](TSpreadSheet*, std::vector<std::string>& list, int, int) {
    list.clear();
    for (int i = 0; i < count; ++i) list.push_back("item " + std::to_string(i));
  };
  struct Case {
    // An empty list still takes the height of one row, 20 items just fit without a scroll bar, and
    // 25 show 20 with one.
    int items, shown;
    bool scrolls;
  } cases[] = {{0, 1, false}, {3, 3, false}, {20, 20, false}, {25, 20, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    count = c.items;
    Open(kNames, 3);
    Key(Qt::Key_Down);
    ASSERT_TRUE(Editor()->ListVisible());
    const int h = List()->ItemHeight();
    EXPECT_EQ(List()->count(), c.items);
    EXPECT_EQ(List()->VisibleItemCount(), c.shown);
    // Two pixels are added to the rows: three items of 16 pixels would give 3 * 16 + 2 = 50.
    EXPECT_EQ(List()->height(), c.shown * h + 2);
    EXPECT_EQ(List()->verticalScrollBar()->isVisible(), c.scrolls);
    const QPoint editor = Editor()->mapToGlobal(QPoint(0, 0));
    // The list starts one pixel left of the editor and is two wider, so it stands out by one pixel
    // on both sides, with a gap of one pixel below the editor.
    EXPECT_EQ(List()->geometry().topLeft(), QPoint(editor.x() - 1, editor.y() + Editor()->height() + 1));
    EXPECT_EQ(List()->width(), Editor()->width() + 2);
    // The first Esc closes the list and the second the editor, so the next case opens both afresh
    // and its list is filled with the new count.
    Key(Qt::Key_Escape);
    Key(Qt::Key_Escape);
  }
  // A narrow cell gets a list wider by the button.
  count = 3;
  sheet().SetColMmmWidth(kNames, 1000);
  Open(kNames, 3);
  // Makes sure the column really came out narrow enough for the widened list expected below.
  ASSERT_LT(Editor()->width() + 2, 50);
  Key(Qt::Key_Down);
  EXPECT_EQ(List()->width(), Editor()->width() + 2 + TSheetInplaceEdit::ButtonWidth());
}

TEST_F(SheetEditor, AListThatWouldLeaveTheScreenOpensAbove) {
  const QRect screen = sheet().screen()->availableGeometry();
  Open(kNames, 3);
  // The editor's bottom 20 pixels above the screen's end: three items do not fit below.
  const int below = Editor()->mapTo(&sheet(), QPoint(0, Editor()->height())).y();
  // QRect::bottom() is the last row inside the rectangle, so + 1 gives the first row past the
  // screen. With bottom 1039 and below 120, the sheet moves to 1040 - 20 - 120 = 900, and the
  // editor ends at 1020.
  sheet().move(0, screen.bottom() + 1 - 20 - below);
  QApplication::processEvents();
  Key(Qt::Key_Down);
  ASSERT_TRUE(Editor()->ListVisible());
  const QPoint editor = Editor()->mapToGlobal(QPoint(0, 0));
  // A precondition of the test: the window system may place the window elsewhere, and the list
  // must really be too tall for the space below.
  ASSERT_GT(editor.y() + Editor()->height() + 1 + List()->height(), screen.bottom() + 1);
  // Above the editor the list touches it without the one-pixel gap it has below.
  EXPECT_EQ(List()->geometry().bottom() + 1, editor.y());
}

TEST_F(SheetEditor, AListOnlyCellRefusesTypingButTakesAChoice) {
  sheet().OnInplaceKind = [](TSpreadSheet*, int, int col) -> std::uint8_t {
    return col == kNames ? ikListOnly : ikNone;
  };
  sheet().SetCurrentCell(kNames, 3, true, true);
  QApplication::processEvents();
  Type("x");  // opens the editor, but the character does not go in
  ASSERT_TRUE(Editor() && Editor()->isVisible());
  EXPECT_TRUE(Editor()->isReadOnly());
  Type("yz");
  Key(Qt::Key_Backspace);
  EXPECT_EQ(EditorText(), "");
  EXPECT_TRUE(changes.empty());
  Key(Qt::Key_Down, Qt::ShiftModifier);  // even with Shift, the arrows open the list
  ASSERT_TRUE(Editor()->ListVisible());
  Key(Qt::Key_Down);
  Key(Qt::Key_Return);
  EXPECT_EQ(U8(sheet().GetCellInputText(3, kNames)), "東京");
  // The next cell is an ordinary one: the editor, kept from cell to cell, types again.
  Open(kNames + 1, 3);
  EXPECT_FALSE(Editor()->isReadOnly());
}

// Adds an ellipsis button to two columns: the number column also takes typing, the text column
// only the button's value. The handler notes each request and offers "42"; answer decides whether
// the sheet accepts it.
class SheetEllipsis : public SheetEditor {
 protected:
  SheetEllipsis() {
    sheet().OnInplaceKind = [](TSpreadSheet*, int, int col) -> std::uint8_t {
      return col == kNumber ? ikEllipsis : col == kText ? ikEllipsisOnly : ikNone;
    };
    sheet().OnEllipsisClick = [this](TSpreadSheet*, int row, int col, bool& status) {
      asked.push_back({row, col, ""});
      // Read inside the event because the button counts as pressed only while the handler runs;
      // afterwards the tests find it released.
      pressedDuringEvent = Editor()->EllipsisPressed();
      // False refuses the value even though "42" is still returned.
      status = answer;
      return std::string("42");
    };
  }
  std::vector<Event> asked;
  bool answer = true;
  bool pressedDuringEvent = false;
};

TEST_F(SheetEllipsis, TheSuppliedValueIsStoredAndTheCellMovesOn) {
  enum Trigger { ShiftEnter, ShiftDown, Button };
  int row = 3;
  // Each trigger works on a row of its own, 3 to 5, so that a "42" stored by an earlier one cannot
  // pass for its result.
  for (Trigger trigger : {ShiftEnter, ShiftDown, Button}) {
    SCOPED_TRACE(trigger);
    asked.clear();
    Open(kNumber, row);
    EXPECT_EQ(Editor()->Kind(), ikEllipsis);
    if (trigger == ShiftEnter) Key(Qt::Key_Return, Qt::ShiftModifier);
    if (trigger == ShiftDown) Key(Qt::Key_Down, Qt::ShiftModifier);
    if (trigger == Button) ClickButton();
    QApplication::processEvents();
    EXPECT_EQ(asked, (std::vector<Event>{{row, kNumber, ""}}));
    EXPECT_TRUE(pressedDuringEvent);
    EXPECT_FALSE(Editor()->EllipsisPressed());
    EXPECT_EQ(sheet().GetCellInputText(row, kNumber), "42");
    EXPECT_EQ(static_cast<double>(sheet().GetCell(row, kNumber)->Value), 42);
    EXPECT_FALSE(sheet().EditorMode());
    EXPECT_EQ(sheet().CurrentCell().Left, kNumber + 1);
    ++row;
  }
}

// Refusal leaves the editing session as it was: the typed "7" stays in the editor, the cell stays
// empty and the current cell does not move.
TEST_F(SheetEllipsis, AnEventThatDeclinesChangesNothing) {
  answer = false;
  Open(kNumber, 3);
  Type("7");
  Key(Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_TRUE(sheet().EditorMode());
  EXPECT_TRUE(Editor()->hasFocus());
  EXPECT_EQ(EditorText(), "7");
  EXPECT_EQ(sheet().GetCellKind(3, kNumber), cvEmpty);
  EXPECT_EQ(sheet().CurrentCell().Left, kNumber);
}

TEST_F(SheetEllipsis, AReadOnlyEllipsisCellTakesOnlyTheSuppliedValue) {
  Open(kText, 3);
  EXPECT_TRUE(Editor()->isReadOnly());
  Type("abc");
  EXPECT_EQ(EditorText(), "");
  // Read-only stops the keyboard alone; the value from the event is still stored.
  ClickButton();
  QApplication::processEvents();
  EXPECT_EQ(sheet().GetCellInputText(3, kText), "42");
}

TEST_F(SheetEditor, TheEditorWritesInTheCellsFontAtTheZoomedResolution) {
  Open(kText, 3);
  EXPECT_EQ(Editor()->font().pixelSize(), 13);  // 10 points at 96 dpi
  Key(Qt::Key_Escape);
  // The size is worked out anew from the zoomed resolution, 10 * 192 / 72 = 26.7, rounded to 27.
  // Doubling the rounded 13 would give 26.
  sheet().SetZoomScale(2);
  Open(kText, 3);
  EXPECT_EQ(Editor()->font().pixelSize(), 27);
  EXPECT_EQ(Editor()->textMargins().right(), 2);  // no button, no room kept for one
}

TEST_F(SheetEditor, TakingACellEndsTheCutMark) {
  TClipboardCtrl clipboard;
  sheet().SetClipboardCtrl(&clipboard);
  clipboard.SetSource(cmCut, TRect{3, 5, 4, 6}, &sheet(), nullptr);
  // Shows that the mark was set, so that cmNone after Open is a change.
  ASSERT_EQ(clipboard.Mode(), cmCut);
  Open(kText, 3);
  EXPECT_EQ(clipboard.Mode(), cmNone);
  // The clipboard is local and ends before the fixture's sheet, so the sheet has to let go of its
  // address first.
  sheet().SetClipboardCtrl(nullptr);
}

}  // namespace
