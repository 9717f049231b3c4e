#pragma once
// Records of the private clipboard copy (the clipboard plane of the sheet-content kinds) and
// what the copy and the paste both ask of the grid. Cells are addressed relative to the first
// data column and the first data row of the copied area.
#include "sheet/SSheetFileRecords.h"

#include "foundation/Rects.h"

class TSpreadSheet;
struct TGridRect;

constexpr std::uint16_t ClipTag(std::uint16_t kind) { return PlaneTag(kind, TTagPlane::Clipboard); }

enum : std::uint16_t {
  ctHeader = ClipTag(545),         // 1057
  ctLayoutItem = ClipTag(546),     // 1058
  ctHeaderEnd = ClipTag(550),      // 1062
  ctColWidth = ClipTag(skColWidth),    // 1066
  ctRowHeight = ClipTag(skRowHeight),  // 1067
  ctColStyle = ClipTag(skColStyle),    // 1073
  ctColRound = ClipTag(skColRound),    // 1074
  ctRowAttrib = ClipTag(skRowAttrib),  // 1082
  ctRowLink = ClipTag(skRowLink),      // 1083
  ctCellStyle = ClipTag(skCellStyle),  // 1089
  ctCellRound = ClipTag(skCellRound),  // 1090
  ctCellEntry = ClipTag(skCellEntry),  // 1092
  ctCellValue = ClipTag(skCellInput),  // 1093
  ctCover = ClipTag(skMerge),          // 1098
  ctNoText = ClipTag(590),             // 1102
  ctNoCell = ClipTag(591),             // 1103
  ctFontName = ClipTag(593),           // 1105
  ctFormatName = ClipTag(594),         // 1106
  ctStyle = ClipTag(595),              // 1107
  ctStylesEnd = ClipTag(598),          // 1110
  ctMargins = ClipTag(skMargins),      // 1185
  ctPaper = ClipTag(skPaper),          // 1190
};

constexpr std::uint16_t kClipVersion = 2;
// Texts of this many bytes or more are skipped (font and format names as well).
constexpr std::size_t kClipTextLimit = 2048;

// The data cell (x real column, y record) that the grid cell shows within the clip, with the
// grid cell's covering rectangle. (-1, -1) when it shows no data cell or its cover lies outside
// the clip; (0, 0) when another grid cell of the cover stands for it: walking the clip cell by
// cell meets each data cell once, at the first shown cell of its cover inside the clip.
TPoint ClipRepresentedCell(const TSpreadSheet& sheet, int row, int col, const TGridRect& clip, TGridRect& cover);
// A copied range that a sheet could have: not upside down, not beyond any grid.
bool ClipShapeUsable(const TGridRect& range);

// In the layout view: the data column shown at the grid cell, -1 none, 0 when another grid cell
// of its layout cell stands for it.
int ClipLayoutColumn(const TSpreadSheet& sheet, int col, int row);
