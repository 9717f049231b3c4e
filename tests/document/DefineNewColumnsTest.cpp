// Which columns a definition adds as number columns, by the old definitions and the field map.
#include "document/DefineNewColumns.h"
#include "sheet/SSheetTypes.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace {

// Checks which fields of a new definition AddedNumberFields reports, given the old definition and
// a map of moved and cleared fields. A field is reported when it is of a number kind and no old
// field ends up in it. Def builds the records for both lists.
TDBDefRecord Def(const char* name, int kind) {
  TDBDefRecord r;
  r.Name = name;
  r.Kind = static_cast<std::int8_t>(kind);
  return r;
}

}  // namespace

TEST(DefineNewColumns, OnlyNumberColumnsThatNoOldColumnBecomesAreAdded) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, TDBDefRecord>> after;
    std::vector<std::array<int, 3>> map;  // action, old field, new field
    std::vector<int> added;
  };
  // Before: 0 text, 1 number, 2 summed number.
  const Case cases[] = {
      {"a summed column after the last",
       {{0, Def("A", ckText)}, {1, Def("Q", ckNumber)}, {2, Def("M", ckSumNumber)}, {3, Def("C", ckSumNumber)}},
       {},
       {3}},
      {"a text column",
       {{0, Def("A", ckText)}, {1, Def("Q", ckNumber)}, {2, Def("M", ckSumNumber)}, {3, Def("T", ckText)}},
       {},
       {}},
      {"a number column inserted before the number",
       {{0, Def("A", ckText)}, {1, Def("N", ckNumber)}, {2, Def("Q", ckNumber)}, {3, Def("M", ckSumNumber)}},
       {{saColsMoved, 1, 2}, {saColsMoved, 2, 3}},
       {1}},
      {"two columns swapped",
       {{0, Def("A", ckText)}, {1, Def("M", ckSumNumber)}, {2, Def("Q", ckNumber)}},
       {{saColsMoved, 1, 2}, {saColsMoved, 2, 1}},
       {}},
      {"a cleared column's place taken",
       {{0, Def("A", ckText)}, {1, Def("N", ckNumber)}, {2, Def("M", ckSumNumber)}},
       {{saColsCleared, 1, -1}},
       {1}},
  };
  // One old definition serves every case. With the map {1 to 2, 2 to 3}, new field 1 receives no
  // old field, so its number column is reported. With an empty map the fields keep their places,
  // so only a field 3 can be new, and a text column there is left out.
  TDBDefineList before;
  before.SetRecord(0, Def("A", ckText));
  before.SetRecord(1, Def("Q", ckNumber));
  before.SetRecord(2, Def("M", ckSumNumber));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TDBDefineList after;
    for (const auto& [field, rec] : k.after) after.SetRecord(field, rec);
    TStrokeList map;
    for (const auto& m : k.map) map.Add(m[0], m[1], m[2], 0);
    EXPECT_EQ(AddedNumberFields(before, after, map), k.added);
  }
}
