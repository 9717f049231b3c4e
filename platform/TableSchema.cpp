// Table files: creation, the definition of fields and indexes and its checks, opening and
// closing, and the choice of index.
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <unordered_set>

#include "platform/Log.h"
#include "platform/TableCheck.h"
#include "platform/TableImpl.h"

namespace fs = std::filesystem;

namespace vela {

using namespace detail;

namespace {

// Marks a database file as one of our tables ("VKT3").
constexpr int kApplicationId = 0x564B5433;
constexpr int kSchemaVersion = 1;

std::mutex gRegistryMutex;
std::map<std::string, std::weak_ptr<TTableFile>>& Registry() {
  static std::map<std::string, std::weak_ptr<TTableFile>> r;
  return r;
}
// Files being opened and checked outside the lock: another file's open goes on beside them,
// the same file's waits for them.
std::set<std::string>& Opening() {
  static std::set<std::string> s;
  return s;
}
std::condition_variable gOpeningEnded;

// Set before the first connection: SQLite's count of its allocations takes one mutex for every
// allocation of every connection, and two threads opening files side by side waited there.
// Nothing here asks for the count or sets a heap limit.
[[maybe_unused]] const bool gAllocationsUncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

// The registry's file under key once no open of it is under way; null when there is none.
std::shared_ptr<TTableFile> SettledFile(std::unique_lock<std::mutex>& lock, const std::string& key) {
  gOpeningEnded.wait(lock, [&] { return Opening().count(key) == 0; });
  auto it = Registry().find(key);
  return it == Registry().end() ? nullptr : it->second.lock();
}

void ValidateDefs(const std::vector<TFieldDef>& defs) {
  if (defs.empty()) throw ETableError("A table needs at least one field");
  std::unordered_set<std::string> seen{Upper(kRowId)};
  for (const TFieldDef& f : defs) {
    if (f.Name.empty() || f.Name.find('\0') != std::string::npos || f.Name.find(';') != std::string::npos)
      throw ETableError("Invalid field name '" + f.Name + "'");
    if (!seen.insert(Upper(f.Name)).second) throw ETableError("Duplicate or reserved field name '" + f.Name + "'");
    if (f.DataType == TFieldType::String && (f.Size < 1 || f.Size > 255))
      throw ETableError("Invalid size of string field '" + f.Name + "'");
    if (f.Size < 0) throw ETableError("Invalid size of field '" + f.Name + "'");
  }
}

// A text column as it stands, empty for any other value.
std::string_view TextColumn(sqlite3_stmt* s, int col) {
  if (sqlite3_column_type(s, col) != SQLITE_TEXT) return {};
  return {reinterpret_cast<const char*>(sqlite3_column_text(s, col)), static_cast<std::size_t>(sqlite3_column_bytes(s, col))};
}

// The tables and indexes a table file of ours holds (the names compare as SQLite's = and GLOB).
bool IsOwnObject(std::string_view type, std::string_view name) {
  if (type == "table")
    return name == "data" || name == "vela_fields" || name == "vela_indexes" || name == "sqlite_sequence";
  return type == "index" && name.starts_with("vx_");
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

void TTableFile::LoadDefinition(bool checkDamage) {
  // One read lock for all of its statements where no transaction holds one already: each
  // statement on its own takes the file's lock and looks for a journal again.
  if (!sqlite3_get_autocommit(db_)) {
    ReadDefinition(checkDamage);
    return;
  }
  Exec("BEGIN");
  try {
    ReadDefinition(checkDamage);
  } catch (...) {
    (void)sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);  // an error may have ended it
    throw;
  }
  Exec("COMMIT");
}

void TTableFile::ReadDefinition(bool checkDamage) {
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
  if (checkDamage) {
    TStmt st(*this, "PRAGMA quick_check");
    if (!st.Step("Table file is damaged") ||
        std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(*st, 0))) != "ok")
      throw ETableDamaged("Table file " + Name() + " is damaged");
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
    // The data table must have exactly our columns, none of them hidden or generated: the
    // selects read them as "*".
    std::vector<std::string> cols;
    bool plain = true;
    // The pragma itself, in column order, costs a third of its table function's select.
    // Its columns: cid, name, type, notnull, dflt_value, pk, hidden.
    TStmt st(*this, "PRAGMA table_xinfo('data')");
    while (st.Step("Table definition cannot be read")) {
      cols.emplace_back(TextColumn(*st, 1));
      plain = plain && sqlite3_column_type(*st, 6) == SQLITE_INTEGER && sqlite3_column_int(*st, 6) == 0;
    }
    bool ok = plain && cols.size() == fields_.size() + 1 && cols[0] == kRowId;
    for (std::size_t i = 0; ok && i < fields_.size(); ++i) ok = cols[i + 1] == fields_[i].Name;
    if (!ok) throw ETableError("Table definition of " + Name() + " is damaged");
  }
  // The schema's objects, read once: SQLite refuses to load a schema whose rows' types and
  // names do not match what they create, so these are what the file brings.
  std::vector<std::string> indexNames;
  bool foreign = false;
  {
    TStmt st(*this, "SELECT type, name FROM sqlite_master");
    while (st.Step("Table definition cannot be read")) {
      const std::string_view type = TextColumn(*st, 0), name = TextColumn(*st, 1);
      if (type == "index") indexNames.emplace_back(name);
      foreign = foreign || !IsOwnObject(type, name);
    }
  }
  {
    TStmt st(*this, "SELECT name, fields, options, pos FROM vela_indexes ORDER BY pos");
    while (st.Step("Table definition cannot be read")) {
      TIndexInfo ix;
      TValue name = ColumnValue(*st, 0), flds = ColumnValue(*st, 1);
      ix.Def.Name = name.IsBytes() ? name.Bytes() : "";
      ix.Def.Fields = flds.IsBytes() ? flds.Bytes() : "";
      ix.Def.Options = static_cast<TIndexOptions>(sqlite3_column_int(*st, 2));
      const std::string own = "vx_" + std::to_string(sqlite3_column_int64(*st, 3));
      bool present = std::count(indexNames.begin(), indexNames.end(), own) == 1;
      for (const std::string& fn : SplitFields(ix.Def.Fields)) ix.FieldNos.push_back(FieldNo(fn));
      if (!present || ix.FieldNos.empty() ||
          std::find(ix.FieldNos.begin(), ix.FieldNos.end(), -1) != ix.FieldNos.end())
        throw ETableError("Index definition of " + Name() + " is damaged");
      indexes_.push_back(std::move(ix));
    }
  }
  // Nothing but our own tables and indexes: a trigger or view brought by a file would run (or
  // answer) in place of the table whenever it is used.
  if (foreign) throw ETableError("File " + Name() + " is not a table of this program");
  if (indexNames.size() != indexes_.size()) throw ETableError("Index definition of " + Name() + " is damaged");
  // The row ID and the fields in their order, as checked above: a list of 70 names costs a
  // prepare of each cursor statement a quarter more to parse, and of the insert three times
  // as much (a NULL row ID takes the next one, as an omitted one does).
  selectList_ = "*";
  insertSql_ = "INSERT INTO data VALUES(NULL";
  for (std::size_t i = 0; i < fields_.size(); ++i) insertSql_ += ",?";
  insertSql_ += ")";
}

std::shared_ptr<TTableFile> TTableFile::Acquire(const fs::path& path) { return AcquireAs(path, true, nullptr); }

std::shared_ptr<TTableFile> TTableFile::AcquireIfIdle(const fs::path& path, const TBeforeShared& beforeShared) {
  return AcquireAs(path, false, beforeShared);
}

std::shared_ptr<TTableFile> TTableFile::AcquireAs(const fs::path& path, bool waitForOthers,
                                                  const TBeforeShared& beforeShared) {
  const std::string key = TableFileKey(path);
  std::unique_lock lock(gRegistryMutex);
  if (!waitForOthers && Opening().count(key)) return nullptr;
  if (auto file = SettledFile(lock, key)) return file;
  // A failed open leaves nothing: whoever waited opens the file again and meets the failure.
  Opening().insert(key);
  struct TOpened {
    std::unique_lock<std::mutex>& Lock;
    const std::string& Key;
    ~TOpened() {
      if (!Lock.owns_lock()) Lock.lock();
      Opening().erase(Key);
      gOpeningEnded.notify_all();
    }
  } opened{lock, key};
  lock.unlock();
  std::shared_ptr<TTableFile> file = OpenChecked(path, key);
  if (beforeShared) beforeShared(file);
  lock.lock();
  Registry()[key] = file;
  return file;
}

void detail::DistrustSchema(sqlite3* db) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

std::shared_ptr<TTableFile> TTableFile::OpenChecked(const fs::path& path, const std::string& key) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) throw ETableError("Table " + path.filename().string() + " not found");
  sqlite3* db = nullptr;
  // One thread at a time uses a connection.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    throw ETableError("Table " + path.filename().string() + " cannot be opened: " + msg);
  }
  auto file = std::make_shared<TTableFile>(path, db);
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 2000);
  DistrustSchema(db);
  // A file that stands as it stood when it last passed the check is not checked again.
  const bool known = IsKnownSound(key, path);
  try {
    file->Exec("PRAGMA journal_mode=DELETE");
    file->Exec("PRAGMA synchronous=FULL");
    file->LoadDefinition(!known);
    if (!known) NoteSound(key, path);
  } catch (const ETableDamaged&) {
    throw;
  } catch (const ETableError& e) {
    std::string what = e.what();
    if (what.find("is not a table") != std::string::npos || what.find("damaged") != std::string::npos) throw;
    throw ETableError("Table file " + path.filename().string() + " is damaged or not a table: " + what);
  }
  return file;
}

bool TTableFile::IsOpenInProcess(const fs::path& path) {
  const std::string key = TableFileKey(path);
  std::unique_lock lock(gRegistryMutex);
  return SettledFile(lock, key) != nullptr;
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
    LogCaught(lcPlatform(), "table not closed cleanly");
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
  OpenOn(TTableFile::Acquire(FilePath()));
}

void TTable::OpenOn(std::shared_ptr<TTableFile> file) {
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
  rows_ = std::make_unique<TCursorRows>(*file_);
  file_->AddCursor(this);
  try {
    // The first record by its row ID alone: most cursors move or scan before they read a
    // record, and a select of every field costs as much to prepare as hundreds of reads.
    sqlite3_stmt* s = rows_->Get(std::string("SELECT ") + kRowId + " FROM data" + OrderBy(true) + " LIMIT 1");
    if (rows_->Step(s)) {
      TakeRow(s, false, true);
      rows_->SetOpening();
      bof_ = true;
      eof_ = false;
    } else {
      ClearCurrent();
    }
  } catch (...) {
    state_ = TDataSetState::Inactive;
    Detach();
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
  loaded_.clear();
  complete_ = true;
  beforeInsert_ = TRecord();
  modified_ = false;
  eof_ = bof_ = true;
  Detach();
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

// The statements go before the connection they belong to.
void TTable::Detach() {
  file_->RemoveCursor(this);
  rows_.reset();
  file_.reset();
}

void TTable::IndexChanged() {
  rows_->StopStepping();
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

}  // namespace vela
