#pragma once
// The levels of an area as chains of owners, read from the area's table in ID order: the
// whole-document recalculation walks them, navigation falls back on them where a tree node
// carries no record ID.
#include <string>
#include <vector>

class TSheetCtrl;
namespace vela {
class TTable;
}

// One owner of a chain of levels: the record ID and the page's caption (Shift-JIS).
struct TChainStep {
  int Id = -1;
  std::string Caption;
};
using TLevelChain = std::vector<TChainStep>;

// The levels of an area in tree order (the top level, then depth first, rows in LINE order):
// each as the chain of owners from the top level down to it. Rows that own a level are those
// of type 3 and 4; a level deeper than page 10 is not reached, as the tree does not show it.
std::vector<TLevelChain> LevelWalk(vela::TTable& refer, TSheetCtrl& sheetCtrl);
// The owners from the top level down to ownerId; empty when the chain is broken (a missing or
// removed record, a loop, more than ten levels).
TLevelChain ChainFromTable(vela::TTable& refer, TSheetCtrl& sheetCtrl, int ownerId);
