#pragma once
// Internals of the table layer (platform/Table*.cpp): the shared connection of a file, cached
// statements and the conversions between field values and what SQLite stores.
#include <sqlite3.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Table.h"
#include "platform/TableChanges.h"

namespace vela {

namespace detail {

constexpr const char* kRowId = "vela_rid";

// A connection to a file that may come from others' archives: no schema-borne functions, no
// schema writes.
void DistrustSchema(sqlite3* db);
// IsKnownSoundTable and NoteSoundTable for a file whose key (TableFileKey) is known already.
bool IsKnownSound(const std::string& key, const std::filesystem::path& file);
void NoteSound(const std::string& key, const std::filesystem::path& file);
// A read or write found the file damaged: it is checked again before it is next trusted.
void NoteDamaged(const std::string& key);

std::string Upper(std::string_view s);
std::string QuoteId(std::string_view name);
std::vector<std::string> SplitFields(std::string_view list);
inline bool IsNumeric(TFieldType t) {
  return t == TFieldType::Integer || t == TFieldType::SmallInt || t == TFieldType::Float;
}
bool ParseInt(std::string_view s, std::int64_t& out);
bool ParseFloat(std::string_view s, double& out);
std::string FloatText(double v);
std::int64_t TruncClamp(double v, std::int64_t lo, std::int64_t hi);
// The value as a field of that definition holds it in a record buffer.
TValue ConvertForField(const TFieldDef& f, const TValue& v);
// How a value of a key field is bound, matching TTableFile::KeyExpr.
TValue KeyBinding(const TFieldDef& f, const TValue& v);
TValue ColumnValue(sqlite3_stmt* s, int col);
// Reads a column into out, reusing the bytes out already holds.
void ReadColumn(sqlite3_stmt* s, int col, TValue& out);
// A value read as TField::AsInteger and TField::AsString read it.
int IntegerOf(const TValue& v);
void StringOf(const TValue& v, std::string& out);

extern const TValue kNull;

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// The shared connection of one table file.

struct TIndexInfo {
  TIndexDef Def;
  std::vector<int> FieldNos;
};

class TTableFile {
 public:
  TTableFile(std::filesystem::path path, sqlite3* db) : path_(std::move(path)), db_(db) {}
  ~TTableFile() {
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    for (auto& [sql, stmt] : spare_) sqlite3_finalize(stmt);
    sqlite3_close_v2(db_);
  }
  TTableFile(const TTableFile&) = delete;
  TTableFile& operator=(const TTableFile&) = delete;

  static std::shared_ptr<TTableFile> Acquire(const std::filesystem::path& path);
  // As Acquire, but null at once while another thread is opening the file. beforeShared runs
  // on a file this call opens, before another cursor can have it.
  using TBeforeShared = std::function<void(const std::shared_ptr<TTableFile>&)>;
  static std::shared_ptr<TTableFile> AcquireIfIdle(const std::filesystem::path& path,
                                                   const TBeforeShared& beforeShared = nullptr);
  static bool IsOpenInProcess(const std::filesystem::path& path);

  // The connection's last error: ETableDamaged when SQLite found the file corrupt.
  [[noreturn]] void Fail(const std::string& what) const {
    FailWith(sqlite3_errcode(db_), what + " (" + path_.filename().string() + "): " + sqlite3_errmsg(db_));
  }
  [[noreturn]] void FailWith(int rc, const std::string& text) const;
  void Exec(const std::string& sql) {
    if (TransactionLost()) FailLost();
    BeforeChange();
    char* err = nullptr;
    if (const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err); rc != SQLITE_OK) {
      std::string msg = err ? err : "error";
      sqlite3_free(err);
      FailWith(rc, "Table " + path_.filename().string() + ": " + msg);
    }
  }
  // SQLite ends a transaction itself on a full disk or an I/O error, rolling all of it back;
  // the transaction objects still open on the file (TTableTransaction) then stand for nothing.
  // Until the outermost of them ends no statement that writes is run: it would be committed
  // on its own. Nothing can begin a transaction again meanwhile (Exec and BeforeWrite refuse),
  // so SQLite's autocommit tells it while a transaction object is open.
  bool TransactionLost() const { return transactions > 0 && sqlite3_get_autocommit(db_) != 0; }
  [[noreturn]] void FailLost() const {
    throw ETableError("Table " + Name() + ": the transaction was rolled back by the database; nothing is written");
  }
  // Before a statement that writes records (platform/Table.cpp): refused while the transaction
  // is lost, or when the test hook fails the step (TFileStep::Row); then BeforeChange.
  void BeforeWrite();
  void TransactionEnded() {
    if (transactions > 0) --transactions;
  }
  sqlite3_stmt* Prepare(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK)
      Fail("Table cannot be read");
    cache_.emplace(sql, stmt);
    return stmt;
  }
  // The statements of closed cursors wait here for the next cursor on the file: preparing one
  // costs more than most of the reads a short-lived cursor makes with it.
  sqlite3_stmt* TakeSpare(const std::string& sql) {
    auto it = spare_.find(sql);
    if (it == spare_.end()) return nullptr;
    sqlite3_stmt* s = it->second;
    spare_.erase(it);
    return s;
  }
  void KeepSpare(const std::string& sql, sqlite3_stmt* s) noexcept {
    if (!s) return;
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    try {
      if (spare_.size() < kSpareLimit) {
        spare_.emplace(sql, s);
        return;
      }
    } catch (...) {
      // Only no room fails here, and a log line would need room too: the statement is finalized.
    }
    sqlite3_finalize(s);
  }
  // checkDamage: SQLite's quick_check first, for a file not known to be sound.
  void LoadDefinition(bool checkDamage = true);
  // Before anything is written: every cursor on the file reads the rest of its record and
  // leaves the row its statement stands on. Whether a statement standing across a change sees
  // it is not defined, and the read lock it holds would keep other programs' writers waiting.
  void BeforeChange();
  void AddCursor(TTable* cursor) { cursors_.push_back(cursor); }
  void RemoveCursor(TTable* cursor) { std::erase(cursors_, cursor); }
  std::string KeyExpr(int fieldNo) const {
    const TFieldDef& f = fields_[static_cast<std::size_t>(fieldNo)];
    std::string q = detail::QuoteId(f.Name);
    // NULL would break the row-value comparisons of navigation; blanks sort first.
    if (detail::IsNumeric(f.DataType) && !f.Required) return "ifnull(" + q + ",-9e999)";
    return q;
  }
  int FieldNo(std::string_view name) const {
    auto it = byName_.find(detail::Upper(name));
    return it == byName_.end() ? -1 : it->second;
  }

  sqlite3* Db() const { return db_; }
  const std::filesystem::path& Path() const { return path_; }
  const std::vector<TFieldDef>& Fields() const { return fields_; }
  const std::vector<TIndexInfo>& Indexes() const { return indexes_; }
  const std::string& SelectList() const { return selectList_; }
  const std::string& InsertSql() const { return insertSql_; }
  std::string Name() const { return path_.filename().string(); }

  std::uint64_t version = 1;  // raised by every change through any cursor
  int savepoints = 0;
  int transactions = 0;  // the transaction objects open on the file
  // A change of one record (by row id): raises version and notes which record it was.
  void NoteRecordChange(std::int64_t rowId) {
    ++version;
    if (recordChanges.size() >= kRecordChangeLimit) {
      recordChanges.clear();
      return;  // counts as a change of any record
    }
    recordChanges[rowId] = version;
    ++namedChanges;
  }
  std::unordered_map<std::int64_t, std::uint64_t> recordChanges;  // row id -> version of its last change
  std::uint64_t namedChanges = 0;
  const std::uint64_t serial = NextSerial();
  // platform/TableChanges.h
  static TChangeMark MarkOf(const TTable& t) {
    t.CheckActive();
    return TChangeMark{t.file_->serial, t.file_->version, t.file_->namedChanges};
  }
  static bool FileChangedSince(const TTable& t, const TChangeMark& mark) {
    const TTableFile* f = t.file_.get();
    return !f || f->serial != mark.File || f->version != mark.Version;
  }
  static bool ChangedSince(const TTable& t, const TBookmark& record, const TChangeMark& mark) {
    const TTableFile* f = t.file_.get();
    if (!f || f->serial != mark.File || !record.Valid()) return true;
    if (f->version - mark.Version != f->namedChanges - mark.Named) return true;
    auto it = f->recordChanges.find(record.RecordId);
    return it != f->recordChanges.end() && it->second > mark.Version;
  }

 private:
  static std::shared_ptr<TTableFile> AcquireAs(const std::filesystem::path& path, bool waitForOthers,
                                               const TBeforeShared& beforeShared);
  static std::shared_ptr<TTableFile> OpenChecked(const std::filesystem::path& path, const std::string& key);
  void ReadDefinition(bool checkDamage);

  std::filesystem::path path_;
  sqlite3* db_;
  std::vector<TFieldDef> fields_;
  std::vector<TIndexInfo> indexes_;
  std::unordered_map<std::string, int> byName_;
  std::string selectList_;
  std::string insertSql_;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
  static constexpr std::size_t kSpareLimit = 64;
  static constexpr std::size_t kRecordChangeLimit = 1 << 16;
  // Files are acquired on more than one thread (platform/TablePrefetch.h).
  static std::uint64_t NextSerial() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
  }
  std::unordered_multimap<std::string, sqlite3_stmt*> spare_;
  std::vector<TTable*> cursors_;
};

namespace detail {

// stable: the value outlives the statement's run, so its bytes need no copy.
void BindValue(TTableFile& file, sqlite3_stmt* s, int pos, const TValue& v, bool stable = false);

// Resets a cached statement when the scope ends.
class TStmt {
 public:
  TStmt(TTableFile& file, const std::string& sql) : file_(file), s_(file.Prepare(sql)) {}
  ~TStmt() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  TStmt(const TStmt&) = delete;
  TStmt& operator=(const TStmt&) = delete;
  sqlite3_stmt* operator*() const { return s_; }
  bool Step(const char* what) {
    int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
      throw ETableError("Key violation in table " + file_.Name() + ": " + sqlite3_errmsg(file_.Db()));
    file_.Fail(what);
  }
  void Bind(int pos, const TValue& v, bool stable = false) { BindValue(file_, s_, pos, v, stable); }

 private:
  TTableFile& file_;
  sqlite3_stmt* s_;
};

// A buffer value as it is stored: an empty string or blob and a blank are one. The buffer
// outlives the statement's use of it.
void BindStored(TStmt& st, int pos, const TFieldDef& f, const TValue& v);
// Whether two values of the field are stored alike (an empty text and none are, for instance).
bool SameStoredValue(const TFieldDef& f, const TValue& a, const TValue& b);

// The statements of one cursor. The live one stands on the row of the cursor's current record,
// which reads its fields from it on first access; a steppable live statement goes on from
// there in index order. Any other statement of the cursor is reset.
class TCursorRows {
 public:
  explicit TCursorRows(TTableFile& file) : file_(file) {}
  ~TCursorRows();
  TCursorRows(const TCursorRows&) = delete;
  TCursorRows& operator=(const TCursorRows&) = delete;

  // A statement for sql that is not the live one, so that a search that finds nothing leaves
  // the current row where it is.
  sqlite3_stmt* Get(const std::string& sql);
  void Bind(sqlite3_stmt* s, int pos, const TValue& v) { BindValue(file_, s, pos, v); }
  // The next row of s; at the end s is reset (and is live no more).
  bool Step(sqlite3_stmt* s);
  void Reset(sqlite3_stmt* s);
  // s, standing on a row, becomes the live statement; the one before is reset.
  void SetLive(sqlite3_stmt* s, bool steppable, bool forward);
  void DropLive();
  sqlite3_stmt* Live() const { return live_; }
  bool CanStep(bool forward) const { return live_ && steppable_ && forward_ == forward; }
  // The live row stays readable but is no place to step from (the index changed).
  void StopStepping() {
    steppable_ = false;
    opening_ = false;
  }
  // The cursor stands on the first record its open found by row ID alone: the live statement
  // is reset, the record's fields are read by its row ID, and a step forward may go on with
  // the select of every field in index order. Any other move ends it.
  void SetOpening() {
    DropLive();
    opening_ = true;
  }
  bool Opening() const { return opening_; }

 private:
  TTableFile& file_;
  std::unordered_map<std::string, std::array<sqlite3_stmt*, 2>> cache_;
  sqlite3_stmt* live_ = nullptr;
  bool steppable_ = false;
  bool opening_ = false;
  bool forward_ = true;
};

}  // namespace detail

}  // namespace vela
