// Recalculating the whole document on sheets nobody sees: each level an owning row has is held
// once, deepest last in pre-order, so that each level's totals reach its owning row when the
// walk leaves it, up to the top level.
#include "data/DBSheet.h"
#include "document/ComputeChain.h"
#include "document/Document.h"

TRecalcResult TDocument::RecalculateArea(int area, const TRecalcOptions& options, const std::function<void()>& step) {
  TComputeChain sheets(*this, area);
  for (const TLevelChain& chain : LevelWalk(Refer(area), SheetCtrlOf(area))) {
    sheets.Show(chain);
    TDBSheet* held = options.SearchFaults ? sheets.Holding(chain.back().Id) : nullptr;
    TRecalcResult result{0, area, chain, {-1, -1, -1, -1}};
    if (held) held->FindErrorCell(options.RoundingCheck, result.Fault, result.Rect);
    if (result.Fault != 0) {
      // As when the level is shown again: its totals pass up once more before it is written.
      sheets.PassTotalsUp(static_cast<int>(chain.size()));
      sheets.Close(false);
      return result;
    }
    if (step) step();
  }
  sheets.Close(true);
  return {};
}

TRecalcResult TDocument::RecalculateAll(const TRecalcOptions& options, const std::function<void()>& step) {
  // The levels keep what their load read only while the document is recalculated.
  const bool was = GridCtrl.Recalculating();
  GridCtrl.SetRecalculating(true);
  TRecalcResult result;
  for (int area : {arSyn, arTan, arMit})
    if (result = RecalculateArea(area, options, step); result.Fault != 0) break;
  GridCtrl.SetRecalculating(was);
  return result;
}
