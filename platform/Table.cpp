// Values and their conversions, observers and transactions of the table layer.
#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "platform/Files.h"
#include "platform/Sjis.h"
#include "platform/Log.h"
#include "platform/TableImpl.h"
#include "platform/TableCheck.h"

namespace vela {

namespace detail {

// Moves values between table fields and SQLite, tells observers about changes, and runs nested
// transactions. ConvertForField brings a value to its field's type, BindStored binds it in the
// form the file keeps, and ReadColumn takes it back out. Events raised while controls are disabled
// are held and come out as one DataSetChanged, ActiveChanged excepted. Transactions are savepoints
// on a shared file object, and one that ends without Commit is rolled back by its destructor.
std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

// Quotes inside the name are doubled, as SQL requires: a"b becomes "a""b".
std::string QuoteId(std::string_view name) {
  std::string r = "\"";
  for (char c : name) {
    r += c;
    if (c == '"') r += '"';
  }
  r += '"';
  return r;
}

std::vector<std::string> SplitFields(std::string_view list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The bound includes the size itself; at the last part the end is the size, so the next start
  // lies past it and the loop stops. "A; B;;" gives "A" and "B", as blanks are trimmed and empty
  // parts skipped.
  while (start <= list.size()) {
    std::size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view part = list.substr(start, end - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (!part.empty()) out.emplace_back(part);
    start = end + 1;
  }
  return out;
}

// The whole trimmed text must be a number. The output counts only when the result is true: "12x"
// returns false but has already written 12.
bool ParseInt(std::string_view s, std::int64_t& out) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseFloat(std::string_view s, double& out) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // Independent of the locale, with "." as the separator; an exponent is accepted, and a magnitude
  // a double cannot hold fails.
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::string FloatText(double v) {
  char buf[64];
  // Writes the shortest text that reads back as the same double, such as "0.1"; 64 characters are
  // ample for that.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The limits are tested before the cast, because casting a double outside the int64 range is
// undefined. The comparisons include equality since the largest int64 becomes 2^63 as a double, a
// value that no longer fits. NaN gives 0.
std::int64_t TruncClamp(double v, std::int64_t lo, std::int64_t hi) {
  if (std::isnan(v)) return 0;
  double t = std::trunc(v);
  if (t <= static_cast<double>(lo)) return lo;
  if (t >= static_cast<double>(hi)) return hi;
  return static_cast<std::int64_t>(t);
}

const TValue kNull;

// Text goes in as a blob, and empty bytes as a zero-length blob, which SQLite keeps distinct from
// NULL. With stable set SQLite does not copy the bytes, so the caller must keep them unchanged
// until the parameter is rebound or the statement finalized.
void BindValue(TTableFile& file, sqlite3_stmt* s, int pos, const TValue& v, bool stable) {
  int rc;
  if (v.IsNull())
    rc = sqlite3_bind_null(s, pos);
  else if (v.IsInt())
    rc = sqlite3_bind_int64(s, pos, v.Int());
  else if (v.IsFloat())
    rc = sqlite3_bind_double(s, pos, v.Float());
  else if (v.Bytes().empty())
    rc = sqlite3_bind_zeroblob(s, pos, 0);
  else
    rc = sqlite3_bind_blob64(s, pos, v.Bytes().data(), v.Bytes().size(), stable ? SQLITE_STATIC : SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) file.Fail("Value cannot be bound");
}

// Two values change on their way into the file: a null String is kept as empty text, and an empty
// Blob as NULL. StoredValue makes that swap.
bool IsStoredOtherwise(const TFieldDef& f, const TValue& v) {
  return (f.DataType == TFieldType::String && v.IsNull()) ||
         (f.DataType == TFieldType::Blob && v.IsBytes() && v.Bytes().empty());
}

TValue StoredValue(const TFieldDef& f, const TValue& v) {
  if (!IsStoredOtherwise(f, v)) return v;
  return f.DataType == TFieldType::String ? TValue(std::string()) : TValue();
}

// Compares as the file would hold them, so null and "" are the same in a String field; the first
// line avoids copies in the usual case.
bool SameStoredValue(const TFieldDef& f, const TValue& a, const TValue& b) {
  if (!IsStoredOtherwise(f, a) && !IsStoredOtherwise(f, b)) return a == b;
  return StoredValue(f, a) == StoredValue(f, b);
}

void BindStored(TStmt& st, int pos, const TFieldDef& f, const TValue& v) {
  // The substitute is a temporary that dies with this statement, so it is bound without the stable
  // flag. The caller's own value is bound with it and must outlive the use of the statement.
  if (IsStoredOtherwise(f, v))
    st.Bind(pos, StoredValue(f, v));
  else
    st.Bind(pos, v, true);
}

TValue ConvertForField(const TFieldDef& f, const TValue& v) {
  if (v.IsNull()) return v;
  switch (f.DataType) {
    case TFieldType::Integer:
    case TFieldType::SmallInt: {
      const std::int64_t lo = f.DataType == TFieldType::SmallInt ? -32768 : std::numeric_limits<std::int32_t>::min();
      const std::int64_t hi = f.DataType == TFieldType::SmallInt ? 32767 : std::numeric_limits<std::int32_t>::max();
      std::int64_t n = 0;
      if (v.IsInt()) {
        n = v.Int();
      } else if (v.IsFloat()) {
        double t = std::trunc(v.Float());
        // Truncated first, so 32767.9 fits a SmallInt as 32767 while 32768.0 is refused. The
        // negated form also refuses NaN, for which both comparisons are false.
        if (!(t >= static_cast<double>(lo) && t <= static_cast<double>(hi)))
          throw ETableError("Value out of range for field " + f.Name);
        n = static_cast<std::int64_t>(t);
      } else if (!ParseInt(v.Bytes(), n)) {
        throw ETableError("'" + v.Bytes() + "' is not a valid integer for field " + f.Name);
      }
      if (n < lo || n > hi) throw ETableError("Value out of range for field " + f.Name);
      return TValue(n);
    }
    case TFieldType::Float: {
      if (v.IsInt()) return TValue(static_cast<double>(v.Int()));
      if (v.IsFloat()) return v;
      double d = 0;
      if (!ParseFloat(v.Bytes(), d))
        throw ETableError("'" + v.Bytes() + "' is not a valid number for field " + f.Name);
      return TValue(d);
    }
    case TFieldType::String: {
      std::string s = v.IsBytes() ? v.Bytes() : v.IsInt() ? std::to_string(v.Int()) : FloatText(v.Float());
      // Size counts bytes, and 0 means no limit. With Size 3, two double-byte characters are cut
      // to one, leaving 2 bytes instead of half a character.
      if (f.Size > 0 && s.size() > static_cast<std::size_t>(f.Size)) s = SjisTruncate(s, static_cast<std::size_t>(f.Size));
      return TValue(std::move(s));
    }
    case TFieldType::Blob:
      if (v.IsBytes()) return v;
      return TValue(v.IsInt() ? std::to_string(v.Int()) : FloatText(v.Float()));
  }
  return v;
}

// Gives a null key part a value that can be compared. Text becomes empty, as BindStored keeps it,
// and an optional number becomes negative infinity, which lies below every finite one. Nulls in
// other fields stay null.
TValue KeyBinding(const TFieldDef& f, const TValue& v) {
  if (!v.IsNull()) return v;
  if (f.DataType == TFieldType::String) return TValue(std::string());
  if (IsNumeric(f.DataType) && !f.Required) return TValue(-HUGE_VAL);
  return v;
}

void ReadColumn(sqlite3_stmt* s, int col, TValue& out) {
  switch (sqlite3_column_type(s, col)) {
    case SQLITE_INTEGER:
      out = TValue(static_cast<std::int64_t>(sqlite3_column_int64(s, col)));
      return;
    case SQLITE_FLOAT:
      out = TValue(sqlite3_column_double(s, col));
      return;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      // The blob pointer is fetched before the byte count, the order SQLite advises. It is null
      // for a zero-length blob, hence the length of 0.
      const auto* p = static_cast<const char*>(sqlite3_column_blob(s, col));
      const auto n = p ? static_cast<std::size_t>(sqlite3_column_bytes(s, col)) : 0;
      // A value that already holds bytes is refilled in place, so reading row after row into it
      // can reuse its buffer.
      if (out.IsBytes())
        out.Bytes().assign(p, n);
      else
        out = TValue(std::string(p, n));
      return;
    }
    default:
      out = TValue();
  }
}

TValue ColumnValue(sqlite3_stmt* s, int col) {
  TValue v;
  ReadColumn(s, col, v);
  return v;
}

}  // namespace detail

using namespace detail;

// ---------------------------------------------------------------------------------------------
// TTable: observers

int TTable::AddObserver(TDataObserver observer) {
  // Ids count upward and are not handed out again after a removal, so a stale id cannot hit a
  // later observer.
  int id = nextObserverId_++;
  observers_.push_back(TObserverSlot{id, std::move(observer)});
  return id;
}

void TTable::RemoveObserver(int id) {
  std::erase_if(observers_, [id](const TObserverSlot& s) { return s.Id == id; });
}

void TTable::DisableControls() { ++disableCount_; }

// Calls nest: only the one that brings the count back to 0 releases the held change. An extra call
// without a matching DisableControls does nothing.
void TTable::EnableControls() {
  if (disableCount_ == 0) return;
  if (--disableCount_ == 0 && pendingChange_) {
    pendingChange_ = false;
    Notify(TDataEvent::DataSetChanged);
  }
}

void TTable::Notify(TDataEvent event) {
  if (event != TDataEvent::ActiveChanged && disableCount_ > 0) {
    pendingChange_ = true;
    return;
  }
  // An observer may remove itself or others while being told.
  std::vector<int> ids;
  for (const TObserverSlot& s : observers_) ids.push_back(s.Id);
  for (int id : ids) {
    // Each id is looked up afresh, so an observer removed by an earlier one is skipped. One added
    // meanwhile is not told of this event.
    auto it = std::find_if(observers_.begin(), observers_.end(), [id](const TObserverSlot& s) { return s.Id == id; });
    if (it != observers_.end() && it->Fn) {
      // Called through a copy, because the callback may remove its own slot or make the vector
      // reallocate while it runs.
      TDataObserver fn = it->Fn;
      fn(*this, event);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// TTableTransaction

TTableTransaction::TTableTransaction(TTable& table)
    : TTableTransaction(table, table.file_ ? table.file_ : TTableFile::Acquire(table.FilePath())) {}

TTableTransaction::TTableTransaction(TTable&, std::shared_ptr<TTableFile> file) : file_(std::move(file)) {
  // Exec refuses a savepoint inside a transaction SQLite ended: it would begin one of its own.
  savepoint_ = "vela_sp" + std::to_string(++file_->savepoints);
  // Asked before the savepoint is opened, since SAVEPOINT outside a transaction starts one and
  // turns autocommit off.
  outermost_ = sqlite3_get_autocommit(file_->Db()) != 0;
  file_->Exec("SAVEPOINT " + savepoint_);
  ++file_->transactions;
}

TTableTransaction::~TTableTransaction() {
  if (done_) return;
  // An exception leaving a destructor would end the program, so a failed rollback is only logged.
  try {
    Rollback();
  } catch (...) {
    LogCaught(lcPlatform(), "table transaction not rolled back");
  }
}

bool TTableTransaction::Lost() const { return !done_ && file_->TransactionLost(); }

void TTableTransaction::CheckOpen() const {
  if (Lost()) file_->FailLost();
}

void TTableTransaction::Commit() {
  if (done_) return;
  CheckOpen();
  if (outermost_ && FileFault(TFileStep::Commit, file_->Path()) != 0)
    throw ETableError("Table " + file_->Name() + " not committed: " + std::strerror(errno));
  // Releasing the outermost savepoint commits; releasing an inner one merges its changes into the
  // surrounding transaction. The done flag follows it, so if this throws the destructor still
  // rolls back.
  file_->Exec("RELEASE " + savepoint_);
  done_ = true;
  file_->TransactionEnded();
}

void TTableTransaction::Rollback() {
  if (done_) return;
  // Set before any step that can throw, so the destructor does not try a failed rollback again.
  done_ = true;
  ++file_->version;  // every cursor re-reads what it holds
  const bool lost = file_->TransactionLost();
  file_->TransactionEnded();
  // SQLite's own rollback left the file as the outermost transaction found it; a savepoint
  // inside cannot keep what came before it.
  if (lost && outermost_) return;
  if (lost) file_->FailLost();
  if (outermost_) {
    file_->Exec("ROLLBACK");
    return;
  }
  // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack; the RELEASE takes
  // it off, and the outer transaction goes on.
  file_->Exec("ROLLBACK TO " + savepoint_);
  file_->Exec("RELEASE " + savepoint_);
}

void TTableFile::FailWith(int rc, const std::string& text) const {
  // Extended result codes carry the primary code in the low byte: 779 & 0xff is 11,
  // SQLITE_CORRUPT. Damage is noted under the file's key before the throw.
  const int primary = rc & 0xff;
  if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
    detail::NoteDamaged(TableFileKey(path_));
    throw ETableDamaged(text);
  }
  throw ETableError(text);
}

// Runs ahead of a row change; a lost transaction is refused first, before BeforeChange is reached.
void TTableFile::BeforeWrite() {
  if (TransactionLost()) FailLost();
  BeforeChange();
  if (const int e = FileFault(TFileStep::Row, path_)) {
    // A full disk as SQLite meets it in a transaction: it rolls the whole transaction back.
    if (e == ENOSPC && !sqlite3_get_autocommit(db_)) (void)sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw ETableError("Record cannot be written (" + Name() + "): " + std::strerror(e));
  }
}

}  // namespace vela
