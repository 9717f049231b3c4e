// File-system helpers, backslash paths and the atomic replace.
#include "platform/Files.h"

#include "platform/Sjis.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vela {

// Finds files by backslash path ignoring letter case, clears folders, and replaces files through a
// temporary file that is renamed over the target. AtomicReplace runs the whole path itself;
// MakeTempFileBeside and CommitReplace split it in two for a caller that fills the file on its
// own. The flock taken on a new temporary file is what RemoveStaleTempFiles tests to tell a
// working writer's file from a leftover. TUnsyncedReplaces sets thread-local state that
// AtomicReplace reads, and FileFault can make the write, sync and rename steps fail with a chosen
// errno.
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

// Resolves one part at a time against the folder found so far, so "master\a.txt" goes on inside
// "Master" when that is what the disk holds. Once a part is missing, the parts after it are
// normally appended as written too.
fs::path NativePath(const fs::path& base, std::string_view systemPath) {
  fs::path out = base;
  std::size_t start = 0;
  // The bound includes the size itself: after a trailing separator start equals the size, and the
  // empty last part is skipped below. An empty systemPath gives base back.
  while (start <= systemPath.size()) {
    std::size_t sep = systemPath.find_first_of("\\/", start);
    std::string_view part = systemPath.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
    // Leading and doubled separators give empty parts, so a leading backslash still means below
    // base.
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

// The result has one path per name, in the order of names. Exact names are settled by an existence
// test each; the folder is listed only for the rest.
std::vector<fs::path> NativePaths(const fs::path& folder, const std::vector<std::string_view>& names) {
  std::vector<fs::path> out;
  std::vector<std::size_t> missing;
  std::error_code ec;
  for (std::string_view name : names) {
    out.push_back(folder / fs::path(std::string(name)));
    if (!fs::exists(out.back(), ec)) missing.push_back(out.size() - 1);
  }
  if (missing.empty()) return out;
  // A name that no entry matches keeps the path as written, which was stored in out above.
  std::vector<bool> found(names.size(), false);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    for (std::size_t i : missing)
      if (!found[i] && SjisSameText(entry, names[i])) {
        out[i] = it->path();  // the first entry that matches, as a search of its own finds it
        found[i] = true;
      }
  }
  return out;
}

void ClearFolderFiles(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // A separate error code, because the loop stops on ec: one file that cannot be removed must
    // not end the listing.
    std::error_code ec2;
    // is_directory follows links, so a link to a folder is kept like a folder.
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

// One hook for the whole process, built on first use.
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
  // The callers build their message from errno, so a provoked failure has to leave it set as a
  // failed system call would.
  if (e != 0) errno = e;
  return e;
}

namespace {

// Reads errno, so it has to be called before anything else can change it.
std::string ErrnoText(const char* what, const fs::path& p) {
  return std::string(what) + " " + p.string() + ": " + std::strerror(errno);
}

bool WriteAll(int fd, const fs::path& path, std::string_view data) {
  // Asked once for the whole content, not for each chunk written below.
  if (FileFault(TFileStep::Write, path)) return false;
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    // write may take fewer bytes than asked; the loop goes on from where it stopped.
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

// "." + target's name + ".XXXXXX", beside target.
std::string TempTemplate(const fs::path& target) {
  // The same folder keeps the later rename within one file system. For "data/A.TXT" this gives
  // "data/.A.TXT.XXXXXX".
  return (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
}

// mkstemp's six letters and digits after the prefix, nothing else.
bool IsTempNameOf(const std::string& name, const std::string& prefix) {
  // The exact length matters: with prefix ".A.TXT." the name ".A.TXT.x1Y2z3" matches, one with a
  // seventh letter does not.
  if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// mkstemp with the file locked at once. A sweep that took the lock in the moment between has
// unlinked the new file: then another name is made.
int MakeLockedTemp(std::string& tmpl) {
  // mkostemp overwrites the X's in tmpl, so each attempt starts from this copy. On success tmpl
  // holds the name of the file made.
  const std::string pattern = tmpl;
  for (int attempt = 0; attempt < 8; ++attempt) {
    tmpl = pattern;
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat held, named;
    // The name must still lead to the locked file. Inode and device are compared because the name
    // may be gone, or belong to another file, by the time the lock is granted.
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 && ::lstat(tmpl.c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev)
      return fd;
    ::close(fd);
  }
  // Here the attempts have run out; errno is set because the callers turn it into their message.
  errno = EEXIST;
  return -1;
}

bool RenameOver(const fs::path& from, const fs::path& to) {
  if (FileFault(TFileStep::Rename, to)) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// Keep the old file's permissions where there is one; a new file gets the usual 0644.
void TakeTargetMode(int fd, const fs::path& target) {
  struct stat st;
  // mkostemp makes files readable and writable by the owner alone, so without this a replaced file
  // would lose its wider permissions. The mask also keeps the set-id and sticky bits.
  mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  ::fchmod(fd, mode);
}

void SyncFolder(const fs::path& folder) {
  // A bare file name has an empty parent path, which stands for the current folder.
  int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

// The innermost TUnsyncedReplaces of this thread and its folder; both are null outside such a
// scope.
thread_local const TUnsyncedReplaces* tUnsynced = nullptr;
thread_local const fs::path* tUnsyncedFolder = nullptr;

bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // Equal text needs no disk access; equivalent catches two spellings of one folder. If it fails
  // the answer is false, and AtomicReplace then syncs.
  return a == b || fs::equivalent(a, b, ec);
}

// Whether path is a regular file (not a link) holding exactly content.
bool HoldsAlready(const fs::path& path, std::string_view content) {
  // O_NOFOLLOW refuses a link, and O_NONBLOCK keeps the open from waiting on a pipe.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  // Comparing the size first spares reading a file that cannot be equal.
  bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) == content.size();
  if (same) {
    std::string held(content.size(), '\0');
    std::size_t got = 0;
    while (got < held.size()) {
      const ssize_t n = ::read(fd, held.data() + got, held.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    same = got == held.size() && held == content;
  }
  ::close(fd);
  return same;
}

}  // namespace

// Scopes nest: outer_ keeps the previous one for the destructor to restore, so they must end in
// reverse order on the thread that made them.
TUnsyncedReplaces::TUnsyncedReplaces(fs::path folder) : folder_(std::move(folder)), outer_(tUnsynced) {
  tUnsynced = this;
  tUnsyncedFolder = &folder_;
}

TUnsyncedReplaces::~TUnsyncedReplaces() {
  tUnsynced = outer_;
  tUnsyncedFolder = outer_ ? &outer_->folder_ : nullptr;
}

bool AtomicReplace(const fs::path& target, std::string_view content, std::string* errorText) {
  fs::path folder = target.parent_path();
  // Syncs are skipped only when the innermost scope names the target's own folder; a file in a
  // sub-folder of it is still synced.
  const bool sync = !tUnsyncedFolder || !SameFolder(folder, *tUnsyncedFolder);
  // A side file saved again unchanged stays as it is: a new file and a rename for the same
  // bytes would only cost the save.
  if (!sync && HoldsAlready(target, content)) return true;
  std::string tmpl = TempTemplate(target);
  int fd = MakeLockedTemp(tmpl);
  if (fd < 0) {
    if (errorText) *errorText = ErrnoText("cannot create a temporary file for", target);
    return false;
  }
  fs::path tmp = tmpl;
  bool ok = WriteAll(fd, tmp, content) && (!sync || SyncFile(fd, tmp));
  // Taken at once, since the mode change and the close below may alter errno.
  std::string err = ok ? std::string() : ErrnoText("cannot write", tmp);
  TakeTargetMode(fd, target);
  // close can report a late write error, so it counts as a failed write. An earlier error keeps
  // its own message.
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
  if (sync) SyncFolder(folder);
  return true;
}

TFileLock& TFileLock::operator=(TFileLock&& o) noexcept {
  if (this != &o) {
    Release();
    fd_ = o.fd_;
    // The source must forget the descriptor, or its destructor would close it and end the lock.
    o.fd_ = -1;
  }
  return *this;
}

void TFileLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // the flock goes with the last descriptor
  fd_ = -1;
}

bool RenameReplace(const fs::path& from, const fs::path& to, std::string* errorText) {
  if (RenameOver(from, to)) return true;
  if (errorText) *errorText = ErrnoText("cannot replace", to);
  return false;
}

void SyncFolderEntries(const fs::path& folder) { SyncFolder(folder); }

std::optional<fs::path> MakeTempFileBeside(const fs::path& target, std::string* errorText, TFileLock* hold) {
  std::string tmpl = TempTemplate(target);
  int fd = MakeLockedTemp(tmpl);
  if (fd < 0) {
    if (errorText) *errorText = ErrnoText("cannot create a temporary file for", target);
    return std::nullopt;
  }
  // Assigning releases a lock that hold already had. Without hold, closing the descriptor gives up
  // the lock and leaves the empty file in place.
  if (hold)
    *hold = TFileLock(fd);
  else
    ::close(fd);
  return fs::path(tmpl);
}

int RemoveStaleTempFiles(const fs::path& target) {
  // Must match the fixed part of TempTemplate.
  const std::string prefix = "." + target.filename().string() + ".";
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!IsTempNameOf(name, prefix)) continue;
    std::error_code kindError;
    // is_regular_file follows links, so links are ruled out by a test of their own.
    if (!it->is_regular_file(kindError) || it->is_symlink(kindError)) continue;
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    // Still the file that was listed, and nobody writes it.
    struct stat held, listed;
    // LOCK_NB skips a file whose writer is at work instead of waiting for it. The unlink happens
    // under the lock, so MakeLockedTemp, once it gets the lock, sees that its name is gone and
    // makes another.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::lstat(it->path().c_str(), &listed) == 0 &&
        held.st_ino == listed.st_ino && held.st_dev == listed.st_dev && ::unlink(it->path().c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  return removed;
}

bool CommitReplace(const fs::path& written, const fs::path& target, std::string* errorText) {
  std::string err;
  // The writer's descriptor is not needed: fsync on a newly opened one covers the file's data.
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

// The whole content is built in memory before any file is touched, so a throwing producer leaves
// target alone. Exceptions not derived from std::exception pass through to the caller.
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
