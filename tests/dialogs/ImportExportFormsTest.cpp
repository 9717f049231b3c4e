// The import format choice, the import dialog with its preview and mapping row, and the export
// dialog's enabling and results.
#include "dialogs/ImportSheet.h"
#include "dialogs/ZoExportForm.h"
#include "dialogs/ZoImportForm.h"
#include "dialogs/ZoImportSelectForm.h"
#include "grid/InplaceListBox.h"
#include "sheet/SheetInplaceEdit.h"

#include "controls/QuoteComboBox.h"
#include "foundation/SheetCtrl.h"
#include "platform/MessageService.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::SJ;
using testsupport::TempDir;

TEST(ImportSelectForm, EachButtonGivesItsFormat) {
  // Each click ends its form, so each button gets a form of its own. Format is 0 for the program's
  // own text, 999 for other text and -1 after a cancel.
  TZoImportSelectForm vela;
  QTest::mouseClick(vela.VelaTextBtn(), Qt::LeftButton);
  EXPECT_EQ(vela.Format(), 0);
  EXPECT_EQ(vela.result(), QDialog::Accepted);
  TZoImportSelectForm other;
  QTest::mouseClick(other.OtherTextBtn(), Qt::LeftButton);
  EXPECT_EQ(other.Format(), 999);
  TZoImportSelectForm cancel;
  QTest::mouseClick(cancel.CancelTextBtn(), Qt::LeftButton);
  EXPECT_EQ(cancel.Format(), -1);
  EXPECT_EQ(cancel.result(), QDialog::Rejected);
}

// Both dialogs caption their buttons as every other dialog does.
TEST(ImportExportForms, TheButtonsReadOkAndCancelInJapanese) {
  TZoImportForm import;
  TZoExportForm exportForm;
  for (QDialog* d : {static_cast<QDialog*>(&import), static_cast<QDialog*>(&exportForm)}) {
    SCOPED_TRACE(d->windowTitle().toStdString());
    QStringList texts;
    for (const QPushButton* b : d->findChildren<QPushButton*>()) texts << b->text();
    EXPECT_EQ(texts, (QStringList{QString::fromUtf8("ＯＫ"), QString::fromUtf8("キャンセル")}));
  }
}

// ---------------------------------------------------------------------------------------------

TEST(ExportForm, SetupEnablesWhatTheCurrentSheetAllows) {
  TZoExportForm f;
  // The first argument is the current sheet, counted from 1. The flags tell which of the three
  // sheets can be written: the third is off, so target 3 is disabled. The false after them does
  // the same to target 5.
  f.SetupExport(1, {true, true, false}, false, 2);
  EXPECT_TRUE(f.TargetButton(1)->isChecked());
  EXPECT_FALSE(f.TargetButton(3)->isEnabled());
  EXPECT_TRUE(f.TargetButton(4)->isEnabled());
  EXPECT_FALSE(f.TargetButton(5)->isEnabled());  // no row owns a level with data
  EXPECT_TRUE(f.HeaderBox()->isChecked());
  EXPECT_TRUE(f.TreeOrderButton()->isEnabled());
  EXPECT_EQ(f.SelectedTarget(), 1);

  f.ApplyTargetOptions(4);
  EXPECT_EQ(f.SelectedTarget(), 4);
  // Nobody chose level order here; target 4 imposes it and locks the button.
  EXPECT_FALSE(f.LevelOrderButton()->isEnabled());
  EXPECT_EQ(f.Options().LevelOrder, 1);
  // Area counts from 0 while SetupExport counts sheets from 1, so sheet 1 comes back as 0.
  EXPECT_EQ(f.Options().Area, 0);

  f.ApplyTargetOptions(0);
  EXPECT_EQ(f.SelectedTarget(), 0);
  EXPECT_FALSE(f.HeaderBox()->isEnabled());
  EXPECT_FALSE(f.PeriodBox()->isEnabled());
  EXPECT_TRUE(f.HiddenRowsBox()->isEnabled());
  EXPECT_EQ(f.Options().WriteHeader, 0);  // a box that is off does not count
}

TEST(ExportForm, NoLevelSheetDisablesTheCurrentSheetTargets) {
  TZoExportForm f;
  // With 0 there is no current level sheet, so targets 4 and 5 stay off even though the argument
  // that allows target 5 is true, and target 0 is preselected.
  f.SetupExport(0, {true, false, false}, true);
  EXPECT_FALSE(f.TargetButton(4)->isEnabled());
  EXPECT_FALSE(f.TargetButton(5)->isEnabled());
  EXPECT_FALSE(f.TargetButton(2)->isEnabled());
  EXPECT_TRUE(f.TargetButton(0)->isChecked());
  f.ApplyTargetOptions(2);  // a disabled target is not taken
  EXPECT_EQ(f.SelectedTarget(), 0);
}

TEST(ExportForm, OrderMatchingAndThePeriod) {
  TZoExportForm f;
  f.SetupExport(2, {true, true, true}, true);
  QTest::mouseClick(f.TargetButton(5), Qt::LeftButton);
  EXPECT_EQ(f.SelectedTarget(), 5);
  EXPECT_TRUE(f.LevelOrderButton()->isEnabled());
  f.LevelOrderButton()->setChecked(true);
  f.TabButton()->setChecked(true);
  const TExportOptions o = f.Options();
  EXPECT_EQ(o.LevelOrder, 1);
  EXPECT_EQ(o.TabSeparated, 1);
  EXPECT_EQ(o.Area, 1);
  QTest::mouseClick(f.MatchingBox(), Qt::LeftButton);
  EXPECT_FALSE(f.PeriodBox()->isEnabled());
  QTest::mouseClick(f.MatchingBox(), Qt::LeftButton);
  EXPECT_TRUE(f.PeriodBox()->isEnabled());
}

TEST(ExportForm, OkAsksAndYesCloses) {
  // The arguments are the target, the sheet counted from 1 and the level. Target 5 says "3階層以降",
  // that level and what follows it, target 4 names the level alone, and target 1 leaves it out.
  EXPECT_EQ(testsupport::U8(TZoExportForm::ConfirmText(1, 1, 1)), "書類シートの全データをエクスポートします。");
  EXPECT_EQ(testsupport::U8(TZoExportForm::ConfirmText(5, 2, 3)), "参照シートの 3階層以降のデータをエクスポートします。");
  EXPECT_EQ(testsupport::U8(TZoExportForm::ConfirmText(4, 1, 2)), "書類シートの 2階層のデータをエクスポートします。");
  vela::ScriptedMessages messages;
  TZoExportForm f;
  f.SetupExport(1, {true, true, true}, true);
  // Cancel must leave the dialog open, so that the same form can ask again; the second question is
  // then Texts()[1].
  messages.Answer(vela::mrCancel);
  f.OKBtnClick();
  EXPECT_NE(f.result(), QDialog::Accepted);
  messages.Answer(vela::mrYes);
  f.OKBtnClick();
  EXPECT_EQ(f.result(), QDialog::Accepted);
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_EQ(messages.Texts()[1], "書類シートの全データをエクスポートします。\r\n\r\nよろしいですか？");
}

// The shown sheet alone is written level by level: the order buttons show it, the user's own
// order comes back with another target, and the question says such a file is not read back as
// the program's own text.
TEST(ExportForm, TheShownSheetAloneShowsLevelOrderAndSaysItCannotBeImported) {
  const std::string note = "階層順に出力したデータは「Ｖｅｌａ テキストデータ」としてはインポートできません。\r\n"
                           "読み込むときは「その他のテキストデータ」として読み込んでください。";
  struct Case {
    int target;
    bool chooseLevelOrder;
    bool levelShown;
    bool noted;
  };
  // What the buttons show and what gets written can differ: the last case has level order chosen
  // with target 0, so the button stays ticked, but WritesLevelOrder is false and the question
  // carries no note. Target 4 is the reverse, level order without the user choosing it.
  const Case cases[] = {
      {1, false, false, false}, {1, true, true, true}, {4, false, true, true}, {5, false, false, false}, {0, true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    vela::ScriptedMessages messages;
    TZoExportForm f;
    f.SetupExport(1, {true, true, true}, true, 2);
    if (c.chooseLevelOrder) QTest::mouseClick(f.LevelOrderButton(), Qt::LeftButton);
    QTest::mouseClick(f.TargetButton(c.target), Qt::LeftButton);
    EXPECT_EQ(f.LevelOrderButton()->isChecked(), c.levelShown);
    EXPECT_EQ(f.TreeOrderButton()->isChecked(), !c.levelShown);
    EXPECT_EQ(f.WritesLevelOrder(), c.noted);
    messages.Answer(vela::mrYes);
    f.OKBtnClick();
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0].find(note) != std::string::npos, c.noted)
        << messages.Texts()[0];
  }
  TZoExportForm f;
  f.SetupExport(1, {true, true, true}, true, 2);
  QTest::mouseClick(f.TargetButton(4), Qt::LeftButton);
  QTest::mouseClick(f.TargetButton(2), Qt::LeftButton);
  EXPECT_TRUE(f.TreeOrderButton()->isChecked());  // the user's order is back
  EXPECT_EQ(f.Options().LevelOrder, 0);
}

// ---------------------------------------------------------------------------------------------

namespace {

TDBDefRecord Def(int kind, const std::string& name) {
  TDBDefRecord r;
  r.Kind = static_cast<std::int8_t>(kind);
  r.Name = name;
  return r;
}

struct ImportFormTest : ::testing::Test {
  ImportFormTest() {
    mit.Defines().SetRecord(0, Def(ckText, SJ("名称")));
    mit.Defines().SetRecord(1, Def(ckNumber, SJ("数量")));
  }
  // Scans through the form's preview as the command does; the scan's result.
  int Open(const std::string& bytes, TImportOptions& o) {
    testsupport::WriteFile(dir / "IN.CSV", bytes);
    return form.Preview().ScanImportFile(dir / "IN.CSV", o);
  }
  TempDir dir;
  TSheetCtrl mit;
  TZoImportForm form;
  vela::ScriptedMessages messages;
};

}  // namespace

TEST_F(ImportFormTest, AHeaderFillsTheMappingRowAndOkBuildsTheMapping) {
  TImportOptions o;
  o.Format = kImportFormatArea;
  // The first seven columns are the program's own fields and get no place in the mapping row,
  // which starts at the eighth, 数量.
  ASSERT_EQ(Open(SJ("\"Level\",\"Attr\",\"Link\",\"Shift\",\"Mode\",\"Ext1\",\"Ext2\",\"数量\",\"他\",\"名称\"\r\n"
                    "1,2,,,1,,,5,x,\"工事\"\r\n"),
                 o),
            1);
  form.SetupImport(o.Mode, 1, o, dir / "IN.CSV", {&mit, nullptr, nullptr});
  EXPECT_TRUE(form.TargetButton(1)->isChecked());
  EXPECT_FALSE(form.TargetButton(2)->isEnabled());
  EXPECT_FALSE(form.QuoteBox()->isEnabled());
  const std::vector<std::string> row = form.Preview().MappingRow();
  EXPECT_EQ(row[0], SJ("[数量]"));
  EXPECT_EQ(row[1], "");
  EXPECT_EQ(row[2], SJ("[名称]"));
  // Sheet columns count from 1 behind the guide column 0, and MappingRow counts from 0, so column
  // 3 here is row[2].
  EXPECT_EQ(form.Preview().GetCellText(TImportSheet::kFirstPreviewRow, 3), SJ("工事"));
  EXPECT_EQ(form.Preview().LastPreviewRow(), TImportSheet::kFirstPreviewRow);
  messages.Answer(vela::mrYes);
  form.OKBtnClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  // There are 60 entries although only three columns can be mapped in this file. Entry i belongs
  // to mapping column i and holds the field index or -1: 数量 is field 1, 他 matches no field, 名称 is
  // field 0.
  ASSERT_EQ(form.Mapping().size(), 60u);
  EXPECT_EQ(TImportMapping(form.Mapping().begin(), form.Mapping().begin() + 4), (TImportMapping{1, -1, 0, -1}));
  EXPECT_EQ(messages.Texts().back(), "書類シートにデータを追加します。\r\n\r\nよろしいですか？");
}

TEST_F(ImportFormTest, TheTitleSheetShowsItsColumnsAndAnEmptyMappingIsRefused) {
  TImportOptions o;
  o.Format = kImportFormatArea;
  ASSERT_EQ(Open("1,2,,,0,,,a,b\r\n", o), 1);
  form.SetupImport(o.Mode, 1, o, dir / "IN.CSV", {&mit, nullptr, nullptr});
  // Mode is 0 in this file's fifth column, against 1 in the test above, and so the title sheet is
  // ticked.
  EXPECT_TRUE(form.TargetButton(0)->isChecked());
  EXPECT_EQ(form.Preview().MappingRow()[0], "[A]");
  EXPECT_EQ(TZoImportForm::TitleColumnText(27), "[AA]");
  // Changing the target drops the column letters, which do not apply to a sheet with named fields,
  // and OK then finds nothing mapped.
  form.TargetButton(1)->setChecked(true);
  EXPECT_EQ(form.Preview().MappingRow()[0], "");
  form.OKBtnClick();
  EXPECT_NE(form.result(), QDialog::Accepted);
  EXPECT_EQ(messages.Texts().back(), "受入側シートの項目名を指定してください。");
}

TEST_F(ImportFormTest, OtherTextWithABadLevelAsksFirst) {
  TImportOptions o;
  o.Format = kImportFormatOther;
  ASSERT_EQ(Open("0,a\r\nx,b\r\n", o), 1);
  form.SetupImport(1, 1, o, dir / "IN.CSV", {&mit, nullptr, nullptr});
  EXPECT_TRUE(form.QuoteBox()->isEnabled());
  // The level is not a field of the sheet; its marker takes a place in the mapping row and comes
  // out as kImportLevelField.
  form.Preview().EnterCellText(TImportSheet::kMappingRow, 1, SJ("<階層レベル>"), false);
  form.Preview().EnterCellText(TImportSheet::kMappingRow, 2, SJ("[名称]"), false);
  // The x in the second line is no number, so the level warning comes first and No ends the
  // attempt before the usual question.
  messages.Answer(vela::mrNo);
  form.OKBtnClick();
  EXPECT_NE(form.result(), QDialog::Accepted);
  EXPECT_EQ(messages.Texts().back(), "階層レベルに正しくない値が含まれています。\r\n\r\nインポートを実行しますか？");
  // Two answers: one for the level warning, one for the usual confirmation that follows it.
  messages.Answer(vela::mrYes);
  messages.Answer(vela::mrYes);
  form.OKBtnClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(TImportMapping(form.Mapping().begin(), form.Mapping().begin() + 3), (TImportMapping{kImportLevelField, 0, -1}));
  EXPECT_EQ(form.Options().Quote, '"');
}

TEST_F(ImportFormTest, TheMappingRowOffersWhatIsNotTakenAndOnlyItIsEdited) {
  TDBDefRecord total = Def(ckSumNumber, SJ("金額"));
  total.Formula = "=B0*2";
  mit.Defines().SetRecord(3, total);
  TImportOptions o;
  o.Format = kImportFormatOther;
  ASSERT_EQ(Open("a,b,c\r\n", o), 1);
  form.SetupImport(1, 1, o, dir / "IN.CSV", {&mit, nullptr, nullptr});
  TImportSheet& p = form.Preview();
  p.EnterCellText(TImportSheet::kMappingRow, 1, SJ("[数量]"), false);
  p.EnterCellText(TImportSheet::kMappingRow, 3, SJ("[金額]"), false);
  // 数量 and 金額 are taken by columns 1 and 3, so column 2 is offered only the level and the one name
  // left.
  EXPECT_EQ(p.MappingChoices(2), (std::vector<std::string>{SJ("<階層レベル>"), SJ("[名称]")}));
  EXPECT_TRUE(p.CanEditCell(TImportSheet::kMappingRow, 2));
  EXPECT_FALSE(p.CanEditCell(TImportSheet::kFirstPreviewRow, 2));
  TColor font = 0, back = 0;
  p.GetCellColors(TImportSheet::kMappingRow, 3, font, back);
  EXPECT_EQ(back, 0xCFFFFFu);
  p.GetCellColors(TImportSheet::kMappingRow, 1, font, back);
  EXPECT_EQ(back, 0xDFFFDFu);
  ASSERT_TRUE(p.OnGuideText);
  std::uint8_t just = 0;
  EXPECT_EQ(p.OnGuideText(&p, TImportSheet::kFirstPreviewRow + 1, 0, just), "2");
  EXPECT_EQ(just, 18);
  form.TargetButton(0)->setChecked(true);
  EXPECT_FALSE(p.CanEditCell(TImportSheet::kMappingRow, 2));
}

// A name chosen from the mapping cell's drop-down, by the mouse or the arrow keys, is kept
// when the focus moves on, without Enter.
TEST_F(ImportFormTest, ANameChosenFromTheListIsKeptWhenTheFocusLeaves) {
  TImportOptions o;
  o.Format = kImportFormatOther;
  ASSERT_EQ(Open("a,b,c\r\n", o), 1);
  form.SetupImport(1, 1, o, dir / "IN.CSV", {&mit, nullptr, nullptr});
  form.show();
  form.activateWindow();
  // Qt gives keyboard focus only within the active window, and this test hangs on focus leaving
  // the editor.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  TImportSheet& p = form.Preview();
  // gtest's ASSERT macros return void, so a lambda with a result can only EXPECT; the callers
  // assert on the pointer, which is null when no such editor exists.
  const auto openCell = [&](int col) {
    p.setFocus();
    p.SetCurrentCell(col, TImportSheet::kMappingRow, true, true);
    QApplication::processEvents();
    QTest::keyClick(&p, Qt::Key_F2);
    QApplication::processEvents();
    auto* editor = dynamic_cast<TSheetInplaceEdit*>(p.InplaceEditor());
    EXPECT_TRUE(editor && editor->isVisible());
    return editor;
  };
  TSheetInplaceEdit* editor = openCell(1);
  ASSERT_TRUE(editor);
  QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, editor->ButtonRect().center());
  QApplication::processEvents();
  ASSERT_TRUE(editor->ListVisible());
  TInplaceListBox* list = editor->ChoiceList();
  // visualItemRect is in viewport coordinates, so the click goes to the viewport. Item 0 is the
  // level, item 1 is 名称.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(1)).center());
  QApplication::processEvents();
  // No Enter is sent, so leaving the cell has to commit the choice. The box can take the focus
  // because this format enables it.
  form.QuoteBox()->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(p.MappingRow()[0], SJ("[名称]"));

  editor = openCell(2);
  ASSERT_TRUE(editor);
  for (int i = 0; i < 3; ++i) QTest::keyClick(editor, Qt::Key_Down);  // the list, the level, the name
  QApplication::processEvents();
  // 名称 is taken by column 1 now, so the entry after the level is 数量.
  EXPECT_EQ(editor->SjisText(), SJ("[数量]"));
  form.QuoteBox()->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(p.MappingRow()[1], SJ("[数量]"));

  // No level column is mapped, so only the usual question comes and one answer is enough.
  messages.Answer(vela::mrYes);
  // The first push button is OK, in the order that the caption test holds.
  QPushButton* ok = form.findChildren<QPushButton*>().value(0);
  ASSERT_TRUE(ok);
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(TImportMapping(form.Mapping().begin(), form.Mapping().begin() + 3), (TImportMapping{0, 1, -1}));
}
