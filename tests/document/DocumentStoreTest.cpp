// A document loaded, edited, recalculated, saved and loaded again with no window: what was
// typed and the totals the recalculation passed up come back from the document file.
#include "document/Document.h"

#include "DocumentFixtures.h"
#include "StoredDocument.h"
#include "document/SampleDocument.h"
#include "bench/support/TenLevels.h"
#include "container/Archiver.h"
#include "data/LevelTables.h"
#include "document/ComputeChain.h"
#include "foundation/WorkFolderNames.h"
#include "platform/MessageService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace docmodel;
using testsupport::SJ;
using testsupport::TempDir;

namespace {

constexpr int kQuantity = kFixedCols + sfQuantity;
constexpr int kAmount = kFixedCols + sfAmount;

std::string InputOf(vela::TTable& refer, int id, int field) {
  TBlobCellRecord cell;
  if (refer.FindKey({id})) ReadCellBlob(refer.FieldByName(std::to_string(field)), cell);
  return cell.InputText;
}

// Types the quantity into the record's row on its level, which is then written back.
void TypeQuantity(TDocument& doc, int id, const std::string& text) {
  int parent = -1, line = -1;
  ASSERT_TRUE(doc.FindLiveRecord(arMit, id, parent, line));
  const TLevelChain levels = ChainFromTable(doc.Refer(arMit), doc.SheetCtrlOf(arMit), parent);
  ASSERT_FALSE(levels.empty());
  TComputeChain chain(doc, arMit);
  chain.Show(levels);
  TDBSheet* sheet = chain.Holding(parent);
  ASSERT_NE(sheet, nullptr);
  int row = -1;
  for (int r = sheet->FixedRows(); r < sheet->RowCount() && row < 0; ++r)
    if (sheet->GetRowId(r) == id) row = r;
  ASSERT_GE(row, 0);
  ASSERT_TRUE(sheet->InputCellText(row, kQuantity, text, true));
  chain.Close(true);
}

struct TStoreCase {
  const char* What;
  std::function<fs::path(const fs::path& dir)> Make;
  std::function<int(TDocument&)> Edited;  // the record whose quantity is typed
};

}  // namespace

TEST(DocumentStore, AnEditRecalculatedAndSavedWithoutAWindowComesBackOnReopening) {
  const TStoreCase cases[] = {
      {"the sample", SampleFolder,
       [](TDocument& doc) { return RecordWithInput(doc.Refer(arMit), sfName, SJ("副資材")); }},
      {"ten levels", [](const fs::path& dir) { return benchsupport::TenLevelWorkFolder(dir / "TEN.VDR", 4); },
       // The second row of the deepest level: its amount goes up through every level.
       [](TDocument&) { return 9 * 4 + 2; }},
  };
  for (const TStoreCase& c : cases) {
    SCOPED_TRACE(c.What);
    vela::ScriptedMessages msgs;
    TempDir dir, reopened;
    TDocumentHost host;
    TDocument doc;
    ASSERT_TRUE(doc.Load(c.Make(dir.Path()), TOpenMode::ReopenedFolder, host));
    EXPECT_TRUE(doc.SettleAfterLoad(TOpenMode::ReopenedFolder, host));
    const int id = c.Edited(doc);
    ASSERT_GT(id, 0);
    // As last saved: every level's totals passed up.
    EXPECT_EQ(RecalculateAll(doc, {}).Fault, 0);
    const long double before = TopLevelTotal(doc);
    TypeQuantity(doc, id, "7");
    EXPECT_EQ(RecalculateAll(doc, {}).Fault, 0);
    const long double recalculated = TopLevelTotal(doc);
    EXPECT_GT(recalculated, before);

    const fs::path file = dir / "SAVED.VLQ";
    ASSERT_TRUE(doc.FlushSideFiles(true));
    ASSERT_EQ(doc.Save(file, {}, host), TSaveResult::Saved);
    EXPECT_FALSE(doc.Modified());
    EXPECT_TRUE(doc.Refer(arMit).Active());
    EXPECT_EQ(doc.OpenMode(), TOpenMode::DocumentFile);

    TDocument again;
    ASSERT_TRUE(again.Load(Extracted(file, reopened.Path()), TOpenMode::DocumentFile, host));
    EXPECT_FALSE(again.SettleAfterLoad(TOpenMode::DocumentFile, host));
    EXPECT_EQ(InputOf(again.Refer(arMit), id, sfQuantity), "7");
    EXPECT_EQ(static_cast<double>(TopLevelTotal(again)), static_cast<double>(recalculated));
    EXPECT_TRUE(msgs.Texts().empty());
  }
}

TEST(DocumentStore, TheSampleGainsTheTypedAmountWithItsOverhead) {
  TempDir dir;
  TDocumentHost host;
  TDocument doc;
  ASSERT_TRUE(doc.Load(SampleFolder(dir.Path()), TOpenMode::ReopenedFolder, host));
  // 副資材: 1 × 12,000 becomes 3 × 12,000; the overhead row adds its 10 %.
  TypeQuantity(doc, RecordWithInput(doc.Refer(arMit), sfName, SJ("副資材")), "3");
  EXPECT_EQ(RecalculateAll(doc, {}).Fault, 0);
  EXPECT_DOUBLE_EQ(static_cast<double>(TopLevelTotal(doc)), static_cast<double>(kSampleTotal + 26400));
  doc.DiscardChanges();
}

// With no window the title sheet reads the top level as the window's title page does: when it
// is loaded, recalculated after a top-level quantity was typed, saved and loaded again.
TEST(DocumentStore, TheTitleSheetReadsTheTopLevelWithoutAWindow) {
  vela::ScriptedMessages msgs;
  TempDir dir, reopened;
  TDocumentHost host;
  TDocument doc;
  ASSERT_TRUE(doc.Load(SampleFolder(dir.Path()), TOpenMode::ReopenedFolder, host));
  EXPECT_DOUBLE_EQ(TitleAmount(doc), static_cast<double>(kSampleTotal));
  ASSERT_TRUE(doc.TitleSheet()->InputCellText(5, 4, SJ("別邸　外装工事"), true));
  TypeQuantity(doc, RecordWithInput(doc.Refer(arMit), sfName, SJ("電工")), "3");
  EXPECT_EQ(RecalculateAll(doc, {}).Fault, 0);
  const double total = static_cast<double>(TopLevelTotal(doc));
  EXPECT_GT(total, static_cast<double>(kSampleTotal));
  EXPECT_DOUBLE_EQ(TitleAmount(doc), total);
  EXPECT_EQ(doc.TitleSheet()->TabSheet(), nullptr);  // tied only while it reads the top level

  const fs::path file = dir / "SAVED.VLQ";
  ASSERT_TRUE(doc.FlushSideFiles(true));
  ASSERT_EQ(doc.Save(file, {}, host), TSaveResult::Saved);
  TDocument again;
  ASSERT_TRUE(again.Load(Extracted(file, reopened.Path()), TOpenMode::DocumentFile, host));
  EXPECT_EQ(again.TitleSheet()->GetCellText(5, 4), SJ("別邸　外装工事"));
  EXPECT_DOUBLE_EQ(TitleAmount(again), total);
  EXPECT_TRUE(msgs.Texts().empty());
}

// A user's edits through the document alone: a cell typed, a row inserted and named, the level
// left and the document saved. Each edit is in the table file at once; leaving the level passes
// its totals up to the top level and the title as a recalculation would.
TEST(DocumentStore, EditsThroughTheDocumentReachTableTotalsTitleAndFile) {
  vela::ScriptedMessages msgs;
  TempDir dir, reopened;
  TDocumentHost host;
  TDocument doc;
  ASSERT_TRUE(doc.Load(SampleFolder(dir.Path()), TOpenMode::DocumentFile, host));
  EXPECT_FALSE(doc.SettleAfterLoad(TOpenMode::DocumentFile, host));
  ASSERT_FALSE(doc.Modified());
  std::vector<TDocChange> heard;
  doc.OnChanged = [&](TDocChange c) { heard.push_back(c); };
  const int id = RecordWithInput(doc.Refer(arMit), sfName, SJ("副資材"));
  int parent = -1, line = -1;
  ASSERT_TRUE(doc.FindLiveRecord(arMit, id, parent, line));

  TDBSheet* level = HoldLevel(doc, arMit, parent);
  ASSERT_NE(level, nullptr);
  ASSERT_NE(HoldLevel(doc, arMit, 0), nullptr);  // its owners stay held above it
  EXPECT_EQ(HoldLevel(doc, arMit, parent), level);
  const int row = level->FindRowById(id);
  ASSERT_GE(row, 0);
  ASSERT_TRUE(EnterCell(*level, row, kQuantity, "3"));
  EXPECT_TRUE(doc.Modified());
  EXPECT_EQ(InputOf(doc.Refer(arMit), id, sfQuantity), "3");  // written through, the level still held
  ASSERT_TRUE(InsertRows(doc, *level, row, 1));
  ASSERT_TRUE(EnterCell(*level, row, kFixedCols + sfName, SJ("追加材")));
  const int added = RecordWithInput(doc.Refer(arMit), sfName, SJ("追加材"));
  EXPECT_GT(added, 0);
  EXPECT_EQ(level->FindRowById(id), row + 1);
  ReleaseLevels(doc, arMit);
  doc.RefreshTitle();
  // 副資材: 1 × 12,000 becomes 3 × 12,000; the overhead row adds its 10 %.
  const double total = static_cast<double>(kSampleTotal + 26400);
  EXPECT_DOUBLE_EQ(static_cast<double>(TopLevelTotal(doc)), total);
  EXPECT_DOUBLE_EQ(TitleAmount(doc), total);
  EXPECT_NE(std::find(heard.begin(), heard.end(), TDocChange::SheetEdited), heard.end());
  EXPECT_NE(std::find(heard.begin(), heard.end(), TDocChange::SheetCommand), heard.end());

  const fs::path file = dir / "SAVED.VLQ";
  ASSERT_TRUE(doc.FlushSideFiles(true));
  ASSERT_EQ(doc.Save(file, {}, host), TSaveResult::Saved);
  EXPECT_FALSE(doc.Modified());
  TDocument again;
  ASSERT_TRUE(again.Load(Extracted(file, reopened.Path()), TOpenMode::DocumentFile, host));
  EXPECT_EQ(InputOf(again.Refer(arMit), id, sfQuantity), "3");
  EXPECT_EQ(InputOf(again.Refer(arMit), added, sfName), SJ("追加材"));
  EXPECT_DOUBLE_EQ(static_cast<double>(TopLevelTotal(again)), total);
  EXPECT_DOUBLE_EQ(TitleAmount(again), total);
  EXPECT_TRUE(msgs.Texts().empty());
}

namespace {

// The owner of the record's level (its PARENT); -1 when the record is missing or removed.
int OwnerOf(TDocument& doc, int id) {
  int parent = -1, line = -1;
  return doc.FindLiveRecord(arMit, id, parent, line) ? parent : -1;
}

}  // namespace

// The program killed with 副資材's quantity typed and the levels above it left as they stood:
// the level never left, left for 建築工事's level, or left up to the top level, whose rows then
// wait in the sheet. The folder it leaves is reopened with every total computed again from the
// rows, written into the tables.
TEST(DocumentStore, AFolderLeftByAKillReopensWithTheTotalsItsRowsGive) {
  const double total = static_cast<double>(kSampleTotal + 26400);
  GTEST_FLAG_SET(death_test_style, "fast");  // the child works in this test's folders
  for (int levelsLeft = 0; levelsLeft <= 2; ++levelsLeft) {
    SCOPED_TRACE(levelsLeft);
    TempDir dir;
    const fs::path work = SampleFolder(dir.Path());
    EXPECT_EXIT(
        {
          TDocumentHost host;
          TDocument doc;
          if (!doc.Load(work, TOpenMode::DocumentFile, host)) std::_Exit(3);
          const int id = RecordWithInput(doc.Refer(arMit), sfName, SJ("副資材"));
          TDBSheet* level = HoldLevel(doc, arMit, OwnerOf(doc, id));
          if (!level || !EnterCell(*level, level->FindRowById(id), kQuantity, "3")) std::_Exit(4);
          for (int left = 0; left < levelsLeft; ++left) {
            TDBSheet* upper = HoldLevel(doc, arMit, OwnerOf(doc, level->OwnerId()));
            if (!upper || !doc.LeaveLevel(*level, upper, true, TDocument::TLeave::Close)) std::_Exit(5);
            level = upper;
          }
          std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");

    vela::ScriptedMessages msgs;
    TDocumentHost host;
    {
      TDocument doc;
      ASSERT_TRUE(doc.Load(work, TOpenMode::ReopenedFolder, host));
      const bool recalculate = doc.SettleAfterLoad(TOpenMode::ReopenedFolder, host);
      EXPECT_TRUE(recalculate);
      if (recalculate) {
        EXPECT_EQ(RecalculateAll(doc, {}).Fault, 0);
      }
      EXPECT_DOUBLE_EQ(TitleAmount(doc), total);
      doc.DiscardChanges();
    }
    TDocument again;
    ASSERT_TRUE(again.Load(work, TOpenMode::DocumentFile, host));
    EXPECT_DOUBLE_EQ(static_cast<double>(TopLevelTotal(again)), total);
    EXPECT_DOUBLE_EQ(TitleAmount(again), total);
    EXPECT_TRUE(msgs.Texts().empty());
  }
}

namespace {

bool InError(const TssCellView& cell) {
  return cell->Kind == cvFormulaError || cell->Kind == cvError || cell->Kind == cvRef;
}

// The cells the total of 内装工事 goes up through, each holding an error or not.
void ExpectTotalsAboveInError(TDocument& doc, bool inError) {
  const int building = RecordWithInput(doc.Refer(arMit), sfName, SJ("建築工事"));
  const int interior = RecordWithInput(doc.Refer(arMit), sfName, SJ("内装工事"));
  ASSERT_GT(building, 0);
  TComputeChain chain(doc, arMit);
  chain.Show(ChainFromTable(doc.Refer(arMit), doc.SheetCtrlOf(arMit), building));
  TDBSheet* level = chain.Holding(building);
  TDBSheet* top = chain.Holding(0);
  ASSERT_TRUE(level && top);
  const int row = level->FindRowById(interior);
  const struct {
    const char* What;
    TDBSheet* Sheet;
    int Row, Col;
  } cells[] = {
      {"内装工事's amount", level, row, kAmount},
      {"建築工事's column total", level, 2, kAmount},
      {"建築工事's amount", top, top->FindRowById(building), kAmount},
      {"合計", top, 7, kAmount},
      {"the top level's column total", top, 2, kAmount},
  };
  for (const auto& c : cells) {
    const TssCellView cell = c.Sheet->GetCell(c.Row, c.Col);
    EXPECT_EQ(InError(cell), inError) << c.What << " shows " << cell->GetDisplayText();
  }
  chain.Close(false);
}

}  // namespace

// 副資材's quantity typed as "2O" is a text that no product counts: the total of 内装工事 is not
// known, nor any total above it. Typed again as a number, the sample's total comes back.
TEST(DocumentStore, AnErrorInALowerLevelReachesEveryTotalAboveAsAnError) {
  TempDir dir;
  TDocumentHost host;
  TDocument doc;
  ASSERT_TRUE(doc.Load(SampleFolder(dir.Path()), TOpenMode::ReopenedFolder, host));
  const int item = RecordWithInput(doc.Refer(arMit), sfName, SJ("副資材"));
  TypeQuantity(doc, item, "2O");  // the levels pass their totals up as they close
  ExpectTotalsAboveInError(doc, true);
  EXPECT_EQ(RecalculateAll(doc, {}).Fault, 0);
  ExpectTotalsAboveInError(doc, true);
  EXPECT_TRUE(InError(doc.TitleSheet()->GetCell(7, 4))) << doc.TitleSheet()->GetCell(7, 4)->GetDisplayText();

  TypeQuantity(doc, item, "1");
  ExpectTotalsAboveInError(doc, false);
  EXPECT_EQ(RecalculateAll(doc, {}).Fault, 0);
  EXPECT_DOUBLE_EQ(static_cast<double>(TopLevelTotal(doc)), static_cast<double>(kSampleTotal));
  EXPECT_DOUBLE_EQ(TitleAmount(doc), static_cast<double>(kSampleTotal));
  doc.DiscardChanges();
}
