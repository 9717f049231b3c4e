#pragma once
// The main window's setup in a test: the file association goes to the test's own data folder
// and the desktop is left alone.
#include "app/CalcMain.h"

#include <QStringList>

#include <filesystem>
#include <utility>

namespace formsetup {

inline TMainFormSetup SetupFor(const std::filesystem::path& program, const std::filesystem::path& dataHome,
                               QStringList args = {}) {
  TMainFormSetup s;
  s.ProgramFile = program;
  s.DataHome = dataHome;
  s.Arguments = std::move(args);
  s.NotifyDesktop = false;
  return s;
}

}  // namespace formsetup
