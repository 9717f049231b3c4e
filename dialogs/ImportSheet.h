#pragma once
// The preview sheet of the import dialog: row 1 maps each field of the file to a column of the
// target area ("[name]", or "<階層レベル>" for the field that carries the level), row 2 only
// separates, rows 3 to 102 show the first 100 data lines, one field per column.
#include "data/AreaText.h"
#include "sheet/SSheet.h"

#include <filesystem>
#include <string>
#include <vector>

class TSheetCtrl;

class TImportSheet : public TSpreadSheet {
  Q_OBJECT

 public:
  static constexpr int kMappingRow = 1;
  static constexpr int kFirstPreviewRow = 3;
  static constexpr int kLastPreviewRow = 102;
  static constexpr int kFieldColumns = 60;

  explicit TImportSheet(QWidget* parent = nullptr);

  // The target area's column definitions, through which item names resolve (null: none).
  TSheetCtrl* TargetCtrl() const { return fTargetCtrl; }
  void SetTargetCtrl(TSheetCtrl* ctrl) { fTargetCtrl = ctrl; }

  // Reads and decodes the file and scans it: 1 importable, -1 not importable, -9 level-order
  // text. The header's item-name part is kept for MapImportHeader.
  int ScanImportFile(const std::filesystem::path& fileName, TImportOptions& options);
  int ClassifyImportLine(std::string_view line, TImportOptions& options);
  // Fills rows 3 onward from the scanned file with the options' separator and quote, then maps
  // the header.
  void LoadImportPreview(const TImportOptions& options);
  // "[name]" in the mapping row for every header item that names a column of the target area.
  void MapImportHeader(bool tabSeparated, char quote);
  void ClearMappingRow();
  // The texts of row 1, columns 1 to 60.
  std::vector<std::string> MappingRow() const;
  // The last preview row in use (2 when none).
  int LastPreviewRow() const;
  const TAreaTextSource& Source() const { return fSource; }
  const std::string& HeaderPart() const { return fHeader; }

  // Only the mapping row of an area target is edited, from a pick list.
  void SetAreaTarget(bool on) { fAreaTarget = on; }
  bool AreaTarget() const { return fAreaTarget; }
  // Other text offers "<階層レベル>" first.
  void SetOtherText(bool on) { fOtherText = on; }
  // The pick list of a mapping cell: the level (other text), then "[name]" of every defined
  // column in field order, less the items the other mapping cells hold.
  std::vector<std::string> MappingChoices(int col) const;
  // A mapping cell whose item has a column formula.
  bool MapsFormulaColumn(int col) const;

  bool CanEditCell(int row, int col) override;
  void GetCellColors(int row, int col, TColor& fontColor, TColor& backColor) override;

 private:
  TSheetCtrl* fTargetCtrl = nullptr;
  TAreaTextSource fSource;
  std::string fHeader;
  TImportOptions fScanned;
  bool fAreaTarget = false;
  bool fOtherText = false;
};
