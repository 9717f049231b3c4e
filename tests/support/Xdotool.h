#pragma once
// xdotool run from a test while the event loop goes on, for the tests that type with real X
// events (scripts/with-x-server).
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace testsupport {

// Runs xdotool with the arguments; true when it ended well within a minute. What it printed
// goes to out when given.
inline bool RunXdotool(const QStringList& args, QString* out = nullptr) {
  QProcess xdotool;
  QEventLoop loop;
  QObject::connect(&xdotool, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&xdotool, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  xdotool.start(QStringLiteral("xdotool"), args);
  if (xdotool.state() != QProcess::NotRunning) loop.exec();
  if (xdotool.state() != QProcess::NotRunning) {
    xdotool.kill();
    xdotool.waitForFinished(5000);
    return false;
  }
  if (out) *out = QString::fromUtf8(xdotool.readAllStandardOutput());
  return xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

}  // namespace testsupport
