#include "platform/MessageService.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace vela;

namespace {

// Shows the real message box and does to it what `act` does once it is up.
int ShowAndDo(const MessageRequest& r, const std::function<void(QWidget*)>& act) {
  MessageHandler scripted = SetMessageHandler({});
  QTimer timer;
  timer.setInterval(1);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      timer.stop();
      act(box);
    }
  });
  timer.start();
  const int result = RunMessage(r);
  SetMessageHandler(std::move(scripted));
  return result;
}

MessageRequest Overwrite(int closeResult) {
  MessageRequest r{"replace?", mtConfirmation, mbYes | mbYesToAll | mbNo | mbCancel, "", 0, {}};
  r.closeResult = closeResult;
  return r;
}

}  // namespace

TEST(MessageService, ClosingTheWindowAnswersItsCloseResultAndEscStillCancels) {
  auto close = [](QWidget* w) { w->close(); };
  auto esc = [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); };
  EXPECT_EQ(ShowAndDo(Overwrite(mrNo), close), mrNo);
  EXPECT_EQ(ShowAndDo(Overwrite(mrNo), esc), mrCancel);
  // Unset: closing answers what Esc does, as it always did.
  EXPECT_EQ(ShowAndDo(Overwrite(mrNone), close), mrCancel);
  EXPECT_EQ(ShowAndDo({"ok", mtInformation, mbOK, "", 0, {}}, close), mrOk);
}

// A box asked to stand above every window says so to the window manager and takes the focus.
TEST(MessageService, AnOnTopBoxStaysAboveOtherWindows) {
  for (const bool onTop : {false, true}) {
    MessageRequest r{"on top", mtInformation, mbOK, "", 0, {}};
    r.onTop = onTop;
    bool above = !onTop;
    ShowAndDo(r, [&](QWidget* w) {
      above = w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_EQ(above, onTop);
  }
}

TEST(MessageService, ScriptedCloseAnswersTheCloseResult) {
  ScriptedMessages msgs;
  msgs.Answer(ScriptedMessages::Closed);
  msgs.Answer(ScriptedMessages::Closed);
  msgs.Answer(ScriptedMessages::Closed);
  EXPECT_EQ(RunMessage(Overwrite(mrNo)), mrNo);
  EXPECT_EQ(RunMessage(Overwrite(mrNone)), mrCancel);
  EXPECT_EQ(RunMessage({"?", mtConfirmation, mbYes | mbNo, "", 0, {}}), mrNo);
}
