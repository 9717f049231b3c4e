#pragma once
// File helpers and the shared message box of the grid, sheet and tree.
#include "platform/MessageService.h"

#include <filesystem>
#include <string>

// True when the file is missing, or exists and can be opened for reading.
bool CanOpenFile(const std::filesystem::path& path);
// Deletes every file directly in the folder; sub-folders stay; failures are ignored.
void ClearFolder(const std::filesystem::path& folder);
// ClearFolder, then removes the folder; one that still holds sub-folders stays.
void RemoveFolder(const std::filesystem::path& folder);

// Dialog types 0 warning, 1 error, 2 information, 3 confirmation; buttons a set of
// vela::TMsgDlgBtn; returns 1 OK, 6 Yes, 7 No, 2 Cancel.
int ShowMessageDialog(const std::string& message, int dialogType, unsigned buttons, int helpContext = 0);
// The same with a UTF-8 text: for messages that name a path.
int ShowMessageDialogUtf8(const std::string& message, int dialogType, unsigned buttons);

// Whether two paths name one file: the same device and inode when both exist, else the same
// absolute path with links and dots resolved. Names differing only in case are two files
// unless the file system makes them one.
bool NamesSameFile(const std::filesystem::path& a, const std::filesystem::path& b);
// The path as a full one: absolute, without "." and ".." (its folder resolved where a link
// makes ".." lead elsewhere), its own name kept.
std::filesystem::path FullFilePath(const std::filesystem::path& path);

// Why a file could not be written at `target`, found by looking at what a write there needs:
// its folder, the right to write in it, room on its disk. 0 when nothing is found.
int FindWriteError(const std::filesystem::path& target);
// The user's words for a write's error number (UTF-8); 0 gives the general advice.
std::string WriteErrorText(int errorNumber);
// A message for a file that could not be written (UTF-8): the headline, the file, the reason.
std::string CannotWriteMessage(const std::string& headlineUtf8, const std::filesystem::path& file, int errorNumber);
