// Rows linked to a reference row follow an edit of it at once, with no window: the level that
// holds them, its owners, the title's amount and the saved file all come to the new figures.
#include "document/Document.h"

#include "DocumentFixtures.h"
#include "StoredDocument.h"
#include "container/Archiver.h"
#include "data/LevelTables.h"
#include "document/ComputeChain.h"
#include "document/SampleDocument.h"
#include "foundation/WorkFolderNames.h"
#include "platform/MessageService.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <functional>

using namespace docmodel;
using testsupport::SJ;
using testsupport::TempDir;

namespace {

constexpr int kPrice = kFixedCols + stUnitPrice;
constexpr int kLinkedPrice = kFixedCols + sfUnitPrice;
constexpr int kAmount = kFixedCols + sfAmount;

// 内装工事 links 18.5 ㎡ of 複合フローリング at 6,800 (125,800); at 7,000 it is 129,500, the
// direct cost 3,700 more, the overhead 370 more.
constexpr double kNewPriceTotal = static_cast<double>(kSampleTotal) + 3700 + 370;
// Without a price the row's amount is 0.
constexpr double kNoPriceTotal = static_cast<double>(kSampleTotal) - 125800 - 12580;

int RecordLinkedTo(vela::TTable& refer, int target) {
  for (refer.First(); !refer.Eof(); refer.Next())
    if (refer.FieldByName("IDLINK").AsInteger() == target && (refer.FieldByName("ATTR").AsInteger() & 0xFF) == rtLinkTan)
      return refer.FieldByName("ID").AsInteger();
  return -1;
}

struct TLinkedSample {
  TLinkedSample() {
    EXPECT_TRUE(doc.Load(SampleFolder(dir.Path()), TOpenMode::ReopenedFolder, host));
    // A reopened folder asks its caller to recalculate; the sample's rows give its totals already.
    EXPECT_TRUE(doc.SettleAfterLoad(TOpenMode::ReopenedFolder, host));
    price = RecordWithInput(doc.Refer(arTan), stName, SJ("複合フローリング"));
    linked = RecordLinkedTo(doc.Refer(arMit), price);
    int line = -1;
    EXPECT_TRUE(doc.FindLiveRecord(arMit, linked, interior, line));
    reference = HoldLevel(doc, arTan, 0);
    EXPECT_NE(reference, nullptr);
    if (reference) row = reference->FindRowById(price);
    EXPECT_GT(row, 2);
  }
  // The reference row's price cell, current as a click makes it.
  void GoToPrice() { reference->GotoDataCell(kPrice, row); }
  // The interior level loaded and left once: its records copy what the reference holds now.
  void ReadInteriorAgain() {
    ASSERT_NE(HoldLevel(doc, arMit, interior), nullptr);
    ReleaseLevels(doc, arMit);
  }
  double LinkedAmount() { return StoredValue(doc.Refer(arMit), linked, sfAmount); }

  vela::ScriptedMessages msgs;
  TempDir dir;
  TDocumentHost host;
  TDocument doc;
  int price = -1, linked = -1, interior = -1, row = -1;
  TDBSheet* reference = nullptr;
};

void Paste(TLinkedSample& s, const char* text) {
  QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
  s.GoToPrice();
  s.reference->PasteText(s.row, kPrice, true);
}

}  // namespace

// A typed price, with the linked level held by the document (as a window's page shows it) and
// with nothing held: the level's rows follow at once; held, its owners follow when it is left,
// as after a typed quantity; not held, its records and owners follow at once.
TEST(LinkedRows, ATypedReferencePriceReachesTheLinkedRowsTheirOwnersAndTheSavedFile) {
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "the linked level held" : "nothing held in the document area");
    TLinkedSample s;
    TDBSheet* level = held ? HoldLevel(s.doc, arMit, s.interior) : nullptr;
    ASSERT_EQ(level != nullptr, held);
    ASSERT_TRUE(EnterCell(*s.reference, s.row, kPrice, "7000"));
    if (held) {
      const int r = level->FindRowById(s.linked);
      EXPECT_DOUBLE_EQ(static_cast<double>(level->GetCell(r, kLinkedPrice)->Value), 7000);
      EXPECT_DOUBLE_EQ(static_cast<double>(level->GetCell(r, kAmount)->Value), 129500);
      ReleaseLevels(s.doc, arMit);
      s.doc.RefreshTitle();
    }
    EXPECT_DOUBLE_EQ(s.LinkedAmount(), 129500);
    EXPECT_DOUBLE_EQ(TitleAmount(s.doc), kNewPriceTotal);
    EXPECT_DOUBLE_EQ(static_cast<double>(TopLevelTotal(s.doc)), kNewPriceTotal);

    ReleaseLevels(s.doc, arTan);
    const fs::path file = s.dir / "SAVED.VLQ";
    ASSERT_TRUE(s.doc.FlushSideFiles(true));
    ASSERT_EQ(s.doc.Save(file, {}, s.host), TSaveResult::Saved);
    TempDir reopened;
    TDocument again;
    ASSERT_TRUE(again.Load(Extracted(file, reopened.Path()), TOpenMode::DocumentFile, s.host));
    EXPECT_DOUBLE_EQ(StoredValue(again.Refer(arMit), s.linked, sfAmount), 129500);
    EXPECT_DOUBLE_EQ(static_cast<double>(TopLevelTotal(again)), kNewPriceTotal);
    EXPECT_DOUBLE_EQ(TitleAmount(again), kNewPriceTotal);
    EXPECT_TRUE(s.msgs.Texts().empty());
  }
}

// A paste, a clear and an undo in the reference sheet reach the linked rows as a typed price does.
TEST(LinkedRows, APasteAClearAndAnUndoInTheReferenceSheetReachTheLinkedRows) {
  struct TCase {
    const char* What;
    std::function<void(TLinkedSample&)> Edit;
    double Amount;  // of the linked row
    double Total;   // of the top level and the title
  };
  const TCase cases[] = {
      {"paste", [](TLinkedSample& s) { Paste(s, "7000"); }, 129500, kNewPriceTotal},
      {"clear",
       [](TLinkedSample& s) {
         s.GoToPrice();
         s.reference->ClearRange({kPrice, s.row, kPrice, s.row}, 8);
       },
       0, kNoPriceTotal},
      {"undo of a paste",
       [](TLinkedSample& s) {
         Paste(s, "7000");
         s.ReadInteriorAgain();
         ASSERT_DOUBLE_EQ(s.LinkedAmount(), 129500);
         ASSERT_TRUE(s.reference->Undo());
       },
       125800, static_cast<double>(kSampleTotal)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TLinkedSample s;
    c.Edit(s);
    EXPECT_DOUBLE_EQ(s.LinkedAmount(), c.Amount);
    EXPECT_DOUBLE_EQ(TitleAmount(s.doc), c.Total);
    EXPECT_DOUBLE_EQ(static_cast<double>(TopLevelTotal(s.doc)), c.Total);
  }
}
