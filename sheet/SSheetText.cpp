// Delimited text of a sheet: the line format of the data import and export, of which the sheet
// uses the shift field and the cell fields.
#include "sheet/SSheet.h"
#include "sheet/SheetTextFields.h"

#include "foundation/NumberText.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Sjis.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <string_view>

namespace {

constexpr int kLeadingFields = 7;
constexpr int kShiftField = 4;

const std::string& BeyondLastRowText() {
  static const std::string t = vela::SjisFromUtf8("<シートの最大行を越えました>");
  return t;
}
const std::string& BadCharactersText() {
  static const std::string t = vela::SjisFromUtf8("<文字コードが正しくありません>");
  return t;
}
const std::string& ImportStoppedText() {
  static const std::string t = vela::SjisFromUtf8("<データファイル異常によりインポートを中断しました>");
  return t;
}

// A shift that is not a whole number, or a negative one, is no shift.
std::int64_t ShiftOf(const std::string& field) {
  std::int64_t v = 0;
  const char* end = field.data() + field.size();
  const auto [p, ec] = std::from_chars(field.data(), end, v);
  if (ec == std::errc::result_out_of_range && p == end && !field.empty() && field[0] != '-')
    return INT64_MAX;
  if (ec != std::errc() || p != end || v < 0) return 0;
  return v;
}

// Lines end in LF or CRLF; a lone CR at the end of a line goes too.
template <class Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!visit(line)) return;
    if (nl == std::string_view::npos) return;
    text.remove_prefix(nl + 1);
  }
}

// The shift as written; a quoted field is no number.
std::int64_t ShiftField(const TAreaField& f) {
  return ShiftOf(f.Quoted ? f.Text : PlainNumberText(f.Text).value_or(f.Text));
}

}  // namespace

bool TSpreadSheet::ImportText(const std::filesystem::path& fileName, const std::filesystem::path& logFileName,
                              const TTextImportSettings& settings, std::string* errorText) {
  const char sep = settings.TabSeparated != 0 ? '\t' : ',';
  const char q = settings.QuoteChar;
  const std::int64_t rowCount = RowCount();
  std::int64_t lastRow = std::max(LastRecord(), FixedRows() - 1);
  std::string log;
  bool result = true;

  const auto logLine = [&](const std::string& text, std::string_view line, bool withLine) {
    log += text;
    if (withLine) {
      log += sep;
      log.append(line);
    }
    log += "\r\n";
  };

  const std::optional<std::string> content = vela::ReadWholeFile(fileName);
  {
    // The stored cells and what reads them are recalculated once, when the load closes.
    const TSheetLoadScope load(*this);
    if (!content) {
      logLine(ImportStoppedText(), {}, false);
      result = false;
    } else {
      int skipped = 0;
      try {
        ForEachLine(*content, [&](std::string_view line) {
          if (line.empty()) return true;
          if (skipped < settings.SkipLines) {
            ++skipped;
            return true;
          }
          if (lastRow >= rowCount) {
            logLine(BeyondLastRowText(), line, true);
            result = false;
            return true;
          }
          // A control character is no text a cell takes: the line is refused, not cut.
          if (HoldsControlChar(line, sep == '\t')) {
            logLine(BadCharactersText(), line, true);
            result = false;
            return true;
          }
          std::size_t pos = 0;
          std::int64_t shift = 0;
          if (settings.CustomLeading != 0) {
            for (int i = 0; i < settings.LeadingCount && AreaFieldsRemain(line, pos); ++i)
              ReadAreaField(line, sep, q, pos);
          } else {
            for (int i = 1; i <= kLeadingFields; ++i) {
              const TAreaField field = ReadAreaField(line, sep, q, pos);
              if (i == kShiftField) shift = ShiftField(field);
            }
          }
          // Every row at or past RowCount is the same to later lines; capping keeps the sum small.
          lastRow = std::min(lastRow + std::min(shift, rowCount) + 1, rowCount);
          if (lastRow >= rowCount) {
            logLine(BeyondLastRowText(), line, true);
            result = false;
            return true;
          }
          const int row = static_cast<int>(lastRow);
          for (int col = FixedCols(); col < RealColCount() && AreaFieldsRemain(line, pos); ++col) {
            const TAreaField read = ReadAreaField(line, sep, q, pos);
            // A quoted number stays text; an unquoted one keeps every digit.
            const std::string field = ImportFieldValue(read, !GetColumnFormula(col).empty());
            if (field.empty() && read.Status == TFieldRead::Ok) continue;
            if (read.Status != TFieldRead::TooLong &&
                (EnterCellText(row, col, field, true) || SetCellError(row, col, cvError, field)))
              continue;
            // A field longer than a cell keeps cannot be stored: the import stops there.
            fInputError = 0;
            logLine(ImportStoppedText(), {}, false);
            result = false;
            return false;
          }
          return true;
        });
      } catch (const std::exception&) {
        vela::LogCaught(lcSheet(), "text import stopped");
        logLine(ImportStoppedText(), {}, false);
        result = false;
      }
    }
  }

  if (Tracking()) SetModified(true);
  InvalidateGrid();
  if (!logFileName.empty() && !vela::AtomicReplace(logFileName, log, errorText)) return false;
  return result;
}

std::string TSpreadSheet::ExportTextContent(const TTextExportSettings& settings) const {
  const char sep = settings.TabSeparated != 0 ? '\t' : ',';
  constexpr char q = '"';
  std::string out;
  int written = -1;
  for (int r = FixedRows(); r <= LastRecord(); ++r) {
    if (settings.VisibleRowsOnly && !RecordVisible(r)) continue;
    const TssRow* row = GetRow(r);
    if (!row) continue;
    const int lastCol = row->LastUsedColumn();
    if (lastCol == 0) continue;

    std::string cells;
    std::size_t keep = 0;  // the cut after the last non-empty cell field
    for (int c = FixedCols(); c <= lastCol; ++c) {
      if (c > FixedCols()) cells += sep;
      const TssCell* cell = row->GetCell(c - 1);
      if (!cell || (settings.SkipHiddenCells && (cell->GetBitInfo() & 0x01) != 0)) continue;
      std::string field;
      switch (cell->Kind) {
        case cvNumber:
          field = NumberFieldText(cell->GetInputText(), cell->Value);
          break;
        case cvFormulaNumber:
          field = NumberFieldText({}, cell->Value);
          break;
        case cvText: {
          // The "'" that keeps a typed text from being read as a value is the sheet's, not the
          // text's; the reader gives it back to a quoted field that needs it.
          std::string_view text = cell->GetText();
          if (!text.empty() && text[0] == '\'') text.remove_prefix(1);
          field = QuoteField(FlattenLineBreaks(text), q);
          break;
        }
        case cvFormulaText:
          field = QuoteField(FlattenLineBreaks(cell->GetDisplayText()), q);
          break;
        case cvLogical:
        case cvFormulaLogical:
          field = cell->GetDisplayText();
          break;
        case cvDate:
        case cvFormulaDate:
          if (cell->Value != 0) field = vela::DateToText(cell->Value).value_or(std::string());
          break;
        default:
          break;
      }
      if (field.empty()) continue;
      cells += field;
      keep = cells.size();
    }
    if (keep == 0) continue;
    cells.resize(keep);

    out += '0';
    out += sep;
    out += sep;
    out += sep;
    if (written >= 0 && r - written - 1 > 0) out += std::to_string(r - written - 1);
    for (int i = kShiftField; i <= kLeadingFields; ++i) out += sep;
    out += cells;
    out += "\r\n";
    written = r;
  }
  return out;
}

bool TSpreadSheet::ExportText(const std::filesystem::path& fileName, const TTextExportSettings& settings,
                              std::string* errorText) {
  try {
    return vela::AtomicReplace(fileName, ExportTextContent(settings), errorText);
  } catch (const std::exception& e) {
    if (errorText) *errorText = e.what();
    return false;
  }
}
