#pragma once
// Process-wide named mutexes: a lock file named after the mutex in the runtime folder, held
// with flock. The lock disappears with the process that holds it, as a Windows mutex does.
#include <filesystem>
#include <string>
#include <string_view>

namespace vela {

// $XDG_RUNTIME_DIR when it is an existing folder, else a per-user folder under the
// temporary folder (made with mode 0700 when missing).
std::filesystem::path RuntimeFolder();

class TNamedMutex {
 public:
  // folder empty: RuntimeFolder().
  explicit TNamedMutex(std::string name, std::filesystem::path folder = {});
  ~TNamedMutex();
  TNamedMutex(const TNamedMutex&) = delete;
  TNamedMutex& operator=(const TNamedMutex&) = delete;

  // True when another holder (this or another process) holds the mutex now.
  bool Exists() const;
  // Takes the mutex and keeps it until Release or destruction. False when another holder
  // has it (or the lock file cannot be made); taking and testing is one step, so of two
  // copies started together only one gets it.
  bool Create();
  void Release();
  bool Held() const { return fd_ >= 0; }
  const std::filesystem::path& LockFile() const { return lockFile_; }

 private:
  std::filesystem::path lockFile_;
  int fd_ = -1;
};

}  // namespace vela
