// The whole-document recalculation without a window: where a fault stops it, and a full disk.
#include "document/Document.h"

#include "DocumentFixtures.h"
#include "bench/support/TenLevels.h"
#include "foundation/WorkFolderNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

using namespace docmodel;
using testsupport::TempDir;

namespace {

class DocumentRecalc : public ::testing::Test {};

}  // namespace

TEST_F(DocumentRecalc, AFaultStopsTheWalkAndNamesTheLevelAndCell) {
  TempDir made;
  const fs::path work = benchsupport::TenLevelWorkFolder(made / "TEN.VDR", 3);
  {
    // The third level's second row divides by zero.
    vela::TTable t(work, kAreaFiles[arMit].Table);
    t.SetIndexFieldNames("ID");
    t.Open();
    ASSERT_TRUE(t.FindKey({8}));
    t.Edit();
    benchsupport::PutCell(t, 5, "=1/0");
    t.Post();
  }
  TDocument doc;
  std::string why;
  ASSERT_TRUE(OpenFolder(doc, work, &why)) << why;
  const TRecalcResult result = RecalculateAll(doc, {.SearchFaults = true});
  EXPECT_EQ(result.Fault, 1);
  EXPECT_EQ(result.Area, arMit);
  ASSERT_EQ(result.Chain.size(), 3u);
  EXPECT_EQ(result.Chain[0].Id, 0);
  EXPECT_EQ(result.Chain[1].Id, 1);
  EXPECT_EQ(result.Chain[2].Id, 4);
  EXPECT_GE(result.Rect.Top, 0);
  EXPECT_GE(result.Rect.Left, 0);
}

TEST_F(DocumentRecalc, AFullDiskInTheWalkWritesNoLevelOfTheArea) {
  TempDir made;
  const fs::path work = benchsupport::TenLevelWorkFolder(made / "TEN.VDR", 3);
  const std::vector<std::string> before = DumpLevelTables(work);
  TDocument doc;
  std::string why;
  ASSERT_TRUE(OpenFolder(doc, work, &why)) << why;
  std::vector<TDocChange> changes;
  doc.OnChanged = [&](TDocChange c) { changes.push_back(c); };
  // The second level's write meets a full disk, which ends the area's transaction; the room is
  // free again afterwards.
  int rows = 0;
  vela::TFileFaultHook old = vela::SetFileFaultHook([&](vela::TFileStep s, const fs::path& p) {
    return s == vela::TFileStep::Row && p.filename() == "MITDATA.DB" && ++rows == 2 ? ENOSPC : 0;
  });
  (void)RecalculateAll(doc, {});
  vela::SetFileFaultHook(std::move(old));
  doc.CloseTables();
  ASSERT_GE(rows, 2);
  ExpectSameRows(DumpLevelTables(work), before);
  EXPECT_NE(std::find(changes.begin(), changes.end(), TDocChange::LevelNotWritten), changes.end());
}
