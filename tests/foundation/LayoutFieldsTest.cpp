/*
 * Checks that LayoutFieldsOf gives the layout code a live view of a sheet controller's
 * definitions. The first test asks the two lookups directly, title to index and index to title.
 * The second hands them to the writer and the reader, so a detail cell's bracketed title goes into
 * the bytes as an index and comes back as a title.
 */
#include "foundation/LayoutFile.h"
#include "foundation/SheetCtrl.h"

#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

using namespace layouttest;
using testsupport::SJ;

namespace {

TDBDefRecord Named(const std::string& utf8) {
  TDBDefRecord r;
  r.Name = SJ(utf8);
  return r;
}

}  // namespace

TEST(LayoutFields, LookUpTheDefinitionsOfASheetController) {
  TSheetCtrl ctrl;
  ctrl.Defines().SetRecord(0, Named("品名"));
  ctrl.Defines().SetRecord(2, Named("Qty"));
  ctrl.Defines().SetRecord(61, Named("外"));  // in memory only, never in a file
  // f looks into ctrl on every call, so ctrl has to outlive it.
  const TLayoutFields f = LayoutFieldsOf(ctrl);

  EXPECT_EQ(f.FindByTitle(SJ("品名")), 0);
  EXPECT_EQ(f.FindByTitle("Qty"), 2);
  EXPECT_EQ(f.FindByTitle("QTY"), -1);  // exact, case-sensitive
  EXPECT_EQ(f.FindByTitle(SJ("外")), -1);
  EXPECT_EQ(f.FindByTitle(""), -1);

  EXPECT_EQ(f.TitleOf(0), SJ("品名"));
  EXPECT_EQ(f.TitleOf(2), "Qty");
  EXPECT_EQ(f.TitleOf(1), std::nullopt);
  EXPECT_EQ(f.TitleOf(61), std::nullopt);
  EXPECT_EQ(f.TitleOf(-1), std::nullopt);

  // The adapter reads the controller as it stands, not a copy.
  ctrl.Defines().SetRecord(1, Named("Spec"));
  EXPECT_EQ(f.FindByTitle("Spec"), 1);
  EXPECT_EQ(f.TitleOf(1), "Spec");
}

TEST(LayoutFields, DetailCellsRoundTripThroughTheSheetController) {
  TSheetCtrl ctrl;
  ctrl.Defines().SetRecord(0, Named("品名"));
  ctrl.Defines().SetRecord(4, Named("金額"));
  const TLayoutFields f = LayoutFieldsOf(ctrl);

  TLayoutContents l;
  l.DetailCount = 1;
  PutDetail(l, 11, 1, "品名", 3);
  PutDetail(l, 11, 2, "金額");
  PutDetail(l, 11, 3, "単価");  // no such item: not written
  // Of the three titles only those at 0 and 4 resolve, so two 579 records are expected.
  const std::string bytes = Written(l, &f);

  std::vector<std::pair<int, int>> detailColumns;  // (layout column, detail column) of 579
  for (const Rec& r : Records(bytes)) {
    if (r.Tag != ltDetailColumn) continue;
    TMemoryStream p(r.Payload);
    // A 579 payload is row, column and definition index, 16 bits each; the row is read only to
    // step past it.
    p.ReadU16();
    const int col = p.ReadU16();
    detailColumns.emplace_back(col, p.ReadI16());
  }
  // The index is the slot in Defines, not the order of the cells: the second cell gives 4.
  EXPECT_EQ(detailColumns, (std::vector<std::pair<int, int>>{{1, 0}, {2, 4}}));

  TLayoutReadOptions o;
  o.Fields = &f;
  TLayoutContents back;
  TMemoryStream m(bytes);
  ASSERT_TRUE(ReadLayoutStream(m, back, o));
  ASSERT_NE(back.FindCell(11, 1), nullptr);
  EXPECT_EQ(back.FindCell(11, 1)->Text, "[" + SJ("品名") + "]");
  EXPECT_EQ(back.FindCell(11, 1)->Style, 3);
  ASSERT_NE(back.FindCell(11, 2), nullptr);
  EXPECT_EQ(back.FindCell(11, 2)->Text, "[" + SJ("金額") + "]");
  EXPECT_EQ(back.FindCell(11, 3), nullptr);
}
