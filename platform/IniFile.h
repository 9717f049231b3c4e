#pragma once
// A reader and writer of the Windows ini syntax: "[section]" lines and "key=value" lines.
// Section and key names compare ignoring the case of single-byte letters; names and values
// are Shift-JIS bytes. Lines the reader does not understand are kept as they stand.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vela {

class TIniFile {
 public:
  // Reads the file when it exists; a missing file gives an empty ini.
  explicit TIniFile(std::filesystem::path path);

  const std::filesystem::path& FileName() const { return path_; }
  bool Exists() const;  // the file exists on disk

  // Parses ini text (replacing what is held).
  void SetText(std::string_view text);
  std::string Text() const;

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def = {}) const;
  // The value as a decimal integer; def when it is missing or not an integer.
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  std::vector<std::string> ReadSection(std::string_view section) const;  // key names

  // Changes are held until UpdateFile writes them. A name or value that the ini syntax
  // cannot hold (a line break, a "=" or leading ";" or "[" in a key, a "]" in a section
  // name) is refused: false, nothing changes. Values read back exactly as written.
  [[nodiscard]] bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  [[nodiscard]] bool WriteInteger(std::string_view section, std::string_view key, int value);
  void DeleteKey(std::string_view section, std::string_view key);
  void EraseSection(std::string_view section);

  // Writes the whole file through the atomic replace; false (errorText set) on failure.
  [[nodiscard]] bool UpdateFile(std::string* errorText = nullptr);

 private:
  struct Line {
    std::string key;    // empty for a line that is no entry
    std::string value;
    std::string raw;    // the line as read, for lines that are no entry
  };
  struct Section {
    std::string name;
    std::vector<Line> lines;
  };
  Section* Find(std::string_view section);
  const Section* Find(std::string_view section) const;
  static bool CanWrite(std::string_view section, std::string_view key, std::string_view value);
  static const Line* FindKey(const Section& s, std::string_view key);

  std::filesystem::path path_;
  std::vector<std::string> preamble_;  // lines before the first section
  std::vector<Section> sections_;
};

}  // namespace vela
