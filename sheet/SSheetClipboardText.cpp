// Paste of plain text: TAB-separated cells, one line per grid row, from a cell on.
#include "sheet/SSheet.h"

#include "foundation/FileHelpers.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "sheet/SSheetClipboardRecords.h"

#include <algorithm>

// Splits clipboard text into lines and cells, checks it and enters it from a given grid cell on.
// CR LF, CR and LF each end one line, and a break at the very end adds none, so a TAB b, two line
// breaks, then c gives three lines, the middle one with a single empty cell. The first stage cuts
// the lines to the grid or returns nothing; only after that does the second open an action and
// touch cells. Both stages clamp the start cell alike, so cut and placement agree.
std::vector<std::vector<std::string>> SplitClipboardText(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::vector<std::vector<std::string>> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::vector<std::string>& cells = lines.emplace_back();
    const std::string_view line = text.substr(pos, end - pos);
    std::size_t start = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', start);
      cells.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n' && (pos == end || text[pos - 1] == '\r')) ++pos;
  }
  return lines;
}

namespace {

const std::string& UnsupportedTextMessage() {
  static const std::string text =
      vela::SjisFromUtf8("クリップボードの文字列に、このシステムで扱えない文字が含まれています。貼り付けができません。");
  return text;
}

const std::string& LongTextMessage() {
  static const std::string text = vela::SjisFromUtf8(
      "クリップボードの文字列に、１つのセルに入力できる長さ（2047バイト）を超えるものがあります。貼り付けができません。");
  return text;
}

void TrimTrailingBlanks(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

}  // namespace

std::optional<std::vector<std::vector<std::string>>> TSpreadSheet::TakeClipboardText(int row, int col) {
  if (!vela::IsClipboardFormatAvailable(vela::cfText)) return std::nullopt;
  const std::optional<std::string> text = vela::GetClipboardData(vela::cfText);
  if (!text) {
    ShowMessageDialog(UnsupportedTextMessage(), vela::mtWarning, vela::mbOK);
    return std::nullopt;
  }
  std::vector<std::vector<std::string>> lines = SplitClipboardText(*text);
  col = std::max(col, FixedCols());
  row = std::max(row, RecordToRow(FixedRows(), false));
  // What lies beyond the last column or the last row is dropped.
  const int maxLines = std::max(0, GridRowCount() - row), maxCells = std::max(0, ColCount() - col);
  // The cut comes before the length check, so an overlong text outside the grid does not stop the
  // paste. With 10 grid rows and row 8, two lines stay.
  if (static_cast<int>(lines.size()) > maxLines) lines.resize(static_cast<std::size_t>(maxLines));
  for (std::vector<std::string>& cells : lines) {
    if (static_cast<int>(cells.size()) > maxCells) cells.resize(static_cast<std::size_t>(maxCells));
    for (std::string& cell : cells) {
      vela::DropControlChars(cell);  // TAB and line breaks have parted the cells; a cell holds none
      // Blanks go before the length is measured, so a text over the limit only by trailing blanks
      // still passes.
      TrimTrailingBlanks(cell);
      // The whole text or nothing: a cut cell would store another text than the one copied.
      if (cell.size() > kSheetTextLimit) {
        ShowMessageDialog(LongTextMessage(), vela::mtWarning, vela::mbOK);
        return std::nullopt;
      }
    }
  }
  // Text that is empty or starts with a NUL gives no lines; returning them would make the caller
  // open an action for nothing.
  if (lines.empty()) return std::nullopt;
  return lines;
}

void TSpreadSheet::PlaceClipboardText(int row, int col, const std::vector<std::vector<std::string>>& lines,
                                      bool withUndo) {
  col = std::max(col, FixedCols());
  row = std::max(row, RecordToRow(FixedRows(), false));
  std::size_t width = 0;
  for (const auto& cells : lines) width = std::max(width, cells.size());
  const int lastRow = row + static_cast<int>(lines.size()) - 1;
  // This rectangle counts records and spans the data columns, while block counts grid rows and
  // columns. With row 5, col 2, three lines and a longest line of four cells, block is rows 5 to
  // 7, columns 2 to 5.
  const TGridRect rect{FixedCols(), RecordOfRow(row), RealColCount() - 1, RecordOfRow(lastRow)};
  const TGridRect block{col, row, col + static_cast<int>(width) - 1, lastRow};
  BeginAction(saPaste, rect, 0, 0);
  if (withUndo) BeginRangeUndo(rect, true);
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (std::size_t j = 0; j < lines[i].size(); ++j) {
      TGridRect cover;
      const int r = row + static_cast<int>(i), c = col + static_cast<int>(j);
      const TPoint cell = ClipRepresentedCell(*this, r, c, block, cover);
      // Text that falls on a grid cell another one stands for is dropped, so it cannot overwrite
      // what the first cell of a merge received.
      if (cell.x <= 0 || cell.y <= 0) continue;
      const std::string& text = lines[i][j];
      if (CanPasteCell(cell.y, cell.x, true, text) != 2) continue;
      // Written before the entry, because undo needs the cell as it was.
      if (withUndo) WriteUndoRecord(PlaneTag(skCellEntry, TTagPlane::Undo), cell.y, cell.x);
      // Text that does not make an entry is kept as it came, as an input error.
      if (!InputCellText(cell.y, cell.x, text, false)) SetCellError(cell.y, cell.x, cvError, text);
    }
  RecalcAll();
  if (withUndo) EndUndo(false);
  EndAction(saPaste, rect);
  InvalidateGrid();
}

void TSpreadSheet::PasteText(int ARow, int ACol, bool AWithUndo) {
  const std::optional<std::vector<std::vector<std::string>>> lines = TakeClipboardText(ARow, ACol);
  if (lines) PlaceClipboardText(ARow, ACol, *lines, AWithUndo);
}
