// The cell-format pool on its table ATTRIB.DB.
#include "data/LevelTables.h"
#include "foundation/GridCtrl.h"
#include "platform/Table.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

using testsupport::TempDir;
using vela::TFieldType;
using vela::TTable;

namespace {

TAttribRecord WithBack(TColor c) {
  TAttribRecord r = InitAttribRecord();
  r.BackColor = c;
  return r;
}

// INDEX -> BACKCOLOR of every row, read through a cursor of its own.
std::map<int, int> Rows(const std::filesystem::path& folder) {
  TTable t(folder, "ATTRIB.DB");
  t.Open();
  std::map<int, int> rows;
  for (t.First(); !t.Eof(); t.Next()) rows[t.FieldByName("INDEX").AsInteger()] = t.FieldByName("BACKCOLOR").AsInteger();
  return rows;
}

void InsertRow(TTable& t, int index, int back) {
  t.Insert();
  t.FieldByName("INDEX").SetAsInteger(index);
  if (t.FindField("BACKCOLOR")) t.FieldByName("BACKCOLOR").SetAsInteger(back);
  t.Post();
}

struct Doc {
  TempDir dir;
  TTable table;
  TGridCtrl grid;
  explicit Doc(bool create = true) {
    if (create) {
      EXPECT_TRUE(CreateAttribTable(dir.Path(), "ATTRIB.DB"));
    }
    table.SetDatabaseName(dir.Path());
    table.SetTableName("ATTRIB.DB");
    table.SetIndexFieldNames("INDEX");
  }
  void Open() {
    table.Open();
    grid.SetAttribTable(&table);
  }
};

}  // namespace

TEST(AttribTable, AnEmptyTableGetsTheDefaultStyle) {
  Doc d;
  d.Open();
  EXPECT_TRUE(d.grid.LoadAll(true));
  EXPECT_EQ(d.grid.Pool().GetCount(), 1);
  EXPECT_EQ(Rows(d.dir.Path()), (std::map<int, int>{{0, 0xFFFFFF}}));
  // The row holds every field of the style and zeros in the spare fields.
  TTable t(d.dir.Path(), "ATTRIB.DB");
  t.Open();
  EXPECT_EQ(t.FieldByName("STYLECOLOR").AsInteger(), 0xC0C0C0);
  EXPECT_EQ(t.FieldByName("FONTSIZE").AsInteger(), 10);
  EXPECT_EQ(t.FieldByName("JUSTIFICATE").AsInteger(), 0x20);
  EXPECT_EQ(t.FieldByName("EXT02LONG").AsInteger(), 0);
  EXPECT_FALSE(t.FieldByName("EXT01SMALL").IsNull());

  // Without write-back the table stays empty.
  Doc e;
  e.Open();
  e.grid.LoadAttribTable(false);
  EXPECT_EQ(e.grid.Pool().GetCount(), 1);
  EXPECT_TRUE(Rows(e.dir.Path()).empty());
}

TEST(AttribTable, RowsLoadIntoTheirSlotsAndNewFormatsGoToTheTableAtOnce) {
  Doc d;
  d.Open();
  InsertRow(d.table, 0, 0xFFFFFF);
  InsertRow(d.table, 5, 0x0000FF);
  EXPECT_TRUE(d.grid.LoadAll(true));
  EXPECT_EQ(d.grid.Pool().GetCount(), 6);
  EXPECT_EQ(d.grid.GetAttrib(3), InitAttribRecord());
  EXPECT_EQ(d.grid.GetBackground(5).Color, 0x0000FFu);

  EXPECT_EQ(d.grid.AddAttrib(WithBack(0x00FF00)), 1);
  EXPECT_EQ(Rows(d.dir.Path()), (std::map<int, int>{{0, 0xFFFFFF}, {1, 0x00FF00}, {5, 0x0000FF}}));
  // A change that ends in a format already present costs no row.
  int index = 0;
  TAttribMask mask = InitAttribMask();
  mask.BackColor = 1;
  EXPECT_TRUE(d.grid.ChangeAttrib(index, WithBack(0x0000FF), mask));
  EXPECT_EQ(index, 5);
  EXPECT_EQ(Rows(d.dir.Path()).size(), 3u);

  // A fresh load reads back every field as written.
  TAttribRecord full = InitAttribRecord();
  full.TextColor = 0x123456;
  full.Indent = 40000;  // stored in a SmallInt field
  full.FontIndex = 65535;
  full.BitInfo = biAllFlags;
  full.BottomLine = 138;
  full.BottomColor = 0xFFFFFF;
  const int fi = d.grid.AddAttrib(full);
  TGridCtrl again;
  again.SetAttribTable(&d.table);
  again.LoadAttribTable(false);
  EXPECT_EQ(again.GetAttrib(fi), full);
}

TEST(AttribTable, SaveAllWritesEverySlotAndDeletesRowsOfHoles) {
  Doc d;
  d.Open();
  EXPECT_TRUE(d.grid.LoadAll(true));
  d.grid.AddAttrib(WithBack(1));
  d.grid.AddAttrib(WithBack(2));
  InsertRow(d.table, 40, 7);  // beyond the pool: left alone
  d.grid.Pool().PutItem(1, nullptr);
  d.grid.Pool().PutItem(2, WithBack(3));
  ASSERT_TRUE(d.grid.SaveAttribTable(-1));
  EXPECT_EQ(Rows(d.dir.Path()), (std::map<int, int>{{0, 0xFFFFFF}, {2, 3}, {40, 7}}));
}

TEST(AttribTable, IndexesOutOfBoundAreIgnoredAndNeverTouched) {
  Doc d;
  d.Open();
  InsertRow(d.table, 0, 0xFFFFFF);
  InsertRow(d.table, -3, 1);
  InsertRow(d.table, TAttribList::kMaxSlots, 2);
  InsertRow(d.table, 2000000000, 3);
  EXPECT_TRUE(d.grid.LoadAll(true));
  EXPECT_EQ(d.grid.Pool().GetCount(), 1);
  d.grid.AddAttrib(WithBack(4));
  ASSERT_TRUE(d.grid.SaveAttribTable(-1));
  EXPECT_EQ(Rows(d.dir.Path()),
            (std::map<int, int>{{-3, 1}, {0, 0xFFFFFF}, {1, 4}, {TAttribList::kMaxSlots, 2}, {2000000000, 3}}));
}

TEST(AttribTable, RowsThatCannotBeReadAreNeverOverwritten) {
  // A table whose rows cannot be read as formats (it lacks most fields).
  Doc d(false);
  d.table.AddFieldDef("INDEX", TFieldType::Integer, 0, true);
  d.table.AddFieldDef("BACKCOLOR", TFieldType::Integer);
  d.table.CreateTable();
  d.table.AddIndex("", "INDEX", vela::ixPrimary | vela::ixUnique);
  d.Open();
  InsertRow(d.table, 0, 10);
  InsertRow(d.table, 1, 11);
  InsertRow(d.table, 3, 13);
  std::vector<std::string> errors;
  d.grid.OnWriteError = [&](TGridCtrl&, const std::string& message) { errors.push_back(message); };
  EXPECT_TRUE(d.grid.LoadAll(true));
  for (int i : {0, 1, 3}) EXPECT_TRUE(d.grid.Pool().IsReserved(i)) << i;
  EXPECT_TRUE(d.grid.Pool().IsHole(2));
  EXPECT_EQ(d.grid.GetAttrib(0), InitAttribRecord());
  // A new format takes the free slot; this table cannot hold it, which is reported, and it
  // stays in memory.
  EXPECT_EQ(d.grid.AddAttrib(WithBack(5)), 2);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(d.grid.GetBackground(2).Color, 5u);
  EXPECT_FALSE(d.grid.SaveAttribTable(-1));
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_EQ(Rows(d.dir.Path()), (std::map<int, int>{{0, 10}, {1, 11}, {3, 13}}));
}

TEST(AttribTable, ANewFormatKeepsOffARowThePoolDoesNotKnow) {
  Doc d;
  d.Open();
  InsertRow(d.table, 0, 0xFFFFFF);
  InsertRow(d.table, 2, 2);
  EXPECT_TRUE(d.grid.LoadAll(true));
  ASSERT_TRUE(d.grid.Pool().IsHole(1));
  // A row appears at the hole behind the pool's back (as after a broken-off read).
  TTable other(d.dir.Path(), "ATTRIB.DB");
  other.Open();
  InsertRow(other, 1, 77);
  InsertRow(other, 3, 78);
  EXPECT_EQ(d.grid.AddAttrib(WithBack(9)), 4);
  EXPECT_TRUE(d.grid.Pool().IsReserved(1));
  EXPECT_TRUE(d.grid.Pool().IsReserved(3));
  ASSERT_TRUE(d.grid.SaveAttribTable(-1));
  EXPECT_EQ(Rows(d.dir.Path()), (std::map<int, int>{{0, 0xFFFFFF}, {1, 77}, {2, 2}, {3, 78}, {4, 9}}));
}

TEST(AttribTable, AClosedTableLeavesThePoolInMemory) {
  Doc d;
  d.grid.SetAttribTable(&d.table);  // not open
  EXPECT_TRUE(d.grid.LoadAll(true));
  EXPECT_EQ(d.grid.AddAttrib(WithBack(1)), 1);
  EXPECT_TRUE(d.grid.SaveAttribTable(-1));
  d.table.Open();
  EXPECT_TRUE(Rows(d.dir.Path()).empty());
}

TEST(AttribTable, ADocumentReloadsAsItWasLeft) {
  Doc d;
  d.Open();
  ASSERT_TRUE(d.grid.LoadAll(true));
  TAttribRecord r = InitAttribRecord();
  r.FontIndex = static_cast<std::uint16_t>(d.grid.FontIndexOf("Arial", true));
  r.FormatIndex = static_cast<std::uint16_t>(d.grid.FormatIndexOf("0.000", true));
  const int index = d.grid.AddAttrib(r);
  d.grid.Rates().AddRate(-1, "r", 1.5);
  ASSERT_TRUE(d.grid.SaveRates());

  TGridCtrl again;
  again.SetAttribTable(&d.table);
  ASSERT_TRUE(again.LoadAll(true));
  EXPECT_TRUE(again.LoadRates());
  EXPECT_EQ(again.GetFontName(index), "Arial");
  EXPECT_EQ(again.GetFormatText(index), "0.000");
  EXPECT_EQ(again.GetRateValue(again.FindRateId("r")), 1.5);
  EXPECT_EQ(again.Pool().GetCount(), d.grid.Pool().GetCount());
}

TEST(AttribTable, RowsWithoutASlotOfTheirOwnAreNotLoaded) {
  // A table from elsewhere: INDEX optional and not unique.
  Doc d(false);
  d.table.AddFieldDef("INDEX", TFieldType::Integer);
  for (const char* f : {"TEXTCOLOR", "BACKCOLOR", "BACKSTYLE", "STYLECOLOR", "FONTNAME", "FONTSIZE", "FONTSTYLE",
                        "JUSTIFICATE", "FORMAT", "INDENT", "BITINFO", "LEFTTYPE", "TOPTYPE", "RIGHTTYPE", "BOTTOMTYPE",
                        "LEFTCOLOR", "TOPCOLOR", "RIGHTCOLOR", "BOTTOMCOLOR", "EXT01SMALL", "EXT02SMALL", "EXT01LONG",
                        "EXT02LONG"})
    d.table.AddFieldDef(f, TFieldType::Integer);
  d.table.CreateTable();
  d.table.AddIndex("", "INDEX");
  d.Open();
  InsertRow(d.table, 0, 100);
  d.table.Insert();  // no INDEX
  d.table.FieldByName("BACKCOLOR").SetAsInteger(101);
  d.table.Post();
  InsertRow(d.table, 1, 102);
  InsertRow(d.table, 1, 103);
  d.grid.LoadAttribTable(true);
  EXPECT_EQ(d.grid.GetBackground(0).Color, 100u);
  EXPECT_TRUE(d.grid.Pool().IsReserved(1));
  EXPECT_EQ(d.grid.AddAttrib(WithBack(104)), 2);
}

TEST(AttribTable, AReadThatBreaksOffKeepsWhatItReadAndWritesOverNoRow) {
  Doc d;
  d.Open();
  {
    vela::TTableTransaction transaction(d.table);
    for (int i = 0; i < 3000; ++i) InsertRow(d.table, i, i);
    transaction.Commit();
  }
  // Damage the back part of the file and bump SQLite's change counter (header offset 24) so
  // that the open connection reads the pages again: the walk then fails part of the way.
  const auto path = d.dir / "ATTRIB.DB";
  const auto size = std::filesystem::file_size(path);
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(27);
    const char counter = static_cast<char>(f.get() + 1);
    f.seekp(27);
    f.put(counter);
    f.seekp(static_cast<std::streamoff>(size * 6 / 10));
    const std::string junk(size - size * 6 / 10, '\xAB');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  d.grid.OnWriteError = [](TGridCtrl&, const std::string&) {};
  d.grid.LoadAttribTable(true);
  const int read = d.grid.Pool().GetCount();
  ASSERT_GT(read, 1);
  ASSERT_LT(read, 3000);
  for (int i = 0; i < read; ++i) ASSERT_EQ(d.grid.GetBackground(i).Color, static_cast<TColor>(i)) << i;
  // A new format goes past every row it finds; the rows it cannot tell about stay untouched.
  const int index = d.grid.AddAttrib(WithBack(0x424242));
  EXPECT_GE(index, read);
  for (int i = read; i < index; ++i) EXPECT_TRUE(d.grid.Pool().IsReserved(i)) << i;
}
