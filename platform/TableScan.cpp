// Scans: chosen fields of every record in index order, or every field of the records of one
// key, by one prepared select.
#include "platform/TableImpl.h"

#include <algorithm>
#include <limits>

namespace vela {

using namespace detail;

// Each column is taken from the statement once (sqlite3_column_value) and read through the
// value: every sqlite3_column_* call pays the statement's checks again. The connection has one
// thread (SQLITE_OPEN_NOMUTEX), so the unprotected value may be read directly.
int TScanRow::AsInteger(int field) const {
  // Drops the flag of ReadInteger: a NULL reads as 0 and an integer too large for int as the
  // nearest limit, with no sign of either to the caller.
  int v = 0;
  ReadInteger(field, v);
  return v;
}

// True only when the column holds an integer that fits an int, so out is then exactly what is
// stored. A stored 3000000000 gives 2147483647 and false; a NULL gives 0 and false.
bool TScanRow::ReadInteger(int field, int& out) const {
  const int col = field + first_;
  sqlite3_value* v = sqlite3_column_value(stmt_, col);
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
      const std::int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
      const std::int64_t stored = sqlite3_value_int64(v);
      out = static_cast<int>(std::clamp(stored, lo, hi));
      return stored == out;
    }
    case SQLITE_NULL:
      out = 0;
      return false;
    // Floats, text and blobs are converted, but the result is false even where the conversion
    // loses nothing.
    default:
      out = IntegerOf(ColumnValue(stmt_, col));
      return false;
  }
}

double TScanRow::AsFloat(int field) const {
  const int col = field + first_;
  sqlite3_value* v = sqlite3_column_value(stmt_, col);
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      return static_cast<double>(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
      return sqlite3_value_double(v);
    case SQLITE_NULL:
      return 0;
    default: {
      double d = 0;
      const TValue value = ColumnValue(stmt_, col);
      // Only bytes that parse as a number count; for others the answer is 0, the same as for NULL.
      return value.IsBytes() && ParseFloat(value.Bytes(), d) ? d : 0;
    }
  }
}

// Text and blobs are copied straight from SQLite's buffer into out, whose capacity is used again
// from row to row; only numbers take the way through a TValue.
void TScanRow::ReadString(int field, std::string& out) const {
  std::string_view bytes;
  if (BytesView(field, bytes))
    out.assign(bytes);
  else if (sqlite3_value_type(sqlite3_column_value(stmt_, field + first_)) == SQLITE_NULL)
    out.clear();  // what a NULL value's text is, without making the value
  else
    StringOf(ColumnValue(stmt_, field + first_), out);
}

// The view points into memory of the statement and holds only until its next step, so a caller
// that keeps the bytes must copy them. False means NULL or a number, which sets it apart from an
// empty text.
bool TScanRow::BytesView(int field, std::string_view& out) const {
  sqlite3_value* v = sqlite3_column_value(stmt_, field + first_);
  switch (sqlite3_value_type(v)) {
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
      // SQLite gives a null pointer for a blob of length zero, which becomes an empty view.
      out = p ? std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string_view();
      return true;
    }
    default:
      out = {};
      return false;
  }
}

// Only a select with the row ID in front (first_ of 1, as the key scans pass) has a bookmark; the
// scans by field names pass 0 and get bookmark 0.
TBookmark TScanRow::Bookmark() const { return TBookmark{first_ > 0 ? sqlite3_column_int64(stmt_, 0) : 0}; }

// Each row is handed over as the same TScanRow on the moving statement, so row must not keep it
// after the call. An exception from row ends the scan and passes to the caller.
void TTable::RunScan(const std::string& sql, const std::vector<TValue>& binds, int first,
                     const std::function<void(const TScanRow&)>& row) const {
  // A statement of its own (a spare one where there is), so that a scan inside a scan is safe.
  struct TSpare {
    TTableFile& file;
    const std::string& sql;
    sqlite3_stmt* stmt = nullptr;
    // Runs on every way out, an exception from row included, so the statement goes back to the
    // file.
    ~TSpare() { file.KeepSpare(sql, stmt); }
  } st{*file_, sql, file_->TakeSpare(sql)};
  if (!st.stmt && sqlite3_prepare_v3(file_->Db(), sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                     &st.stmt, nullptr) != SQLITE_OK)
    file_->Fail("Table cannot be read");
  // SQLite counts parameters from 1, the vector from 0.
  for (std::size_t i = 0; i < binds.size(); ++i) BindValue(*file_, st.stmt, static_cast<int>(i) + 1, binds[i], true);
  const TScanRow current(st.stmt, first);
  for (;;) {
    const int rc = sqlite3_step(st.stmt);
    if (rc == SQLITE_DONE) return;
    if (rc != SQLITE_ROW) file_->FailWith(rc, "Table cannot be read (" + file_->Name() + "): " + sqlite3_errmsg(file_->Db()));
    row(current);
  }
}

void TTable::Scan(const std::string& indexName, const std::vector<std::string>& fields,
                  const std::function<void(const TScanRow&)>& row) const {
  CheckActive();
  // The index is chosen for this scan alone; indexNo_ stays as it is. An unknown name throws, and
  // an empty one falls back to the primary index, or to -1 without one.
  ScanInIndex(ResolveIndex(*file_, indexName, {}), fields, row);
}

void TTable::Scan(const std::vector<std::string>& fields, const std::function<void(const TScanRow&)>& row) const {
  CheckActive();
  ScanInIndex(indexNo_, fields, row);
}

void TTable::ScanStored(const std::vector<std::string>& fields, const std::function<void(const TScanRow&)>& row) const {
  CheckActive();
  // -1 stands for no index, whatever index the table has chosen.
  ScanInIndex(-1, fields, row);
}

void TTable::ScanInIndex(int indexNo, const std::vector<std::string>& fields,
                         const std::function<void(const TScanRow&)>& row) const {
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < fields.size(); ++i)
    sql += (i ? "," : "") + QuoteId(file_->Fields()[static_cast<std::size_t>(FieldByName(fields[i]).Index())].Name);
  // With no fields asked for, the select still needs a column; row then runs once for each record.
  if (fields.empty()) sql += kRowId;
  sql += " FROM data" + IndexOrder(*file_, indexNo, true);
  RunScan(sql, {}, 0, row);
}

void TTable::ScanKey(const std::vector<TValue>& key, const std::function<void(const TScanRow&)>& row) const {
  CheckActive();
  // The select list is "*", whose first column is the row ID, so field n of the table is column n
  // + 1.
  ScanKeyFrom(indexNo_, file_->SelectList(), key, row);
}

namespace {
// The row then counts fields by their place in this list, not in the table: with fields {4, 2},
// field 0 of the row is the table's field 4.
std::string FieldList(const TTableFile& file, const std::string& table, const std::vector<int>& fields) {
  std::string list = kRowId;
  for (const int f : fields) {
    if (f < 0 || static_cast<std::size_t>(f) >= file.Fields().size())
      throw ETableError("Table " + table + " has no field " + std::to_string(f));
    list += "," + QuoteId(file.Fields()[static_cast<std::size_t>(f)].Name);
  }
  return list;
}
}  // namespace

void TTable::ScanKey(const std::vector<TValue>& key, const std::vector<int>& fields,
                     const std::function<void(const TScanRow&)>& row) const {
  CheckActive();
  ScanKeyFrom(indexNo_, FieldList(*file_, tableName_, fields), key, row);
}

void TTable::ScanIndexKey(const std::string& indexFields, const std::vector<TValue>& key, const std::vector<int>& fields,
                          const std::function<void(const TScanRow&)>& row) const {
  CheckActive();
  // The index must have exactly these fields in this order, or ResolveIndex throws.
  ScanKeyFrom(ResolveIndex(*file_, {}, indexFields), FieldList(*file_, tableName_, fields), key, row);
}

void TTable::ScanKeyFrom(int indexNo, const std::string& list, const std::vector<TValue>& key,
                         const std::function<void(const TScanRow&)>& row) const {
  if (indexNo < 0) throw ETableError("Table " + tableName_ + " has no index to search");
  const auto& nos = file_->Indexes()[static_cast<std::size_t>(indexNo)].FieldNos;
  // A key may cover just the leading fields of the index: one with three fields takes one to three
  // values.
  if (key.empty() || key.size() > nos.size()) throw ETableError("Wrong number of key values for table " + tableName_);
  std::vector<TValue> binds;
  std::string where;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const TFieldDef& f = file_->Fields()[static_cast<std::size_t>(nos[i])];
    // The value is brought to the field's type, then to the form that KeyExpr compares. AddIndex
    // builds its indexes on the same expression, which lets SQLite search the index.
    binds.push_back(KeyBinding(f, ConvertForField(f, key[i])));
    where += (i ? " AND " : "") + file_->KeyExpr(nos[i]) + "=?";
  }
  RunScan("SELECT " + list + " FROM data WHERE " + where + IndexOrder(*file_, indexNo, true), binds, 1, row);
}

}  // namespace vela
