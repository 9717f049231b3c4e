// The checked file handle the archive reads and writes through.
#include "container/ArchiveFile.h"

#include "platform/Files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Wraps a POSIX descriptor as a stream that keeps its own position and size and turns failed
// system calls into exceptions. Reads and writes pass pos_ to pread and pwrite, so Seek only
// changes a field. The size is taken once on opening and then follows the writes and truncations
// made through the object. ErrorText reads errno, so it must run before another call can change
// it.
std::string ErrorText(const char* what, const std::filesystem::path& path) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

TArchiveFile::TArchiveFile(const std::filesystem::path& path, Mode mode) : path_(path) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    case Mode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::CreateNoLink: flags |= O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW; break;
  }
  fd_ = ::open(path.c_str(), flags, 0666);
  if (fd_ < 0) {
    if (mode == Mode::Create || mode == Mode::CreateNoLink)
      throw vela::EWriteError(ErrorText("cannot create", path));
    throw vela::EReadError(ErrorText("cannot open", path));
  }
  struct stat st {};
  // A directory can be opened for reading, so the type is checked here. The descriptor is closed
  // by hand because no destructor runs after a constructor throws.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw vela::EReadError("not a regular file " + path.string());
  }
  size_ = st.st_size;
  writable_ = mode != Mode::Read;
}

TArchiveFile::~TArchiveFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t TArchiveFile::ReadSome(void* buf, std::size_t n) {
  std::size_t done = 0;
  auto* p = static_cast<char*>(buf);
  while (done < n) {
    ssize_t r = ::pread(fd_, p + done, n - done, pos_);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw vela::EReadError(ErrorText("cannot read", path_));
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
    pos_ += r;
  }
  // Short reads are continued, so fewer than n bytes means the end of the file.
  return done;
}

void TArchiveFile::WriteBytes(const void* buf, std::size_t n) {
  const auto* p = static_cast<const char*>(buf);
  std::size_t done = 0;
  if (n > 0 && vela::FileFault(vela::TFileStep::Write, path_)) throw vela::EWriteError(ErrorText("cannot write", path_));
  while (done < n) {
    ssize_t r = ::pwrite(fd_, p + done, n - done, pos_);
    if (r < 0 && errno == EINTR) continue;
    // Zero counts as a failure too; otherwise the loop could repeat without progress.
    if (r <= 0) throw vela::EWriteError(ErrorText("cannot write", path_));
    done += static_cast<std::size_t>(r);
    pos_ += r;
  }
  if (pos_ > size_) size_ = pos_;
}

void TArchiveFile::Seek(std::int64_t pos) {
  if (pos < 0 || pos > size_) throw vela::EReadError("seek outside " + path_.string());
  pos_ = pos;
}

void TArchiveFile::Truncate(std::int64_t size) {
  if (::ftruncate(fd_, size) != 0) throw vela::EWriteError(ErrorText("cannot truncate", path_));
  size_ = size;
  if (pos_ > size_) pos_ = size_;
}

void TArchiveFile::SetModified(std::time_t t) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = t;
  times[1].tv_nsec = 0;
  if (::futimens(fd_, times) != 0) throw vela::EWriteError(ErrorText("cannot set the date of", path_));
}

void TArchiveFile::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  // Cleared before the close, so that after a throw the destructor doesn't close the same number
  // again.
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) throw vela::EWriteError(ErrorText("cannot close", path_));
}
