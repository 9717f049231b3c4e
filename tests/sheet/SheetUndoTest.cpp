// Typing into a sheet and the one-cell undo step kept in memory. Sheets are never shown.
#include "foundation/UndoRedoCtrl.h"
#include "sheet/SSheet.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps the (row, col) of each DisplayTextChanged call, so a test can tell that a cell it never
// typed into, such as a formula cell, was reported as changed. The override does not call the base
// method.
class WatchedSheet : public TSpreadSheet {
 public:
  std::vector<std::pair<int, int>> displayChanges;
  void DisplayTextChanged(int row, int col) override { displayChanges.emplace_back(row, col); }
};

// A plain record sheet: "A1" is data (3, 3), "B1" (3, 4).
class SheetUndo : public ::testing::Test {
 protected:
  // Both sheets share one controller, and the controller holds one current step. That is why
  // typing or undoing in one sheet can end the step of the other.
  SheetUndo() {
    // The cast gives both list elements the same pointer type; a braced list of WatchedSheet* and
    // TSpreadSheet* could not be deduced.
    for (TSpreadSheet* s : {static_cast<TSpreadSheet*>(&sheet), &other}) {
      s->SetColCount(10);
      s->SetRowCount(20);
      s->SetUndoRedoCtrl(&undo);
      s->SetTracking(true);
    }
    undo.SetUndoRedoObject(&shared);
    sheet.OnSheetUpdated = [this](TSpreadSheet*) { ++updates; };
  }
  // Types the text into the cell as the user does: the step opens, the text is accepted.
  bool Type(TSpreadSheet& s, int row, int col, const std::string& text) {
    // The step must open before the input, because it keeps the cell's content from before the
    // change. InputCellText alone opens no step.
    s.BeginCellUndo(row, col);
    return s.InputCellText(row, col, text, true);
  }
  // The shared object and the controller are declared before the sheets, so they are destroyed
  // after the sheets that were given the controller.
  TUndoRedoObject shared;
  TUndoRedoCtrl undo;
  WatchedSheet sheet;
  TSpreadSheet other;
  int updates = 0;
};

TEST_F(SheetUndo, TypingStoresRecalculatesAndKeepsTheStepThatUndoRestores) {
  ASSERT_TRUE(sheet.InputCellText(3, 3, "2", true));
  ASSERT_TRUE(sheet.InputCellText(3, 4, "=A1*10", true));
  EXPECT_EQ(sheet.GetCellDisplayText(3, 4), "20");
  // The set-up inputs also raise these notifications, so the records are reset to count the typed
  // change alone.
  updates = 0;
  sheet.displayChanges.clear();
  sheet.SetModified(false);

  ASSERT_TRUE(Type(sheet, 3, 3, "5"));
  EXPECT_EQ(sheet.GetCellInputText(3, 3), "5");
  // B1 was not typed again: 5 * 10 = 50 shows that storing A1 recalculated it.
  EXPECT_EQ(static_cast<double>(sheet.GetCell(3, 4)->Value), 50);
  EXPECT_EQ(sheet.GetCellDisplayText(3, 4), "50");
  EXPECT_NE(std::find(sheet.displayChanges.begin(), sheet.displayChanges.end(), std::make_pair(3, 4)),
            sheet.displayChanges.end());
  EXPECT_GE(updates, 1);
  EXPECT_TRUE(sheet.Modified());
  EXPECT_EQ(undo.Kind(), ukCellEdit);
  EXPECT_EQ(undo.Sheet(), &sheet);
  EXPECT_EQ(shared.Sheet(), &sheet);
  EXPECT_EQ(undo.EditRow(), 3);
  EXPECT_EQ(undo.EditCol(), 3);
  // The step describes the old content, text "2" of kind number, and not the "5" now in the cell.
  EXPECT_EQ(undo.EditText(), "2");
  EXPECT_EQ(undo.EditKind(), cvNumber);

  sheet.Undo();
  EXPECT_EQ(sheet.GetCellInputText(3, 3), "2");
  // Undo recalculates dependents as typing does, so B1 goes back to 2 * 10 = 20.
  EXPECT_EQ(sheet.GetCellDisplayText(3, 4), "20");
  EXPECT_EQ(undo.Kind(), ukNone);
  EXPECT_EQ(shared.Sheet(), nullptr);
  // Undo also makes the restored cell the current one.
  EXPECT_EQ(sheet.CurrentCell(), (TGridRect{3, 3, 3, 3}));
  // There is no redo: a second undo changes nothing.
  sheet.Undo();
  EXPECT_EQ(sheet.GetCellInputText(3, 3), "2");
}

TEST_F(SheetUndo, UndoPutsBackEveryKindOfPreviousContent) {
  struct Case {
    const char* before;  // nullptr: an empty cell; "!": an input kept as an error
    int kind;
  } cases[] = {{nullptr, cvEmpty}, {"abc", cvText}, {"12.5", cvNumber}, {"=A2+1", cvFormulaNumber},
               {"TRUE", cvLogical}, {"2024/05/06", cvDate}, {"!", cvError}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before ? c.before : "(empty)");
    // Each case starts from an empty sheet, so A2 has to be put back for "=A2+1" to read.
    sheet.ClearSheet();
    sheet.SetCellValue(4, 3, 4);  // A2
    if (c.before && std::string(c.before) == "!") {
      // Typing refuses an unfinished formula, as the refused-input test shows with "=A1+", so the
      // error cell is placed directly.
      sheet.SetCellError(3, 3, cvError, "=1+");
    } else if (c.before) {
      ASSERT_TRUE(sheet.InputCellText(3, 3, c.before, true));
    }
    const std::string input = sheet.GetCellInputText(3, 3);
    ASSERT_TRUE(Type(sheet, 3, 3, "other"));
    ASSERT_EQ(undo.Kind(), ukCellEdit);
    sheet.Undo();
    EXPECT_EQ(sheet.GetCellKind(3, 3), c.kind);
    EXPECT_EQ(sheet.GetCellInputText(3, 3), input);
    // Undoing into an empty cell must remove the stored cell, not leave an empty one behind.
    EXPECT_EQ(sheet.GetCell(3, 3).IsStored(), c.before != nullptr);
  }
}

TEST_F(SheetUndo, TypingTheSameTextGivesTheStepUpAndAParkedRangeStepComesBack) {
  testsupport::TempDir dir;
  undo.SetUndoFileName(dir / "UNDO.UND");
  ASSERT_TRUE(sheet.InputCellText(3, 3, "7", true));
  // A finished range step has to be current first, so that opening a cell step has something to
  // park.
  undo.BeginRangeStep(&sheet, ukRange, {3, 3, 5, 5});
  ASSERT_TRUE(undo.EndRangeStep());

  // Opening the cell step parks the range step. The accepted text equals the old "7", so the cell
  // step is dropped and the range step becomes current again.
  ASSERT_TRUE(Type(sheet, 3, 3, "7"));
  EXPECT_EQ(undo.Kind(), ukRange);
  EXPECT_EQ(shared.Sheet(), &sheet);

  // A change keeps the cell step; the parked range step is lost.
  ASSERT_TRUE(Type(sheet, 3, 3, "8"));
  EXPECT_EQ(undo.Kind(), ukCellEdit);
  EXPECT_EQ(undo.ParkedKind(), ukRange);
  ASSERT_TRUE(sheet.InputCellText(3, 3, "9", true));  // stored again in the same edit: still a change
  EXPECT_EQ(undo.Kind(), ukCellEdit);
  sheet.Undo();
  // The step still holds the text from when it was opened, so undo goes from "9" straight to "7"
  // and skips "8". The parked range step does not return afterwards.
  EXPECT_EQ(sheet.GetCellInputText(3, 3), "7");
  EXPECT_EQ(undo.Kind(), ukNone);
}

TEST_F(SheetUndo, AStepOfAnotherCellOrSheetIsGivenUp) {
  ASSERT_TRUE(Type(sheet, 3, 3, "1"));
  // No step is opened for this cell, so the one for (3, 3) is still current when the input
  // arrives. It no longer describes the latest change and is given up.
  ASSERT_TRUE(sheet.InputCellText(4, 3, "2", true));  // another cell
  EXPECT_EQ(undo.Kind(), ukNone);

  ASSERT_TRUE(Type(sheet, 3, 3, "3"));
  ASSERT_TRUE(other.InputCellText(3, 3, "4", true));  // another sheet of the same controller
  EXPECT_EQ(undo.Kind(), ukNone);
}

TEST_F(SheetUndo, ARefusedInputLeavesTheStepForTheEditorToRetry) {
  ASSERT_TRUE(sheet.InputCellText(3, 3, "1", true));
  sheet.BeginCellUndo(3, 3);
  // A formula that does not compile is refused as a whole: the error code is set, the cell keeps
  // "1" and the open step survives.
  EXPECT_FALSE(sheet.InputCellText(3, 3, "=A1+", true));
  EXPECT_NE(sheet.InputError(), 0);
  EXPECT_EQ(undo.Kind(), ukCellEdit);
  EXPECT_EQ(sheet.GetCellInputText(3, 3), "1");
}

TEST_F(SheetUndo, OnlyTheStepsOwnSheetUndoesIt) {
  ASSERT_TRUE(sheet.InputCellText(3, 3, "1", true));
  ASSERT_TRUE(Type(sheet, 3, 3, "2"));
  sheet.Undo();
  EXPECT_EQ(sheet.GetCellInputText(3, 3), "1");
}

TEST_F(SheetUndo, UndoOnAnotherSheetOfTheControllerClearsTheStepUnreplayed) {
  ASSERT_TRUE(sheet.InputCellText(3, 3, "1", true));
  ASSERT_TRUE(Type(sheet, 3, 3, "2"));
  // The wrong sheet does not replay the step but still uses it up, so the later undo on the right
  // sheet finds nothing and "2" stays.
  other.Undo();
  EXPECT_EQ(undo.Kind(), ukNone);
  EXPECT_EQ(sheet.GetCellInputText(3, 3), "2");
  sheet.Undo();
  EXPECT_EQ(sheet.GetCellInputText(3, 3), "2");
}

TEST_F(SheetUndo, AStepThatNoLongerFitsTheSheetIsDroppedUnreplayed) {
  ASSERT_TRUE(sheet.InputCellText(3, 3, "1", true));
  ASSERT_TRUE(Type(sheet, 3, 3, "2"));
  sheet.SetDataBaseType(1);  // the sheet now shows another area
  sheet.Undo();
  EXPECT_EQ(sheet.GetCellInputText(3, 3), "2");
  EXPECT_EQ(undo.Kind(), ukNone);
}

TEST_F(SheetUndo, ARecordSheetGetsItsRecordIdBack) {
  ASSERT_TRUE(sheet.InputCellText(5, 3, "1", true));
  sheet.SetRowId(5, 41);
  ASSERT_TRUE(Type(sheet, 5, 3, "2"));
  EXPECT_EQ(undo.RecordId(), 41);
  // The id is changed after the step took 41, so the 41 read below can only come from the undo.
  sheet.SetRowId(5, 99);
  sheet.Undo();
  EXPECT_EQ(sheet.GetRowId(5), 41);
  EXPECT_EQ(sheet.GetCellInputText(5, 3), "1");
}

TEST_F(SheetUndo, WithoutAControllerTypingStillStores) {
  TSpreadSheet plain;
  plain.SetColCount(10);
  plain.SetRowCount(20);
  // Without a controller, opening a step and undoing both do nothing, and the typed "5" stays.
  plain.BeginCellUndo(3, 3);
  EXPECT_TRUE(plain.InputCellText(3, 3, "5", true));
  plain.Undo();
  EXPECT_EQ(plain.GetCellInputText(3, 3), "5");
}

}  // namespace
