#include "platform/Table.h"
#include "platform/TableChanges.h"

#include <gtest/gtest.h>

#include "support/TableSample.h"
#include "support/TestSupport.h"

using namespace vela;
using testsupport::SJ;
using testsupport::TempDir;
using namespace tablesample;

namespace {

struct TableTest : ::testing::Test {
  TempDir dir;
  void SetUp() override { CreateSample(dir.Path()); }
};

}  // namespace

TEST_F(TableTest, CreatesFieldsAndIndexesInOrder) {
  TTable t(dir.Path(), "T.DB");
  auto ix = t.IndexDefs();
  ASSERT_EQ(ix.size(), 4u);
  EXPECT_EQ(ix[0].Fields, "ID");
  EXPECT_EQ(ix[0].Options, TIndexOptions(ixPrimary | ixUnique));
  EXPECT_EQ(ix[1].Name, "I_PLINE");
  EXPECT_EQ(ix[1].Fields, "PARENT;LINE");
  EXPECT_EQ(ix[2].Name, "");
  EXPECT_EQ(ix[3].Fields, "COUNT");
  t.Open();
  ASSERT_EQ(t.FieldCount(), 7);
  EXPECT_EQ(t.Fields(3).FieldName(), "CODE");
  EXPECT_EQ(t.Fields(3).DataType(), TFieldType::String);
  EXPECT_EQ(t.Fields(3).Size(), 8);
  EXPECT_TRUE(t.Fields(0).Required());
  EXPECT_FALSE(t.Fields(4).Required());
  EXPECT_EQ(t.IndexFields(), std::vector<std::string>({"ID"}));  // the primary index by default
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_TRUE(t.Eof());
  EXPECT_TRUE(t.Bof());
  // Only the table's own file is in the folder.
  t.Close();
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.Path())) {
    ++files;
    EXPECT_EQ(e.path().filename(), "T.DB");
  }
  EXPECT_EQ(files, 1);
}

// Whether a record changed since a mark: a post or delete through any cursor on the file names
// its record; a rollback, a change of many records and another file tell nothing of one record.
TEST_F(TableTest, ARecordChangedSinceAMarkIsToldByAnyCursorOnTheFile) {
  TTable t(dir.Path(), "T.DB"), other(dir.Path(), "T.DB");
  t.Open();
  other.Open();
  Add(t, 1, 0, 1);
  Add(t, 2, 0, 2);
  auto place = [&](int id) {
    EXPECT_TRUE(t.Locate("ID", {id}));
    return t.GetBookmark();
  };
  const TBookmark one = place(1), two = place(2);
  TChangeMark mark = ChangeMark(t);
  EXPECT_FALSE(ChangedSince(t, one, mark));
  ASSERT_TRUE(other.Locate("ID", {2}));
  other.Edit();
  other.FieldByName("CODE").SetAsString("B");
  other.Post();
  Add(other, 3, 0, 3);
  EXPECT_FALSE(ChangedSince(t, one, mark));
  EXPECT_TRUE(ChangedSince(t, two, mark));
  mark = ChangeMark(t);
  other.Delete();  // on record 3
  EXPECT_FALSE(ChangedSince(t, one, mark));
  {
    TTableTransaction tx(t);
    ASSERT_TRUE(t.Locate("ID", {2}));
    t.Edit();
    t.FieldByName("CODE").SetAsString("C");
    t.Post();
  }  // rolled back
  EXPECT_TRUE(ChangedSince(t, one, mark));
  mark = ChangeMark(t);
  t.EmptyTable();
  EXPECT_TRUE(ChangedSince(t, one, mark));
  CreateSample(dir.Path(), "U.DB");
  TTable u(dir.Path(), "U.DB");
  u.Open();
  EXPECT_TRUE(ChangedSince(t, one, ChangeMark(u)));
}

TEST_F(TableTest, HighestValueOverEveryRecord) {
  TTable t(dir.Path(), "T.DB");
  t.SetIndexName("I_PLINE");
  t.Open();
  EXPECT_EQ(t.HighestValue("ID"), std::nullopt);
  Add(t, 5, 0, 3);
  Add(t, 12, 0, 1);
  Add(t, 7, 0, 2);
  EXPECT_EQ(t.HighestValue("id"), 12);  // whatever the index in use
  EXPECT_EQ(t.HighestValue("LINE"), 3);
  EXPECT_THROW((void)t.HighestValue("NONE"), ETableError);
}

TEST_F(TableTest, FieldsOfEveryTypeAndNullReads) {
  TTable t(dir.Path(), "T.DB");
  t.Open();
  t.Insert();
  t.FieldByName("id").SetAsInteger(7);  // names ignore case
  t.FieldByName("PARENT").SetAsInteger(0);
  t.FieldByName("LINE").SetAsInteger(-9);
  t.Post();
  // Optional fields never set read as 0 or empty.
  EXPECT_TRUE(t.FieldByName("CODE").IsNull());
  EXPECT_EQ(t.FieldByName("CODE").AsString(), "");
  EXPECT_EQ(t.FieldByName("COUNT").AsInteger(), 0);
  EXPECT_EQ(t.FieldByName("PERCENT").AsFloat(), 0.0);
  EXPECT_EQ(t.FieldByName("0").AsString(), "");
  EXPECT_TRUE(t.FieldByName("0").IsNull());

  t.Edit();
  const std::string sjis = SJ("表示") + std::string("\\\0x", 3);  // 0x5C trail byte, a NUL byte
  t.FieldByName("CODE").SetAsString(sjis);
  t.FieldByName("COUNT").SetAsInteger(-32768);
  t.FieldByName("PERCENT").SetAsFloat(1.25);
  t.FieldByName("0").SetAsString(std::string("\x01\x00\xff", 3));
  t.Post();
  t.Close();
  t.Open();
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 7);
  EXPECT_EQ(t.FieldByName("LINE").AsInteger(), -9);
  EXPECT_EQ(t.FieldByName("CODE").AsString(), sjis);
  EXPECT_EQ(t.FieldByName("COUNT").AsInteger(), -32768);
  EXPECT_EQ(t.FieldByName("PERCENT").AsFloat(), 1.25);
  EXPECT_EQ(t.FieldByName("PERCENT").AsString(), "1.25");
  EXPECT_EQ(t.FieldByName("0").AsString(), std::string("\x01\x00\xff", 3));
  // The bytes in place, as AsString gives them; a number has none.
  std::string_view bytes;
  EXPECT_TRUE(t.FieldByName("0").BytesView(bytes));
  EXPECT_EQ(bytes, std::string_view("\x01\x00\xff", 3));
  EXPECT_TRUE(t.FieldByName("CODE").BytesView(bytes));
  EXPECT_EQ(bytes, sjis);
  EXPECT_FALSE(t.FieldByName("PERCENT").BytesView(bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(t.FindField("NOPE"), nullptr);
  EXPECT_THROW(t.FieldByName("NOPE"), ETableError);
}

TEST_F(TableTest, ValueConversionsAndLimits) {
  TTable t(dir.Path(), "T.DB");
  t.Open();
  t.Insert();
  TField& count = t.FieldByName("COUNT");
  EXPECT_THROW(count.SetAsInteger(32768), ETableError);
  EXPECT_THROW(count.SetAsInteger(-32769), ETableError);
  count.SetAsString("123");
  EXPECT_EQ(count.AsInteger(), 123);
  EXPECT_THROW(count.SetAsString("12x"), ETableError);
  t.FieldByName("PERCENT").SetAsInteger(3);
  EXPECT_EQ(t.FieldByName("PERCENT").AsFloat(), 3.0);
  // A long text is cut to the field size without splitting a double-byte character.
  t.FieldByName("CODE").SetAsString("abcdefg" + SJ("表"));
  EXPECT_EQ(t.FieldByName("CODE").AsString(), "abcdefg");
  t.FieldByName("CODE").SetAsString("ab" + SJ("表示表"));
  EXPECT_EQ(t.FieldByName("CODE").AsString(), "ab" + SJ("表示表"));
  t.Cancel();
  // Assigning outside edit or insert state is refused.
  EXPECT_THROW(t.FieldByName("COUNT").SetAsInteger(1), ETableError);
}

TEST_F(TableTest, RequiredFieldsAndKeyViolations) {
  TTable t(dir.Path(), "T.DB");
  t.Open();
  t.Insert();
  t.FieldByName("PARENT").SetAsInteger(0);
  t.FieldByName("LINE").SetAsInteger(1);
  EXPECT_THROW(t.Post(), ETableError);  // ID missing
  EXPECT_EQ(t.State(), TDataSetState::Insert);
  t.FieldByName("ID").SetAsInteger(1);
  t.Post();
  EXPECT_EQ(t.State(), TDataSetState::Browse);
  t.Insert();
  t.FieldByName("ID").SetAsInteger(1);
  t.FieldByName("PARENT").SetAsInteger(0);
  t.FieldByName("LINE").SetAsInteger(2);
  EXPECT_THROW(t.Post(), ETableError);  // ID taken
  t.Cancel();
  EXPECT_EQ(t.RecordCount(), 1);
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 1);
}

TEST_F(TableTest, NavigatesInIndexOrderWithEqualKeysInInsertionOrder) {
  TTable t(dir.Path(), "T.DB");
  t.SetIndexName("I_PLINE");
  t.Open();
  Add(t, 1, 0, 2);
  Add(t, 2, 0, 1);
  Add(t, 3, 1, -9);
  Add(t, 4, 0, 1);  // same key as ID 2: comes after it
  Add(t, 5, 0, -9);
  Add(t, 6, 0, 1);
  t.First();
  EXPECT_TRUE(t.Bof());
  EXPECT_EQ(Walk(t), std::vector<int>({5, 2, 4, 6, 1, 3}));
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 3);  // Next past the end stays on the last record
  EXPECT_EQ(WalkBack(t), std::vector<int>({3, 1, 6, 4, 2, 5}));
  EXPECT_TRUE(t.Bof());
  // The same walk through the primary index, and by field list.
  t.SetIndexFieldNames("id");
  t.First();
  EXPECT_EQ(Walk(t), std::vector<int>({1, 2, 3, 4, 5, 6}));
  t.SetIndexFieldNames("PARENT;LINE");
  EXPECT_EQ(t.IndexFields(), std::vector<std::string>({"PARENT", "LINE"}));
  t.First();
  EXPECT_EQ(Walk(t).front(), 5);
  EXPECT_THROW(t.SetIndexName("I_NONE"), ETableError);
  EXPECT_THROW(t.SetIndexFieldNames("LINE"), ETableError);
}

TEST_F(TableTest, LongWalksOverManyEqualKeysBothWays) {
  TTable t(dir.Path(), "T.DB");
  t.SetIndexName("I_PLINE");
  t.Open();
  {
    TTableTransaction tx(t);
    for (int i = 1; i <= 100; ++i) Add(t, i, i % 3, 1);  // many equal keys
    tx.Commit();
  }
  std::vector<int> expected;
  for (int p = 0; p < 3; ++p)
    for (int i = 1; i <= 100; ++i)
      if (i % 3 == p) expected.push_back(i);
  t.First();
  EXPECT_EQ(Walk(t), expected);
  std::vector<int> back(expected.rbegin(), expected.rend());
  EXPECT_EQ(WalkBack(t), back);
  // Back and forth around one place.
  t.FindKey({1});
  for (int i = 0; i < 20; ++i) t.Next();
  for (int i = 0; i < 20; ++i) t.Prior();
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 1);
}

TEST_F(TableTest, FindKeyWithPartialKeyAndLocate) {
  TTable t(dir.Path(), "T.DB");
  t.SetIndexName("I_PLINE");
  t.Open();
  Add(t, 1, 0, 1);
  Add(t, 2, 5, 2);
  Add(t, 3, 5, 1);
  Add(t, 4, 5, -9, "K");
  Add(t, 5, 6, 1);
  // A partial key finds the first record of the level: its settings record.
  ASSERT_TRUE(t.FindKey({5}));
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 4);
  EXPECT_FALSE(t.Eof());
  EXPECT_EQ(Walk(t), std::vector<int>({4, 3, 2, 5}));
  ASSERT_TRUE(t.FindKey({5, 2}));
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 2);
  // Not found: the cursor stays.
  EXPECT_FALSE(t.FindKey({4}));
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 2);
  EXPECT_THROW(t.FindKey({1, 2, 3}), ETableError);
  t.FindNearest({5, 0});
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 3);
  t.FindNearest({9});
  EXPECT_TRUE(t.Eof());
  // Locate on any fields, found in index order.
  ASSERT_TRUE(t.Locate("ID", {3}));
  EXPECT_EQ(t.FieldByName("LINE").AsInteger(), 1);
  t.Next();
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 2);  // navigation stays in the index's order
  ASSERT_TRUE(t.Locate("LINE", {1}));
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 1);
  ASSERT_TRUE(t.Locate("PARENT;LINE", {6, 1}));
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 5);
  ASSERT_TRUE(t.Locate("CODE", {"K"}));
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 4);
  ASSERT_TRUE(t.Locate("CODE", {""}));  // a blank matches records never given a code
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 1);
  EXPECT_FALSE(t.Locate("ID", {99}));
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 1);
  EXPECT_THROW(t.Locate("ID;LINE", {1}), ETableError);
}

TEST_F(TableTest, IndexOverOptionalFieldsKeepsBlanksFirst) {
  TTable t(dir.Path(), "T.DB");
  t.SetIndexFieldNames("COUNT");
  t.Open();
  for (int i = 1; i <= 6; ++i) {
    t.Insert();
    t.FieldByName("ID").SetAsInteger(i);
    t.FieldByName("PARENT").SetAsInteger(0);
    t.FieldByName("LINE").SetAsInteger(i);
    if (i % 2 == 0) t.FieldByName("COUNT").SetAsInteger(10 - i);
    t.Post();
  }
  t.First();
  EXPECT_EQ(Walk(t), std::vector<int>({1, 3, 5, 6, 4, 2}));
  EXPECT_EQ(WalkBack(t), std::vector<int>({2, 4, 6, 5, 3, 1}));
  ASSERT_TRUE(t.FindKey({TValue()}));
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 1);
  t.SetIndexFieldNames("CODE");
  t.First();
  EXPECT_EQ(Walk(t), std::vector<int>({1, 2, 3, 4, 5, 6}));
}

TEST_F(TableTest, EditMovesTheCursorWithTheRecord) {
  TTable t(dir.Path(), "T.DB");
  t.SetIndexName("I_PLINE");
  t.Open();
  for (int i = 1; i <= 4; ++i) Add(t, i, 0, i);
  ASSERT_TRUE(t.Locate("ID", {1}));
  t.Edit();
  EXPECT_EQ(t.State(), TDataSetState::Edit);
  t.FieldByName("LINE").SetAsInteger(10);
  t.Post();
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 1);
  t.Next();
  EXPECT_TRUE(t.Eof());
  t.First();
  EXPECT_EQ(Walk(t), std::vector<int>({2, 3, 4, 1}));
  // Moving away from a modified record posts it; an unmodified one is cancelled.
  t.FindKey({0, 2});
  t.Edit();
  t.FieldByName("PERCENT").SetAsFloat(0.5);
  t.Next();
  EXPECT_EQ(t.State(), TDataSetState::Browse);
  t.Locate("ID", {2});
  EXPECT_EQ(t.FieldByName("PERCENT").AsFloat(), 0.5);
  t.Edit();
  t.Next();
  EXPECT_EQ(t.State(), TDataSetState::Browse);
  // Cancel of an insert returns to the record before it.
  t.Locate("ID", {3});
  t.Insert();
  t.FieldByName("ID").SetAsInteger(9);
  t.Cancel();
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 3);
  EXPECT_EQ(t.RecordCount(), 4);
}

// The write walks of the level tree, the undo restore and the purge: edit or delete the current
// record and go on.
TEST_F(TableTest, WalksThatEditOrDeleteAsTheyGo) {
  TTable t(dir.Path(), "T.DB");
  t.SetIndexName("I_PLINE");
  t.Open();
  auto add = [&](int id, int parent, int line, int undo) {
    Add(t, id, parent, line);
    t.Edit();
    t.FieldByName("COUNT").SetAsInteger(undo);  // COUNT stands in for UNDO here
    t.Post();
  };
  for (int i = 1; i <= 40; ++i) add(i, i <= 30 ? 7 : 8, i, 0);
  // Stamp a whole level while walking it in PARENT, LINE order.
  ASSERT_TRUE(t.FindKey({7}));
  int stamped = 0;
  for (; !t.Eof() && t.FieldByName("PARENT").AsInteger() == 7; t.Next()) {
    t.Edit();
    t.FieldByName("COUNT").SetAsInteger(-3);
    t.Post();
    ++stamped;
  }
  EXPECT_EQ(stamped, 30);
  // Move a level to another owner record by record: the key changes under the cursor.
  ASSERT_TRUE(t.FindKey({8}));
  int moved = 0;
  while (t.FindKey({8})) {
    t.Edit();
    t.FieldByName("PARENT").SetAsInteger(9);
    t.Post();
    ++moved;
  }
  EXPECT_EQ(moved, 10);
  // Restore a generation in its index order, looking up again after each post.
  t.SetIndexFieldNames("COUNT");
  int restored = 0;
  while (t.FindKey({-3}) && restored < 10) {
    t.Edit();
    t.FieldByName("COUNT").SetAsInteger(0);
    t.Post();
    ++restored;
  }
  EXPECT_EQ(restored, 10);
  // Purge: from the first record in that order, delete the marked ones but one, stop at 0.
  t.First();
  while (!t.Eof() && t.FieldByName("COUNT").AsInteger() != 0) {
    if (t.FieldByName("ID").AsInteger() == 30)
      t.Next();
    else
      t.Delete();
  }
  EXPECT_EQ(t.RecordCount(), 21);
  EXPECT_TRUE(t.Locate("ID", {30}));
  EXPECT_EQ(t.FieldByName("COUNT").AsInteger(), -3);
  // Delete a whole level by walking it.
  t.SetIndexName("I_PLINE");
  ASSERT_TRUE(t.FindKey({9}));
  while (!t.Eof() && t.FieldByName("PARENT").AsInteger() == 9) t.Delete();
  EXPECT_EQ(t.RecordCount(), 11);
  EXPECT_FALSE(t.FindKey({9}));
}

TEST_F(TableTest, DeleteMovesToTheNextRecordElseThePrior) {
  TTable t(dir.Path(), "T.DB");
  t.SetIndexName("I_PLINE");
  t.Open();
  EXPECT_THROW(t.Delete(), ETableError);
  EXPECT_THROW(t.Edit(), ETableError);
  for (int i = 1; i <= 4; ++i) Add(t, i, 0, i);
  t.Locate("ID", {2});
  t.Delete();
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 3);
  EXPECT_FALSE(t.Eof());
  t.Last();
  t.Delete();
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 3);
  EXPECT_TRUE(t.Eof());
  // Deleting from the first record until the table is empty.
  t.First();
  while (!t.IsEmpty()) t.Delete();
  EXPECT_TRUE(t.Eof());
  EXPECT_TRUE(t.Bof());
  EXPECT_EQ(t.RecordCount(), 0);
  Add(t, 5, 0, 1);
  t.EmptyTable();
  EXPECT_TRUE(t.IsEmpty());
}

TEST_F(TableTest, BookmarksFollowTheRecord) {
  TTable t(dir.Path(), "T.DB");
  t.SetIndexName("I_PLINE");
  t.Open();
  for (int i = 1; i <= 4; ++i) Add(t, i, 0, i);
  t.Locate("ID", {2});
  TBookmark b = t.GetBookmark();
  t.Locate("ID", {2});
  t.Edit();
  t.FieldByName("LINE").SetAsInteger(99);
  t.Post();
  t.First();
  ASSERT_TRUE(t.GotoBookmark(b));
  EXPECT_EQ(t.FieldByName("LINE").AsInteger(), 99);
  t.Delete();
  t.First();
  EXPECT_FALSE(t.GotoBookmark(b));
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 1);
  EXPECT_FALSE(t.GotoBookmark(TBookmark{}));
}

TEST_F(TableTest, TwoCursorsSeeEachOthersPostsAtOnce) {
  TTable a(dir.Path(), "T.DB");
  TTable b(dir.Path(), "T.DB");
  a.SetIndexName("I_PLINE");
  b.SetIndexFieldNames("ID");
  a.Open();
  b.Open();
  for (int i = 1; i <= 3; ++i) Add(a, i, 0, i);
  EXPECT_EQ(b.RecordCount(), 3);
  ASSERT_TRUE(b.Locate("ID", {2}));
  a.Locate("ID", {2});
  // b's current record shows a's change without moving.
  a.Edit();
  a.FieldByName("PERCENT").SetAsFloat(2.5);
  a.Post();
  EXPECT_EQ(b.FieldByName("PERCENT").AsFloat(), 2.5);
  // A walk of b under way sees a record that a inserts meanwhile.
  b.First();
  EXPECT_EQ(b.FieldByName("ID").AsInteger(), 1);
  Add(a, 10, 0, 0);
  b.Next();
  b.Next();
  b.Next();
  EXPECT_EQ(b.FieldByName("ID").AsInteger(), 10);
  // ... and does not see what a deleted.
  a.Locate("ID", {10});
  a.Delete();
  b.First();
  EXPECT_EQ(Walk(b), std::vector<int>({1, 2, 3}));
  // b stays on a record deleted under it and goes on from its place.
  b.Locate("ID", {2});
  a.Locate("ID", {2});
  a.Delete();
  EXPECT_EQ(b.FieldByName("ID").AsInteger(), 2);
  b.Next();
  EXPECT_EQ(b.FieldByName("ID").AsInteger(), 3);
  b.Locate("ID", {3});
  a.Locate("ID", {3});
  a.Delete();
  EXPECT_THROW(b.Edit(), ETableError);
}

TEST_F(TableTest, ObserversAndNestedDisableControls) {
  TTable t(dir.Path(), "T.DB");
  std::vector<TDataEvent> events;
  int id = t.AddObserver([&](TTable& sender, TDataEvent e) {
    EXPECT_EQ(&sender, &t);
    events.push_back(e);
  });
  t.Open();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), TDataEvent::ActiveChanged);
  Add(t, 1, 0, 1);
  Add(t, 2, 0, 2);
  events.clear();
  t.First();
  t.Next();
  EXPECT_EQ(events, std::vector<TDataEvent>({TDataEvent::DataSetChanged, TDataEvent::DataSetChanged}));
  events.clear();
  t.DisableControls();
  t.DisableControls();
  EXPECT_TRUE(t.ControlsDisabled());
  t.First();
  t.Edit();
  t.FieldByName("COUNT").SetAsInteger(3);
  t.Post();
  t.EnableControls();
  EXPECT_TRUE(events.empty());
  t.EnableControls();
  EXPECT_FALSE(t.ControlsDisabled());
  EXPECT_EQ(events, std::vector<TDataEvent>({TDataEvent::DataSetChanged}));
  t.EnableControls();  // never below 0
  EXPECT_FALSE(t.ControlsDisabled());
  // Nothing happened while disabled: no event at the end.
  events.clear();
  t.DisableControls();
  t.EnableControls();
  EXPECT_TRUE(events.empty());
  // An observer removing itself while being told.
  int self = 0;
  int calls = 0;
  self = t.AddObserver([&](TTable& s, TDataEvent) {
    ++calls;
    s.RemoveObserver(self);
  });
  t.Next();
  t.Prior();
  EXPECT_EQ(calls, 1);
  t.RemoveObserver(id);
  events.clear();
  t.Close();
  EXPECT_TRUE(events.empty());
}

TEST_F(TableTest, BlobStreams) {
  TTable t(dir.Path(), "T.DB");
  t.Open();
  t.Insert();
  t.FieldByName("ID").SetAsInteger(1);
  t.FieldByName("PARENT").SetAsInteger(0);
  t.FieldByName("LINE").SetAsInteger(1);
  TField& blob = t.FieldByName("0");
  {
    auto w = t.CreateBlobStream(blob, TBlobStreamMode::Write);
    w->WriteU16(580);
    w->WriteU16(3);
    w->WriteString("abc");
    EXPECT_EQ(w->Size(), 7);
  }
  t.Post();
  EXPECT_THROW(t.CreateBlobStream(blob, TBlobStreamMode::Write), ETableError);
  {
    auto r = t.CreateBlobStream(blob, TBlobStreamMode::Read);
    EXPECT_EQ(r->ReadU16(), 580);
    EXPECT_EQ(r->ReadU16(), 3);
    char buf[4] = {};
    r->ReadExact(buf, 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_TRUE(r->AtEnd());
    EXPECT_THROW(r->ReadU8(), EReadError);
    EXPECT_THROW(r->WriteU8(1), EWriteError);
  }
  t.Edit();
  {
    // Read-write keeps the content; truncation cuts at the position.
    auto rw = t.CreateBlobStream(blob, TBlobStreamMode::ReadWrite);
    EXPECT_EQ(rw->Size(), 7);
    rw->Seek(4);
    rw->WriteString("x");
    rw->Truncate();
    EXPECT_EQ(rw->Size(), 5);
  }
  t.Post();
  EXPECT_EQ(blob.AsString(), std::string("\x44\x02\x03\x00x", 5));
  t.Edit();
  auto stale = t.CreateBlobStream(blob, TBlobStreamMode::Write);
  t.Cancel();
  EXPECT_THROW(stale->WriteU8(1), EWriteError);
  EXPECT_EQ(blob.AsString().size(), 5u);  // the stale stream changed nothing
  t.Edit();
  t.CreateBlobStream(blob, TBlobStreamMode::Write);  // an empty write empties the blob
  t.Post();
  EXPECT_TRUE(blob.IsNull());
  EXPECT_THROW(t.CreateBlobStream(t.FieldByName("ID"), TBlobStreamMode::Read), ETableError);
}
