// The scan of a file to import (its format, separator and header) and the mapping of its
// fields to the target area's columns.
#include "data/AreaText.h"

#include "foundation/SheetCtrl.h"
#include "platform/Sjis.h"

#include <algorithm>

namespace {

// A whole number of the field, or nullopt (the range is wide enough for any level or mode
// the file may hold; what lies beyond counts as no number).
std::optional<int> WholeNumber(const std::string& text) { return AreaFieldInt(text, -2147483647, 2147483647); }

}  // namespace

// Returns 1 for a data line, 0 for a line the scan should pass over, and a negative code that ends
// the scan. The separator is stored in o before the line is judged, so even a passed-over line can
// set it, and the next line holding a tab or comma sets it again.
int ClassifyImportLine(std::string_view line, TImportOptions& o, std::string* headerPart) {
  // Tab is tested first, so a line holding both tabs and commas counts as tab separated.
  if (line.find('\t') != std::string_view::npos) {
    o.TabSeparated = 1;
  } else if (line.find(',') != std::string_view::npos) {
    o.TabSeparated = 0;
  } else {
    return 0;
  }
  const char sep = o.Separator();
  const char q = o.QuoteChar();
  std::size_t pos = 0;
  // Here the fields are read only to find one that is too long; their text is not used.
  if (!o.AreaText()) {
    while (AreaFieldsRemain(line, pos))
      if (ReadAreaField(line, sep, q, pos).Status == TFieldRead::TooLong) return -1;
    return 1;
  }
  const TAreaField first = ReadAreaField(line, sep, q, pos);
  if (first.Text.empty()) return 0;
  if (vela::SjisUpper(first.Text) == "LEVEL") {
    o.HeaderLines = 1;
    // The first fixed field is already read, so reading the rest leaves pos at the first data
    // field.
    for (int i = 0; i < kAreaFixedFields - 1; ++i) ReadAreaField(line, sep, q, pos);
    // pos can lie past the end after the last field, where substr would throw.
    if (headerPart) *headerPart = pos <= line.size() ? std::string(line.substr(pos)) : std::string();
    return 0;
  }
  const std::optional<int> level = WholeNumber(first.Text);
  if (!level) return 0;
  if (*level < 0) return -1;
  // Fields 2 to 4 are read only to move pos on to the fifth, the mode. A mode that is no whole
  // number leaves o.Mode as it was.
  for (int i = 2; i <= 4; ++i) ReadAreaField(line, sep, q, pos);
  if (const std::optional<int> mode = WholeNumber(ReadAreaField(line, sep, q, pos).Text)) {
    if (*mode < 0) return -9;
    o.Mode = *mode;
  }
  return 1;
}

// Resets the options, then reads lines until one is classified as data or refused. A source
// without a data line gives -1.
int ScanImportFile(const TAreaTextSource& source, TImportOptions& o, std::string* headerPart) {
  o.Mode = 0;
  o.TabSeparated = -1;
  o.Quote = '"';
  o.SkipFields = o.AreaText() ? kAreaFixedFields : 0;
  o.HeaderLines = 0;
  if (headerPart) headerPart->clear();
  for (const TAreaTextLine& line : source.Lines) {
    if (line.Text.empty()) continue;
    const int c = ClassifyImportLine(line.Text, o, headerPart);
    if (c < 0) return c;
    if (c == 1) return o.TabSeparated < 0 ? -1 : 1;
  }
  return -1;
}

// An unknown, empty or repeated title still adds an empty cell, so that positions keep matching
// the file's fields: A, B, A with both known gives [A], [B] and an empty cell.
std::vector<std::string> MapImportHeader(std::string_view headerPart, char sep, char quote, const TSheetCtrl& defs) {
  std::vector<std::string> row;
  std::size_t pos = 0;
  while (AreaFieldsRemain(headerPart, pos) && row.size() < static_cast<std::size_t>(kAreaDataFields)) {
    const TAreaField f = ReadAreaField(headerPart, sep, quote, pos);
    std::string cell;
    if (!f.Text.empty() && defs.FindFieldByTitle(f.Text) >= 0) {
      cell = "[" + f.Text + "]";
      if (std::find(row.begin(), row.end(), cell) != row.end()) cell.clear();
    }
    row.push_back(std::move(cell));
  }
  return row;
}

// Entry i is the target field for file field i, or -1 when it is not imported. The first cell
// naming a field wins: [A], [A] with A at field 3 gives 3, -1.
std::vector<int> BuildImportMapping(const std::vector<std::string>& mappingRow, const TSheetCtrl& defs) {
  std::vector<int> mapping(mappingRow.size(), -1);
  std::vector<bool> taken(kAreaDataFields, false);
  bool levelTaken = false;
  for (std::size_t i = 0; i < mappingRow.size(); ++i) {
    const std::string& t = mappingRow[i];
    // Two characters or fewer leave no title between the brackets.
    if (t.size() <= 2) continue;
    if (t[0] == '<') {
      if (!levelTaken) mapping[i] = kImportLevelField;
      levelTaken = true;
      continue;
    }
    const int field = defs.FindFieldByTitle(t.substr(1, t.size() - 2));
    // The range test must come before taken is indexed.
    if (field < 0 || field >= kAreaDataFields || taken[static_cast<std::size_t>(field)]) continue;
    taken[static_cast<std::size_t>(field)] = true;
    mapping[i] = field;
  }
  return mapping;
}
