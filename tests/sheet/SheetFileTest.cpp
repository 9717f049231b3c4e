// The sheet file: the bytes and order of its records, round trips, and cut or damaged files.
// The sheets are never shown.
#include "foundation/LayoutCtrl.h"
#include "sheet/SSheet.h"
#include "sheet/SSheetFileRecords.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using testsupport::TempDir;

namespace {

// Three fixed rows and columns: "A1" is (3, 3), "B2" is (4, 4).
struct Sheet : TSpreadSheet {
  // Valid positions are below 10 for columns and below 20 for rows; tests that need others change
  // the counts themselves.
  Sheet() {
    SetColCount(10);
    SetRowCount(20);
  }
  std::string Written() const {
    TMemoryStream m;
    WriteSheetStream(m);
    return m.Data();
  }
  // False means damaged bytes; the sheet is then empty, not partly filled.
  bool Read(const std::string& bytes) {
    TMemoryStream m(bytes);
    return ReadSheetStream(m);
  }
};

// Expected bytes, written field by field.
struct Bytes {
  TMemoryStream m;
  // The length is given by the caller and not counted from the fields that follow. That lets the
  // damage tests write a record that claims too much or too little.
  Bytes& Rec(int tag, int length) {
    WriteRecordHeader(m, static_cast<std::uint16_t>(tag), static_cast<std::uint16_t>(length));
    return *this;
  }
  Bytes& U8(int v) { return m.WriteU8(static_cast<std::uint8_t>(v)), *this; }
  Bytes& U16(int v) { return m.WriteU16(static_cast<std::uint16_t>(v)), *this; }
  Bytes& I32(int v) { return m.WriteI32(v), *this; }
  Bytes& Ext(long double v) { return m.WriteExt(v), *this; }
  Bytes& Text(const std::string& s) { return m.WriteStr16(s), *this; }
  Bytes& Begin() { return Rec(9, 0); }
  // Closes the file and returns all bytes so far, so it comes last in a chain. To get a file
  // without its end record, read m directly.
  std::string End() {
    Rec(10, 0);
    return m.Data();
  }
  // The 7 counts two bytes each for row, column and text length and one for the kind. "12.5"
  // therefore gives a record length of 11.
  Bytes& Entry(int row, int col, int kind, const std::string& text) {
    return Rec(580, 7 + static_cast<int>(text.size())).U16(row).U16(col).U8(kind).Text(text);
  }
};

// A sheet with something of every kind the file carries.
void Fill(TSpreadSheet& s) {
  s.StoreColMmmWidth(4, 3000, false);
  s.StoreColMmmWidth(5, -2000, false);  // hidden
  s.StoreRowMmmHeight(6, 900, false);
  // Column 5 gets its style and rounding before any cell is put into it, because a new cell takes
  // both over. That is why (4, 5) is later written with style 7 and rounding 21.
  TssColumn& c5 = s.ForceColumn(5);
  c5.StyleIndex = 7;
  c5.RoundCode = 21;
  s.Merges().Add({4, 8, 5, 9, 0});
  s.SetRowId(4, 77);
  s.SetRowFlags(4, 2);
  s.SetRowFactor(4, 1.5L);
  s.ForceCell(4, 4).SetStyle(3);
  s.SetCellValue(4, 4, 12.5L);
  s.SetCellString(4, 5, "abc");
  s.SetRowType(6, rtLinkTan);
  s.SetRowLinkId(6, 99);
  // B2 is (4, 4) with 12.5, so the formula gives 25.
  s.SetCellFormulaText(6, 4, "=B2*2");
  s.SetPrintMargins({500, 600, 500, 500});
  s.SetPrintArea({3, 3, 5, 9});
  s.SetPaperSize(8);
  s.SetPaperOrientation(2);
}

}  // namespace

// Defaults such as column widths, margins and paper leave no records, so just the begin and end
// records remain.
TEST(SheetFile, AnEmptySheetWritesOnlyTheFrame) {
  Sheet s;
  EXPECT_EQ(s.Written(), Bytes().Begin().End());
}

TEST(SheetFile, RecordsComeInTheWritersOrder) {
  Sheet s;
  Fill(s);
  // Column and row sizes come first, then column styles and rounding, then merges. Each row
  // follows with its own record, its cells (style, rounding, entry) and its link. Page settings
  // come last. A row record is 18 bytes long: 2 for the row, 4 for the id, 1 each for type and
  // flags and 10 for the factor.
  const std::string expected = Bytes()
                                   .Begin()
                                   .Rec(554, 6).U16(4).I32(3000)
                                   .Rec(554, 6).U16(5).I32(-2000)
                                   .Rec(555, 6).U16(6).I32(900)
                                   .Rec(561, 6).U16(5).I32(7)
                                   .Rec(562, 4).U16(5).U16(21)
                                   .Rec(586, 8).U16(4).U16(8).U16(5).U16(9)
                                   .Rec(570, 18).U16(4).I32(77).U8(rtNormal).U8(2).Ext(1.5L)
                                   .Rec(577, 8).U16(4).U16(4).I32(3)
                                   .Entry(4, 4, cvNumber, "12.5")
                                   .Rec(577, 8).U16(4).U16(5).I32(7)
                                   .Rec(578, 6).U16(4).U16(5).U16(21)
                                   .Entry(4, 5, cvText, "abc")
                                   .Rec(570, 18).U16(6).I32(-1).U8(rtLinkTan).U8(0).Ext(0)
                                   .Rec(577, 8).U16(6).U16(4).I32(0)
                                   .Entry(6, 4, cvFormulaNumber, "=B2*2")
                                   .Rec(571, 7).U16(6).U8(rtLinkTan).I32(99)
                                   .Rec(673, 8).U16(500).U16(600).U16(500).U16(500)
                                   .Rec(674, 8).U16(3).U16(3).U16(5).U16(9)
                                   .Rec(678, 5).I32(8).U8(2)
                                   .End();
  EXPECT_EQ(s.Written(), expected);
}

// Fill has no date and no quoted text, so both are added before saving.
TEST(SheetFile, ARoundTripKeepsEverythingAndCompilesFormulasAgain) {
  TempDir dir;
  Sheet a;
  Fill(a);
  a.SetCellDate(7, 4, true, std::nullopt, "2004/5/6");
  // The leading quote makes this text although it begins with "=". The quote must survive the
  // file, or loading would take the text for a formula.
  a.SetCellString(7, 5, "'=not a formula");
  ASSERT_TRUE(a.SaveToFile(dir / "MITTITLE.VQV"));

  Sheet b;
  ASSERT_EQ(b.LoadFromFile(dir / "MITTITLE.VQV"), TSpreadSheet::TSheetLoadResult::Loaded);
  EXPECT_EQ(b.ColExtents().GetItem(4)->Value, 3000);
  EXPECT_EQ(b.ColExtents().GetItem(5)->Value, -2000);
  EXPECT_EQ(b.RowExtents().GetItem(6)->Value, 900);
  ASSERT_NE(b.GetColumn(5), nullptr);
  EXPECT_EQ(b.GetColumn(5)->StyleIndex, 7);
  EXPECT_EQ(b.GetColumn(5)->RoundCode, 21);
  ASSERT_EQ(b.Merges().Count(), 1);
  EXPECT_TRUE(b.Merges().GetItem(0)->SameRect({4, 8, 5, 9, 0}));
  EXPECT_EQ(b.GetRowId(4), 77);
  EXPECT_EQ(b.GetRowFlags(4), 2);
  EXPECT_EQ(b.GetRowFactor(4), 1.5L);
  EXPECT_EQ(b.GetRowType(6), rtLinkTan);
  EXPECT_EQ(b.GetRowLinkId(6), 99);

  EXPECT_EQ(b.GetCellKind(4, 4), cvNumber);
  EXPECT_EQ(b.GetCell(4, 4)->Value, 12.5L);
  EXPECT_EQ(b.GetCell(4, 4)->StyleIndex, 3);
  EXPECT_EQ(b.GetCellKind(4, 5), cvText);
  EXPECT_EQ(b.GetCell(4, 5)->RoundCode, 21);
  EXPECT_EQ(b.GetCellKind(6, 4), cvFormulaNumber);
  ASSERT_NE(b.GetCell(6, 4)->Formula, nullptr);
  // The file holds just the text "=B2*2"; the 25 is worked out again from 12.5 while loading.
  EXPECT_EQ(b.GetCell(6, 4)->Value, 25);
  EXPECT_EQ(b.GetCellKind(7, 4), cvDate);
  EXPECT_EQ(b.GetCellKind(7, 5), cvText);
  EXPECT_EQ(b.GetCellDisplayText(7, 5), "=not a formula");

  EXPECT_EQ(b.PrintMargins(), (std::array<int, 4>{500, 600, 500, 500}));
  EXPECT_EQ(b.PrintArea(), (TGridRect{3, 3, 5, 9}));
  EXPECT_EQ(b.PaperSize(), 8);
  EXPECT_EQ(b.PaperOrientation(), 2);
  EXPECT_TRUE(b.Tracking());
  EXPECT_FALSE(b.Modified());
  // Writing the loaded sheet must give the same bytes, which also covers fields not checked one by
  // one above.
  EXPECT_EQ(b.Written(), a.Written());

  // Live formulas: a change reaches the loaded formula.
  b.SetCellValue(4, 4, 4);
  EXPECT_EQ(b.GetCell(6, 4)->Value, 8);
}

// Emptying the last cell removes its storage, but the row's factor does not depend on a cell and
// must still reach the file.
TEST(SheetFile, ARowEmptiedOfItsCellsKeepsItsFactor) {
  Sheet a;
  a.SetTracking(true);
  a.SetRowFactor(8, 0.5L);
  a.InputCellText(8, 4, "3", true);
  a.InputCellText(8, 4, "", true);
  // Makes sure the cell is really gone; otherwise the test would show nothing about a row without
  // cells.
  ASSERT_EQ(a.GetCell(8, 4).Stored(), nullptr);
  Sheet b;
  ASSERT_TRUE(b.Read(a.Written()));
  EXPECT_EQ(b.GetRowFactor(8), 0.5L);
}

TEST(SheetFile, FormulasReadBeforeTheirCellsAreRecalculatedAfterLoading) {
  Sheet s;
  // B2 comes first and refers to B3, which is still empty at that moment. The 41 arrives with the
  // next record, so the formula must be worked out again to give 42.
  const std::string file = Bytes().Begin().Entry(4, 4, 2, "=B3+1").Entry(5, 4, 2, "41").End();
  ASSERT_TRUE(s.Read(file));
  EXPECT_EQ(s.GetCell(4, 4)->Value, 42);
}

// B2 is accepted because B3 is still empty when it is read. B3 would then close the circle and is
// refused, keeping its text as an error, and so is the incomplete "=1+".
TEST(SheetFile, AFormulaClosingACircleIsKeptAsInputError) {
  Sheet s;
  ASSERT_TRUE(s.Read(Bytes().Begin().Entry(4, 4, 6, "=B3").Entry(5, 4, 6, "=B2").Entry(6, 4, 6, "=1+").End()));
  EXPECT_EQ(s.GetCellKind(4, 4), cvFormulaError);  // reads the refused cell
  EXPECT_EQ(s.GetCellKind(5, 4), cvError);
  EXPECT_EQ(s.GetCell(5, 4)->GetEntryText(), "=B2");
  EXPECT_EQ(s.GetCellKind(6, 4), cvError);
  // Typing would leave an input error waiting to be corrected; a load must not.
  EXPECT_EQ(s.InputError(), 0);
}

// A style can be set with or without making the cell count as used. SetStyle gives (7, 4) a kind,
// so it is written. Assigning StyleIndex at (8, 4) leaves the kind at 0, so it is not.
TEST(SheetFile, CellsOfStyleOnlyOrEmptyKindAndTheirColumnsStyle) {
  Sheet s;
  s.ForceColumn(5).StyleIndex = 7;
  s.ForceCell(7, 4).SetStyle(5);                 // style only
  s.SetCellSecondValue(7, 5, false, 3);          // kind 1 with the column's style
  s.ForceCell(8, 4).StyleIndex = 9;              // kind 0: nothing
  EXPECT_EQ(s.GetCellKind(7, 4), cvSecondOnly);
  // No row and no entry records appear, because none of these cells holds an input. The second
  // value of (7, 5) is not written either, just its style.
  const std::string expected = Bytes()
                                   .Begin()
                                   .Rec(561, 6).U16(5).I32(7)
                                   .Rec(577, 8).U16(7).U16(4).I32(5)
                                   .Rec(577, 8).U16(7).U16(5).I32(7)
                                   .End();
  ASSERT_EQ(s.Written(), expected);
  Sheet b;
  ASSERT_TRUE(b.Read(expected));
  EXPECT_EQ(b.GetCellKind(7, 4), cvSecondOnly);
  EXPECT_EQ(b.GetCell(7, 4)->StyleIndex, 5);
  // Style 7 is what column 5 gives anyway, so the record creates no cell.
  EXPECT_EQ(b.Cells().FindCell(7, 5), nullptr);
  EXPECT_EQ(b.Cells().FindCell(8, 4), nullptr);
}

// The 0 must be written explicitly, because a cell read into column 5 would otherwise take over
// the column's 21.
TEST(SheetFile, ACellWithoutRoundingInAColumnThatRoundsKeepsItsCode) {
  Sheet s;
  s.ForceColumn(5).RoundCode = 21;
  s.SetCellString(4, 5, "x");
  // Set after the text, since creating the cell copied 21 from the column.
  s.ForceCell(4, 5).RoundCode = 0;
  Sheet b;
  ASSERT_TRUE(b.Read(s.Written()));
  EXPECT_EQ(b.GetCell(4, 5)->RoundCode, 0);
}

// The text must come back as a broken reference with its kind, not be compiled afresh as a
// formula.
TEST(SheetFile, ABrokenReferenceStaysOne) {
  Sheet s;
  s.SetCellError(4, 4, cvRef, "=ZZ9999+1");
  Sheet b;
  ASSERT_TRUE(b.Read(s.Written()));
  EXPECT_EQ(b.GetCellKind(4, 4), cvRef);
  EXPECT_EQ(b.GetCellText(4, 4), s.GetCellText(4, 4));
}

TEST(SheetFile, ABrokenReferenceTooLongForItsQuoteIsKeptAsAnErrorInput) {
  Sheet s;
  // 2047 bytes fit into a cell by themselves, but the quote put before a broken reference makes
  // 2048, one too many. The entry is then kept as cvError instead.
  const std::string formula = "=" + std::string(2046, 'x');
  ASSERT_TRUE(s.Read(Bytes().Begin().Entry(4, 4, cvRef, formula).End()));
  EXPECT_EQ(s.GetCellKind(4, 4), cvError);
  // The cell's text shows the quote, while the file written below holds the formula without it.
  EXPECT_EQ(s.GetCellText(4, 4), "'" + formula);
  EXPECT_EQ(s.Written(), Bytes()
                             .Begin()
                             .Rec(570, 18).U16(4).I32(-1).U8(rtNormal).U8(0).Ext(0)
                             .Rec(577, 8).U16(4).U16(4).I32(0)
                             .Entry(4, 4, cvError, formula)
                             .End());
}

// With draw mode 0 the row's id, type and link stay out of the file, but row records in a file are
// still taken in when read.
TEST(SheetFile, RowsAreWrittenOnlyInRecordSheetsButAlwaysRead) {
  Sheet s;
  s.SetGridDrawMode(0);
  // Taken before the row settings, so that the comparison shows they add no bytes at all.
  const std::string withoutRows = s.Written();
  s.SetRowId(4, 5);
  s.SetRowType(5, rtLinkSyn);
  s.SetRowLinkId(5, 8);
  EXPECT_EQ(s.Written(), withoutRows);

  // Row 4 claims a link type but has no link record. Row 5 has both, and the last link names a row
  // without a record.
  const std::string file = Bytes()
                               .Begin()
                               .Rec(570, 18).U16(4).I32(5).U8(rtLinkTan).U8(0x10).Ext(0)
                               .Rec(570, 18).U16(5).I32(6).U8(rtLinkSyn).U8(0).Ext(0)
                               .Rec(571, 7).U16(5).U8(rtLinkSyn).I32(8)
                               .Rec(571, 7).U16(6).U8(rtLinkSyn).I32(9)  // no normal row there
                               .End();
  ASSERT_TRUE(s.Read(file));
  EXPECT_EQ(s.GetRowType(4), rtNormal);  // type 6 without its link record
  // Just the type falls back to normal; the flags from the same record are kept.
  EXPECT_EQ(s.GetRowFlags(4), 0x10);
  EXPECT_EQ(s.GetRowType(5), rtLinkSyn);
  EXPECT_EQ(s.GetRowLinkId(5), 8);
  EXPECT_EQ(s.GetRowLinkId(6), -1);
}

// A position that does not fit is dropped by itself and reading goes on, unlike a damaged record,
// which empties the sheet.
TEST(SheetFile, PositionsOutsideTheSheetAreDropped) {
  Sheet s;
  s.SetColCount(30);  // columns reach beyond the row count
  const std::string big(2048, 'x');
  // Column 30 and row 20 are the first positions outside, and 0 is refused for row heights, merges
  // and cell styles. The merge up to column 25 shows that columns are checked against the column
  // count, since 25 would fail against the 20 rows.
  const std::string file = Bytes()
                               .Begin()
                               .Rec(554, 6).U16(30).I32(100)
                               .Rec(555, 6).U16(20).I32(100)
                               .Rec(555, 6).U16(0).I32(100)
                               .Rec(561, 6).U16(30).I32(4)
                               .Rec(586, 8).U16(4).U16(4).U16(25).U16(5)   // kept
                               .Rec(586, 8).U16(4).U16(4).U16(30).U16(5)   // right at ColCount
                               .Rec(586, 8).U16(4).U16(4).U16(5).U16(20)   // bottom at RowCount
                               .Rec(586, 8).U16(0).U16(4).U16(5).U16(5)
                               .Entry(20, 4, 3, "row")
                               .Entry(4, 30, 3, "col")
                               .Entry(4, 4, 3, big)
                               .Entry(4, 5, 3, std::string(2047, 'y'))
                               .Rec(577, 8).U16(0).U16(4).I32(3)
                               .End();
  ASSERT_TRUE(s.Read(file));
  EXPECT_EQ(s.ColExtents().GetItem(29), nullptr);
  EXPECT_EQ(s.RowExtents().GetItem(19), nullptr);
  EXPECT_EQ(s.GetColumn(30), nullptr);
  ASSERT_EQ(s.Merges().Count(), 1);
  // The three other merges are dropped whole, not trimmed to the sheet.
  EXPECT_TRUE(s.Merges().GetItem(0)->SameRect({4, 4, 25, 5, 0}));
  EXPECT_EQ(s.Cells().Rows.Count(), 4);  // only row 4 holds a cell
  EXPECT_EQ(s.Cells().FindCell(4, 4), nullptr);
  // 2047 bytes are the longest text a cell takes; the 2048 at (4, 4) left no cell behind.
  EXPECT_EQ(s.GetCellText(4, 5), std::string(2047, 'y'));
}

// Merges take no part in the file while a layout controller is attached, in either direction. One
// is added to the sheet first to show that it is not written.
TEST(SheetFile, WithALayoutControllerMergesAreNeitherWrittenNorRead) {
  Sheet s;
  TLayoutCtrl layout;
  s.Merges().Add({4, 4, 5, 5, 0});
  s.SetLayoutCtrl(&layout);
  EXPECT_EQ(s.Written(), Bytes().Begin().End());
  ASSERT_TRUE(s.Read(Bytes().Begin().Rec(586, 8).U16(4).U16(4).U16(5).U16(5).End()));
  EXPECT_EQ(s.Merges().Count(), 0);
}

TEST(SheetFile, UnknownRecordsAndLongerPayloadsAreSkipped) {
  Sheet s;
  // The reader uses each record's length to reach the next one, so unknown tags and extra bytes do
  // no harm. 1092 is the clipboard's tag for a cell entry and is unknown in a file. The entry at
  // the end is read correctly only if all the skips were exact.
  const std::string file = Bytes()
                               .Begin()
                               .Rec(999, 3).U8(1).U8(2).U8(3)
                               .Rec(1092, 0)
                               .Rec(561, 8).U16(4).I32(6).U16(0xABCD)  // two bytes more than it needs
                               .Entry(4, 4, 3, "ok")
                               .End();
  ASSERT_TRUE(s.Read(file));
  EXPECT_EQ(s.GetColumn(4)->StyleIndex, 6);
  EXPECT_EQ(s.GetCellText(4, 4), "ok");
}

TEST(SheetFile, DefaultPageSettingsAreNotWrittenAndStayAfterReading) {
  Sheet s;
  // Other values are set first, so that the defaults below must come from reading and not from a
  // new sheet.
  s.SetPrintMargins({1, 2, 3, 4});
  s.SetPaperSize(12);
  s.SetPaperOrientation(1);
  ASSERT_TRUE(s.Read(Bytes().Begin().End()));
  EXPECT_EQ(s.PrintMargins(), (std::array<int, 4>{500, 500, 500, 500}));
  EXPECT_EQ(s.PrintArea(), TGridRect{});
  EXPECT_EQ(s.PaperSize(), 9);
  EXPECT_EQ(s.PaperOrientation(), 0);
  // A print area without a right column or bottom row is none.
  s.SetPrintArea({3, 3, 0, 9});
  // A paper size with orientation 0 writes no record either, although 12 is not the default 9.
  s.SetPaperSize(12);
  EXPECT_EQ(s.Written(), Bytes().Begin().End());
}

// The end record is required: even a file that lacks just its last byte is refused. Nothing read
// before the cut may stay.
TEST(SheetFile, EveryCutOfAFileReadsAsAnEmptySheet) {
  Sheet a;
  Fill(a);
  const std::string file = a.Written();
  for (std::size_t n = 0; n < file.size(); ++n) {
    Sheet s;
    // Gives the sheet content of its own, which a failed read must clear as well.
    s.SetCellValue(10, 4, 1);
    ASSERT_FALSE(s.Read(file.substr(0, n))) << n;
    EXPECT_EQ(s.Cells().Rows.Count(), 0) << n;
    EXPECT_EQ(s.Merges().Count(), 0) << n;
    EXPECT_EQ(s.ColExtents().GetItem(4), nullptr) << n;
    EXPECT_EQ(s.PrintMargins()[1], 500) << n;
    EXPECT_EQ(s.PaperOrientation(), 0) << n;
  }
}

TEST(SheetFile, ARecordShorterThanItsFieldsIsDamage) {
  Sheet s;
  // A cell style needs 8 bytes and this record declares 4. The entry before it is sound, yet it
  // goes too, because damage empties the whole sheet.
  const std::string file = Bytes().Begin().Entry(4, 4, 3, "kept?").Rec(577, 4).U16(4).U16(4).Rec(10, 0).End();
  EXPECT_FALSE(s.Read(file));
  EXPECT_EQ(s.Cells().Rows.Count(), 0);
  // A text count that runs past its record.
  const std::string text = Bytes().Begin().Rec(580, 9).U16(4).U16(4).U8(3).U16(50).U16(0).End();
  // The record has 9 bytes, of which 7 are used before the text, so 2 are left for a count of 50.
  // The count must be checked against the record and not against the rest of the file.
  EXPECT_FALSE(s.Read(text));
}

// Loading fills cells without reporting updates or marking them changed. Tracking and the modified
// mark are both set beforehand, so that the first must be restored and the second cleared.
TEST(SheetFile, LoadingIsUntrackedAndLeavesTheSheetUnmodified) {
  TempDir dir;
  Sheet a;
  Fill(a);
  ASSERT_TRUE(a.SaveToFile(dir / "S.VQS"));
  Sheet b;
  int updates = 0;
  b.OnSheetUpdated = [&](TSpreadSheet*) { ++updates; };
  b.SetTracking(true);
  b.SetModified(true);
  ASSERT_EQ(b.LoadFromFile(dir / "S.VQS"), TSpreadSheet::TSheetLoadResult::Loaded);
  EXPECT_EQ(updates, 0);
  EXPECT_TRUE(b.Tracking());
  EXPECT_FALSE(b.Modified());
  EXPECT_EQ(b.GetCell(4, 4)->Changed, 0);
}

// A missing file is no error and leaves the content alone, while a damaged one gives an empty,
// unmodified sheet with tracking on.
TEST(SheetFile, AMissingFileLeavesTheSheetAndADamagedOneEmptiesIt) {
  TempDir dir;
  Sheet s;
  s.SetCellValue(4, 4, 5);
  EXPECT_EQ(s.LoadFromFile(dir / "NONE.VQV"), TSpreadSheet::TSheetLoadResult::Missing);
  EXPECT_EQ(s.GetCell(4, 4)->Value, 5);

  // Takes the bytes from m instead of calling End, so the end record is absent.
  testsupport::WriteFile(dir / "CUT.VQV", Bytes().Begin().Entry(4, 4, 3, "abc").m.Data());
  EXPECT_EQ(s.LoadFromFile(dir / "CUT.VQV"), TSpreadSheet::TSheetLoadResult::Damaged);
  EXPECT_EQ(s.Cells().Rows.Count(), 0);
  EXPECT_TRUE(s.Tracking());
  EXPECT_FALSE(s.Modified());

  std::filesystem::create_directory(dir / "FOLDER.VQV");
  // The path exists but cannot be read as a file. That is thrown, so that it is not mistaken for a
  // missing or damaged file.
  EXPECT_THROW((void)s.LoadFromFile(dir / "FOLDER.VQV"), EReadError);
}

TEST(SheetFile, AFailedSaveKeepsTheOldFileAndTheModifiedMark) {
  TempDir dir;
  Sheet s;
  Fill(s);
  s.SetModified(true);
  std::string error;
  // The folder "NO" does not exist, so the file cannot be created. The optional second argument
  // receives the reason.
  EXPECT_FALSE(s.SaveToFile(dir / "NO" / "MITTITLE.VQV", &error));
  EXPECT_FALSE(error.empty());
  // The changes are still not on disk, so the mark must stay.
  EXPECT_TRUE(s.Modified());

  // A folder in the file's place cannot be replaced; it stays as it was.
  std::filesystem::create_directory(dir / "MITTITLE.VQV");
  testsupport::WriteFile(dir / "MITTITLE.VQV" / "inside", "x");
  EXPECT_FALSE(s.SaveToFile(dir / "MITTITLE.VQV"));
  EXPECT_TRUE(std::filesystem::exists(dir / "MITTITLE.VQV" / "inside"));
  EXPECT_TRUE(s.Modified());

  // Replacing an existing file.
  testsupport::WriteFile(dir / "OLD.VQV", "old bytes that are longer than the new file");
  Sheet empty;
  empty.SetModified(true);
  ASSERT_TRUE(empty.SaveToFile(dir / "OLD.VQV"));
  // The new file is shorter than the old one, and an exact match shows that no old bytes remain
  // behind it.
  EXPECT_EQ(testsupport::ReadFile(dir / "OLD.VQV"), Bytes().Begin().End());
  EXPECT_FALSE(empty.Modified());
}

// The clipboard adds 512 to a file tag and undo adds 1024: 580 becomes 1092 and 1604. The distinct
// ranges keep one plane's records from being read as another's.
TEST(SheetFile, PlaneTagsAreTheFileTagsShifted) {
  EXPECT_EQ(PlaneTag(skCellEntry, TTagPlane::File), 580);
  EXPECT_EQ(PlaneTag(skCellEntry, TTagPlane::Clipboard), 1092);
  EXPECT_EQ(PlaneTag(skCellEntry, TTagPlane::Undo), 1604);
  EXPECT_EQ(PlaneTag(skMargins, TTagPlane::Clipboard), 1185);
  EXPECT_EQ(PlaneTag(skPaper, TTagPlane::Undo), 1702);
}

// Rows, columns and record lengths are two-byte numbers, so 65535 is the largest value they can
// hold. What exceeds that is left out, and the rest of the sheet is still saved.
TEST(SheetFile, WhatTheRecordsCannotHoldIsLeftOutRatherThanWrittenWrong) {
  Sheet s;
  s.SetRowCount(70000);
  s.SetCellString(65537, 4, "far");                    // u16 would make it row 1
  // Does not fit one record. The sheet refuses such a text; the cell is filled past it.
  ASSERT_FALSE(s.SetCellString(5, 4, std::string(65529, 'x')));
  // With 7 bytes before it, the text needs a record of 65536 bytes, one more than the length field
  // can state. Filling the cell directly passes by the sheet's own limit.
  s.ForceCell(5, 4).SetString(5, 4, std::nullopt, std::string(65529, 'x'), -1);
  // Filling the cell directly does not tell the row, so its type is brought up to date here; the
  // row record for row 5 is expected below.
  s.UpdateRowType(5);
  s.SetCellString(6, 4, "near");
  s.SetModified(true);
  // Row 5 keeps its row and style records and loses just the entry. Row 65537 leaves no trace, and
  // above all nothing under row 1.
  const std::string expected = Bytes()
                                   .Begin()
                                   .Rec(570, 18).U16(5).I32(-1).U8(rtNormal).U8(0).Ext(0)
                                   .Rec(577, 8).U16(5).U16(4).I32(0)
                                   .Rec(570, 18).U16(6).I32(-1).U8(rtNormal).U8(0).Ext(0)
                                   .Rec(577, 8).U16(6).U16(4).I32(0)
                                   .Entry(6, 4, cvText, "near")
                                   .End();
  EXPECT_EQ(s.Written(), expected);
  TempDir dir;
  // Leaving something out does not make the save fail.
  EXPECT_TRUE(s.SaveToFile(dir / "BIG.VQV"));
}
