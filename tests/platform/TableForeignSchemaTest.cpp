// Table files come out of document archives that others made: what a file brings beyond the
// table itself must not run when the table is used.
#include "platform/Table.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/TestSupport.h"

using namespace vela;
using testsupport::TempDir;

namespace {

// Makes T.DB with two Integer fields, an unnamed primary index on ID and a second index on LINE.
// The cursor is local, so it is gone before a caller changes the file through Sql.
void CreateSmall(const std::filesystem::path& folder, const std::string& name) {
  TTable t(folder, name);
  t.AddFieldDef("ID", TFieldType::Integer, 0, true);
  t.AddFieldDef("LINE", TFieldType::Integer);
  t.CreateTable();
  t.AddIndex("", "ID", ixPrimary | ixUnique);
  t.AddIndex("I_LINE", "LINE");
}

// Works on the file through a plain SQLite connection, past TTable and its checks. One string may
// hold several statements. A failed ASSERT leaves only this helper, not the test that called it.
void Sql(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  // EXPECT rather than ASSERT, so that the message is freed and the connection closed after a
  // failed statement too. On success err stays null, which sqlite3_free accepts.
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

}  // namespace

// The counterpart of the refusals below: the check made by Open must accept a new table and also
// one that already holds a record.
TEST(TableFiles, OurOwnTableWithRecordsOpens) {
  TempDir dir;
  CreateSmall(dir.Path(), "T.DB");
  TTable t(dir.Path(), "T.DB");
  t.Open();
  t.Insert();
  t.FieldByName("ID").SetAsInteger(1);
  t.Post();
  t.Close();
  t.Open();
  EXPECT_EQ(t.RecordCount(), 1);
}

TEST(TableFiles, TriggersViewsAndForeignObjectsAreRefused) {
  // The first trigger would empty the table after an insert, the second would make deletes
  // silently do nothing.
  const char* additions[] = {
      "CREATE TRIGGER wipe AFTER INSERT ON data BEGIN DELETE FROM data; END;",
      "CREATE TRIGGER keep BEFORE DELETE ON data BEGIN SELECT RAISE(IGNORE); END;",
      "CREATE TABLE extra(x); CREATE VIEW v AS SELECT * FROM extra;",
      "CREATE INDEX vx_9 ON data(ID);",
      // A column that is computed would be read as a field.
      "ALTER TABLE data ADD COLUMN g AS (ID * 2);",
  };
  for (const char* sql : additions) {
    SCOPED_TRACE(sql);
    TempDir dir;
    // A new table each turn, or the addition of the turn before could cause the refusal.
    CreateSmall(dir.Path(), "T.DB");
    Sql(dir / "T.DB", sql);
    TTable t(dir.Path(), "T.DB");
    EXPECT_THROW(t.Open(), ETableError);
    EXPECT_FALSE(t.Active());
  }
}

TEST(TableFiles, ATamperedDefinitionIsNamedInTheMessage) {
  // The message depends on what was changed: index vx_9 counts as a damaged index definition, but
  // index other and table vx_1x as foreign objects, and changed columns as a damaged table
  // definition.
  const struct {
    const char* sql;
    const char* message;
  } cases[] = {
      {"DROP INDEX vx_1;", "Index definition of T.DB is damaged"},
      {"UPDATE vela_indexes SET pos=7 WHERE pos=1;", "Index definition of T.DB is damaged"},
      {"CREATE INDEX vx_9 ON data(ID);", "Index definition of T.DB is damaged"},
      {"CREATE INDEX other ON data(LINE);", "File T.DB is not a table of this program"},
      {"CREATE TABLE vx_1x(a);", "File T.DB is not a table of this program"},
      {"CREATE VIEW v AS SELECT 1;", "File T.DB is not a table of this program"},
      {"ALTER TABLE data ADD COLUMN extra INTEGER;", "Table definition of T.DB is damaged"},
      {"ALTER TABLE data RENAME COLUMN LINE TO L;", "Table definition of T.DB is damaged"},
      {"ALTER TABLE data ADD COLUMN g AS (ID * 2);", "Table definition of T.DB is damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    TempDir dir;
    CreateSmall(dir.Path(), "T.DB");
    Sql(dir / "T.DB", c.sql);
    TTable t(dir.Path(), "T.DB");
    try {
      t.Open();
      // Without this an Open that succeeds would skip the catch and the case would pass.
      ADD_FAILURE() << "opened";
    } catch (const ETableError& e) {
      // Made a std::string so that the texts are compared, not two pointers.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // Untouched, it opens with both indexes.
  TempDir dir;
  CreateSmall(dir.Path(), "T.DB");
  TTable t(dir.Path(), "T.DB");
  t.SetIndexName("I_LINE");
  t.Open();
  EXPECT_EQ(t.IndexDefs().size(), 2u);
}

TEST(TableFiles, ReopenedCursorTakesTheFieldsOfTheTableAsItIsNow) {
  TempDir dir;
  // Writes T.DB anew through a cursor of its own, which is gone when the lambda returns.
  auto create = [&](int size, bool required) {
    TTable c(dir.Path(), "T.DB");
    c.AddFieldDef("ID", TFieldType::Integer, 0, true);
    c.AddFieldDef("CODE", TFieldType::String, size, required);
    c.CreateTable();
  };
  create(8, false);
  TTable t(dir.Path(), "T.DB");
  t.Open();
  t.Close();
  // t has to be closed here, since CreateTable refuses a file that is in use.
  create(4, true);
  t.Open();
  EXPECT_EQ(t.FieldByName("CODE").Size(), 4);
  EXPECT_TRUE(t.FieldByName("CODE").Required());
  t.Insert();
  t.FieldByName("ID").SetAsInteger(1);
  t.FieldByName("CODE").SetAsString("abcdefgh");
  // The new size 4 applies to the write as well: of eight characters the first four stay.
  EXPECT_EQ(t.FieldByName("CODE").AsString(), "abcd");
  t.Cancel();
  t.Close();
  // The same definition again keeps the field objects callers hold.
  t.Open();
  // Kept across Close and Open to compare addresses; equal field properties alone would not be
  // enough.
  const TField* again = &t.FieldByName("CODE");
  t.Close();
  t.Open();
  EXPECT_EQ(&t.FieldByName("CODE"), again);
}
