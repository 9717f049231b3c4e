#pragma once
// A confirmed database definition applied to the whole document: every level of each area
// restructured column by column on level sheets of its own that are never shown, the column
// definition files rewritten, the layout files renumbered, the trees named after their new
// display column.
//
// The restructuring runs inside one transaction over the three level tables, which commit as
// one. The side files it changes (definitions, layouts, and where the document area's columns
// moved the title sheet and the widths) are written beside the old ones once every level has
// been replayed; the work folder's definition mark (document/DefineMark.h) then records the
// step, the tables commit, the new side files are renamed into place and the mark goes. A
// program killed part way leaves the mark, and the next open finishes or undoes the step, so
// that definitions and rows always match. A failure anywhere, a table's commit too, puts back
// the tables and what the document holds in memory (definitions, widths, trees, the title
// sheet), and the files in place were never touched.
#include "document/Document.h"
#include "foundation/OwningLists.h"
#include "foundation/SheetCtrl.h"

#include <array>
#include <cstdint>
#include <string>

// What the definition dialog confirmed, by area (document, reference, extended).
struct TDefineChange {
  // Bits 1 formula added, 2 formula removed, 4 rounding changed.
  std::array<std::uint8_t, kAreaCount> ChangeFlags{};
  // The column operations, in grid columns of the level sheets: replayed first.
  std::array<TStrokeList, kAreaCount> ColumnStrokes;
  // The formula marks and roundings of the new definitions: replayed after them.
  std::array<TStrokeList, kAreaCount> ValueStrokes;
  // Old data field to new of each column, for the layout files.
  std::array<TStrokeList, kAreaCount> FieldStrokes;
  // The new column definitions.
  std::array<TDBDefineList, kAreaCount> Defines;
  // A level of the area is still held where it is shown, its rows not written: a replay of the
  // area cannot go on, and those rows must stay where they are until they can be written.
  std::array<bool, kAreaCount> LevelHeld{};
};

struct TDefineResult {
  bool Applied = false;
  // Not applied: whether the tables and side files are as they were.
  bool PutBack = true;
  // Not begun: an area to be replayed holds a level whose rows could not be written. Nothing
  // changed, and the rows wait in their sheet.
  bool RowsHeld = false;
  // Why it was not applied; applied, what is left for the next open or save to finish (a side
  // file not yet in place).
  std::string Why;
};

// What a definition run tells whoever shows the document.
class TDefineHost {
 public:
  virtual ~TDefineHost() = default;
  // A level replayed (the progress counts levels).
  virtual void Step() {}
  // A failed run put the document back: the area's top level is shown again where the host
  // shows levels, before the title sheet, whose formulas read it, is read back.
  virtual void ShowTopLevel(int area) { (void)area; }
};

// Applies the change; the trees' record lists are emptied and the layout catalogue read again
// once it is applied. The caller recalculates the document afterwards.
[[nodiscard]] TDefineResult ApplyDefinition(TDocument& doc, TDefineChange change, TDefineHost& host);
