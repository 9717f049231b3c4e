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
