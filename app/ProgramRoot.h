#pragma once
// What an installation puts beside the program: the help page and the ini file in BIN (the
// program keeps its recent files and dialog folder only when the ini file exists, it never makes
// it) and the default files of MASTER. `make run` lays its program root out with it.
#include <filesystem>
#include <string>

// The program's own help, a page in BIN that the help command opens.
inline constexpr const char* kHelpPageName = "VelaKT3.htm";
// Writes the help page the program carries into programFolder, replacing an older one.
[[nodiscard]] bool InstallHelpPage(const std::filesystem::path& programFolder, std::string* errorText = nullptr);

// Makes what is missing around programFile, and puts the help page beside it (ROOT/BIN/<program>),
// replacing one that differs; the other files that exist stay as they are. False, with the
// reason, when a file cannot be written.
[[nodiscard]] bool LayOutProgramRoot(const std::filesystem::path& programFile, std::string* errorText = nullptr);
