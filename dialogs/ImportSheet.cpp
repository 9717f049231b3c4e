// The import dialog's preview sheet.
#include "dialogs/ImportSheet.h"

#include "foundation/SheetCtrl.h"

TImportSheet::TImportSheet(QWidget* parent) : TSpreadSheet(parent) {
  SetColCount(kFieldColumns + 1);
  SetRowCount(kLastPreviewRow + 1);
  SetFixedCols(1);
  SetFixedRows(1);
  SetDefaultMmmWidth(3000);
  SetGridDrawMode(0);
  SetSheetReference(0);
}

int TImportSheet::ClassifyImportLine(std::string_view line, TImportOptions& options) {
  return ::ClassifyImportLine(line, options, &fHeader);
}

int TImportSheet::ScanImportFile(const std::filesystem::path& fileName, TImportOptions& options) {
  fHeader.clear();
  std::optional<TAreaTextSource> source = ReadAreaTextFile(fileName);
  if (!source) {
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
    for (int i = 0; i < options.SkipFields && AreaFieldsRemain(line.Text, pos); ++i) ReadAreaField(line.Text, sep, quote, pos);
    for (int col = 1; col <= kFieldColumns && AreaFieldsRemain(line.Text, pos); ++col) {
      const TAreaField f = ReadAreaField(line.Text, sep, quote, pos);
      if (f.Text.empty()) continue;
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
  for (int r = kFirstPreviewRow; r <= kLastPreviewRow; ++r)
    if (const TssRow* row = GetRow(r); row && row->LastUsedColumn() > 0) last = r;
  return last;
}
