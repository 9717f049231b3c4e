// The number format a definition gives its new number columns.
#include "document/DefineNewColumns.h"

#include "data/LevelTables.h"
#include "document/DocumentLog.h"
#include "foundation/GridCtrl.h"
#include "platform/Log.h"
#include "platform/Table.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace {

bool IsNumberKind(int kind) { return kind == ckNumber || kind == ckSumNumber; }

// The area's other number columns in the order a new field takes its format from them: those
// of its own kind first, each kind from the left. The other new columns have none to give.
std::vector<int> FormatSources(const TSheetCtrl& defs, int field, const std::vector<int>& added) {
  std::vector<int> same, other;
  const int kind = defs.GetFieldKind(field);
  for (int f = 0; f < kDataFieldCount; ++f) {
    if (!defs.IsFieldDefined(f) || !IsNumberKind(defs.GetFieldKind(f))) continue;
    if (std::find(added.begin(), added.end(), f) != added.end()) continue;
    (defs.GetFieldKind(f) == kind ? same : other).push_back(f);
  }
  same.insert(same.end(), other.begin(), other.end());
  return same;
}

// The level number (1 for the top level) of every owner of live records.
std::map<int, int> OwnerLevels(vela::TTable& byId) {
  std::map<int, int> parents;
  for (byId.First(); !byId.Eof(); byId.Next())
    if (byId.FieldByName("UNDO").AsInteger() == 0)
      parents[byId.FieldByName("ID").AsInteger()] = byId.FieldByName("PARENT").AsInteger();
  std::map<int, int> levels;
  for (const auto& [id, parent] : parents) {
    (void)id;
    int level = 1;
    // A damaged table may loop: no level goes deeper than the sheets do.
    for (int owner = parent; owner > 0 && level < kLevelCount; ++level) {
      const auto up = parents.find(owner);
      if (up == parents.end()) break;
      owner = up->second;
    }
    levels[parent] = level;
  }
  return levels;
}

// What one new field of one level becomes: the style its column had there and the new one.
struct TFieldLook {
  int Field = 0;
  int Old = 0;
  int New = 0;
};

class TAddedColumnFormatter {
 public:
  TAddedColumnFormatter(TDocument& doc, int area, const std::vector<int>& fields)
      : doc_(doc), defs_(doc.SheetCtrlOf(area)), table_(doc.Table(area)), fields_(fields) {
    for (int f : fields_) sources_[f] = FormatSources(defs_, f, fields_);
    levels_ = OwnerLevels(doc.Refer(area));
  }

  // One pass in PARENT, LINE order: a level's settings record (LINE -9) comes before its rows.
  void Run() {
    int owner = -1;
    for (table_.First(); !table_.Eof(); table_.Next()) {
      if (table_.FieldByName("UNDO").AsInteger() != 0) continue;
      const int parent = table_.FieldByName("PARENT").AsInteger();
      const int line = table_.FieldByName("LINE").AsInteger();
      if (parent != owner) {
        owner = parent;
        looks_.clear();
      }
      if (line == kSettingsLine)
        FormatSettings(parent);
      else if (line >= 1)
        FormatCells();
    }
  }

 private:
  // The format the level shows in the first source column that has one; empty for none.
  std::string SourceFormat(int field) {
    for (int s : sources_[field]) {
      TBlobColumnRecord rec;
      ReadColumnBlob(table_.FieldByName(std::to_string(s)), rec);
      if (rec.Kind < 2) continue;
      const std::string& text = doc_.GridCtrl().GetFormatText(rec.StyleIndex);
      if (text != DefaultFormatName()) return text;
    }
    return {};
  }

  void FormatSettings(int ownerId) {
    TGridCtrl& grid = doc_.GridCtrl();
    std::vector<std::pair<int, TBlobColumnRecord>> writes;
    for (int f : fields_) {
      const std::string format = SourceFormat(f);
      if (format.empty()) continue;
      TBlobColumnRecord rec;
      ReadColumnBlob(table_.FieldByName(std::to_string(f)), rec);
      if (rec.Kind < 1) {
        // Written with the style, the rounding must be the level's own.
        const auto level = levels_.find(ownerId);
        rec.RoundCode =
            static_cast<std::int16_t>(defs_.GetFieldLevelRound(f, level != levels_.end() ? level->second : 1));
      }
      const int old = rec.Kind >= 2 ? rec.StyleIndex : 0;
      TAttribRecord look = grid.GetAttrib(old);
      look.FormatIndex = static_cast<std::uint16_t>(std::max(0, grid.FormatIndexOf(format, true)));
      rec.StyleIndex = grid.AddAttrib(look);
      rec.Kind = std::max<std::int16_t>(rec.Kind, 2);
      if (rec.StyleIndex == old) continue;
      looks_.push_back({f, old, rec.StyleIndex});
      writes.emplace_back(f, rec);
    }
    if (writes.empty()) return;
    table_.Edit();
    for (const auto& [f, rec] : writes) WriteColumnBlob(table_.FieldByName(std::to_string(f)), rec);
    table_.Post();
  }

  // The row's cells of the new fields that kept their column's style.
  void FormatCells() {
    bool editing = false;
    for (const TFieldLook& look : looks_) {
      vela::TField& field = table_.FieldByName(std::to_string(look.Field));
      TBlobCellRecord cell;
      ReadCellBlob(field, cell);
      if (cell.Kind < 5 || cell.StyleIndex != look.Old) continue;
      if (!editing) table_.Edit(), editing = true;
      cell.Kind = 9;
      cell.StyleIndex = look.New;
      WriteCellBlob(field, cell);
    }
    if (editing) table_.Post();
  }

  TDocument& doc_;
  const TSheetCtrl& defs_;
  vela::TTable& table_;
  const std::vector<int>& fields_;
  std::map<int, std::vector<int>> sources_;
  std::map<int, int> levels_;
  std::vector<TFieldLook> looks_;  // of the level being walked
};

}  // namespace

std::vector<int> AddedNumberFields(const TDBDefineList& before, const TDBDefineList& after, const TStrokeList& fieldMap) {
  std::set<int> kept;
  for (int f = 0; f < static_cast<int>(before.GetCount()); ++f) {
    const TDBDefineItem* item = before.GetItem(f);
    if (!item || item->Rec.Name.empty()) continue;
    const auto [mapped, at] = fieldMap.FindSrcIndex(f);
    const int now = mapped ? fieldMap.GetItem(at)->DesIndex : f;
    if (now >= 0) kept.insert(now);
  }
  std::vector<int> added;
  for (int f = 0; f < static_cast<int>(after.GetCount()); ++f) {
    const TDBDefineItem* item = after.GetItem(f);
    if (item && !item->Rec.Name.empty() && IsNumberKind(item->Rec.Kind) && !kept.count(f)) added.push_back(f);
  }
  return added;
}

bool FormatAddedNumberColumns(TDocument& doc, int area, const std::vector<int>& fields, std::string* why) {
  if (fields.empty()) return true;
  vela::TTable& table = doc.Table(area);
  vela::TControlsDisabled off(&table);
  try {
    vela::TTableTransaction tx(table);
    TAddedColumnFormatter(doc, area, fields).Run();
    tx.Commit();
    return true;
  } catch (const std::runtime_error& e) {
    if (table.State() != vela::TDataSetState::Browse) table.Cancel();
    vela::LogCaught(lcDocument(), "new number columns not formatted");
    if (why) *why = e.what();
    return false;
  }
}
