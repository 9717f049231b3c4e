#pragma once
// What a level table holds, read through a cursor: the input text of each data field of every
// live data row, for comparing a table before and after a restructuring.
#include "data/LevelTables.h"
#include "platform/Table.h"

#include <map>
#include <string>

namespace testsupport {

// Input texts by record ID and data field of every live data row of an area's table.
using TRows = std::map<int, std::map<int, std::string>>;
inline TRows ReadRows(vela::TTable& t) {
  TRows rows;
  for (t.First(); !t.Eof(); t.Next()) {
    if (t.FieldByName("UNDO").AsInteger() != 0 || t.FieldByName("LINE").AsInteger() < 1) continue;
    auto& row = rows[t.FieldByName("ID").AsInteger()];
    for (int f = 0; f < kDataFieldCount; ++f) {
      TBlobCellRecord rec;
      ReadCellBlob(t.FieldByName(std::to_string(f)), rec);
      if (!rec.InputText.empty()) row[f] = rec.InputText;
    }
  }
  return rows;
}

}  // namespace testsupport
