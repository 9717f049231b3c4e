// The ini file and folders of the program root, found beside the program.
#include "app/ProgramRoot.h"

#include "app/CalcMain.h"
#include "foundation/SystemCtrl.h"
#include "platform/Files.h"

#include <QFile>

namespace fs = std::filesystem;

namespace {

// Makes the program folder and MASTER around a program file and adds the files that are absent,
// taking a symbolic link as present even when its target is gone. The folders come first because
// the later writes go into them. The first failure ends the run with its reason in errorText, and
// what was made before it stays in place.
bool Missing(const fs::path& p) {
  std::error_code ec;
  return !fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

bool InstallHelpPage(const fs::path& programFolder, std::string* errorText) {
  QFile page(QStringLiteral(":/help/VelaKT3.htm"));
  if (!page.open(QIODevice::ReadOnly)) {
    if (errorText) *errorText = "the program carries no help page";
    return false;
  }
  const QByteArray text = page.readAll();
  const fs::path target = programFolder / kHelpPageName;
  QFile installed(QString::fromStdString(target.string()));
  // A copy with the same bytes is left unwritten; one that is absent, unreadable or different is
  // replaced as a whole.
  if (installed.open(QIODevice::ReadOnly) && installed.readAll() == text) return true;
  return vela::AtomicReplace(target, std::string_view(text.constData(), static_cast<std::size_t>(text.size())), errorText);
}

bool LayOutProgramRoot(const fs::path& programFile, std::string* errorText) {
  const TProgramPaths paths = ProgramPathsFor(programFile);
  std::error_code ec;
  for (const fs::path& folder : {paths.ProgramFolder, vela::NativePath(paths.RootPath, "MASTER")}) {
    // create_directories also returns false for a folder that exists already, so only a set ec is
    // a failure.
    if (!fs::create_directories(folder, ec) && ec) {
      if (errorText) *errorText = folder.string() + ": " + ec.message();
      return false;
    }
  }
  if (Missing(paths.IniFile) && !vela::AtomicReplace(paths.IniFile, "", errorText)) return false;
  if (!InstallHelpPage(paths.ProgramFolder, errorText)) return false;

  // The defaults the program would take without the files, written as it writes them.
  TSystemCtrl settings;
  // SaveNameMaster is given the kind but no path, so the root must be set before it.
  settings.SetRootFolder(paths.RootPath);
  const fs::path env = vela::NativePath(paths.RootPath, "MASTER\\SYSENV.VQV");
  if (Missing(env) && !settings.SaveEnvFile(env, errorText)) return false;
  for (int kind = 0; kind < 255; ++kind) {  // column kinds; those with a name master
    const std::string file = TSystemCtrl::NameMasterFile(kind);
    if (file.empty()) continue;
    if (Missing(vela::NativePath(paths.RootPath, "MASTER\\" + file)) && !settings.SaveNameMaster(kind, {}, errorText))
      return false;
  }
  return true;
}
