#pragma once
// Work folders under the program root's EXTRACT folder: who owns one, whether its document
// was closed cleanly, and which folders a start may remove.
//
// A document window holds a lock file in its folder for as long as it lives (flock: the lock
// goes with the process, so a killed program owns nothing). A window that closes cleanly
// writes the close mark before it removes the folder; a folder that could not be removed
// keeps the mark. At start only folders that nobody owns and that carry the mark are
// removed; the others of an abnormal end are kept for reopening. A left-over folder the user
// chose to keep carries the kept mark until a window takes it again.
#include "foundation/WorkFolderNames.h"
#include "platform/NamedMutex.h"

#include <filesystem>
#include <string>
#include <vector>

class TWorkFolderLock {
 public:
  explicit TWorkFolderLock(const std::filesystem::path& folder);
  // False when another holder (this process or another) owns the folder, or the lock file
  // cannot be made.
  bool Take() { return mutex_.Create(); }
  void Release() { mutex_.Release(); }
  bool Held() const { return mutex_.Held(); }
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  vela::TNamedMutex mutex_;
};

// Whether a running program (this one included) holds the folder's lock now.
bool WorkFolderOwned(const std::filesystem::path& folder);
// Writes the close mark; false when it cannot be written.
[[nodiscard]] bool MarkCleanClose(const std::filesystem::path& folder);
bool HasCleanCloseMark(const std::filesystem::path& folder);
// The user keeps a left-over folder: not offered again until it ends abnormally once more.
[[nodiscard]] bool MarkKept(const std::filesystem::path& folder);
void ClearKeptMark(const std::filesystem::path& folder);
bool HasKeptMark(const std::filesystem::path& folder);
// The document file the folder holds (opened from, or to be saved as), so that a folder an
// abnormal end left can be told by its document. SourceDocumentOf: empty when not known.
[[nodiscard]] bool MarkSourceDocument(const std::filesystem::path& folder, const std::filesystem::path& document);
std::filesystem::path SourceDocumentOf(const std::filesystem::path& folder);

// True when `path`, with links and "." / ".." resolved, lies inside `base` (resolved the
// same way) and is not `base` itself. A path that merely contains the text "EXTRACT" is not
// inside the EXTRACT folder.
bool LiesUnder(const std::filesystem::path& path, const std::filesystem::path& base);
// Extension ".VDR" in upper case.
bool IsWorkFolderName(const std::filesystem::path& folder);
// Removes a work folder with everything an archive put in it, sub-folders included, when it
// lies in `extractFolder` and is no link; a link inside goes without what it names. False
// when something stays.
[[nodiscard]] bool RemoveWorkFolder(const std::filesystem::path& folder, const std::filesystem::path& extractFolder);
// A folder of a document that will not open, when it lies in `extractFolder` and is no link:
// marked, so that a folder that cannot be removed now goes at the next start, and removed.
void DiscardWorkFolder(const std::filesystem::path& folder, const std::filesystem::path& extractFolder);

struct TStaleSweep {
  std::vector<std::filesystem::path> Removed;   // closed cleanly, owned by nobody
  std::vector<std::filesystem::path> LeftOver;  // an abnormal end: kept, to be offered
  std::vector<std::filesystem::path> Kept;      // owned by a running program, kept by the user, or not removable
};
// The ".VDR" folders directly in `extractFolder`: removes the cleanly closed ones that no
// running program owns and reports what it left. A left-over folder without an information
// file ("VELAINFO.VLZ") cannot be reopened and is kept without being offered; so is one that
// carries the kept mark.
TStaleSweep SweepStaleWorkFolders(const std::filesystem::path& extractFolder);
