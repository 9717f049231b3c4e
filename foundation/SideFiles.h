#pragma once
// Side files of the settings components: tagged record files read from memory, and text files
// of one entry per line in the Japanese code page (font and number-format lists, name masters).
// Lines end in CR LF when written; CR, LF and CR LF are all taken when read.
#include "platform/BinStream.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lines of a text; a last line without line end counts, an empty text has no lines.
std::vector<std::string> SplitLines(std::string_view text);

// nullopt when the file cannot be read.
[[nodiscard]] std::optional<std::vector<std::string>> ReadLineFile(const std::filesystem::path& path);

// Writes every line followed by CR LF through the atomic replace; no lines give an empty file.
[[nodiscard]] bool WriteLineFile(const std::filesystem::path& path, const std::vector<std::string>& lines,
                   std::string* errorText = nullptr);

// Adds one line at the end of an existing file through the atomic replace. A last line without
// line end is ended first, so the two entries stay apart.
[[nodiscard]] bool AppendLineToFile(const std::filesystem::path& path, std::string_view line,
                      std::string* errorText = nullptr);

// Hands an existing file to `read` as a stream and gives its result; false (and `read` not
// called) when there is no such file. A file that exists but cannot be read is handed over
// empty, so the reader's rule for a cut file applies.
[[nodiscard]] bool LoadStreamFile(const std::filesystem::path& path, const std::function<bool(vela::TStream&)>& read);

// Writes through the atomic replace; a writer that gives false (it stopped at a write error)
// keeps the old file, and the result is false.
[[nodiscard]] bool SaveCheckedStreamFile(const std::filesystem::path& path,
                                         const std::function<bool(vela::TStream&)>& write,
                                         std::string* errorText = nullptr);
