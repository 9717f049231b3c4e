// Rows linked to reference and extended rows: a row of type 6 or 7 copies its target's linked
// columns when its level is loaded, so the levels holding rows linked to written targets are
// loaded again, shown or not, and their totals go up as a typed entry's do.
#include "data/DBSheet.h"
#include "document/ComputeChain.h"
#include "document/Document.h"
#include "document/DocumentLog.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Log.h"
#include "platform/Table.h"
#include "sheet/RowTypes.h"

#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// The owners of the live rows of refer linked with linkType to one of ids, each once, by one
// keyed select of the IDLINK index per target.
std::vector<int> LinkingOwners(vela::TTable& refer, int linkType, const std::vector<int>& ids) {
  std::vector<int> owners;
  if (!refer.Active()) return owners;
  const std::vector<int> fields{refer.FieldByName("PARENT").Index(), refer.FieldByName("LINE").Index(),
                                refer.FieldByName("UNDO").Index(), refer.FieldByName("ATTR").Index()};
  for (const int id : ids)
    refer.ScanIndexKey("IDLINK", {id}, fields, [&](const vela::TScanRow& r) {
      // A settings record's IDLINK is a layout id, not a link.
      if (r.AsInteger(1) >= 1 && r.AsInteger(2) == 0 && (r.AsInteger(3) & 0xFF) == linkType)
        owners.push_back(r.AsInteger(0));
    });
  std::sort(owners.begin(), owners.end());
  owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
  return owners;
}

}  // namespace

void TDocument::FollowLinkTargets(int targetArea, const std::vector<int>& recordIds) {
  if (!linksFollowed_ || recordIds.empty() || (targetArea != arTan && targetArea != arSyn)) return;
  const int linkType = targetArea == arTan ? rtLinkTan : rtLinkSyn;
  // The reference rows first: those linked to extended rows pass their new copies on.
  for (const int area : {arTan, arMit}) {
    if (area >= targetArea) continue;
    std::vector<int> owners;
    try {
      owners = LinkingOwners(Refer(area), linkType, recordIds);
    } catch (const vela::ETableError& e) {
      vela::LogCaught(lcDocument(), std::string("linked rows not found: ") + e.what());
      continue;
    }
    for (const int owner : owners) FollowLinkedLevel(area, owner);
    if (area == arMit && !owners.empty()) RefreshTitle();
  }
}

void TDocument::NoteLinkTargetsWritten(int area, const std::vector<int>& recordIds) {
  if (!ShownTopPage()) {
    FollowLinkTargets(area, recordIds);
    return;
  }
  std::vector<int>& due = linkTargetsDue_[static_cast<std::size_t>(area)];
  due.insert(due.end(), recordIds.begin(), recordIds.end());
  if (std::exchange(linkFollowDue_, true)) return;
  QTimer::singleShot(0, titleSheet_.get(), [this] { FollowDueLinks(); });
}

void TDocument::FollowDueLinks() {
  linkFollowDue_ = false;
  // The extended rows first: the reference rows linked to them pass their new copies on.
  for (const int area : {arSyn, arTan}) {
    std::vector<int> ids = std::exchange(linkTargetsDue_[static_cast<std::size_t>(area)], {});
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (!gridCtrl_.Recalculating()) FollowLinkTargets(area, ids);
  }
}

TDBSheet* TDocument::HeldLevelSheet(int area, int ownerId) {
  if (TDBSheet* shown = ShownPages(area).Holding(ownerId)) return shown;
  return ComputeChainOf(area).Holding(ownerId);
}

void TDocument::FollowLinkedLevel(int area, int ownerId) {
  if (TDBSheet* shown = HeldLevelSheet(area, ownerId)) {
    if (!shown->ReloadLevel()) qCWarning(lcDocument) << "linked level" << ownerId << "not read again";
    return;
  }
  const TLevelChain chain = ChainFromTable(Refer(area), SheetCtrlOf(area), ownerId);
  if (chain.empty() || chain.size() >= kLevelPages) return;
  // chain[k] is the level of page k + 1: the deepest owner shown takes the totals, the levels
  // below it are computed here.
  TDBSheet* above = nullptr;
  int first = 1;
  for (int k = static_cast<int>(chain.size()) - 2; k >= 0 && !above; --k)
    if ((above = HeldLevelSheet(area, chain[static_cast<std::size_t>(k)].Id))) first = k + 2;
  TComputeChain& own = ComputeChainOf(area);
  std::unique_ptr<TComputeChain> spare;
  if (own.Attached()) spare = std::make_unique<TComputeChain>(*this, area);
  TComputeChain& sheets = spare ? *spare : own;
  sheets.Attach();
  try {
    sheets.Show(chain, first);
    sheets.Close(true, above);
  } catch (const vela::ETableError& e) {
    vela::LogCaught(lcDocument(), "linked level " + std::to_string(ownerId) + " not computed: " + e.what());
  }
  sheets.Detach();
}
