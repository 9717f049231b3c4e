#include "document/LevelWalk.h"

#include "data/LevelTables.h"
#include "document/DocumentLog.h"
#include "foundation/SheetCtrl.h"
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
    for (t.First(); !t.Eof(); t.Next()) {
      if (t.FieldByName("UNDO").AsInteger() != 0) continue;
      const int line = t.FieldByName("LINE").AsInteger();
      const int type = t.FieldByName("ATTR").AsInteger() & 0xFF;
      if (line < 1 || (type != rtLowerEmpty && type != rtLowerData)) continue;
      TOwner o{line, t.FieldByName("ID").AsInteger(), OwnerCaption(t, field, line)};
      byParent.emplace(t.FieldByName("PARENT").AsInteger(), std::move(o));
    }
  } catch (const vela::ETableError& e) {
    vela::LogCaught(lcDocument(), std::string("level owners not read: ") + e.what());
  }
  TLevelChain chain{{0, {}}};
  std::set<int> seen;  // a loop of PARENT links is walked once
  std::function<void()> visit = [&] {
    walk.push_back(chain);
    if (chain.size() >= 10) return;
    auto [first, last] = byParent.equal_range(chain.back().Id);
    std::vector<TOwner> kids;
    for (auto it = first; it != last; ++it) kids.push_back(it->second);
    std::sort(kids.begin(), kids.end(), [](const TOwner& a, const TOwner& b) { return a.Line < b.Line; });
    for (const TOwner& k : kids) {
      if (!seen.insert(k.Id).second) continue;
      chain.push_back({k.Id, k.Caption});
      visit();
      chain.pop_back();
    }
  };
  visit();
  return walk;
}

TLevelChain ChainFromTable(vela::TTable& t, TSheetCtrl& sheetCtrl, int ownerId) {
  TLevelChain chain;
  if (!t.Active() || ownerId < 0) return {};
  const std::string field = sheetCtrl.GetTreeFieldName();
  try {
    for (int id = ownerId; id != 0;) {
      if (chain.size() >= 10 || !t.FindKey({id}) || t.FieldByName("UNDO").AsInteger() != 0) return {};
      chain.push_back({id, OwnerCaption(t, field, t.FieldByName("LINE").AsInteger())});
      id = t.FieldByName("PARENT").AsInteger();
    }
  } catch (const vela::ETableError& e) {
    vela::LogCaught(lcDocument(), std::string("level chain not read: ") + e.what());
    return {};
  }
  chain.push_back({0, {}});
  return {chain.rbegin(), chain.rend()};
}
