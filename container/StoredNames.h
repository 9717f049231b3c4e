#pragma once
// Stored names of archive entries ("Sub\PIC.BMP", Shift-JIS) and the UTF-8 paths on disk.
// Names read from an archive are outside input: only plain relative names pass.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The relative path a stored name stands for, or nullopt when the name is not a plain
// relative name: undecodable bytes, "/", NUL, ":", a rooted name, empty, "." or ".."
// components. A folder entry's final "." is allowed and dropped ("." gives an empty path).
std::optional<std::filesystem::path> StoredNameToRelative(std::string_view storedName, bool folderEntry);

// The stored form of a relative path ("Sub/PIC.BMP" -> "Sub\PIC.BMP" in Shift-JIS), or
// nullopt when a component cannot be held in code page 932 or holds "\", ":" or a control
// character (the reader would split or refuse it).
std::optional<std::string> RelativeToStoredName(const std::filesystem::path& relative);

// True when the file system can hold target: no component longer than NAME_MAX bytes and
// the whole path shorter than PATH_MAX.
bool FitsFileSystem(const std::filesystem::path& target);

// True when target, with every symbolic link of its existing part resolved, lies in root
// (or is root itself).
bool LiesInside(const std::filesystem::path& target, const std::filesystem::path& root);

// A path as Shift-JIS text for messages; what code page 932 cannot hold becomes "?".
std::string PathText(const std::filesystem::path& path);
