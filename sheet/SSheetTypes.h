#pragma once
// What a spreadsheet's callers hand it and get back besides cells: the row images it draws, a
// cell's paint colours and flags, the action codes of its operations, the parts a structure
// step's snapshot keeps, the editor's font, and an undo record as read.
#include "foundation/Flags.h"
#include "foundation/NumberText.h"
#include "foundation/SheetLink.h"

#include <cstdint>
#include <string>
#include <vector>

#include <QPixmap>

// Row-type images that painting draws in the guide column. The sheet does not own the list;
// its reference goes null when the list is destroyed.
class TRowImageList : public TLinkTarget {
 public:
  std::vector<QPixmap> Images;
  int Count() const { return static_cast<int>(Images.size()); }
};

// What painting fills a cell with: the back colour, the hatch colour and the brush (0 solid,
// 1..6 the hatches of a style's back style: horizontal, vertical, forward diagonal, backward
// diagonal, cross, diagonal cross). Colours are 0x00BBGGRR.
struct TCellColors {
  TColor Back = 0xFFFFFF;
  TColor Style = 0xC0C0C0;
  std::uint8_t Brush = 0;
};

// Paint flags of a cell, handed to GetCellColors.
enum TCellPaintFlag : int {
  cpSelected = 0x01,
  cpCurrent = 0x02,
  cpFixed = 0x04,
  cpEditing = 0x08,   // with cpCurrent: the editor is open on the cell
  cpLeftEdge = 0x10,  // the cell's left edge line is drawn with it
};

// The structure operations that OnAcceptTabAction tells a partner sheet about (the first six
// only; the others are never sent).
enum TRowColAction : std::uint8_t {
  acCOLADD = 0, acROWADD = 1, acCOLDEL = 2, acROWDEL = 3, acCOLMOVE = 4, acROWMOVE = 5,
  acCOLCLEAR = 6, acROWCLEAR = 7, acROWBREAK = 8,
};

// What OnUpdateCells is asked about (its key): a typed entry going in (the code of Enter), the
// Delete key emptying the selection, a move of columns or of records.
enum TUpdateCellsKey : int { ucEntry = 13, ucDelete = 46, ucMoveCols = 250, ucMoveRecords = 251 };

// What BeginAction, EndAction and OnStrokeStore are told an operation did. The numbers are
// fixed: column strokes carry them into the database definition.
enum TSheetAction : int {
  saRangeChange = 0,          // a range formatted or cleared
  saRowsInserted = 1,
  saColsInserted = 2,
  saRowsDeleted = 3,
  saColsDeleted = 4,
  saRowsMoved = 5,            // records moved
  saColsMoved = 6,
  saRowsCleared = 7,
  saColsCleared = 8,
  saRowTypes = 9,             // row types or row flags set
  saRowsCopied = 10,          // dragged rows copied within a level sheet
  saRowsTransferred = 11,     // rows taken in from a level sheet of another area
  saTransferLinks = 12,       // the transferred source rows linked to their copies
  saUnused13 = 13,            // sent by no operation
  saColFormulaSet = 14,       // "." entered into the empty cells of columns
  saColFormulaRemoved = 15,   // cells holding "." emptied
  saRoundingApplied = 16,     // column rounding of the definitions applied again
  saLayoutChanged = 17,       // a level sheet's layout changed or its formats restored
  saUnusedMove18 = 18,        // sent by no operation; the level sheet treats it as a move
  saRowsSized = 19,           // record heights set, records hidden or shown
  saRowsHiddenUnsummed = 20,  // records hidden and made non-added rows
  saPaste = 21,
  saUndoRange = 22,           // replay of a range step
  saUndoStructure = 23,       // replay of a structure step (kind 3), or one refused
  saUndoRowsDeleted = 24,     // replay of a delete of records (kind 4)
  saUndoLowerLevels = 25,     // replay of a step that moved records or dropped lower levels (kind 5)
};

// What a structure step's snapshot (BeginSnapshotUndo) keeps besides the rows of its range:
// spFormulaTexts the formula texts of every other row, spColWidths the column widths,
// spRowHeights the heights of the range's rows.
enum TSnapshotPart : unsigned { spFormulaTexts = 1, spColWidths = 2, spRowHeights = 4 };
using TSnapshotParts = TFlags<TSnapshotPart>;
constexpr TSnapshotParts operator|(TSnapshotPart a, TSnapshotPart b) { return TSnapshotParts(a) | b; }

// What the in-place editor takes from a cell's style.
struct TInplaceFontInfo {
  std::string FontName;
  std::int32_t Size = 10;
  std::int32_t Color = 0;
  std::uint8_t Style = 0;      // bold 1, italic 2, underline 4, strike-out 8
  std::uint8_t Alignment = 0;  // high nibble of the justification byte
};

// What GetRealRange reports for cells that do not make one rectangle.
constexpr int kInvalidRangeCol = 704;
constexpr int kInvalidRangeRow = 50001;

// One record of an undo step as read from the undo file.
struct TUndoRecordData {
  std::uint16_t Tag = 0;
  std::string Payload;
};
