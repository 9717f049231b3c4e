#include "platform/TablePrefetch.h"

#include <cstring>
#include <fstream>
#include <system_error>

#ifdef __linux__
#include <sched.h>
#endif

#include "platform/TableImpl.h"

namespace fs = std::filesystem;

namespace vela {

// Read ahead only what an open reads without writing: a database in rollback journal mode with
// no journal beside it. A journal is rolled back by the first read, and a file in WAL mode gets
// side files and is rewritten by the open's journal mode; those, and whatever is no database,
// are left to the caller's open as they would be without this.
bool TTablePrefetch::ReadsWithoutWriting(const fs::path& path) {
  std::error_code ec;
  for (const char* side : {"-journal", "-wal"})
    if (fs::exists(fs::path(path.string() + side), ec) || ec) return false;
  std::ifstream in(path, std::ios::binary);
  char head[20];
  if (!in.read(head, sizeof head) || std::memcmp(head, "SQLite format 3", 16) != 0) return false;
  return head[18] == 1 && head[19] == 1;  // the write and read versions of the legacy format
}

bool TTablePrefetch::SecondProcessor() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) > 1;
#endif
  return std::thread::hardware_concurrency() != 1;
}

TTablePrefetch::TTablePrefetch(std::vector<std::filesystem::path> paths) : paths_(std::move(paths)) {
  files_.reserve(paths_.size());  // the thread allocates nothing of ours
  try {
    worker_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread: the opens read the files themselves, as they would without this.
  }
}

std::unique_ptr<TTablePrefetch> TTablePrefetch::Start(std::vector<std::filesystem::path> paths) {
  if (!SecondProcessor()) return nullptr;
  return std::make_unique<TTablePrefetch>(std::move(paths));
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
      if (ReadsWithoutWriting(path)) files_.push_back(TTableFile::Acquire(path));
    } catch (...) {
      // Missing, foreign or damaged: the caller's open says so.
    }
  }
}

}  // namespace vela
