// A lower level's totals passed into its owning row, on two sheets that are never shown.
#include "document/LevelTotals.h"

#include "DocumentFixtures.h"
#include "data/DBSheet.h"
#include "foundation/WorkFolderNames.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace docmodel;
using testsupport::TempDir;

namespace {

// Checks how a level's column sums travel into the upper row that owns it. The fixture opens two
// sheets on one document, the lower showing the level owned by the upper's first matching row, and
// PassLevelTotals runs between them. One test turns the totals flag off and then on; the other
// goes down to a plain row and opens the empty level under it. Levels are closed from the deepest
// up, before the table is read.
int FirstRowOfType(const TDBSheet& sheet, int type) {
  for (int r = sheet.FixedRows(); r <= sheet.LastRecord(); ++r)
    if (sheet.GetRowType(r) == type) return r;
  return -1;
}

struct TTwoLevels {
  TTwoLevels() : work(SampleFolder(dir.Path())) {
    std::string why;
    EXPECT_TRUE(OpenFolder(doc, work, &why)) << why;
    upper = UnshownLevelSheet(doc, arMit, 1);
    lower = UnshownLevelSheet(doc, arMit, 2);
    EXPECT_TRUE(upper->ShowLevel(0));
    ownerRow = FirstRowOfType(*upper, rtLowerData);
    EXPECT_GT(ownerRow, 2);
    EXPECT_TRUE(lower->ShowLevel(upper->GetRowId(ownerRow)));
    // Settles on the first column that maps to an upper column above 2; if none does, passed stays
    // -1 and the check below fails.
    for (int e = lower->FixedCols(); e < lower->RealColCount() && passed < 0; ++e)
      if (lower->GetUpperColumn(e) > 2) passed = e;
    EXPECT_GE(passed, 0);
  }
  ~TTwoLevels() {
    (void)lower->ShowLevel(-1);
    (void)upper->ShowLevel(-1);
  }
  long double Total() const { return lower->GetSumValue(lower->FixedRows() - 1, passed); }
  long double Upper() const { return upper->GetCell(ownerRow, lower->GetUpperColumn(passed))->Value; }

  // Has to be declared before work, whose initialiser calls dir.Path(): members are built in
  // declaration order.
  TempDir dir;
  fs::path work;
  TDocument doc;
  std::unique_ptr<TDBSheet> upper, lower;
  int ownerRow = -1, passed = -1;
};

}  // namespace

TEST(LevelTotals, TheLevelsTotalReachesItsOwningRowOnlyWithTotals) {
  TTwoLevels t;
  ASSERT_GE(t.passed, 0);
  ASSERT_NE(t.Total(), 0);
  const int g = t.lower->GetUpperColumn(t.passed);
  // Cleared first, so that an amount already stored in the sample cannot pass for one handed up.
  t.upper->SetCellValue(t.ownerRow, g, 0);
  PassLevelTotals(*t.lower, *t.upper, false);
  EXPECT_EQ(t.Upper(), 0);
  EXPECT_EQ(t.upper->GetRowType(t.ownerRow), rtLowerData);
  PassLevelTotals(*t.lower, *t.upper, true);
  EXPECT_EQ(t.Upper(), t.Total());
  EXPECT_FALSE(t.upper->WriteSuspended());  // held off only while the totals came in
}

TEST(LevelTotals, AnEmptyLevelMakesItsOwnerALowerEmptyRowToBeWrittenBack) {
  TTwoLevels t;
  // Down the first owners to a level that holds a plain row.
  std::vector<std::unique_ptr<TDBSheet>> deeper;
  TDBSheet* holder = t.lower.get();
  int page = 2, row = -1;
  // A plain row found on the third level, for example, leaves page at 3, and the empty level then
  // opens as page 4.
  while ((row = FirstRowOfType(*holder, rtNormal)) < 0 && page < 9) {
    const int owner = FirstRowOfType(*holder, rtLowerData);
    ASSERT_GT(owner, 2);
    deeper.push_back(UnshownLevelSheet(t.doc, arMit, ++page));
    ASSERT_TRUE(deeper.back()->ShowLevel(holder->GetRowId(owner)));
    holder = deeper.back().get();
  }
  ASSERT_GT(row, 2);
  // Taken while the level is still shown; the table lookup needs it after closing.
  const int id = holder->GetRowId(row);
  auto empty = UnshownLevelSheet(t.doc, arMit, page + 1);
  ASSERT_TRUE(empty->ShowLevel(id));
  ASSERT_LT(empty->LastRecord(), 3);
  PassLevelTotals(*empty, *holder, true);
  EXPECT_EQ(holder->GetRowType(row), rtLowerEmpty);
  // Marked to be written back: the table has it once the levels are closed.
  ASSERT_TRUE(empty->ShowLevel(-1));
  for (auto it = deeper.rbegin(); it != deeper.rend(); ++it) ASSERT_TRUE((*it)->ShowLevel(-1));
  ASSERT_TRUE(t.lower->ShowLevel(-1));
  vela::TTable& refer = t.doc.Refer(arMit);
  ASSERT_TRUE(refer.FindKey({id}));
  // The row type is compared with the low byte of ATTR alone, so higher bits do not matter.
  EXPECT_EQ(refer.FieldByName("ATTR").AsInteger() & 0xFF, rtLowerEmpty);
}
