// A cursor reads the fields of its record from the statement that stands on it, when they are
// first asked for. What it has not read yet must still be the record's when another cursor
// writes, when the walk runs off the end, and when a search finds nothing; a cursor resting
// mid-walk holds back no commit, and holds the file's read lock only while it rests.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/Table.h"
#include "support/TableSample.h"
#include "support/TestSupport.h"

using namespace vela;
using namespace tablesample;
using testsupport::TempDir;

namespace {

struct RestingCursor : ::testing::Test {
  TempDir dir;
  TTable writer{dir.Path(), "T.DB"};
  TTable reader{dir.Path(), "T.DB"};
  void SetUp() override {
    CreateSample(dir.Path());
    writer.SetIndexFieldNames("ID");
    reader.SetIndexName("I_PLINE");
    writer.Open();
    reader.Open();
    for (int i = 1; i <= 6; ++i) {
      Add(writer, i, i <= 3 ? 1 : 2, i, "C" + std::to_string(7 - i));  // CODE runs backwards
      writer.Edit();
      writer.FieldByName("0").SetAsString(std::string(300, static_cast<char>('a' + i)));
      writer.Post();
    }
  }
  // The reader on the n-th record of a walk, none of its fields read on the way.
  void WalkReaderTo(int n) {
    reader.First();
    for (int i = 1; i < n; ++i) reader.Next();
  }
  std::string Blob(TTable& t) { return t.FieldByName("0").AsString(); }
};

}  // namespace

TEST_F(RestingCursor, PostsAndTransactionsAreCommittedWhileACursorRestsMidWalk) {
  WalkReaderTo(2);
  Add(writer, 7, 3, 1);
  EXPECT_EQ(CountOnDisk(dir / "T.DB"), 7);
  EXPECT_FALSE(std::filesystem::exists(dir / "T.DB-journal"));
  WalkReaderTo(3);
  ASSERT_TRUE(writer.Locate("ID", {1}));
  writer.Delete();
  EXPECT_EQ(CountOnDisk(dir / "T.DB"), 6);
  WalkReaderTo(4);
  {
    TTableTransaction tx(writer);
    Add(writer, 8, 3, 2);
    WalkReaderTo(5);  // rests again inside the transaction
    Add(writer, 9, 3, 3);
    tx.Commit();
  }
  EXPECT_EQ(CountOnDisk(dir / "T.DB"), 8);
  EXPECT_FALSE(std::filesystem::exists(dir / "T.DB-journal"));
  // A rolled back pass under a resting cursor: the walk goes on over what stays.
  WalkReaderTo(2);
  {
    TTableTransaction tx(writer);
    Add(writer, 10, 1, 0);
    reader.Next();
  }
  EXPECT_EQ(CountOnDisk(dir / "T.DB"), 8);
  EXPECT_EQ(reader.FieldByName("ID").AsInteger(), 4);
  EXPECT_EQ(Walk(reader), std::vector<int>({4, 5, 6, 7, 8, 9}));
}

TEST_F(RestingCursor, FieldsNotReadYetSurviveWritesOfOtherCursors) {
  WalkReaderTo(2);
  ASSERT_TRUE(writer.Locate("ID", {2}));
  writer.Edit();
  writer.FieldByName("CODE").SetAsString("NEW");
  writer.Post();
  EXPECT_EQ(reader.FieldByName("CODE").AsString(), "NEW");
  EXPECT_EQ(Blob(reader), std::string(300, 'c'));
  // Deleted under the reader before it read the blob: the record keeps what it held.
  WalkReaderTo(3);
  ASSERT_TRUE(writer.Locate("ID", {3}));
  writer.Delete();
  EXPECT_EQ(Blob(reader), std::string(300, 'd'));
  EXPECT_EQ(reader.FieldByName("CODE").AsString(), "C4");
  reader.Next();
  EXPECT_EQ(reader.FieldByName("ID").AsInteger(), 4);
}

TEST_F(RestingCursor, FieldsOfTheRecordStayAfterARunOffTheEndOrASearchThatFindsNothing) {
  WalkReaderTo(6);
  reader.Next();
  EXPECT_TRUE(reader.Eof());
  ASSERT_TRUE(writer.Locate("ID", {6}));
  writer.Delete();
  EXPECT_EQ(reader.FieldByName("CODE").AsString(), "C1");
  EXPECT_EQ(Blob(reader), std::string(300, 'g'));
  reader.Last();
  for (int i = 0; i < 6; ++i) reader.Prior();
  EXPECT_TRUE(reader.Bof());
  EXPECT_EQ(Blob(reader), std::string(300, 'b'));
  // A found level, then a search for a missing one: the cursor stays, its fields too.
  ASSERT_TRUE(reader.FindKey({2}));
  EXPECT_FALSE(reader.FindKey({9}));
  EXPECT_FALSE(reader.Locate("CODE", {"NONE"}));
  EXPECT_FALSE(reader.GotoBookmark(TBookmark{99}));
  EXPECT_EQ(reader.FieldByName("ID").AsInteger(), 4);
  EXPECT_EQ(Blob(reader), std::string(300, 'e'));
  EXPECT_EQ(Walk(reader), std::vector<int>({4, 5}));
}

TEST_F(RestingCursor, CancelledInsertComesBackToAllOfTheRecordEvenWhenItWasDeleted) {
  ASSERT_TRUE(reader.FindKey({1, 2}));
  reader.Insert();
  ASSERT_TRUE(writer.Locate("ID", {2}));
  writer.Delete();
  reader.Cancel();
  EXPECT_EQ(reader.FieldByName("CODE").AsString(), "C5");
  EXPECT_EQ(Blob(reader), std::string(300, 'c'));
  reader.Next();
  EXPECT_EQ(reader.FieldByName("ID").AsInteger(), 3);
}

TEST_F(RestingCursor, ChangingTheIndexKeepsTheRecordAndWalksTheNewOrder) {
  ASSERT_TRUE(reader.FindKey({1, 2}));
  reader.SetIndexFieldNames("CODE");
  EXPECT_EQ(reader.FieldByName("ID").AsInteger(), 2);
  EXPECT_EQ(Blob(reader), std::string(300, 'c'));
  reader.Next();
  EXPECT_EQ(reader.FieldByName("ID").AsInteger(), 1);
  reader.Prior();
  reader.Prior();
  EXPECT_EQ(reader.FieldByName("ID").AsInteger(), 3);
  reader.SetIndexName("I_PLINE");
  reader.Next();
  EXPECT_EQ(reader.FieldByName("ID").AsInteger(), 4);
}

// Another program's writer waits while a cursor stands on a row; not once it has left it.
TEST_F(RestingCursor, TheReadLockGoesWhenTheWalkRunsOffTheTableAndWithAnyWrite) {
  auto writeElsewhere = [&] {
    sqlite3* db = nullptr;
    sqlite3_open_v2((dir / "T.DB").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    int rc = sqlite3_exec(db, "UPDATE data SET \"PERCENT\"=1 WHERE \"ID\"=6", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
  };
  WalkReaderTo(3);
  EXPECT_EQ(writeElsewhere(), SQLITE_BUSY);
  Add(writer, 7, 3, 1);
  EXPECT_EQ(writeElsewhere(), SQLITE_OK);
  WalkReaderTo(3);
  Walk(reader);
  EXPECT_EQ(writeElsewhere(), SQLITE_OK);
  reader.Last();
  reader.Prior();
  EXPECT_EQ(writeElsewhere(), SQLITE_BUSY);
  while (!reader.Bof()) reader.Prior();
  EXPECT_EQ(writeElsewhere(), SQLITE_OK);
  ASSERT_TRUE(reader.Locate("ID", {7}));
  reader.Next();
  EXPECT_TRUE(reader.Eof());
  EXPECT_EQ(writeElsewhere(), SQLITE_OK);
  reader.Last();
  reader.Close();
  EXPECT_EQ(writeElsewhere(), SQLITE_OK);
}

// A new cursor takes over the statements of one closed mid-walk and mid-search: it walks from
// its own first record and finds by its own keys, and the closed one reopens as fresh.
TEST_F(RestingCursor, ACursorOpenedAfterAnotherClosedMidWalkWalksAndFindsByItsOwnKeys) {
  WalkReaderTo(3);
  ASSERT_TRUE(reader.Locate("CODE", {std::string("C2")}));
  reader.Close();
  TTable next(dir.Path(), "T.DB");
  next.SetIndexName("I_PLINE");
  next.Open();
  EXPECT_EQ(next.FieldByName("ID").AsInteger(), 1);
  EXPECT_EQ(Walk(next), std::vector<int>({1, 2, 3, 4, 5, 6}));
  ASSERT_TRUE(next.Locate("CODE", {std::string("C6")}));
  EXPECT_EQ(next.FieldByName("ID").AsInteger(), 1);
  EXPECT_FALSE(next.Locate("CODE", {std::string("C9")}));
  EXPECT_EQ(next.FieldByName("ID").AsInteger(), 1);
  next.Close();
  reader.Open();
  EXPECT_EQ(Blob(reader), std::string(300, 'b'));
  EXPECT_EQ(WalkBack(reader), std::vector<int>({6, 5, 4, 3, 2, 1}));
}

// A cursor just opened (or sent to its last record), none of that record read yet: what
// another cursor writes then leaves it on that record with its values, and a walk goes on from
// there.
TEST_F(RestingCursor, ACursorAtAnEndKeepsItsRecordThroughOtherCursorsWrites) {
  const struct {
    bool last;
    const char* change;
    int id, parent, line;  // the record added, or the record moved to that LINE
    std::vector<int> walk;
  } cases[] = {
      {false, "none", 0, 0, 0, {1, 2, 3, 4, 5, 6}},
      {false, "add", 7, 1, 0, {1, 2, 3, 4, 5, 6}},
      {false, "add", 8, 1, 2, {1, 2, 8, 3, 4, 5, 6}},
      {false, "delete", 1, 0, 0, {1, 2, 3, 4, 5, 6}},
      {false, "move", 1, 0, 9, {1, 4, 5, 6}},
      {false, "move", 2, 0, -1, {1, 3, 4, 5, 6}},
      {true, "none", 0, 0, 0, {6, 5, 4, 3, 2, 1}},
      {true, "add", 7, 2, 9, {6, 5, 4, 3, 2, 1}},
      {true, "add", 8, 2, 5, {6, 8, 5, 4, 3, 2, 1}},
      {true, "delete", 6, 0, 0, {6, 5, 4, 3, 2, 1}},
      {true, "move", 6, 0, 0, {6, 3, 2, 1}},
      {true, "move", 5, 0, 9, {6, 4, 3, 2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.change) + " " + std::to_string(c.id) + (c.last ? " from the last" : ""));
    TTable fresh(dir.Path(), "T.DB");
    fresh.SetIndexName("I_PLINE");
    fresh.Open();
    if (c.last) fresh.Last();
    TTableTransaction tx(writer);
    const std::string change = c.change;
    if (change == "add") {
      Add(writer, c.id, c.parent, c.line, "X");
    } else if (change != "none") {
      ASSERT_TRUE(writer.Locate("ID", {c.id}));
      if (change == "delete") {
        writer.Delete();
      } else {
        writer.Edit();
        writer.FieldByName("LINE").SetAsInteger(c.line);
        writer.Post();
      }
    }
    EXPECT_EQ(fresh.FieldByName("CODE").AsString(), c.last ? "C1" : "C6");
    EXPECT_EQ(Blob(fresh), std::string(300, c.last ? 'g' : 'b'));
    std::vector<int> walk;
    for (bool end = false; !end; end = c.last ? (fresh.Prior(), fresh.Bof()) : (fresh.Next(), fresh.Eof()))
      walk.push_back(fresh.FieldByName("ID").AsInteger());
    EXPECT_EQ(walk, c.walk);
    fresh.Close();
    tx.Rollback();
  }
}
