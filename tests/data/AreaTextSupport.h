#pragma once
// Level tables for the area-text tests: rows written as the level sheets write them, and the
// rows of a table read back.
#include "data/AreaText.h"
#include "data/LevelTables.h"
#include "foundation/SheetCtrl.h"
#include "platform/Table.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace areatext {

// A cell as a level sheet stores it: kind 9, its value kind, input and value text.
struct TCell {
  int Field;
  int ValueKind;
  std::string Input;
  std::string Value = {};
};

struct TRow {
  int Id, Parent, Line, Attr;
  std::vector<TCell> Cells = {};
  double Percent = 0;
  int Undo = 0;
  int Height = 0;
};

inline TDBDefRecord Def(int kind, const std::string& title, const std::string& formula = {}) {
  TDBDefRecord r;
  r.Kind = static_cast<std::int8_t>(kind);
  r.Name = title;
  r.Formula = formula;
  return r;
}

inline void AddRow(vela::TTable& t, const TRow& row) {
  t.Insert();
  t.FieldByName("ID").SetAsInteger(row.Id);
  t.FieldByName("PARENT").SetAsInteger(row.Parent);
  t.FieldByName("LINE").SetAsInteger(row.Line);
  t.FieldByName("IDLINK").SetAsInteger(-1);
  t.FieldByName("UNDO").SetAsInteger(row.Undo);
  t.FieldByName("ATTR").SetAsInteger(row.Attr);
  t.FieldByName("PERCENT").SetAsFloat(row.Percent);
  int count = 0;
  for (const TCell& c : row.Cells) {
    TBlobCellRecord rec;
    rec.Kind = 9;
    rec.ValueKind = static_cast<std::uint8_t>(c.ValueKind);
    rec.InputText = c.Input;
    rec.ValueText = c.Value;
    WriteCellBlob(t.FieldByName(std::to_string(c.Field)), rec);
    count = std::max(count, c.Field + 3);
  }
  if (row.Height != 0) WriteRowExtent(t.FieldByName("EXTENT"), row.Height);
  t.FieldByName("COUNT").SetAsInteger(count);
  t.Post();
}

// A record as the import leaves it.
struct TStored {
  int Id, Parent, Line, Attr, Count;
  double Percent;
  std::map<int, std::string> Inputs;  // field -> input text
};

inline std::vector<TStored> ReadAll(const std::filesystem::path& folder, const std::string& name) {
  vela::TTable t(folder, name);
  t.Open();
  std::vector<TStored> out;
  for (t.First(); !t.Eof(); t.Next()) {
    TStored s{t.FieldByName("ID").AsInteger(),   t.FieldByName("PARENT").AsInteger(),
              t.FieldByName("LINE").AsInteger(), t.FieldByName("ATTR").AsInteger(),
              t.FieldByName("COUNT").AsInteger(), t.FieldByName("PERCENT").AsFloat(), {}};
    for (int f = 0; f < kAreaDataFields; ++f) {
      TBlobCellRecord rec;
      ReadCellBlob(t.FieldByName(std::to_string(f)), rec);
      if (rec.Kind > 0) s.Inputs[f] = rec.InputText;
    }
    out.push_back(std::move(s));
  }
  return out;
}

// The rows whose PARENT is neither 0 nor the ID of a row of the table.
inline std::vector<int> Orphans(const std::vector<TStored>& rows) {
  std::vector<int> ids, out;
  for (const TStored& r : rows) ids.push_back(r.Id);
  for (const TStored& r : rows)
    if (r.Parent != 0 && std::find(ids.begin(), ids.end(), r.Parent) == ids.end()) out.push_back(r.Id);
  return out;
}

// Groups of a level-1 row and the level-2 rows below it, each with a text and a number.
inline std::string Groups(int groups, int rows) {
  std::string text;
  for (int g = 0; g < groups; ++g) {
    text += "1,2,,,1,,,\"group " + std::to_string(g) + "\",1\r\n";
    for (int i = 0; i < rows; ++i)
      text += "2,2,,,1,,,\"item " + std::to_string(g) + "-" + std::to_string(i) + " of the group\"," +
              std::to_string(i) + "\r\n";
  }
  return text;
}

// A fresh level table opened in PARENT;LINE order.
class TLevelTable {
 public:
  TLevelTable(const std::filesystem::path& folder, const std::string& name) : table(folder, name) {
    EXPECT_TRUE(CreateSheetTable(folder, name));
    table.SetIndexName("I_PLINE");
    table.Open();
  }
  vela::TTable table;
};

inline TAreaTextSource Source(std::string_view bytes) { return DecodeAreaText(bytes); }

// The default area-text options for a file that the scan accepted.
inline TImportOptions AreaOptions(int target = 1) {
  TImportOptions o;
  o.Format = kImportFormatArea;
  o.SkipFields = kAreaFixedFields;
  o.TabSeparated = 0;
  o.Target = target;
  return o;
}

// Field k of the cell fields to data field k.
inline TImportMapping Straight(int n = 6) {
  TImportMapping m;
  for (int i = 0; i < n; ++i) m.push_back(i);
  return m;
}

}  // namespace areatext
