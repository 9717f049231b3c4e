#pragma once
// Internals of the table layer (platform/Table*.cpp): the shared connection of a file, cached
// statements and the conversions between field values and what SQLite stores.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Table.h"

namespace vela {

namespace detail {

constexpr const char* kRowId = "vela_rid";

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
    sqlite3_close_v2(db_);
  }
  TTableFile(const TTableFile&) = delete;
  TTableFile& operator=(const TTableFile&) = delete;

  static std::shared_ptr<TTableFile> Acquire(const std::filesystem::path& path);
  static bool IsOpenInProcess(const std::filesystem::path& path);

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

 private:
  std::filesystem::path path_;
  sqlite3* db_;
  std::vector<TFieldDef> fields_;
  std::vector<TIndexInfo> indexes_;
  std::unordered_map<std::string, int> byName_;
  std::string selectList_;
  std::string insertSql_;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

namespace detail {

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
void BindStored(TStmt& st, int pos, const TFieldDef& f, const TValue& v);

}  // namespace detail

}  // namespace vela
