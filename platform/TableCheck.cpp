// The damage check of table files and the files known sound.
#include "platform/TableCheck.h"
#include "platform/TableImpl.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace vela {

namespace {

// Decides whether a table file is undamaged and remembers the answer while the process runs. A
// file that passes goes into Sound() under its canonical path, with a stamp of how it lay on disk;
// Damaged() holds the paths where damage was noted. CheckTableFile looks for a remembered answer
// first, runs QuickCheck when there is none, and notes the file only if its stamp is the same
// before and after. Both collections are shared between threads under gSoundMutex, while stamps
// and the check itself are taken outside the lock.
struct TStamp {
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  timespec Modified{};
  timespec Changed{};
  std::uint32_t ChangeCounter = 0;  // bytes 24-27 of a SQLite file, raised by every write
  bool operator==(const TStamp& o) const {
    return Device == o.Device && Inode == o.Inode && Size == o.Size && Modified.tv_sec == o.Modified.tv_sec &&
           Modified.tv_nsec == o.Modified.tv_nsec && Changed.tv_sec == o.Changed.tv_sec &&
           Changed.tv_nsec == o.Changed.tv_nsec && ChangeCounter == o.ChangeCounter;
  }
};

std::optional<TStamp> StampOf(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  unsigned char counter[4] = {};
  // A file shorter than 28 bytes has no whole counter and gets no stamp, just like one that cannot
  // be opened.
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::pread(fd, counter, 4, 24) == 4;
  ::close(fd);
  if (!ok) return std::nullopt;
  TStamp s;
  s.Device = st.st_dev;
  s.Inode = st.st_ino;
  s.Size = st.st_size;
  s.Modified = st.st_mtim;
  s.Changed = st.st_ctim;
  // The counter is stored with its highest byte first: the bytes 0, 0, 1, 2 give 258.
  s.ChangeCounter = (std::uint32_t{counter[0]} << 24) | (std::uint32_t{counter[1]} << 16) |
                    (std::uint32_t{counter[2]} << 8) | counter[3];
  return s;
}

std::mutex gSoundMutex;
std::map<std::string, TStamp>& Sound() {
  static std::map<std::string, TStamp> m;
  return m;
}
std::set<std::string>& Damaged() {
  static std::set<std::string> s;
  return s;
}

// The damage check, and the definition's, on a connection of the check's own: the file may be
// open in the process already, and what it reads must be the file as it lies on disk.
bool QuickCheck(const fs::path& file, std::string* errorText) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    if (errorText) *errorText = file.filename().string() + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    // SQLite usually hands back a handle even when opening fails, and it must still be closed;
    // closing a null one does nothing.
    sqlite3_close_v2(db);
    return false;
  }
  TTableFile table(file, db);
  detail::DistrustSchema(db);
  try {
    table.LoadDefinition(true);
  } catch (const ETableError& e) {
    if (errorText) *errorText = e.what();
    return false;
  }
  return true;
}

}  // namespace

std::string TableFileKey(const fs::path& file) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(file, ec);
  // When the path cannot be resolved, the absolute path with its dots folded serves as the key,
  // with links left as they are.
  if (ec) p = fs::absolute(file).lexically_normal();
  return p.string();
}

bool IsKnownSoundTable(const fs::path& file) { return detail::IsKnownSound(TableFileKey(file), file); }

void NoteSoundTable(const fs::path& file) { detail::NoteSound(TableFileKey(file), file); }

bool IsFoundDamagedTable(const fs::path& file) {
  const std::string key = TableFileKey(file);
  std::lock_guard lock(gSoundMutex);
  return Damaged().count(key) != 0;
}

bool detail::IsKnownSound(const std::string& key, const fs::path& file) {
  const std::optional<TStamp> now = StampOf(file);
  std::lock_guard lock(gSoundMutex);
  auto it = Sound().find(key);
  if (it == Sound().end()) return false;
  if (now && *now == it->second) return true;
  // A stamp that differs or cannot be taken ends the note, so the file has to pass the check or be
  // noted again.
  Sound().erase(it);
  return false;
}

void detail::NoteSound(const std::string& key, const fs::path& file) {
  const std::optional<TStamp> now = StampOf(file);
  std::lock_guard lock(gSoundMutex);
  Damaged().erase(key);
  if (now)
    Sound()[key] = *now;
  else
    Sound().erase(key);
}

void detail::NoteDamaged(const std::string& key) {
  std::lock_guard lock(gSoundMutex);
  // A path stands in at most one of the two collections, so each note takes it out of the other.
  Sound().erase(key);
  Damaged().insert(key);
}

bool CheckTableFile(const fs::path& file, std::string* errorText) {
  const std::string key = TableFileKey(file);
  if (detail::IsKnownSound(key, file)) return true;
  const std::optional<TStamp> before = StampOf(file);
  if (!before) {
    if (errorText) *errorText = file.filename().string() + ": cannot be read";
    return false;
  }
  if (!QuickCheck(file, errorText)) return false;
  // Only what was checked: a write during the check leaves the file unknown.
  const std::optional<TStamp> after = StampOf(file);
  std::lock_guard lock(gSoundMutex);
  Damaged().erase(key);
  if (after && *after == *before) Sound()[key] = *after;
  return true;
}

}  // namespace vela
