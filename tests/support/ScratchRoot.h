#pragma once
// A scratch folder for a whole benchmark or fuzz program: made on first use, removed at exit.
// Messages are answered with their first button, so nothing waits on a window.
#include "platform/MessageService.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

inline const std::filesystem::path& ScratchRoot(const char* prefix) {
  namespace fs = std::filesystem;
  static const fs::path root = [prefix] {
    std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + ".XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) std::abort();
    vela::SetMessageHandler([](const vela::MessageRequest& r) { return vela::FirstButtonResult(r.buttons); });
    return fs::path(tmpl);
  }();
  // Registered after root is made, so it runs before root goes.
  static const bool cleanup = [] {
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(root, ec);
    });
    return true;
  }();
  (void)cleanup;
  return root;
}

}  // namespace testsupport
