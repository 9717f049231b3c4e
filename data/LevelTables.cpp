// The level tables and the cell-format table made in a work folder, and the level blobs' helpers.
#include "data/LevelTables.h"

#include <functional>
#include <system_error>

#include "platform/Log.h"
#include "platform/Table.h"

using vela::TFieldType;
using vela::TTable;

namespace {

// Creates the level and cell-format tables and keeps two rules about level records: whether an
// owner is stored, and how a settings record is reset. Both creators pass their fields and indexes
// as callbacks to CreateWith, which runs them around CreateTable, so a table ends up complete or
// is reported as failed. Failures there come back as false with the message in errorText, if
// given, while ResetLevelSettingsRecord rethrows table errors.
bool CreateWith(const std::filesystem::path& databaseName, const std::string& tableName, std::string* errorText,
                const std::function<void(TTable&)>& fields, const std::function<void(TTable&)>& indexes) {
  TTable table(databaseName, tableName);
  bool made = false;
  try {
    table.ClearFieldDefs();
    fields(table);
    table.CreateTable();
    // Set only after CreateTable has succeeded: if that call throws, the file at this path was not
    // made here and must not be removed.
    made = true;
    indexes(table);
    return true;
  } catch (const std::exception& e) {
    if (errorText) *errorText = e.what();
  }
  // A table without all its indexes would only fail later, when it is opened.
  if (made) {
    std::error_code ec;
    // The error_code form does not throw, so a failed removal still ends in false with the first
    // error's text kept.
    std::filesystem::remove(table.FilePath(), ec);
  }
  return false;
}

}  // namespace

bool CreateSheetTable(const std::filesystem::path& databaseName, const std::string& tableName,
                      std::string* errorText) {
  return CreateWith(databaseName, tableName, errorText, [](TTable& t) {
    t.AddFieldDef("ID", TFieldType::Integer, 0, true);
    t.AddFieldDef("PARENT", TFieldType::Integer, 0, true);
    t.AddFieldDef("LINE", TFieldType::Integer, 0, true);
    t.AddFieldDef("IDLINK", TFieldType::Integer, 0, true);
    t.AddFieldDef("IDCODE", TFieldType::String, 16, false);
    t.AddFieldDef("UNDO", TFieldType::Integer, 0, true);
    t.AddFieldDef("ATTR", TFieldType::Integer, 0, true);
    t.AddFieldDef("COUNT", TFieldType::SmallInt, 0, false);
    t.AddFieldDef("PERCENT", TFieldType::Float, 0, false);
    t.AddFieldDef("EXTENT", TFieldType::Blob, 32, false);
    // The data columns are named by their number, from "0" to kLevelDataFields - 1.
    for (int i = 0; i < kLevelDataFields; ++i) t.AddFieldDef(std::to_string(i), TFieldType::Blob, 32, false);
  }, [](TTable& t) {
    t.AddIndex("", "ID", vela::ixPrimary | vela::ixUnique);
    // Sorts rows by owner and then by line, so one level can be walked in sheet order from a
    // search by PARENT alone.
    t.AddIndex("I_PLINE", "PARENT;LINE");
    t.AddIndex("", "IDLINK");
    t.AddIndex("", "IDCODE");
    t.AddIndex("", "UNDO");
  });
}

bool CreateAttribTable(const std::filesystem::path& databaseName, const std::string& tableName,
                       std::string* errorText) {
  return CreateWith(databaseName, tableName, errorText, [](TTable& t) {
    struct TDef {
      const char* Name;
      TFieldType Type;
    };
    static const TDef kFields[] = {
        {"INDEX", TFieldType::Integer},       {"TEXTCOLOR", TFieldType::Integer},  {"BACKCOLOR", TFieldType::Integer},
        {"BACKSTYLE", TFieldType::SmallInt},  {"STYLECOLOR", TFieldType::Integer}, {"FONTNAME", TFieldType::Integer},
        {"FONTSIZE", TFieldType::SmallInt},   {"FONTSTYLE", TFieldType::SmallInt}, {"JUSTIFICATE", TFieldType::SmallInt},
        {"FORMAT", TFieldType::Integer},      {"INDENT", TFieldType::SmallInt},    {"BITINFO", TFieldType::Integer},
        {"LEFTTYPE", TFieldType::SmallInt},   {"TOPTYPE", TFieldType::SmallInt},   {"RIGHTTYPE", TFieldType::SmallInt},
        {"BOTTOMTYPE", TFieldType::SmallInt}, {"LEFTCOLOR", TFieldType::Integer},  {"TOPCOLOR", TFieldType::Integer},
        {"RIGHTCOLOR", TFieldType::Integer},  {"BOTTOMCOLOR", TFieldType::Integer}, {"EXT01SMALL", TFieldType::SmallInt},
        {"EXT02SMALL", TFieldType::SmallInt}, {"EXT01LONG", TFieldType::Integer},  {"EXT02LONG", TFieldType::Integer},
    };
    // Compared as string_view because == on two char pointers would compare addresses, not text.
    for (const TDef& f : kFields) t.AddFieldDef(f.Name, f.Type, 0, std::string_view(f.Name) == "INDEX");
  }, [](TTable& t) { t.AddIndex("", "INDEX", vela::ixPrimary | vela::ixUnique); });
}

// Owner 0 counts as stored without a lookup. Others are looked up through a second table object,
// so the caller's cursor and index stay as they are.
bool LevelOwnerStored(vela::TTable& table, int ownerId) {
  if (ownerId == 0) return true;
  try {
    TTable byId(table.DatabaseName(), table.TableName());
    byId.Open();
    // A record with both the mark's PARENT and its LINE is no owner; one of the two differing is
    // enough to count as one.
    return byId.Locate("ID", {ownerId}) && (byId.FieldByName("PARENT").AsInteger() != kIDMarkParent ||
                                            byId.FieldByName("LINE").AsInteger() != kIDMarkLine);
  } catch (const vela::ETableError&) {
    // A table that cannot be read fails its writer, not the check.
    vela::LogCaught(lcData(), "level owner not checked", QtDebugMsg);
    return true;
  }
}

// Returns false, with nothing written, when the table is closed or the owner has no settings
// record; a failed write throws instead.
bool ResetLevelSettingsRecord(vela::TTable& table, int ownerId, bool dropAttributes) {
  // The search gives just the owner id, so the table must be on an index led by PARENT, such as
  // I_PLINE. It lands on the level's first row, and the LINE test then tells whether that is the
  // settings record.
  if (!table.Active() || !table.FindKey({ownerId})) return false;
  if (table.FieldByName("LINE").AsInteger() != kSettingsLine) return false;
  vela::TControlsDisabled off(&table);
  try {
    table.Edit();
    // The choice is stored in IDLINK itself: -3 when the attributes are dropped, otherwise -2.
    table.FieldByName("IDLINK").SetAsInteger(dropAttributes ? -3 : -2);
    table.FieldByName("ATTR").SetAsInteger(0);
    table.FieldByName("COUNT").SetAsInteger(0);
    table.Post();
  } catch (const vela::ETableError&) {
    // A failed Edit or Post can leave the record half changed, so the edit is cancelled before the
    // caller gets the error.
    if (table.State() != vela::TDataSetState::Browse) table.Cancel();
    throw;
  }
  return true;
}
