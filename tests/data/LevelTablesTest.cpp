/*
 * Creates sheet and attribute tables in a temporary folder and reads them back through TTable, so
 * the schema is compared as the table layer reports it. Index definitions are examined before the
 * table is opened; field lists and a few posted rows follow, showing sort order, defaults and
 * required fields. Further tests cover creations that must fail without leaving or harming a
 * table. The last one runs the record checks, which stop the process when a rule is broken and so
 * need death tests.
 */
#include "data/LevelTables.h"

#include <gtest/gtest.h>

#include <functional>

#include "AreaTextSupport.h"
#include "platform/Table.h"
#include "support/TestSupport.h"

using namespace vela;
using testsupport::TempDir;

TEST(LevelTables, SheetTableHasTheLevelSchemaAndIndexes) {
  TempDir dir;
  ASSERT_TRUE(CreateSheetTable(dir.Path(), "MITDATA.DB"));
  TTable t(dir.Path(), "MITDATA.DB");
  auto ix = t.IndexDefs();
  ASSERT_EQ(ix.size(), 5u);
  EXPECT_EQ(ix[0].Name, "");
  EXPECT_EQ(ix[0].Fields, "ID");
  EXPECT_TRUE(ix[0].Options & ixPrimary);
  EXPECT_EQ(ix[1].Name, "I_PLINE");
  EXPECT_EQ(ix[1].Fields, "PARENT;LINE");
  // Options of 0 means no option bit is set, so several rows may share a PARENT and LINE as far as
  // this index is concerned.
  EXPECT_EQ(ix[1].Options, 0u);
  EXPECT_EQ(ix[2].Fields, "IDLINK");
  EXPECT_EQ(ix[3].Fields, "IDCODE");
  EXPECT_EQ(ix[4].Fields, "UNDO");
  for (int i = 2; i < 5; ++i) {
    EXPECT_EQ(ix[static_cast<std::size_t>(i)].Name, "");
    EXPECT_EQ(ix[static_cast<std::size_t>(i)].Options, 0u);
  }

  // The index chosen here governs both the row order and what FindKey searches, so the lookup by
  // PARENT further down depends on it.
  t.SetIndexName("I_PLINE");
  t.Open();
  // This asserts rather than expects because the loops below reach the fields by position: 10
  // fixed ones, then kLevelDataFields blobs named "0", "1" and so on.
  ASSERT_EQ(t.FieldCount(), 10 + kLevelDataFields);
  struct TExpect {
    const char* Name;
    TFieldType Type;
    int Size;
    bool Required;
  };
  const TExpect head[] = {
      {"ID", TFieldType::Integer, 0, true},      {"PARENT", TFieldType::Integer, 0, true},
      {"LINE", TFieldType::Integer, 0, true},    {"IDLINK", TFieldType::Integer, 0, true},
      {"IDCODE", TFieldType::String, 16, false}, {"UNDO", TFieldType::Integer, 0, true},
      {"ATTR", TFieldType::Integer, 0, true},    {"COUNT", TFieldType::SmallInt, 0, false},
      {"PERCENT", TFieldType::Float, 0, false},  {"EXTENT", TFieldType::Blob, 32, false},
  };
  for (int i = 0; i < 10; ++i) {
    const TField& f = t.Fields(i);
    EXPECT_EQ(f.FieldName(), head[i].Name);
    EXPECT_EQ(f.DataType(), head[i].Type) << f.FieldName();
    EXPECT_EQ(f.Size(), head[i].Size) << f.FieldName();
    EXPECT_EQ(f.Required(), head[i].Required) << f.FieldName();
  }
  for (int n = 0; n < kLevelDataFields; ++n) {
    const TField& f = t.Fields(10 + n);
    EXPECT_EQ(f.FieldName(), std::to_string(n));
    EXPECT_EQ(f.DataType(), TFieldType::Blob);
    EXPECT_EQ(f.Size(), 32);
    EXPECT_FALSE(f.Required());
  }

  // A level: its settings record comes first under the owner's ID.
  auto add = [&](int id, int parent, int line) {
    // IDCODE, COUNT, PERCENT, EXTENT and the numbered blobs are left unset, which Post accepts
    // because they are not required.
    t.Insert();
    t.FieldByName("ID").SetAsInteger(id);
    t.FieldByName("PARENT").SetAsInteger(parent);
    t.FieldByName("LINE").SetAsInteger(line);
    t.FieldByName("IDLINK").SetAsInteger(-1);
    t.FieldByName("UNDO").SetAsInteger(0);
    t.FieldByName("ATTR").SetAsInteger(2);
    t.Post();
  };
  add(1, 0, 1);
  add(2, 1, 2);
  add(3, 1, 1);
  add(4, 1, -9);
  ASSERT_TRUE(t.FindKey({1}));
  EXPECT_EQ(t.FieldByName("LINE").AsInteger(), -9);
  // Fields that were not filled in read as 0 or as an empty string.
  EXPECT_EQ(t.FieldByName("COUNT").AsInteger(), 0);
  EXPECT_EQ(t.FieldByName("IDCODE").AsString(), "");
  // A required field left out refuses the post.
  t.Insert();
  // IDLINK, UNDO and ATTR are missing here, and the schema above marks all three as required.
  t.FieldByName("ID").SetAsInteger(5);
  t.FieldByName("PARENT").SetAsInteger(0);
  t.FieldByName("LINE").SetAsInteger(2);
  EXPECT_THROW(t.Post(), ETableError);
  // The refused record is still being inserted, so it has to be dropped explicitly.
  t.Cancel();
}

TEST(LevelTables, AttribTableHasTheFormatFieldsAndItsPrimaryIndex) {
  TempDir dir;
  ASSERT_TRUE(CreateAttribTable(dir.Path(), "ATTRIB.DB"));
  TTable t(dir.Path(), "ATTRIB.DB");
  auto ix = t.IndexDefs();
  ASSERT_EQ(ix.size(), 1u);
  EXPECT_EQ(ix[0].Fields, "INDEX");
  EXPECT_TRUE(ix[0].Options & ixPrimary);
  t.SetIndexFieldNames("INDEX");
  t.Open();
  const char* names[] = {"INDEX",      "TEXTCOLOR",  "BACKCOLOR",   "BACKSTYLE",  "STYLECOLOR", "FONTNAME",
                         "FONTSIZE",   "FONTSTYLE",  "JUSTIFICATE", "FORMAT",     "INDENT",     "BITINFO",
                         "LEFTTYPE",   "TOPTYPE",    "RIGHTTYPE",   "BOTTOMTYPE", "LEFTCOLOR",  "TOPCOLOR",
                         "RIGHTCOLOR", "BOTTOMCOLOR", "EXT01SMALL", "EXT02SMALL", "EXT01LONG",  "EXT02LONG"};
  // Runs parallel to names: true at a position means SmallInt there, false means Integer. A field
  // added or moved must change both arrays.
  const bool small[] = {false, false, false, true,  false, false, true, true,  true, false, true,  false,
                        true,  true,  true,  true,  false, false, false, false, true, true,  false, false};
  ASSERT_EQ(t.FieldCount(), 24);
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(t.Fields(i).FieldName(), names[i]);
    EXPECT_EQ(t.Fields(i).DataType(), small[i] ? TFieldType::SmallInt : TFieldType::Integer) << names[i];
    EXPECT_EQ(t.Fields(i).Required(), i == 0) << names[i];
  }
  // Rows come in INDEX order; a row with only its INDEX reads 0 elsewhere.
  for (int index : {5, 0}) {
    t.Insert();
    t.FieldByName("INDEX").SetAsInteger(index);
    t.Post();
  }
  t.First();
  EXPECT_EQ(t.FieldByName("INDEX").AsInteger(), 0);
  EXPECT_EQ(t.FieldByName("TEXTCOLOR").AsInteger(), 0);
  t.Next();
  EXPECT_EQ(t.FieldByName("INDEX").AsInteger(), 5);
  ASSERT_TRUE(t.Locate("INDEX", {0}));
  // INDEX 5 is already stored, and the primary index refuses a second row with the same key.
  t.Insert();
  t.FieldByName("INDEX").SetAsInteger(5);
  EXPECT_THROW(t.Post(), ETableError);
  t.Cancel();
}

TEST(LevelTables, FailuresGiveFalseAndLeaveNoTable) {
  TempDir dir;
  std::string why;
  EXPECT_FALSE(CreateSheetTable(dir / "missing-folder", "MITDATA.DB", &why));
  EXPECT_FALSE(why.empty());
  // The error text is optional; this call leaves it out and must still fail by its return value.
  EXPECT_FALSE(CreateAttribTable(dir / "missing-folder", "ATTRIB.DB"));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing-folder"));
  // A table that is open stays as it is.
  ASSERT_TRUE(CreateAttribTable(dir.Path(), "ATTRIB.DB"));
  TTable open(dir.Path(), "ATTRIB.DB");
  open.Open();
  open.Insert();
  open.FieldByName("INDEX").SetAsInteger(0);
  open.Post();
  EXPECT_FALSE(CreateAttribTable(dir.Path(), "ATTRIB.DB"));
  // The refused call must not have emptied the table under its open user: the one row posted above
  // is still counted.
  EXPECT_EQ(open.RecordCount(), 1);
  open.Close();
  // A closed one is created anew.
  ASSERT_TRUE(CreateAttribTable(dir.Path(), "ATTRIB.DB"));
  // The same TTable object is opened again and finds no rows, so the second creation replaced the
  // stored table instead of keeping its row.
  open.Open();
  EXPECT_TRUE(open.IsEmpty());
}

// The record rules of our writes stop a checking build (every build but a release) where one is
// broken; a record that keeps them passes.
TEST(LevelTables, RecordRulesOfOurWritesAreChecked) {
  if (!kChecks) GTEST_SKIP() << "a release build checks nothing";
  TempDir dir;
  ASSERT_TRUE(CreateSheetTable(dir.Path(), "MITDATA.DB"));
  TTable t(dir.Path(), "MITDATA.DB");
  t.Open();
  // Stores ID 5 as an ordinary row under the root and ID 9 as the ID mark. ID 7 is left out on
  // purpose, for the case of an owner that is not stored.
  areatext::AddRow(t, {5, 0, 1, 2});
  areatext::AddRow(t, {9, kIDMarkParent, kIDMarkLine, 0});
  // The flag cases turn on the low byte. In 0x1304 it is 0x04, which equals type 4, and the bits
  // above it are free for flags. Type 0x104 does not fit in one byte, so it is stopped although
  // the flags hold the same value.
  struct Case {
    const char* what;
    std::function<void()> write;
    bool stops;
  } cases[] = {
      {"a row", [] { CheckLevelRecord(0, 1); }, false},
      {"a settings record", [] { CheckLevelRecord(5, kSettingsLine); }, false},
      {"a row under the ID mark's parent", [] { CheckLevelRecord(kIDMarkParent, 1); }, true},
      {"a row at line 0", [] { CheckLevelRecord(5, 0); }, true},
      {"flags above the type", [] { CheckRowAttr(0x1304, 4); }, false},
      {"a type past its byte", [] { CheckRowAttr(0x104, 0x104); }, true},
      {"the root level's owner", [&] { CheckLevelOwner(t, 0); }, false},
      {"a stored owner", [&] { CheckLevelOwner(t, 5); }, false},
      {"an owner not stored", [&] { CheckLevelOwner(t, 7); }, true},
      {"the ID mark as owner", [&] { CheckLevelOwner(t, 9); }, true},
  };
  // The fast style forks and runs the statement straight away in the child, where the open table
  // and the lambdas that capture it are still in place.
  GTEST_FLAG_SET(death_test_style, "fast");
  for (const Case& c : cases) {
    // A case that must pass runs in the test process itself, so a check that fired by mistake
    // would end the whole run. The pattern for the others expects this file's name, meaning the
    // report points at the caller of the check.
    if (c.stops)
      EXPECT_DEATH(c.write(), "LevelTablesTest.cpp:[0-9]+: check failed") << c.what;
    else
      c.write();
  }
}
