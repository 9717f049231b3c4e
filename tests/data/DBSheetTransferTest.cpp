// Rows dragged from a level sheet onto one of another area: the linked columns carry the values,
// data-link mode links the new rows, pushed rows may be linked back; copies inside a sheet.
#include <gtest/gtest.h>

#include "foundation/WorkFolderNames.h"
#include "platform/MessageService.h"
#include "platform/Table.h"
#include "support/TestSupport.h"
#include "data/DBSheet.h"
#include "data/DBTreeView.h"
#include "foundation/GridCtrl.h"
#include "foundation/SheetCtrl.h"
#include "platform/BinStream.h"

using testsupport::SJ;
using testsupport::TempDir;
using vela::mrCancel;
using vela::mrNo;
using vela::mrOk;
using vela::mrYes;

namespace {

// Makes the record for one column. The defaults, reference field -1 with lmNone, describe a column
// without a link. The casts narrow the plain int arguments to the widths of the record's fields.
TDBDefRecord Def(int kind, const char* title, int refField = -1, int refMode = lmNone) {
  TDBDefRecord r;
  r.Kind = static_cast<std::int8_t>(kind);
  r.Name = title;
  r.RefField = static_cast<std::int16_t>(refField);
  r.RefMode = static_cast<std::uint8_t>(refMode);
  return r;
}

// Definitions go through their file so that the link state is what a document gets.
void Reload(TSheetCtrl& defs) {
  // The ASSERT macros return from this helper only, so after a failure here the calling fixture
  // code still runs on.
  vela::TMemoryStream s;
  ASSERT_TRUE(defs.WriteDefines(s));
  // The same stream is written and then read, so it has to go back to its start first.
  s.Seek(0);
  ASSERT_TRUE(defs.ReadDefines(s));
}

// Two sheets on two tables share one grid controller: doc with area type 0 and ref with type 1.
// Definition n is cell column n + 3. The "name" of doc (column 3) is linked to definition 0 of
// ref, also column 3; its "price" (definition 2, column 5) is linked to definition 1, column 4.
// Its "qty" in column 4 has no link.
class TransferTest : public ::testing::Test {
 protected:
  TransferTest() {
    EXPECT_TRUE(CreateSheetTable(dir.Path(), kAreaFiles[arMit].Table));
    EXPECT_TRUE(CreateSheetTable(dir.Path(), kAreaFiles[arTan].Table));
    for (vela::TTable* t : {&mit, &tan}) {
      t->SetIndexName("I_PLINE");
      t->Open();
    }
    SetDocLink(lmLink);
    tanDefs.Defines().SetRecord(0, Def(ckText, "name"));
    tanDefs.Defines().SetRecord(1, Def(ckNumber, "price"));
    Reload(tanDefs);
    BindSheet(doc, mit, docDefs, 0);
    BindSheet(ref, tan, tanDefs, 1);
    doc.SetLinkTanTable(&tan);
  }
  // Rewrites the linked columns in place, so a test can call it again after the sheets are bound.
  // With lmNone the reference fields go back to -1; otherwise they are 0 and 1, the positions of
  // "name" and "price" in the definitions of ref.
  void SetDocLink(int mode) {
    docDefs.Defines().SetRecord(0, Def(ckText, "name", mode == lmNone ? -1 : 0, mode));
    docDefs.Defines().SetRecord(1, Def(ckNumber, "qty"));
    docDefs.Defines().SetRecord(2, Def(ckNumber, "price", mode == lmNone ? -1 : 1, mode));
    Reload(docDefs);
  }
  // With 1003 rows the last row index is 1002; the tests put their data from row 3 on. The ID
  // handler keeps a reference to the table, so the table has to outlive the sheet, as the order of
  // the members ensures.
  void BindSheet(TDBSheet& s, vela::TTable& t, TSheetCtrl& defs, int type) {
    s.SetSheetCtrl(&defs);
    s.SetDataBaseType(type);
    s.SetColCount(8);
    s.SetRowCount(1003);
    s.SetTable(&t);
    s.SetGridCtrl(&gc);
    s.OnGetNewID = [&t](QObject*) { return NextRecordID(t); };
  }
  // The cell is made current before the text goes in. The row has no record to rely on until
  // WriteLevel has run.
  void Type(TDBSheet& s, int row, int col, const std::string& text) {
    s.SetCurrentCell(col, row, false, true);
    ASSERT_TRUE(s.InputCellText(row, col, text, true));
  }
  // Rows first..last of source dragged onto row `at` of target.
  void Drop(TDBSheet& source, int first, int last, TDBSheet& target, int at) {
    // Plays a whole drag without mouse events: selects full rows in the source, sets the shared
    // state and drag source a running drag would have, then calls the drop handler. The drop point
    // is the same for each call; the row that receives the data follows from the target's current
    // cell.
    source.SetCurrentCell(3, first, false, true);
    source.ExtendSelection(TGridRect{0, first, source.ColCount() - 1, last});
    target.SetCurrentCell(3, at, false, true);
    gc.SetSharedState(2);
    gc.SetDragSource(&source);
    target.DropSiteDragDrop(&source, QPoint(10, 10));
  }
  ~TransferTest() override {
    // Both sheets let go of the shared controller while all members still exist.
    doc.SetGridCtrl(nullptr);
    ref.SetGridCtrl(nullptr);
  }

  // Declared first because both tables open files below its path; being destroyed last, it also
  // outlives them.
  TempDir dir;
  vela::TTable mit{dir.Path(), kAreaFiles[arMit].Table};
  vela::TTable tan{dir.Path(), kAreaFiles[arTan].Table};
  TGridCtrl gc;
  TSheetCtrl docDefs, tanDefs;
  TDBSheet doc, ref;
  vela::ScriptedMessages msgs;
};

TEST_F(TransferTest, PulledReferenceRowsBecomeLinkedRowsInDataLinkMode) {
  EXPECT_TRUE(ref.ShowLevel(0));
  Type(ref, 3, 3, "bolt");
  Type(ref, 3, 4, "12");
  Type(ref, 4, 3, "nut");
  // Writing gives the rows of ref their record IDs, which the linked rows of doc must point to.
  ASSERT_TRUE(ref.WriteLevel(false));
  EXPECT_TRUE(doc.ShowLevel(0));
  // No answer is scripted, and the transfer question then counts as agreed.
  Drop(ref, 3, 4, doc, 3);
  EXPECT_EQ(msgs.Texts(), std::vector<std::string>{"データを転送します。よろしいですか？"});
  EXPECT_EQ(doc.GetCellText(3, 3), "bolt");
  EXPECT_EQ(doc.GetCellText(4, 3), "nut");
  // The price typed in column 4 of ref arrives in column 5 of doc, as the link names the
  // definition and not the position.
  EXPECT_DOUBLE_EQ(static_cast<double>(doc.GetCell(3, 5)->Value), 12);
  EXPECT_EQ(doc.GetRowType(3), rtLinkTan);
  EXPECT_EQ(doc.GetRowLinkId(3), ref.GetRowId(3));
  EXPECT_NE(doc.GetRowId(3), -1);  // written, with a record
}

TEST_F(TransferTest, InCopyModeTheValuesArriveInNormalRows) {
  SetDocLink(lmCopy);
  EXPECT_TRUE(ref.ShowLevel(0));
  Type(ref, 3, 3, "bolt");
  ASSERT_TRUE(ref.WriteLevel(false));
  EXPECT_TRUE(doc.ShowLevel(0));
  Drop(ref, 3, 3, doc, 3);
  EXPECT_EQ(doc.GetCellText(3, 3), "bolt");
  EXPECT_EQ(doc.GetRowType(3), rtNormal);
}

// Row 4 of ref stays untouched between two filled rows, so selecting it alone gives a block
// without data. In the last case three rows would need 1002 to 1004, but the sheet ends at 1002.
TEST_F(TransferTest, RefusalsSayWhy) {
  EXPECT_TRUE(ref.ShowLevel(0));
  Type(ref, 3, 4, "12");
  Type(ref, 5, 3, "nut");
  ASSERT_TRUE(ref.WriteLevel(false));
  EXPECT_TRUE(doc.ShowLevel(0));
  struct TCase {
    int link;
    int first, last, at;
    const char* text;
  } cases[] = {
      {lmNone, 5, 5, 3, "リンク情報が設定されていません。"},
      {lmLink, 4, 4, 3, "転送元に有効なデータがありません。"},
      {lmLink, 3, 5, 1002, "転送先が有効でありません。"},  // three rows from the last row
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    SetDocLink(c.link);
    // Clears the texts of the case before, since the comparison is with the full list.
    msgs.Clear();
    Drop(ref, c.first, c.last, doc, c.at);
    EXPECT_EQ(msgs.Texts(), std::vector<std::string>{c.text});
    // A refusal comes before any row is made at the target.
    EXPECT_EQ(doc.GetRow(c.at), nullptr);
  }
}

TEST_F(TransferTest, PushedRowsAreLinkedBackOnYes) {
  EXPECT_TRUE(doc.ShowLevel(0));
  Type(doc, 3, 3, "washer");
  Type(doc, 3, 5, "3");
  ASSERT_TRUE(doc.WriteLevel(false));
  EXPECT_TRUE(ref.ShowLevel(0));
  // Answers are used in the order of the questions: first the transfer, then the link back.
  msgs.Answer(mrOk);
  msgs.Answer(mrYes);
  Drop(doc, 3, 3, ref, 3);
  EXPECT_EQ(msgs.Texts(), (std::vector<std::string>{"データを転送します。よろしいですか？",
                                                    "転送元のデータにリンク情報を設定しますか？"}));
  EXPECT_EQ(ref.GetCellText(3, 3), "washer");
  // Checked before the link: without a record the ID would be -1, and two values of -1 would
  // compare equal.
  ASSERT_NE(ref.GetRowId(3), -1);
  EXPECT_EQ(doc.GetRowType(3), rtLinkTan);
  EXPECT_EQ(doc.GetRowLinkId(3), ref.GetRowId(3));
}

TEST_F(TransferTest, PushedRowsStayNormalOnNo) {
  EXPECT_TRUE(doc.ShowLevel(0));
  Type(doc, 3, 3, "washer");
  ASSERT_TRUE(doc.WriteLevel(false));
  EXPECT_TRUE(ref.ShowLevel(0));
  // The second answer decides only about the link; the values have to arrive all the same.
  msgs.Answer(mrOk);
  msgs.Answer(mrNo);
  Drop(doc, 3, 3, ref, 3);
  EXPECT_EQ(ref.GetCellText(3, 3), "washer");
  EXPECT_EQ(doc.GetRowType(3), rtNormal);
}

TEST_F(TransferTest, ACopiedOwnerRowArrivesAsANewNormalRow) {
  EXPECT_TRUE(doc.ShowLevel(0));
  Type(doc, 3, 3, "owner");
  ASSERT_TRUE(doc.WriteLevel(false));
  // The copy must not take over this type: it gets its own record ID, while a lower level hangs on
  // the ID of the original.
  doc.SetRowType(3, rtLowerData);
  const int id = doc.GetRowId(3);
  doc.RecordsCopied(3, 6, 1);
  EXPECT_EQ(doc.GetCellText(6, 3), "owner");
  EXPECT_EQ(doc.GetRowType(6), rtNormal);
  EXPECT_NE(doc.GetRowId(6), -1);
  EXPECT_NE(doc.GetRowId(6), id);
  // A drop inside the block copies nothing.
  doc.RecordsCopied(3, 3, 2);
  EXPECT_EQ(doc.GetRow(4), nullptr);
}

TEST_F(TransferTest, OnlyRowsOfAnotherAreaBeingDraggedAreAccepted) {
  EXPECT_TRUE(ref.ShowLevel(0));
  Type(ref, 3, 3, "bolt");
  EXPECT_TRUE(doc.ShowLevel(0));
  doc.resize(600, 400);
  doc.show();
  // The handler takes widget coordinates, so a point halfway down the viewport is mapped to the
  // sheet.
  const QPoint overRow = doc.viewport()->mapTo(&doc, QPoint(60, doc.viewport()->height() / 2));
  // Refused as long as the controller knows of no drag, although the source belongs to another
  // area.
  EXPECT_FALSE(doc.DropSiteDragOver(&ref, overRow, vela::TDragState::dsDragMove));
  gc.SetSharedState(2);
  gc.SetDragSource(&ref);
  EXPECT_TRUE(doc.DropSiteDragOver(&ref, overRow, vela::TDragState::dsDragMove));
  EXPECT_EQ(doc.GetDropTarget(), &doc);
  EXPECT_GE(doc.CurrentRecord(), doc.FixedRows());
  // The same area is no transfer.
  TDBSheet other;
  // Type 1 is the type of ref, so only the equal area can be the reason for the refusal.
  other.SetDataBaseType(1);
  other.SetGridCtrl(&gc);
  gc.SetDragSource(&other);
  EXPECT_FALSE(ref.DropSiteDragOver(&other, QPoint(60, 60), vela::TDragState::dsDragMove));
  // This sheet is local and goes before the fixture's controller does, so both must drop their
  // pointers to each other here.
  other.SetGridCtrl(nullptr);
  gc.SetSharedState(0);
  gc.SetDragSource(nullptr);
  gc.SetDropTarget(nullptr);
}

}  // namespace
