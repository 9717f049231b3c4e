// The import dialog's preview sheet.
#include "dialogs/ImportSheet.h"

#include "foundation/SheetCtrl.h"
#include "platform/Sjis.h"

#include <algorithm>

namespace {

// Shows the start of a text file as a grid and lets the user pick, in the mapping row, the target
// column of each field. ScanImportFile has to run first: it fills fSource and fHeader, from which
// LoadImportPreview fills the rows and then maps the header. The handlers set in the constructor
// and the overridden cell methods decide what each cell shows and which cells can be edited.
const std::string& LevelItem() {
  static const std::string t = vela::SjisFromUtf8("<階層レベル>");
  return t;
}

}  // namespace

TImportSheet::TImportSheet(QWidget* parent) : TSpreadSheet(parent) {
  // One column more than there are fields, since column 0 holds the row labels.
  SetColCount(kFieldColumns + 1);
  SetRowCount(kLastPreviewRow + 1);
  SetFixedCols(1);
  SetFixedRows(1);
  SetDefaultMmmWidth(3000);
  SetGridDrawMode(0);
  SetSheetReference(0);
  OnGuideText = [this](TSpreadSheet*, int row, int col, std::uint8_t& just) -> std::string {
    just = 18;
    if (row == 0 && col >= 1) return std::to_string(col);
    if (col == 0 && row == kMappingRow) return fAreaTarget ? vela::SjisFromUtf8("項目名") : std::string();
    // Data lines are numbered from 1, so sheet row 3 shows 1 and row 102 shows 100.
    if (col == 0 && row >= kFirstPreviewRow) return std::to_string(row - kFirstPreviewRow + 1);
    return {};
  };
  OnInplaceKind = [](TSpreadSheet*, int row, int) -> std::uint8_t { return row == kMappingRow ? 2 : 0; };
  OnListAssign = [this](TSpreadSheet*, std::vector<std::string>& list, int row, int col) {
    if (row == kMappingRow) list = MappingChoices(col);
  };
}

bool TImportSheet::CanEditCell(int row, int col) { return fAreaTarget && row == kMappingRow && col >= 1; }

std::vector<std::string> TImportSheet::MappingChoices(int col) const {
  std::vector<std::string> taken;
  // The cell's own item is not counted as taken, so its present choice stays in its own pick list.
  for (int c = 1; c <= kFieldColumns; ++c)
    if (c != col) taken.push_back(GetCellText(kMappingRow, c));
  const auto free = [&](const std::string& item) { return std::find(taken.begin(), taken.end(), item) == taken.end(); };
  std::vector<std::string> list;
  if (fOtherText && free(LevelItem())) list.push_back(LevelItem());
  if (!fTargetCtrl) return list;
  for (int f = 0; f < kAreaDataFields; ++f) {
    if (!fTargetCtrl->IsFieldDefined(f)) continue;
    const std::string item = "[" + fTargetCtrl->GetFieldTitle(f) + "]";
    if (free(item)) list.push_back(item);
  }
  return list;
}

// Cuts the brackets off the item before the lookup: "[Price]" has 7 bytes, so 5 are taken from
// position 1. Texts of up to 2 bytes hold no name, and a leading "<" marks the level item, which
// is no column.
bool TImportSheet::MapsFormulaColumn(int col) const {
  if (!fTargetCtrl) return false;
  const std::string t = GetCellText(kMappingRow, col);
  if (t.size() <= 2 || t[0] == '<') return false;
  const int field = fTargetCtrl->FindFieldByTitle(t.substr(1, t.size() - 2));
  return field >= 0 && !fTargetCtrl->GetFieldFormula(field).empty();
}

void TImportSheet::GetCellColors(int row, int col, TColor& fontColor, TColor& backColor) {
  TSpreadSheet::GetCellColors(row, col, fontColor, backColor);
  // Light yellow for an item with a column formula, else light green.
  if (row == kMappingRow && col >= 1) backColor = MapsFormulaColumn(col) ? 0xCFFFFF : 0xDFFFDF;
}

int TImportSheet::ClassifyImportLine(std::string_view line, TImportOptions& options) {
  return ::ClassifyImportLine(line, options, &fHeader);
}

int TImportSheet::ScanImportFile(const std::filesystem::path& fileName, TImportOptions& options) {
  fHeader.clear();
  std::optional<TAreaTextSource> source = ReadAreaTextFile(fileName);
  if (!source) {
    // An unreadable file also drops the text of the one before, so a later preview cannot show old
    // lines.
    fSource = {};
    return -1;
  }
  fSource = std::move(*source);
  const int result = ::ScanImportFile(fSource, options, &fHeader);
  fScanned = options;
  return result;
}

void TImportSheet::LoadImportPreview(const TImportOptions& options) {
  ClearSheet();
  const char sep = options.Separator();
  const char quote = options.QuoteChar();
  // With one header line the first line that is not empty is left out of the preview; empty lines
  // neither count as the header nor take up a row.
  bool header = options.HeaderLines == 1;
  int row = kFirstPreviewRow;
  for (const TAreaTextLine& line : fSource.Lines) {
    if (row > kLastPreviewRow) break;
    if (line.Text.empty()) continue;
    if (header) {
      header = false;
      continue;
    }
    std::size_t pos = 0;
    // ReadAreaField moves pos past the field it read, so with SkipFields 2 the third field of the
    // line lands in column 1.
    for (int i = 0; i < options.SkipFields && AreaFieldsRemain(line.Text, pos); ++i) ReadAreaField(line.Text, sep, quote, pos);
    for (int col = 1; col <= kFieldColumns && AreaFieldsRemain(line.Text, pos); ++col) {
      const TAreaField f = ReadAreaField(line.Text, sep, quote, pos);
      // An empty field still uses up its column: "a,,b" split at commas puts b in column 3.
      if (f.Text.empty()) continue;
      // A field the cell refuses is kept as an error cell with its text, not lost.
      if (!EnterCellText(row, col, f.Text, false)) SetCellError(row, col, 14, f.Text);
    }
    ++row;
  }
  SetInputError(0);
  MapImportHeader(options.TabSeparated == 1, quote);
  InvalidateGrid();
}

void TImportSheet::ClearMappingRow() {
  for (int col = 1; col <= kFieldColumns; ++col) ClearCell(kMappingRow, col, false, false);
}

// Entry i of the result belongs to column i + 1. Empty entries leave their cell as it was, so
// earlier choices survive unless ClearMappingRow is called first.
void TImportSheet::MapImportHeader(bool tabSeparated, char quote) {
  if (fHeader.empty() || !fTargetCtrl) return;
  const std::vector<std::string> row = ::MapImportHeader(fHeader, tabSeparated ? '\t' : ',', quote, *fTargetCtrl);
  for (std::size_t i = 0; i < row.size(); ++i)
    if (!row[i].empty()) EnterCellText(kMappingRow, static_cast<int>(i) + 1, row[i], false);
  SetInputError(0);
}

std::vector<std::string> TImportSheet::MappingRow() const {
  std::vector<std::string> row;
  for (int col = 1; col <= kFieldColumns; ++col) row.push_back(GetCellText(kMappingRow, col));
  return row;
}

int TImportSheet::LastPreviewRow() const {
  int last = kFirstPreviewRow - 1;
  // Runs through all the rows because gaps are possible; the last row with something right of
  // column 0 wins.
  for (int r = kFirstPreviewRow; r <= kLastPreviewRow; ++r)
    if (const TssRow* row = GetRow(r); row && row->LastUsedColumn() > 0) last = r;
  return last;
}
