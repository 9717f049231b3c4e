// A document file extracted into its work folder on the extraction's thread.
#include "document/DocumentExtract.h"

#include "container/Archiver.h"
#include "container/StoredNames.h"
#include "document/CheckedArchives.h"
#include "document/DocumentLog.h"
#include "document/DocumentPack.h"
#include "foundation/FileHelpers.h"
#include "platform/BackgroundTask.h"
#include "platform/Log.h"
#include "platform/Sjis.h"
#include "platform/TableCheck.h"
#include "platform/TablePrefetch.h"

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> PlainName(const TFileEntry& entry) {
  auto relative = StoredNameToRelative(entry.Name, entry.IsFolder());
  if (!relative || entry.IsFolder() || relative->has_parent_path()) return std::nullopt;
  return relative->filename();
}

// The table files the extraction has written are read by the window's thread while it waits,
// the largest first. A file the archive holds twice would be written again under its reader:
// the prefetch then lets every file go. The tables of an archive this program wrote after
// checking them are known sound as soon as they are written, before anybody reads them.
void FollowWrittenFiles(TArchiver& archive, const fs::path& folder, bool checkedArchive, vela::TBackgroundTask* task,
                        vela::TTablePrefetch* prefetch) {
  if (!task) prefetch = nullptr;
  if (!prefetch && !checkedArchive) return;
  auto written = std::make_shared<std::set<fs::path>>();
  archive.OnExtractFile = [=](TArchiverRoot*, const TFileEntry& entry, fs::path&, bool&) {
    if (auto name = PlainName(entry); name && written->count(*name) && prefetch) prefetch->Cancel();
  };
  archive.OnFileExtracted = [=](TArchiverRoot*, const TFileEntry& entry, const fs::path&) {
    const auto name = PlainName(entry);
    if (!name || !written->insert(*name).second) return;
    if (checkedArchive && IsDocumentTableName(vela::SjisFromUtf8(name->string()))) vela::NoteSoundTable(folder / *name);
    if (prefetch) {
      prefetch->Written(folder / *name, entry.Size);
      task->Post([prefetch] { prefetch->TakeNext(); });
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
    FollowWrittenFiles(archive, folder, IsCheckedArchive(folder.parent_path(), file), task, prefetch);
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
