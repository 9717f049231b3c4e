#pragma once
// The desktop's file association of the document type: a shared-mime-info type and a desktop
// entry under the user's data folder ($XDG_DATA_HOME, else ~/.local/share). Tests give their
// own data folder, so the real home is never written.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

class QUrl;

namespace vela {

// An icon of the hicolor theme, named by Name and drawn by Svg.
struct TThemeIcon {
  std::string Name;
  std::string Svg;
};

struct TDocumentType {
  std::string MimeType;     // "application/x-vela-document"
  std::string Comment;      // "Vela File"
  std::string Extension;    // ".vlq" (matched ignoring case)
  std::string DesktopName;  // "velakt3" -> applications/velakt3.desktop, mime/packages/velakt3.xml
  TThemeIcon ProgramIcon;   // icons/hicolor/scalable/apps/<Name>.svg; no Name: no icon
  TThemeIcon DocumentIcon;  // icons/hicolor/scalable/mimetypes/<Name>.svg; no Name: no icon
};

class TFileAssociation {
 public:
  // dataHome empty: $XDG_DATA_HOME, else ~/.local/share.
  explicit TFileAssociation(TDocumentType type, std::filesystem::path dataHome = {});

  const std::filesystem::path& DataHome() const { return dataHome_; }
  std::filesystem::path DesktopFile() const;
  std::filesystem::path MimeFile() const;
  std::filesystem::path ProgramIconFile() const;
  std::filesystem::path DocumentIconFile() const;

  // The program named by the desktop entry's Exec line; empty when there is none.
  std::filesystem::path RegisteredProgram() const;
  // The desktop entry names the program icon and both icon files are there.
  bool IconsInstalled() const;
  // Writes the icons, the mime type and the desktop entry that opens the type with the
  // program. False on a write error (what was there stays).
  [[nodiscard]] bool Register(const std::filesystem::path& program, std::string* errorText = nullptr);
  // Asks the desktop databases to pick up the change; false when the tools are missing.
  // Runs the tools with argument lists, never through a shell.
  bool NotifyChanged() const;

 private:
  std::string DesktopEntryValue(std::string_view key) const;

  TDocumentType type_;
  std::filesystem::path dataHome_;
};

// Opens a file or address with the program the desktop associates with it. Tests replace the
// opener to see the address without starting anything; returns the one it replaces.
using TUrlOpener = std::function<bool(const QUrl&)>;
TUrlOpener SetUrlOpener(TUrlOpener opener);
bool OpenUrl(const QUrl& url);

// A desktop entry's Exec argument quoted as the desktop-entry format asks.
std::string QuoteExecArgument(const std::string& utf8);

}  // namespace vela
