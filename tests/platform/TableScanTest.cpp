// Scans: chosen fields of every record in index order, read as the cursor's fields read them.
#include <gtest/gtest.h>

#include "platform/Table.h"
#include "platform/TableChanges.h"
#include "support/TableSample.h"
#include "support/TestSupport.h"

using namespace vela;
using namespace tablesample;

namespace {

// One record copied out of a scan. The defaulted comparison lets a test check a whole scan, order
// included, with one EXPECT_EQ of two vectors.
struct TScanned {
  int Id, Line;
  std::string Code, Blob;
  int Percent;
  bool operator==(const TScanned&) const = default;
};

// Runs a scan over the given index and collects its rows; an empty index name gives ID order. The
// numbers passed to the row are places in the list given to Scan, so 0 is ID and 4 is PERCENT,
// whatever their places in the table. The lower-case "id" shows that field names match without
// regard to case.
std::vector<TScanned> ScanAll(TTable& t, const std::string& index) {
  std::vector<TScanned> got;
  t.Scan(index, {"id", "LINE", "CODE", "0", "PERCENT"}, [&](const TScanRow& r) {
    // The two strings start empty and are filled by ReadString, which writes into the caller's
    // string.
    TScanned s{r.AsInteger(0), r.AsInteger(1), {}, {}, r.AsInteger(4)};
    r.ReadString(2, s.Code);
    r.ReadString(3, s.Blob);
    got.push_back(std::move(s));
  });
  return got;
}

TEST(TableScanTest, ReadsTheChosenFieldsInIndexOrderAndLeavesTheCursor) {
  testsupport::TempDir dir;
  CreateSample(dir.Path());
  TTable t(dir.Path(), "T.DB");
  t.Open();
  Add(t, 3, 1, 2, "c");
  Add(t, 1, 1, 5);
  Add(t, 2, 0, 9, "b");
  t.Locate("ID", {2});
  t.Edit();
  t.FieldByName("PERCENT").SetAsFloat(-2.75);
  t.FieldByName("0").SetAsString("blob");
  t.Post();
  t.Locate("ID", {3});
  t.Edit();
  t.FieldByName("CODE").SetAsString("open");  // not posted: the scan reads the file
  // PERCENT was stored as -2.75 and AsInteger cuts it towards zero, giving -2. Record 3 still has
  // "c", because "open" sits only in the cursor's edit.
  const std::vector<TScanned> byId{{1, 5, "", "", 0}, {2, 9, "b", "blob", -2}, {3, 2, "c", "", 0}};
  EXPECT_EQ(ScanAll(t, ""), byId);
  // I_PLINE orders by PARENT, then LINE: record 2 (0, 9), record 3 (1, 2), record 1 (1, 5).
  const std::vector<TScanned> byPline{byId[1], byId[2], byId[0]};
  EXPECT_EQ(ScanAll(t, "I_PLINE"), byPline);
  // The scans must neither post nor cancel the pending edit; the Post below then still lands on
  // record 3.
  EXPECT_EQ(t.State(), TDataSetState::Edit);
  EXPECT_EQ(t.FieldByName("CODE").AsString(), "open");
  t.Post();
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 3);
  // A scan inside a scan runs a statement of its own.
  int inner = 0;
  t.Scan("", {"ID"}, [&](const TScanRow&) { t.Scan("", {"ID"}, [&](const TScanRow&) { ++inner; }); });
  // Three records outside times three inside. A shared statement would lose the outer scan's
  // place.
  EXPECT_EQ(inner, 9);
}

// Values of every storage class in fields of every type (as another program may leave them):
// a scan reads each as the cursor's field does.
TEST(TableScanTest, EveryStoredValueReadsAsTheCursorReadsIt) {
  testsupport::TempDir dir;
  CreateSample(dir.Path());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "T.DB").c_str(), &db), SQLITE_OK);
  // Written by SQL to get values that do not fit their fields. SQLite may convert some of them by
  // column affinity on the way in, so the test compares two readers instead of listing what each
  // value should be.
  ASSERT_EQ(sqlite3_exec(db,
                         "INSERT INTO data(ID,PARENT,LINE,CODE,COUNT,PERCENT,\"0\") VALUES"
                         "(1,0,1,NULL,NULL,NULL,NULL),"
                         "(2,0,2,'12x',5000000000,2.5,x'00ff41'),"
                         "(3,0,3,7,'abc',' 8.5',3.25),"
                         "(4,0,4,x'4142',-2.75,x'39',''),"
                         "(5,0,5,'',-5000000000,'-3','7 ')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  TTable t(dir.Path(), "T.DB");
  t.Open();
  const std::vector<std::string> fields{"CODE", "COUNT", "PERCENT", "0"};
  // The result of each way to read one value. View is a copy, so that it does not depend on the
  // row once the scan has moved on.
  struct TRead {
    int Integer;
    double Float;
    std::string String;
    bool Bytes;
    std::string View;
    bool operator==(const TRead&) const = default;
  };
  std::vector<TRead> scanned, cursor;
  t.Scan("", fields, [&](const TScanRow& r) {
    // Both loops go record by record and through fields in the same order, so value f of record n
    // (from 0) is at 4 * n + f in both vectors.
    for (int f = 0; f < static_cast<int>(fields.size()); ++f) {
      TRead read{r.AsInteger(f), r.AsFloat(f), {}, false, {}};
      r.ReadString(f, read.String);
      std::string_view bytes;
      read.Bytes = r.BytesView(f, bytes);
      read.View = bytes;
      scanned.push_back(std::move(read));
    }
  });
  for (t.First(); !t.Eof(); t.Next())
    for (const std::string& name : fields) {
      const TField& field = t.FieldByName(name);
      std::string_view bytes;
      const bool isBytes = field.BytesView(bytes);
      cursor.push_back({field.AsInteger(), field.AsFloat(), field.AsString(), isBytes, std::string(bytes)});
    }
  // Five records times four fields.
  ASSERT_EQ(scanned.size(), 20u);
  // For i = 5 the message names record 5 / 4 + 1 = 2 and field 5 % 4 = 1, COUNT.
  for (std::size_t i = 0; i < scanned.size(); ++i) EXPECT_EQ(scanned[i], cursor[i]) << "record " << i / 4 + 1 << " field " << fields[i % 4];
  EXPECT_EQ(scanned[5].Integer, 2147483647);  // COUNT of record 2: beyond an int, held at its limit
  // ReadInteger tells a stored integer within an int from all that AsInteger converts.
  std::vector<bool> exact;
  t.Scan("", {"LINE", "COUNT"}, [&](const TScanRow& r) {
    for (int f = 0; f < 2; ++f) {
      int v = 0;
      exact.push_back(r.ReadInteger(f, v));
      // ReadInteger fills v even when it returns false, with the same converted value as
      // AsInteger.
      EXPECT_EQ(v, r.AsInteger(f));
    }
  });
  // Pairs of LINE and COUNT. LINE holds small integers throughout; COUNT holds in turn NULL,
  // 5000000000, 'abc', -2.75 and -5000000000, none of them an integer that fits an int.
  EXPECT_EQ(exact, (std::vector<bool>{true, false, true, false, true, false, true, false, true, false}));
}

TEST(TableScanTest, UnknownFieldsAndIndexesAreErrorsAsForTheCursor) {
  testsupport::TempDir dir;
  CreateSample(dir.Path());
  TTable t(dir.Path(), "T.DB");
  t.Open();
  Add(t, 1, 0, 1);
  // With one record in the table, a scan that started in spite of the error would reach this FAIL.
  auto none = [](const TScanRow&) { FAIL(); };
  EXPECT_THROW(t.Scan("", {"ID", "NOPE"}, none), ETableError);
  EXPECT_THROW(t.Scan("I_NONE", {"ID"}, none), ETableError);
  t.Close();
  EXPECT_THROW(t.Scan("", {"ID"}, none), ETableError);
}

// The key {7} gives only PARENT, the first field of I_PLINE, so it covers each record with that
// parent, in LINE order: 3, then 1. A walk with FindKey and Next supplies the expected records and
// bookmarks.
TEST(TableScanTest, ScanKeyReadsTheRecordsAKeyWalkReadsWithTheirPlaces) {
  testsupport::TempDir dir;
  CreateSample(dir.Path());
  TTable t(dir.Path(), "T.DB");
  t.SetIndexName("I_PLINE");
  t.Open();
  Add(t, 1, 7, 2, "b");
  Add(t, 2, 5, 1);
  Add(t, 3, 7, 1, "a");
  Add(t, 4, 8, 1);
  std::vector<int> walked;
  std::vector<TBookmark> places;
  // The value check is what ends the walk: Next simply goes on to record 4, whose PARENT is 8.
  for (bool found = t.FindKey({7}); found && !t.Eof() && t.FieldByName("PARENT").AsInteger() == 7; t.Next()) {
    walked.push_back(t.FieldByName("ID").AsInteger());
    places.push_back(t.GetBookmark());
  }
  // Puts the cursor on a record outside the scanned key, so that a scan that moved it would show
  // below.
  t.FindKey({8});
  std::vector<int> scanned;
  std::vector<std::string> codes;
  // With no field list ScanKey numbers the fields by their places in the table, hence Index().
  const int id = t.FieldByName("ID").Index(), code = t.FieldByName("CODE").Index();
  t.ScanKey({7}, [&](const TScanRow& r) {
    scanned.push_back(r.AsInteger(id));
    std::string_view bytes;
    codes.emplace_back(r.BytesView(code, bytes) ? bytes : "-");
    // The ID was pushed just above, so size() - 1 is this row's place in the walk.
    EXPECT_EQ(r.Bookmark().RecordId, places[scanned.size() - 1].RecordId);
  });
  EXPECT_EQ(scanned, walked);
  EXPECT_EQ(codes, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 4);  // the cursor stays
  t.ScanKey({6}, [](const TScanRow&) { FAIL(); });
  // The fields given alone, by their place in the list, in any order.
  std::vector<std::string> read;
  // With a list the numbers are places in that list: 0 is CODE, 1 is LINE, 2 is ID. The bookmark
  // is there without being asked for.
  t.ScanKey({7}, {code, t.FieldByName("LINE").Index(), id}, [&](const TScanRow& r) {
    std::string text;
    r.ReadString(0, text);
    read.push_back(text + "/" + std::to_string(r.AsInteger(1)) + "/" + std::to_string(r.AsInteger(2)));
    EXPECT_EQ(r.Bookmark().RecordId, places[read.size() - 1].RecordId);
  });
  EXPECT_EQ(read, (std::vector<std::string>{"a/1/3", "b/2/1"}));
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 4);
  // A place beyond the table's fields is an error, thrown before a row is handed over.
  EXPECT_THROW(t.ScanKey({7}, {id, 999}, [](const TScanRow&) { FAIL(); }), ETableError);
}

// A key of another index than the cursor's: its records in that index's order, the cursor kept.
TEST(TableScanTest, ScanIndexKeyReadsOneKeyOfAnotherIndex) {
  testsupport::TempDir dir;
  CreateSample(dir.Path());
  TTable t(dir.Path(), "T.DB");
  t.Open();  // in ID order
  Add(t, 1, 7, 2, "b");
  Add(t, 2, 5, 1, "a");
  Add(t, 3, 7, 1, "b");
  Add(t, 4, 8, 1);
  // Record 2 has CODE "a", so the cursor stands outside the key scanned next.
  t.Locate("ID", {2});
  const int id = t.FieldByName("ID").Index(), parent = t.FieldByName("PARENT").Index();
  std::vector<std::pair<int, int>> got;
  t.ScanIndexKey("CODE", {"b"}, {id, parent}, [&](const TScanRow& r) { got.emplace_back(r.AsInteger(0), r.AsInteger(1)); });
  // Records 1 and 3 share the key "b" and come in ID order.
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{1, 7}, {3, 7}}));
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 2);
  t.ScanIndexKey("CODE", {"z"}, {id}, [](const TScanRow&) { FAIL(); });
  // LINE is a field of the table, but that is not enough: it names no index to scan here.
  EXPECT_THROW(t.ScanIndexKey("LINE", {1}, {id}, [](const TScanRow&) { FAIL(); }), ETableError);
}

TEST(TableScanTest, APostOfTheValuesARecordHoldsWritesNothing) {
  testsupport::TempDir dir;
  CreateSample(dir.Path());
  TTable t(dir.Path(), "T.DB");
  t.Open();
  Add(t, 1, 0, 1, "a");
  // Taken after Add, so only the posts that follow count as changes.
  const TChangeMark mark = ChangeMark(t);
  t.Edit();
  t.FieldByName("CODE").SetAsString("a");
  t.FieldByName("LINE").SetAsInteger(1);
  t.FieldByName("0").SetAsString("");  // an empty blob is stored as none
  t.Post();
  EXPECT_FALSE(FileChangedSince(t, mark));
  t.Edit();
  t.FieldByName("CODE").SetAsString("b");
  t.Post();
  // Shows that the mark does notice a real change; otherwise the check above would prove nothing.
  EXPECT_TRUE(FileChangedSince(t, mark));
  t.Refresh();
  EXPECT_EQ(t.FieldByName("CODE").AsString(), "b");
}

}  // namespace
