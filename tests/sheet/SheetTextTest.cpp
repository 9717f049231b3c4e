// Delimited text of a sheet: import below the used rows, export of the rows, and round trips.
#include "foundation/GridCtrl.h"
#include "sheet/SSheet.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::ReadFile;
using testsupport::SJ;
using testsupport::TempDir;
using testsupport::U8;
using testsupport::WriteFile;

namespace {

// Three fixed rows and columns: data rows 3..RowCount-1, data columns 3..ColCount-1.
struct Sheet : TSpreadSheet {
  // The default size leaves five data columns, 3 to 7, and data rows 3 to 19. Tests that need an
  // edge pass smaller numbers.
  explicit Sheet(int cols = 8, int rows = 20) {
    SetColCount(cols);
    SetRowCount(rows);
  }
};

struct TextFixture : ::testing::Test {
  // Must stay declared before the two paths, because their initializers use it and members are
  // initialized in declaration order.
  TempDir dir;
  std::filesystem::path in = dir / "in.txt";
  std::filesystem::path log = dir / "import.log";

  // Writes the text to the input file and imports it with the fixture's log. The result is false
  // when a line was rejected or the import stopped, even though other lines may have been stored,
  // so tests check the cells as well.
  bool Import(TSpreadSheet& s, const std::string& text, TSpreadSheet::TTextImportSettings st = {}) {
    WriteFile(in, text);
    return s.ImportText(in, log, st);
  }
};

using TextTest = TextFixture;

TEST_F(TextTest, FirstLineGoesToFirstDataRowAndShiftLeavesBlankRows) {
  Sheet s;
  // In the standard layout seven fields come before the data, so the eighth goes to column 3. The
  // fourth is the shift, the number of rows left blank first: after row 3 a shift of 2 skips 4 and
  // 5 and lands on row 6.
  EXPECT_TRUE(Import(s, "0,,,,,,,abc,12\r\n0,,,2,,,,x\r\n"));
  EXPECT_EQ(s.GetCellText(3, 3), "abc");
  EXPECT_EQ(s.GetCellKind(3, 4), cvNumber);
  EXPECT_EQ(s.GetCell(3, 4)->Value, 12);
  EXPECT_EQ(s.GetCellText(6, 3), "x");
  EXPECT_EQ(s.LastRecord(), 6);
  EXPECT_EQ(ReadFile(log), "");
}

// A line holding a control character that would reach a cell is logged and stores nothing;
// TAB separates tab-separated fields, and the codes that end a line are dropped by its last field.
TEST_F(TextTest, ALineWithAControlCharacterIsLoggedAndStoresNothing) {
  Sheet s;
  TSpreadSheet::TTextImportSettings tabs;
  tabs.TabSeparated = 1;
  // The literal is split after \x7f because the b that follows would otherwise be read as part of
  // the hex escape. The TAB in the third line counts as a control character here, since commas
  // separate the fields.
  EXPECT_FALSE(Import(s, "0,,,,,,,a\x7f" "b,1\r\n0,,,,,,,ok,\"q\x01\"\r\n0,,,,,,,c\t5,2\x1a\r\n"));
  EXPECT_EQ(s.GetCellText(3, 3), "");
  EXPECT_EQ(s.GetCellText(4, 3), "");
  EXPECT_EQ(s.GetCellText(5, 3), "");
  EXPECT_LT(s.LastRecord(), s.FixedRows());
  const std::string bad = SJ("<文字コードが正しくありません>");
  // A log entry is the reason, a comma and the rejected line exactly as it was read, so the line
  // can be found again in the source.
  EXPECT_EQ(ReadFile(log), bad + ",0,,,,,,,a\x7f" "b,1\r\n" + bad + ",0,,,,,,,ok,\"q\x01\"\r\n" + bad +
                               ",0,,,,,,,c\t5,2\x1a\r\n");
  Sheet t;
  EXPECT_TRUE(Import(t, "0\t\t\t\t\t\t\tc\t5\x1a\r\n", tabs));
  EXPECT_EQ(t.GetCellText(3, 3), "c");
  EXPECT_EQ(static_cast<double>(t.GetCell(3, 4)->Value), 5);
}

// The import looks for the last used row, not the first free one: row 3 is empty here and still
// stays empty, and the new line goes to row 5.
TEST_F(TextTest, ImportStartsBelowTheUsedRowsAndKeepsThem) {
  Sheet s;
  s.InputCellText(4, 3, "kept", true);
  EXPECT_TRUE(Import(s, "0,,,,,,,new\n"));
  EXPECT_EQ(s.GetCellText(4, 3), "kept");
  EXPECT_EQ(s.GetCellText(5, 3), "new");
}

TEST_F(TextTest, ShiftFieldReadings) {
  struct Case {
    const char* shift;
    int row;
  } cases[] = {{"", 3}, {"0", 3}, {"1", 4}, {"abc", 3}, {"-3", 3}, {"2.5", 3}, {"+2", 3}, {"\"3\"", 6}};
  // The row is 3 plus the shift. Only plain digits count, with quotes around them removed first,
  // so "3" in quotes gives row 6. A sign, a fraction or letters are read as no shift and do not
  // reject the line.
  for (const Case& c : cases) {
    Sheet s;
    EXPECT_TRUE(Import(s, std::string("0,,,") + c.shift + ",,,,v\n")) << c.shift;
    EXPECT_EQ(s.LastRecord(), c.row) << c.shift;
    EXPECT_EQ(s.GetCellText(c.row, 3), "v") << c.shift;
  }
  // A shift past every row is read as written, not rounded into another number: the line
  // cannot be placed and is logged.
  Sheet s;
  EXPECT_FALSE(Import(s, "0,,,99999999999999999999999,,,,v\n0,,,,,,,w\n"));
  EXPECT_EQ(s.GetCellText(3, 3), "");
}

TEST_F(TextTest, QuotedNumbersStayTextAndNumbersKeepTheirDigits) {
  Sheet s;
  // Quotes decide between text and number: 007 and 1,234 keep their characters. The unquoted 1,234
  // at the end splits into two fields, which fall past column 7 and are dropped. The 20-digit
  // number must arrive without losing digits.
  EXPECT_TRUE(Import(s, SJ("0,,,,,,,\"007\",\"1,234\",\"５%\",1.5E-6,12345678901234567890,1,234\n")));
  EXPECT_EQ(s.GetCellKind(3, 3), cvText);
  EXPECT_EQ(s.GetCellDisplayText(3, 3), "007");
  EXPECT_EQ(s.GetCellKind(3, 4), cvText);
  EXPECT_EQ(s.GetCellKind(3, 5), cvText);
  EXPECT_EQ(s.GetCellKind(3, 6), cvNumber);
  EXPECT_EQ(s.GetCell(3, 6)->Value, 0.0000015L);
  EXPECT_EQ(s.GetCell(3, 7)->Value, 12345678901234567890.0L);
  Sheet t;
  t.InputCellText(3, 3, "0.0000015", true);
  t.InputCellText(3, 4, "12345678901234567890", true);
  t.InputCellText(3, 5, "=1/3", true);
  t.InputCellText(3, 6, "=0.0000015*1", true);
  // Numbers are exported in plain notation without an exponent, and the result of a multiplication
  // comes out as 0.0000015, with no rounding digits trailing behind.
  EXPECT_EQ(t.ExportTextContent({}), "0,,,,,,,0.0000015,12345678901234567890,0.33333333333333333334,0.0000015\r\n");
}

// Running out of rows rejects lines one by one and does not undo the lines already placed. The
// result is false although a, b and c are in the sheet.
TEST_F(TextTest, LinesBeyondTheLastRowAreRejectedAndLogged) {
  Sheet s(8, 6);  // data rows 3..5
  EXPECT_FALSE(Import(s, "0,,,,,,,a\n0,,,,,,,b\n0,,,,,,,c\n0,,,,,,,d\n0,,,,,,,e\n"));
  EXPECT_EQ(s.GetCellText(5, 3), "c");
  EXPECT_EQ(s.LastRecord(), 5);
  const std::string beyond = SJ("<シートの最大行を越えました>");
  EXPECT_EQ(ReadFile(log), beyond + ",0,,,,,,,d\r\n" + beyond + ",0,,,,,,,e\r\n");
}

TEST_F(TextTest, HugeShiftIsRejectedAndEveryLaterLineToo) {
  Sheet s(8, 6);
  // Adding this shift to a row number would overflow an int, so the position must not wrap round
  // to a valid row. The second line has no shift of its own but is rejected too, because the
  // position is already past the end.
  EXPECT_FALSE(Import(s, "0,,,2147483647,,,,a\n0,,,,,,,b\n"));
  EXPECT_EQ(s.LastRecord(), 0);
  const std::string beyond = SJ("<シートの最大行を越えました>");
  EXPECT_EQ(ReadFile(log), beyond + ",0,,,2147483647,,,,a\r\n" + beyond + ",0,,,,,,,b\r\n");
}

// Three data columns take a, b and c. Dropping d and e is not an error: the import still returns
// true.
TEST_F(TextTest, SurplusFieldsAreDropped) {
  Sheet s(6);  // data columns 3..5
  EXPECT_TRUE(Import(s, "0,,,,,,,a,b,c,d,e\n"));
  EXPECT_EQ(s.GetCellText(3, 5), "c");
  EXPECT_EQ(s.GetRow(3)->Count(), 5);
}

// A formula that cannot be parsed does not reject its line. The text stays in the cell as an error
// entry, and the import counts as successful.
TEST_F(TextTest, RefusedFieldIsStoredAsErrorInput) {
  Sheet s;
  EXPECT_TRUE(Import(s, "0,,,,,,,=1+\n"));
  EXPECT_EQ(s.GetCellKind(3, 3), cvError);
  EXPECT_EQ(s.GetCellText(3, 3), "'=1+");  // an error input keeps its "=" quoted
}

// The limit is 2047 characters. A field of 2048 ends the whole import rather than just its line:
// what was stored before it stays, including the "a" of the same line, and nothing after it is
// read. The shorter text at the end checks that exactly 2047 still fits.
TEST_F(TextTest, AFieldLongerThanACellKeepsStopsTheImport) {
  Sheet s;
  const std::string big(2048, 'x');
  EXPECT_FALSE(Import(s, "0,,,,,,,first\n0,,,,,,,a," + big + ",c\n0,,,,,,,later\n"));
  EXPECT_EQ(s.GetCellText(3, 3), "first");
  EXPECT_EQ(s.GetCellText(4, 3), "a");  // stored before the long field
  EXPECT_EQ(s.GetCellKind(4, 4), cvEmpty);
  EXPECT_EQ(s.GetCellKind(4, 5), cvEmpty);
  EXPECT_EQ(s.GetCellKind(5, 3), cvEmpty);
  // The failed input must not leave its error code behind in the sheet.
  EXPECT_EQ(s.InputError(), 0);
  EXPECT_EQ(ReadFile(log), SJ("<データファイル異常によりインポートを中断しました>") + "\r\n");
  Sheet fits;
  EXPECT_TRUE(Import(fits, "0,,,,,,," + big.substr(1) + "\n"));
  EXPECT_EQ(fits.GetCellText(3, 3), big.substr(1));
}

TEST_F(TextTest, SkipLinesCountsOnlyNonEmptyLines) {
  Sheet s;
  TSpreadSheet::TTextImportSettings st;
  // The blank first line does not use up the one skipped line, so the header is what gets skipped.
  // The blank line after it takes no row either, and the data lands on row 3.
  st.SkipLines = 1;
  EXPECT_TRUE(Import(s, "\r\nno,,,,,,,Header\r\n\r\n0,,,,,,,data\r\n", st));
  EXPECT_EQ(s.GetCellText(3, 3), "data");
  EXPECT_EQ(s.LastRecord(), 3);
}

TEST_F(TextTest, CustomLeadingFieldsAreSkipped) {
  Sheet s;
  TSpreadSheet::TTextImportSettings st;
  st.CustomLeading = 1;
  // With custom leading fields the data starts at the third field, and no shift is read: the 5 in
  // the first line leaves no blank rows.
  st.LeadingCount = 2;
  st.TabSeparated = 1;
  EXPECT_TRUE(Import(s, "k\t5\ta\tb\nonly\nk\t\tc\n", st));
  EXPECT_EQ(s.GetCellText(3, 3), "a");
  EXPECT_EQ(s.GetCellText(3, 4), "b");
  EXPECT_EQ(s.GetCellText(5, 3), "c");  // a line of leading fields only still takes a row
}

TEST_F(TextTest, UnreadableFileStopsTheImportAndKeepsCells) {
  Sheet s;
  s.InputCellText(3, 3, "kept", true);
  // A file that cannot be opened is logged with the same message as an import stopped by an
  // overlong field.
  EXPECT_FALSE(s.ImportText(dir / "missing.txt", log, {}));
  EXPECT_EQ(s.GetCellText(3, 3), "kept");
  EXPECT_EQ(ReadFile(log), SJ("<データファイル異常によりインポートを中断しました>") + "\r\n");
}

TEST_F(TextTest, NoLogNameWritesNoLog) {
  // Only row 3 can hold data, so the second line is rejected. There is something to log, and still
  // no file may appear for an empty name.
  Sheet s(8, 4);
  WriteFile(in, "0,,,,,,,a\n0,,,,,,,b\n");
  EXPECT_FALSE(s.ImportText(in, {}, {}));
  EXPECT_FALSE(std::filesystem::exists(log));
}

TEST_F(TextTest, UnwritableLogIsReported) {
  Sheet s;
  WriteFile(in, "0,,,,,,,a\n");
  std::string error;
  // The folder does not exist, so the log cannot be written. The call reports failure through its
  // result and the error text, but the imported cell stays.
  EXPECT_FALSE(s.ImportText(in, dir / "no" / "such" / "x.log", {}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(s.GetCellText(3, 3), "a");
}

TEST_F(TextTest, ImportMarksTheTrackedSheetModified) {
  // Tracking is switched on and the mark cleared first, so that the mark seen at the end can come
  // only from the import.
  Sheet s;
  s.SetTracking(true);
  s.SetModified(false);
  EXPECT_TRUE(Import(s, "0,,,,,,,a\n"));
  EXPECT_TRUE(s.Modified());
}

// ---- export ----

TEST_F(TextTest, ExportLineLayout) {
  Sheet s;
  s.InputCellText(5, 4, "1,234.5", true);
  s.InputCellText(5, 6, SJ("見積"), true);
  s.InputCellText(7, 3, "TRUE", true);
  // Empty rows before the first used one are not counted, so row 5 has an empty shift field, while
  // the gap at row 6 gives row 7 a shift of 1. Numbers lose their separators, texts are quoted,
  // empty cells between used ones leave empty fields and nothing follows the last used cell.
  const std::string want = "0,,,,,,,,1234.5,," + SJ("\"見積\"") + "\r\n0,,,1,,,," + s.GetCellDisplayText(7, 3) + "\r\n";
  EXPECT_EQ(s.ExportTextContent({}), want);
  TSpreadSheet::TTextExportSettings tab;
  tab.TabSeparated = 1;
  EXPECT_EQ(s.ExportTextContent(tab).substr(0, 10), "0\t\t\t\t\t\t\t\t1");
}

TEST_F(TextTest, ExportFlattensLineBreaksIntoOneQuotedLine) {
  Sheet s;
  // The two characters of the line break together become one blank, and so does the TAB, so the
  // record stays on one line.
  s.SetCellString(3, 3, "a\r\nb\tc");
  EXPECT_EQ(s.ExportTextContent({}), "0,,,,,,,\"a b c\"\r\n");
}

TEST_F(TextTest, ExportSkipsEmptyAndInvisibleRows) {
  Sheet s;
  s.InputCellText(3, 3, "a", true);
  // A row object without input counts as an empty row: it gets no line of its own and adds 1 to
  // the next row's shift.
  s.ForceRow(4);  // a row object without input
  s.InputCellText(5, 3, "b", true);
  s.SetRowMmmHeight(5, -600);
  s.InputCellText(6, 3, "c", true);
  TSpreadSheet::TTextExportSettings st;
  EXPECT_EQ(s.ExportTextContent(st), "0,,,,,,,\"a\"\r\n0,,,1,,,,\"b\"\r\n0,,,,,,,\"c\"\r\n");
  // When the hidden row 5 is left out, it still counts as a gap. The shift of "c" becomes 2, for
  // rows 4 and 5, so the exported rows keep their distances.
  st.VisibleRowsOnly = true;
  EXPECT_EQ(s.ExportTextContent(st), "0,,,,,,,\"a\"\r\n0,,,2,,,,\"c\"\r\n");
}

TEST_F(TextTest, ExportCanSkipHiddenCells) {
  // Declared before the sheet so that it is destroyed after it, since the sheet is given its
  // address.
  TGridCtrl ctrl;  // outlives the sheet
  Sheet s;
  TAttribRecord hidden = ctrl.GetAttrib(0);
  hidden.BitInfo = 0x01;
  const int style = ctrl.AddAttrib(hidden);
  s.SetGridCtrl(&ctrl);
  s.InputCellText(3, 3, "7", true);
  s.InputCellText(3, 4, "8", true);
  s.InputCellText(4, 4, "9", true);
  s.SetCellStyle(3, 4, true, style);
  s.SetCellStyle(4, 4, true, style);
  TSpreadSheet::TTextExportSettings st;
  EXPECT_EQ(s.ExportTextContent(st), "0,,,,,,,7,8\r\n0,,,,,,,,9\r\n");
  st.SkipHiddenCells = true;
  EXPECT_EQ(s.ExportTextContent(st), "0,,,,,,,7\r\n");  // a row left with nothing is not written
}

// An existing file is replaced completely, with no old content left, and a target in a missing
// folder is reported through the result and the error text.
TEST_F(TextTest, ExportWritesThroughTheAtomicReplaceAndReportsFailure) {
  Sheet s;
  s.InputCellText(3, 3, "a", true);
  const auto out = dir / "out.txt";
  WriteFile(out, "old");
  EXPECT_TRUE(s.ExportText(out, {}));
  EXPECT_EQ(ReadFile(out), "0,,,,,,,\"a\"\r\n");
  std::string error;
  EXPECT_FALSE(s.ExportText(dir / "no" / "such" / "out.txt", {}, &error));
  EXPECT_FALSE(error.empty());
}

// ---- round trips ----

struct RoundTrip {
  const char* name;
  std::string input;    // typed into the cell
  std::string back;     // the input text after export and import
  std::uint8_t kind;    // the kind after import
};

// The value comes back, not the way it was typed: separators and full-width digits become a plain
// number, and the formula returns as its result 3. Texts that look like numbers stay texts because
// the export quotes them.
TEST_F(TextTest, RoundTrips) {
  const std::vector<RoundTrip> cases = {
      {"comma", "a,b", "a,b", cvText},
      {"quotes", "say \"hi\"", "say \"hi\"", cvText},
      {"japanese", SJ("工事費　内訳"), SJ("工事費　内訳"), cvText},
      {"separators", "1,234,567.25", "1234567.25", cvNumber},
      {"full-width digits", SJ("１２３"), "123", cvNumber},
      {"negative", "-0.125", "-0.125", cvNumber},
      {"formula", "=1+2", "3", cvNumber},
      {"forced text", "'007", "'007", cvText},
      {"forced apostrophe", "''x", "''x", cvText},
  };
  // Each case runs with both separators, because a character that needs protection in one format
  // may be ordinary in the other.
  for (bool tab : {false, true}) {
    for (const RoundTrip& c : cases) {
      Sheet from;
      from.InputCellText(4, 4, c.input, true);
      TSpreadSheet::TTextExportSettings ex;
      ex.TabSeparated = tab;
      const auto file = dir / "trip.txt";
      ASSERT_TRUE(from.ExportText(file, ex));
      Sheet to;
      TSpreadSheet::TTextImportSettings im;
      im.TabSeparated = tab;
      EXPECT_TRUE(to.ImportText(file, log, im)) << c.name;
      // The cell was typed in row 4 but comes back in row 3, the first data row, while its column
      // is kept through the empty field before it.
      EXPECT_EQ(U8(to.GetCellInputText(3, 4)), U8(c.back)) << c.name << " tab " << tab;
      EXPECT_EQ(to.GetCellKind(3, 4), c.kind) << c.name;
      EXPECT_EQ(to.LastRecord(), 3) << c.name;  // leading empty rows are not carried
    }
  }
}

// The empty rows 4 and 5 travel as a shift of 2, which puts the second line back on row 6. Line
// breaks and TABs inside a text are already blanks in the file, so they cannot split a record or a
// field on the way back.
TEST_F(TextTest, RoundTripKeepsGapsAndLineBreaksBecomeBlanks) {
  Sheet from;
  from.SetCellString(3, 3, "x\ny");
  from.InputCellText(6, 5, "tab\there", true);
  const auto file = dir / "trip.txt";
  TSpreadSheet::TTextExportSettings ex;
  ex.TabSeparated = 1;
  ASSERT_TRUE(from.ExportText(file, ex));
  Sheet to;
  TSpreadSheet::TTextImportSettings im;
  im.TabSeparated = 1;
  EXPECT_TRUE(to.ImportText(file, log, im));
  EXPECT_EQ(to.GetCellText(3, 3), "x y");
  EXPECT_EQ(to.GetCellText(6, 5), "tab here");
}

}  // namespace
