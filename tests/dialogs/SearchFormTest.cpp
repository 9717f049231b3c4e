// The find and replace dialog: its settings, the replace layout, and the callback's answers.
#include "dialogs/ZoSearchForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>
#include <QLineEdit>
#include <QPushButton>

#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "support/Shots.h"

namespace {

struct Calls {
  std::vector<int> actions;
  std::vector<int> answers;
  TZoSearchForm::TCallback Callback() {
    return [this](TZoSearchForm&, const TSearchInfo&, int action) {
      actions.push_back(action);
      const int a = answers.empty() ? TZoSearchForm::srShown : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return a;
    };
  }
};

TEST(SearchForm, SettingsComeBackAndEveryStepStoresThem) {
  TSearchInfo info;
  info.SearchText = vela::SjisFromUtf8("鉄筋");
  info.Scope = 2;
  info.Columns = 1;  // no column list this time: back to 全て
  info.WholeCell = true;
  vela::ScriptedMessages messages;
  Calls calls;
  TZoSearchForm form(info);
  form.ShownOwner = [](int area) { return area == 0 ? 12 : -1; };
  form.StartSearch(0, 0, calls.Callback());
  EXPECT_EQ(form.CharSrcEdit->text(), QString::fromUtf8("鉄筋"));
  EXPECT_EQ(form.CharColumnsBox->currentIndex(), 0);
  EXPECT_EQ(form.StartOwner, 12);

  form.CharSrcEdit->setText("");
  form.FindNextClick();
  EXPECT_TRUE(calls.actions.empty());  // refused with a beep
  form.CharSrcEdit->setText(QString::fromUtf8("型枠"));
  calls.answers = {TZoSearchForm::srShown, TZoSearchForm::srNothing};
  form.FindNextClick();
  form.FindNextClick();
  EXPECT_EQ(calls.actions, (std::vector<int>{0, 0}));
  EXPECT_EQ(info.SearchText, vela::SjisFromUtf8("型枠"));
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "ドキュメントの検索が終わりました。");
  EXPECT_TRUE(form.Searched);

  // 選択列のみ without columns is refused.
  form.CharColumnsBox->setCurrentIndex(1);
  form.FindNextClick();
  EXPECT_EQ(calls.actions.size(), 2u);
  EXPECT_EQ(form.CharColumnsBox->currentIndex(), 0);
}

TEST(SearchForm, TheFirstReplaceOfTheFindDialogOnlyTurnsItIntoTheReplaceDialog) {
  TSearchInfo info;
  info.SearchText = "a";
  vela::ScriptedMessages messages;
  Calls calls;
  TZoSearchForm form(info);
  form.StartSearch(0, 0, calls.Callback());
  EXPECT_FALSE(form.ReplaceAllBtn->isEnabled());
  form.ReplaceClick();
  EXPECT_TRUE(calls.actions.empty());
  EXPECT_TRUE(form.ReplaceModeOn);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("置換"));
  EXPECT_TRUE(form.ReplaceAllBtn->isEnabled());
  form.CharDesEdit->setText("b");
  form.ReplaceClick();
  calls.answers = {TZoSearchForm::srShown};
  form.ReplaceAllClick();
  EXPECT_EQ(calls.actions, (std::vector<int>{1, 2}));
  EXPECT_EQ(info.ReplaceMode, 1);
  EXPECT_EQ(info.ReplaceText, "b");
  EXPECT_EQ(messages.Texts().size(), 1u);  // replace-all always reports the end
  // A close answer closes the dialog.
  calls.answers = {TZoSearchForm::srClose};
  form.FindNextClick();
  EXPECT_EQ(form.result(), QDialog::Rejected);
  form.show();
  testsupport::SaveShot(form, "replace");
}

// The dialog opens in the bottom right corner of the work area, above the status bar of the
// window it belongs to, and wholly on the screen.
TEST(SearchForm, OpensInTheBottomRightCornerOfTheWorkArea) {
  QMainWindow main;
  main.statusBar()->show();
  main.resize(640, 480);
  main.show();
  const int lift = main.statusBar()->height();
  ASSERT_GT(lift, 0);
  TSearchInfo info;
  TZoSearchForm form(info, &main);
  form.StartSearch(0, 0, Calls().Callback());
  form.show();
  QApplication::processEvents();
  const QRect area = form.screen()->availableGeometry();
  const QRect frame = form.frameGeometry();
  EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
  EXPECT_EQ(frame.right(), area.right());
  EXPECT_EQ(frame.bottom(), area.bottom() - lift);
}

}  // namespace
