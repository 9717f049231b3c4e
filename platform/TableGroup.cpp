// Several table files committed as one step: the copy of each file taken when the group
// begins, and the copy written back when a later file's commit fails.
#include <algorithm>
#include <limits>

#include "platform/Log.h"
#include "platform/TableImpl.h"

namespace vela {

using namespace detail;

namespace {

constexpr int kChunk = 1 << 20;

// The file the connection reads and writes: copies go through it, so the locks the connection
// holds on the file stay (closing another descriptor of the file would drop them).
sqlite3_file* DatabaseFile(TTableFile& file) {
  sqlite3_file* f = nullptr;
  if (sqlite3_file_control(file.Db(), "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods)
    throw ETableError("Table " + file.Name() + ": no file to copy");
  return f;
}

void Check(int rc, TTableFile& file, const char* what) {
  if (rc != SQLITE_OK) throw ETableError("Table " + file.Name() + ": " + what + " (" + sqlite3_errstr(rc) + ")");
}

// The file's bytes; the caller's transaction holds its shared lock.
std::string ReadImage(TTableFile& file) {
  sqlite3_file* f = DatabaseFile(file);
  sqlite3_int64 size = 0;
  Check(f->pMethods->xFileSize(f, &size), file, "size not read");
  std::string bytes(static_cast<std::size_t>(size), '\0');
  for (sqlite3_int64 at = 0; at < size; at += kChunk) {
    const int n = static_cast<int>(std::min<sqlite3_int64>(kChunk, size - at));
    Check(f->pMethods->xRead(f, bytes.data() + at, n, at), file, "not copied");
  }
  return bytes;
}

// The header's change counter (bytes 24..27, big-endian) of the file's first bytes.
std::uint32_t ChangeCounterOf(const unsigned char* header) {
  return (std::uint32_t{header[24]} << 24) | (std::uint32_t{header[25]} << 16) | (std::uint32_t{header[26]} << 8) |
         std::uint32_t{header[27]};
}

// The change counter as the file holds it; the caller's transaction holds its shared lock. An
// empty file has none (0).
std::uint32_t ReadChangeCounter(sqlite3* db, const std::string& name) {
  sqlite3_file* f = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods)
    throw ETableError("Table " + name + ": no file to read");
  sqlite3_int64 size = 0;
  unsigned char header[100] = {};
  int rc = f->pMethods->xFileSize(f, &size);
  if (rc == SQLITE_OK && size >= 100) rc = f->pMethods->xRead(f, header, 100, 0);
  if (rc != SQLITE_OK) throw ETableError("Table " + name + ": header not read (" + sqlite3_errstr(rc) + ")");
  return ChangeCounterOf(header);
}

// Writes the bytes over the file under its exclusive lock, taken here for the connection,
// which holds none between transactions. The connection finds the file changed at its next
// read (the header's change counter differs) and drops the pages it keeps.
void WriteImage(TTableFile& file, const std::string& bytes) {
  file.BeforeChange();
  if (sqlite3_get_autocommit(file.Db()) == 0) throw ETableError("Table " + file.Name() + " is in a transaction");
  // A statement still running holds a read the connection would go on trusting its pages for.
  for (sqlite3_stmt* s = sqlite3_next_stmt(file.Db(), nullptr); s; s = sqlite3_next_stmt(file.Db(), s))
    if (sqlite3_stmt_busy(s)) throw ETableError("Table " + file.Name() + " is being read");
  sqlite3_file* f = DatabaseFile(file);
  const sqlite3_io_methods& m = *f->pMethods;
  int rc = m.xLock(f, SQLITE_LOCK_SHARED);
  if (rc == SQLITE_OK) rc = m.xLock(f, SQLITE_LOCK_RESERVED);
  // Readers of other programs finish their read first, as they would before a commit.
  for (int tries = 0; rc == SQLITE_OK && (rc = m.xLock(f, SQLITE_LOCK_EXCLUSIVE)) == SQLITE_BUSY && tries < 200; ++tries) {
    sqlite3_sleep(10);
    rc = SQLITE_OK;
  }
  const auto size = static_cast<sqlite3_int64>(bytes.size());
  for (sqlite3_int64 at = 0; rc == SQLITE_OK && at < size; at += kChunk)
    rc = m.xWrite(f, bytes.data() + at, static_cast<int>(std::min<sqlite3_int64>(kChunk, size - at)), at);
  if (rc == SQLITE_OK) rc = m.xTruncate(f, size);
  if (rc == SQLITE_OK) rc = m.xSync(f, SQLITE_SYNC_FULL);
  m.xUnlock(f, SQLITE_LOCK_SHARED);
  m.xUnlock(f, SQLITE_LOCK_NONE);
  ++file.version;  // every cursor re-reads what it holds
  Check(rc, file, "not put back");
}

}  // namespace

TTableCommitGroup::TTableCommitGroup(const std::vector<TTable*>& tables) {
  std::vector<std::pair<TTable*, std::shared_ptr<TTableFile>>> files;
  for (TTable* t : tables) {
    std::shared_ptr<TTableFile> file = t->file_ ? t->file_ : TTableFile::Acquire(t->FilePath());
    if (std::none_of(files.begin(), files.end(), [&](const auto& f) { return f.second == file; }))
      files.emplace_back(t, std::move(file));
  }
  try {
    for (auto& [table, file] : files) {
      TMember m;
      m.File = file;
      m.Transaction.reset(new TTableTransaction(*table, file));
      members_.push_back(std::move(m));
    }
    // The files this group commits go first; savepoints of enclosing transactions after them.
    std::stable_partition(members_.begin(), members_.end(), [](const TMember& m) { return m.Transaction->outermost_; });
    for (std::size_t i = 0; i < members_.size(); ++i) {
      TMember& m = members_[i];
      if (!m.Transaction->outermost_) continue;
      // A read takes the file's shared lock for the transaction: the bytes are the committed ones.
      TStmt st(*m.File, "SELECT count(*) FROM vela_fields");
      st.Step("Table cannot be read");
      m.ChangeCounter = ReadChangeCounter(m.File->Db(), m.File->Name());
      if (i + 1 < members_.size()) m.Copy = ReadImage(*m.File);
    }
  } catch (...) {
    RollbackFrom(0);
    throw;
  }
}

std::vector<TTableCommitGroup::TFileState> TTableCommitGroup::Files() const {
  std::vector<TFileState> files;
  for (const TMember& m : members_) {
    TFileState f;
    f.Path = m.File->Path();
    f.Outermost = m.Transaction->outermost_;
    f.Writes = sqlite3_txn_state(m.File->Db(), "main") == SQLITE_TXN_WRITE;
    f.ChangeCounter = m.ChangeCounter;
    f.Copy = m.Copy ? &*m.Copy : nullptr;
    files.push_back(std::move(f));
  }
  return files;
}

std::optional<std::uint32_t> TableFileChangeCounter(const std::filesystem::path& file, std::string* errorText) {
  sqlite3* db = nullptr;
  auto fail = [&](const std::string& why) -> std::optional<std::uint32_t> {
    if (errorText) *errorText = file.string() + ": " + why;
    sqlite3_close(db);
    return std::nullopt;
  };
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    return fail(db ? sqlite3_errmsg(db) : "not opened");
  // The first read of a file with a hot journal rolls the journal back into it; the read
  // transaction then holds the shared lock while the header is read.
  char* message = nullptr;
  if (sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string why = message ? message : "not read";
    sqlite3_free(message);
    return fail(why);
  }
  std::uint32_t counter = 0;
  try {
    counter = ReadChangeCounter(db, file.filename().string());
  } catch (const ETableError& e) {
    return fail(e.what());
  }
  (void)sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return counter;
}

TTableCommitGroup::~TTableCommitGroup() {
  if (!done_) RollbackFrom(0);
}

void TTableCommitGroup::RollbackFrom(std::size_t first) {
  done_ = true;
  for (std::size_t i = first; i < members_.size(); ++i) {
    try {
      members_[i].Transaction->Rollback();
    } catch (const ETableError&) {
      // A failed commit may have rolled the file back already.
      LogCaught(lcPlatform(), "table of a group not rolled back");
    }
  }
}

void TTableCommitGroup::Rollback() {
  if (!done_) RollbackFrom(0);
}

void TTableCommitGroup::Commit() {
  if (done_) return;
  std::size_t committed = 0;
  std::string why;
  try {
    for (; committed < members_.size(); ++committed) members_[committed].Transaction->Commit();
    done_ = true;
    return;
  } catch (const ETableError& e) {
    why = e.what();
  }
  RollbackFrom(committed);
  std::string lost;
  for (std::size_t i = 0; i < committed; ++i) {
    TMember& m = members_[i];
    if (!m.Copy) {
      intact_ = false;  // a savepoint released into its enclosing transaction
      lost += std::string(lost.empty() ? "" : "; ") + m.File->Name();
      continue;
    }
    try {
      WriteImage(*m.File, *m.Copy);
      m.File->LoadDefinition();
    } catch (const ETableError& e) {
      intact_ = false;
      lost += std::string(lost.empty() ? "" : "; ") + e.what();
    }
  }
  if (!intact_) throw ETableError(why + "; not put back: " + lost);
  throw ETableError(why);
}

}  // namespace vela

namespace vela {

TTableFilesKept::TTableFilesKept(const std::vector<TTable*>& tables) {
  for (TTable* t : tables)
    if (t && t->file_ && std::find(files_.begin(), files_.end(), t->file_) == files_.end()) files_.push_back(t->file_);
}

TTableFilesKept::~TTableFilesKept() = default;

}  // namespace vela
