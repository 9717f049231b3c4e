// Scans: chosen fields of every record in index order, by one prepared select.
#include "platform/TableImpl.h"

namespace vela {

using namespace detail;

int TScanRow::AsInteger(int field) const {
  switch (sqlite3_column_type(stmt_, field)) {
    case SQLITE_INTEGER:
      return IntegerOf(TValue(static_cast<std::int64_t>(sqlite3_column_int64(stmt_, field))));
    case SQLITE_NULL:
      return 0;
    default:
      return IntegerOf(ColumnValue(stmt_, field));
  }
}

void TScanRow::ReadString(int field, std::string& out) const {
  switch (sqlite3_column_type(stmt_, field)) {
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, field));
      out.assign(p ? p : "", p ? static_cast<std::size_t>(sqlite3_column_bytes(stmt_, field)) : 0);
      return;
    }
    default:
      StringOf(ColumnValue(stmt_, field), out);
  }
}

void TTable::Scan(const std::string& indexName, const std::vector<std::string>& fields,
                  const std::function<void(const TScanRow&)>& row) const {
  CheckActive();
  const int indexNo = ResolveIndex(*file_, indexName, {});
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < fields.size(); ++i)
    sql += (i ? "," : "") + QuoteId(file_->Fields()[static_cast<std::size_t>(FieldByName(fields[i]).Index())].Name);
  if (fields.empty()) sql += kRowId;
  sql += " FROM data" + IndexOrder(*file_, indexNo, true);
  // A statement of its own (a spare one where there is), so that a scan inside a scan is safe.
  struct TSpare {
    TTableFile& file;
    const std::string& sql;
    sqlite3_stmt* stmt = nullptr;
    ~TSpare() { file.KeepSpare(sql, stmt); }
  } st{*file_, sql, file_->TakeSpare(sql)};
  if (!st.stmt && sqlite3_prepare_v3(file_->Db(), sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                     &st.stmt, nullptr) != SQLITE_OK)
    file_->Fail("Table cannot be read");
  const TScanRow current(st.stmt);
  for (;;) {
    const int rc = sqlite3_step(st.stmt);
    if (rc == SQLITE_DONE) return;
    if (rc != SQLITE_ROW) throw ETableError("Table cannot be read (" + file_->Name() + "): " + sqlite3_errmsg(file_->Db()));
    row(current);
  }
}

}  // namespace vela
