/*
 * Pins down the layout file format from both sides. Some tests build a TLayoutContents, write it
 * to bytes and inspect the records; others feed complete, cut or hand-made bytes to the reader and
 * compare what it fills in. SampleLayout is the shared full example, ReadBack the shared reading
 * step, and Cleared the state expected after a failed read. The revision links the two sides:
 * writing a modified layout raises it, and comparing it with the catalogue revision decides which
 * options and base styles come through.
 */
#include "foundation/LayoutFile.h"

#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

using namespace layouttest;
using testsupport::SJ;

namespace {

// A layout that uses every record the file knows.
TLayoutContents SampleLayout() {
  TLayoutContents l;
  l.LayoutId = 7;
  // Equal revisions and an unset Modified keep the number at 12 when the sample is written, which
  // the round trip depends on.
  l.Revision = 12;
  l.CatalogueRevision = 12;
  l.HeaderCount = 2;
  l.DetailCount = 2;
  l.FooterCount = 1;
  l.LoadedDetailCount = 2;
  // Column 4 has a negative width, which counts as hidden; the value must still come back with its
  // sign.
  l.ColWidths = {{1, 3000}, {2, 1500}, {4, -1200}};
  l.RowHeights = {{1, 800}, {11, 500}, {12, 700}, {21, 450}};
  // Rectangles are given column first (left, top, right, bottom), while CellAt and the Put helpers
  // take the row first. The second merge is column 1, rows 11 to 12.
  l.Merges = {MakeRect(1, 1, 3, 1), MakeRect(1, 11, 1, 12)};
  PutText(l, 1, 1, SJ("御見積書"), 4);
  PutText(l, 2, 5, "Total", 0);
  // Row 21 is the first footer row; header rows start at 1 and detail rows at 11.
  TLayoutCell& f = l.CellAt(21, 2);
  f.ValueKind = 3;
  f.Text = "=TITLE(!A0)";
  f.Style = 9;
  PutDetail(l, 11, 1, "品名", 2);
  PutDetail(l, 11, 2, "数量", 3);
  PutDetail(l, 12, 2, "金額", 0);
  l.CellAt(11, 2).Options = loNoPageTotal | loImeOn;
  TLayoutCell& s = l.CellAt(2, 3);
  // A value kind other than empty gets the style written even though the cell has no text.
  s.ValueKind = 1;
  s.Style = 6;
  l.Margins = {800, 500, 500, 1200};
  l.PrintArea = MakeRect(1, 1, 5, 20);
  l.PaperSize = 8;
  l.PaperOrientation = 2;
  // Items 0 and 4 are both shown by detail cells above. An item that no cell shows would be
  // written as -1 and break the round trip.
  l.PageTotalCol = 0;
  l.PageTotalMode = 2;
  l.SheetTotalCol = 4;
  l.SheetTotalMode = 3;
  l.PageTotalTitle = SJ("ページ計");
  l.SheetTotalTitle = SJ("合計");
  l.RestatedTotalTitle = SJ("改め計");
  l.InputOrders = {{0, 1}, {2, 0}};
  l.UpperColumns = {{4, 4}};
  return l;
}

// Returns the layout even when reading fails, so a test can compare the leftovers with Cleared;
// ok, when given, receives the reader's result. Passing a null fields pointer reads without column
// definitions.
TLayoutContents ReadBack(const std::string& bytes, int catalogueRevision, bool callOwnPrint = false,
                         const TLayoutFields* fields = &Items(), bool* ok = nullptr) {
  TLayoutReadOptions o;
  o.CatalogueRevision = catalogueRevision;
  o.CallOwnPrint = callOwnPrint;
  o.Fields = fields;
  TLayoutContents l;
  TMemoryStream m(bytes);
  const bool read = ReadLayoutStream(m, l, o);
  if (ok) *ok = read;
  return l;
}

// The catalogue revision is the one thing a failed read leaves set, since it comes from the
// options and not from the file.
TLayoutContents Cleared(int catalogueRevision) {
  TLayoutContents l;
  l.CatalogueRevision = catalogueRevision;
  return l;
}

}  // namespace

TEST(LayoutFile, WrittenAndReadBackGivesTheSameLayout) {
  const TLayoutContents original = SampleLayout();
  bool ok = false;
  const TLayoutContents back = ReadBack(Written(original), 12, false, &Items(), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(back, original);
  // And once more: the second generation is byte for byte the first.
  EXPECT_EQ(Written(back), Written(original));
}

// Cells come row by row and, inside a row, by column, whatever order they were created in: (2,3)
// is added last in SampleLayout but written before (2,5). Each record for the full sheet is
// followed directly by its counterpart for the visible part, such as 577 by 833. Adding a cell or
// an option to SampleLayout changes this list.
TEST(LayoutFile, RecordsComeInTheWritersOrder) {
  const std::vector<std::uint16_t> expected = {
      9,   801, 802, 816, 810, 811, 812,  // frame, catalogue records, bands
      554, 554, 554, 555, 555, 555, 555,  // widths, heights
      586, 842, 586, 842,                 // merges with their visible parts
      577, 833, 580,                      // (1,1) heading
      577, 833,                           // (2,3) style only
      577, 833, 580,                      // (2,5) text
      577, 833, 579, 835,                 // (11,1) item 0
      577, 833, 579, 835, 583, 839,       // (11,2) item 2 with options
      577, 833, 579, 835,                 // (12,2) item 4
      577, 833, 580,                      // (21,2) formula
      673, 674, 678, 849, 850, 858, 859, 860,
      851, 851, 852,                      // maps, per detail cell
      10};
  EXPECT_EQ(Tags(Written(SampleLayout())), expected);
}

// The catalogue reader relies on position: the frame record, then 801, then 802. It does not
// search ahead, so an 816 slipped in between is enough to make it give up, as is a layout id of
// -1.
TEST(LayoutFile, CatalogueReadsIdAndRevisionFromTheFixedRecords) {
  const std::string good = Written(SampleLayout());
  TMemoryStream m(good);
  auto info = ReadLayoutCatalogueInfo(m);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->LayoutId, 7);
  EXPECT_EQ(info->Revision, 12);

  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"second record not 801", Framed(Record(802, I32(3) + U16s({0})) + Record(801, I32(7)))},
      {"third record not 802", Framed(Record(801, I32(7)) + Record(816, U16s({0})) + Record(802, I32(3) + U16s({0})))},
      {"no layout id", Framed(Record(801, I32(-1)) + Record(802, I32(3) + U16s({0})))},
      {"cut", good.substr(0, 10)},
  };
  for (const auto& c : cases) {
    TMemoryStream s(c.bytes);
    EXPECT_FALSE(ReadLayoutCatalogueInfo(s)) << c.what;
  }
}

// A modified save adds 1 to the revision and builds the flags from 1 for modified, 2 for changed
// widths and 4 for a changed detail band, so all three give 7. Without Modified the other two
// marks count for nothing: 5 stays 5 with flags 0. INT_MAX starts again at 1 instead of
// overflowing.
TEST(LayoutFile, RevisionRuleOnSave) {
  struct Case {
    bool modified, widths, detail;
    std::int32_t revision;
    std::int32_t wantRevision;
    std::uint16_t wantFlags;
  };
  const Case cases[] = {
      {false, true, true, 5, 5, 0},   {true, false, false, 5, 6, 1},        {true, true, false, 5, 6, 3},
      {true, false, true, 5, 6, 5},   {true, true, true, 5, 6, 7},          {true, false, false, INT_MAX, 1, 1},
  };
  for (const auto& c : cases) {
    TLayoutContents l;
    l.Modified = c.modified;
    l.ColWidthsChanged = c.widths;
    l.DetailBandChanged = c.detail;
    l.Revision = c.revision;
    TMemoryStream m;
    WriteLayoutStream(m, l, nullptr);
    const auto recs = Records(m.Data());
    // Index 2 is the revision record, after the frame record and the layout id. The assertion
    // comes first because the payload reads below only make sense for that tag.
    ASSERT_EQ(recs[2].Tag, ltRevision);
    TMemoryStream p(recs[2].Payload);
    EXPECT_EQ(p.ReadI32(), c.wantRevision) << c.revision;
    EXPECT_EQ(p.ReadU16(), c.wantFlags) << c.modified << c.widths << c.detail;
    // The writer updates the layout it is given, not just the bytes, which is why it takes a
    // non-const reference.
    EXPECT_EQ(l.Revision, c.wantRevision);
  }
}

TEST(LayoutFile, SaveRaisesTheRevisionOncePerModifiedSave) {
  testsupport::TempDir dir;
  TLayoutContents l = SampleLayout();
  l.Modified = true;
  ASSERT_TRUE(SaveLayoutFile(dir / "A.VQM", l, &Items()));
  EXPECT_EQ(l.Revision, 13);
  EXPECT_FALSE(l.Modified);
  const std::uint16_t flags = l.RevisionFlags;
  EXPECT_NE(flags, 0);
  // The first save reset Modified, so this one must write 13 again and not 14.
  ASSERT_TRUE(SaveLayoutFile(dir / "A.VQM", l, &Items()));
  EXPECT_EQ(l.Revision, 13);

  TLayoutContents back;
  TLayoutReadOptions o;
  o.Fields = &Items();
  ASSERT_TRUE(LoadLayout(dir / "A.VQM", back, o));
  EXPECT_EQ(back.Revision, 13);
  EXPECT_EQ(back.RevisionFlags, flags);  // an unchanged save keeps the revision's flags
}

// A modified save marks the changed cells (583 with 0x80, 840 base styles) and flags the
// revision; read back as catalogued and saved unchanged, the file keeps all of it, since the
// level sheets that have not yet taken this revision read it.
TEST(LayoutFile, UnchangedSaveOfACataloguedLayoutKeepsItsMarks) {
  TLayoutContents l = SampleLayout();
  // Row 11, column 2, item 2 with base style 5, while the cell itself now has style 3.
  l.BaseCells = {{11, 2, 2, 5}};  // 数量
  l.CellAt(11, 2).Changed = lcStyleChanged;
  l.CellAt(1, 1).Changed = lcValueChanged;
  l.Modified = true;
  l.ColWidthsChanged = true;
  // Written works on a copy: the bytes carry revision 13 while l stays at 12 and modified.
  const std::string designed = Written(l);
  // The search text is 840 (0x0348) in little-endian order followed by the length 8. The explicit
  // size 4 is needed because the last byte is zero and would otherwise end the string early.
  ASSERT_NE(designed.find(std::string("\x48\x03\x08\x00", 4)), std::string::npos);  // an 840 record
  // Reading with catalogue revision 13 matches the revision in the bytes, so this is the case of
  // an already catalogued layout.
  TLayoutContents back = ReadBack(designed, 13, true);
  EXPECT_EQ(back.Revision, 13);
  EXPECT_EQ(back.FindCell(11, 2)->Options, loNoPageTotal | loImeOn);  // the mark is not the designer's
  // The 0x80 mark is gone from Options but must still be carried somewhere in the layout, or the
  // second writing would lose it and the bytes would differ.
  EXPECT_EQ(Written(back), designed);
}

TEST(LayoutFile, FailedSaveKeepsTheFileAndTheRevision) {
  testsupport::TempDir dir;
  TLayoutContents l = SampleLayout();
  l.Modified = true;
  std::string error;
  // The parent directory does not exist, so the save cannot succeed. The raised revision and the
  // reset of Modified may reach the caller's layout only after a successful save; otherwise a
  // retry would skip a number or be taken for an unchanged save.
  EXPECT_FALSE(SaveLayoutFile(dir / "missing" / "A.VQM", l, &Items(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(l.Revision, 12);
  EXPECT_TRUE(l.Modified);
}

TEST(LayoutFile, DetailCellNamingNoItemIsNotWritten) {
  TLayoutContents l;
  PutDetail(l, 11, 1, "品名");
  PutDetail(l, 11, 2, "未定義");
  // An empty title matches no item, so the brackets alone are dropped as well.
  PutText(l, 11, 3, "[]");
  const std::string bytes = Written(l);
  int detailRecords = 0;
  for (const auto& r : Records(bytes)) detailRecords += r.Tag == ltDetailColumn;
  EXPECT_EQ(detailRecords, 1);
  const TLayoutContents back = ReadBack(bytes, 0);
  EXPECT_TRUE(back.FindCell(11, 1));
  EXPECT_FALSE(back.FindCell(11, 2));

  // Without column definitions no detail cell is written at all.
  int withoutFields = 0;
  for (const auto& r : Records(Written(l, nullptr))) withoutFields += r.Tag == ltDetailColumn;
  EXPECT_EQ(withoutFields, 0);
}

TEST(LayoutFile, EmptyCellsAndHiddenBandRowsWriteNothing) {
  TLayoutContents l;
  // A style by itself does not make a cell worth writing; the same cell with value kind 1 would be
  // written, as (2,3) in the sample is.
  l.CellAt(1, 1).Style = 5;  // value kind empty
  PutText(l, 2, 1, "x");     // header shows one row only
  PutText(l, 12, 1, "[x]");  // detail shows one row only
  const auto tags = Tags(Written(l));
  EXPECT_EQ(std::count(tags.begin(), tags.end(), ltCellStyle), 0);
  EXPECT_EQ(std::count(tags.begin(), tags.end(), ltCellText), 0);
}

// A width or height of zero or less hides a column or row. The full records ignore this and keep
// the cell, while the records for the visible part leave hidden cells out and shrink merges to the
// shown columns. Here columns 1 and 4 remain of 1 to 5, so the merge becomes 1 to 4.
TEST(LayoutFile, VisiblePartsFollowHiddenColumnsAndRows) {
  TLayoutContents l;
  l.DetailCount = 3;
  l.ColWidths = {{2, 0}, {3, -500}, {5, 0}};
  l.RowHeights = {{11, 0}};
  PutDetail(l, 11, 1, "品名");
  PutDetail(l, 12, 2, "規格");         // hidden by the zero-width column
  l.Merges = {MakeRect(1, 12, 5, 13)};  // spans hidden columns 2, 3 and 5
  PutDetail(l, 12, 1, "数量");

  EXPECT_FALSE(l.VisiblePart(11, 1));                       // its row has height 0
  EXPECT_FALSE(l.VisiblePart(12, 2));
  EXPECT_EQ(l.VisiblePart(12, 1), MakeRect(1, 12, 4, 13));  // first .. last shown column

  std::vector<Rec> recs = Records(Written(l));
  // a and b are the first two numbers of the payload in file order: row and column for cell
  // records, but left and top for merges. That is why the merge is looked up as (1, 12) and a cell
  // as (12, 2).
  auto find = [&](std::uint16_t tag, int a, int b) {
    for (const auto& r : recs) {
      if (r.Tag != tag) continue;
      TMemoryStream p(r.Payload);
      if (p.ReadU16() == a && p.ReadU16() == b) return true;
    }
    return false;
  };
  EXPECT_TRUE(find(ltCellStyle, 11, 1));
  EXPECT_FALSE(find(ltVisibleStyle, 11, 1));
  EXPECT_TRUE(find(ltDetailColumn, 12, 2));
  EXPECT_FALSE(find(ltVisibleDetailColumn, 12, 2));
  EXPECT_TRUE(find(ltVisibleMerge, 1, 12));
  for (const auto& r : recs) {
    if (r.Tag == ltVisibleMerge) {
      EXPECT_EQ(r.Payload, U16s({1, 12, 4, 13}));
    }
  }
  // 1 + the rightmost visible column of a detail cell with text.
  EXPECT_EQ(l.UsedWidth(), 5);
}

// Both sides compare the layout's revision with the catalogue's. Writing with equal revisions
// drops 0x30 from the options, so 0x31 with the 0x80 mark is stored as 0x81. Reading with equal
// revisions also drops 0x80 and leaves 0x01, and takes the base style from the cell itself.
TEST(LayoutFile, CatalogueRevisionDecidesOptionsAndBaseStyles) {
  TLayoutContents l;
  l.Revision = 4;
  l.CatalogueRevision = 4;
  PutDetail(l, 11, 1, "品名", 3);
  l.CellAt(11, 1).Options = 0x31;
  l.CellAt(11, 1).Changed = lcStyleChanged;
  l.BaseCells = {{11, 1, 0, 8}};
  const std::string bytes = Written(l);
  {
    SCOPED_TRACE("revision unchanged since cataloguing");
    const TLayoutContents back = ReadBack(bytes, 4, true);
    ASSERT_TRUE(back.FindCell(11, 1));
    EXPECT_EQ(back.FindCell(11, 1)->Options, 0x01);  // 0x31 | 0x80 without the high bits
    ASSERT_EQ(back.BaseCells.size(), 1u);
    EXPECT_EQ(back.BaseCells[0], (TLayoutBaseCell{11, 1, 0, 3}));  // 840 ignored, the style kept
  }
  {
    SCOPED_TRACE("revision differs");
    // Same bytes, but the reader is told 3 where they say 4, so the mark stays and the base style
    // 8 comes from the 840 record.
    const TLayoutContents back = ReadBack(bytes, 3, true);
    EXPECT_EQ(back.FindCell(11, 1)->Options, 0x81);
    ASSERT_EQ(back.BaseCells.size(), 1u);
    EXPECT_EQ(back.BaseCells[0], (TLayoutBaseCell{11, 1, 0, 8}));
  }
  {
    SCOPED_TRACE("written under a revision the catalogue does not know");
    // Only the writer's side changes against the case before: 4 and 3 now differ when writing, so
    // 0x30 is kept and 0x31 | 0x80 gives 0xB1.
    l.CatalogueRevision = 3;
    const TLayoutContents back = ReadBack(Written(l), 3, true);
    EXPECT_EQ(back.FindCell(11, 1)->Options, 0xB1);
  }
}

TEST(LayoutFile, TotalTitleColumnNotShownIsWrittenAsNone) {
  TLayoutContents l;
  PutDetail(l, 11, 1, "品名");
  // No detail cell shows item 3. The column is lost but the mode is kept, and item 0, which is
  // shown, passes unchanged.
  l.PageTotalCol = 3;
  l.PageTotalMode = 1;
  l.SheetTotalCol = 0;
  const TLayoutContents back = ReadBack(Written(l), 0);
  EXPECT_EQ(back.PageTotalCol, -1);
  EXPECT_EQ(back.PageTotalMode, 1);
  EXPECT_EQ(back.SheetTotalCol, 0);
}

// Well-formed records with values out of range are skipped or replaced one at a time, and the read
// still succeeds. Only a broken record structure makes it fail. Columns end at 60 and rows at 29;
// a band count that is refused leaves the default of 1.
TEST(LayoutFile, ReadingBoundsWhatTheFileSets) {
  struct Case {
    const char* what;
    std::string records;
    std::function<void(const TLayoutContents&)> check;
  };
  const Case cases[] = {
      {"merge reaching the column count", Record(ltMerge, U16s({1, 1, 61, 2})),
       [](const TLayoutContents& l) { EXPECT_TRUE(l.Merges.empty()); }},
      {"merge reaching the row count", Record(ltMerge, U16s({1, 21, 2, 30})),
       [](const TLayoutContents& l) { EXPECT_TRUE(l.Merges.empty()); }},
      {"band counts out of range", Record(ltHeaderRows, U16s({10})) + Record(ltDetailRows, U16s({0xFFFF})) +
           Record(ltFooterRows, U16s({0x7FFF})),
       [](const TLayoutContents& l) {
         EXPECT_EQ(l.HeaderCount, 1);
         EXPECT_EQ(l.DetailCount, 1);
         EXPECT_EQ(l.FooterCount, 1);
       }},
      {"detail band keeps one row", Record(ltDetailRows, U16s({0})) + Record(ltHeaderRows, U16s({0})),
       [](const TLayoutContents& l) {
         EXPECT_EQ(l.DetailCount, 1);
         EXPECT_EQ(l.HeaderCount, 0);
       }},
      {"extents beyond what the grid takes", Record(ltColWidth, U16s({3}) + I32(40000)) +
           Record(ltRowHeight, U16s({11}) + I32(-40000)) + Record(ltRowHeight, U16s({500}) + I32(100)) +
           Record(ltColWidth, U16s({61}) + I32(100)),
       [](const TLayoutContents& l) {
         EXPECT_TRUE(l.ColWidths.empty());
         EXPECT_TRUE(l.RowHeights.empty());
       }},
      {"extents of the lowest magnitude", Record(ltColWidth, U16s({3}) + I32(INT_MIN)) +
           Record(ltRowHeight, U16s({11}) + I32(INT_MIN)),
       [](const TLayoutContents& l) {
         EXPECT_TRUE(l.ColWidths.empty());
         EXPECT_TRUE(l.RowHeights.empty());
       }},
      {"cells outside the sheet", Record(ltCellStyle, U16s({30, 1}) + I32(4)) +
           Record(ltCellStyle, U16s({1, 61}) + I32(4)) + Record(ltCellStyle, U16s({10, 1}) + I32(4)),
       [](const TLayoutContents& l) { EXPECT_TRUE(l.Cells.empty()); }},
      {"detail text outside the detail band", Record(ltDetailColumn, U16s({1, 1, 0})),
       [](const TLayoutContents& l) { EXPECT_TRUE(l.Cells.empty()); }},
      {"header text inside the detail band",
       Record(ltCellText, U16s({11, 1}) + std::string(1, '\3') + U16s({1}) + "x"),
       [](const TLayoutContents& l) { EXPECT_TRUE(l.Cells.empty()); }},
      {"text of 2048 bytes", Record(ltCellText, U16s({1, 1}) + std::string(1, '\3') + U16s({2048}) +
                                                    std::string(2048, 'x')),
       [](const TLayoutContents& l) { EXPECT_TRUE(l.Cells.empty()); }},
      {"negative maps and title columns", Record(ltInputOrder, U16s({0xFFFF, 1})) +
           Record(ltUpperColumn, U16s({1, 0xFFFF})) + Record(ltPageTotal, U16s({0xFFFF, 0x0102})),
       [](const TLayoutContents& l) {
         EXPECT_TRUE(l.InputOrders.empty());
         EXPECT_TRUE(l.UpperColumns.empty());
         EXPECT_EQ(l.PageTotalCol, -1);
         // Only the low byte of 0x0102 counts as the mode.
         EXPECT_EQ(l.PageTotalMode, 2);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool ok = false;
    const TLayoutContents l = ReadBack(Framed(c.records), 0, true, &Items(), &ok);
    EXPECT_TRUE(ok);
    c.check(l);
  }
}

// With no column definitions the item indexes cannot be turned into titles, so detail text is left
// out while everything else is read. The check allows the cell to exist for its style as long as
// its text is empty.
TEST(LayoutFile, HiddenPrintSheetLeavesDetailCellsOut) {
  const TLayoutContents back = ReadBack(Written(SampleLayout()), 12, false, nullptr);
  EXPECT_FALSE(back.FindCell(11, 1) && !back.FindCell(11, 1)->Text.empty());
  ASSERT_TRUE(back.FindCell(1, 1));
  EXPECT_EQ(back.FindCell(1, 1)->Text, SJ("御見積書"));
  EXPECT_EQ(back.ColWidths, SampleLayout().ColWidths);
  EXPECT_EQ(back.PageTotalTitle, SJ("ページ計"));
}

// Every proper prefix of a good file has to fail, including the one that lacks just the last byte
// of the closing record. Whatever was read up to the break must be cleared, so no half-filled
// layout is left behind.
TEST(LayoutFile, CutDamagedOrForeignFileClearsTheLayout) {
  const std::string good = Written(SampleLayout());
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    bool ok = true;
    const TLayoutContents l = ReadBack(good.substr(0, cut), 5, true, &Items(), &ok);
    EXPECT_FALSE(ok) << cut;
    EXPECT_EQ(l, Cleared(5)) << cut;
  }
  const std::string damaged[] = {
      Framed(Record(ltCellStyle, U16s({1, 1}))),               // record shorter than its tag's layout
      Framed(Record(ltLayoutId, I32(3) + "xx")),               // longer
      Framed(Record(ltCellText, U16s({1, 1}) + "\3" + U16s({9}) + "abc")),
      std::string("Vela layout? no, a text file\r\n"),
  };
  for (const auto& bytes : damaged) {
    bool ok = true;
    EXPECT_EQ(ReadBack(bytes, 0, true, &Items(), &ok), Cleared(0));
    EXPECT_FALSE(ok);
  }
}

// A file that cannot be opened leaves the caller's layout as it was, unlike one that opens and
// turns out damaged, which clears it.
TEST(LayoutFile, MissingFileLeavesTheLayoutAlone) {
  testsupport::TempDir dir;
  TLayoutContents l = SampleLayout();
  EXPECT_FALSE(LoadLayout(dir / "NONE.VQM", l, {}));
  EXPECT_EQ(l, SampleLayout());
}

// From 26 on there are two letters: the first is index / 26 counted from A as 1, the second index
// % 26 counted from A as 0. For 60 that is 2 and 8, so BI. An index outside 0 to 60 gives ZZ.
TEST(LayoutFile, DetailColumnLetters) {
  const std::pair<int, const char*> cases[] = {{0, "A"},   {25, "Z"},  {26, "AA"}, {27, "AB"}, {52, "BA"},
                                               {59, "BH"}, {60, "BI"}, {61, "ZZ"}, {-1, "ZZ"}, {-26, "ZZ"}};
  for (const auto& [index, letters] : cases) EXPECT_EQ(DetailColumnLetters(index), letters) << index;
}
