// The work folders under EXTRACT: owners, clean closes and what a start may remove.
#include "document/WorkFolders.h"

#include "foundation/FileHelpers.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Sjis.h"

#include <algorithm>

namespace fs = std::filesystem;

TWorkFolderLock::TWorkFolderLock(const fs::path& folder) : folder_(folder), mutex_(kWorkFolderLockName, folder) {}

bool WorkFolderOwned(const fs::path& folder) { return vela::TNamedMutex(kWorkFolderLockName, folder).Exists(); }

namespace {

bool WriteMark(const fs::path& folder, const char* name, std::string_view text) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  return vela::AtomicReplace(folder / name, text);
}

bool HasMark(const fs::path& folder, const char* name) {
  std::error_code ec;
  return fs::is_regular_file(folder / name, ec);
}

}  // namespace

bool MarkCleanClose(const fs::path& folder) { return WriteMark(folder, kCleanCloseMarkName, "closed\n"); }
bool HasCleanCloseMark(const fs::path& folder) { return HasMark(folder, kCleanCloseMarkName); }
bool MarkKept(const fs::path& folder) { return WriteMark(folder, kKeptMarkName, "kept\n"); }
bool HasKeptMark(const fs::path& folder) { return HasMark(folder, kKeptMarkName); }

bool MarkSourceDocument(const fs::path& folder, const fs::path& document) {
  // Only a name for the left-over question: not worth a sync on every open. A process killed
  // keeps it; a system that goes down before it reaches the disk names the folder alone.
  const vela::TUnsyncedReplaces unsynced(folder);
  return WriteMark(folder, kSourceMarkName, document.string() + "\n");
}

fs::path SourceDocumentOf(const fs::path& folder) {
  constexpr std::size_t kLongestPath = 4096;
  std::error_code ec;
  const fs::path mark = folder / kSourceMarkName;
  if (!fs::is_regular_file(mark, ec) || fs::file_size(mark, ec) > kLongestPath + 1 || ec) return {};
  const std::optional<std::string> text = vela::ReadWholeFile(mark);
  if (!text) return {};
  // One line naming an absolute path; anything else is no mark this program wrote.
  std::string line = text->substr(0, text->find('\n'));
  if (line.find('\0') != std::string::npos || line.find('\r') != std::string::npos) return {};
  const fs::path document(line);
  return document.is_absolute() ? document : fs::path();
}

void ClearKeptMark(const fs::path& folder) {
  std::error_code ec;
  fs::remove(folder / kKeptMarkName, ec);
}

bool LiesUnder(const fs::path& path, const fs::path& base) {
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) return false;
  const fs::path b = fs::weakly_canonical(fs::absolute(base, ec), ec);
  if (ec || b.empty()) return false;
  auto pi = p.begin();
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++pi) {
    if (bi->empty()) continue;  // a trailing separator
    if (pi == p.end() || *pi != *bi) return false;
  }
  for (; pi != p.end(); ++pi)
    if (!pi->empty() && *pi != ".") return true;
  return false;
}

bool IsWorkFolderName(const fs::path& folder) {
  return vela::SjisUpper(folder.extension().string()) == kWorkFolderExtension;
}

bool RemoveWorkFolder(const fs::path& folder, const fs::path& extractFolder) {
  std::error_code ec;
  if (fs::is_symlink(folder, ec) || !LiesUnder(folder, extractFolder)) return false;
  fs::remove_all(folder, ec);  // does not follow links
  return !fs::exists(fs::symlink_status(folder, ec));
}

void DiscardWorkFolder(const fs::path& folder, const fs::path& extractFolder) {
  std::error_code ec;
  if (fs::is_symlink(folder, ec) || !LiesUnder(folder, extractFolder)) return;
  (void)MarkCleanClose(folder);  // unmarked, a folder that outlives the removal is offered once more
  (void)RemoveWorkFolder(folder, extractFolder);
}

TStaleSweep SweepStaleWorkFolders(const fs::path& extractFolder) {
  TStaleSweep sweep;
  std::vector<fs::path> folders;
  std::error_code ec;
  for (fs::directory_iterator it(extractFolder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kindError;
    if (it->is_directory(kindError) && !it->is_symlink(kindError) && IsWorkFolderName(it->path()))
      folders.push_back(it->path());
  }
  std::sort(folders.begin(), folders.end());
  for (const fs::path& folder : folders) {
    if (WorkFolderOwned(folder)) {
      sweep.Kept.push_back(folder);
    } else if (HasCleanCloseMark(folder)) {
      if (RemoveWorkFolder(folder, extractFolder))
        sweep.Removed.push_back(folder);
      else
        sweep.Kept.push_back(folder);  // a sub-folder or a file that cannot go: tried again next start
    } else if (HasKeptMark(folder)) {
      sweep.Kept.push_back(folder);
    } else if (vela::FindIgnoringCase(folder, kInfoFile)) {
      sweep.LeftOver.push_back(folder);
    } else {
      qCDebug(lcApp) << "work folder without information file kept:" << folder.c_str();
      sweep.Kept.push_back(folder);
    }
  }
  return sweep;
}
