// The desktop's file association of the document type.
#include "platform/FileAssociation.h"

#include "platform/Files.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <cstdlib>
#include <sstream>

namespace vela {

namespace fs = std::filesystem;

namespace {

// An empty or relative XDG_DATA_HOME is passed over and HOME is tried next. With neither usable
// the path is empty, which Register answers with an error.
fs::path DefaultDataHome() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "share";
  return {};
}

// The apostrophe is left alone because Register puts its attribute values in double quotes.
std::string XmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Undoes QuoteExecArgument for the first argument of an Exec line.
std::string FirstExecArgument(const std::string& line) {
  std::string out;
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i < line.size() && line[i] == '"') {
    for (++i; i < line.size() && line[i] != '"'; ++i) {
      // Skips the backslash, or the first of two percent signs, and takes the next character as it
      // is: "a\$b%%c" gives a$b%c. A single percent sign stays.
      if ((line[i] == '\\' || (line[i] == '%' && i + 1 < line.size() && line[i + 1] == '%')) &&
          i + 1 < line.size())
        ++i;
      out += line[i];
    }
    return out;
  }
  // An unquoted argument ends at the first blank, and no escapes are undone in it.
  for (; i < line.size() && line[i] != ' '; ++i) out += line[i];
  return out;
}

TUrlOpener& Opener() {
  static TUrlOpener opener;
  return opener;
}

}  // namespace

std::string QuoteExecArgument(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    // Inside double quotes these four characters need a backslash: /opt/a$b/50% becomes
    // "/opt/a\$b/50%%".
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';  // a literal percent is doubled in an Exec line
    out += c;
  }
  return out + "\"";
}

// The environment is read only here, so a later change to it does not move an existing object's
// files.
TFileAssociation::TFileAssociation(TDocumentType type, fs::path dataHome)
    : type_(std::move(type)), dataHome_(dataHome.empty() ? DefaultDataHome() : std::move(dataHome)) {}

fs::path TFileAssociation::DesktopFile() const {
  return dataHome_ / "applications" / (type_.DesktopName + ".desktop");
}

fs::path TFileAssociation::MimeFile() const {
  return dataHome_ / "mime" / "packages" / (type_.DesktopName + ".xml");
}

fs::path TFileAssociation::ProgramIconFile() const {
  return dataHome_ / "icons" / "hicolor" / "scalable" / "apps" / (type_.ProgramIcon.Name + ".svg");
}

fs::path TFileAssociation::DocumentIconFile() const {
  return dataHome_ / "icons" / "hicolor" / "scalable" / "mimetypes" / (type_.DocumentIcon.Name + ".svg");
}

// Reads the file afresh on each call, and the first matching line wins. A missing file, a missing
// key and an empty value all give an empty string.
std::string TFileAssociation::DesktopEntryValue(std::string_view key) const {
  auto text = ReadWholeFile(DesktopFile());
  if (!text) return {};
  // With the equals sign in the prefix, "Name" does not match a line such as "Name[ja]=".
  const std::string prefix = std::string(key) + "=";
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  }
  return {};
}

fs::path TFileAssociation::RegisteredProgram() const {
  const std::string exec = DesktopEntryValue("Exec");
  return exec.empty() ? fs::path() : fs::path(FirstExecArgument(exec));
}

bool TFileAssociation::IconsInstalled() const {
  std::error_code ec;
  auto installed = [&](const TThemeIcon& icon, const fs::path& file) {
    return icon.Name.empty() || fs::is_regular_file(file, ec);
  };
  // Without a program icon name the entry must have no Icon value, in keeping with Register, which
  // then leaves that line out.
  return DesktopEntryValue("Icon") == type_.ProgramIcon.Name && installed(type_.ProgramIcon, ProgramIconFile()) &&
         installed(type_.DocumentIcon, DocumentIconFile());
}

// Icons go first, then the mime type, and the desktop entry last, so the entry appears only after
// what it refers to. The first failed write ends the work.
bool TFileAssociation::Register(const fs::path& program, std::string* errorText) {
  if (dataHome_.empty()) {
    if (errorText) *errorText = "no data folder";
    return false;
  }
  std::error_code ec;
  fs::create_directories(DesktopFile().parent_path(), ec);
  fs::create_directories(MimeFile().parent_path(), ec);
  for (const auto& [icon, file] : {std::pair{&type_.ProgramIcon, ProgramIconFile()},
                                   std::pair{&type_.DocumentIcon, DocumentIconFile()}}) {
    if (icon->Name.empty()) continue;
    fs::create_directories(file.parent_path(), ec);
    if (!AtomicReplace(file, icon->Svg, errorText)) return false;
  }
  auto iconLine = [](const std::string& prefix, const TThemeIcon& icon, const std::string& suffix) {
    return icon.Name.empty() ? std::string() : prefix + icon.Name + suffix;
  };
  // ".vlq" gives the pattern "*.vlq".
  std::string glob = "*" + type_.Extension;
  std::string mime =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" + XmlEscape(type_.MimeType) + "\">\n"
      "    <comment>" + XmlEscape(type_.Comment) + "</comment>\n"
      "    <glob pattern=\"" + XmlEscape(glob) + "\" case-sensitive=\"false\"/>\n" +
      iconLine("    <icon name=\"", type_.DocumentIcon, "\"/>\n") +
      "  </mime-type>\n"
      "</mime-info>\n";
  // The path is made absolute because the entry is later started from some other working
  // directory.
  std::string exec = QuoteExecArgument(fs::absolute(program, ec).string());
  // The %f stands outside the quoted program, so its percent sign is not doubled and the launcher
  // puts the opened file there. NoDisplay keeps the entry out of menus while the association still
  // works.
  std::string desktop =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=" + type_.Comment + "\n"
      "Exec=" + exec + " %f\n" +
      iconLine("Icon=", type_.ProgramIcon, "\n") +
      "MimeType=" + type_.MimeType + ";\n"
      "NoDisplay=true\n";
  return AtomicReplace(MimeFile(), mime, errorText) && AtomicReplace(DesktopFile(), desktop, errorText);
}

// True means that both tools were found, not that they succeeded: they run detached and nobody
// waits for them. If one is missing, the other is still started.
bool TFileAssociation::NotifyChanged() const {
  bool ok = true;
  const QString mimeDb = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
  if (mimeDb.isEmpty()) ok = false;
  else QProcess::startDetached(mimeDb, {QString::fromStdString((dataHome_ / "mime").string())});
  const QString desktopDb = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
  if (desktopDb.isEmpty()) ok = false;
  else QProcess::startDetached(desktopDb, {QString::fromStdString((dataHome_ / "applications").string())});
  return ok;
}

TUrlOpener SetUrlOpener(TUrlOpener opener) {
  // A moved-from std::function has an unspecified state, so the new opener must be assigned before
  // anything calls Opener() again.
  TUrlOpener old = std::move(Opener());
  Opener() = std::move(opener);
  return old;
}

bool OpenUrl(const QUrl& url) {
  // An empty opener, the initial state, falls through to the desktop.
  if (Opener()) return Opener()(url);
  return QDesktopServices::openUrl(url);
}

}  // namespace vela
