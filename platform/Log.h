#pragma once
// The logging categories of the program, one per folder ("vela.sheet" ...), and the texts that
// a log line of a caught failure needs. A failure that is neither handed up with its reason nor
// rethrown is logged here, so nothing is swallowed without a trace. Debug lines are off unless
// QT_LOGGING_RULES turns them on (e.g. "vela.*.debug=true").
#include <QLoggingCategory>
#include <QString>

#include <string>
#include <string_view>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcFoundation)
Q_DECLARE_LOGGING_CATEGORY(lcControls)
Q_DECLARE_LOGGING_CATEGORY(lcGrid)
Q_DECLARE_LOGGING_CATEGORY(lcSheet)
Q_DECLARE_LOGGING_CATEGORY(lcData)
Q_DECLARE_LOGGING_CATEGORY(lcContainer)
Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace vela {

// Inside a catch block: what() of the exception being handled, or a fixed text for one that
// is no std::exception.
std::string CurrentExceptionText();

// A text for a log line: messages and file names may be UTF-8 (paths) or Shift-JIS (the
// system's own messages); either reads as it should.
QString LogText(std::string_view text);

// Inside a catch block that neither rethrows nor hands the reason up: logs "what: reason" under
// the category. Debug level is for a fallback that is part of normal work.
void LogCaught(const QLoggingCategory& category, std::string_view what, QtMsgType type = QtWarningMsg);

}  // namespace vela
