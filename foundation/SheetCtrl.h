#pragma once
// Column definitions and extents of one area (document, reference or extended sheets), shared
// by every level sheet of the area, with their side files MITDEFINE.VQV / MITEXTENT.VQV ...
#include "foundation/LengthUnits.h"
#include "foundation/OwningLists.h"
#include "foundation/Rects.h"
#include "foundation/WorkFolderNames.h"
#include "platform/BinStream.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

using vela::TStream;

// Kind of a column definition (a signed byte; negative: not written to the file).
enum TColumnKind : std::int8_t {
  ckTreeText = 0,
  ckText = 1,
  ckNameList1 = 2,
  ckSimulation = 3,
  ckNumber = 4,
  ckSumNumber = 6,
  ckExternalCode = 7,
  ckNameList2 = 12,
  ckNameList3 = 13,
  ckNameList4 = 14,
  ckNameList5 = 15,
  ckNameList6 = 16,
  ckNameList7 = 17,
  ckNameList8 = 18,
  ckNameList9 = 19,
};

enum TLinkMode : std::uint8_t { lmCopy = 0, lmLink = 1, lmNone = 255 };

// Data fields 0..59 are the table fields "0".."59"; grid column = data field + 3.
constexpr int kDataFieldCount = 60;
constexpr int kFixedCols = 3;
constexpr int kDefaultColWidth = 2000;
constexpr int kDefaultRowHeight = 600;

struct TDBDefRecord {
  std::string Name;     // column title, Shift-JIS
  std::int8_t Kind = ckText;
  std::string Formula;  // Shift-JIS
  std::int16_t UpperTotal = -1;
  std::int16_t RefField = -1;
  std::uint8_t RefMode = lmNone;
  std::int16_t ExtField = -1;
  std::uint8_t ExtMode = lmNone;
  std::array<std::int16_t, kLevelCount> LevelRound{};  // rounding code of levels 1..10
  bool operator==(const TDBDefRecord&) const = default;
};

struct TDBDefineItem {
  TDBDefRecord Rec;
};

// Definitions by data field; holes are undefined columns.
class TDBDefineList : public TOwningList<TDBDefineItem> {
 public:
  // Copies the record into the existing definition or puts a new one at the field.
  void SetRecord(int field, const TDBDefRecord& rec);
};

class TSheetCtrl {
 public:
  TSheetCtrl() = default;
  TSheetCtrl(const TSheetCtrl&) = delete;
  TSheetCtrl& operator=(const TSheetCtrl&) = delete;

  // --- files: a missing file leaves everything as it is; a damaged one follows the reader's
  // rule. Load gives true when a file was read whole; Save false when the write failed (the
  // old file then stays).
  [[nodiscard]] bool LoadDefineFile(const std::filesystem::path& path);
  [[nodiscard]] bool SaveDefineFile(const std::filesystem::path& path, std::string* errorText = nullptr);
  [[nodiscard]] bool LoadExtentFile(const std::filesystem::path& path);
  [[nodiscard]] bool SaveExtentFile(const std::filesystem::path& path, std::string* errorText = nullptr);

  // A damaged stream empties the definitions (false); writing gives false at a write error.
  [[nodiscard]] bool ReadDefines(TStream& stream);
  [[nodiscard]] bool WriteDefines(TStream& stream);
  // A damaged stream resets margins, print area and widths (false).
  [[nodiscard]] bool ReadExtents(TStream& stream);
  [[nodiscard]] bool WriteExtents(TStream& stream);

  // --- state ---
  TDBDefineList& Defines() { return defines_; }
  const TDBDefineList& Defines() const { return defines_; }
  TExtentsList& Widths() { return widths_; }
  const TExtentsList& Widths() const { return widths_; }

  // Grid column of the tree-display definition, -1 none.
  int TreeCol() const { return treeCol_; }
  std::uint8_t HasRefDataLink() const { return hasRefDataLink_; }
  std::uint8_t HasExtDataLink() const { return hasExtDataLink_; }
  std::uint8_t HasRefLink() const { return hasRefLink_; }
  std::uint8_t HasExtLink() const { return hasExtLink_; }

  // Left, top, right, bottom in 0.01 mm.
  const TRect& Margins() const { return margins_; }
  void SetMargins(const TRect& margins) { margins_ = margins; }
  // Left column, top row, right column, bottom row; none unless right and bottom are > 0.
  const TRect& PrintArea() const { return printArea_; }
  void SetPrintArea(const TRect& area) { printArea_ = area; }
  int DefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultRowHeight(int height) { defaultRowHeight_ = height; }

  // --- by data field ---
  int FindFieldByTitle(const std::string& name) const;  // exact; -1 none
  std::string GetFieldTitle(int field) const;
  bool IsFieldDefined(int field) const;
  int GetFieldKind(int field) const;  // 1 when undefined
  std::string GetFieldFormula(int field) const;
  bool HasFieldFormula(int field) const;  // without copying the formula
  int GetFieldUpperTotal(int field) const;  // -1 when undefined
  // The code of level 1..10 as a signed byte; 0 when undefined or outside the levels.
  int GetFieldLevelRound(int field, int level) const;

  // --- by grid column (data field = column - 3) ---
  bool IsColDefined(int col) const { return IsFieldDefined(col - kFixedCols); }
  std::string GetColTitle(int col) const { return GetFieldTitle(col - kFixedCols); }
  int GetColKind(int col) const { return GetFieldKind(col - kFixedCols); }
  std::string GetColFormula(int col) const { return GetFieldFormula(col - kFixedCols); }
  bool HasColFormula(int col) const { return HasFieldFormula(col - kFixedCols); }
  int GetColLevelRound(int col, int level) const { return GetFieldLevelRound(col - kFixedCols, level); }
  int GetColUpperTotal(int col) const;
  // "0".."59" for the data columns, empty for the fixed columns.
  std::string ColFieldName(int col) const;
  std::string GetTreeFieldName() const { return ColFieldName(treeCol_); }

  // --- links by grid column; -1 none (and, with linkOnly, unless the link is in link mode) ---
  int GetRefLinkField(int col, bool linkOnly) const;
  int GetRefLinkCol(int col, bool linkOnly) const;
  int GetExtLinkField(int col, bool linkOnly) const;
  int GetExtLinkCol(int col, bool linkOnly) const;

  // --- widths by grid column; 2000 when not set ---
  int GetColExtent(int col) const;
  void SetColExtent(int col, int width);

 private:
  const TDBDefRecord* Def(int field) const;
  void ResetLinkState();
  void NoteRefMode(const TDBDefRecord& rec);
  void NoteExtMode(const TDBDefRecord& rec);
  void ResetExtents();

  int treeCol_ = -1;
  std::uint8_t hasRefDataLink_ = 0;
  std::uint8_t hasExtDataLink_ = 0;
  std::uint8_t hasRefLink_ = 0;
  std::uint8_t hasExtLink_ = 0;
  TRect margins_{kDefaultMargin, kDefaultMargin, kDefaultMargin, kDefaultMargin};
  TRect printArea_{};
  int defaultRowHeight_ = kDefaultRowHeight;
  TDBDefineList defines_;
  TExtentsList widths_;
};
