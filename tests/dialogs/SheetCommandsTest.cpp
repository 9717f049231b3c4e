// Row heights and column widths typed into the value dialog, the default sizes, hiding, the
// row and column commands and merging, driven as the document window runs them.
#include "DialogSupport.h"
#include "controls/QeNumEdit.h"
#include "dialogs/SheetCommands.h"
#include "dialogs/ZoValueForm.h"
#include "foundation/LengthUnits.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "support/ScriptedDialogs.h"
#include "support/Shots.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using dialogtest::Drive;
using dialogtest::FakeRange;
using dialogtest::PooledSheet;

namespace {

// Fixture for the sheet commands. A test selects cells, assigns typing and calls a command. When
// the command opens the value dialog, the scripted handler runs typing inside it, so the whole
// exchange is over before the command returns. typing has to be set before a command that asks for
// a size, because calling an empty std::function throws.
struct Commands : ::testing::Test {
  PooledSheet doc;
  FakeRange range;
  TSheetCommandEnv env;
  int modified = 0;
  std::vector<int> refreshed;
  std::function<void(TZoValueForm&)> typing;  // what the user does in the value dialog
  vela::ScriptedMessages messages;
  testsupport::ScriptedDialogs dialogs;
  Commands() {
    env.Range = range.Ops();
    env.MarkModified = [this] { ++modified; };
    env.RefreshUpperLevelExtents = [this](int level) { refreshed.push_back(level); };
    // The handler reads typing through this at the moment the dialog opens, so one registration
    // serves a test that assigns typing later or replaces it between commands.
    dialogs.On<TZoValueForm>([this](TZoValueForm& form) { return Drive(form, [&] { typing(form); }); });
  }
  // Types the text into a fresh value and presses OK.
  static void TypeAndConfirm(TZoValueForm& form, const char* text) {
    // The edit opens with the current size in it, so it is emptied first; otherwise the typed
    // characters would be combined with that value.
    form.ValueEdit->Clear();
    QTest::keyClicks(form.ValueEdit, QString::fromLatin1(text));
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
  }
};

}  // namespace

// Without a range the two limits are ignored, which is why 5 passes against 0 and 0. With a range
// the upper limit is inclusive, so 300 passes and 300.1 fails. Zero depends on allowZero in both
// modes, and -1 fails against 0 to 300 even when zero is allowed.
TEST(ValueForm, ValidityTable) {
  struct Case {
    long double value;
    bool allowZero, rangeSet;
    long double minimum, maximum;
    bool valid;
  } cases[] = {
      {0, false, false, 0, 0, false}, {0, true, false, 0, 0, true},     {5, false, false, 0, 0, true},
      {300, false, true, 0, 300, true}, {300.1L, false, true, 0, 300, false}, {0, false, true, 0, 300, false},
      {0, true, true, 0, 300, true},  {-1, true, true, 0, 300, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ValueFormValueValid(c.value, c.allowZero, c.rangeSet, c.minimum, c.maximum), c.valid)
        << static_cast<double>(c.value);
}

// The dialog works in millimetres while the sheet stores hundredths of a millimetre: 600 is shown
// as 6, and 12.5 comes back as 1250. Row 6 lies just outside the selection and proves that the
// change stops at its edge.
TEST_F(Commands, RowHeightInMillimetresIsSetOnTheSelectedRows) {
  doc.SelectRows(4, 5);
  std::string shown;
  typing = [&](TZoValueForm& form) {
    shown = form.ValueEdit->GetText();
    EXPECT_EQ(form.windowTitle().toStdString(), "行の高さ");
    EXPECT_EQ(form.Title->text().toStdString(), " 高さ(ミリ) ");
    testsupport::SaveShot(form, "value-form-row-height");
    form.ValueEdit->Clear();
    QTest::keyClicks(form.ValueEdit, QStringLiteral("12.5"));
    QTest::keyClick(form.ValueEdit, Qt::Key_Return);  // Enter confirms a valid value
  };
  EXPECT_TRUE(SizeRowsCols(doc.sheet, 1, env));
  EXPECT_EQ(shown, "6");  // the default 600 of the top row, shown as 6.0
  EXPECT_EQ(doc.sheet.GetRowMmmHeight(4), 1250);
  EXPECT_EQ(doc.sheet.GetRowMmmHeight(5), 1250);
  EXPECT_EQ(doc.sheet.GetRowMmmHeight(6), 600);
  // Two rows changed, yet the document is marked modified once per command, not once per row.
  EXPECT_EQ(modified, 1);
}

// The limits are above 0 and up to 300 mm in either unit. In inches the edge falls between two
// typed steps: 11.81 is 299.97 mm and is taken, while 11.82 is 300.23 mm and is refused.
TEST_F(Commands, SizesOutsideTheRangeAreRefusedWithAMessageAndNothingChanges) {
  struct Case {
    bool inch;
    const char* text;
    bool taken;
    int expected;  // 0.01 mm when taken
  } cases[] = {
      {false, "300", true, 30000},  {false, "300.1", false, 0}, {false, "0", false, 0},
      {false, "301", false, 0},     {true, "11.81", true, InchToMmm(11.81L)},
      {true, "11.82", false, 0},    {true, "0", false, 0},
      {false, ".", false, 0},       {false, "abc", false, 0},  // letters never reach the edit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // All cases share one fixture, so the messages and the height of row 4 are reset each time; a
    // height taken by the previous case would otherwise spoil the check for 600.
    messages.Clear();
    doc.sheet.SetRowMmmHeight(4, 600);
    doc.SelectRows(4, 4);
    env.InchInput = c.inch;
    bool stayedOpen = false;
    typing = [&](TZoValueForm& form) {
      TypeAndConfirm(form, c.text);
      // Pending events are handled first, so that visibility is read after the OK click has taken
      // full effect.
      QApplication::processEvents();
      stayedOpen = form.isVisible();
      // A refused value leaves the dialog open, so the step has to cancel it for the command to
      // come back.
      if (stayedOpen) QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
    };
    EXPECT_EQ(SizeRowsCols(doc.sheet, 1, env), c.taken);
    EXPECT_EQ(stayedOpen, !c.taken);
    EXPECT_EQ(messages.Shown().size(), c.taken ? 0u : 1u);
    EXPECT_EQ(doc.sheet.GetRowMmmHeight(4), c.taken ? c.expected : 600);
  }
}

TEST_F(Commands, TheRefusalSaysWhatIsAllowed) {
  doc.SelectRows(4, 4);
  typing = [&](TZoValueForm& form) {
    TypeAndConfirm(form, "301");
    QApplication::processEvents();
    QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
  };
  SizeRowsCols(doc.sheet, 1, env);
  ASSERT_EQ(messages.Texts().size(), 1u);
  // The wording matches the check: strictly greater than 0, and at most 300 with the limit
  // included.
  EXPECT_EQ(messages.Texts()[0], "0 より大きく 300 以下の値を入力してください。");
  EXPECT_EQ(messages.Shown()[0].type, vela::mtWarning);
}

// The typed 40 would be valid, so only Escape can be the reason that the width stays at 2000, the
// default of 20 mm.
TEST_F(Commands, CancelChangesNothing) {
  doc.SelectColumns(4, 5);
  typing = [&](TZoValueForm& form) {
    form.ValueEdit->Clear();
    QTest::keyClicks(form.ValueEdit, QStringLiteral("40"));
    QTest::keyClick(form.ValueEdit, Qt::Key_Escape);
  };
  EXPECT_FALSE(SizeRowsCols(doc.sheet, 5, env));
  EXPECT_EQ(doc.sheet.GetColMmmWidth(4), 2000);
  EXPECT_EQ(modified, 0);
}

// 0.2 is inside the range from 0 to 300, so the dialog accepts it without a Cancel step. The
// command itself then drops the value and returns false.
TEST_F(Commands, AHeightThatDrawsBelowTwoPixelsIsIgnored) {
  doc.SelectRows(4, 4);
  typing = [&](TZoValueForm& form) { TypeAndConfirm(form, "0.2"); };  // 0.76 pixels at 96 dpi
  EXPECT_FALSE(SizeRowsCols(doc.sheet, 1, env));
  EXPECT_EQ(doc.sheet.GetRowMmmHeight(4), 600);
}

TEST_F(Commands, ColumnWidthKeepsHiddenColumnsHiddenAndAnUnchangedWidthRecordsNothing) {
  doc.sheet.SetColMmmWidth(5, 0);  // hidden
  doc.SelectColumns(4, 6);
  typing = [&](TZoValueForm& form) {
    EXPECT_EQ(form.windowTitle().toStdString(), "列の幅");
    EXPECT_EQ(form.Title->text().toStdString(), " 幅(ミリ) ");
    TypeAndConfirm(form, "35");
  };
  EXPECT_TRUE(SizeRowsCols(doc.sheet, 5, env));
  EXPECT_EQ(doc.sheet.GetColMmmWidth(4), 3500);
  // A hidden column may be stored with a zero or a negative width, so the check is for not above
  // zero rather than for one exact value.
  EXPECT_LE(doc.sheet.GetColMmmWidth(5), 0);
  EXPECT_EQ(doc.sheet.GetColMmmWidth(6), 3500);
  EXPECT_EQ(modified, 1);
  EXPECT_TRUE(refreshed.empty()) << "a plain sheet has no upper levels";

  // typing is still in place and enters 35 again. Column 4 already holds 3500, so the command
  // returns false and the count stays at 1.
  doc.SelectColumns(4, 4);
  EXPECT_FALSE(SizeRowsCols(doc.sheet, 5, env));
  EXPECT_EQ(modified, 1) << "the same width again is no change";
}

// The stored 2000 is 20 mm, and 20 / 25.4 = 0.787 is shown rounded to two decimals. Typing 1
// stores 25.4 mm as 2540.
TEST_F(Commands, InchesAreShownAndTakenInInches) {
  env.InchInput = true;
  doc.SelectColumns(4, 4);
  std::string shown;
  typing = [&](TZoValueForm& form) {
    shown = form.ValueEdit->GetText();
    EXPECT_EQ(form.Title->text().toStdString(), " 幅(インチ) ");
    TypeAndConfirm(form, "1");
  };
  EXPECT_TRUE(SizeRowsCols(doc.sheet, 5, env));
  EXPECT_EQ(shown, "0.79");  // 20 mm
  EXPECT_EQ(doc.sheet.GetColMmmWidth(4), 2540);
}

// Codes 11 to 14 set the size, restore the default, hide and show again. They carry no direction
// of their own: the same code 11 changes the column width under a column selection and the row
// height under a row selection.
TEST_F(Commands, PopupSizeCommandsActOnColumnsOnlyWhenWholeColumnsAreSelected) {
  doc.SelectColumns(4, 4);
  typing = [&](TZoValueForm& form) { TypeAndConfirm(form, "30"); };
  EXPECT_TRUE(SizeRowsCols(doc.sheet, 11, env));
  EXPECT_EQ(doc.sheet.GetColMmmWidth(4), 3000);
  doc.SelectRows(4, 4);
  EXPECT_TRUE(SizeRowsCols(doc.sheet, 11, env));
  EXPECT_EQ(doc.sheet.GetRowMmmHeight(4), 3000);
  // Default size and hide through the pop-up codes.
  EXPECT_TRUE(SizeRowsCols(doc.sheet, 12, env));
  EXPECT_EQ(doc.sheet.GetRowMmmHeight(4), doc.sheet.DefaultMmmHeight());
  doc.SelectColumns(4, 4);
  EXPECT_TRUE(SizeRowsCols(doc.sheet, 12, env));
  EXPECT_EQ(doc.sheet.GetColMmmWidth(4), doc.sheet.GetDefaultColMmmWidth(4));
  EXPECT_TRUE(SizeRowsCols(doc.sheet, 13, env));
  EXPECT_LE(doc.sheet.GetColMmmWidth(4), 0);
  doc.SelectColumns(3, 5);  // hiding moved the selection on
  EXPECT_TRUE(SizeRowsCols(doc.sheet, 14, env));
  EXPECT_GT(doc.sheet.GetColMmmWidth(4), 0);
}

TEST_F(Commands, ASelectionOfTheWrongShapeDoesNothing) {
  doc.Select(4, 4, 5, 5);  // cells, neither whole rows nor whole columns
  // Fails the test if a dialog opens at all, so the commands have to reject the selection before
  // asking for a value.
  typing = [&](TZoValueForm&) { ADD_FAILURE() << "no dialog for a cell selection"; };
  for (int code : {1, 2, 3, 4, 5, 6, 7, 8}) EXPECT_FALSE(SizeRowsCols(doc.sheet, code, env)) << code;
  EXPECT_FALSE(RowColCommand(doc.sheet, 10, env));
  EXPECT_FALSE(RowColCommand(doc.sheet, 11, env));
  EXPECT_EQ(modified, 0);
}

// As many lines are inserted as are selected, in front of the selection: rows 4 and 5 push the
// text from row 5 to row 7, and deleting the same two brings it back. One column inserted at 3
// then moves it from column 4 to 5.
TEST_F(Commands, InsertAndDeleteRowsAndColumns) {
  doc.sheet.SetCellString(5, 4, "x");
  doc.SelectRows(4, 5);
  EXPECT_TRUE(RowColCommand(doc.sheet, 10, env));
  EXPECT_EQ(doc.sheet.GetCellText(7, 4), "x");
  EXPECT_TRUE(RowColCommand(doc.sheet, 11, env));
  EXPECT_EQ(doc.sheet.GetCellText(5, 4), "x");
  doc.SelectColumns(3, 3);
  EXPECT_TRUE(RowColCommand(doc.sheet, 10, env));
  EXPECT_EQ(doc.sheet.GetCellText(5, 5), "x");
  EXPECT_EQ(modified, 3);
}

// Codes 7 to 9 work on a plain block of cells, unlike 10 and 11, and the code is handed on
// unchanged as the clear mode.
TEST_F(Commands, ClearCommandsClearTheSelectionWithTheirMode) {
  doc.Select(4, 4, 6, 5);
  for (int code : {7, 8, 9}) EXPECT_TRUE(RowColCommand(doc.sheet, code, env));
  ASSERT_EQ(range.ClearCalls.size(), 3u);
  EXPECT_EQ(range.ClearCalls[0].Mode, 7);
  EXPECT_EQ(range.ClearCalls[2].Mode, 9);
  EXPECT_EQ(range.ClearCalls[1].Rect, (TGridRect{4, 4, 6, 5}));
}

TEST_F(Commands, MergeAndUnmergeTheSelection) {
  doc.Select(4, 4, 5, 6);
  EXPECT_TRUE(MergeSelection(doc.sheet, true, env));
  EXPECT_EQ(doc.sheet.Merges().Count(), 1);
  EXPECT_TRUE(MergeSelection(doc.sheet, false, env));
  EXPECT_EQ(doc.sheet.Merges().Count(), 0);
  EXPECT_FALSE(MergeSelection(doc.sheet, false, env)) << "nothing left to unmerge";
  // The merge and the unmerge count; the last call found nothing to undo and must not mark the
  // document.
  EXPECT_EQ(modified, 2);
}

#include "data/DBSheet.h"

TEST(LevelSheetCommands, ColumnsAreNeitherInsertedNorDeletedNorMergedOnALevelSheet) {
  TDBSheet sheet;
  sheet.SetColCount(10);
  sheet.SetRowCount(20);
  sheet.SetOptions({goRangeSelect});
  FakeRange range;
  TSheetCommandEnv env;
  env.Range = range.Ops();
  int modified = 0;
  env.MarkModified = [&] { ++modified; };
  // Stops here if the sheet is not a level sheet, since the refusals below would then prove
  // nothing about that rule.
  ASSERT_TRUE(IsLevelSheet(sheet));
  sheet.SetCurrentCell(4, 3, false, true);
  // Column 4 is selected from row 0 to the last row, so the refusals come from the kind of sheet
  // and not from the shape of the selection.
  sheet.ExtendSelection({4, 0, 4, sheet.RowCount() - 1});
  const int cols = sheet.ColCount();
  EXPECT_FALSE(RowColCommand(sheet, 10, env));
  EXPECT_FALSE(RowColCommand(sheet, 11, env));
  EXPECT_EQ(sheet.ColCount(), cols);
  sheet.SetCurrentCell(4, 4, false, true);
  sheet.ExtendSelection({5, 5, 5, 5});
  EXPECT_FALSE(MergeSelection(sheet, true, env));
  // The refusal comes before the range operations are reached, so not even an attempted merge is
  // recorded.
  EXPECT_TRUE(range.MergeCalls.empty());
  EXPECT_EQ(modified, 0);
}
