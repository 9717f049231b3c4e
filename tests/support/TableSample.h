#pragma once
// The small level-like table of the table tests, and walks over it.
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Table.h"

namespace tablesample {

using vela::TFieldType;
using vela::TTable;

// A small level-like table: ID primary, I_PLINE on PARENT;LINE, secondaries on CODE and COUNT.
inline void CreateSample(const std::filesystem::path& folder, const std::string& name = "T.DB") {
  TTable t(folder, name);
  t.AddFieldDef("ID", TFieldType::Integer, 0, true);
  t.AddFieldDef("PARENT", TFieldType::Integer, 0, true);
  t.AddFieldDef("LINE", TFieldType::Integer, 0, true);
  t.AddFieldDef("CODE", TFieldType::String, 8);
  t.AddFieldDef("COUNT", TFieldType::SmallInt);
  t.AddFieldDef("PERCENT", TFieldType::Float);
  t.AddFieldDef("0", TFieldType::Blob, 32);
  t.CreateTable();
  t.AddIndex("", "ID", vela::ixPrimary | vela::ixUnique);
  t.AddIndex("I_PLINE", "PARENT;LINE");
  t.AddIndex("", "CODE");
  t.AddIndex("", "COUNT");
}

inline void Add(TTable& t, int id, int parent, int line, const std::string& code = "") {
  t.Insert();
  t.FieldByName("ID").SetAsInteger(id);
  t.FieldByName("PARENT").SetAsInteger(parent);
  t.FieldByName("LINE").SetAsInteger(line);
  if (!code.empty()) t.FieldByName("CODE").SetAsString(code);
  t.Post();
}

// The IDs from the current record to the end.
inline std::vector<int> Walk(TTable& t) {
  std::vector<int> ids;
  while (!t.Eof()) {
    ids.push_back(t.FieldByName("ID").AsInteger());
    t.Next();
  }
  return ids;
}

inline std::vector<int> WalkBack(TTable& t) {
  std::vector<int> ids;
  t.Last();
  if (t.IsEmpty()) return ids;
  ids.push_back(t.FieldByName("ID").AsInteger());
  for (t.Prior(); !t.Bof(); t.Prior()) ids.push_back(t.FieldByName("ID").AsInteger());
  return ids;
}

// The records of the file as a connection of its own sees them: what is committed.
inline int CountOnDisk(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  int n = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM data", -1, &st, nullptr);
    if (st && sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

}  // namespace tablesample
