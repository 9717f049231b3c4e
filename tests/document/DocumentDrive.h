#pragma once
// A document driven with no window as its window drives it: levels held on the document's own
// sheets, a cell typed, rows inserted by the row command, the whole document recalculated area
// by area.
#include "data/DBSheet.h"
#include "document/ComputeChain.h"
#include "document/Document.h"
#include "document/LevelWalk.h"
#include "foundation/WorkFolderNames.h"

#include <functional>
#include <string>

namespace docmodel {

// The level the record ownerId owns (0: the top level) held on the document's own sheets of the
// area, its owners above it held too, as a window's pages hold them; null when it could not be.
inline TDBSheet* HoldLevel(TDocument& doc, int area, int ownerId) {
  if (area < 0 || area >= kAreaCount || ownerId < 0) return nullptr;
  const TLevelChain levels = ChainFromTable(doc.Refer(area), doc.SheetCtrlOf(area), ownerId);
  if (levels.empty()) return nullptr;
  // Attached outside a walk only while levels are held here; a walk detaches it when done.
  TComputeChain& chain = doc.ComputeChainOf(area);
  if (!chain.Attached()) chain.Attach();
  chain.Show(levels);
  return chain.Holding(ownerId);
}

// The levels HoldLevel holds pass their totals up, deepest first, and are written back and
// closed.
inline void ReleaseLevels(TDocument& doc, int area) {
  if (area < 0 || area >= kAreaCount) return;
  TComputeChain& chain = doc.ComputeChainOf(area);
  if (!chain.Attached()) return;
  chain.Close(true);
  chain.Detach();
}

// The text typed into a cell of a level and entered, where the user stands: the cell becomes
// current first, as a click or a key makes it. The sheet's write-through and update notice, tied
// to the document, do the rest. False when the entry is refused.
inline bool EnterCell(TDBSheet& level, int row, int col, const std::string& text) {
  level.GotoDataCell(col, row);
  return level.InputCellText(row, col, text, true);
}

// count empty rows inserted before row, as the row command inserts them; false when the level
// has no room.
inline bool InsertRows(TDocument& doc, TDBSheet& level, int row, int count) {
  if (!level.InsertRows(row, count)) return false;
  doc.NoteSheetChange(level, TDocChange::SheetCommand);
  return true;
}

// The whole document recalculated as its window recalculates it: each area in kRecalcOrder, up
// to the first that holds a fault (with SearchFaults).
inline TRecalcResult RecalculateAll(TDocument& doc, const TRecalcOptions& options,
                                    const std::function<void()>& step = {}) {
  // The levels keep what their load read only while the document is recalculated.
  const bool was = doc.GridCtrl().Recalculating();
  doc.GridCtrl().SetRecalculating(true);
  TRecalcResult result;
  for (int area : kRecalcOrder)
    if (result = doc.RecalculateArea(area, options, step); result.Fault != 0) break;
  doc.GridCtrl().SetRecalculating(was);
  return result;
}

}  // namespace docmodel
