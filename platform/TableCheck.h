#pragma once
// The damage check of table files, and the files known to be sound without it.
//
// A table file is known sound while it stands as it stood when it passed the check, or when it
// came unchanged out of an archive this program wrote after checking its tables: its device,
// inode, size, modification and change times and SQLite's own change counter are all the same.
// Any write changes one of them, so a change after the note brings the check back.
#include <filesystem>
#include <string>

namespace vela {

// The key a table file is known by within the process: its canonical path.
std::string TableFileKey(const std::filesystem::path& file);

bool IsKnownSoundTable(const std::filesystem::path& file);
// Notes the file, as it stands now, as sound.
void NoteSoundTable(const std::filesystem::path& file);
// Whether a read or write in this process found the file damaged (ETableDamaged) since it was
// last noted sound.
bool IsFoundDamagedTable(const std::filesystem::path& file);

// The damage check (SQLite's quick_check) on a connection of its own, unless the file is known
// sound; a file that passes becomes known sound. False with errorText when it is damaged or
// cannot be read.
bool CheckTableFile(const std::filesystem::path& file, std::string* errorText = nullptr);

}  // namespace vela
