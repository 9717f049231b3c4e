// The main window driven as a user drives it, against the sample estimate: the command table
// and its enabling, the cell-format toolbar and palettes, the cell-edit box and the status bar.
#include "CommandsFixture.h"
#include "app/CalcMain.h"
#include "dialogs/CommandIcons.h"
#include "document/DocumentPack.h"
#include "app/FormatToolBar.h"
#include "app/MDIChild.h"
#include "app/MDIChildPopup.h"
#include "app/MDIChildView.h"
#include "app/MainCommands.h"
#include "app/ProgramRoot.h"
#include "document/SampleDocument.h"
#include "dialogs/ZoSystemEnvForm.h"
#include "dialogs/ZoValueForm.h"

#include "controls/CellEditBox.h"
#include "controls/FontComboBox.h"
#include "controls/StatusProgressBar.h"
#include "data/LevelTables.h"
#include "foundation/GridCtrl.h"
#include "foundation/NumberText.h"
#include "foundation/WorkFolderNames.h"
#include "grid/InplaceEdit.h"
#include "platform/FileAssociation.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "support/ScriptedDialogs.h"
#include "support/Shots.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QDockWidget>
#include <QLabel>
#include <QRadioButton>
#include <QWidgetAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace testsupport;
namespace fs = std::filesystem;

// These two are declared by hand here, at global scope and outside cmdfix. If the parameters
// change where the functions are defined, the mismatch appears as a link error and not a compile
// error, so both places must be changed together.
std::string RoundStatusText(int code);
std::string LinkStatusText(int rowType, int linkId, long double factor);

using namespace cmdfix;

// A code packs two things. Its last digit picks the function (1 ROUND, 2 ROUNDUP, 3 ROUNDDOWN) and
// the part before it, with the sign, is the place: -21 splits into -2 and 1 and gives ROUND(-2).
// Zero means no rounding. 5 matches none of the three functions, so the label stands alone.
TEST(StatusTexts, RoundingCodes) {
  // 32 rounds up at the third place, 33 down; a negative position keeps its sign.
  const std::pair<int, const char*> cases[] = {{0, "Round: None"},          {-21, "Round: ROUND(-2)"},
                                               {32, "Round: ROUNDUP(3)"},   {33, "Round: ROUNDDOWN(3)"},
                                               {11, "Round: ROUND(1)"},     {-12, "Round: ROUNDUP(-1)"},
                                               {5, "Round:"}};
  for (auto [code, text] : cases) EXPECT_EQ(RoundStatusText(code), text) << code;
}

// The row type decides which argument is used. The two link types print the id behind S or R, and
// the percent type prints the factor times 100 with two decimals, so 0.85 becomes 85.00%. A total
// row gives a fixed 100% even though the factor passed is 0, and a normal row leaves the label
// bare.
TEST(StatusTexts, LinkTexts) {
  EXPECT_EQ(LinkStatusText(rtLinkTan, 37, 0), "Link: S37");
  EXPECT_EQ(LinkStatusText(rtLinkSyn, 5, 0), "Link: R5");
  EXPECT_EQ(LinkStatusText(rtSubPercent, 0, 0.85L), "Link: 85.00%");
  EXPECT_EQ(LinkStatusText(rtTotal, 0, 0), "Link: 100%");
  EXPECT_EQ(LinkStatusText(rtNormal, 0, 0), "Link:");
}

// The palettes float as windows of their own: none is shown while the main window is made, so
// nothing flashes on the screen before it.
TEST_F(Commands, NoPaletteShowsWhileTheMainWindowIsMade) {
  // Installed on the application object, this filter sees the events of all its widgets, including
  // those still under construction. The isWindow() test leaves out docks that sit inside the main
  // window, and returning false lets each event go on to its receiver.
  struct TShowWatch : QObject {
    QStringList shown;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show)
        if (auto* dock = qobject_cast<QDockWidget*>(o); dock && dock->isWindow()) shown << dock->objectName();
      return false;
    }
  } watch;
  // The window made by SetUp goes before the filter is installed, so what is recorded comes from
  // making the second one. The new window is kept in form_ because TearDown closes and frees
  // whatever is there.
  form_.reset();
  qApp->installEventFilter(&watch);
  form_ = std::make_unique<TMainForm>(Setup());
  // A palette shown by a queued event would appear only now, so the queue is run while the filter
  // is still in place.
  QApplication::processEvents();
  qApp->removeEventFilter(&watch);
  EXPECT_TRUE(watch.shown.isEmpty()) << watch.shown.join(QLatin1Char(' ')).toStdString();
}

// The same commands are checked in three states: no document, the sample open, and the sample
// closed again. The last state must match the first, which catches enabling that is switched on at
// opening but never switched off.
TEST_F(Commands, DocumentCommandsFollowTheOpenDocuments) {
  EXPECT_TRUE(On("AcFileOpen"));
  EXPECT_TRUE(On("VMUnitName"));
  EXPECT_TRUE(On("VMHelpAbout"));
  EXPECT_FALSE(On("AcUndo"));
  EXPECT_FALSE(On("VMRCInsert"));
  EXPECT_FALSE(F().CellEdit->isEnabled());
  Open();
  EXPECT_FALSE(On("AcUndo"));  // nothing to undo yet
  EXPECT_TRUE(On("AcShowLines"));
  EXPECT_TRUE(On("AcFileClose"));
  // The document commands are carried out once a document is open.
  for (const char* name : {"AcFileSave", "VMFileSaveAs", "AcLevelUp", "AcLevelDown", "VMTemplateCopy", "AcPrint",
                           "AcPreview", "AcFind", "VMSetDBDefine"})
    EXPECT_TRUE(On(name)) << name;
  EXPECT_TRUE(F().CellEdit->isEnabled());
  EXPECT_FALSE(F().CellEdit->isReadOnly());
  // The palette is opened so that closing the last document has something to hide; the final check
  // of this test depends on it.
  F().ShowColorPalette(true);
  form_->MdiArea()->subWindowList()[0]->close();
  // Closing may only schedule deletion, and processEvents() outside a running event loop does not
  // carry out deferred deletes. They are sent explicitly so the checks below see the state without
  // a document.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  EXPECT_FALSE(On("AcUndo"));
  EXPECT_FALSE(On("AcEditCopy"));
  EXPECT_FALSE(F().CellEdit->isEnabled());
  EXPECT_TRUE(F().CellEdit->isReadOnly());
  EXPECT_TRUE(F().CellEdit->text().isEmpty());
  EXPECT_TRUE(F().ColorToolbar->isHidden());
}

TEST_F(Commands, EditAndSettingsMenusFollowTheKindOfSelection) {
  TMDIChild& w = Open();
  // Title picks page 0 instead of page 1, Kind is the selection to make, and the remaining fields
  // are the expected results. Insert also serves for VMRCDelete, which is expected to be enabled
  // in the same cases.
  struct TCase {
    bool Title;
    int Kind;
    bool Insert, Clear, CellAttrib, RowHeight, ColWidth, RowAttr;
    const char* InsertCaption;
  };
  // The two pages differ in structure: columns can be inserted on the title page but not on the
  // level page, while row attributes belong to the level page alone. Selecting everything leaves
  // just clearing enabled.
  const TCase cases[] = {
      {false, skCells, false, true, true, false, false, false, "行の挿入(&I)"},
      {false, skRows, true, true, true, true, false, true, "行の挿入(&I)"},
      {false, skColumns, false, true, true, false, true, false, "列の挿入(&I)"},
      {false, skAll, false, true, false, false, false, false, "列の挿入(&I)"},
      {true, skColumns, true, true, true, false, true, false, "列の挿入(&I)"},
      {true, skRows, true, true, true, true, false, false, "行の挿入(&I)"},
  };
  for (const TCase& c : cases) {
    w.PageCtrl(arMit)->setCurrentIndex(c.Title ? 0 : 1);
    // The sheet is fetched again on each pass, after the page change, because the active sheet
    // depends on the page being shown.
    TSpreadSheet& s = *w.ActiveAreaSheet(arMit, false);
    SelectKind(s, c.Kind);
    // If the selection were classified as another kind, all the checks below would fail for a
    // misleading reason, so the test stops here instead.
    ASSERT_EQ(C().SelectionKind(), c.Kind) << c.Title << "/" << c.Kind;
    // No menu is opened. The handlers that refresh the enabling and the captions are called
    // directly, both of them, since the expected values cover items of the edit and the settings
    // menu.
    C().MenuEditClick();
    C().MenuSetClick();
    const std::string at = std::to_string(c.Title) + "/" + std::to_string(c.Kind);
    EXPECT_EQ(On("VMRCInsert"), c.Insert) << at;
    EXPECT_EQ(On("VMRCDelete"), c.Insert) << at;
    EXPECT_EQ(On("VMClear"), c.Clear) << at;
    EXPECT_EQ(C().Action("VMRCInsert")->text().toStdString(), c.InsertCaption) << at;
    EXPECT_EQ(On("VMCellAttrib"), c.CellAttrib) << at;
    EXPECT_EQ(On("VMRowHeightMenu"), c.RowHeight) << at;
    EXPECT_EQ(On("VMColWidthMenu"), c.ColWidth) << at;
    EXPECT_EQ(On("VMRowAttrMenu"), c.RowAttr) << at;
  }
  // A tree focused: nothing is selected.
  w.SetFocusArea(arMit, fkTree);
  EXPECT_EQ(C().SelectionKind(), skNone);
  C().MenuEditClick();
  EXPECT_FALSE(On("VMRCInsert"));
  EXPECT_FALSE(On("VMClear"));
  EXPECT_FALSE(On("AcEditCut"));
  EXPECT_FALSE(On("AcEditPaste"));
}

TEST_F(Commands, TypingIntoTheCellEditBoxEntersTheCellAndEscCancels) {
  TMDIChild& w = Open();
  TDBSheet& s = *w.RootSheet(arMit);
  s.SetCurrentCell(kName, 3, false, true);
  w.UpdateCellStatus(usAll, true);
  // The address counts from the first data row and column, not from the sheet's own numbers:
  // record 3 in column kName is shown as A1.
  EXPECT_EQ(F().CellPoint->text().toStdString(), "M: A1");
  EXPECT_EQ(Utf8(F().CellEdit->Text()), "建築工事");
  // Typing goes through the box into the sheet's editor; Enter stores it.
  F().CellEdit->setFocus();
  // With the old name selected, the first typed character replaces it; otherwise the new text
  // would be added to the old one.
  F().CellEdit->selectAll();
  Type(F().CellEdit, QString::fromUtf8("建築本体工事"));
  ASSERT_TRUE(s.EditorMode());
  EXPECT_EQ(Utf8(s.InplaceEditor()->SjisText()), "建築本体工事");
  QTest::keyClick(F().CellEdit, Qt::Key_Return);
  EXPECT_FALSE(s.EditorMode());
  EXPECT_EQ(Utf8(s.GetCellText(3, kName)), "建築本体工事");
  EXPECT_TRUE(w.Document().Modified());
  // Leaving the row writes it into the table.
  const int id = s.GetRowId(3);
  s.SetCurrentCell(kName, 5, false, true);
  EXPECT_EQ(Utf8(StoredInput(w.Document().Table(arMit), id, sfName)), "建築本体工事");
  // Undo takes the typed name back.
  s.setFocus();
  // The row was already written to the table when it was left, so this also shows that undo
  // reaches back past that write.
  C().AcUndoExecute();
  EXPECT_EQ(Utf8(s.GetCellText(3, kName)), "建築工事");
  // Esc in the box drops what was typed.
  s.SetCurrentCell(kName, 4, false, true);
  w.UpdateCellStatus(usAll, false);
  F().CellEdit->setFocus();
  F().CellEdit->selectAll();
  Type(F().CellEdit, QStringLiteral("x"));
  ASSERT_TRUE(s.EditorMode());
  QTest::keyClick(F().CellEdit, Qt::Key_Escape);
  EXPECT_FALSE(s.EditorMode());
  EXPECT_EQ(Utf8(s.GetCellText(4, kName)), "電気設備工事");
}

TEST_F(Commands, EnterWithoutAnEditorMovesTheCurrentCell) {
  TMDIChild& w = Open();
  TDBSheet& s = *w.RootSheet(arMit);
  // The flag chooses the direction. Starting from record 3 in kName, false ends at record 3 in
  // kName + 1, and true ends at record 4 in kName.
  for (bool down : {false, true}) {
    s.SetEnterKeyDown(down);
    s.SetCurrentCell(kName, 3, false, true);
    w.RouteEditKey(13, true, true);
    EXPECT_EQ(s.CurrentRecord(), down ? 4 : 3) << down;
    EXPECT_EQ(s.CurrentRealCol(), down ? kName : kName + 1) << down;
  }
}

TEST_F(Commands, F2AndTypingInTheSheetShowInTheCellEditBox) {
  TMDIChild& w = Open();
  TDBSheet& s = *w.RootSheet(arMit);
  s.SetCurrentCell(kQuantity, 3, false, true);
  w.UpdateCellStatus(usAll, false);
  s.setFocus();
  QTest::keyClick(&s, Qt::Key_F2);
  ASSERT_TRUE(s.EditorMode());
  w.UpdateCellStatus(usEditToolbar, false);
  EXPECT_FALSE(F().CellEdit->isReadOnly());
  // The key goes to the in-place editor and not to the sheet, since the editor is the widget that
  // takes the keys while a cell is being edited.
  QTest::keyClick(s.InplaceEditor(), Qt::Key_Escape);
  EXPECT_FALSE(s.EditorMode());
}

TEST_F(Commands, CutCopyPasteAndRowsThroughTheCommands) {
  TMDIChild& w = Open();
  TDBSheet& s = *w.RootSheet(arMit);
  const std::string name3 = s.GetCellText(3, kName);
  SelectCells(s, kName, 3, kName, 3);
  s.setFocus();
  C().AcEditCopyExecute();
  // Paste becomes available through the idle update, which is run by hand here because the test
  // has no event loop of its own to become idle.
  C().ApplicationIdle();
  EXPECT_TRUE(On("AcEditPaste"));
  EXPECT_TRUE(On("VMSelPaste"));
  SelectCells(s, kName + 6, 3, kName + 6, 3);  // 備考
  C().AcEditPasteExecute();
  EXPECT_EQ(s.GetCellText(3, kName + 6), name3);
  // Insert a row before row 4, then delete it again.
  const int rowsBefore = s.LastRecord();
  SelectRows(s, 4, 4);
  // A disabled action ignores trigger(), so without this check a wrong enabling would appear
  // further down as a wrong row count.
  ASSERT_TRUE(C().Action("VMRCInsert")->isEnabled());
  C().Action("VMRCInsert")->trigger();
  EXPECT_EQ(s.LastRecord(), rowsBefore + 1);
  // The new row takes number 4 and is empty, and the former row 4 moves to 5. Deleting row 4
  // afterwards must bring back both the count and the order.
  EXPECT_EQ(s.GetCellText(4, kName), "");
  EXPECT_EQ(Utf8(s.GetCellText(5, kName)), "電気設備工事");
  SelectRows(s, 4, 4);
  C().Action("VMRCDelete")->trigger();
  EXPECT_EQ(s.LastRecord(), rowsBefore);
  EXPECT_EQ(Utf8(s.GetCellText(4, kName)), "電気設備工事");
}

// The box above the grid shows what the current cell holds after every command that changes
// it, not what it held when the cell was made current.
TEST_F(Commands, TheCellEditBoxFollowsTheCommandsThatChangeTheCurrentCell) {
  TMDIChild& w = Open();
  TDBSheet& s = *w.RootSheet(arMit);
  SelectCells(s, kName, 4, kName, 4);
  s.setFocus();
  // The copy comes first and from another row, so that the later paste puts in a text different
  // from what record 3 holds and its effect can be seen.
  C().AcEditCopyExecute();  // 電気設備工事, for the paste below
  C().ApplicationIdle();
  SelectCells(s, kName, 3, kName, 3);
  w.UpdateCellStatus(usAll, false);
  ASSERT_EQ(Utf8(F().CellEdit->Text()), "建築工事");
  // Each change is followed by its undo, so every changing command starts from the same name. The
  // order matters: a step added without its undo would shift the expected texts of the steps after
  // it.
  const std::pair<const char*, const char*> steps[] = {
      {"VMClearValue", ""}, {"AcUndo", "建築工事"}, {"VMClearAll", ""},
      {"AcUndo", "建築工事"}, {"AcEditPaste", "電気設備工事"}, {"AcUndo", "建築工事"},
  };
  for (const auto& [command, shown] : steps) {
    QAction* action = C().Action(command);
    ASSERT_TRUE(action->isEnabled()) << command;
    action->trigger();
    QApplication::processEvents();
    // The cell is checked before the box, which tells a command that did nothing apart from a box
    // that did not follow it.
    EXPECT_EQ(Utf8(s.GetCellInputText(3, kName)), shown) << command;
    EXPECT_EQ(Utf8(F().CellEdit->Text()), shown) << command;
  }
}

TEST_F(Commands, CellToolbarFormatsTheSelection) {
  TMDIChild& w = Open();
  TDBSheet& s = *w.RootSheet(arMit);
  SelectCells(s, kName, 3, kQuantity, 4);
  w.UpdateCellStatus(usAll, false);
  ASSERT_TRUE(w.CurrentCellIsData());
  ASSERT_TRUE(F().BoldBtn->isEnabled());
  const TGridCtrl& pool = *s.GridCtrl();
  // A cell holds just an index into the shared style pool. The index is read anew on each call
  // because a format command can give the cell a different style, so one kept from before would
  // describe the old look.
  auto attrib = [&](int row, int col) { return pool.GetAttrib(s.GetCell(row, col)->StyleIndex); };
  QTest::mouseClick(F().BoldBtn, Qt::LeftButton);
  EXPECT_EQ(attrib(3, kName).FontStyle & 1, 1);
  EXPECT_EQ(attrib(4, kQuantity).FontStyle & 1, 1);
  EXPECT_EQ(attrib(5, kName).FontStyle & 1, 0);  // outside the selection
  F().FontSizeBox->SetFontSize(14);
  F().FontSizeBoxChange();
  EXPECT_EQ(attrib(4, kName).FontSize, 14);
  // Background red through the palette: the colour is kept for the button.
  F().BackColorBtnDropdown();
  EXPECT_TRUE(F().ColorToolbar->isVisible());
  // One palette serves several purposes and ColorTarget says which one is meant. Target 1 is the
  // background, so the colour picked below is remembered in ColorIndex[1] and not in the slot of
  // another target.
  EXPECT_EQ(form_->ColorTarget, 1);
  QTest::mouseClick(F().Color[2], Qt::LeftButton);
  EXPECT_EQ(attrib(3, kName).BackColor, ColorValues[2]);
  EXPECT_EQ(form_->ColorIndex[1], 2);
  EXPECT_TRUE(F().ColorToolbar->isHidden());
  // A ruled-line colour changes no cell; the next preset draws in it.
  F().LineColorClick();
  // The whole attribute record is kept, so the comparison after the colour choice notices a change
  // in any attribute, not just in the line colours.
  const TAttribRecord before = attrib(3, kName);
  F().ColorSelectAction(4);  // blue
  EXPECT_EQ(attrib(3, kName), before);
  F().LineDrawBtnDropdown();
  EXPECT_TRUE(F().LineToolbar->isVisible());
  QTest::mouseClick(F().Line[15], Qt::LeftButton);  // the outer box
  // The box runs around the selection as a whole, so opposite corners show different sides: the
  // top at record 3 in kName, the bottom and right at record 4 in kQuantity. Its colour is entry
  // 4, chosen just before.
  EXPECT_EQ(attrib(3, kName).TopLine, lcThin);
  EXPECT_EQ(attrib(3, kName).TopColor, ColorValues[4]);
  EXPECT_EQ(attrib(4, kQuantity).BottomLine, lcThin);
  EXPECT_EQ(attrib(4, kQuantity).RightLine, lcThin);
  EXPECT_EQ(F().LinePreset(), 15);
  EXPECT_TRUE(F().LineToolbar->isHidden());
  // Releasing the pressed justification button sets 0.
  QTest::mouseClick(F().RightBtn, Qt::LeftButton);
  EXPECT_EQ(attrib(3, kName).Justify & 0x0F, 3);
  QTest::mouseClick(F().RightBtn, Qt::LeftButton);
  EXPECT_EQ(attrib(3, kName).Justify & 0x0F, 0);
  // The level table holds the cells' new styles once the rows are left.
  EXPECT_TRUE(w.Document().Modified());
  s.SetCurrentCell(kName, 12, false, true);
  for (auto [row, col] : {std::pair{3, kName}, std::pair{4, kQuantity}}) {
    // Sheet columns start with the fixed ones while the table counts fields alone, so kFixedCols
    // is taken off: kName becomes sfName again.
    const TBlobCellRecord stored = StoredCell(w.Document().Table(arMit), s.GetRowId(row), col - kFixedCols);
    EXPECT_EQ(stored.StyleIndex, s.GetCell(row, col)->StyleIndex) << row;
    // Bold was the first format applied, so finding it in the stored style shows that the later
    // colour, line and justification commands added to the style and did not replace it.
    EXPECT_EQ(pool.GetAttrib(stored.StyleIndex).FontStyle & 1, 1) << row;
  }
}

TEST_F(Commands, WithoutACurrentCellTheStyleButtonsAreLocked) {
  TMDIChild& w = Open();
  TDBSheet& s = *w.RootSheet(arMit);
  s.SetCurrentCell(kName, 3, false, true);
  w.SetFocusArea(arMit, fkTree);  // the tree
  EXPECT_FALSE(w.CurrentCellIsData());
  EXPECT_TRUE(F().StyleButtonsLocked());
  const int style = s.GetCell(3, kName)->StyleIndex;
  // setChecked() emits no clicked() signal, so the handler is called by hand. The button looks
  // pressed, yet the lock must keep the cell's style index unchanged.
  F().BoldBtn->setChecked(true);
  F().FontStyleBtnClick();
  EXPECT_EQ(s.GetCell(3, kName)->StyleIndex, style);
  EXPECT_TRUE(F().CellEdit->isReadOnly());
  EXPECT_TRUE(F().CellPoint->text().isEmpty());
}

TEST_F(Commands, StatusBarShowsRoundingLinkAndID) {
  TMDIChild& w = Open();
  TDBSheet& s = *w.RootSheet(arMit);
  // A number cell of an owning row.
  s.SetCurrentCell(kQuantity, 3, false, true);
  w.UpdateCellStatus(usAll, false);
  // Searching backwards from position 0 tests for a prefix. The rounding of this cell is left
  // open; what matters is that a number cell shows the panel's label.
  EXPECT_EQ(Panel(2).rfind("Round:", 0), 0u);
  EXPECT_EQ(Panel(3), "Link:");
  EXPECT_EQ(Panel(4), "ID: M" + std::to_string(s.GetRowId(3)));
  // A formula cell (the amount), rounding set on it.
  s.ForceCell(3, kAmount).RoundCode = 32;
  s.SetCurrentCell(kAmount, 3, false, true);
  w.UpdateCellStatus(usAll, false);
  EXPECT_EQ(Panel(2), "Round: ROUNDUP(3)");
  // The overhead rate row and the subtotal row.
  s.SetCurrentCell(kName, 6, false, true);
  w.UpdateCellStatus(usStatusBar, false);
  EXPECT_EQ(Panel(3), "Link: 10.00%");
  s.SetCurrentCell(kName, 5, false, true);
  w.UpdateCellStatus(usStatusBar, false);
  EXPECT_EQ(Panel(3), "Link: 100%");
  // A row linked to the reference sheet.
  s.SetRowType(4, rtLinkTan);
  s.SetRowLinkId(4, 37);
  s.SetCurrentCell(kName, 4, false, true);
  w.UpdateCellStatus(usStatusBar, false);
  EXPECT_EQ(Panel(3), "Link: S37");
  // An empty row has no record.
  s.SetCurrentCell(kName, 20, false, true);
  w.UpdateCellStatus(usStatusBar, false);
  EXPECT_EQ(Panel(3), "Link:");
  EXPECT_EQ(Panel(4), "ID:");
}

TEST_F(Commands, RowAttributesNeedWholeRowsAndAskForTheRate) {
  testsupport::ScriptedDialogs dialogs;
  TMDIChild& w = Open();
  TDBSheet& s = *w.RootSheet(arMit);
  vela::ScriptedMessages msgs;
  SelectCells(s, kName, 4, kName, 4);
  C().Action("AcSubTotalRow")->setEnabled(true);
  // The call goes straight to the document window, so the refusal comes from its own check of the
  // selection and not from a disabled menu item.
  w.SetRowAttribute(rtSubTotal);
  ASSERT_EQ(msgs.Texts(), (std::vector<std::string>{"設定する行を指定してください。"}));
  msgs.Clear();
  // Cancel on the rate dialog changes nothing.
  SelectRows(s, 20, 20);
  dialogs.On<TZoValueForm>([](TZoValueForm&) { return QDialog::Rejected; });
  w.SetRowAttribute(rtSubPercent);
  // The row is still empty and no question has appeared: the rate dialog comes before the question
  // about adding, and cancelling it ends the command there.
  EXPECT_EQ(s.GetRowType(20), rtEmpty);
  EXPECT_TRUE(msgs.Texts().empty());
  // 85 % and "No" (added).
  dialogs.On<TZoValueForm>([](TZoValueForm& f) {
    f.SetValue(85);
    return QDialog::Accepted;
  });
  // The answer must be queued before the command runs, because the question is asked and answered
  // inside that call.
  msgs.Answer(vela::mrNo);
  w.SetRowAttribute(rtSubPercent);
  EXPECT_EQ(msgs.Texts(), (std::vector<std::string>{"未加算行に設定しますか？"}));
  EXPECT_EQ(msgs.Shown()[0].type, vela::mtConfirmation);  // a question carries the question icon
  EXPECT_EQ(s.GetRowType(20), rtSubPercent);
  // The dialog takes a percentage while the row keeps a factor, so 85 is stored as 0.85. The
  // tolerance allows for the conversion from long double.
  EXPECT_NEAR(static_cast<double>(s.GetRowFactor(20)), 0.85, 1e-9);
  EXPECT_EQ(s.GetRowFlags(20) & raNoSum, 0);
  EXPECT_EQ(Panel(3), "Link: 85.00%");
  // A page break flag on it.
  w.SetRowAddAttribute(raLF);
  EXPECT_NE(s.GetRowFlags(20) & raLF, 0);
}

// Both row-type menus: the same items in the same order, the main window's named "Ac…" and
// the pop-up's "VP…", with their captions; each type's item sets its type.
TEST_F(Commands, BothRowTypeMenusOfferTheSameItemsInOrder) {
  struct TItem {
    const char* Name;  // without the menu's prefix; "" a separator
    const char* Caption;
    int Type;  // -1: not a row type
  };
  const TItem items[] = {{"NormalRow", "通常行に戻す(&N)", rtNormal},
                         {"", "", -1},
                         {"SubTotalRow", "小計行の設定(&S)", rtSubTotal},
                         {"SubPercentRow", "小計行(掛率指定)の設定(&B)...", rtSubPercent},
                         {"TotalRow", "中計行の設定(&T)", rtTotal},
                         {"PercentRow", "中計行(掛率指定)の設定(&O)...", rtPercent},
                         {"AllTotalRow", "大計行の設定(&G)", rtAllTotal},
                         {"AllPercentRow", "大計行(掛率指定)の設定(&A)...", rtAllPercent},
                         {"", "", -1},
                         {"AddDefaultRow", "追加属性の解除(&D)", -1},
                         {"AddBreakRow", "集計開始行の指定(&R)", -1},
                         {"AddNoSumRow", "未加算行の指定(&U)", -1},
                         {"AddLFRow", "改ページ行の指定(&P)", -1}};
  testsupport::ScriptedDialogs dialogs;
  dialogs.On<TZoValueForm>([](TZoValueForm& f) {
    f.SetValue(50);
    return QDialog::Accepted;
  });
  vela::ScriptedMessages msgs;
  TMDIChild& w = Open();
  TDBSheet& s = *w.RootSheet(arMit);
  ASSERT_TRUE(s.InputCellText(20, kName, "x", true));  // a normal row holds something
  SelectRows(s, 20, 20);
  // The submenu is used after the temporary TDocumentPopups has gone, so it must not belong to
  // that object.
  const std::pair<const QMenu*, std::string> menus[] = {{C().RowAttrMenu, "Ac"},
                                                        {TDocumentPopups(w).PopupItem("VPSetRowAttr")->menu(), "VP"}};
  for (const auto& [menu, prefix] : menus) {
    const QList<QAction*> actions = menu->actions();
    // The loop below uses the same index for both lists, so their sizes must agree before it
    // starts.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(items))) << prefix;
    for (qsizetype i = 0; i < actions.size(); ++i) {
      QAction* a = actions[i];
      const TItem& item = items[i];
      const std::string at = prefix + " " + std::to_string(i);
      ASSERT_EQ(a->isSeparator(), !*item.Name) << at;
      if (a->isSeparator()) continue;
      EXPECT_EQ(a->objectName().toStdString(), prefix + item.Name) << at;
      EXPECT_EQ(a->text().toStdString(), item.Caption) << at;
      if (item.Type < 0) continue;
      // The item is enabled by hand because the menu was never opened to refresh it, and a
      // disabled action would ignore the trigger.
      a->setEnabled(true);
      a->trigger();
      EXPECT_EQ(s.GetRowType(20), item.Type) << at;
    }
  }
  // Six of the types are totals and each is set once from both menus, which makes 12 questions.
  // Going back to a normal row asks nothing.
  EXPECT_EQ(msgs.Texts().size(), 12u);  // the non-added question for each total
}

TEST_F(Commands, ViewSwitchesReachTheActiveSheet) {
  TMDIChild& w = Open();
  TDBSheet& s = *w.RootSheet(arMit);
  // Most switches are compared with their state beforehand, so the test does not rely on the
  // default settings. Formula display is the exception: it is expected to be off at the start.
  const int lines = s.LinesDrawing();
  C().Action("AcShowLines")->trigger();
  EXPECT_NE(s.LinesDrawing(), lines);
  C().Action("VMShowFormulas")->trigger();
  EXPECT_TRUE(s.DisplayFormulas());
  const bool links = TDocumentView(w).ColLinks();
  C().Action("VMShowColLink")->trigger();
  EXPECT_NE(TDocumentView(w).ColLinks(), links);
  const bool treeShown = TDocumentView(w).TreePanel()->isVisible();
  C().Action("AcTreeView")->trigger();
  EXPECT_NE(TDocumentView(w).TreePanel()->isVisible(), treeShown);
  // The toolbar switch is used twice, so the bar and its check mark are tested when hidden and the
  // bar is visible again for what follows.
  C().Action("VTRow")->trigger();
  EXPECT_TRUE(C().RowToolbar->isHidden());
  EXPECT_FALSE(C().Action("VTRow")->isChecked());
  C().Action("VTRow")->trigger();
  EXPECT_FALSE(C().RowToolbar->isHidden());
}

TEST_F(Commands, HelpSaysWhenNoneIsInstalled) {
  vela::ScriptedMessages msgs;
  C().Action("VMVelaHelp")->trigger();
  ASSERT_EQ(msgs.Texts().size(), 1u);
  EXPECT_NE(msgs.Texts()[0].find("ヘルプファイルがインストールされていません。"), std::string::npos);
}

// An installed program carries its own Japanese help page in BIN, which the help command opens.
TEST_F(Commands, HelpOpensTheProgramsOwnPage) {
  const fs::path bin = form_->RootPath() / "BIN";
  std::string why;
  ASSERT_TRUE(InstallHelpPage(bin, &why)) << why;
  const std::string page = testsupport::ReadFile(bin / kHelpPageName);
  for (const char* part : {"lang=\"ja\"", "見積の主な作業", "キー操作", "ファイル", "Ctrl</kbd>+<kbd>S"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  ASSERT_TRUE(InstallHelpPage(bin, &why)) << why;  // an installed page stays as it is
  std::vector<QUrl> opened;
  // The replacement records the address and reports success, so no browser starts and the program
  // has no failure to report.
  auto old = vela::SetUrlOpener([&](const QUrl& u) {
    opened.push_back(u);
    return true;
  });
  vela::ScriptedMessages msgs;
  C().Action("VMVelaHelp")->trigger();
  // The old opener returns before the checks, because a failing ASSERT leaves the test at once and
  // the replacement refers to the local list.
  vela::SetUrlOpener(old);
  // front() is evaluated only if the check fails, which is when there is at least one message.
  EXPECT_TRUE(msgs.Texts().empty()) << msgs.Texts().front();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(fs::path(opened[0].toLocalFile().toStdString()), fs::absolute(bin / kHelpPageName));
}

TEST_F(Commands, EveryToolbarCommandHasAGlyph) {
  for (QToolBar* bar : {C().MainToolbar, C().ShowToolbar, C().RowToolbar}) {
    for (QAction* a : bar->actions()) {
      // Separators and actions that wrap a widget, such as a box in the bar, are not drawn as icon
      // buttons, so they need no glyph.
      if (a->isSeparator() || qobject_cast<QWidgetAction*>(a)) continue;
      EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
    }
  }
}

TEST_F(Commands, Screenshot) {
  TMDIChild& w = Open();
  TDBSheet& s = *w.RootSheet(arMit);
  SelectCells(s, kName, 3, kAmount, 5);
  w.UpdateCellStatus(usAll, true);
  F().LineDrawBtnDropdown();
  F().ColorSelectAction(0);
  F().TextColorBtnDropdown();
  QApplication::processEvents();
  // Pop-ups and floating palettes are windows of their own and are missing from a grab of the main
  // window, so they are painted in where they stand.
  SaveShot(WithOverlays(*form_, {F().ColorToolbar}), "glue-main-window");
  SaveShot(*F().ColorToolbar, "glue-colour-palette");
  F().LineDrawBtnDropdown();
  QApplication::processEvents();
  SaveShot(*F().LineToolbar, "glue-line-palette");
  // popup() returns at once, unlike exec(), so the test can take the picture while the menu is
  // open.
  C().EditMenu->popup(form_->mapToGlobal(QPoint(60, 30)));
  QApplication::processEvents();
  SaveShot(WithOverlays(*form_, {F().LineToolbar, C().EditMenu}), "glue-main-window-menu");
  SaveShot(*C().EditMenu, "glue-edit-menu");
  C().EditMenu->hide();
  C().SetMenu->popup(form_->mapToGlobal(QPoint(160, 30)));
  QApplication::processEvents();
  SaveShot(*C().SetMenu, "glue-settings-menu");
  C().SetMenu->hide();
  const QImage shot = form_->grab().toImage();
  // The toolbar's corner is mapped into the main window because the picture has its origin there.
  // The ink count then catches a toolbar that was drawn blank.
  const QRect bar(C().MainToolbar->mapTo(form_.get(), QPoint(0, 0)), C().MainToolbar->size());
  EXPECT_GT(InkIn(shot, bar), 20);
}

// The program-wide dialogs come up after the typed text of the active document is stored.
TEST_F(Commands, NameMasterAndSystemEnvironmentEndTheCellEditFirst) {
  testsupport::ScriptedDialogs dialogs;
  TMDIChild& w = Open();
  TDBSheet& s = *w.RootSheet(arMit);
  constexpr int kNote = kFixedCols + sfNote;
  for (const char* command : {"VMUnitName", "VMSystemEnv"}) {
    SCOPED_TRACE(command);
    s.SetCurrentCell(kNote, 3, false, true);
    s.setFocus();
    QTest::keyClick(&s, Qt::Key_F2);
    ASSERT_TRUE(s.EditorMode());
    s.InplaceEditor()->SetSjisText(command);
    // It starts as true, so the check below also fails when the dialog never appears and the
    // handler is not run.
    bool editing = true;
    // The handler is registered for the base class so that one handler serves both commands. It
    // rejects the dialog, which shows that the typed text is kept even when the user cancels.
    dialogs.On<QDialog>([&](QDialog&) {
      editing = s.EditorMode();
      return int(QDialog::Rejected);
    });
    C().Action(command)->trigger();
    EXPECT_FALSE(editing);
    EXPECT_EQ(s.GetCellText(3, kNote), command);
  }
}

// OK in システム環境設定 keeps what was chosen: in the program and in MASTER/SYSENV.VQV.
TEST_F(Commands, SystemEnvironmentOkStoresAndWritesTheSettings) {
  testsupport::ScriptedDialogs dialogs;
  Open();
  ASSERT_EQ(form_->SystemCtrl().InchInput(), 0);
  dialogs.On<TZoSystemEnvForm>([](TZoSystemEnvForm& f) {
    f.InchBtn->setChecked(true);
    return int(QDialog::Accepted);
  });
  C().Action("VMSystemEnv")->trigger();
  EXPECT_EQ(form_->SystemCtrl().InchInput(), 1);
  // A fresh object reads the file, so the value can come only from what was written and not from
  // the program's memory.
  TSystemCtrl reread;
  ASSERT_TRUE(reread.LoadEnvFile(app_ / "MASTER" / "SYSENV.VQV"));
  EXPECT_EQ(reread.InchInput(), 1);
}

// Hiding rows that hold values asks first and makes them non-added rows, so the totals drop
// them; an empty row hides without a question; the undo brings back flag and height.
TEST_F(Commands, HidingValuedRowsAsksToMakeThemNonAdded) {
  TMDIChild& w = Open();
  TDBSheet& s = *w.RootSheet(arMit);
  vela::ScriptedMessages msgs;
  const auto value = [&s](int row) { return static_cast<double>(s.GetCell(row, kAmount)->Value); };
  // Row 5 is the subtotal over rows 3 and 4.
  ASSERT_EQ(s.GetRowType(5), rtSubTotal);
  // The three amounts are taken before anything is hidden: row 2 is a higher total, row 5 the
  // subtotal and row 4 the row to hide. Row 4 must be above zero, or dropping it would change no
  // sum.
  const double total = value(2), subtotal = value(5), amount = value(4);
  ASSERT_GT(amount, 0);
  const int id = s.GetRowId(4);
  SelectRows(s, 4, 4);
  msgs.Answer(vela::mrCancel);
  TDocumentPopups(w).PopupItem("VPRCHide")->trigger();
  EXPECT_EQ(msgs.Texts(), (std::vector<std::string>{"未加算行に設定します。よろしいですか？"}));
  // Cancelling must leave everything as it was: the row visible, its flag clear and the subtotal
  // unchanged.
  EXPECT_TRUE(s.RecordVisible(4));
  EXPECT_EQ(s.GetRowFlags(4) & raNoSum, 0);
  EXPECT_DOUBLE_EQ(value(5), subtotal);
  msgs.Clear();
  SelectRows(s, 4, 4);
  msgs.Answer(vela::mrOk);
  TDocumentPopups(w).PopupItem("VPRCHide")->trigger();
  EXPECT_EQ(msgs.Texts().size(), 1u);
  EXPECT_FALSE(s.RecordVisible(4));
  EXPECT_NE(s.GetRowFlags(4) & raNoSum, 0);
  EXPECT_DOUBLE_EQ(value(5), subtotal - amount);
  EXPECT_LT(value(2), total);
  // The table has the row as non-added.
  ASSERT_TRUE(w.Document().Refer(arMit).Locate("ID", {id}));
  // ATTR holds more than the flags, which lie above its lowest eight bits. The shift brings them
  // down so that they can be tested with the same raNoSum mask as the sheet's flags.
  EXPECT_NE((w.Document().Refer(arMit).FieldByName("ATTR").AsInteger() >> 8) & raNoSum, 0);
  s.setFocus();
  // One undo must restore the height, the flag and both sums together, so hiding and the change to
  // a non-added row have to form a single undo step.
  C().AcUndoExecute();
  EXPECT_TRUE(s.RecordVisible(4));
  EXPECT_EQ(s.GetRowFlags(4) & raNoSum, 0);
  EXPECT_DOUBLE_EQ(value(5), subtotal);
  EXPECT_DOUBLE_EQ(value(2), total);
  // A row without values is hidden without a question.
  msgs.Clear();
  SelectRows(s, 40, 40);
  TDocumentPopups(w).PopupItem("VPRCHide")->trigger();
  EXPECT_TRUE(msgs.Texts().empty());
  EXPECT_FALSE(s.RecordVisible(40));
}
