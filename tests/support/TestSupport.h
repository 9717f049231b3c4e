#pragma once
// Small helpers shared by the test programs.
#include <QtGlobal>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A fresh folder removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / std::string(name); }

 private:
  std::filesystem::path path_;
};

// A UTF-8 literal as the Shift-JIS bytes the system holds.
std::string SJ(std::string_view utf8);
// Shift-JIS bytes back to UTF-8, for readable assertions.
std::string U8(std::string_view sjis);

// Collects the log lines of the Qt logging categories while it lives (and lets none through to
// the console); one at a time.
class CapturedLog {
 public:
  struct TLine {
    QtMsgType Type;
    std::string Category;
    std::string Text;  // UTF-8
  };
  CapturedLog();
  ~CapturedLog();
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;
  const std::vector<TLine>& Lines() const { return lines_; }
  // True when a line of the category at the type holds the text.
  bool Has(std::string_view category, QtMsgType type, std::string_view text) const;

 private:
  static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
  std::vector<TLine> lines_;
  QtMessageHandler previous_ = nullptr;
};

void WriteFile(const std::filesystem::path& path, std::string_view bytes);
std::string ReadFile(const std::filesystem::path& path);
// SQL run on a table file past the table layer: a foreign or tampered file. Throws on failure.
void RunSql(const std::filesystem::path& file, const char* sql);
// count bytes of the file from at made garbage: a damaged file.
void Scribble(const std::filesystem::path& file, std::streamoff at, std::size_t count);

}  // namespace testsupport
