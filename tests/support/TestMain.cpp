// Test entry: an offscreen QApplication for widget tests, a message handler that records every
// message and a dialog handler that fails on any dialog a test did not script, so no test ever
// waits on a window.
#include "ScriptedDialogs.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The sanitizer build (build-fuzz) stops at the first fault and reports where it came from; leaks
// are reported at exit (LeakSanitizer finds none in Qt's offscreen platform, so nothing is
// suppressed). Options in the environment still win over these.
extern "C" const char* __asan_default_options() { return "halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1"; }
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
#endif
#endif

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  vela::ScriptedMessages silent;
  testsupport::ScriptedDialogs noDialogs;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
