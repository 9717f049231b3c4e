// A whole archive extracted into a folder, any failure counted as one.
#include "container/ArchiveExtract.h"

#include "container/Archiver.h"
#include "platform/Log.h"

bool ExtractArchiveTo(const std::filesystem::path& archive, const std::filesystem::path& folder,
                      const std::function<void(int percent)>& onProgress, std::string* errorText) {
  bool failed = false;
  try {
    TArchiver a;
    a.OnError = [&](TArchiverRoot*, const std::exception& e, const TFileEntry&, TErrorAction&) {
      failed = true;
      if (errorText) *errorText = e.what();
    };
    if (onProgress) a.OnFileProgress = [&](TArchiverRoot*, int percent) { onProgress(percent); };
    a.SetFileName(archive);
    a.SetExtractPath(folder);
    a.Open();
    a.ExtractAll();
    a.Close();
  } catch (const std::exception& e) {  // EArchiver and kin, EArchiverAbort, file errors
    vela::LogCaught(lcContainer(), "archive not extracted");
    failed = true;
    if (errorText) *errorText = e.what();
  }
  return !failed;
}
