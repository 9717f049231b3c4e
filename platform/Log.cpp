// The logging categories and the texts of a failure's log line.
#include "platform/Log.h"

#include "platform/Sjis.h"

#include <QStringDecoder>

#include <exception>

// Information and above are shown by default; debug lines only when asked for.
Q_LOGGING_CATEGORY(lcPlatform, "vela.platform", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFoundation, "vela.foundation", QtInfoMsg)
Q_LOGGING_CATEGORY(lcControls, "vela.controls", QtInfoMsg)
Q_LOGGING_CATEGORY(lcGrid, "vela.grid", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSheet, "vela.sheet", QtInfoMsg)
Q_LOGGING_CATEGORY(lcData, "vela.data", QtInfoMsg)
Q_LOGGING_CATEGORY(lcContainer, "vela.container", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "vela.app", QtInfoMsg)

namespace vela {

std::string CurrentExceptionText() {
  // Null when no exception is being handled; rethrowing a null pointer is not allowed, hence the
  // early return.
  const std::exception_ptr current = std::current_exception();
  if (!current) return "no exception";
  try {
    // Throwing it again is the way to reach its type. The catch clauses here end that second
    // throw, so the caller's own handling goes on undisturbed.
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an exception of an unknown type";
  }
}

QString LogText(std::string_view text) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  // Storing into a QString runs the decoder, so hasError on the next line has a result to report.
  // Bytes that are not valid UTF-8 are then read as Shift-JIS.
  QString s = utf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  return utf8.hasError() ? SjisToQString(text) : s;
}

void LogCaught(const QLoggingCategory& category, std::string_view what, QtMsgType type) {
  // Leaves before any text is decoded, so a disabled level costs little.
  if (!category.isEnabled(type)) return;
  const QString line = LogText(what) + QStringLiteral(": ") + LogText(CurrentExceptionText());
  const QMessageLogger logger;
  switch (type) {
    case QtDebugMsg: logger.debug(category).noquote() << line; break;
    case QtInfoMsg: logger.info(category).noquote() << line; break;
    case QtWarningMsg: logger.warning(category).noquote() << line; break;
    // A fatal type also lands here and is logged as critical, so logging does not end the program.
    default: logger.critical(category).noquote() << line; break;
  }
}

}  // namespace vela
