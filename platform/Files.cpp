#include "platform/Files.h"

#include "platform/Sjis.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace vela {

std::optional<fs::path> FindIgnoringCase(const fs::path& folder, std::string_view name) {
  std::error_code ec;
  fs::path exact = folder / fs::path(std::string(name));
  if (fs::exists(exact, ec)) return exact;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (SjisSameText(entry, name)) return it->path();
  }
  return std::nullopt;
}

fs::path NativePath(const fs::path& base, std::string_view systemPath) {
  fs::path out = base;
  std::size_t start = 0;
  while (start <= systemPath.size()) {
    std::size_t sep = systemPath.find_first_of("\\/", start);
    std::string_view part = systemPath.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
    if (!part.empty() && part != ".") {
      if (part == "..") {
        out = out.parent_path();
      } else if (auto found = FindIgnoringCase(out, part)) {
        out = *found;
      } else {
        out /= std::string(part);
      }
    }
    if (sep == std::string_view::npos) break;
    start = sep + 1;
  }
  return out;
}

void ClearFolderFiles(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    if (!it->is_directory(ec2)) fs::remove(it->path(), ec2);
  }
}

bool RemoveFolderIfEmpty(const fs::path& folder) {
  ClearFolderFiles(folder);
  std::error_code ec;
  fs::remove(folder, ec);  // fails, and leaves the folder, while sub-folders remain
  return !fs::exists(folder, ec);
}

namespace {

TFileFaultHook& FaultHook() {
  static TFileFaultHook hook;
  return hook;
}

}  // namespace

TFileFaultHook SetFileFaultHook(TFileFaultHook hook) {
  TFileFaultHook old = std::move(FaultHook());
  FaultHook() = std::move(hook);
  return old;
}

int FileFault(TFileStep step, const fs::path& path) {
  if (!FaultHook()) return 0;
  const int e = FaultHook()(step, path);
  if (e != 0) errno = e;
  return e;
}

namespace {

std::string ErrnoText(const char* what, const fs::path& p) {
  return std::string(what) + " " + p.string() + ": " + std::strerror(errno);
}

bool WriteAll(int fd, const fs::path& path, std::string_view data) {
  if (FileFault(TFileStep::Write, path)) return false;
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool SyncFile(int fd, const fs::path& path) {
  if (FileFault(TFileStep::Sync, path)) return false;
  return ::fsync(fd) == 0;
}

bool RenameOver(const fs::path& from, const fs::path& to) {
  if (FileFault(TFileStep::Rename, to)) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// Keep the old file's permissions where there is one; a new file gets the usual 0644.
void TakeTargetMode(int fd, const fs::path& target) {
  struct stat st;
  mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  ::fchmod(fd, mode);
}

void SyncFolder(const fs::path& folder) {
  int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace

bool AtomicReplace(const fs::path& target, std::string_view content, std::string* errorText) {
  fs::path folder = target.parent_path();
  std::string tmpl = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) {
    if (errorText) *errorText = ErrnoText("cannot create a temporary file for", target);
    return false;
  }
  fs::path tmp = tmpl;
  bool ok = WriteAll(fd, tmp, content) && SyncFile(fd, tmp);
  std::string err = ok ? std::string() : ErrnoText("cannot write", tmp);
  TakeTargetMode(fd, target);
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = ErrnoText("cannot write", tmp);
  }
  if (ok && !RenameOver(tmp, target)) {
    ok = false;
    err = ErrnoText("cannot replace", target);
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    if (errorText) *errorText = err;
    return false;
  }
  SyncFolder(folder);
  return true;
}

std::optional<fs::path> MakeTempFileBeside(const fs::path& target, std::string* errorText) {
  fs::path folder = target.parent_path();
  std::string tmpl = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) {
    if (errorText) *errorText = ErrnoText("cannot create a temporary file for", target);
    return std::nullopt;
  }
  ::close(fd);
  return fs::path(tmpl);
}

bool CommitReplace(const fs::path& written, const fs::path& target, std::string* errorText) {
  std::string err;
  int fd = ::open(written.c_str(), O_RDWR | O_CLOEXEC);
  bool ok = fd >= 0;
  if (!ok) err = ErrnoText("cannot open", written);
  if (ok && !SyncFile(fd, written)) {
    ok = false;
    err = ErrnoText("cannot write", written);
  }
  if (fd >= 0) {
    if (ok) TakeTargetMode(fd, target);
    if (::close(fd) != 0 && ok) {
      ok = false;
      err = ErrnoText("cannot write", written);
    }
  }
  if (ok && !RenameOver(written, target)) {
    ok = false;
    err = ErrnoText("cannot replace", target);
  }
  if (!ok) {
    ::unlink(written.c_str());
    if (errorText) *errorText = err;
    return false;
  }
  SyncFolder(target.parent_path());
  return true;
}

bool AtomicReplaceWith(const fs::path& target, const std::function<void(std::string& out)>& produce,
                       std::string* errorText) {
  std::string content;
  try {
    produce(content);
  } catch (const std::exception& e) {
    if (errorText) *errorText = e.what();
    return false;
  }
  return AtomicReplace(target, content, errorText);
}

std::optional<std::string> ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return data;
}

}  // namespace vela
