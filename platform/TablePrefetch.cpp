// Table files read ahead of their first open.
#include "platform/TablePrefetch.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/BackgroundTask.h"
#include "platform/Log.h"
#include "platform/Sjis.h"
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

TTablePrefetch::TTablePrefetch(std::vector<std::filesystem::path> paths, TStart start)
    : paths_(std::move(paths)) {
  files_.reserve(paths_.size());  // the thread allocates nothing of ours
  if (start == TStart::ByCaller) {
    places_.resize(paths_.size());
    return;
  }
  ready_.assign(paths_.begin(), paths_.end());
  try {
    worker_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread: the opens read the files themselves, as they would without this.
    LogCaught(lcPlatform(), "no thread to read tables ahead", QtDebugMsg);
  }
}

std::unique_ptr<TTablePrefetch> TTablePrefetch::Start(std::vector<std::filesystem::path> paths, TStart start) {
  if (!TBackgroundTask::SecondProcessor()) return nullptr;
  return std::make_unique<TTablePrefetch>(std::move(paths), start);
}

TTablePrefetch::~TTablePrefetch() { Cancel(); }

void TTablePrefetch::Cancel() {
  std::unique_lock lock(mutex_);
  stop_ = true;
  reading_.wait(lock, [&] { return taking_ == 0; });  // no read of a file goes on past this
  lock.unlock();
  Wait();
  files_.clear();
}

// ByCaller: the place of name in the list, kNone when it is not there.
std::size_t TTablePrefetch::Place(const std::string& name) const {
  for (std::size_t i = 0; i < paths_.size(); ++i)
    if (SjisSameText(paths_[i].filename().string(), name)) return i;
  return kNone;
}

// ByCaller: one read of the list's file at place on the calling thread, unless a thread of this
// prefetch reads it or holds it already; a file read after a cancel goes at once.
void TTablePrefetch::Acquire(std::size_t place, const fs::path& path) noexcept {
  {
    std::lock_guard lock(mutex_);
    if (stop_ || places_[place].Claimed) return;
    places_[place].Claimed = true;
    ++taking_;
  }
  std::shared_ptr<TTableFile> file;
  try {
    if (ReadsWithoutWriting(path)) {
      TTableFile::TBeforeShared after;
      if (afterRead_) after = [&](const std::shared_ptr<TTableFile>& opened) { RunAfterRead(path, opened); };
      file = TTableFile::AcquireIfIdle(path, after);
    }
  } catch (...) {
    // Missing, foreign or damaged: the caller's open says so.
    LogCaught(lcPlatform(), "table not read ahead: " + path.string(), QtDebugMsg);
  }
  std::lock_guard lock(mutex_);
  try {
    if (file && !stop_) files_.push_back(std::move(file));
    else places_[place].Claimed = false;  // another thread's read, or none: the rest may try it
  } catch (...) {
    // Only no room fails here, and a log line would need room too: not held, the open reads it again.
    places_[place].Claimed = false;
  }
  file.reset();
  --taking_;
  reading_.notify_all();
}

void TTablePrefetch::Written(const fs::path& path, std::uintmax_t size) {
  const std::size_t place = Place(path.filename().string());
  if (place == kNone) return;
  std::lock_guard lock(mutex_);
  places_[place].Written = path;
  places_[place].Size = size;
}

void TTablePrefetch::TakeNext() {
  std::size_t next = kNone;
  fs::path path;
  {
    std::lock_guard lock(mutex_);
    if (stop_) return;
    for (std::size_t i = 0; i < places_.size(); ++i) {
      const TPlace& p = places_[i];
      if (!p.Written.empty() && !p.Claimed && !p.Tried && (next == kNone || p.Size > places_[next].Size)) next = i;
    }
    if (next == kNone) return;
    // A file that cannot be read ahead is not tried again at every post: the rest tries it once more.
    places_[next].Tried = true;
    path = places_[next].Written;
  }
  Acquire(next, path);
}

void TTablePrefetch::TakeRest(const std::vector<fs::path>& paths, const std::function<void()>& begun) {
  // Counted as one read: a cancel, or the destruction, waits for the loop to see the stop.
  struct TCounted {
    TTablePrefetch& Prefetch;
    explicit TCounted(TTablePrefetch& prefetch) : Prefetch(prefetch) {
      std::lock_guard lock(Prefetch.mutex_);
      ++Prefetch.taking_;
    }
    ~TCounted() {
      std::lock_guard lock(Prefetch.mutex_);
      --Prefetch.taking_;
      Prefetch.reading_.notify_all();  // the last touch: the owner may let it go from here
    }
  } counted(*this);
  if (begun) begun();
  std::vector<std::pair<std::uintmax_t, std::size_t>> order;  // size, index in paths
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(paths[i], ec);
    order.emplace_back(ec ? 0 : size, i);
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [size, i] : order)
    if (const std::size_t place = Place(paths[i].filename().string()); place != kNone) Acquire(place, paths[i]);
}

void TTablePrefetch::Wait() {
  if (worker_.joinable()) worker_.join();
}

void TTablePrefetch::RunAfterRead(const fs::path& path, const std::shared_ptr<TTableFile>& file) const noexcept {
  try {
    TTable cursor(path.parent_path(), path.filename().string());
    cursor.OpenOn(file);
    afterRead_(path, cursor);
  } catch (...) {
    // Whoever wanted what it made does without.
    LogCaught(lcPlatform(), "records not read ahead: " + path.string(), QtDebugMsg);
  }
}

bool TTablePrefetch::Next(fs::path& path) {
  std::unique_lock lock(mutex_);
  if (stop_ || ready_.empty()) return false;
  path = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

void TTablePrefetch::Run() noexcept {
  for (fs::path path; Next(path);) {
    try {
      if (ReadsWithoutWriting(path)) files_.push_back(TTableFile::Acquire(path));
    } catch (...) {
      // Missing, foreign or damaged: the caller's open says so.
      LogCaught(lcPlatform(), "table not read ahead: " + path.string(), QtDebugMsg);
    }
  }
}

}  // namespace vela
