// The level information dialog: titles and default layouts from the information component,
// the questions of OK, and the reset of a level's settings record.
#include "dialogs/ZoVelaInfoForm.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "controls/IndexComboBox.h"
#include "data/LevelTables.h"
#include "data/VelaInfoCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "platform/Table.h"
#include "support/Shots.h"
#include "support/TestSupport.h"

namespace {

// Tests the level information form against a component filled by the fixture, and separately the
// function that resets a level's settings record in a table. ShowInfo fills the title fields and
// layout combo boxes from the component, and MitLayoutChanged compares one level's choice with it.
// OKBtnClick asks its questions only when a layout differs, and leaves the outcome in the dialog
// result and ResetAttributes. The form is declared last, so it is destroyed before the component
// it shows.
class VelaInfoForm : public ::testing::Test {
 protected:
  VelaInfoForm() {
    info.SetMitTitle(vela::SjisFromUtf8("工事"));
    // The file names as the scan of the work folder gives them: paths, not code page 932.
    info.Layouts().AddItem(4, 1, lkMitLayout, "内訳.VQM");
    info.Layouts().AddItem(6, 1, lkMitLayout, "Café.VQM");
    info.Layouts().AddItem(9, 1, 1, "T.VQT");
    info.SetMitLevelLayout(2, 4);
    form.ShowInfo(&info);
  }
  TVelaInfoCtrl info;
  vela::ScriptedMessages messages;
  TZoVelaInfoForm form;
};

TEST_F(VelaInfoForm, FillsFromTheComponentAndStoresOnlyWhatChanged) {
  EXPECT_EQ(form.MitTreeTitle->text(), QString::fromUtf8("工事"));
  // Levels count from one and the combo boxes from zero, so level 2, set to layout 4 in the
  // fixture, is MitLayout[1].
  EXPECT_EQ(form.MitLayout[1]->SelectedKey(), 4);
  EXPECT_EQ(form.MitLayout[1]->count(), 3);  // （未定） and the two document layouts
  EXPECT_EQ(form.TanLayout[0]->count(), 2);
  EXPECT_EQ(form.MitLayout[1]->itemText(1), QString::fromUtf8("内訳"));
  EXPECT_EQ(form.MitLayout[1]->itemText(2), QString::fromUtf8("Café"));
  EXPECT_FALSE(form.MitLayoutChanged(2, false));
  EXPECT_FALSE(form.MitLayoutChanged(11, false));

  // Only a title changed: no question.
  form.MitTreeTitle->setText("X");
  form.OKBtnClick();
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_EQ(form.result(), QDialog::Accepted);

  // （未定） for level 2 stores -1.
  form.MitLayout[1]->SelectByKey(-1);
  // With true the call also stores the new choice in the component; with false, as above, it only
  // compares.
  EXPECT_TRUE(form.MitLayoutChanged(2, true));
  EXPECT_EQ(info.GetMitLevelLayout(2), -1);
}

TEST_F(VelaInfoForm, ALayoutChangeAsksTwice) {
  // keep answers the first question and confirm the second; a confirm of 0 means that no second
  // question is expected. ResetAttributes follows the first answer, so after No and No it is true
  // although the dialog is rejected: the result has to be looked at first.
  struct Case {
    int keep, confirm;
    int result;
    bool reset;
  } cases[] = {
      {vela::mrYes, vela::mrYes, QDialog::Accepted, false},
      {vela::mrNo, vela::mrYes, QDialog::Accepted, true},
      {vela::mrNo, vela::mrNo, QDialog::Rejected, true},
      {vela::mrCancel, 0, 0, false},
  };
  for (const Case& c : cases) {
    TZoVelaInfoForm f;
    f.ShowInfo(&info);
    // The component has no layout for this level, so choosing key 9 counts as a change and brings
    // up the questions.
    f.TanLayout[0]->SelectByKey(9);
    messages.Clear();
    messages.Answer(c.keep);
    if (c.confirm) messages.Answer(c.confirm);
    f.OKBtnClick();
    EXPECT_EQ(f.result(), c.result) << c.keep;
    EXPECT_EQ(f.ResetAttributes, c.reset) << c.keep;
    EXPECT_EQ(messages.Texts().size(), c.confirm ? 2u : 1u);
  }
  EXPECT_EQ(info.GetTanLevelLayout(1), -1);  // nothing stored by the dialog itself
}

TEST_F(VelaInfoForm, EscapeInAComboBoxCancels) {
  form.show();
  testsupport::SaveShot(form, "velainfo");
  QTest::keyClick(form.MitLayout[3], Qt::Key_Escape);
  EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST(LevelSettingsReset, OnlyALevelWithASettingsRecordIsReset) {
  testsupport::TempDir dir;
  ASSERT_TRUE(CreateSheetTable(dir.Path(), kAreaFiles[arMit].Table));
  vela::TTable t(dir.Path(), kAreaFiles[arMit].Table);
  t.SetIndexName("I_PLINE");
  t.Open();
  auto add = [&](int id, int parent, int line, int idlink) {
    t.Insert();
    t.FieldByName("ID").SetAsInteger(id);
    t.FieldByName("PARENT").SetAsInteger(parent);
    t.FieldByName("LINE").SetAsInteger(line);
    t.FieldByName("IDLINK").SetAsInteger(idlink);
    t.FieldByName("ATTR").SetAsInteger(3);
    t.FieldByName("COUNT").SetAsInteger(1);
    t.FieldByName("UNDO").SetAsInteger(0);
    t.Post();
  };
  // Level 5 gets a record with LINE -9 beside an ordinary row, level 6 only an ordinary row and
  // level 7 nothing. Only the first of these has something to reset.
  add(1, 5, -9, 4);
  add(2, 5, 1, -1);
  add(3, 6, 1, -1);
  EXPECT_TRUE(ResetLevelSettingsRecord(t, 5, true));
  EXPECT_FALSE(ResetLevelSettingsRecord(t, 6, false));
  EXPECT_FALSE(ResetLevelSettingsRecord(t, 7, false));
  // Fields are read from the current record, so the wanted one is located before each check.
  ASSERT_TRUE(t.Locate("ID", {1}));
  EXPECT_EQ(t.FieldByName("IDLINK").AsInteger(), -3);
  EXPECT_EQ(t.FieldByName("ATTR").AsInteger(), 0);
  EXPECT_EQ(t.FieldByName("COUNT").AsInteger(), 0);
  ASSERT_TRUE(t.Locate("ID", {3}));
  EXPECT_EQ(t.FieldByName("ATTR").AsInteger(), 3);
}

}  // namespace
