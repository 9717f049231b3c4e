// The sample estimate: built, saved as a document, extracted again and read back as loading
// reads it.
#include "document/DocumentPack.h"
#include "document/EstimateLayout.h"
#include "document/SampleDocument.h"

#include "container/Archiver.h"
#include "data/DBSheet.h"
#include "data/VelaInfoCtrl.h"
#include "foundation/GridCtrl.h"
#include "foundation/LayoutCtrl.h"
#include "foundation/SheetCtrl.h"
#include "platform/Table.h"
#include "sheet/ReportSheet.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// One row of a data table, taken out of the table so that it can be used after the table is
// closed. Cells holds just the fields that have content, keyed by field number, and a missing key
// reads as empty text.
struct TRecord {
  int Id, Parent, Line, Link, Undo, Type, Flags;
  std::map<int, TBlobCellRecord> Cells;
  std::string Text(int field) const {
    auto it = Cells.find(field);
    return it == Cells.end() ? std::string() : U8(it->second.InputText);
  }
  // What a cell shows in its stored form: the value text, else the input text.
  std::string Value(int field) const {
    auto it = Cells.find(field);
    if (it == Cells.end()) return std::string();
    return U8(it->second.ValueText.empty() ? it->second.InputText : it->second.ValueText);
  }
};

// Rows come out in the order of the I_PLINE index, and the tests rely on that order when they look
// at the first record or number the top rows. ATTR packs two values: the low byte is the row type
// and the next byte its flags, so 515 (2 × 256 + 3) gives type 3 and flags 2.
std::vector<TRecord> ReadTable(const fs::path& folder, const char* name) {
  vela::TTable t(folder, name);
  t.SetIndexName("I_PLINE");
  t.Open();
  std::vector<TRecord> out;
  for (t.First(); !t.Eof(); t.Next()) {
    TRecord r{t.FieldByName("ID").AsInteger(),   t.FieldByName("PARENT").AsInteger(),
              t.FieldByName("LINE").AsInteger(), t.FieldByName("IDLINK").AsInteger(),
              t.FieldByName("UNDO").AsInteger(), t.FieldByName("ATTR").AsInteger() & 255,
              (t.FieldByName("ATTR").AsInteger() >> 8) & 255, {}};
    // The seven cell fields are named "0" to "6". A cell of kind 0 is left out of the map, so Text
    // and Value treat it like a field that was never filled.
    for (int f = 0; f < 7; ++f) {
      TBlobCellRecord cell;
      ReadCellBlob(t.FieldByName(std::to_string(f)), cell);
      if (cell.Kind > 0) r.Cells[f] = cell;
    }
    out.push_back(std::move(r));
  }
  return out;
}

// The cell-format pool of a work folder, read from its ATTRIB.DB.
struct TSamplePool {
  // The grid is given the address of the table, so attrib is declared before grid: it is built
  // first and destroyed last. The table must be open before LoadAll reads the styles from it.
  explicit TSamplePool(const fs::path& folder) : attrib(folder, "ATTRIB.DB") {
    attrib.SetIndexFieldNames("INDEX");
    attrib.Open();
    grid.SetAttribTable(&attrib);
    EXPECT_TRUE(grid.LoadAll(false));
  }
  vela::TTable attrib;
  TGridCtrl grid;
};

// The document is built and extracted once for the whole suite, and the tests read the same
// extracted folder. None of them may write there, or the result of another would depend on the
// order they run in.
class SampleDocumentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    std::string error;
    ASSERT_TRUE(MakeSampleDocument(*dir_ / "SAMPLE.VLQ", &error)) << error;
    // The work folder it was made in is gone.
    ASSERT_EQ(std::distance(fs::directory_iterator(dir_->Path()), fs::directory_iterator()), 1);
    TArchiver a;
    a.SetFileName(*dir_ / "SAMPLE.VLQ");
    a.SetExtractPath(*dir_ / "out");
    // The handler is set before extraction starts, since it gathers the names while ExtractAll
    // runs. It needs no capture because entries_ is static.
    a.OnFileExtracted = [](TArchiverRoot*, const TFileEntry& e, const fs::path&) { entries_.insert(e.Name); };
    a.Open();
    a.ExtractAll();
    a.Close();
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static fs::path Out() { return *dir_ / "out"; }

  static TempDir* dir_;
  static std::set<std::string> entries_;
};

TempDir* SampleDocumentTest::dir_ = nullptr;
std::set<std::string> SampleDocumentTest::entries_;

TEST_F(SampleDocumentTest, TheArchiveHoldsTheFilesOfADocument) {
  // The whole set is compared, so an extra file in the archive fails the test just as a missing
  // one does.
  EXPECT_EQ(entries_, (std::set<std::string>{"ATTRIB.DB", "FONT.VQV", "FORMAT.VQV", "MITDATA.DB", "MITDEFINE.VQV",
                                             "MITEXTENT.VQV", "MITTITLE.VQV", "PERCENT.VQV", "SYNDATA.DB",
                                             "SYNDEFINE.VQV", "SYNEXTENT.VQV", "TANDATA.DB", "TANDEFINE.VQV",
                                             "TANEXTENT.VQV", "VELAINFO.VLZ", SJ(kEstimateLayoutFile)}));
  TVelaInfoCtrl info;
  ASSERT_TRUE(info.LoadFromFile(Out() / "VELAINFO.VLZ"));
  EXPECT_EQ(info.MajorVersion(), 2);
  EXPECT_EQ(info.MinorVersion(), 0);
  EXPECT_EQ(info.ProgNumber(), 600);
  EXPECT_EQ(info.Flags(), 0);  // no recalculation on opening
  EXPECT_EQ(U8(info.MitTitle()), "内装改修工事");
  EXPECT_EQ(U8(info.TanTitle()), "単価表");
  EXPECT_EQ(info.DataFlag(viMitArea), 1);
  EXPECT_EQ(info.DataFlag(viSynArea), 0);

  TSheetCtrl mit;
  ASSERT_TRUE(mit.LoadDefineFile(Out() / "MITDEFINE.VQV"));
  EXPECT_EQ(mit.TreeCol(), 3);
  EXPECT_EQ(U8(mit.GetFieldTitle(sfAmount)), "金額");
  // Letters count the fields from A, so C is the third, 数量, and E the fifth, 単価. Row 0 stands for
  // the row the formula is used on.
  EXPECT_EQ(mit.GetFieldFormula(sfAmount), "=C0*E0");
  EXPECT_EQ(mit.GetFieldUpperTotal(sfAmount), sfAmount);
  EXPECT_TRUE(mit.HasRefDataLink());
  // Takes a sheet column, hence kFixedCols is added, while the field calls above take the bare
  // field number. Mixing the two would ask about another column.
  EXPECT_EQ(mit.GetRefLinkField(kFixedCols + sfUnitPrice, true), stUnitPrice);
  ASSERT_TRUE(mit.LoadExtentFile(Out() / "MITEXTENT.VQV"));
  EXPECT_EQ(mit.GetColExtent(kFixedCols + sfName), 5200);

  TGridCtrl grid;
  vela::TTable attrib(Out(), "ATTRIB.DB");
  attrib.SetIndexFieldNames("INDEX");
  attrib.Open();
  grid.SetAttribTable(&attrib);
  EXPECT_TRUE(grid.LoadAll(false));
  EXPECT_TRUE(grid.LoadRates());
  EXPECT_GE(grid.FindRateId(SJ("諸経費率")), 0);
  // Rates are factors: the dialog shows 10.00 %.
  EXPECT_DOUBLE_EQ(grid.GetRateValue(grid.FindRateId(SJ("諸経費率"))), 0.10);
  EXPECT_GE(grid.Pool().GetCount(), 2);  // the default style and the money style
}

// Rebuilds the tree of rows from the flat table through the parent IDs, then checks links, amounts
// and totals against each other as well as against fixed figures.
TEST_F(SampleDocumentTest, ThreeLevelsOfRowsWithTheirTypesLinksAndTotals) {
  const std::vector<TRecord> mit = ReadTable(Out(), "MITDATA.DB");
  const std::vector<TRecord> tan = ReadTable(Out(), "TANDATA.DB");
  // Both maps point into the vectors above, which must not grow or be reordered while the maps are
  // in use.
  std::map<int, const TRecord*> byId, tanById;
  for (const TRecord& r : mit) byId[r.Id] = &r;
  for (const TRecord& r : tan) tanById[r.Id] = &r;
  EXPECT_TRUE(ReadTable(Out(), "SYNDATA.DB").empty());
  ASSERT_EQ(tan.size(), 10u);  // the unit prices and their level's settings record
  // A settings record carries line -9 where real rows count from 1. It therefore sorts ahead of
  // its level's rows, and the tests on Line below keep it out of the counts.
  EXPECT_EQ(tan.front().Line, -9);
  for (const TRecord& r : mit) EXPECT_EQ(r.Undo, 0);

  // Depth of a record: 1 on the top level.
  auto depth = [&](const TRecord& r) {
    // Climbs from parent to parent until 0, the top. A row whose parent lies on the second level
    // takes two steps and gives 3. A parent ID that is not in the table makes at() throw instead
    // of giving a wrong depth.
    int d = 1;
    for (int p = r.Parent; p != 0; p = byId.at(p)->Parent) ++d;
    return d;
  };
  std::vector<const TRecord*> top;
  int links = 0, leafItems = 0;
  std::set<int> depths;
  for (const TRecord& r : mit) {
    if (r.Line < 1) continue;
    depths.insert(depth(r));
    if (r.Parent == 0) top.push_back(&r);
    if (r.Type == rtLinkTan) {
      ++links;
      // The link names a live unit-price row, and the row shows that row's values.
      ASSERT_TRUE(tanById.count(r.Link)) << r.Id;
      const TRecord& price = *tanById.at(r.Link);
      EXPECT_EQ(price.Undo, 0);
      EXPECT_EQ(r.Text(sfName), price.Text(stName));
      EXPECT_EQ(r.Value(sfUnitPrice), price.Value(stUnitPrice));
    }
    if (r.Type == rtNormal || r.Type == rtLinkTan) {
      ++leafItems;
      EXPECT_EQ(depth(r), 3) << r.Text(sfName);
      EXPECT_EQ(r.Text(sfAmount), ".");  // the column formula 数量 × 単価
      // Adding 0.5 before the cast cuts off the fraction rounds halves up, so 832.5 becomes 833.
      // This holds for amounts of zero or more; a negative one would round differently.
      const long double amount = std::stold(r.Value(sfQuantity)) * std::stold(r.Value(sfUnitPrice));
      EXPECT_EQ(r.Value(sfAmount), std::to_string(static_cast<long long>(amount + 0.5L))) << r.Text(sfName);
    }
  }
  EXPECT_EQ(depths, (std::set<int>{1, 2, 3}));
  EXPECT_EQ(links, 10);
  // Of the 15 items, 10 are linked to the price table and the other 5 carry their own price.
  EXPECT_EQ(leafItems, 15);

  // The checks below index top[0] to top[4], so a wrong count has to stop the test here.
  ASSERT_EQ(top.size(), 5u);
  const char* names[] = {"建築工事", "電気設備工事", "直接工事費　計", "諸経費", "合計"};
  const int types[] = {rtLowerData, rtLowerData, rtSubTotal, rtSubPercent, rtAllTotal};
  for (std::size_t i = 0; i < top.size(); ++i) {
    EXPECT_EQ(top[i]->Line, static_cast<int>(i) + 1);
    EXPECT_EQ(top[i]->Text(sfName), names[i]);
    EXPECT_EQ(top[i]->Type, types[i]) << names[i];
  }
  // Totals that only show a sum are not added; the rate row is.
  EXPECT_EQ(top[2]->Flags & raNoSum, raNoSum);
  EXPECT_EQ(top[3]->Flags & raNoSum, 0);
  EXPECT_EQ(top[4]->Flags & raNoSum, raNoSum);
  // Each level's total is its owning row's amount: 1 式 and the amount, no unit price.
  EXPECT_EQ(top[0]->Value(sfQuantity), "1");
  EXPECT_EQ(top[0]->Value(sfUnit), "式");
  EXPECT_EQ(top[0]->Value(sfUnitPrice), "");
  // The figures build on each other: 669910 + 113100 = 783010 for the direct cost, 10 % of that is
  // 78301, and 783010 + 78301 = 861311 is the grand total.
  EXPECT_EQ(top[0]->Value(sfAmount), "669910");
  EXPECT_EQ(top[1]->Value(sfAmount), "113100");
  // The cell keeps its amount as a number beside the text, and the two must agree.
  EXPECT_DOUBLE_EQ(static_cast<double>(top[0]->Cells.at(sfAmount).SecondValue), 669910);
  // F is the sixth field, 金額, and 1 to 2 are the first two rows of the level.
  EXPECT_EQ(top[2]->Text(sfAmount), "=TTL(F1:F2)");
  EXPECT_EQ(top[2]->Value(sfAmount), "783010");
  EXPECT_EQ(top[3]->Value(sfAmount), "78301");
  EXPECT_EQ(top[4]->Value(sfAmount), "861311");
  for (const TRecord* owner : top)
    if (owner->Type == rtLowerData) {
      long double sum = 0;
      // Adds up the direct children of the owner and skips rows flagged raNoSum. Such a row shows
      // a sum of rows already counted, so adding it would count them twice.
      for (const TRecord& r : mit)
        if (r.Parent == owner->Id && r.Line >= 1 && !(r.Flags & raNoSum)) sum += std::stold(r.Value(sfAmount));
      EXPECT_EQ(owner->Value(sfAmount), std::to_string(static_cast<long long>(sum))) << owner->Text(sfName);
    }
}

// Loads the top level into a sheet and then the title sheet that refers to it, which shows that
// the stored values survive the way a document window reads them.
TEST_F(SampleDocumentTest, TheTopLevelAndTheTitleSheetLoadWithTheirValues) {
  TSheetCtrl defs;
  ASSERT_TRUE(defs.LoadDefineFile(Out() / "MITDEFINE.VQV"));
  vela::TTable mit(Out(), "MITDATA.DB"), tan(Out(), "TANDATA.DB");
  mit.SetIndexName("I_PLINE");
  // Linked rows name a price by its ID, so this table is ordered by ID, while the estimate rows
  // are read level by level through I_PLINE.
  tan.SetIndexFieldNames("ID");
  mit.Open();
  tan.Open();
  // Shown as the document window shows it: through the layout the information file names.
  TVelaInfoCtrl info;
  info.ScanLayoutFiles(Out());
  ASSERT_TRUE(info.LoadFromFile(Out() / "VELAINFO.VLZ"));
  TLayoutCtrl layout;
  // Turns a layout ID into the path of its file. An ID that is not catalogued gives an empty path
  // and leaves the revision untouched.
  layout.OnGetLayoutName = [&info](TLayoutCtrl*, int id, int& revision) {
    std::string name;
    std::int32_t found = 0;
    if (!info.FindLayout(id, found, name)) return fs::path();
    revision = found;
    return Out() / name;
  };
  // Declared after the tables, definitions and layout it is given by address, so it is destroyed
  // before them.
  TDBSheet root;
  root.SetSheetCtrl(&defs);
  root.SetLayoutCtrl(&layout);
  root.OnGetLayoutID = [&info](QObject*) { return info.GetMitLevelLayout(1); };
  root.SetColCount(63);
  root.SetRowCount(1003);
  root.SetSheetLevel(1);
  root.SetTable(&mit);
  root.SetLinkTanTable(&tan);
  // Parent 0 is the top level. Definitions, layout, tables and sizes are all set by now, because
  // this call loads the rows with them.
  ASSERT_TRUE(root.ShowLevel(0));
  EXPECT_TRUE(root.IsLayoutView());
  const int amount = kFixedCols + sfAmount;
  EXPECT_DOUBLE_EQ(static_cast<double>(root.GetCell(5, amount)->Value), static_cast<double>(kSampleDirectCost));
  EXPECT_DOUBLE_EQ(static_cast<double>(root.GetCell(6, amount)->Value), static_cast<double>(kSampleOverhead));
  EXPECT_DOUBLE_EQ(static_cast<double>(root.GetCell(7, amount)->Value), static_cast<double>(kSampleTotal));
  // The column total, which the title sheet shows, counts every row once.
  EXPECT_DOUBLE_EQ(static_cast<double>(root.GetSumValue(2, amount)), static_cast<double>(kSampleTotal));
  // Loading and calculating must not count as an edit.
  EXPECT_FALSE(root.Modified());

  TSpreadSheet title;
  title.SetGridDrawMode(2);
  title.SetColCount(63);
  title.SetRowCount(1003);
  title.SetSheetReference(2);
  // The title's "=!F0" takes the amount column's total from this sheet, so root is loaded and
  // attached before the title file is read.
  title.SetTabSheet(&root);
  ASSERT_EQ(title.LoadFromFile(Out() / "MITTITLE.VQV"), TSpreadSheet::TSheetLoadResult::Loaded);
  EXPECT_EQ(U8(title.GetCellText(3, 4)), "御　見　積　書");
  EXPECT_EQ(U8(title.GetCellText(5, 4)), "○○様邸　内装改修工事");
  EXPECT_EQ(title.GetCellInputText(7, 4), "=!F0");
  EXPECT_DOUBLE_EQ(static_cast<double>(title.GetCell(7, 4)->Value), static_cast<double>(kSampleTotal));
  EXPECT_EQ(title.GetCellKind(8, 4), cvDate);
  // The heading and the amount keep their formats.
  TSamplePool pool(Out());
  // A cell stores just a style index. Font size and number format come from the pool of the same
  // work folder, which is why it is opened here.
  TGridCtrl& grid = pool.grid;
  EXPECT_EQ(grid.GetFontSize(title.GetCell(3, 4)->StyleIndex), 18);
  EXPECT_EQ(U8(grid.GetFormatText(title.GetCell(7, 4)->StyleIndex)), "#,##0");
  EXPECT_EQ(U8(grid.GetFormatText(root.GetCell(7, amount)->StyleIndex)), "#,##0");
}

// Every document level prints through the shipped 内訳書 layout, which the information file
// catalogues and names as each level's default, and which each level was shown with.
TEST_F(SampleDocumentTest, TheLevelsUseTheEstimateLayout) {
  TVelaInfoCtrl info;
  info.ScanLayoutFiles(Out());
  ASSERT_TRUE(info.LoadFromFile(Out() / "VELAINFO.VLZ"));
  std::int32_t revision = 0;
  std::string file;
  ASSERT_TRUE(info.FindLayout(kEstimateLayoutId, revision, file));
  EXPECT_EQ(file, kEstimateLayoutFile);
  for (int level = 1; level <= 10; ++level) EXPECT_EQ(info.GetMitLevelLayout(level), kEstimateLayoutId) << level;
  // The price table's level has no layout of its own, which reads as -1.
  EXPECT_EQ(info.GetTanLevelLayout(1), -1);
  int settings = 0;
  for (const TRecord& r : ReadTable(Out(), "MITDATA.DB"))
    if (r.Line == -9) {
      ++settings;
      // In a settings record the link field holds the layout ID, whereas in a linked row the same
      // field holds the ID of a price row.
      EXPECT_EQ(r.Link, kEstimateLayoutId) << r.Parent;
    }
  EXPECT_EQ(settings, 7);  // the top level and the six levels below it

  TSamplePool pool(Out());
  TGridCtrl& grid = pool.grid;
  TSheetCtrl defs;
  ASSERT_TRUE(defs.LoadDefineFile(Out() / "MITDEFINE.VQV"));
  TReportSheet layout;
  // The style pool and the column definitions are attached before LoadLayout.
  layout.SetGridCtrl(&grid);
  layout.DetailSheetCtrl = &defs;
  ASSERT_TRUE(layout.LoadLayout(Out() / file, revision));
  EXPECT_EQ(U8(layout.GetCellText(1, 1)), "内　訳　書");
  EXPECT_EQ(layout.GetCellInputText(2, 1), "=TREE()");
  EXPECT_EQ(layout.GetCellInputText(21, 1), "=PAGE()");
  EXPECT_EQ(layout.PageTotalMode, 2);
  EXPECT_EQ(layout.SheetTotalMode, 1);
  EXPECT_EQ(layout.PageTotalCol, sfName);
  EXPECT_EQ(U8(layout.PageTotalTitle), "頁　計");
  EXPECT_EQ(U8(layout.SheetTotalTitle), "合　計");
  EXPECT_EQ(layout.PaperOrientation(), 2);  // A4 across
  struct TColumn {
    const char* Title;
    const char* Item;
    const char* Format;
  };
  const TColumn columns[] = {{"名称", "品名", "標準"},      {"規格", "規格", "標準"},  {"数量", "数量", "#,##0.*"},
                             {"単位", "単位", "標準"},      {"単価", "単価", "#,##0"}, {"金額", "金額", "#,##0"},
                             {"備考", "備考", "標準"}};
  // Sheet columns count from 1 and the array from 0. For c = 3 the heading in row 3 is 数量, the
  // detail cell in row 11 is "[数量]" and its format is "#,##0.*".
  for (int c = 1; c <= 7; ++c) {
    const TColumn& column = columns[c - 1];
    EXPECT_EQ(U8(layout.GetCellText(3, c)), column.Title);
    EXPECT_EQ(U8(layout.GetCellText(11, c)), std::string("[") + column.Item + "]");
    const int style = layout.GetCell(11, c)->StyleIndex;
    EXPECT_EQ(U8(grid.GetFormatText(style)), column.Format) << column.Title;
    // The detail cell's style must draw all four borders, so that each column is ruled on every
    // side.
    const TAttribRecord rules = grid.GetAttrib(style);
    EXPECT_TRUE(rules.LeftLine && rules.TopLine && rules.RightLine && rules.BottomLine) << column.Title;
  }
}

}  // namespace

namespace {

// Returns the entry names and also leaves the extracted files in the out folder, where the callers
// go on to read them. Each archive needs its own folder, or the files of one would mix with those
// of another.
std::set<std::string> ArchiveEntries(const fs::path& archive, const fs::path& out) {
  std::set<std::string> names;
  TArchiver a;
  a.SetFileName(archive);
  a.SetExtractPath(out);
  a.OnFileExtracted = [&](TArchiverRoot*, const TFileEntry& e, const fs::path&) { names.insert(e.Name); };
  a.Open();
  a.ExtractAll();
  a.Close();
  return names;
}

TEST(SampleTemplates, TheStandardTemplateHoldsTheSettingsWithoutRowsAndTheBlankOneNoColumns) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(MakeSampleTemplates(dir / "TEMPLATE", &error)) << error;
  const auto standard = ArchiveEntries(dir / "TEMPLATE" / kStandardTemplateName, dir / "s");
  EXPECT_TRUE(standard.count("MITDEFINE.VQV"));
  EXPECT_TRUE(standard.count("ATTRIB.DB"));
  // A template carries settings without data, so none of the three row tables may be in the
  // archive.
  for (const char* table : {"MITDATA.DB", "TANDATA.DB", "SYNDATA.DB"}) EXPECT_FALSE(standard.count(table)) << table;
  EXPECT_TRUE(standard.count(SJ(kEstimateLayoutFile)));
  EXPECT_TRUE(standard.count(SJ(kPriceListLayoutFile)));
  {
    // A clean estimate: the layout for its levels, no title yet, the title sheet's headings only.
    TVelaInfoCtrl info;
    info.ScanLayoutFiles(dir / "s");
    ASSERT_TRUE(info.LoadFromFile(dir / "s" / "VELAINFO.VLZ"));
    EXPECT_EQ(info.GetMitLevelLayout(1), kEstimateLayoutId);
    EXPECT_EQ(U8(info.MitTitle()), "(未定)");
    // No estimate sheet is attached here, so the test looks at the formula's input text and not at
    // a value for row 7.
    TSpreadSheet title;
    title.SetGridDrawMode(2);
    title.SetColCount(63);
    title.SetRowCount(1003);
    title.SetSheetReference(2);
    ASSERT_EQ(title.LoadFromFile(dir / "s" / "MITTITLE.VQV"), TSpreadSheet::TSheetLoadResult::Loaded);
    EXPECT_EQ(U8(title.GetCellText(3, 4)), "御　見　積　書");
    EXPECT_EQ(U8(title.GetCellText(5, 3)), "工事名称");
    EXPECT_EQ(title.GetCellInputText(7, 4), "=!F0");
    // Row 7 is missing from the list because it holds the total formula, which a template keeps.
    for (int row : {5, 6, 8, 9, 11, 12}) EXPECT_EQ(title.GetCellText(row, 4), "") << row;
  }
  // The call also extracts into "b", from which the information file is loaded next, so it has to
  // come first.
  EXPECT_EQ(ArchiveEntries(dir / "TEMPLATE" / kBlankTemplateName, dir / "b"),
            (std::set<std::string>{"ATTRIB.DB", "VELAINFO.VLZ"}));
  TVelaInfoCtrl info;
  ASSERT_TRUE(info.LoadFromFile(dir / "b" / "VELAINFO.VLZ"));
  EXPECT_EQ(U8(info.MitTitle()), "(未定)");
}

}  // namespace
