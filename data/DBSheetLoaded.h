#pragma once
// What a level sheet's load read of each record (the level sheet's own, not for other users):
// the fields that decide whether a row differs from its record, kept while the table tells the
// record unchanged since the load.
#include "data/DBSheet.h"
#include "platform/TableChanges.h"

#include <unordered_map>
#include <vector>

struct TCustumDBSheet::TLoadedRecords {
  struct TRecord {
    vela::TBookmark Place;
    int Count = 0;                       // the COUNT field
    int LastCol = -1;                    // the cells read: FixedCols..LastCol
    std::vector<TBlobCellRecord> Cells;  // by column - FixedCols
  };
  vela::TChangeMark Mark;  // taken before the load read anything
  std::unordered_map<int, TRecord> ById;
  // The record the last comparison without a read stood for (the cursor is not there yet), -1.
  int Unplaced = -1;

  void Clear() {
    ById.clear();
    Unplaced = -1;
  }
  // The record as the load read it, while unchanged since; null when it has to be read.
  const TRecord* Unchanged(const vela::TTable& t, int id) const {
    auto it = ById.find(id);
    if (it == ById.end() || it->second.LastCol < 0 || vela::ChangedSince(t, it->second.Place, Mark)) return nullptr;
    return &it->second;
  }
};
