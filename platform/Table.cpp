#include "platform/Table.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "platform/Sjis.h"

namespace fs = std::filesystem;

namespace vela {

namespace {

// Marks a database file as one of our tables ("VKT3").
constexpr int kApplicationId = 0x564B5433;
constexpr int kSchemaVersion = 1;
// Records read ahead: a walk right after a key search starts small (a level ends soon),
// a long walk reads more at a time.
constexpr int kFirstBatch = 4;
constexpr int kPrefetch = 32;
constexpr const char* kRowId = "vela_rid";

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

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

bool IsNumeric(TFieldType t) {
  return t == TFieldType::Integer || t == TFieldType::SmallInt || t == TFieldType::Float;
}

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
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::string FloatText(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::int64_t TruncClamp(double v, std::int64_t lo, std::int64_t hi) {
  if (std::isnan(v)) return 0;
  double t = std::trunc(v);
  if (t <= static_cast<double>(lo)) return lo;
  if (t >= static_cast<double>(hi)) return hi;
  return static_cast<std::int64_t>(t);
}

const TValue kNull;

}  // namespace

// ---------------------------------------------------------------------------------------------
// The shared connection of one table file.

struct TIndexInfo {
  TIndexDef Def;
  std::vector<int> FieldNos;
};

class TTableFile {
 public:
  TTableFile(fs::path path, sqlite3* db) : path_(std::move(path)), db_(db) {}
  ~TTableFile() {
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close_v2(db_);
  }
  TTableFile(const TTableFile&) = delete;
  TTableFile& operator=(const TTableFile&) = delete;

  static std::shared_ptr<TTableFile> Acquire(const fs::path& path);
  static bool IsOpenInProcess(const fs::path& path);

  [[noreturn]] void Fail(const std::string& what) const {
    throw ETableError(what + " (" + path_.filename().string() + "): " + sqlite3_errmsg(db_));
  }
  void Exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "error";
      sqlite3_free(err);
      throw ETableError("Table " + path_.filename().string() + ": " + msg);
    }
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
  void LoadDefinition();
  std::string KeyExpr(int fieldNo) const {
    const TFieldDef& f = fields_[static_cast<std::size_t>(fieldNo)];
    std::string q = QuoteId(f.Name);
    // NULL would break the row-value comparisons of navigation; blanks sort first.
    if (IsNumeric(f.DataType) && !f.Required) return "ifnull(" + q + ",-9e999)";
    return q;
  }
  int FieldNo(std::string_view name) const {
    auto it = byName_.find(Upper(name));
    return it == byName_.end() ? -1 : it->second;
  }

  sqlite3* Db() const { return db_; }
  const fs::path& Path() const { return path_; }
  const std::vector<TFieldDef>& Fields() const { return fields_; }
  const std::vector<TIndexInfo>& Indexes() const { return indexes_; }
  const std::string& SelectList() const { return selectList_; }
  const std::string& InsertSql() const { return insertSql_; }
  std::string Name() const { return path_.filename().string(); }

  std::uint64_t version = 1;  // raised by every change through any cursor
  int savepoints = 0;

 private:
  fs::path path_;
  sqlite3* db_;
  std::vector<TFieldDef> fields_;
  std::vector<TIndexInfo> indexes_;
  std::unordered_map<std::string, int> byName_;
  std::string selectList_;
  std::string insertSql_;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

namespace {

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
  // stable: the value outlives the statement's run, so its bytes need no copy.
  void Bind(int pos, const TValue& v, bool stable = false) {
    int rc;
    if (v.IsNull())
      rc = sqlite3_bind_null(s_, pos);
    else if (v.IsInt())
      rc = sqlite3_bind_int64(s_, pos, v.Int());
    else if (v.IsFloat())
      rc = sqlite3_bind_double(s_, pos, v.Float());
    else if (v.Bytes().empty())
      rc = sqlite3_bind_zeroblob(s_, pos, 0);
    else
      rc = sqlite3_bind_blob64(s_, pos, v.Bytes().data(), v.Bytes().size(),
                             stable ? SQLITE_STATIC : SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) file_.Fail("Value cannot be bound");
  }

 private:
  TTableFile& file_;
  sqlite3_stmt* s_;
};

// A buffer value as it is stored: an empty string or blob and a blank are one. The buffer
// outlives the statement's use of it.
void BindStored(TStmt& st, int pos, const TFieldDef& f, const TValue& v) {
  if (f.DataType == TFieldType::String && v.IsNull())
    st.Bind(pos, TValue(std::string()));
  else if (f.DataType == TFieldType::Blob && v.IsBytes() && v.Bytes().empty())
    st.Bind(pos, TValue());
  else
    st.Bind(pos, v, true);
}

std::mutex gRegistryMutex;
std::map<std::string, std::weak_ptr<TTableFile>>& Registry() {
  static std::map<std::string, std::weak_ptr<TTableFile>> r;
  return r;
}

std::string RegistryKey(const fs::path& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(path, ec);
  if (ec) p = fs::absolute(path).lexically_normal();
  return p.string();
}

// The value as a field of that definition holds it in a record buffer.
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
      if (f.Size > 0 && s.size() > static_cast<std::size_t>(f.Size)) s = SjisTruncate(s, static_cast<std::size_t>(f.Size));
      return TValue(std::move(s));
    }
    case TFieldType::Blob:
      if (v.IsBytes()) return v;
      return TValue(v.IsInt() ? std::to_string(v.Int()) : FloatText(v.Float()));
  }
  return v;
}

// How a value of a key field is bound, matching TTableFile::KeyExpr.
TValue KeyBinding(const TFieldDef& f, const TValue& v) {
  if (!v.IsNull()) return v;
  if (f.DataType == TFieldType::String) return TValue(std::string());
  if (IsNumeric(f.DataType) && !f.Required) return TValue(-HUGE_VAL);
  return v;
}

TValue ColumnValue(sqlite3_stmt* s, int col) {
  switch (sqlite3_column_type(s, col)) {
    case SQLITE_INTEGER:
      return TValue(static_cast<std::int64_t>(sqlite3_column_int64(s, col)));
    case SQLITE_FLOAT:
      return TValue(sqlite3_column_double(s, col));
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const void* p = sqlite3_column_blob(s, col);
      int n = sqlite3_column_bytes(s, col);
      return TValue(std::string(static_cast<const char*>(p), p ? static_cast<std::size_t>(n) : 0));
    }
    default:
      return TValue();
  }
}

void ValidateDefs(const std::vector<TFieldDef>& defs) {
  if (defs.empty()) throw ETableError("A table needs at least one field");
  std::vector<std::string> seen;
  for (const TFieldDef& f : defs) {
    if (f.Name.empty() || f.Name.find('\0') != std::string::npos || f.Name.find(';') != std::string::npos)
      throw ETableError("Invalid field name '" + f.Name + "'");
    std::string u = Upper(f.Name);
    if (u == Upper(kRowId) || std::find(seen.begin(), seen.end(), u) != seen.end())
      throw ETableError("Duplicate or reserved field name '" + f.Name + "'");
    seen.push_back(u);
    if (f.DataType == TFieldType::String && (f.Size < 1 || f.Size > 255))
      throw ETableError("Invalid size of string field '" + f.Name + "'");
    if (f.Size < 0) throw ETableError("Invalid size of field '" + f.Name + "'");
  }
}

const char* SqlType(TFieldType t) {
  switch (t) {
    case TFieldType::Integer:
    case TFieldType::SmallInt:
      return "INTEGER";
    case TFieldType::Float:
      return "REAL";
    default:
      return "BLOB";
  }
}

}  // namespace

void TTableFile::LoadDefinition() {
  // Our mark first: a foreign database must not be read as a table.
  auto pragmaInt = [&](const char* sql) {
    TStmt st(*this, sql);
    if (!st.Step("Table file cannot be read")) return 0;
    return sqlite3_column_int(*st, 0);
  };
  if (pragmaInt("PRAGMA application_id") != kApplicationId)
    throw ETableError("File " + Name() + " is not a table of this program");
  if (pragmaInt("PRAGMA user_version") != kSchemaVersion)
    throw ETableError("Table " + Name() + " has an unknown format version");
  {
    TStmt st(*this, "PRAGMA quick_check");
    if (!st.Step("Table file is damaged") ||
        std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(*st, 0))) != "ok")
      throw ETableError("Table file " + Name() + " is damaged");
  }
  fields_.clear();
  indexes_.clear();
  byName_.clear();
  {
    TStmt st(*this, "SELECT name, type, size, required FROM vela_fields ORDER BY pos");
    while (st.Step("Table definition cannot be read")) {
      TFieldDef f;
      TValue name = ColumnValue(*st, 0);
      int type = sqlite3_column_int(*st, 1);
      if (!name.IsBytes() || type < 0 || type > static_cast<int>(TFieldType::Blob))
        throw ETableError("Table definition of " + Name() + " is damaged");
      f.Name = name.Bytes();
      f.DataType = static_cast<TFieldType>(type);
      f.Size = sqlite3_column_int(*st, 2);
      f.Required = sqlite3_column_int(*st, 3) != 0;
      fields_.push_back(std::move(f));
    }
  }
  try {
    ValidateDefs(fields_);
  } catch (const ETableError&) {
    throw ETableError("Table definition of " + Name() + " is damaged");
  }
  for (std::size_t i = 0; i < fields_.size(); ++i) byName_[Upper(fields_[i].Name)] = static_cast<int>(i);
  {
    // The data table must have exactly our columns.
    std::vector<std::string> cols;
    TStmt st(*this, "SELECT name FROM pragma_table_info('data') ORDER BY cid");
    while (st.Step("Table definition cannot be read")) cols.push_back(ColumnValue(*st, 0).IsBytes() ? ColumnValue(*st, 0).Bytes() : "");
    bool ok = cols.size() == fields_.size() + 1 && cols[0] == kRowId;
    for (std::size_t i = 0; ok && i < fields_.size(); ++i) ok = cols[i + 1] == fields_[i].Name;
    if (!ok) throw ETableError("Table definition of " + Name() + " is damaged");
  }
  {
    TStmt st(*this,
             "SELECT i.name, i.fields, i.options, (SELECT count(*) FROM sqlite_master m WHERE m.type='index' "
             "AND m.name='vx_' || i.pos) FROM vela_indexes i ORDER BY i.pos");
    while (st.Step("Table definition cannot be read")) {
      TIndexInfo ix;
      TValue name = ColumnValue(*st, 0), flds = ColumnValue(*st, 1);
      ix.Def.Name = name.IsBytes() ? name.Bytes() : "";
      ix.Def.Fields = flds.IsBytes() ? flds.Bytes() : "";
      ix.Def.Options = static_cast<TIndexOptions>(sqlite3_column_int(*st, 2));
      bool present = sqlite3_column_int(*st, 3) == 1;
      for (const std::string& fn : SplitFields(ix.Def.Fields)) ix.FieldNos.push_back(FieldNo(fn));
      if (!present || ix.FieldNos.empty() ||
          std::find(ix.FieldNos.begin(), ix.FieldNos.end(), -1) != ix.FieldNos.end())
        throw ETableError("Index definition of " + Name() + " is damaged");
      indexes_.push_back(std::move(ix));
    }
  }
  {
    // Nothing but our own tables and indexes: a trigger or view brought by a file would run
    // (or answer) in place of the table whenever it is used.
    TStmt st(*this,
             "SELECT count(*) FROM sqlite_master WHERE NOT ((type='table' AND name IN "
             "('data','vela_fields','vela_indexes','sqlite_sequence')) OR (type='index' AND name GLOB 'vx_*'))");
    if (!st.Step("Table definition cannot be read") || sqlite3_column_int(*st, 0) != 0)
      throw ETableError("File " + Name() + " is not a table of this program");
  }
  {
    TStmt st(*this, "SELECT count(*) FROM sqlite_master WHERE type='index'");
    if (!st.Step("Table definition cannot be read") ||
        sqlite3_column_int(*st, 0) != static_cast<int>(indexes_.size()))
      throw ETableError("Index definition of " + Name() + " is damaged");
  }
  selectList_ = kRowId;
  insertSql_ = "INSERT INTO data(";
  std::string values;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    selectList_ += "," + QuoteId(fields_[i].Name);
    insertSql_ += (i ? "," : "") + QuoteId(fields_[i].Name);
    values += i ? ",?" : "?";
  }
  insertSql_ += ") VALUES(" + values + ")";
}

std::shared_ptr<TTableFile> TTableFile::Acquire(const fs::path& path) {
  std::lock_guard lock(gRegistryMutex);
  std::string key = RegistryKey(path);
  if (auto it = Registry().find(key); it != Registry().end())
    if (auto file = it->second.lock()) return file;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) throw ETableError("Table " + path.filename().string() + " not found");
  sqlite3* db = nullptr;
  // One thread uses a connection (the registry has its own lock).
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    throw ETableError("Table " + path.filename().string() + " cannot be opened: " + msg);
  }
  auto file = std::make_shared<TTableFile>(path, db);
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 2000);
  // Files come from others' archives: no schema-borne functions, no schema writes.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  try {
    file->Exec("PRAGMA journal_mode=DELETE");
    file->Exec("PRAGMA synchronous=FULL");
    file->LoadDefinition();
  } catch (const ETableError& e) {
    std::string what = e.what();
    if (what.find("is not a table") != std::string::npos || what.find("damaged") != std::string::npos) throw;
    throw ETableError("Table file " + path.filename().string() + " is damaged or not a table: " + what);
  }
  Registry()[key] = file;
  return file;
}

bool TTableFile::IsOpenInProcess(const fs::path& path) {
  std::lock_guard lock(gRegistryMutex);
  auto it = Registry().find(RegistryKey(path));
  return it != Registry().end() && !it->second.expired();
}

// ---------------------------------------------------------------------------------------------
// TField

bool TField::IsNull() const {
  const TValue& v = table_.BufferValue(index_);
  return v.IsNull() || (v.IsBytes() && v.Bytes().empty());
}

TValue TField::Value() const { return table_.BufferValue(index_); }

int TField::AsInteger() const {
  const TValue& v = table_.BufferValue(index_);
  const std::int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  if (v.IsInt()) return static_cast<int>(std::clamp(v.Int(), lo, hi));
  if (v.IsFloat()) return static_cast<int>(TruncClamp(v.Float(), lo, hi));
  if (v.IsBytes()) {
    std::int64_t n = 0;
    if (ParseInt(v.Bytes(), n)) return static_cast<int>(std::clamp(n, lo, hi));
  }
  return 0;
}

double TField::AsFloat() const {
  const TValue& v = table_.BufferValue(index_);
  if (v.IsInt()) return static_cast<double>(v.Int());
  if (v.IsFloat()) return v.Float();
  double d = 0;
  if (v.IsBytes() && ParseFloat(v.Bytes(), d)) return d;
  return 0;
}

std::string TField::AsString() const {
  const TValue& v = table_.BufferValue(index_);
  if (v.IsBytes()) return v.Bytes();
  if (v.IsInt()) return std::to_string(v.Int());
  if (v.IsFloat()) return FloatText(v.Float());
  return {};
}

void TField::SetValue(const TValue& v) { table_.SetBufferValue(index_, ConvertForField(def_, v)); }

// ---------------------------------------------------------------------------------------------
// TBlobStream

TBlobStream::TBlobStream(TField& field, TBlobStreamMode mode) : field_(field), mode_(mode) {
  TTable& t = field.Table();
  t.CheckActive();
  if (field.DataType() != TFieldType::Blob)
    throw ETableError("Field " + field.FieldName() + " is not a blob field");
  if (mode == TBlobStreamMode::Read) {
    copy_ = field.AsString();
    return;
  }
  if (t.State() != TDataSetState::Edit && t.State() != TDataSetState::Insert)
    throw ETableError("Table " + t.TableName() + " is not in edit or insert mode");
  const TValue& cur = t.BufferValue(field.Index());
  std::string start = mode == TBlobStreamMode::ReadWrite && cur.IsBytes() ? cur.Bytes() : std::string();
  t.SetBufferValue(field.Index(), TValue(std::move(start)));
  generation_ = t.BufferGeneration();
}

TBlobStream::~TBlobStream() = default;

const std::string& TBlobStream::Data() const {
  if (mode_ == TBlobStreamMode::Read) return copy_;
  const TTable& t = field_.Table();
  if (t.BufferGeneration() != generation_) throw EReadError("Blob stream no longer refers to its record");
  return t.buffer_.Values[static_cast<std::size_t>(field_.Index())].Bytes();
}

std::string& TBlobStream::WritableData() {
  if (mode_ == TBlobStreamMode::Read) throw EWriteError("Blob stream is open for reading");
  TTable& t = field_.Table();
  if (t.BufferGeneration() != generation_) throw EWriteError("Blob stream no longer refers to its record");
  auto i = static_cast<std::size_t>(field_.Index());
  t.changed_[i] = true;
  t.modified_ = true;
  return t.buffer_.Values[i].Bytes();
}

std::int64_t TBlobStream::Size() const { return static_cast<std::int64_t>(Data().size()); }

std::size_t TBlobStream::ReadSome(void* buf, std::size_t n) {
  const std::string& d = Data();
  if (pos_ >= d.size()) return 0;
  n = std::min(n, d.size() - pos_);
  std::memcpy(buf, d.data() + pos_, n);
  pos_ += n;
  return n;
}

void TBlobStream::WriteBytes(const void* buf, std::size_t n) {
  std::string& d = WritableData();
  if (pos_ + n > d.size()) d.resize(pos_ + n);
  if (n) std::memcpy(d.data() + pos_, buf, n);
  pos_ += n;
}

void TBlobStream::Seek(std::int64_t pos) {
  if (pos < 0 || pos > Size()) throw EReadError("Seek outside the blob");
  pos_ = static_cast<std::size_t>(pos);
}

void TBlobStream::Truncate() {
  std::string& d = WritableData();
  if (pos_ < d.size()) d.resize(pos_);
}

// ---------------------------------------------------------------------------------------------
// TTable: setup and creation

TTable::TTable() = default;

TTable::TTable(fs::path databaseName, std::string tableName)
    : databaseName_(std::move(databaseName)), tableName_(std::move(tableName)) {}

TTable::~TTable() {
  observers_.clear();  // their owners may be gone already
  try {
    Close();
  } catch (...) {
  }
}

void TTable::CheckActive() const {
  if (!Active()) throw ETableError("Table " + tableName_ + " is not open");
}

void TTable::CheckClosed(const char* what) const {
  if (Active()) throw ETableError(std::string("Cannot ") + what + " an open table (" + tableName_ + ")");
}

void TTable::SetDatabaseName(fs::path folder) {
  CheckClosed("move");
  databaseName_ = std::move(folder);
}

void TTable::SetTableName(std::string name) {
  CheckClosed("rename");
  tableName_ = std::move(name);
}

fs::path TTable::FilePath() const { return databaseName_ / tableName_; }

bool TTable::Exists() const {
  std::error_code ec;
  return !tableName_.empty() && fs::is_regular_file(FilePath(), ec);
}

void TTable::ClearFieldDefs() { fieldDefs_.clear(); }

void TTable::AddFieldDef(std::string name, TFieldType type, int size, bool required) {
  fieldDefs_.push_back(TFieldDef{std::move(name), type, size, required});
}

const std::vector<TFieldDef>& TTable::FieldDefs() const { return file_ ? file_->Fields() : fieldDefs_; }

void TTable::CreateTable() {
  CheckClosed("create");
  if (tableName_.empty()) throw ETableError("No table name given");
  ValidateDefs(fieldDefs_);
  const fs::path path = FilePath();
  if (TTableFile::IsOpenInProcess(path)) throw ETableError("Table " + tableName_ + " is in use");
  std::error_code ec;
  fs::remove(path, ec);
  fs::remove(fs::path(path.string() + "-journal"), ec);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    fs::remove(path, ec);
    throw ETableError("Table " + tableName_ + " cannot be created: " + msg);
  }
  std::exception_ptr failure;
  {
    TTableFile file(path, db);
    try {
      file.Exec("PRAGMA journal_mode=DELETE");
      file.Exec("PRAGMA synchronous=FULL");
      file.Exec("PRAGMA application_id=" + std::to_string(kApplicationId));
      file.Exec("PRAGMA user_version=" + std::to_string(kSchemaVersion));
      file.Exec("BEGIN");
      file.Exec(
          "CREATE TABLE vela_fields(pos INTEGER PRIMARY KEY, name BLOB NOT NULL, type INTEGER NOT NULL, "
          "size INTEGER NOT NULL, required INTEGER NOT NULL)");
      file.Exec(
          "CREATE TABLE vela_indexes(pos INTEGER PRIMARY KEY, name BLOB NOT NULL, fields BLOB NOT NULL, "
          "options INTEGER NOT NULL)");
      std::string sql = std::string("CREATE TABLE data(") + kRowId + " INTEGER PRIMARY KEY AUTOINCREMENT";
      for (const TFieldDef& f : fieldDefs_) {
        sql += "," + QuoteId(f.Name) + " " + SqlType(f.DataType);
        if (f.Required) sql += " NOT NULL";
      }
      file.Exec(sql + ")");
      for (std::size_t i = 0; i < fieldDefs_.size(); ++i) {
        TStmt st(file, "INSERT INTO vela_fields VALUES(?,?,?,?,?)");
        const TFieldDef& f = fieldDefs_[i];
        st.Bind(1, TValue(static_cast<std::int64_t>(i)));
        st.Bind(2, TValue(f.Name));
        st.Bind(3, TValue(static_cast<int>(f.DataType)));
        st.Bind(4, TValue(f.Size));
        st.Bind(5, TValue(f.Required ? 1 : 0));
        st.Step("Table cannot be created");
      }
      file.Exec("COMMIT");
    } catch (...) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      failure = std::current_exception();
    }
  }
  if (failure) {
    // A file without its definition would only fail later, as a damaged table.
    fs::remove(path, ec);
    fs::remove(fs::path(path.string() + "-journal"), ec);
    std::rethrow_exception(failure);
  }
}

void TTable::AddIndex(const std::string& name, const std::string& fields, TIndexOptions options) {
  if (options & ixPrimary) options |= ixUnique;
  std::shared_ptr<TTableFile> file = file_ ? file_ : TTableFile::Acquire(FilePath());
  std::vector<std::string> names = SplitFields(fields);
  if (names.empty()) throw ETableError("Index without fields on " + tableName_);
  std::string canonical;
  std::vector<int> nos;
  for (const std::string& n : names) {
    int no = file->FieldNo(n);
    if (no < 0) throw ETableError("Field " + n + " not found in " + tableName_);
    if (file->Fields()[static_cast<std::size_t>(no)].DataType == TFieldType::Blob)
      throw ETableError("Blob field " + n + " cannot be indexed");
    if (std::find(nos.begin(), nos.end(), no) != nos.end()) throw ETableError("Field " + n + " twice in an index");
    nos.push_back(no);
    canonical += (canonical.empty() ? "" : ";") + file->Fields()[static_cast<std::size_t>(no)].Name;
  }
  for (const TIndexInfo& ix : file->Indexes()) {
    if ((options & ixPrimary) && (ix.Def.Options & ixPrimary))
      throw ETableError("Table " + tableName_ + " already has a primary index");
    if (!name.empty() && Upper(ix.Def.Name) == Upper(name))
      throw ETableError("Index " + name + " already exists in " + tableName_);
  }
  const std::size_t pos = file->Indexes().size();
  std::string sql = std::string("CREATE ") + ((options & ixUnique) ? "UNIQUE " : "") + "INDEX vx_" +
                    std::to_string(pos) + " ON data(";
  for (std::size_t i = 0; i < nos.size(); ++i) sql += (i ? "," : "") + file->KeyExpr(nos[i]);
  sql += ")";
  TTableTransaction tx(*this, file);
  file->Exec(sql);
  {
    TStmt st(*file, "INSERT INTO vela_indexes VALUES(?,?,?,?)");
    st.Bind(1, TValue(static_cast<std::int64_t>(pos)));
    st.Bind(2, TValue(name));
    st.Bind(3, TValue(canonical));
    st.Bind(4, TValue(static_cast<std::int64_t>(options)));
    st.Step("Index cannot be added");
  }
  tx.Commit();
  file->LoadDefinition();
  ++file->version;
}

std::vector<TIndexDef> TTable::IndexDefs() const {
  std::shared_ptr<TTableFile> file = file_ ? file_ : TTableFile::Acquire(FilePath());
  std::vector<TIndexDef> out;
  for (const TIndexInfo& ix : file->Indexes()) out.push_back(ix.Def);
  return out;
}

// ---------------------------------------------------------------------------------------------
// TTable: open, close, index choice

void TTable::Open() {
  if (Active()) return;
  if (tableName_.empty()) throw ETableError("No table name given");
  std::shared_ptr<TTableFile> file = TTableFile::Acquire(FilePath());
  int indexNo = ResolveIndex(*file, indexName_, indexFieldNames_);
  file_ = std::move(file);
  indexNo_ = indexNo;
  const auto& defs = file_->Fields();
  bool same = fields_.size() == defs.size();
  for (std::size_t i = 0; same && i < defs.size(); ++i)
    same = fields_[i]->FieldName() == defs[i].Name && fields_[i]->DataType() == defs[i].DataType &&
           fields_[i]->Size() == defs[i].Size && fields_[i]->Required() == defs[i].Required;
  if (!same) {
    // Field objects survive a close and reopen of the same table, so callers may keep them.
    fields_.clear();
    byName_.clear();
    for (std::size_t i = 0; i < defs.size(); ++i) {
      fields_.push_back(std::make_unique<TField>(*this, static_cast<int>(i), defs[i]));
      byName_[Upper(defs[i].Name)] = static_cast<int>(i);
    }
  }
  state_ = TDataSetState::Browse;
  ++bufferGeneration_;
  try {
    MoveToEnd(true);
  } catch (...) {
    state_ = TDataSetState::Inactive;
    file_.reset();
    throw;
  }
  Notify(TDataEvent::ActiveChanged);
}

bool TTable::CanModify() const { return Active() && sqlite3_db_readonly(file_->Db(), "main") == 0; }

void TTable::Close() {
  if (!Active()) return;
  state_ = TDataSetState::Inactive;
  ++bufferGeneration_;
  buffer_ = TRecord();
  current_ = TRecord();
  beforeInsert_ = TRecord();
  ahead_.clear();
  behind_.clear();
  modified_ = false;
  eof_ = bof_ = true;
  file_.reset();
  Notify(TDataEvent::ActiveChanged);
}

int TTable::ResolveIndex(const TTableFile& file, const std::string& name, const std::string& fields) {
  const auto& ixs = file.Indexes();
  if (!name.empty()) {
    for (std::size_t i = 0; i < ixs.size(); ++i)
      if (Upper(ixs[i].Def.Name) == Upper(name)) return static_cast<int>(i);
    throw ETableError("Index " + name + " not found in " + file.Name());
  }
  if (!fields.empty()) {
    std::vector<int> want;
    for (const std::string& n : SplitFields(fields)) want.push_back(file.FieldNo(n));
    for (std::size_t i = 0; i < ixs.size(); ++i)
      if (ixs[i].FieldNos == want) return static_cast<int>(i);
    throw ETableError("No index on " + fields + " in " + file.Name());
  }
  for (std::size_t i = 0; i < ixs.size(); ++i)
    if (ixs[i].Def.Options & ixPrimary) return static_cast<int>(i);
  return -1;
}

void TTable::SetIndexName(std::string name) {
  if (Active()) {
    CheckBrowseMode();
    indexNo_ = ResolveIndex(*file_, name, {});
    IndexChanged();
  }
  indexName_ = std::move(name);
  indexFieldNames_.clear();
}

void TTable::SetIndexFieldNames(std::string fields) {
  if (Active()) {
    CheckBrowseMode();
    indexNo_ = ResolveIndex(*file_, {}, fields);
    IndexChanged();
  }
  indexFieldNames_ = std::move(fields);
  indexName_.clear();
}

void TTable::IndexChanged() {
  ahead_.clear();
  behind_.clear();
  if (current_.Id) eof_ = bof_ = false;
  Notify(TDataEvent::DataSetChanged);
}

std::vector<std::string> TTable::IndexFields() const {
  std::vector<std::string> out;
  if (!file_ || indexNo_ < 0) {
    std::shared_ptr<TTableFile> file = file_ ? file_ : TTableFile::Acquire(FilePath());
    int no = file_ ? indexNo_ : ResolveIndex(*file, indexName_, indexFieldNames_);
    if (no < 0) return out;
    for (int f : file->Indexes()[static_cast<std::size_t>(no)].FieldNos)
      out.push_back(file->Fields()[static_cast<std::size_t>(f)].Name);
    return out;
  }
  for (int f : file_->Indexes()[static_cast<std::size_t>(indexNo_)].FieldNos)
    out.push_back(file_->Fields()[static_cast<std::size_t>(f)].Name);
  return out;
}

// ---------------------------------------------------------------------------------------------
// TTable: reading records

std::string TTable::OrderBy(bool forward) const {
  std::string dir = forward ? "" : " DESC";
  std::string s = " ORDER BY ";
  if (indexNo_ >= 0)
    for (int f : file_->Indexes()[static_cast<std::size_t>(indexNo_)].FieldNos) s += file_->KeyExpr(f) + dir + ",";
  return s + kRowId + dir;
}

TTable::TRecord TTable::ReadRow(void* stmt) const {
  auto* s = static_cast<sqlite3_stmt*>(stmt);
  TRecord r;
  r.Id = sqlite3_column_int64(s, 0);
  int n = static_cast<int>(file_->Fields().size());
  r.Values.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    if (sqlite3_column_type(s, i + 1) != SQLITE_NULL) r.Values[static_cast<std::size_t>(i)] = ColumnValue(s, i + 1);
  return r;
}

std::vector<TTable::TRecord> TTable::Query(const std::string& where, const std::vector<TValue>& binds, bool forward,
                                          int limit) const {
  std::string sql = "SELECT " + file_->SelectList() + " FROM data" + (where.empty() ? "" : " WHERE " + where) +
                    OrderBy(forward) + " LIMIT " + std::to_string(limit);
  TStmt st(*file_, sql);
  for (std::size_t i = 0; i < binds.size(); ++i) st.Bind(static_cast<int>(i) + 1, binds[i]);
  std::vector<TRecord> out;
  while (st.Step("Table cannot be read")) out.push_back(ReadRow(*st));
  return out;
}

std::vector<TTable::TRecord> TTable::Fetch(bool forward, bool fromCurrent, int limit) const {
  if (!fromCurrent) return Query({}, {}, forward, limit);
  std::string lhs = "(", rhs = "(";
  std::vector<TValue> binds;
  if (indexNo_ >= 0)
    for (int f : file_->Indexes()[static_cast<std::size_t>(indexNo_)].FieldNos) {
      lhs += file_->KeyExpr(f) + ",";
      rhs += "?,";
      binds.push_back(KeyBinding(file_->Fields()[static_cast<std::size_t>(f)],
                                 current_.Values[static_cast<std::size_t>(f)]));
    }
  lhs += std::string(kRowId) + ")";
  rhs += "?)";
  binds.emplace_back(current_.Id);
  return Query(lhs + (forward ? " > " : " < ") + rhs, binds, forward, limit);
}

bool TTable::ReadById(std::int64_t id, TRecord& out) const {
  std::string sql = "SELECT " + file_->SelectList() + " FROM data WHERE " + kRowId + "=?";
  TStmt st(*file_, sql);
  st.Bind(1, TValue(id));
  if (!st.Step("Table cannot be read")) return false;
  out = ReadRow(*st);
  return true;
}

void TTable::Revalidate() const {
  if (state_ != TDataSetState::Browse || !current_.Id || currentVersion_ == file_->version) return;
  currentVersion_ = file_->version;
  TRecord fresh;
  // A record deleted meanwhile keeps its last values, so navigation goes on from its place.
  if (ReadById(current_.Id, fresh)) current_ = std::move(fresh);
}

const TValue& TTable::BufferValue(int index) const {
  CheckActive();
  auto i = static_cast<std::size_t>(index);
  if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert) return buffer_.Values.at(i);
  Revalidate();
  return current_.Id ? current_.Values.at(i) : kNull;
}

void TTable::SetBufferValue(int index, TValue v) {
  CheckActive();
  if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert)
    throw ETableError("Table " + tableName_ + " is not in edit or insert mode");
  auto i = static_cast<std::size_t>(index);
  buffer_.Values.at(i) = std::move(v);
  changed_[i] = true;
  modified_ = true;
}

TField* TTable::FindField(std::string_view name) const {
  auto it = byName_.find(Upper(name));
  return it == byName_.end() ? nullptr : fields_[static_cast<std::size_t>(it->second)].get();
}

TField& TTable::FieldByName(std::string_view name) const {
  if (TField* f = FindField(name)) return *f;
  throw ETableError("Field '" + std::string(name) + "' not found in " + tableName_);
}

// ---------------------------------------------------------------------------------------------
// TTable: navigation

void TTable::CheckBrowseMode() {
  CheckActive();
  if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert) {
    if (modified_)
      Post();
    else
      Cancel();
  }
}

void TTable::SetCurrent(TRecord rec) {
  current_ = std::move(rec);
  currentVersion_ = file_->version;
  ++bufferGeneration_;
}

void TTable::ClearCurrent() {
  current_ = TRecord();
  ahead_.clear();
  behind_.clear();
  eof_ = bof_ = true;
  ++bufferGeneration_;
}

void TTable::DropStalePrefetch() const {
  if (prefetchVersion_ != file_->version) {
    ahead_.clear();
    behind_.clear();
    prefetchVersion_ = file_->version;
  }
}

void TTable::MoveToEnd(bool first) {
  auto rows = Fetch(first, false, kPrefetch);
  batch_ = kPrefetch;
  ahead_.clear();
  behind_.clear();
  prefetchVersion_ = file_->version;
  if (rows.empty()) {
    ClearCurrent();
    return;
  }
  auto& other = first ? ahead_ : behind_;
  for (std::size_t i = 1; i < rows.size(); ++i) other.push_back(std::move(rows[i]));
  SetCurrent(std::move(rows[0]));
  bof_ = first;
  eof_ = !first;
}

void TTable::First() {
  CheckBrowseMode();
  MoveToEnd(true);
  Notify(TDataEvent::DataSetChanged);
}

void TTable::Last() {
  CheckBrowseMode();
  MoveToEnd(false);
  Notify(TDataEvent::DataSetChanged);
}

bool TTable::Step(bool forward) {
  if (!current_.Id) return false;
  Revalidate();
  DropStalePrefetch();
  auto& front = forward ? ahead_ : behind_;
  auto& back = forward ? behind_ : ahead_;
  if (front.empty()) {
    auto rows = Fetch(forward, true, batch_);
    batch_ = std::min(batch_ * 2, kPrefetch);
    for (auto& r : rows) front.push_back(std::move(r));
  }
  if (front.empty()) return false;
  back.push_front(std::move(current_));
  if (back.size() > static_cast<std::size_t>(kPrefetch)) back.pop_back();
  TRecord next = std::move(front.front());
  front.pop_front();
  SetCurrent(std::move(next));
  return true;
}

void TTable::Next() {
  CheckBrowseMode();
  if (eof_) return;
  if (Step(true)) {
    bof_ = false;
    Notify(TDataEvent::DataSetChanged);
  } else {
    eof_ = true;
  }
}

void TTable::Prior() {
  CheckBrowseMode();
  if (bof_) return;
  if (Step(false)) {
    eof_ = false;
    Notify(TDataEvent::DataSetChanged);
  } else {
    bof_ = true;
  }
}

bool TTable::IsEmpty() const {
  CheckActive();
  TStmt st(*file_, "SELECT EXISTS(SELECT 1 FROM data)");
  st.Step("Table cannot be read");
  return sqlite3_column_int(*st, 0) == 0;
}

std::int64_t TTable::RecordCount() const {
  CheckActive();
  TStmt st(*file_, "SELECT count(*) FROM data");
  st.Step("Table cannot be read");
  return sqlite3_column_int64(*st, 0);
}

void TTable::Refresh() {
  CheckBrowseMode();
  ahead_.clear();
  behind_.clear();
  if (current_.Id) {
    TRecord fresh;
    if (ReadById(current_.Id, fresh)) {
      SetCurrent(std::move(fresh));
    } else {
      Reposition();
    }
  } else {
    MoveToEnd(true);
  }
  Notify(TDataEvent::DataSetChanged);
}

// After the current record went away: the next record, else the prior one (at Eof).
void TTable::Reposition() {
  ahead_.clear();
  behind_.clear();
  prefetchVersion_ = file_->version;
  auto next = Fetch(true, true, 1);
  if (!next.empty()) {
    SetCurrent(std::move(next[0]));
    eof_ = bof_ = false;
    return;
  }
  auto prior = Fetch(false, true, 1);
  if (!prior.empty()) {
    SetCurrent(std::move(prior[0]));
    eof_ = true;
    bof_ = false;
    return;
  }
  ClearCurrent();
}

std::vector<TValue> TTable::KeyValues(const std::vector<TValue>& key, std::string& where, bool nearest) const {
  if (indexNo_ < 0) throw ETableError("Table " + tableName_ + " has no index to search");
  const auto& nos = file_->Indexes()[static_cast<std::size_t>(indexNo_)].FieldNos;
  if (key.empty() || key.size() > nos.size())
    throw ETableError("Wrong number of key values for table " + tableName_);
  std::vector<TValue> binds;
  std::string lhs, rhs;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const TFieldDef& f = file_->Fields()[static_cast<std::size_t>(nos[i])];
    binds.push_back(KeyBinding(f, ConvertForField(f, key[i])));
    if (nearest) {
      lhs += (i ? "," : "") + file_->KeyExpr(nos[i]);
      rhs += i ? ",?" : "?";
    } else {
      where += (i ? " AND " : "") + file_->KeyExpr(nos[i]) + "=?";
    }
  }
  if (nearest) where = "(" + lhs + ") >= (" + rhs + ")";
  return binds;
}

bool TTable::GoFound(std::vector<TRecord> rows) {
  if (rows.empty()) return false;
  ahead_.clear();
  behind_.clear();
  batch_ = kFirstBatch;
  SetCurrent(std::move(rows[0]));
  eof_ = bof_ = false;
  Notify(TDataEvent::DataSetChanged);
  return true;
}

bool TTable::FindKey(const std::vector<TValue>& key) {
  CheckBrowseMode();
  std::string where;
  std::vector<TValue> binds = KeyValues(key, where, false);
  return GoFound(Query(where, binds, true, 1));
}

void TTable::FindNearest(const std::vector<TValue>& key) {
  CheckBrowseMode();
  std::string where;
  std::vector<TValue> binds = KeyValues(key, where, true);
  if (!GoFound(Query(where, binds, true, 1))) Last();
}

bool TTable::Locate(const std::string& fields, const std::vector<TValue>& values) {
  CheckBrowseMode();
  std::vector<std::string> names = SplitFields(fields);
  if (names.empty() || names.size() != values.size())
    throw ETableError("Wrong number of values to locate in " + tableName_);
  std::string where;
  std::vector<TValue> binds;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const TField& field = FieldByName(names[i]);
    const TFieldDef& f = file_->Fields()[static_cast<std::size_t>(field.Index())];
    TValue v = ConvertForField(f, values[i]);
    if (i) where += " AND ";
    if (v.IsNull() || (v.IsBytes() && v.Bytes().empty())) {
      // A blank matches a NULL and an empty text alike.
      where += "(" + QuoteId(f.Name) + " IS NULL OR " + QuoteId(f.Name) + "=x'')";
    } else {
      where += QuoteId(f.Name) + "=?";
      binds.push_back(std::move(v));
    }
  }
  return GoFound(Query(where, binds, true, 1));
}

TBookmark TTable::GetBookmark() const {
  CheckActive();
  return TBookmark{current_.Id};
}

bool TTable::GotoBookmark(const TBookmark& bookmark) {
  CheckBrowseMode();
  if (!bookmark.Valid()) return false;
  TRecord rec;
  if (!ReadById(bookmark.RecordId, rec)) return false;
  std::vector<TRecord> rows;
  rows.push_back(std::move(rec));
  return GoFound(std::move(rows));
}

// ---------------------------------------------------------------------------------------------
// TTable: editing

void TTable::SetState(TDataSetState state) {
  if (state_ == state) return;
  state_ = state;
  Notify(TDataEvent::StateChanged);
}

void TTable::Edit() {
  CheckActive();
  if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert) return;
  if (!current_.Id) throw ETableError("Table " + tableName_ + " has no current record to edit");
  TRecord fresh;
  if (!ReadById(current_.Id, fresh)) throw ETableError("The record was deleted from " + tableName_);
  SetCurrent(fresh);
  buffer_ = std::move(fresh);
  changed_.assign(buffer_.Values.size(), false);
  modified_ = false;
  SetState(TDataSetState::Edit);
}

void TTable::Insert() {
  CheckBrowseMode();
  beforeInsert_ = std::move(current_);  // current_ is not read while inserting
  current_ = TRecord();
  buffer_ = TRecord();
  buffer_.Values.assign(file_->Fields().size(), TValue());
  changed_.assign(buffer_.Values.size(), false);
  modified_ = false;
  ++bufferGeneration_;
  SetState(TDataSetState::Insert);
}

void TTable::Post() {
  CheckActive();
  if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert) return;
  const auto& defs = file_->Fields();
  for (std::size_t i = 0; i < defs.size(); ++i)
    if (defs[i].Required && buffer_.Values[i].IsNull())
      throw ETableError("Field '" + defs[i].Name + "' must have a value (" + tableName_ + ")");
  if (state_ == TDataSetState::Insert) {
    TStmt st(*file_, file_->InsertSql());
    for (std::size_t i = 0; i < defs.size(); ++i) BindStored(st, static_cast<int>(i) + 1, defs[i], buffer_.Values[i]);
    st.Step("Record cannot be written");
    buffer_.Id = sqlite3_last_insert_rowid(file_->Db());
    ++file_->version;
  } else if (modified_) {
    std::string sql = "UPDATE data SET ";
    std::vector<std::size_t> cols;
    for (std::size_t i = 0; i < defs.size(); ++i)
      if (changed_[i]) {
        sql += (cols.empty() ? "" : ",") + QuoteId(defs[i].Name) + "=?";
        cols.push_back(i);
      }
    TStmt st(*file_, sql + " WHERE " + kRowId + "=?");
    for (std::size_t k = 0; k < cols.size(); ++k)
      BindStored(st, static_cast<int>(k) + 1, defs[cols[k]], buffer_.Values[cols[k]]);
    st.Bind(static_cast<int>(cols.size()) + 1, TValue(buffer_.Id));
    st.Step("Record cannot be written");
    if (sqlite3_changes(file_->Db()) == 0) throw ETableError("The record was deleted from " + tableName_);
    ++file_->version;
  }
  ahead_.clear();
  behind_.clear();
  SetCurrent(std::move(buffer_));
  buffer_ = TRecord();
  beforeInsert_ = TRecord();
  modified_ = false;
  eof_ = bof_ = false;
  SetState(TDataSetState::Browse);
  Notify(TDataEvent::DataSetChanged);
}

void TTable::Cancel() {
  CheckActive();
  if (state_ == TDataSetState::Browse) return;
  if (state_ == TDataSetState::Insert) {
    current_ = std::move(beforeInsert_);
    currentVersion_ = 0;  // re-read on the next access
  }
  buffer_ = TRecord();
  beforeInsert_ = TRecord();
  modified_ = false;
  ++bufferGeneration_;
  SetState(TDataSetState::Browse);
  Notify(TDataEvent::DataSetChanged);
}

void TTable::Delete() {
  CheckActive();
  if (state_ == TDataSetState::Insert) {
    Cancel();
    return;
  }
  if (state_ == TDataSetState::Edit) Cancel();
  if (!current_.Id) throw ETableError("Table " + tableName_ + " has no current record to delete");
  {
    TStmt st(*file_, std::string("DELETE FROM data WHERE ") + kRowId + "=?");
    st.Bind(1, TValue(current_.Id));
    st.Step("Record cannot be deleted");
  }
  ++file_->version;
  Reposition();
  Notify(TDataEvent::DataSetChanged);
}

void TTable::EmptyTable() {
  std::shared_ptr<TTableFile> file = file_ ? file_ : TTableFile::Acquire(FilePath());
  if (Active() && state_ != TDataSetState::Browse) Cancel();
  file->Exec("DELETE FROM data");
  ++file->version;
  if (Active()) {
    ClearCurrent();
    Notify(TDataEvent::DataSetChanged);
  }
}

// ---------------------------------------------------------------------------------------------
// TTable: observers

int TTable::AddObserver(TDataObserver observer) {
  int id = nextObserverId_++;
  observers_.push_back(TObserverSlot{id, std::move(observer)});
  return id;
}

void TTable::RemoveObserver(int id) {
  std::erase_if(observers_, [id](const TObserverSlot& s) { return s.Id == id; });
}

void TTable::DisableControls() { ++disableCount_; }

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
    auto it = std::find_if(observers_.begin(), observers_.end(), [id](const TObserverSlot& s) { return s.Id == id; });
    if (it != observers_.end() && it->Fn) {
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
  savepoint_ = "vela_sp" + std::to_string(++file_->savepoints);
  file_->Exec("SAVEPOINT " + savepoint_);
}

TTableTransaction::~TTableTransaction() {
  if (done_) return;
  try {
    Rollback();
  } catch (...) {
  }
}

void TTableTransaction::Commit() {
  if (done_) return;
  file_->Exec("RELEASE " + savepoint_);
  done_ = true;
}

void TTableTransaction::Rollback() {
  if (done_) return;
  done_ = true;
  ++file_->version;  // every cursor re-reads what it holds
  file_->Exec("ROLLBACK TO " + savepoint_);
  file_->Exec("RELEASE " + savepoint_);
}

}  // namespace vela
