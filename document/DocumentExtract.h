#pragma once
// Opening a document file: its archive extracted into the work folder, on the extraction's
// thread while the window is built. What the window shows (progress) goes back through a
// callback, which hands it to the window's thread.
#include <filesystem>
#include <functional>

namespace vela {
class TBackgroundTask;
class TTablePrefetch;
}  // namespace vela

// Extracts the document archive `file` into `folder`; what an existing folder holds goes first.
// onProgress gets each new percent, on the extracting thread. With a prefetch (and the task the
// extraction runs as), the table files it writes are handed to the prefetch and their reads to
// the task's caller. False when any file failed, the user stopped the archive at its question,
// or an exception ended it (logged).
[[nodiscard]] bool ExtractDocumentFile(const std::filesystem::path& file, const std::filesystem::path& folder,
                                       const std::function<void(int percent)>& onProgress,
                                       vela::TBackgroundTask* task = nullptr,
                                       vela::TTablePrefetch* prefetch = nullptr);
