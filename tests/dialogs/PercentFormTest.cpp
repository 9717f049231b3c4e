// The simulation rates dialog: rates in percent both ways, the entry rules and OK's checks.
#include "dialogs/ZoPercentForm.h"

#include <gtest/gtest.h>

#include "foundation/GridCtrl.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"
#include "support/Shots.h"

namespace {

class PercentForm : public ::testing::Test {
 protected:
  PercentForm() {
    rates.AddRate(3, "A", 0.05);
    rates.AddRate(7, vela::SjisFromUtf8("労務費"), 1.2);
    form.LoadRates(rates);
  }
  TGridCtrl pool;
  TPercentList rates;
  vela::ScriptedMessages messages;
  TZoPercentForm form{&pool};
};

TEST_F(PercentForm, RatesGoInTimesAHundredAndComeBackKeepingTheirIds) {
  EXPECT_DOUBLE_EQ(static_cast<double>(form.Sheet().GetCell(1, 2)->Value), 5);
  EXPECT_EQ(form.Sheet().GetCellDisplayText(1, 2), "5.00%");
  EXPECT_EQ(form.Sheet().GetRowId(2), 7);
  EXPECT_FALSE(form.Modified());
  ASSERT_TRUE(form.Sheet().InputCellText(3, 1, "B", true));
  ASSERT_TRUE(form.Sheet().InputCellText(3, 2, "12.5", true));
  form.OKBtnClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  TPercentList back;
  back.SetNextId(rates.NextId());
  form.StoreRates(back);
  ASSERT_EQ(back.GetCount(), 3u);
  EXPECT_EQ(back.GetItem(0)->Id, 3);
  EXPECT_DOUBLE_EQ(back.GetItem(0)->Value, 0.05);
  EXPECT_EQ(back.GetItem(1)->Id, 7);
  EXPECT_EQ(back.GetItem(2)->Id, 8);  // a new row takes the next free id
  EXPECT_DOUBLE_EQ(back.GetItem(2)->Value, 0.125);
  EXPECT_FALSE(form.RateRemoved);
}

TEST_F(PercentForm, EntryRulesAndOkChecks) {
  EXPECT_FALSE(form.Sheet().InputCellText(3, 1, "12", true));   // a number as a name
  EXPECT_FALSE(form.Sheet().InputCellText(3, 2, "abc", true));  // text as a rate
  // The same letter in two cases is a duplicate.
  ASSERT_TRUE(form.Sheet().InputCellText(3, 1, "a", true));
  form.OKBtnClick();
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "掛率名称が重複しています。");
  EXPECT_EQ(form.Sheet().CurrentCell().Top, 3);
  EXPECT_EQ(form.result(), 0);
  // A rate without a name keeps the dialog open; an emptied rate is a removal.
  form.Sheet().ClearCell(3, 1, true, false);
  ASSERT_TRUE(form.Sheet().InputCellText(4, 2, "3", true));
  messages.Clear();
  form.OKBtnClick();
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "掛率名称が入力されていません。");
  form.Sheet().ClearCell(4, 2, true, false);
  form.Sheet().ClearCell(1, 1, true, false);
  form.Sheet().ClearCell(1, 2, true, false);
  messages.Clear();
  form.OKBtnClick();
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_TRUE(form.RateRemoved);
}

TEST_F(PercentForm, ExtendedSimulationAsksBeforeTakingTheChange) {
  form.ExtendedSimulation = true;
  ASSERT_TRUE(form.Sheet().InputCellText(1, 2, "6", true));
  messages.Answer(vela::mrNo);
  form.OKBtnClick();
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].type, vela::mtConfirmation);
  EXPECT_EQ(form.result(), QDialog::Rejected);
  form.show();
  testsupport::SaveShot(form, "percent");
}

}  // namespace
