#pragma once
// A confirmed database definition applied to the whole document: every level of each area
// restructured column by column on level sheets of its own that are never shown, the column
// definition files rewritten, the layout files renumbered, the trees named after their new
// display column.
//
// The restructuring runs inside one transaction over the three level tables, which commit as
// one, and the side files are staged and written only after every level has been replayed. A
// failure anywhere, a table's commit too, puts back the tables, the side files already written
// and what the document holds in memory (definitions, widths, trees, the title sheet), so that
// the work folder is as it was before.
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
  // The area's top level is still held where it is shown, its rows not written: a replay of
  // the area cannot go on.
  std::array<bool, kAreaCount> TopLevelHeld{};
};

struct TDefineResult {
  bool Applied = false;
  // Not applied: whether the tables and side files are as they were.
  bool PutBack = true;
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
