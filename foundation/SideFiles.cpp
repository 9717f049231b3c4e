// Side files read from memory: tagged records and code-page text lists.
#include "foundation/SideFiles.h"

#include "foundation/RecordStream.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace {

// vela::ReadWholeFile lets a stream error through for some unreadable entries (a folder).
std::optional<std::string> ReadBytes(const std::filesystem::path& path) {
  try {
    return vela::ReadWholeFile(path);
  } catch (const std::exception&) {
    vela::LogCaught(lcFoundation(), "cannot read " + path.string());
    return std::nullopt;
  }
}

}  // namespace

// Each line end closes the line before it, so two LF in a row give an empty line. A text that
// finishes with a line end gets no extra empty line, because start then equals the size.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // Takes CR LF as one end: in "a\r\nb" the next line starts at index 3, and the result is a and
    // b with nothing between.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::optional<std::vector<std::string>> ReadLineFile(const std::filesystem::path& path) {
  auto data = ReadBytes(path);
  if (!data) return std::nullopt;
  return SplitLines(*data);
}

bool WriteLineFile(const std::filesystem::path& path, const std::vector<std::string>& lines,
                   std::string* errorText) {
  std::string out;
  for (const auto& line : lines) {
    out += line;
    out += "\r\n";
  }
  return vela::AtomicReplace(path, out, errorText);
}

bool AppendLineToFile(const std::filesystem::path& path, std::string_view line, std::string* errorText) {
  auto data = ReadBytes(path);
  if (!data) {
    // Stops here because the replace writes the whole file, and without the old content only the
    // new line would be left.
    if (errorText) *errorText = "cannot read " + path.string();
    return false;
  }
  std::string out = std::move(*data);
  if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += "\r\n";
  out += line;
  out += "\r\n";
  return vela::AtomicReplace(path, out, errorText);
}

bool LoadStreamFile(const std::filesystem::path& path, const std::function<bool(vela::TStream&)>& read) {
  std::error_code ec;
  // A failed existence check also counts as no file.
  if (!std::filesystem::exists(path, ec)) return false;
  vela::TMemoryStream stream(ReadBytes(path).value_or(std::string()));
  return read(stream);
}

bool SaveCheckedStreamFile(const std::filesystem::path& path, const std::function<bool(vela::TStream&)>& write,
                           std::string* errorText) {
  return SaveStreamFile(
      path,
      [&](vela::TStream& s) {
        // Writers such as WriteDefines and WriteEnv catch their own write error and return false.
        // Throwing again stops SaveStreamFile from putting the cut stream in place of the old
        // file.
        if (!write(s)) throw vela::EWriteError("write error");
      },
      errorText);
}
