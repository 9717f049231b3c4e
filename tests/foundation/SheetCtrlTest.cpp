/*
 * Exercises column definitions and column extents, mostly by writing one controller to bytes and
 * reading them into another. Field numbers and grid columns differ by three, because the first
 * three columns are fixed: field 0 is column 3. Both readers demand a complete frame, and on
 * damage fall back to an empty definition list or to default widths, margins and print area, while
 * the row height survives. The byte helpers from the shared fixtures let the tests also feed
 * streams a writer would not produce.
 */
#include "foundation/SheetCtrl.h"

#include "SettingsFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace settingsfixtures;

namespace {

TDBDefRecord Def(const std::string& name, int kind = ckText) {
  TDBDefRecord r;
  r.Name = name;
  r.Kind = static_cast<std::int8_t>(kind);
  return r;
}

std::string WriteDefs(TSheetCtrl& c) { return WrittenBytes(c, &TSheetCtrl::WriteDefines); }
bool ReadDefs(TSheetCtrl& c, const std::string& bytes) { return ReadFromBytes(c, &TSheetCtrl::ReadDefines, bytes); }
std::string WriteExts(TSheetCtrl& c) { return WrittenBytes(c, &TSheetCtrl::WriteExtents); }
bool ReadExts(TSheetCtrl& c, const std::string& bytes) { return ReadFromBytes(c, &TSheetCtrl::ReadExtents, bytes); }

}  // namespace

TEST(SheetCtrl, DefinitionRecordsHaveTheirFixedBytes) {
  TSheetCtrl c;
  TDBDefRecord r = Def("AB", ckNumber);
  r.Formula = "=1";
  r.RefField = 5;
  r.RefMode = lmLink;
  r.LevelRound[2] = 21;  // level 3
  c.Defines().SetRecord(2, r);
  // Each line is tag, payload length, then the field number 2 ahead of the value. The last
  // definition record, FE 02, carries level 3 as a byte and 21 as 15 00; the other nine levels,
  // left at their default, have no record. Unset link fields and modes are still written, as FF
  // FF.
  EXPECT_EQ(WriteDefs(c), Hex("09 00 00 00"
                              " E0 02 06 00 02 00 02 00 'AB'"
                              " E1 02 04 00 02 00 04 00"
                              " E2 02 06 00 02 00 02 00 '=1'"
                              " E3 02 04 00 02 00 FF FF"
                              " E4 02 04 00 02 00 05 00"
                              " E5 02 04 00 02 00 01 00"
                              " E6 02 04 00 02 00 FF FF"
                              " E7 02 04 00 02 00 FF FF"
                              " FE 02 05 00 02 00 03 15 00"
                              " 0A 00 00 00"));
  EXPECT_EQ(c.HasRefLink(), 1);
  EXPECT_EQ(c.HasRefDataLink(), 1);
  EXPECT_EQ(c.HasExtLink(), 0);
}

TEST(SheetCtrl, DefinitionsRoundTrip) {
  TSheetCtrl c;
  TDBDefRecord tree = Def(testsupport::SJ("品名"), ckTreeText);
  TDBDefRecord sum = Def("SUM", ckSumNumber);
  sum.Formula = "=a0*b0";
  sum.UpperTotal = 4;
  sum.ExtField = 9;
  sum.ExtMode = lmCopy;
  sum.LevelRound = {1, -2, 3, 4, 5, 6, 7, 8, 9, 10};
  c.Defines().SetRecord(0, tree);
  c.Defines().SetRecord(7, sum);
  c.Defines().SetRecord(59, Def("last", ckNameList9));
  const std::string bytes = WriteDefs(c);
  EXPECT_EQ(c.TreeCol(), 3);

  TSheetCtrl d;
  ASSERT_TRUE(ReadDefs(d, bytes));
  ASSERT_TRUE(d.IsFieldDefined(0) && d.IsFieldDefined(7) && d.IsFieldDefined(59));
  EXPECT_EQ(d.Defines().GetItem(0)->Rec, tree);
  EXPECT_EQ(d.Defines().GetItem(7)->Rec, sum);
  EXPECT_EQ(d.GetFieldKind(59), ckNameList9);
  EXPECT_FALSE(d.IsFieldDefined(1));
  EXPECT_EQ(d.TreeCol(), 3);
  EXPECT_EQ(d.GetTreeFieldName(), "0");
  // A copy link counts as a link but not as a data link, so only the first of the two flags is
  // set.
  EXPECT_EQ(d.HasExtLink(), 1);
  EXPECT_EQ(d.HasExtDataLink(), 0);
  EXPECT_EQ(WriteDefs(d), bytes);
}

TEST(SheetCtrl, DefinitionsThatAreNotWritten) {
  TSheetCtrl c;
  c.Defines().SetRecord(1, Def("kept"));
  c.Defines().SetRecord(2, Def(""));                     // empty name
  c.Defines().SetRecord(3, Def(std::string(1024, 'n')));  // name over the limit
  c.Defines().SetRecord(4, Def("negative", -1));
  c.Defines().SetRecord(60, Def("beyond the fields"));
  TSheetCtrl d;
  ASSERT_TRUE(ReadDefs(d, WriteDefs(c)));
  // Field 1 is the only one kept, yet the count is 2: it covers slots 0 and 1 up to the highest
  // field, not the number of definitions.
  EXPECT_EQ(d.Defines().GetCount(), 2);
  EXPECT_EQ(d.GetFieldTitle(1), "kept");
  for (int f : {2, 3, 4, 60}) EXPECT_FALSE(d.IsFieldDefined(f)) << f;
}

TEST(SheetCtrl, FormulaLimit) {
  // A formula of 2047 bytes is the longest that survives the round trip. One byte more loses just
  // the formula: reading still succeeds.
  for (auto [size, kept] : {std::pair{2047u, true}, std::pair{2048u, false}}) {
    TSheetCtrl c;
    TDBDefRecord r = Def("f");
    r.Formula = std::string(size, 'x');
    c.Defines().SetRecord(0, r);
    TSheetCtrl d;
    ASSERT_TRUE(ReadDefs(d, WriteDefs(c)));
    EXPECT_EQ(d.GetFieldFormula(0), kept ? r.Formula : std::string()) << size;
  }
}

TEST(SheetCtrl, ReaderDetails) {
  const std::string d0 = U16(0);
  TSheetCtrl c;
  // 741 ahead of 740: the mode is read but gives no link flag; records of an undefined field
  // are dropped; an over-long name still makes the definition; 993 is read and not used; a
  // second 736 only renames.
  ASSERT_TRUE(ReadDefs(c, Begin() + Rec(736, d0 + Str16("a")) + Rec(741, d0 + U16(1)) + Rec(740, d0 + U16(2)) +
                              Rec(737, U16(5) + U16(0)) + Rec(993, U16(7)) +
                              Rec(736, U16(1) + Str16(std::string(1024, 'z'))) + Rec(736, d0 + Str16("b")) +
                              Rec(766, d0 + "\x0B" + U16(5)) + Rec(766, d0 + "\x0A" + U16(0xFFF6)) +
                              Rec(737, U16(1) + U16(0x0100)) + End()));
  EXPECT_EQ(c.GetFieldTitle(0), "b");
  EXPECT_EQ(c.Defines().GetItem(0)->Rec.RefMode, lmLink);
  EXPECT_EQ(c.GetRefLinkField(3, true), 2);
  EXPECT_EQ(c.HasRefLink(), 0);
  EXPECT_EQ(c.HasRefDataLink(), 0);
  EXPECT_EQ(c.TreeCol(), -1);
  EXPECT_FALSE(c.IsFieldDefined(5));
  ASSERT_TRUE(c.IsFieldDefined(1));
  EXPECT_EQ(c.GetFieldTitle(1), "");
  EXPECT_EQ(c.GetFieldKind(1), 0);  // low byte of 0x0100, but not the tree column
  // The level byte runs from 1 to 10 and the value is signed 16-bit, so 0xFFF6 under level 0x0A
  // gives -10 and the record for level 0x0B is dropped.
  EXPECT_EQ(c.GetFieldLevelRound(0, 10), -10);
  EXPECT_EQ(c.GetFieldLevelRound(0, 11), 0);
}

TEST(SheetCtrl, DamagedDefinitionFilesEmptyTheList) {
  TSheetCtrl c;
  TDBDefRecord r = Def("tree", ckTreeText);
  r.RefField = 1;
  r.RefMode = lmLink;
  c.Defines().SetRecord(0, r);
  c.Defines().SetRecord(1, Def("x"));
  const std::string bytes = WriteDefs(c);
  // Every shorter prefix is tried, including those that hold both definitions whole and miss only
  // the closing record; whatever was already read must go, with the tree column and link flags.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    TSheetCtrl d;
    EXPECT_FALSE(ReadDefs(d, bytes.substr(0, cut))) << cut;
    EXPECT_EQ(d.Defines().GetCount(), 0) << cut;
    EXPECT_EQ(d.TreeCol(), -1) << cut;
    EXPECT_EQ(d.HasRefLink() + d.HasRefDataLink(), 0) << cut;
  }
  // A known tag whose length disagrees loses step and ends in the same rule.
  TSheetCtrl e;
  // The payload has the field number but no name length, so the name read takes 0A 00 from the
  // closing record as a length of 10 and finds two bytes left.
  EXPECT_FALSE(ReadDefs(e, Begin() + Rec(736, U16(0)) + End()));
  EXPECT_EQ(e.Defines().GetCount(), 0);
}

TEST(SheetCtrl, QueriesByColumn) {
  TSheetCtrl c;
  TDBDefRecord r = Def("t");
  r.UpperTotal = 4;
  r.RefField = 2;
  r.RefMode = lmCopy;
  r.ExtField = 6;
  r.ExtMode = lmLink;
  c.Defines().SetRecord(1, r);
  c.Defines().SetRecord(3, Def("t"));
  // Column 4 is field 1, whose total goes to field 4, hence column 7. Column 6 is defined without
  // a total and column 40 has no definition; both give -1.
  EXPECT_EQ(c.GetColUpperTotal(4), 7);
  EXPECT_EQ(c.GetColUpperTotal(6), -1);
  EXPECT_EQ(c.GetColUpperTotal(40), -1);
  // With true the query accepts only lmLink, so this lmCopy reference gives -1; with false it
  // gives field 2, which is column 5.
  EXPECT_EQ(c.GetRefLinkField(4, true), -1);
  EXPECT_EQ(c.GetRefLinkField(4, false), 2);
  EXPECT_EQ(c.GetRefLinkCol(4, false), 5);
  EXPECT_EQ(c.GetExtLinkCol(4, true), 9);
  EXPECT_EQ(c.GetExtLinkField(5, false), -1);
  // Fields 1 and 3 share the title; the lower number wins, and the comparison is case-sensitive.
  EXPECT_EQ(c.FindFieldByTitle("t"), 1);
  EXPECT_EQ(c.FindFieldByTitle("T"), -1);
  EXPECT_EQ(c.GetColKind(5), ckText);
  EXPECT_EQ(c.GetColTitle(4), "t");
  EXPECT_EQ(c.ColFieldName(2), "");
  EXPECT_EQ(c.ColFieldName(3), "0");
  EXPECT_EQ(c.ColFieldName(62), "59");
  EXPECT_EQ(c.GetTreeFieldName(), "");
}

TEST(SheetCtrl, ExtentsHaveTheirFixedBytes) {
  TSheetCtrl c;
  EXPECT_EQ(WriteExts(c), Begin() + End());
  c.SetColExtent(1, 900);  // fixed columns are not written
  c.SetColExtent(4, 1500);
  c.SetColExtent(5, -2500);
  c.SetDefaultRowHeight(800);
  c.SetMargins({500, 600, 500, 500});
  c.SetPrintArea({3, 1, 8, 0});  // no range without a bottom
  // Widths are a 16-bit column and a signed 32-bit value: 1500 is DC 05 00 00 and -2500 is 3C F6
  // FF FF. Margins are four 16-bit numbers.
  EXPECT_EQ(WriteExts(c), Hex("09 00 00 00"
                              " 2A 02 06 00 04 00 DC 05 00 00"
                              " 2A 02 06 00 05 00 3C F6 FF FF"
                              " 2B 02 04 00 20 03 00 00"
                              " A1 02 08 00 F4 01 58 02 F4 01 F4 01"
                              " 0A 00 00 00"));
  c.SetPrintArea({3, 1, 8, 20});
  TSheetCtrl d;
  ASSERT_TRUE(ReadExts(d, WriteExts(c)));
  EXPECT_EQ(d.GetColExtent(4), 1500);
  EXPECT_EQ(d.GetColExtent(5), -2500);
  EXPECT_EQ(d.GetColExtent(1), 2000);
  EXPECT_EQ(d.DefaultRowHeight(), 800);
  EXPECT_EQ(d.Margins(), (TRect{500, 600, 500, 500}));
  EXPECT_EQ(d.PrintArea(), (TRect{3, 1, 8, 20}));
}

TEST(SheetCtrl, SetColExtent) {
  TSheetCtrl c;
  c.SetColExtent(5, 40000);
  EXPECT_EQ(c.GetColExtent(5), 32767);
  c.SetColExtent(5, 2000);
  // 2000 is the default width, so setting it removes the entry rather than storing it, and nothing
  // is left to write.
  EXPECT_EQ(c.Widths().GetItem(5), nullptr);
  EXPECT_EQ(WriteExts(c), Begin() + End());
  c.SetColExtent(-1, 100);
  EXPECT_EQ(c.GetColExtent(-1), 2000);
}

TEST(SheetCtrl, ExtentReaderRules) {
  TSheetCtrl c;
  // Column 0 is ignored, widths are clamped, other tags skipped; the row height is not reset.
  ASSERT_TRUE(ReadExts(c, Begin() + Rec(554, U16(0) + Hex("10 27 00 00")) + Rec(554, U16(3) + Hex("80 38 01 00")) +
                              Rec(555, Hex("20 03 00 00")) + Rec(700, "xyz") + End()));
  EXPECT_EQ(c.GetColExtent(0), 2000);
  EXPECT_EQ(c.GetColExtent(3), 32767);
  // This stream names no widths and no row height: column 3 returns to its default because the
  // reader resets widths, but 800 stays from the read before.
  ASSERT_TRUE(ReadExts(c, Begin() + Rec(673, Hex("FF FF 01 00 02 00 03 00")) + End()));
  EXPECT_EQ(c.DefaultRowHeight(), 800);
  EXPECT_EQ(c.GetColExtent(3), 2000);
  EXPECT_EQ(c.Margins(), (TRect{-1, 1, 2, 3}));

  // Damage anywhere resets margins, print area and widths, never the row height.
  c.SetColExtent(3, 100);
  c.SetPrintArea({1, 1, 5, 5});
  const std::string bytes = WriteExts(c);
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    TSheetCtrl d;
    d.SetDefaultRowHeight(700);
    EXPECT_FALSE(ReadExts(d, bytes.substr(0, cut))) << cut;
    EXPECT_EQ(d.Widths().GetCount(), 0) << cut;
    EXPECT_EQ(d.Margins(), (TRect{500, 500, 500, 500})) << cut;
    EXPECT_EQ(d.PrintArea(), TRect{}) << cut;
    // Either height is right: 700 when the cut falls before the end of record 555, 800 once that
    // record has been read.
    EXPECT_TRUE(d.DefaultRowHeight() == 700 || d.DefaultRowHeight() == 800) << cut;
  }
}

TEST(SheetCtrl, Files) {
  testsupport::TempDir dir;
  TSheetCtrl c;
  c.Defines().SetRecord(0, Def("a", ckTreeText));
  c.SetColExtent(3, 1234);
  ASSERT_TRUE(c.SaveDefineFile(dir / "MITDEFINE.VQV"));
  ASSERT_TRUE(c.SaveExtentFile(dir / "MITEXTENT.VQV"));

  TSheetCtrl d;
  EXPECT_TRUE(d.LoadDefineFile(dir / "MITDEFINE.VQV"));
  EXPECT_TRUE(d.LoadExtentFile(dir / "MITEXTENT.VQV"));
  EXPECT_EQ(d.GetColTitle(3), "a");
  EXPECT_EQ(d.GetColExtent(3), 1234);

  // Missing files leave everything as it is.
  EXPECT_FALSE(d.LoadDefineFile(dir / "TANDEFINE.VQV"));
  EXPECT_FALSE(d.LoadExtentFile(dir / "TANEXTENT.VQV"));
  EXPECT_EQ(d.GetColTitle(3), "a");
  EXPECT_EQ(d.GetColExtent(3), 1234);

  // A cut file follows the reader's rule.
  testsupport::WriteFile(dir / "SYNDEFINE.VQV", Begin() + Rec(736, U16(0)));
  // The stream ends before the name's length, so the definitions loaded earlier are emptied,
  // unlike with an absent file.
  EXPECT_FALSE(d.LoadDefineFile(dir / "SYNDEFINE.VQV"));
  EXPECT_FALSE(d.IsColDefined(3));

  // A failed save says so and keeps nothing half-written.
  EXPECT_FALSE(c.SaveDefineFile(dir / "missing" / "MITDEFINE.VQV"));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}
