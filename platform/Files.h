#pragma once
// File-system helpers: the system's backslash paths, case-blind names, folders and the
// atomic replace through which every side file is written.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vela {

namespace fs = std::filesystem;

// "MASTER\SYSENV.VQV" below base, each part found ignoring letter case where the folder
// already holds such a name (otherwise the part is used as written).
fs::path NativePath(const fs::path& base, std::string_view systemPath);

// The entry of `folder` whose name equals `name` ignoring the case of single-byte letters;
// nullopt when there is none. An exact match wins over a case-blind one.
std::optional<fs::path> FindIgnoringCase(const fs::path& folder, std::string_view name);

// NativePath(folder, name) for each of the plain names, from at most one listing of the folder.
std::vector<fs::path> NativePaths(const fs::path& folder, const std::vector<std::string_view>& names);

// Deletes every file directly in the folder; sub-folders stay. Failures are ignored.
void ClearFolderFiles(const fs::path& folder);
// Clears the folder and removes it; a folder that still has sub-folders is left in place.
// Returns true when the folder is gone afterwards.
bool RemoveFolderIfEmpty(const fs::path& folder);

// Writes a file through a temporary file in the same folder: the content is written and
// synced, then renamed over the target and the folder synced. On any failure the old file
// stays as it was, the temporary file is removed and false is returned with errorText set.
[[nodiscard]] bool AtomicReplace(const fs::path& target, std::string_view content, std::string* errorText = nullptr);

// The same, with the content produced by a writer that reports its own failure by throwing.
[[nodiscard]] bool AtomicReplaceWith(const fs::path& target, const std::function<void(std::string& out)>& produce,
                       std::string* errorText = nullptr);

// Inside its scope, on its thread, AtomicReplace of a file directly in `folder` skips its syncs
// (the file's and the folder's); the rename still leaves the old file or the new one whole. For
// a work folder's side files that are archived, and the archive synced, right afterwards: a
// crash before that leaves the document file as it was. A file there that holds the new bytes
// already is not written again.
class TUnsyncedReplaces {
 public:
  explicit TUnsyncedReplaces(fs::path folder);
  ~TUnsyncedReplaces();
  TUnsyncedReplaces(const TUnsyncedReplaces&) = delete;
  TUnsyncedReplaces& operator=(const TUnsyncedReplaces&) = delete;

 private:
  fs::path folder_;
  const TUnsyncedReplaces* outer_;
};

// Steps of writing a file whose failure tests provoke: every write of AtomicReplace and of the
// archive file layer, the syncs and the renames of AtomicReplace and CommitReplace, the commit
// of a table file's transaction and each statement that writes records of a table file (a
// post, a delete, an emptying, an appended record or a batch of them; platform/Table.h). A Row
// failed with ENOSPC inside a transaction ends it as SQLite does on a full disk: rolled back.
enum class TFileStep { Write, Sync, Rename, Commit, Row };
// Answers an errno value to make the step fail with, 0 to let it run.
using TFileFaultHook = std::function<int(TFileStep step, const fs::path& path)>;
// Installs a hook (tests only); returns the one it replaces.
TFileFaultHook SetFileFaultHook(TFileFaultHook hook);
// 0, or the errno value the installed hook gives for the step (errno is then set to it).
int FileFault(TFileStep step, const fs::path& path);

// An open file holding an exclusive flock until it goes; a killed program holds none.
class TFileLock {
 public:
  TFileLock() = default;
  explicit TFileLock(int fd) : fd_(fd) {}
  TFileLock(TFileLock&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  TFileLock& operator=(TFileLock&& o) noexcept;
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;
  ~TFileLock() { Release(); }
  bool Held() const { return fd_ >= 0; }
  void Release();

 private:
  int fd_ = -1;
};

// Creates an empty, unused file beside target (same folder, hidden name "." + target's name +
// "." + six letters or digits), for content that CommitReplace puts in target's place
// afterwards. With `hold` the file stays locked through it while it is written, so that
// RemoveStaleTempFiles leaves it alone. nullopt with errorText when it cannot.
[[nodiscard]] std::optional<fs::path> MakeTempFileBeside(const fs::path& target, std::string* errorText = nullptr,
                                           TFileLock* hold = nullptr);
// Removes the temporary files of target that a killed writer left beside it: the exact name
// pattern of MakeTempFileBeside and AtomicReplace, plain files only, and only those whose lock
// can be taken (no running program writes them). Gives the number removed.
int RemoveStaleTempFiles(const fs::path& target);
// Syncs the written file, renames it over target (keeping an old target's permissions) and
// syncs the folder. On failure target stays as it was, the written file is removed and false
// comes back with errorText set.
[[nodiscard]] bool CommitReplace(const fs::path& written, const fs::path& target, std::string* errorText = nullptr);
// Renames from over to (the Rename step of to); on failure both stay as they were. The folder is
// not synced: SyncFolderEntries does that once for several renames.
[[nodiscard]] bool RenameReplace(const fs::path& from, const fs::path& to, std::string* errorText = nullptr);
// Makes the folder's renames and removals durable.
void SyncFolderEntries(const fs::path& folder);

// Whole-file read; nullopt when the file cannot be read.
[[nodiscard]] std::optional<std::string> ReadWholeFile(const fs::path& path);

}  // namespace vela
