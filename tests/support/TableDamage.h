#pragma once
// A table file damaged where only the damage check looks before its records are read: the
// root page of its records made no page at all, while the definition it opens by stays whole.
// Or so damaged that the file system never sees it: the table stays known sound.
#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/TableCheck.h"
#include "support/TestSupport.h"

namespace testsupport {

inline void DamageRecordsRoot(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  int root = 0, pageSize = 0;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
                             "WHERE type='table' AND name='data'", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    root = sqlite3_column_int(st, 0);
    pageSize = sqlite3_column_int(st, 1);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  std::string bytes = ReadFile(file);
  const std::size_t at = static_cast<std::size_t>(root - 1) * static_cast<std::size_t>(pageSize);
  if (root < 2 || pageSize <= 0 || at >= bytes.size()) throw std::runtime_error("no records root in " + file.string());
  bytes[at] = 0;  // the page type: 0 is none
  WriteFile(file, bytes);
}

// The records' root damaged as a bad disk would, unseen by the file system: the table stays
// known sound, and the cached pages of the process are dropped (as a change of the file's
// counter makes SQLite do), so the damage is met at the next read of the file.
inline void DamageBelowTheFileSystem(const std::filesystem::path& file) {
  DamageRecordsRoot(file);
  std::string bytes = ReadFile(file);
  ++bytes[27];  // the low byte of the change counter
  WriteFile(file, bytes);
  vela::NoteSoundTable(file);
}

}  // namespace testsupport
