// An estimate made from the standard template: the rows that own a lower level carry that
// level's amount, and the totals above them and the title sheet follow, with nothing typed
// into the owning rows but their names.
#include "document/LevelTotals.h"

#include "DocumentFixtures.h"
#include "data/DBSheet.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace docmodel;
using testsupport::TempDir;

namespace {

constexpr int kAmount = kFixedCols + sfAmount;

// A row as the estimator enters it: a name and what an item has; an owner or a total by its type.
struct TEntered {
  const char* Name;
  const char* Quantity = "";
  const char* Price = "";
  int Type = rtNormal;
  double Factor = 0;
  bool Added = false;
};

bool Enter(TDBSheet& s, int row, const TEntered& e) {
  const auto type = [&](int field, const char* text) {
    return *text == 0 || s.InputCellText(row, kFixedCols + field, vela::SjisFromUtf8(text), true);
  };
  if (!type(sfName, e.Name) || !type(sfQuantity, e.Quantity) || !type(sfUnitPrice, e.Price)) return false;
  if (e.Type == rtLowerEmpty) s.ApplyRowType(row, 1, rtLowerEmpty, 0, false, true);  // 下位階層へ移動 → はい
  if (e.Type >= rtSubTotal) s.ApplyRowType(row, 1, e.Type, e.Factor, false, e.Added);
  return s.GetRowType(row) == e.Type;
}

// 建築工事 owns 仮設工事, which owns two items: 12 × 3,450 and 1 × 15,000.
constexpr double kItems = 12 * 3450 + 15000;
constexpr double kOverhead = kItems / 10;

struct TNewEstimate {
  TNewEstimate() {
    std::string why;
    EXPECT_TRUE(BuildStandardTemplateFolder(dir / "NEW.VDR", &why)) << why;
    EXPECT_TRUE(OpenFolder(doc, dir / "NEW.VDR", &why)) << why;
    for (int page = 1; page <= 3; ++page) pages.push_back(UnshownLevelSheet(doc, arMit, page));
  }
  ~TNewEstimate() {
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) (void)(*it)->ShowLevel(-1);
  }
  TDBSheet& Page(int page) { return *pages.at(static_cast<std::size_t>(page - 1)); }
  // Enters the rows on a page, the level of owner, and writes them so that owners have IDs.
  void Fill(int page, int owner, const std::vector<TEntered>& rows) {
    TDBSheet& s = Page(page);
    ASSERT_TRUE(s.ShowLevel(owner));
    for (std::size_t i = 0; i < rows.size(); ++i)
      ASSERT_TRUE(Enter(s, s.FixedRows() + static_cast<int>(i), rows[i])) << rows[i].Name;
    ASSERT_TRUE(s.WriteLevel(false));
  }
  // The three levels, each entered before the one below it, as going down enters them.
  void FillLevels() {
    Fill(1, 0,
         {{"建築工事", "", "", rtLowerEmpty},
          {"小計", "", "", rtSubTotal},
          {"諸経費", "", "", rtSubPercent, 0.10, true},
          {"合計", "", "", rtAllTotal}});
    Fill(2, Page(1).GetRowId(3), {{"仮設工事", "", "", rtLowerEmpty}, {"計", "", "", rtSubTotal}});
    Fill(3, Page(2).GetRowId(3), {{"養生", "12", "3450"}, {"清掃片付け", "1", "15000"}, {"計", "", "", rtSubTotal}});
  }
  double Amount(int page, int row) { return static_cast<double>(Page(page).GetCell(row, kAmount)->Value); }

  TempDir dir;
  TDocument doc;
  std::vector<std::unique_ptr<TDBSheet>> pages;
};

}  // namespace

TEST(TemplateTotals, AnOwningRowCarriesItsLevelsAmountAndTheTotalsAndTitleFollow) {
  struct TCase {
    const char* How;
    bool WholeRecalculation;  // else each level passes its totals up as going up leaves it
  };
  for (const TCase& c : {TCase{"going up the levels", false}, TCase{"recalculating the document", true}}) {
    SCOPED_TRACE(c.How);
    TNewEstimate e;
    e.FillLevels();
    if (c.WholeRecalculation) {
      for (int page = 3; page >= 1; --page) ASSERT_TRUE(e.Page(page).ShowLevel(-1));
      EXPECT_EQ(RecalculateAll(e.doc, {}).Fault, 0);
      ASSERT_TRUE(e.Page(1).ShowLevel(0));
      ASSERT_TRUE(e.Page(2).ShowLevel(e.Page(1).GetRowId(3)));
      ASSERT_TRUE(e.Page(3).ShowLevel(e.Page(2).GetRowId(3)));
    } else {
      PassLevelTotals(e.Page(3), e.Page(2), true);
      PassLevelTotals(e.Page(2), e.Page(1), true);
    }
    EXPECT_DOUBLE_EQ(e.Amount(3, 5), kItems);  // 計 of the items
    EXPECT_DOUBLE_EQ(e.Amount(2, 3), kItems);  // 仮設工事
    EXPECT_DOUBLE_EQ(e.Amount(2, 4), kItems);  // its 計
    EXPECT_DOUBLE_EQ(e.Amount(1, 3), kItems);  // 建築工事
    EXPECT_DOUBLE_EQ(e.Amount(1, 4), kItems);  // 小計
    EXPECT_DOUBLE_EQ(e.Amount(1, 5), kOverhead);
    EXPECT_DOUBLE_EQ(e.Amount(1, 6), kItems + kOverhead);  // 合計
    EXPECT_EQ(e.Page(1).GetRowType(3), rtLowerData);

    // 見積金額 on the title sheet: the top level's amount total.
    TSpreadSheet title;
    title.SetGridDrawMode(2);
    title.SetColCount(63);
    title.SetRowCount(kSheetRows);
    title.SetSheetReference(2);
    title.SetTabSheet(&e.Page(1));
    ASSERT_EQ(title.LoadFromFile(e.dir / "NEW.VDR" / kTitleSheetFile), TSpreadSheet::TSheetLoadResult::Loaded);
    title.RecalcAll();
    EXPECT_EQ(title.GetCellInputText(7, 4), "=!F0");
    EXPECT_DOUBLE_EQ(static_cast<double>(title.GetCell(7, 4)->Value), kItems + kOverhead);
  }
}

// The sample's owning rows, recalculated with the columns it shares with the template, keep
// the estimate's figures.
TEST(TemplateTotals, TheSampleRecalculatedKeepsItsTotal) {
  TempDir dir;
  TDocument doc;
  std::string why;
  ASSERT_TRUE(OpenFolder(doc, SampleFolder(dir.Path()), &why)) << why;
  EXPECT_EQ(RecalculateAll(doc, {}).Fault, 0);
  auto root = UnshownLevelSheet(doc, arMit, 1);
  ASSERT_TRUE(root->ShowLevel(0));
  const auto figure = [](long double x) { return static_cast<double>(x); };
  EXPECT_DOUBLE_EQ(figure(root->GetCell(5, kAmount)->Value), figure(kSampleDirectCost));
  EXPECT_DOUBLE_EQ(figure(root->GetCell(7, kAmount)->Value), figure(kSampleTotal));
  EXPECT_DOUBLE_EQ(figure(root->GetSumValue(2, kAmount)), figure(kSampleTotal));
  EXPECT_TRUE(root->ShowLevel(-1));
}
