// Named mutexes as locked files.
#include "platform/NamedMutex.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vela {

namespace fs = std::filesystem;

fs::path RuntimeFolder() {
  std::error_code ec;
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg && fs::is_directory(xdg, ec))
    return fs::path(xdg);
  fs::path folder = fs::temp_directory_path(ec) / ("vela-" + std::to_string(::getuid()));
  if (!fs::is_directory(folder, ec)) ::mkdir(folder.c_str(), 0700);
  return folder;
}

namespace {

// Only letters, digits, '-', '_' and '.' reach the file name, so a name cannot leave the folder.
std::string LockFileName(std::string_view name) {
  std::string out;
  for (unsigned char c : name) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '_';
    out += plain ? static_cast<char>(c) : '_';
  }
  return out + ".lock";
}

int OpenLockFile(const fs::path& path) { return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); }

}  // namespace

TNamedMutex::TNamedMutex(std::string name, fs::path folder) {
  if (folder.empty()) folder = RuntimeFolder();
  lockFile_ = folder / LockFileName(name);
}

TNamedMutex::~TNamedMutex() { Release(); }

bool TNamedMutex::Exists() const {
  if (fd_ >= 0) return true;
  int fd = ::open(lockFile_.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;  // never made, or gone
  bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // closing drops the probe's own shared lock
  return held;
}

bool TNamedMutex::Create() {
  if (fd_ >= 0) return true;
  int fd = OpenLockFile(lockFile_);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void TNamedMutex::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // the file stays; only the lock marks the mutex
  fd_ = -1;
}

}  // namespace vela
