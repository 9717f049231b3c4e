#include "document/DocumentExtract.h"

#include "container/Archiver.h"
#include "container/StoredNames.h"
#include "document/DocumentLog.h"
#include "foundation/FileHelpers.h"
#include "platform/BackgroundTask.h"
#include "platform/Log.h"
#include "platform/TablePrefetch.h"

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// The table files the extraction has written are read by the window's thread while it waits,
// the largest first. A file the archive holds twice would be written again under its reader:
// the prefetch then lets every file go.
void FeedPrefetch(TArchiver& archive, const fs::path& folder, vela::TBackgroundTask& task,
                  vela::TTablePrefetch* prefetch) {
  if (!prefetch) return;
  auto written = std::make_shared<std::set<fs::path>>();
  auto plainName = [](const TFileEntry& entry) -> std::optional<fs::path> {
    auto relative = StoredNameToRelative(entry.Name, entry.IsFolder());
    if (!relative || entry.IsFolder() || relative->has_parent_path()) return std::nullopt;
    return relative->filename();
  };
  archive.OnExtractFile = [=](TArchiverRoot*, const TFileEntry& entry, fs::path&, bool&) {
    if (auto name = plainName(entry); name && written->count(*name)) prefetch->Cancel();
  };
  archive.OnFileExtracted = [=, &task](TArchiverRoot*, const TFileEntry& entry, const fs::path&) {
    if (auto name = plainName(entry); name && written->insert(*name).second) {
      prefetch->Written(folder / *name, entry.Size);
      task.Post([prefetch] { prefetch->TakeNext(); });
    }
  };
}

}  // namespace

bool ExtractDocumentFile(const fs::path& file, const fs::path& folder, const std::function<void(int percent)>& onProgress,
                         vela::TBackgroundTask* task, vela::TTablePrefetch* prefetch) {
  bool failed = false;
  std::error_code ec;
  if (fs::exists(folder, ec)) ClearFolder(folder);
  try {
    TArchiver archive;
    archive.OnError = [&failed](TArchiverRoot*, const std::exception&, const TFileEntry&, TErrorAction&) {
      failed = true;
    };
    archive.OnFileProgress = [&onProgress, shown = -1](TArchiverRoot*, int percent) mutable {
      if (percent == shown) return;
      shown = percent;
      if (onProgress) onProgress(percent);
    };
    if (task) FeedPrefetch(archive, folder, *task, prefetch);
    archive.SetFileName(file);
    archive.SetExtractPath(folder);
    archive.Open();
    archive.ExtractAll();
    archive.Close();
  } catch (const EArchiverAbort&) {
    failed = true;  // the user has been asked already
  } catch (const std::exception& e) {
    vela::LogCaught(lcDocument(), std::string("document not extracted: ") + e.what());
    failed = true;
  }
  return !failed;
}
