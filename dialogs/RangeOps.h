#pragma once
// The range operations of a sheet that the dialogs and sheet commands call: reading the lines
// of a selection, changing its styles, merging, unmerging and clearing. The caller fills them
// with the sheet's own operations; an unset operation is simply not called.
#include "foundation/AttribList.h"
#include "foundation/Rects.h"
#include "grid/ExtGrid.h"
#include "sheet/SSheet.h"

#include <cstdint>
#include <functional>

class TSpreadSheet;

struct TRangeOps {
  // The six lines common to the rectangle (code 0 where they differ) and the mask of what can
  // be set: $F0 always, $0A with inner horizontal lines, $05 with inner vertical lines.
  std::function<void(TSpreadSheet& sheet, const TGridRect& rect, std::uint8_t& mask, TRangeLineRecord& lines)>
      GetRangeLines;
  // Changes only what the mask selects in every cell of the rectangle, with undo.
  std::function<void(TSpreadSheet& sheet, const TGridRect& rect, const TAttribMask& mask, const TAttribRecord& attrib,
                     const TRangeLineRecord& lines, std::int8_t roundCode, std::uint8_t options)>
      ChangeRangeStyle;
  std::function<void(TSpreadSheet& sheet, const TGridRect& rect, bool repaint, bool withUndo)> MergeCells;
  std::function<void(TSpreadSheet& sheet, const TGridRect& rect, bool repaint, bool withUndo)> UnmergeCells;
  // Mode 7 everything, 8 values, 9 formats.
  std::function<void(TSpreadSheet& sheet, const TGridRect& rect, int mode, bool doAction, bool withUndo)> ClearRange;
};

// The sheet's own range operations.
inline TRangeOps SheetRangeOps() {
  TRangeOps ops;
  ops.GetRangeLines = [](TSpreadSheet& s, const TGridRect& r, std::uint8_t& mask, TRangeLineRecord& lines) {
    s.GetRangeLines(r, mask, lines);
  };
  ops.ChangeRangeStyle = [](TSpreadSheet& s, const TGridRect& r, const TAttribMask& mask, const TAttribRecord& a,
                            const TRangeLineRecord& lines, std::int8_t round, std::uint8_t options) {
    s.ChangeRangeStyle(r, mask, a, lines, round, options);
  };
  ops.MergeCells = [](TSpreadSheet& s, const TGridRect& r, bool repaint, bool undo) { s.MergeCells(r, repaint, undo); };
  ops.UnmergeCells = [](TSpreadSheet& s, const TGridRect& r, bool repaint, bool undo) {
    s.UnmergeCells(r, repaint, undo);
  };
  ops.ClearRange = [](TSpreadSheet& s, const TGridRect& r, int mode, bool doAction, bool undo) {
    s.ClearRange(r, mode, doAction, undo);
  };
  return ops;
}
