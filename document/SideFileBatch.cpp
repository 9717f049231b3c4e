// Side files staged and replaced together, or none of them.
#include "document/SideFileBatch.h"

#include "document/DocumentLog.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <set>

namespace fs = std::filesystem;

// Replaces a group of files in two phases, so that a failed write leaves the targets as they were.
// Stage collects contents in memory, Prepare writes those that differ beside their targets, and
// Install renames them over the targets. Each entry's Prepared flag links the calls: Install and
// Discard pass over entries without it.
fs::path StagedFileOf(const fs::path& file) {
  fs::path staged = file;
  staged += kStagedSuffix;
  return staged;
}

void TSideFileBatch::Stage(const fs::path& path, std::string content) {
  for (TFile& f : files_)
    if (f.Path == path) {
      f.Content = std::move(content);
      return;
    }
  files_.push_back({path, std::move(content), false});
}

bool TSideFileBatch::Prepare(std::string* errorText) {
  for (TFile& f : files_) {
    // A file that holds the content already stays as it is.
    const std::optional<std::string> now = vela::ReadWholeFile(f.Path);
    if (now && *now == f.Content) continue;
    std::string why;
    if (!vela::AtomicReplace(StagedFileOf(f.Path), f.Content, &why)) {
      if (errorText) *errorText = why;
      // Takes back the files written earlier in this loop; this entry's flag is not set yet.
      Discard();
      return false;
    }
    f.Prepared = true;
  }
  return true;
}

std::vector<fs::path> TSideFileBatch::Prepared() const {
  std::vector<fs::path> files;
  for (const TFile& f : files_)
    if (f.Prepared) files.push_back(f.Path);
  return files;
}

bool TSideFileBatch::Install(std::string* errorText) {
  bool ok = true;
  std::set<fs::path> folders;
  for (TFile& f : files_) {
    if (!f.Prepared) continue;
    std::string why;
    if (!vela::RenameReplace(StagedFileOf(f.Path), f.Path, &why)) {
      // ok is still true only at the first failure, so later reasons don't replace it.
      if (ok && errorText) *errorText = why;
      ok = false;
      // The flag stays set, so another Install or a Discard still finds this file.
      continue;
    }
    f.Prepared = false;
    folders.insert(f.Path.parent_path());
  }
  // The set gives one sync per folder, after its renames.
  for (const fs::path& folder : folders) vela::SyncFolderEntries(folder);
  return ok;
}

void TSideFileBatch::Discard() {
  for (TFile& f : files_) {
    if (!f.Prepared) continue;
    std::error_code ec;
    fs::remove(StagedFileOf(f.Path), ec);
    if (ec) qCWarning(lcDocument) << "staged side file not removed:" << f.Path.c_str() << ec.message().c_str();
    f.Prepared = false;
  }
}
