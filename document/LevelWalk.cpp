// An area's chains of owners read from its table.
#include "document/LevelWalk.h"

#include "data/LevelTables.h"
#include "document/DocumentLog.h"
#include "foundation/SheetCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Log.h"
#include "platform/Table.h"
#include "sheet/SSheet.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace {

// The caption a level's page shows: the owner's tree field, else its line in brackets.
std::string OwnerCaption(vela::TTable& t, const std::string& field, int line) {
  std::string caption;
  if (vela::TField* f = field.empty() ? nullptr : t.FindField(field)) CellBlobText(*f, caption);
  if (caption.empty()) caption = "(" + std::to_string(line) + ")";
  return caption;
}

}  // namespace

// One scan gathers the owning rows by PARENT, then a recursive visit turns them into chains. An
// inactive table gives no chains at all; an active one gives at least the top level.
std::vector<TLevelChain> LevelWalk(vela::TTable& t, TSheetCtrl& sheetCtrl) {
  struct TOwner {
    int Line, Id;
    std::string Caption;
  };
  std::multimap<int, TOwner> byParent;
  std::vector<TLevelChain> walk;
  if (!t.Active()) return walk;
  const std::string field = sheetCtrl.GetTreeFieldName();
  try {
    // One select of the fields the walk reads, in the cursor's order; the cursor stays.
    std::vector<std::string> fields{"UNDO", "LINE", "ATTR", "ID", "PARENT"};
    // The caption field joins the select only when the table has it, so column 5 may be read only
    // while captions is true.
    if (vela::TField* f = field.empty() ? nullptr : t.FindField(field)) fields.push_back(f->FieldName());
    const bool captions = fields.size() > 5;
    std::string blob;
    t.Scan(fields, [&](const vela::TScanRow& row) {
      if (row.AsInteger(0) != 0) return;
      const int line = row.AsInteger(1);
      // The row type is the low byte of ATTR; higher bits are masked off, so 0x0103 counts as type
      // 3.
      const int type = row.AsInteger(2) & 0xFF;
      if (line < 1 || (type != rtLowerEmpty && type != rtLowerData)) return;
      TOwner o{line, row.AsInteger(3), {}};
      if (captions) {
        row.ReadString(5, blob);
        CellBlobText(blob, o.Caption);
      }
      if (o.Caption.empty()) o.Caption = "(" + std::to_string(line) + ")";
      byParent.emplace(row.AsInteger(4), std::move(o));
    });
  } catch (const vela::ETableError& e) {
    // The walk goes on with the owners read before the failure.
    vela::LogCaught(lcDocument(), std::string("level owners not read: ") + e.what());
  }
  TLevelChain chain{{0, {}}};
  std::set<int> seen;  // a loop of PARENT links is walked once
  std::function<void()> visit = [&] {
    walk.push_back(chain);
    // The chain is listed before this test, so a level at the depth limit is included but its
    // owners are not followed.
    if (chain.size() >= kLevelCount) return;
    auto [first, last] = byParent.equal_range(chain.back().Id);
    std::vector<TOwner> kids;
    for (auto it = first; it != last; ++it) kids.push_back(it->second);
    std::sort(kids.begin(), kids.end(), [](const TOwner& a, const TOwner& b) { return a.Line < b.Line; });
    for (const TOwner& k : kids) {
      if (!seen.insert(k.Id).second) continue;
      chain.push_back({k.Id, k.Caption});
      visit();
      // Restores the chain for the next sibling: owners 5 and 9 on top, with 8 under 5, give {0},
      // {0,5}, {0,5,8}, {0,9}.
      chain.pop_back();
    }
  };
  visit();
  return walk;
}

// Climbs from ownerId through PARENT to 0, moving the table's cursor as it goes; ownerId 0 gives
// the top level alone.
TLevelChain ChainFromTable(vela::TTable& t, TSheetCtrl& sheetCtrl, int ownerId) {
  TLevelChain chain;
  if (!t.Active() || ownerId < 0) return {};
  const std::string field = sheetCtrl.GetTreeFieldName();
  try {
    for (int id = ownerId; id != 0;) {
      // The size limit also ends a loop of PARENT links.
      if (chain.size() >= kLevelCount || !t.FindKey({id}) || t.FieldByName("UNDO").AsInteger() != 0) return {};
      chain.push_back({id, OwnerCaption(t, field, t.FieldByName("LINE").AsInteger())});
      id = t.FieldByName("PARENT").AsInteger();
    }
  } catch (const vela::ETableError& e) {
    vela::LogCaught(lcDocument(), std::string("level chain not read: ") + e.what());
    return {};
  }
  chain.push_back({0, {}});
  // The climb ran upwards, so 8, 5, 0 is returned as 0, 5, 8.
  return {chain.rbegin(), chain.rend()};
}
