// Recalculating the whole document on sheets nobody sees: each level an owning row has is held
// once, deepest last in pre-order, so that each level's totals reach its owning row when the
// walk leaves it, up to the top level.
#include "data/DBSheet.h"
#include "document/ComputeChain.h"
#include "document/Document.h"
#include "document/DocumentLog.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Log.h"
#include "platform/TableChanges.h"

#include <optional>

std::vector<TLevelChain> TDocument::LevelWalkOf(int area) { return LevelWalk(Refer(area), SheetCtrlOf(area)); }

TAreaLevels TDocument::ReadAreaLevels(int area) {
  TAreaLevels levels;
  if (Refer(area).Active()) levels.Mark = vela::ChangeMark(Refer(area));
  levels.TreeField = SheetCtrlOf(area).GetTreeFieldName();
  levels.Levels = LevelWalkOf(area);
  return levels;
}

void TDocument::RefreshAreaLevels(int area, TAreaLevels& levels) {
  // The walk's captions come from the tree field.
  if (levels.Mark && Refer(area).Active() && !vela::FileChangedSince(Refer(area), *levels.Mark) &&
      levels.TreeField == SheetCtrlOf(area).GetTreeFieldName())
    return;
  levels = ReadAreaLevels(area);
}

TComputeChain& TDocument::ComputeChainOf(int area) {
  auto& chain = chains_[static_cast<std::size_t>(area)];
  if (!chain) chain = std::make_unique<TComputeChain>(*this, area);
  return *chain;
}

TRecalcResult TDocument::RecalculateArea(int area, const TRecalcOptions& options, const std::function<void()>& step) {
  return RecalculateArea(area, LevelWalkOf(area), options, step);
}

TRecalcResult TDocument::RecalculateArea(int area, const std::vector<TLevelChain>& walk, const TRecalcOptions& options,
                                         const std::function<void()>& step) {
  TComputeChain& sheets = ComputeChainOf(area);
  sheets.Attach();
  // One transaction for the area: each level's write pass is a savepoint inside it, so the
  // area costs one commit, not one per level.
  std::optional<vela::TTableTransaction> pass;
  if (vela::TTable& t = Table(area); t.Active()) {
    try {
      pass.emplace(t);
    } catch (const vela::ETableError& e) {
      vela::LogCaught(lcDocument(), std::string("levels written one by one: ") + e.what());
    }
  }
  const TRecalcResult result = WalkArea(sheets, area, walk, options, step, pass ? &*pass : nullptr);
  sheets.Detach();
  if (pass) {
    try {
      pass->Commit();
    } catch (const vela::ETableError& e) {
      // The table is as before the walk (also when SQLite ended the transaction itself); the
      // next recalculation computes the same again.
      vela::LogCaught(lcDocument(), std::string("recalculated levels not written: ") + e.what());
      if (TLevelTree* tree = Tree(area)) tree->RequestRebuild();
      NoteChange(TDocChange::LevelNotWritten);
    }
  }
  if (area == arMit && result.Fault == 0) RecalcTitleWithoutWindow();
  return result;
}

TRecalcResult TDocument::WalkArea(TComputeChain& sheets, int area, const std::vector<TLevelChain>& walk,
                                  const TRecalcOptions& options, const std::function<void()>& step,
                                  const vela::TTableTransaction* pass) {
  for (const TLevelChain& chain : walk) {
    if (pass && pass->Lost()) break;  // no level of the area can be written any more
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
