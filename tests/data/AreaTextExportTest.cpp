// The writer of the area text: fixed fields, shifts, modes, row options and the two orders,
// and the round trip of a sample document through export and import.
#include "AreaTextSupport.h"
#include "data/DBSheet.h"
#include "foundation/WorkFolderNames.h"

using namespace areatext;
using testsupport::SJ;
using testsupport::TempDir;

namespace {

// Gives each test an empty area table, column definitions and a separate folder for the export's
// temporary file. Tests add rows in any state they need and compare the exported bytes.
class AreaTextExportTest : public ::testing::Test {
 protected:
  // Column 1 is left undefined on purpose. It gets no field in the text, so a quantity in column 2
  // follows directly after the name field.
  AreaTextExportTest() {
    defs.Defines().SetRecord(0, Def(ckText, "name"));
    defs.Defines().SetRecord(2, Def(ckNumber, "qty"));
  }

  // Returns the bytes of the temporary file, so line ends and quotes are compared as written. On
  // failure the writer's reason is shown with the check.
  std::string Export(TExportOptions o) {
    std::string why;
    EXPECT_TRUE(WriteExportFile(root.Path(), mit.table, defs, nullptr, o, nullptr, &why)) << why;
    return testsupport::ReadFile(ExportTempPath(root.Path()));
  }
  static TExportOptions Tree(int target = 1) {
    TExportOptions o;
    o.Target = target;
    o.LevelOrder = 0;
    return o;
  }

  // The folder must stand before the table: members are built in this order and destroyed in
  // reverse, so the table goes before its folder does.
  TempDir dir, root;
  TLevelTable mit{dir.Path(), kAreaFiles[arMit].Table};
  TSheetCtrl defs;
};

}  // namespace

// The third number of a row is its position, and Shift counts the positions left free before it:
// after 2 comes 5, so 5 - 2 - 1 = 2. Attr is written with its flag bits, 11 + 0x100 = 267 and 2 +
// 0x1000 = 4098. The row at position -9 is not written, and a line ends after its last value.
TEST_F(AreaTextExportTest, FixedFieldsShiftsAndTheCutAfterTheLastValue) {
  AddRow(mit.table, {1, 0, 1, 2, {{0, 3, "a"}}});
  AddRow(mit.table, {2, 0, 2, 11 + 0x100, {{2, 2, "5"}}, 1.5});
  AddRow(mit.table, {3, 0, 5, 2 + 0x1000, {{0, 3, "b"}}});
  AddRow(mit.table, {4, 0, 6, 2});
  AddRow(mit.table, {5, 0, 7, 9});  // a rate row without a factor
  AddRow(mit.table, {6, 0, -9, 0});
  EXPECT_EQ(Export(Tree()),
            "1,2,,,1,,,\"a\"\r\n"
            "1,267,1.5,,1,,,,5\r\n"
            "1,4098,,2,1,,,\"b\"\r\n"
            "1,2,,,1,,,\r\n"
            "1,9,,,1,,,\r\n");
}

TEST_F(AreaTextExportTest, ModeTellsTheAreaAndTheOrder) {
  AddRow(mit.table, {1, 0, 1, 2, {{0, 3, "a"}}});
  // Mode is the target, and level order turns its sign: target 2 gives 2 in tree order and -2 in
  // level order.
  TExportOptions o = Tree(2);
  EXPECT_EQ(Export(o), "1,2,,,2,,,\"a\"\r\n");
  o.LevelOrder = 1;
  EXPECT_EQ(Export(o), "1,2,,,-2,,,\"a\"\r\n");
  o.WriteHeader = 1;
  o.TabSeparated = 1;
  EXPECT_EQ(Export(o), "\"Level\"\t\"Attr\"\t\"Link\"\t\"Shift\"\t\"Mode\"\t\"Ext1\"\t\"Ext2\"\t\"name\"\t\"qty\"\r\n"
                       "1\t2\t\t\t-2\t\t\t\"a\"\r\n");
}

// Tree order writes a row's children directly after it, so a21 comes before b. Level order
// finishes one level before the next, so b comes before a1. The row marked -1 at its end is left
// out of both.
TEST_F(AreaTextExportTest, TreeOrderAndLevelOrder) {
  AddRow(mit.table, {1, 0, 1, 4, {{0, 3, "a"}}});
  AddRow(mit.table, {2, 1, 1, 2, {{0, 3, "a1"}}});
  AddRow(mit.table, {3, 1, 2, 4, {{0, 3, "a2"}}});
  AddRow(mit.table, {4, 3, 1, 2, {{0, 3, "a21"}}});
  AddRow(mit.table, {5, 0, 2, 2, {{0, 3, "b"}}});
  AddRow(mit.table, {6, 1, 3, 2, {{0, 3, "gone"}}, 0, -1});
  EXPECT_EQ(Export(Tree()),
            "1,4,,,1,,,\"a\"\r\n2,2,,,1,,,\"a1\"\r\n2,4,,,1,,,\"a2\"\r\n3,2,,,1,,,\"a21\"\r\n1,2,,,1,,,\"b\"\r\n");
  TExportOptions level = Tree();
  level.LevelOrder = 1;
  EXPECT_EQ(Export(level),
            "1,4,,,-1,,,\"a\"\r\n1,2,,,-1,,,\"b\"\r\n2,2,,,-1,,,\"a1\"\r\n2,4,,,-1,,,\"a2\"\r\n3,2,,,-1,,,\"a21\"\r\n");
  // The shown level (owner 1, level 2) and the levels below it.
  TExportOptions below = Tree(5);
  below.ParentID = 1;
  EXPECT_EQ(Export(below), "2,2,,,1,,,\"a1\"\r\n2,4,,,1,,,\"a2\"\r\n3,2,,,1,,,\"a21\"\r\n");
  TExportOptions shown = Tree(4);
  shown.ParentID = 1;
  shown.LevelOrder = 1;
  const std::string only = Export(shown);
  EXPECT_EQ(only, "2,2,,,-1,,,\"a1\"\r\n2,4,,,-1,,,\"a2\"\r\n");
  // ... which the import refuses.
  TImportOptions scan;
  scan.Format = kImportFormatArea;
  EXPECT_EQ(ScanImportFile(DecodeAreaText(only), scan, nullptr), -9);
}

// In tree order the skipped row still moves the last position on to 2, so c at 3 has no shift. In
// level order the last position stays at 1, and c gets 3 - 1 - 1 = 1. The flag 0x200 marks the
// non-added row, and the height of -600 the hidden one.
TEST_F(AreaTextExportTest, ASkippedNonAddedRowStillCountsInTreeOrderOnly) {
  AddRow(mit.table, {1, 0, 1, 2, {{0, 3, "a"}}});
  AddRow(mit.table, {2, 0, 2, 2 + 0x200, {{0, 3, "b"}}});
  AddRow(mit.table, {3, 0, 3, 2, {{0, 3, "c"}}});
  AddRow(mit.table, {4, 0, 4, 2, {{0, 3, "hidden"}}, 0, 0, -600});
  TExportOptions o = Tree();
  o.SkipNonAdded = 1;
  o.SkipHiddenRows = 1;
  EXPECT_EQ(Export(o), "1,2,,,1,,,\"a\"\r\n1,2,,,1,,,\"c\"\r\n");
  o.LevelOrder = 1;
  EXPECT_EQ(Export(o), "1,2,,,-1,,,\"a\"\r\n1,2,,1,-1,,,\"c\"\r\n");
}

TEST_F(AreaTextExportTest, RefusesATableThatCannotBeRead) {
  std::string why;
  mit.table.Close();
  EXPECT_FALSE(WriteExportFile(root.Path(), mit.table, defs, nullptr, Tree(), nullptr, &why));
  EXPECT_FALSE(why.empty());
  // A refused export must not leave a temporary file behind that a later copy could pick up.
  EXPECT_FALSE(std::filesystem::exists(ExportTempPath(root.Path())));
}

TEST_F(AreaTextExportTest, TheTemporaryFileIsCopiedOverTheChosenOne) {
  AddRow(mit.table, {1, 0, 1, 2, {{0, 3, "a"}}});
  Export(Tree());
  const auto chosen = dir / "OUT.CSV";
  testsupport::WriteFile(chosen, "old");
  // An existing file is replaced whole; nothing of "old" may remain.
  EXPECT_TRUE(CopyExportFile(root.Path(), chosen));
  EXPECT_EQ(testsupport::ReadFile(chosen), "1,2,,,1,,,\"a\"\r\n");
  // The copy does not create a missing folder but reports failure.
  EXPECT_FALSE(CopyExportFile(root.Path(), dir / "missing" / "OUT.CSV"));
}

// ---------------------------------------------------------------------------------------------
// Round trip: every area of a sample document exported, imported into a copy whose rows were
// all deleted, exported again: the same bytes, and the same values at every level.

namespace {

// Column 4 stays undefined, so it has no field in the text. The amount's formula multiplies
// columns 1 and 2 of the same row. The prefix gives each area its own name column.
void DefineArea(TSheetCtrl& defs, const std::string& prefix) {
  defs.Defines().SetRecord(0, Def(ckText, SJ(prefix + "名称")));
  defs.Defines().SetRecord(1, Def(ckNumber, SJ("数量")));
  defs.Defines().SetRecord(2, Def(ckNumber, SJ("単価")));
  defs.Defines().SetRecord(3, Def(ckSumNumber, SJ("金額"), "=B0*C0"));
  defs.Defines().SetRecord(5, Def(ckText, SJ("備考")));
}

// The cells as the level sheets store what was typed.
void FillSample(vela::TTable& mit, vela::TTable& tan, vela::TTable& syn) {
  // A cell is its column, kind, typed text and stored value. The price's stored value is rounded
  // to 0.000002, yet the amount is 1234 * 0.0000015 = 0.001851, so the typed text is the exact
  // one. The note holds a quote and a comma to test the quoting.
  AddRow(mit, {1, 0, 1, 2,
               {{0, 3, SJ("基礎工事")}, {1, 2, "1,234", "1234"}, {2, 2, "0.0000015", "0.000002"},
                {3, 6, ".", "0.001851"}, {5, 3, "a\"b,c"}}});
  AddRow(mit, {2, 0, 2, 4, {{0, 3, SJ("躯体工事")}}});
  // The leading apostrophe marks text that looks like a number. The 20 digits are cut to 15 in the
  // stored value and survive only in the typed text.
  AddRow(mit, {3, 2, 1, 2,
               {{0, 3, "'007"}, {1, 2, "12345678901234567890", "1.23456789012346E19"}, {5, 4, "TRUE", "TRUE"}}});
  AddRow(mit, {4, 2, 2, 4, {{0, 3, SJ("内部")}}});
  // The typed formula gives 0.5 * 4 = 2 in the price, and the column formula then gives 0.5 * 2 =
  // 1 in the amount.
  AddRow(mit, {5, 4, 1, 2 + 0x100,
               {{1, 2, "50%", "0.5"}, {2, 6, "=B0*4", "2"}, {3, 6, ".", "1"}, {5, 5, "2024/01/02", "2024/01/02"}}});
  AddRow(mit, {6, 4, 3, 2, {{0, 7, "=\"x\"&\"y\"", "xy"}, {1, 2, SJ("１２"), "12"}}});
  AddRow(mit, {7, 4, 4, 8});
  AddRow(mit, {8, 2, 4, 9 + 0x100, {{0, 3, SJ("掛率行")}}, 1.5});
  AddRow(mit, {9, 0, 3, 2 + 0x1000, {{0, 3, SJ("改ページ")}, {1, 2, "-12.50", "-12.5"}}});
  // The -1 marks a deleted row. It leaves a gap at position 4 that the shift of the next row has
  // to carry.
  AddRow(mit, {10, 0, 4, 2, {{0, 3, SJ("消えた")}}, 0, -1});
  AddRow(mit, {11, 0, 5, 12});
  AddRow(mit, {12, 0, 6, 2});
  AddRow(mit, {13, 0, -9, 0});
  AddRow(tan, {1, 0, 1, 2, {{0, 3, SJ("参照品")}, {1, 2, "10"}}});
  AddRow(tan, {2, 0, 2, 4, {{0, 3, SJ("群")}}});
  AddRow(tan, {3, 2, 1, 2, {{0, 3, SJ("子")}, {5, 3, "'1,234"}}});
  AddRow(syn, {1, 0, 1, 2, {{0, 3, SJ("拡張")}}});
}

struct TDocument {
  explicit TDocument(const std::filesystem::path& folder) {
    for (int a = 0; a < kAreaCount; ++a) tables.push_back(std::make_unique<TLevelTable>(folder, kAreaFiles[a].Table));
  }
  // The tables are held by pointer, so the returned reference stays valid as long as the document
  // lives.
  vela::TTable& Table(int area) { return tables[static_cast<std::size_t>(area)]->table; }
  std::vector<std::unique_ptr<TLevelTable>> tables;
};

std::string ExportArea(const std::filesystem::path& root, vela::TTable& t, const TSheetCtrl& defs, int area) {
  TExportOptions o;
  // Areas count from 0 and export targets from 1.
  o.Target = area + 1;
  o.LevelOrder = 0;
  // The import finds its columns by the names in the header, so the round trip cannot do without
  // it.
  o.WriteHeader = 1;
  o.DefaultPeriod = 1;
  std::string why;
  EXPECT_TRUE(WriteExportFile(root, t, defs, nullptr, o, nullptr, &why)) << why;
  return testsupport::ReadFile(ExportTempPath(root));
}

// Every level of an area as a level sheet shows it: row types and every cell's kind (a
// formula's result kind as the value's), value and text.
// A level sheet over an area's table with its six columns.
void SetUpLevelSheet(TDBSheet& sheet, vela::TTable& t, TSheetCtrl& defs) {
  sheet.SetSheetCtrl(&defs);
  // Three fixed columns stand before the six cell columns, so column n of the table is column n +
  // 3 of the sheet.
  sheet.SetColCount(3 + 6);
  sheet.SetRowCount(1003);
  sheet.SetTable(&t);
  // As the document window answers: the table's highest ID + 1.
  sheet.OnGetNewID = [&t](QObject*) {
    vela::TTable byId(t.DatabaseName(), t.TableName());
    byId.Open();
    if (byId.IsEmpty()) return 1;
    byId.Last();
    return byId.FieldByName("ID").AsInteger() + 1;
  };
}

// Describes an area as lines of text that can be compared between two documents, level by level.
std::vector<std::string> ShownValues(vela::TTable& t, TSheetCtrl& defs) {
  std::vector<std::string> out;
  std::vector<int> owners{0};
  const std::vector<TTreeOrderItem> order = BuildTreeOrder(t);
  // In tree order a row's first child follows it directly, so comparing neighbours is enough to
  // find the rows that own a level. Writing the bound as i + 1 keeps an empty order from wrapping
  // round.
  for (std::size_t i = 0; i + 1 < order.size(); ++i)
    if (order[i + 1].Parent == order[i].Id) owners.push_back(order[i].Id);
  TDBSheet sheet;
  SetUpLevelSheet(sheet, t, defs);
  for (std::size_t k = 0; k < owners.size(); ++k) {
    EXPECT_TRUE(sheet.ShowLevel(owners[k]));
    // Levels are numbered by their place in the tree and not by the owner's ID, because imported
    // rows may get other IDs.
    out.push_back("level " + std::to_string(k));
    for (int r = sheet.FixedRows(); r <= sheet.LastRecord(); ++r) {
      std::string row = std::to_string(r) + " type " + std::to_string(sheet.GetRowType(r)) + ":";
      for (int c = 3; c < 9; ++c) {
        int kind = sheet.GetCellKind(r, c);
        // Formula kinds 6 to 9 become the plain kinds 2 to 5, so a formula and its exported value
        // count as equal when their results agree.
        if (kind >= 6 && kind <= 9) kind -= 4;
        row += " [" + std::to_string(kind);
        if (kind == 2 || kind == 4 || kind == 5) {
          char v[64];
          // 21 significant digits are enough to tell any two values of a long double with a 64-bit
          // mantissa apart, so equal text means equal values.
          std::snprintf(v, sizeof v, "%.21Lg", static_cast<long double>(sheet.GetCell(r, c)->Value));
          row += " " + std::string(v);
        } else if (kind == 3) {
          row += " " + testsupport::U8(sheet.GetCellDisplayText(r, c));
        }
        row += "]";
      }
      out.push_back(row);
    }
  }
  EXPECT_TRUE(sheet.ShowLevel(-1));
  return out;
}

}  // namespace

// Document b starts with empty tables, so what it holds afterwards comes from the import alone.
// Each area has its own definitions and goes through scan, mapping, import and second export in
// turn.
TEST(AreaTextRoundTrip, ExportImportExportGivesTheSameBytesAndValues) {
  TempDir root, first, second;
  TDocument a(first.Path()), b(second.Path());
  FillSample(a.Table(0), a.Table(1), a.Table(2));
  TSheetCtrl defs[3];
  DefineArea(defs[0], "");
  DefineArea(defs[1], "T");
  DefineArea(defs[2], "S");

  for (int area = 0; area < 3; ++area) {
    SCOPED_TRACE(area);
    const std::string exported = ExportArea(root.Path(), a.Table(area), defs[area], area);
    ASSERT_FALSE(exported.empty());

    TImportOptions o;
    o.Format = kImportFormatArea;
    std::string header;
    // The scan also fills in Mode from the file's first lines. The target is then taken from it,
    // so the text itself says which area it belongs to.
    ASSERT_EQ(ScanImportFile(DecodeAreaText(exported), o, &header), 1);
    EXPECT_EQ(o.Mode, area + 1);
    o.Target = o.Mode;
    const TImportMapping mapping = BuildImportMapping(MapImportHeader(header, ',', '"', defs[area]), defs[area]);
    const TImportRunResult r = ImportTextFile(root.Path(), DecodeAreaText(exported), b.Table(area), defs[area], o, mapping);
    EXPECT_TRUE(r.Ok) << testsupport::U8(r.Log);

    // The second export runs before a sheet is opened on b, so its bytes show what the import
    // stored and not what a sheet computed. U8 makes a failure readable.
    EXPECT_EQ(testsupport::U8(ExportArea(root.Path(), b.Table(area), defs[area], area)), testsupport::U8(exported));
    EXPECT_EQ(ShownValues(b.Table(area), defs[area]), ShownValues(a.Table(area), defs[area]));
  }
}

// The export writes a column formula's value, as other programs read it, and says in Ext1 which
// cell fields hold one; the import gives those cells the formula again, so that the estimate
// computes as before. An amount typed over the formula comes back as that number.
TEST(AreaTextRoundTrip, AColumnFormulasValueComesBackAsTheFormula) {
  TempDir root, first, second;
  TDocument a(first.Path()), b(second.Path());
  // The three amounts are a computed formula (3 * 100 = 300), a number typed over the formula, and
  // a formula that fails because its quantity is text.
  AddRow(a.Table(0), {1, 0, 1, 2, {{0, 3, SJ("床")}, {1, 2, "3"}, {2, 2, "100"}, {3, 6, ".", "300"}}});
  AddRow(a.Table(0), {2, 0, 2, 2, {{0, 3, SJ("一式")}, {3, 2, "5000"}}});
  AddRow(a.Table(0), {3, 0, 3, 2, {{0, 3, SJ("誤り")}, {1, 3, "x"}, {3, 13, ".", "!ERROR"}}});
  TSheetCtrl defs;
  DefineArea(defs, "");
  TExportOptions o;
  o.Target = 1;
  o.LevelOrder = 0;
  o.WriteHeader = 1;
  std::string why;
  ASSERT_TRUE(WriteExportFile(root.Path(), a.Table(0), defs, nullptr, o, nullptr, &why)) << why;
  const std::string exported = testsupport::ReadFile(ExportTempPath(root.Path()));
  // Drops the header line, which the import below still needs in the full text.
  const std::string lines = exported.substr(exported.find("\r\n") + 2);
  // The 4 in Ext1 names the amount, the fourth cell field. The typed 5000 has no such mark. The
  // failed formula has the mark but no value, so its line ends after "x".
  EXPECT_EQ(testsupport::U8(lines),
            "1,2,,,1,4,,\"床\",3,100,300\r\n"
            "1,2,,,1,,,\"一式\",,,5000\r\n"
            "1,2,,,1,4,,\"誤り\",\"x\"\r\n");

  TImportOptions io;
  io.Format = kImportFormatArea;
  std::string header;
  ASSERT_EQ(ScanImportFile(DecodeAreaText(exported), io, &header), 1);
  io.Target = 1;
  const TImportMapping mapping = BuildImportMapping(MapImportHeader(header, ',', '"', defs), defs);
  const TImportRunResult r = ImportTextFile(root.Path(), DecodeAreaText(exported), b.Table(0), defs, io, mapping);
  ASSERT_TRUE(r.Ok) << testsupport::U8(r.Log);

  TDBSheet sheet;
  SetUpLevelSheet(sheet, b.Table(0), defs);
  ASSERT_TRUE(sheet.ShowLevel(0));
  // Sheet columns: the three fixed ones plus table columns 1 and 3. The first record stands in row
  // 3 likewise.
  constexpr int kQty = 4, kAmount = 6;
  EXPECT_EQ(sheet.GetCellInputText(3, kAmount), ".");
  EXPECT_EQ(sheet.GetCellDisplayText(3, kAmount), "300");
  EXPECT_EQ(sheet.GetCellInputText(4, kAmount), "5000");
  EXPECT_EQ(sheet.GetCellInputText(5, kAmount), ".");
  EXPECT_EQ(sheet.GetCellKind(5, kAmount), cvFormulaError);
  // Typing a new quantity shows that the formula is alive: 4 * 100 = 400. An imported plain 300
  // would have stayed.
  ASSERT_TRUE(sheet.InputCellText(3, kQty, "4", true));
  EXPECT_EQ(sheet.GetCellDisplayText(3, kAmount), "400");
  EXPECT_TRUE(sheet.ShowLevel(-1));
  // Exported again, the lines are those the first document gave but for the quantity; the row
  // no sheet has computed since the import has its formula to give.
  ASSERT_TRUE(WriteExportFile(root.Path(), b.Table(0), defs, nullptr, o, nullptr, &why)) << why;
  const std::string again = testsupport::ReadFile(ExportTempPath(root.Path()));
  EXPECT_EQ(testsupport::U8(again.substr(again.find("\r\n") + 2)),
            "1,2,,,1,4,,\"床\",4,100,400\r\n"
            "1,2,,,1,,,\"一式\",,,5000\r\n"
            "1,2,,,1,,,\"誤り\",\"x\",,.\r\n");
}

TEST(AreaTextRoundTrip, TheSampleKeepsWhatTheFaultsLost) {
  TempDir root, first;
  TDocument a(first.Path());
  FillSample(a.Table(0), a.Table(1), a.Table(2));
  TSheetCtrl defs;
  DefineArea(defs, "");
  const std::string text = ExportArea(root.Path(), a.Table(0), defs, 0);
  // The commas on both sides make sure that the whole field matches. The stored values, 0.000002
  // and 1.23456789012346E19, would not be found.
  EXPECT_NE(text.find(",0.0000015,"), std::string::npos) << text;
  EXPECT_NE(text.find(",12345678901234567890,"), std::string::npos) << text;
  // The apostrophe is dropped and the quotes take over its task of marking the digits as text.
  EXPECT_NE(text.find(",\"007\""), std::string::npos) << text;
}

TEST(AreaTextTitleSheet, TheTitleSheetsTextGoesThroughTheSameFiles) {
  TempDir root;
  TSpreadSheet a, b;
  for (TSpreadSheet* s : {&a, &b}) {
    s->SetColCount(10);
    s->SetRowCount(30);
  }
  ASSERT_TRUE(a.EnterCellText(a.FixedRows(), a.FixedCols(), SJ("表題"), true));
  // Skipping a row and a column shows that empty places keep their count through the file. The 12
  // must return as a number, not as text.
  ASSERT_TRUE(a.EnterCellText(a.FixedRows() + 2, a.FixedCols() + 1, "12", true));
  TExportOptions o;
  ASSERT_TRUE(WriteTitleExportFile(root.Path(), a, o));
  TImportOptions in = AreaOptions(0);
  const TImportRunResult r = ImportTitleText(root.Path(), ExportTempPath(root.Path()), b, in);
  EXPECT_TRUE(r.Ok);
  EXPECT_TRUE(r.LogWritten);
  EXPECT_EQ(b.GetCellText(b.FixedRows(), b.FixedCols()), SJ("表題"));
  EXPECT_EQ(b.GetCell(b.FixedRows() + 2, b.FixedCols() + 1)->Value, 12);
}

TEST(AreaTextTitleSheet, AUtf8FileIsConvertedAndWhatCodePage932CannotHoldIsLogged) {
  TempDir root;
  TSpreadSheet s;
  s.SetColCount(10);
  s.SetRowCount(30);
  const auto file = root / "IN.CSV";
  // Each line has level 0, six empty fields and one cell. The second cell is an emoji in UTF-8,
  // which code page 932 has no character for.
  testsupport::WriteFile(file, "0,,,,,,,\"工事\"\n0,,,,,,,\"\xF0\x9F\x98\x80\"\n0,,,,,,,\"後\"\n");
  const TImportRunResult r = ImportTitleText(root.Path(), file, s, AreaOptions(0));
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.LinesLogged, 1);
  EXPECT_EQ(s.GetCellText(s.FixedRows(), s.FixedCols()), SJ("工事"));
  // The refused line takes up no row, so the third line lands directly below the first.
  EXPECT_EQ(s.GetCellText(s.FixedRows() + 1, s.FixedCols()), SJ("後"));
  // rfind with position 0 tests whether the log begins with this message.
  EXPECT_EQ(testsupport::ReadFile(ImportLogPath(root.Path())).rfind(importlog::BadCharacters(), 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(root / "LOG" / "IMPORT.TMP"));
}
