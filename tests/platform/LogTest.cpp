// The logging helpers: what a caught failure's log line says, and which lines are on by default.
#include "platform/Log.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using testsupport::CapturedLog;
using testsupport::SJ;

TEST(Log, CurrentExceptionTextNamesWhatIsBeingHandled) {
  // Outside a handler there is no current exception, and the call must still return a text.
  EXPECT_EQ(vela::CurrentExceptionText(), "no exception");
  try {
    throw std::runtime_error("disk full");
  } catch (...) {
    EXPECT_EQ(vela::CurrentExceptionText(), "disk full");
  }
  try {
    throw 42;
  } catch (...) {
    EXPECT_EQ(vela::CurrentExceptionText(), "an exception of an unknown type");
  }
}

// The same function takes both encodings without being told which one it gets.
TEST(Log, TextsReadAsUtf8OrShiftJis) {
  EXPECT_EQ(vela::LogText("/tmp/見積.VQT"), QString::fromUtf8("/tmp/見積.VQT"));
  EXPECT_EQ(vela::LogText(SJ("ファイルを開けません")), QString::fromUtf8("ファイルを開けません"));
}

TEST(Log, CaughtFailuresAreWarningsAndFallbacksStayQuiet) {
  CapturedLog log;
  try {
    throw std::runtime_error(SJ("読めません"));
  } catch (const std::exception&) {
    // The exception is not passed on, yet its text ends up in the line, so the call has to stand
    // inside the handler.
    vela::LogCaught(lcSheet(), "sheet stream not read");
    // This debug line must not be captured, which is why exactly one line is expected below.
    vela::LogCaught(lcSheet(), "cell shown unformatted", QtDebugMsg);
  }
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Has("vela.sheet", QtWarningMsg, "sheet stream not read: 読めません"));
}
