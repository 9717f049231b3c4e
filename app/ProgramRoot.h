#pragma once
// What an installation puts beside the program: the ini file in BIN (the program keeps its
// recent files and dialog folder only when the ini file exists, it never makes it) and the
// default files of MASTER. `make run` lays its program root out with it.
#include <filesystem>
#include <string>

// Makes what is missing around programFile (ROOT/BIN/<program>); files that exist stay as they
// are. False, with the reason, when a file cannot be written.
[[nodiscard]] bool LayOutProgramRoot(const std::filesystem::path& programFile, std::string* errorText = nullptr);
