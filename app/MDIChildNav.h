#pragma once
// Steps the document window's navigation, recalculation and saving share
// (app/MDIChildNavigate.cpp).
#include "document/LevelWalk.h"
#include "foundation/Flags.h"

#include <string>
#include <vector>

class QTreeWidgetItem;
class TMDIChild;
enum TShowFlag : unsigned;
using TShowFlags = TFlags<TShowFlag>;

namespace navsteps {

// chain[k] is the owner shown on page k + 1; the last one is the target.
void ShowChain(TMDIChild& w, int area, const std::vector<TChainStep>& chain, TShowFlags flags);
void EndEditingAll(TMDIChild& w);
// The node stands for a row that owns a level (or for the top level).
bool OwnsLevel(const QTreeWidgetItem* node);

}  // namespace navsteps
