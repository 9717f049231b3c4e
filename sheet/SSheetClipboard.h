#pragma once
// What a paste takes from the clipboard, and the plain-text form of a copy. Plain C++.
#include "foundation/Flags.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The six option bytes of a paste; Exact is set by the paste itself.
struct TPasteOptions {
  std::uint8_t Content = 2;     // 0 formats only, 1 values, 2 formulas
  std::uint8_t RoundCodes = 0;  // 1 the copied rounding codes
  std::uint8_t Formats = 1;     // 1 styles, merges, column widths and settings, record heights
  std::uint8_t Lines = 1;       // with formats: 1 the copied border lines, 0 the target keeps its own
  std::uint8_t EmptyCells = 1;  // 1 empty copied cells (and their formats) overwrite the target
  std::uint8_t Exact = 1;       // the copy fits the selection exactly
  bool operator==(const TPasteOptions&) const = default;
};

// What the Paste command passes: record sheets keep their lines, other sheets take the rounding
// codes' default of none.
TPasteOptions DefaultPasteOptions(int gridDrawMode);

// The variants of the Paste Special dialog, and its check boxes with the kind of target sheet.
// pfRoundCodes counts in record sheets only (and for values); pfLines only for formats.
enum class TPasteSpecial { All, Formulas, Values, Formats };
enum TPasteFlag : unsigned { pfRecordSheet = 1, pfSkipEmptyCells = 2, pfRoundCodes = 4, pfLines = 8 };
using TPasteFlags = TFlags<TPasteFlag>;
constexpr TPasteFlags operator|(TPasteFlag a, TPasteFlag b) { return TPasteFlags(a) | b; }
TPasteOptions PasteSpecialOptions(TPasteSpecial kind, TPasteFlags flags);

// Range kinds of a grid rectangle.
enum TRangeKind : int { rkInvalid = 0, rkCells = 1, rkRows = 2, rkColumns = 3, rkSheet = 4 };

// Plain text as lines of cells: lines end at CR LF, LF or CR alike (a break at the very end
// opens no line), cells at TAB. Text after a NUL is not part of it.
std::vector<std::vector<std::string>> SplitClipboardText(std::string_view text);
