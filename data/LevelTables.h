#pragma once
// Creation of the level tables of the three areas ("MITDATA.DB", "TANDATA.DB", "SYNDATA.DB")
// and of the cell-format table ("ATTRIB.DB") in a work folder, and the blobs of a level
// record: cells, column settings and extents, each a bare sequence of tagged records.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Check.h"

namespace vela {
class TField;
}
class TExtentsList;
class QObject;

// Events of the level sheets, the spreadsheet and the trees. The next free record ID of a
// table (-1 when none can be given).
using TGetNewIDEvent = std::function<int(QObject* Sender)>;
// With ACountUp the next undo generation (the counter lowered by one), else the current one.
using TGetNewUndoEvent = std::function<int(QObject* Sender, bool ACountUp)>;
// An undo generation found in a table, so that the counter is lowered to it.
using TSetNewUndoEvent = std::function<void(QObject* Sender, int AUndo)>;

// Fields of a level table: ID, PARENT, LINE, IDLINK, IDCODE, UNDO, ATTR, COUNT, PERCENT,
// EXTENT and the cell blobs "0".."59"; field "n" belongs to grid column n + 3.
constexpr int kLevelDataFields = 60;

// Creates the table file tableName in the folder databaseName (replacing a closed table of
// that name) with its fields and indexes. False when anything fails; no half-made table is
// left behind. errorText, when given, receives the reason.
[[nodiscard]] bool CreateSheetTable(const std::filesystem::path& databaseName, const std::string& tableName,
                      std::string* errorText = nullptr);
[[nodiscard]] bool CreateAttribTable(const std::filesystem::path& databaseName, const std::string& tableName,
                       std::string* errorText = nullptr);

namespace vela {
class TTable;
}

// The record rules our writers keep (docs/ARCHITECTURE.md "The level table"), checked before a
// record is posted (platform/Check.h). A table read from a file may break them: its readers take
// that as input and never check it.
constexpr int kSettingsLine = -9;  // LINE of a level's settings record
constexpr int kIDMarkParent = -1;  // PARENT and LINE of the table's ID mark
constexpr int kIDMarkLine = 0;
// A level's record: a row from LINE 1 or the settings record, never under the ID mark's PARENT.
inline void CheckLevelRecord(int parent, int line, VELA_CALLER) {
  VELA_ASSERT_CALLER(parent != kIDMarkParent);
  VELA_ASSERT_CALLER(line >= 1 || line == kSettingsLine);
}
// A row's ATTR: its flags above the row type, which ATTR & 0xFF gives back.
inline void CheckRowAttr(int attr, int type, VELA_CALLER) {
  VELA_ASSERT_CALLER(type >= 0 && type <= 0xFF && (attr & 0xFF) == type);
}
// Whether ownerId is 0 (the root level's owner) or the ID of a record of the table other than the
// ID mark (PARENT -1, LINE 0); a cursor of its own, so the table's keeps its record. For the
// check below.
bool LevelOwnerStored(vela::TTable& table, int ownerId);
// A record goes under an owner that is in the table.
inline void CheckLevelOwner(vela::TTable& table, int ownerId, VELA_CALLER) {
  VELA_ASSERT_CALLER(LevelOwnerStored(table, ownerId));
}

// The level owned by ownerId takes its default layout when next shown: its settings record
// (LINE -9) gets IDLINK -2 (the cells keep their display attributes but the ruled lines) or,
// with dropAttributes, -3, and ATTR and COUNT 0. The table is in PARENT;LINE order. False when
// the table is closed or the level has no settings record.
[[nodiscard]] bool ResetLevelSettingsRecord(vela::TTable& table, int ownerId, bool dropAttributes);

// One cell of a cell blob. Kind counts the parts present (0 nothing, 1 value-kind byte and
// input text, 2 + value text, 3 + second value, 4 + rounding code, 5 + style index); writers
// of whole cells pass 9.
struct TBlobCellRecord {
  std::int16_t Kind = 0;
  std::uint8_t ValueKind = 0;  // low four bits the value kind; 0x10 a formula leaving its row
  std::int16_t RoundCode = 0;
  std::int32_t StyleIndex = 0;
  long double SecondValue = 0;
  std::string InputText;  // Shift-JIS
  std::string ValueText;
};

// One column's settings: kind 1 rounding code, 2 + style index, 3 + number; writers pass 9.
struct TBlobColumnRecord {
  std::int16_t Kind = 0;
  std::int16_t RoundCode = 0;
  std::int32_t StyleIndex = 0;
  long double Number = 0;
};

// Cell texts are read back only up to this length; WriteCellBlob refuses longer ones with
// EBlobTextTooLong, writing nothing.
constexpr std::size_t kBlobTextLimit = 2047;
class EBlobTextTooLong : public std::length_error {
 public:
  using std::length_error::length_error;
};

void ClearBlobCellRecord(TBlobCellRecord& record);
void ClearBlobColumnRecord(TBlobColumnRecord& record);

// Readers never fail: a damaged blob gives what was read before the damage, records of other
// tags are skipped, over-long texts stay empty. Writers replace the blob and let the table's
// errors pass.
void ReadCellBlob(vela::TField& field, TBlobCellRecord& record);
// The same from the blob's bytes.
void ReadCellBlob(std::string_view bytes, TBlobCellRecord& record);
void WriteCellBlob(vela::TField& field, const TBlobCellRecord& record);
// The bytes WriteCellBlob stores, for a writer that sets many fields at once.
std::string CellBlobBytes(const TBlobCellRecord& record);
// The same into out, whose bytes are reused.
void CellBlobBytes(const TBlobCellRecord& record, std::string& out);
void ReadColumnBlob(vela::TField& field, TBlobColumnRecord& record);
void ReadColumnBlob(std::string_view bytes, TBlobColumnRecord& record);
void WriteColumnBlob(vela::TField& field, const TBlobColumnRecord& record);
// Sets each width read for a grid column from 3 up to below columnCount (widths of 0 are
// left out). Nothing for a null list.
void ReadExtentsBlob(vela::TField& field, TExtentsList* list, int columnCount);
void ReadExtentsBlob(std::string_view bytes, TExtentsList* list, int columnCount);
// The widths of columns 3 up to the list's last entry; a null list or one of fewer than four
// entries leaves the blob empty.
void WriteExtentsBlob(vela::TField& field, const TExtentsList* list);
// The row's own height in 0.01 mm (negative: hidden); 0 when the blob holds none.
int ReadRowExtent(vela::TField& field);
int ReadRowExtent(std::string_view bytes);
// Height 0 empties the blob.
void WriteRowExtent(vela::TField& field, int height);
// The text that names the cell outside the sheet: the value text when there is one (kind 2
// or more), else the input text; a leading apostrophe removed.
void CellBlobText(vela::TField& field, std::string& text);
void CellBlobText(std::string_view bytes, std::string& text);
