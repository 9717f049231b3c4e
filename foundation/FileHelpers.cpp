#include "foundation/FileHelpers.h"

#include "platform/Files.h"

#include <cstdio>

bool CanOpenFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return true;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

void ClearFolder(const std::filesystem::path& folder) { vela::ClearFolderFiles(folder); }

void RemoveFolder(const std::filesystem::path& folder) { vela::RemoveFolderIfEmpty(folder); }

namespace {

int RunMessageText(const std::string& message, bool utf8, int dialogType, unsigned buttons, int helpContext) {
  vela::MessageRequest r;
  r.text = message;
  r.utf8 = utf8;
  r.type = dialogType;
  r.buttons = buttons;
  r.helpContext = helpContext;
  return vela::RunMessage(r);
}

}  // namespace

int ShowMessageDialog(const std::string& message, int dialogType, unsigned buttons, int helpContext) {
  return RunMessageText(message, false, dialogType, buttons, helpContext);
}

int ShowMessageDialogUtf8(const std::string& message, int dialogType, unsigned buttons) {
  return RunMessageText(message, true, dialogType, buttons, 0);
}
