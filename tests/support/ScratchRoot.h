#pragma once
// A scratch folder for a whole benchmark or fuzz program: made on first use, removed at exit.
// Messages are answered with their first button, so nothing waits on a window.
#include "platform/MessageService.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

// base: the folder to make it in, the temporary folder unless given.
inline const std::filesystem::path& ScratchRoot(const char* prefix, const char* base = nullptr) {
  namespace fs = std::filesystem;
  static const fs::path root = [prefix, base] {
    std::string tmpl = ((base ? fs::path(base) : fs::temp_directory_path()) / (std::string(prefix) + ".XXXXXX")).string();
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

// A fuzz program's scratch folder lies in memory where the system has one: every input writes
// and syncs files, and a sync to disk would cost more than the input's own work.
inline const std::filesystem::path& FuzzScratchRoot(const char* prefix) {
  static const std::filesystem::path& root = [prefix]() -> const std::filesystem::path& {
    const char* shm = "/dev/shm";
    std::error_code ec;
    if (std::filesystem::is_directory(shm, ec) && ::access(shm, W_OK | X_OK) == 0) return ScratchRoot(prefix, shm);
    return ScratchRoot(prefix);
  }();
  return root;
}

}  // namespace testsupport
