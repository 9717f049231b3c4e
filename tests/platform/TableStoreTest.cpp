// Writing tables: appending, transactions, replacing a table, and files that are not sound tables.
#include "platform/Files.h"
#include "platform/Table.h"
#include "platform/TableCheck.h"
#include "platform/TableChanges.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <random>

#include "support/TableDamage.h"
#include "support/TableSample.h"
#include "support/TestSupport.h"

using namespace vela;
using testsupport::TempDir;
using namespace tablesample;

namespace {

struct TableStoreTest : ::testing::Test {
  TempDir dir;
  void SetUp() override { CreateSample(dir.Path()); }
};

}  // namespace

TEST_F(TableStoreTest, AnAppenderWritesNewRecordsAsPostsDo) {
  TTable t(dir.Path(), "T.DB");
  t.Open();
  Add(t, 1, 0, 1);
  const int id = t.FieldByName("ID").Index(), parent = t.FieldByName("PARENT").Index(),
            line = t.FieldByName("LINE").Index(), count = t.FieldByName("COUNT").Index(),
            blob = t.FieldByName("0").Index(), code = t.FieldByName("CODE").Index();
  const TChangeMark mark = ChangeMark(t);
  const TBookmark first = t.GetBookmark();
  TTableAppender a(t, {"ID", "PARENT", "LINE", "COUNT", "0"});
  const std::string bytes("\x01\x00x", 3);
  a.SetValue(id, 2);
  a.SetValue(parent, 1);
  a.SetValue(line, 1);
  a.SetValue(code, "ABCDEFGHIJ");
  a.SetBlob(blob, bytes);
  const TBookmark added = a.Append();
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 1);  // the cursor stays
  EXPECT_TRUE(ChangedSince(t, added, mark));
  EXPECT_FALSE(ChangedSince(t, first, mark));
  // A required field left out, a SmallInt out of range and a key taken are refused; the
  // values are gone after a refusal.
  a.SetValue(id, 3);
  EXPECT_THROW(a.Append(), ETableError);
  EXPECT_THROW(a.SetValue(count, 40000), ETableError);
  EXPECT_THROW(a.SetValue(t.FieldByName("PERCENT").Index(), 1.5), ETableError);  // not named
  a.SetValue(id, 2);
  a.SetValue(parent, 1);
  a.SetValue(line, 2);
  EXPECT_THROW(a.Append(), ETableError);
  a.SetValue(parent, 1);
  a.SetValue(line, 2);
  EXPECT_THROW(a.Append(), ETableError);
  EXPECT_EQ(t.RecordCount(), 2);
  ASSERT_TRUE(t.GotoBookmark(added));
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 2);
  EXPECT_EQ(t.FieldByName("CODE").AsString(), "ABCDEFGH");  // cut to its size
  EXPECT_EQ(t.FieldByName("0").AsString(), bytes);
  EXPECT_TRUE(t.FieldByName("COUNT").IsNull());
}

TEST_F(TableStoreTest, QueuedRecordsAreWrittenInOrderAllOfAFlushOrNone) {
  // 100 records, a flush whenever the queue is full; the one at `taken` has an ID the table
  // holds already: the flushes before it stay written, its own writes nothing.
  constexpr int kGroup = static_cast<int>(TTableAppender::kFlushGroup);
  for (const int taken : {-1, 0, 5, kGroup - 1, kGroup + 2, 99}) {
    SCOPED_TRACE(taken);
    TTable t(dir.Path(), "T.DB");
    t.Open();
    t.EmptyTable();
    Add(t, 1000, 0, 1);
    const TChangeMark mark = ChangeMark(t);
    TTableAppender a(t, {"ID", "PARENT", "LINE", "0"});
    const int id = t.FieldByName("ID").Index(), parent = t.FieldByName("PARENT").Index(),
              line = t.FieldByName("LINE").Index(), blob = t.FieldByName("0").Index();
    EXPECT_FALSE(a.Flush().Valid());
    a.SetValue(parent, 0);
    EXPECT_THROW(a.Queue(), ETableError);  // ID and LINE missing: refused at once
    TBookmark last;
    bool refused = false;
    for (int i = 0; i < 100 && !refused; ++i) {
      const std::string bytes = "b" + std::to_string(i);
      a.SetValue(id, i == taken ? 1000 : i + 1);
      a.SetValue(parent, 0);
      a.SetValue(line, i + 2);
      a.SetBlob(blob, bytes);
      a.Queue();
      if (a.QueuedCount() < TTableAppender::kFlushGroup && i < 99) continue;
      EXPECT_EQ(t.RecordCount(), i + 1 - static_cast<int>(a.QueuedCount()) + 1);  // not written yet
      try {
        last = a.Flush();
      } catch (const ETableError&) {
        refused = true;
      }
      EXPECT_EQ(a.QueuedCount(), 0u);
    }
    EXPECT_EQ(refused, taken >= 0);
    const int written = taken < 0 ? 100 : taken / kGroup * kGroup;
    EXPECT_EQ(t.RecordCount(), written + 1);
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 1000);  // the cursor stays
    for (int i = 0; i < written; ++i) {
      ASSERT_TRUE(t.Locate("ID", {i + 1}));
      EXPECT_EQ(t.FieldByName("LINE").AsInteger(), i + 2);
      EXPECT_EQ(t.FieldByName("0").AsString(), "b" + std::to_string(i));
      EXPECT_TRUE(ChangedSince(t, t.GetBookmark(), mark));
    }
    if (taken < 0) {
      ASSERT_TRUE(t.GotoBookmark(last));
      EXPECT_EQ(t.FieldByName("ID").AsInteger(), 100);
    }
  }
  // A full queue takes no more.
  TTable t(dir.Path(), "T.DB");
  t.Open();
  TTableAppender a(t, {"ID", "PARENT", "LINE"});
  for (int i = 0; i <= kGroup; ++i) {
    a.SetValue(t.FieldByName("ID").Index(), 2000 + i);
    a.SetValue(t.FieldByName("PARENT").Index(), 0);
    a.SetValue(t.FieldByName("LINE").Index(), 1);
    if (i < kGroup)
      a.Queue();
    else
      EXPECT_THROW(a.Queue(), ETableError);
  }
  EXPECT_TRUE(a.Flush().Valid());
}

TEST_F(TableStoreTest, TransactionCommitsTogetherAndRollsBackOnException) {
  {
    TTable t(dir.Path(), "T.DB");
    t.Open();
    try {
      TTableTransaction tx(t);
      Add(t, 1, 0, 1);
      Add(t, 2, 0, 2);
      EXPECT_EQ(t.RecordCount(), 2);
      throw std::runtime_error("pass failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(t.RecordCount(), 0);
    t.First();
    EXPECT_TRUE(t.IsEmpty());
    {
      TTableTransaction outer(t);
      Add(t, 1, 0, 1);
      {
        TTableTransaction inner(t);
        Add(t, 2, 0, 2);
      }  // inner rolled back, outer goes on
      {
        TTableTransaction inner(t);
        Add(t, 3, 0, 3);
        inner.Commit();
      }
      outer.Commit();
    }
  }
  // Committed for good: a fresh connection sees exactly the committed records.
  TTable t(dir.Path(), "T.DB");
  t.Open();
  EXPECT_EQ(Walk(t), std::vector<int>({1, 3}));
  EXPECT_FALSE(std::filesystem::exists(dir / "T.DB-journal"));
}

// A rolled-back transaction leaves the file byte for byte as it was, its change counter too,
// so that a restructuring given up part way leaves the work folder unchanged.
TEST_F(TableStoreTest, ARolledBackTransactionLeavesTheFileAsItWas) {
  TTable t(dir.Path(), "T.DB");
  t.Open();
  Add(t, 1, 0, 1);
  const std::string before = testsupport::ReadFile(dir / "T.DB");
  {
    TTableTransaction tx(t);
    for (int i = 2; i < 400; ++i) Add(t, i, 0, i);  // more than the cache keeps back
    {
      TTableTransaction inner(t);
      Add(t, 500, 0, 500);
      inner.Commit();
    }
  }
  EXPECT_EQ(t.RecordCount(), 1);
  EXPECT_EQ(testsupport::ReadFile(dir / "T.DB"), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "T.DB-journal"));
}

TEST_F(TableStoreTest, PostsAreCommittedWhenTheyReturn) {
  auto countOnDisk = [&] { return CountOnDisk(dir / "T.DB"); };
  TTable t(dir.Path(), "T.DB");
  t.Open();
  Add(t, 1, 0, 1);
  EXPECT_EQ(countOnDisk(), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "T.DB-journal"));
  {
    TTableTransaction tx(t);
    Add(t, 2, 0, 2);
    Add(t, 3, 0, 3);
    EXPECT_EQ(countOnDisk(), 1);
    tx.Commit();
  }
  EXPECT_EQ(countOnDisk(), 3);
  EXPECT_FALSE(std::filesystem::exists(dir / "T.DB-journal"));
  EXPECT_TRUE(t.CanModify());
  t.Close();
  EXPECT_FALSE(t.CanModify());
}

TEST_F(TableStoreTest, CreateReplacesAClosedTableButNotAnOpenOne) {
  TTable t(dir.Path(), "T.DB");
  t.Open();
  Add(t, 1, 0, 1);
  TTable c(dir.Path(), "T.DB");
  c.AddFieldDef("X", TFieldType::Integer);
  EXPECT_THROW(c.CreateTable(), ETableError);
  t.Close();
  c.CreateTable();
  c.Open();
  EXPECT_EQ(c.FieldCount(), 1);
  EXPECT_TRUE(c.IsEmpty());
  EXPECT_EQ(c.IndexFields(), std::vector<std::string>());
  c.Close();
  // Bad definitions.
  TTable bad(dir.Path(), "B.DB");
  EXPECT_THROW(bad.CreateTable(), ETableError);
  bad.AddFieldDef("S", TFieldType::String, 0);
  EXPECT_THROW(bad.CreateTable(), ETableError);
  bad.ClearFieldDefs();
  bad.AddFieldDef("A", TFieldType::Integer);
  bad.AddFieldDef("a", TFieldType::Integer);
  EXPECT_THROW(bad.CreateTable(), ETableError);
  bad.ClearFieldDefs();
  bad.AddFieldDef("A", TFieldType::Integer);
  bad.AddFieldDef("B", TFieldType::Blob);
  bad.CreateTable();
  EXPECT_THROW(bad.AddIndex("", "B"), ETableError);
  EXPECT_THROW(bad.AddIndex("", "C"), ETableError);
  bad.AddIndex("", "A", ixPrimary);
  EXPECT_THROW(bad.AddIndex("", "A", ixPrimary), ETableError);
  bad.Open();
  bad.Insert();
  bad.FieldByName("A").SetAsInteger(1);
  bad.Post();
  bad.Insert();
  bad.FieldByName("A").SetAsInteger(1);
  EXPECT_THROW(bad.Post(), ETableError);
  bad.Cancel();
}

TEST_F(TableStoreTest, UniqueIndexOverEqualKeysIsRefused) {
  TTable t(dir.Path(), "T.DB");
  t.Open();
  Add(t, 1, 0, 1);
  Add(t, 2, 0, 1);
  EXPECT_THROW(t.AddIndex("I_U", "PARENT;LINE", ixUnique), ETableError);
  EXPECT_EQ(t.IndexDefs().size(), 4u);
  t.AddIndex("I_L", "LINE");
  t.SetIndexName("I_L");
  t.First();
  EXPECT_EQ(Walk(t), std::vector<int>({1, 2}));
}

// ---------------------------------------------------------------------------------------------
// Files that are no tables of ours

namespace {

void ExpectOpenFails(const std::filesystem::path& folder, const std::string& name) {
  TTable t(folder, name);
  try {
    t.Open();
    ADD_FAILURE() << "opened " << name;
  } catch (const ETableError& e) {
    EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
  }
  EXPECT_FALSE(t.Active());
}

}  // namespace

TEST(TableFiles, DamagedOrForeignFilesGiveAClearError) {
  TempDir dir;
  ExpectOpenFails(dir.Path(), "MISSING.DB");
  EXPECT_FALSE(std::filesystem::exists(dir / "MISSING.DB"));

  std::mt19937 rng(7);
  std::string noise(8192, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  testsupport::WriteFile(dir / "NOISE.DB", noise);
  ExpectOpenFails(dir.Path(), "NOISE.DB");

  testsupport::WriteFile(dir / "EMPTY.DB", "");
  ExpectOpenFails(dir.Path(), "EMPTY.DB");

  // A SQLite database of somebody else.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "OTHER.DB").c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "CREATE TABLE data(x); INSERT INTO data VALUES(1);", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  ExpectOpenFails(dir.Path(), "OTHER.DB");

  // One of ours with its definition tampered with.
  CreateSample(dir.Path(), "TAMPER.DB");
  ASSERT_EQ(sqlite3_open((dir / "TAMPER.DB").c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "DROP INDEX vx_1;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  ExpectOpenFails(dir.Path(), "TAMPER.DB");
}

// A table known sound opens without the damage check; once its file changes in any way the
// check is back, and a damaged table is refused again.
TEST(TableFiles, AKnownSoundTableIsCheckedAgainOnceItsFileChanges) {
  TempDir dir;
  CreateSample(dir.Path(), "GOOD.DB");
  EXPECT_TRUE(vela::CheckTableFile(dir / "GOOD.DB"));
  EXPECT_TRUE(vela::IsKnownSoundTable(dir / "GOOD.DB"));

  CreateSample(dir.Path(), "BAD.DB");
  testsupport::DamageRecordsRoot(dir / "BAD.DB");
  std::string why;
  EXPECT_FALSE(vela::CheckTableFile(dir / "BAD.DB", &why));
  EXPECT_NE(why.find("BAD.DB"), std::string::npos) << why;
  EXPECT_FALSE(vela::IsKnownSoundTable(dir / "BAD.DB"));
  ExpectOpenFails(dir.Path(), "BAD.DB");

  vela::NoteSoundTable(dir / "BAD.DB");
  {
    TTable t(dir.Path(), "BAD.DB");
    EXPECT_NO_THROW(t.Open()) << "a known sound file is not checked";
  }
  // The same bytes written again: no stamp of the file stays the same.
  testsupport::WriteFile(dir / "BAD.DB", testsupport::ReadFile(dir / "BAD.DB"));
  EXPECT_FALSE(vela::IsKnownSoundTable(dir / "BAD.DB"));
  ExpectOpenFails(dir.Path(), "BAD.DB");
  // A write through the table changes its file as well.
  {
    TTable t(dir.Path(), "GOOD.DB");
    t.Open();
    EXPECT_TRUE(vela::IsKnownSoundTable(dir / "GOOD.DB"));
    t.Insert();
    t.FieldByName("ID").SetAsInteger(1);
    t.FieldByName("PARENT").SetAsInteger(0);
    t.FieldByName("LINE").SetAsInteger(1);
    t.Post();
  }
  EXPECT_FALSE(vela::IsKnownSoundTable(dir / "GOOD.DB"));
}

// Damage that only a read meets (the file known sound, its check skipped) is told as damage,
// not as any table error such as a refused write: the file is no longer known sound, and
// counts as found damaged until it is noted sound again.
TEST(TableFiles, DamageMetByAReadIsToldAsDamageAndBringsTheCheckBack) {
  TempDir dir;
  CreateSample(dir.Path(), "T.DB");
  {
    TTable t(dir.Path(), "T.DB");
    t.Open();
    Add(t, 1, 0, 1);
  }
  const std::filesystem::path file = dir / "T.DB";
  testsupport::DamageBelowTheFileSystem(file);
  EXPECT_FALSE(vela::IsFoundDamagedTable(file));
  TTable t(dir.Path(), "T.DB");
  ASSERT_NO_THROW(t.Open()) << "a known sound file is not checked";
  EXPECT_THROW(t.First(), ETableDamaged);
  EXPECT_TRUE(vela::IsFoundDamagedTable(file));
  EXPECT_FALSE(vela::IsKnownSoundTable(file));
  EXPECT_FALSE(vela::CheckTableFile(file));
  t.Close();

  CreateSample(dir.Path(), "FULL.DB");
  TTable full(dir.Path(), "FULL.DB");
  full.Open();
  const vela::TFileFaultHook before = vela::SetFileFaultHook([](vela::TFileStep step, const std::filesystem::path&) {
    return step == vela::TFileStep::Row ? ENOSPC : 0;
  });
  try {
    Add(full, 1, 0, 1);
    ADD_FAILURE() << "the write went through";
  } catch (const ETableDamaged&) {
    ADD_FAILURE() << "a refused write is no damage";
  } catch (const ETableError&) {
  }
  vela::SetFileFaultHook(before);
  EXPECT_FALSE(vela::IsFoundDamagedTable(dir / "FULL.DB"));

  vela::NoteSoundTable(file);
  EXPECT_FALSE(vela::IsFoundDamagedTable(file));
}

TEST(TableFiles, TruncatedTableGivesAClearError) {
  TempDir dir;
  CreateSample(dir.Path(), "FULL.DB");
  {
    TTable t(dir.Path(), "FULL.DB");
    t.Open();
    TTableTransaction tx(t);
    for (int i = 1; i <= 300; ++i) {
      t.Insert();
      t.FieldByName("ID").SetAsInteger(i);
      t.FieldByName("PARENT").SetAsInteger(0);
      t.FieldByName("LINE").SetAsInteger(i);
      t.FieldByName("0").SetAsString(std::string(200, static_cast<char>('a' + i % 26)));
      t.Post();
    }
    tx.Commit();
  }
  std::string bytes = testsupport::ReadFile(dir / "FULL.DB");
  ASSERT_GT(bytes.size(), 40000u);
  testsupport::WriteFile(dir / "CUT.DB", bytes.substr(0, bytes.size() / 2));
  ExpectOpenFails(dir.Path(), "CUT.DB");
  // A page header in the middle overwritten.
  std::string flipped = bytes;
  for (std::size_t i = 5 * 4096; i < 5 * 4096 + 100; ++i) flipped[i] = static_cast<char>(~flipped[i]);
  testsupport::WriteFile(dir / "FLIP.DB", flipped);
  TTable t(dir.Path(), "FLIP.DB");
  try {
    t.Open();
    // Damage that the check lets through still ends as a table error, never as a crash.
    t.First();
    while (!t.Eof()) {
      t.FieldByName("0").AsString();
      t.Next();
    }
    ADD_FAILURE() << "damage not seen";
  } catch (const ETableError&) {
  }
}
