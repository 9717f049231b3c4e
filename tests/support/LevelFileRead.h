#pragma once
// A level table file read by a connection of its own, as another program (or the next start
// after an abnormal end) reads it: only what is committed.
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "data/LevelTables.h"

namespace testsupport {

// The input text of data field `field` of the live record at (parent, line); nullopt when the
// file holds no such record.
inline std::optional<std::string> CommittedCellInput(const std::filesystem::path& file, int parent, int line,
                                                     int field) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return std::nullopt;
  }
  const std::string sql =
      "SELECT \"" + std::to_string(field) + "\" FROM data WHERE \"PARENT\"=? AND \"LINE\"=? AND \"UNDO\"=0";
  sqlite3_stmt* st = nullptr;
  std::optional<std::string> out;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_int(st, 1, parent);
    sqlite3_bind_int(st, 2, line);
    if (sqlite3_step(st) == SQLITE_ROW) {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, 0));
      TBlobCellRecord rec;
      ReadCellBlob(std::string_view(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 0))), rec);
      out = rec.InputText;
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

}  // namespace testsupport
