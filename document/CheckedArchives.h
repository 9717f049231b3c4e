#pragma once
// Archives this program wrote after every table in them had passed the damage check, known by
// the file they stand in. The list lies in the folder of the work folders. An archive that is
// still the very file written (same device, inode, size, modification and change times: no
// write, copy, rename over it or restore keeps them all) holds those tables byte for byte,
// since every block it gives is checked against its check value, so they are not checked
// again when it is opened. Any other archive's tables are checked as they are opened.
#include <filesystem>
#include <string>
#include <vector>

// Records `archive`, as it stands now, in the list of `listFolder`. The list is a hint: when
// it cannot be written, the tables are only checked again at the next open.
void NoteCheckedArchive(const std::filesystem::path& listFolder, const std::filesystem::path& archive);
bool IsCheckedArchive(const std::filesystem::path& listFolder, const std::filesystem::path& archive);

// Whether every table file of the work folder that a document archive takes passes the damage
// check (known sound files pass without it). damaged gets the names of those that fail.
bool WorkFolderTablesSound(const std::filesystem::path& workFolder, std::vector<std::string>* damaged = nullptr);
