// The name-master dialog: filling the pages from NAME00.TXT .. NAME09.TXT, storing edited pages
// and the tree-display flag, and the dialog's events.
#include "DialogSupport.h"
#include "dialogs/ZoUnitNameForm.h"
#include "foundation/SystemCtrl.h"
#include "grid/InplaceEdit.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "support/ScriptedDialogs.h"
#include "support/Shots.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <filesystem>

using dialogtest::Drive;
using testsupport::ReadFile;
using testsupport::SJ;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Exercises the name-master dialog and its storing functions on a MASTER folder inside a temporary
// root. LoadAll fills one sheet per name file, and storing writes back only the sheets marked as
// modified, so most checks look at which files exist afterwards and what they hold. The tests of
// user actions run inside Drive, whose callback sends keys and clicks and has to close the dialog
// with OK or Cancel. The system object is shared between the form and the test, which reads the
// tree-display flag from it.
struct NameMaster : ::testing::Test {
  TempDir root;
  TSystemCtrl system;
  vela::ScriptedMessages messages;
  NameMaster() {
    std::filesystem::create_directories(root / "MASTER");
    system.SetRootFolder(root.Path());
  }
  std::filesystem::path File(const char* name) const { return root.Path() / "MASTER" / name; }
  // Builds a name file's content: each name converted by SJ and ended by CR LF, the last one
  // included. Lines({"m", "m2"}) gives "m\r\nm2\r\n".
  static std::string Lines(std::initializer_list<const char*> names) {
    std::string text;
    for (const char* n : names) text += SJ(n) + "\r\n";
    return text;
  }
  // Typing into a sheet opens its in-place editor, which takes the focus. Later keys therefore go
  // to QApplication::focusWidget() rather than to the sheet, and pending events are handled first
  // so that the focus is up to date.
  static void Type(QWidget* w, const char* utf8) {
    QTest::keyClicks(w, QString::fromUtf8(utf8));
    QApplication::processEvents();
  }
};

}  // namespace

TEST_F(NameMaster, PagesAreFilledFromTheFilesAndLeftUnmodified) {
  WriteFile(File("NAME00.TXT"), Lines({"本体工事", "付帯工事"}));
  WriteFile(File("NAME09.TXT"), Lines({"m", "m2"}));
  TZoUnitNameForm form(system, nullptr);
  form.LoadAll();
  // Row 0 and column 0 hold the headings, so the first name of a file is at row 1, column 1.
  EXPECT_EQ(form.NameSheet[0]->GetCellText(1, 1), SJ("本体工事"));
  EXPECT_EQ(form.NameSheet[0]->GetCellText(2, 1), SJ("付帯工事"));
  EXPECT_EQ(form.NameSheet[9]->GetCellText(2, 1), "m2");
  for (TSpreadSheet* s : form.NameSheet) {
    // Loading must not mark a page as modified, or OK would rewrite files that the user never
    // touched.
    EXPECT_FALSE(s->Modified());
    EXPECT_EQ(s->RowCount(), kNameSheetRows);
  }
  EXPECT_EQ(form.cxNamePageControl->tabText(0).toStdString(), "ﾂﾘｰ表示");
  EXPECT_EQ(form.cxNamePageControl->tabText(3).toStdString(), "名称 3");
  std::uint8_t just = 0;
  EXPECT_EQ(form.NameSheet[2]->OnGuideText(form.NameSheet[2], 0, 1, just), SJ("名　称 "));
  // Headings come from the callback by row and column: row 0 has the texts, while column 0 of a
  // lower row, here row 4, gives an empty one.
  EXPECT_EQ(form.NameSheet[2]->OnGuideText(form.NameSheet[2], 0, 0, just), SJ("№"));
  EXPECT_EQ(form.NameSheet[2]->OnGuideText(form.NameSheet[2], 4, 0, just), "");
}

TEST_F(NameMaster, BlankRowsAndRepeatsAreSqueezedOutInTheOrderOfFirstAppearance) {
  TSpreadSheet sheet;
  sheet.SetColCount(2);
  sheet.SetRowCount(20);
  sheet.SetFixedCols(1);
  sheet.SetFixedRows(1);
  sheet.SetTracking(true);
  sheet.SetCellString(1, 1, "Beta");
  sheet.SetCellString(3, 1, "alpha");
  sheet.SetCellString(4, 1, "BETA");
  sheet.SetCellString(6, 1, "gamma");
  // Rows 2 and 5 are blank and drop out. "BETA" in row 4 repeats "Beta" from row 1, since case is
  // ignored, and the spelling met first is kept.
  EXPECT_EQ(NameSheetNames(sheet), (std::vector<std::string>{"Beta", "alpha", "gamma"}));
  ASSERT_TRUE(sheet.Modified());
  // The page number given here counts from one while the file names count from zero, so 2 writes
  // NAME01.TXT.
  EXPECT_TRUE(StoreNameSheet(system, 2, sheet));
  EXPECT_EQ(ReadFile(File("NAME01.TXT")), "Beta\r\nalpha\r\ngamma\r\n");
  EXPECT_FALSE(sheet.Modified());
}

TEST_F(NameMaster, AListOfMoreThanAThousandNamesKeepsEveryNameWhenItsPageIsEdited) {
  std::string text;
  for (int i = 1; i <= 1200; ++i) text += "N" + std::to_string(i) + "\r\n";
  WriteFile(File("NAME02.TXT"), text);
  TZoUnitNameForm form(system, nullptr);
  form.LoadAll();
  TSpreadSheet& page = *form.NameSheet[2];
  // The heading takes row 0, so 1200 names fill rows 1 to 1200 and need 1201 rows.
  EXPECT_GE(page.RowCount(), 1201);
  EXPECT_EQ(page.GetCellText(1200, 1), "N1200");
  // Replaces N1, so the number of names stays 1200. Without an edit the page would not be written,
  // and the file would prove nothing about what the page held.
  page.SetCellString(1, 1, "First");  // an edit of the page
  ASSERT_TRUE(form.StoreAll());
  const std::string stored = ReadFile(File("NAME02.TXT"));
  EXPECT_EQ(stored.substr(0, 7), "First\r\n");
  EXPECT_NE(stored.find("N1200\r\n"), std::string::npos);
  EXPECT_EQ(std::count(stored.begin(), stored.end(), '\n'), 1200);
}

TEST_F(NameMaster, APeriodIsRefusedAndATabBecomesABlank) {
  TZoUnitNameForm form(system, nullptr);
  TSpreadSheet& s = *form.NameSheet[1];
  bool accept = true;
  s.OnUpdateCells(&s, 1, 1, ".", ucEntry, accept);
  EXPECT_FALSE(accept);
  // The flag is passed by reference and the refused period left it false, so it is set again
  // before the next call.
  accept = true;
  // The tab becomes one blank and the CR LF pair becomes one blank as well, not two.
  EXPECT_EQ(s.OnUpdateCells(&s, 1, 1, "a\tb\r\nc", ucEntry, accept), "a b c");
  EXPECT_TRUE(accept);
}

TEST_F(NameMaster, TypedNamesAreStoredOnOkAndOnlyChangedPagesAreWritten) {
  WriteFile(File("NAME01.TXT"), Lines({"dup", "dup"}));  // a repeat an untouched page keeps
  TZoUnitNameForm form(system, nullptr);
  form.LoadAll();
  const int result = Drive(form, [&] {
    form.cxNamePageControl->setCurrentIndex(3);
    TSpreadSheet& s = *form.NameSheet[3];
    s.setFocus();
    s.SetCurrentCell(1, 1, true, true);
    Type(&s, "kg");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The period is refused, so it leaves no trace in the file: only "kg" and "t" are stored.
    Type(QApplication::focusWidget(), ".");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    Type(QApplication::focusWidget(), "t");  // still in the editor when OK is pressed
    testsupport::SaveShot(form, "unit-name-form");
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(ReadFile(File("NAME03.TXT")), "kg\r\nt\r\n");
  // Storing a page would squeeze the repeat out, so the surviving pair shows that this page was
  // not written.
  EXPECT_EQ(ReadFile(File("NAME01.TXT")), "dup\r\ndup\r\n");
  EXPECT_FALSE(std::filesystem::exists(File("NAME00.TXT")));
  EXPECT_FALSE(std::filesystem::exists(File("SYSENV.VQV"))) << "the tree-display flag did not change";
  EXPECT_EQ(system.CachedKind(), 255);
}

TEST_F(NameMaster, CancelWritesNothingAndDropsTheEditorText) {
  TZoUnitNameForm form(system, nullptr);
  form.LoadAll();
  const int result = Drive(form, [&] {
    // The click lands near the left edge, where the box is drawn, because a check box ignores
    // clicks outside its box and label.
    QTest::mouseClick(form.TreeTextCheckBox, Qt::LeftButton, {}, QPoint(8, form.TreeTextCheckBox->height() / 2));
    TSpreadSheet& s = *form.NameSheet[0];
    s.setFocus();
    s.SetCurrentCell(1, 1, true, true);
    Type(&s, "x");
    // The name has to be still in the editor and not yet in the cell, otherwise Cancel would have
    // no editor text to drop.
    ASSERT_TRUE(s.EditorMode());
    QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(form.NameSheet[0]->GetCellText(1, 1), "");
  EXPECT_FALSE(std::filesystem::exists(File("NAME00.TXT")));
  EXPECT_FALSE(std::filesystem::exists(File("SYSENV.VQV")));
  EXPECT_EQ(system.TreeTextList(), 0);
}

TEST_F(NameMaster, TheTreeDisplayFlagIsSavedInTheSettingsFile) {
  testsupport::ScriptedDialogs dialogs;
  // RunUnitNameDialog builds its own form, so the test reaches it through a handler registered for
  // the form's type. The handler's return value serves as the dialog's result.
  dialogs.On<TZoUnitNameForm>([](TZoUnitNameForm& form) {
    return Drive(form, [&] {
      EXPECT_FALSE(form.TreeTextCheckBox->isChecked());
      QTest::mouseClick(form.TreeTextCheckBox, Qt::LeftButton, {}, QPoint(8, form.TreeTextCheckBox->height() / 2));
      QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    });
  });
  const bool ok = RunUnitNameDialog(system, nullptr, nullptr);
  EXPECT_TRUE(ok);
  EXPECT_EQ(system.TreeTextList(), 1);
  // A second object reads the file, so the flag is shown to be on disk and not only in the memory
  // of system.
  TSystemCtrl reread;
  ASSERT_TRUE(reread.LoadEnvFile(File("SYSENV.VQV")));
  EXPECT_EQ(reread.TreeTextList(), 1);
}

TEST_F(NameMaster, PagesDoNotChangeWhileANameIsBeingTyped) {
  TZoUnitNameForm form(system, nullptr);
  form.LoadAll();
  Drive(form, [&] {
    TSpreadSheet& s = *form.NameSheet[0];
    s.setFocus();
    s.SetCurrentCell(1, 1, true, true);
    Type(&s, "abc");
    ASSERT_TRUE(s.EditorMode());
    // PageChanging answers whether the page may change now: false while the editor is open, true
    // once Return has closed it.
    EXPECT_FALSE(form.PageChanging());
    QTabBar* bar = form.cxNamePageControl->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(form.cxNamePageControl->currentIndex(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(form.PageChanging());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(form.cxNamePageControl->currentIndex(), 2);
    QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
  });
}

TEST_F(NameMaster, AFailedWriteIsReportedAndKeepsTheDialogOpen) {
  TZoUnitNameForm form(system, nullptr);
  form.LoadAll();
  // Marks the page as modified; with no changed page, OK would have nothing to write and could not
  // fail.
  form.NameSheet[4]->SetCellString(1, 1, "x");
  std::filesystem::remove_all(root / "MASTER");
  // With a plain file in the folder's place, no file can be created below that path, whatever
  // rights the user has.
  WriteFile(root / "MASTER", "a file where the folder should be");
  bool open = false;
  Drive(form, [&] {
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    QApplication::processEvents();
    // Read while the dialog is still running, because the Cancel click that ends Drive hides the
    // form.
    open = form.isVisible();
    QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
  });
  EXPECT_TRUE(open);
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].type, vela::mtError);
}
