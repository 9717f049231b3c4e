#include "platform/TablePrefetch.h"

#include <system_error>

#include "platform/TableImpl.h"

namespace vela {

TTablePrefetch::TTablePrefetch(std::vector<std::filesystem::path> paths) : paths_(std::move(paths)) {
  files_.reserve(paths_.size());  // the thread allocates nothing of ours
  try {
    worker_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread: the opens read the files themselves, as they would without this.
  }
}

TTablePrefetch::~TTablePrefetch() {
  stop_ = true;
  Wait();
}

void TTablePrefetch::Wait() {
  if (worker_.joinable()) worker_.join();
}

void TTablePrefetch::Run() noexcept {
  for (const std::filesystem::path& path : paths_) {
    if (stop_) return;
    try {
      files_.push_back(TTableFile::Acquire(path));
    } catch (...) {
      // Missing, foreign or damaged: the caller's open says so.
    }
  }
}

}  // namespace vela
