// Test entry: an offscreen QApplication for widget tests and a message handler that
// records every message, so no test ever waits on a window.
#include "platform/MessageService.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  vela::ScriptedMessages silent;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
