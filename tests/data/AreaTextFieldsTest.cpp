// The fields of the area text: reading, the typed input a field becomes, how a cell leaves,
// the header, decoding a file and the scan that decides whether it is importable.
#include "AreaTextSupport.h"
#include "platform/Sjis.h"

using namespace areatext;
using testsupport::SJ;

namespace {

// Checks the area text in both directions, from one field up to a whole file. On the way in,
// DecodeAreaText cuts bytes into Shift-JIS lines, ScanImportFile classifies them and fills the
// options and header text, and the header becomes a list of column numbers; ReadAreaField cuts a
// line into fields and ImportFieldValue turns a field into typed input. ExportCellText and
// AreaTextHeaderLine go the other way. Fields runs the reader over one line until nothing remains,
// so a test can look at every field at once. Expected Japanese texts go through SJ because lines
// and cells hold Shift-JIS.
std::vector<TAreaField> Fields(std::string_view line, char sep = ',', char q = '"') {
  std::vector<TAreaField> out;
  // The reader moves this position past each field, so it has to live outside the loop; it carries
  // the progress from one call to the next.
  std::size_t pos = 0;
  while (AreaFieldsRemain(line, pos)) out.push_back(ReadAreaField(line, sep, q, pos));
  return out;
}

}  // namespace

TEST(AreaTextFields, SplitsQuotedSeparatorsAndDoubledQuotes) {
  const auto f = Fields(R"(a,"b,c","1,234",5,"x""y",  z  ,"keep  "  )");
  ASSERT_EQ(f.size(), 7u);
  EXPECT_EQ(f[0].Text, "a");
  EXPECT_EQ(f[1].Text, "b,c");
  EXPECT_EQ(f[2].Text, "1,234");
  // The flag has to survive the read because the quotes themselves are gone from Text;
  // ImportFieldValue needs it to keep "1,234" as text.
  EXPECT_TRUE(f[2].Quoted);
  EXPECT_FALSE(f[3].Quoted);
  EXPECT_EQ(f[4].Text, "x\"y");
  // Without quotes the leading blanks stay and the trailing ones go, so "  z  " gives "  z".
  EXPECT_EQ(f[5].Text, "  z");
  // Blanks inside quotes are the text's own; only those after the closing quote go.
  EXPECT_EQ(f[6].Text, "keep  ");
}

TEST(AreaTextFields, ALineEndingInASeparatorHasAnEmptyLastField) {
  // Seven separators make eight fields. The position after the last separator must still count as
  // a remaining field, or an empty last cell would vanish from the row.
  const auto f = Fields("1,2,,,1,,,");
  ASSERT_EQ(f.size(), 8u);
  EXPECT_EQ(f[7].Text, "");
}

TEST(AreaTextFields, TabSeparatedKeepsCommas) {
  const auto f = Fields("1\t1,234\t\"x\"", '\t');
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[1].Text, "1,234");
}

TEST(AreaTextFields, BoundsEveryFieldAndNoticesAnOpenQuote) {
  // One byte past the limit. The limit itself is still allowed, as the last check of this test
  // shows with exactly kAreaFieldLimit bytes.
  const std::string longField(kAreaFieldLimit + 1, 'x');
  const auto f = Fields("1,\"" + longField + "\",3,\"open");
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[1].Status, TFieldRead::TooLong);
  EXPECT_LE(f[1].Text.size(), kAreaFieldLimit);
  // An overlong field is read to its real end, not left in the middle, so the fields after it keep
  // their positions.
  EXPECT_EQ(f[2].Text, "3");
  EXPECT_EQ(f[3].Status, TFieldRead::OpenQuote);
  EXPECT_EQ(Fields(std::string(kAreaFieldLimit, 'y'))[0].Status, TFieldRead::Ok);
}

// No field carries a control character into a cell: not an open quote running to a line's
// end mark, not a TAB inside a comma-separated field.
TEST(AreaTextFields, AFieldHoldsNoControlCharacter) {
  // The quote before L is never closed, so both later commas belong to the field. Doubled quotes
  // still shrink to one, and the final 0x0F is dropped.
  auto f = Fields("1,\"L,\"\"b\"\" ,234\x0f");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[1].Status, TFieldRead::OpenQuote);
  EXPECT_EQ(f[1].Text, "L,\"b\" ,234");
  f = Fields("a\tb,c");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].Text, "ab");
}

TEST(AreaTextFields, ADoubleByteCharacterIsNeverASeparatorOrQuote) {
  // "表" ends in 0x5C; the quote after it still closes the field.
  const std::string text = SJ("表") + "\"";
  const auto f = Fields("\"" + text + ",x");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].Text, SJ("表"));
}

struct TValueCase {
  const char* Field;  // as it stands in the line
  const char* Input;  // the typed input it becomes (UTF-8)
};

class AreaTextFieldValue : public ::testing::TestWithParam<TValueCase> {};

TEST_P(AreaTextFieldValue, BecomesTheTypedInput) {
  // The reader works on Shift-JIS bytes, so the UTF-8 case is converted first. Only one field is
  // read, so a case may hold a separator only inside quotes.
  const std::string line = SJ(GetParam().Field);
  std::size_t pos = 0;
  const TAreaField f = ReadAreaField(line, ',', '"', pos);
  EXPECT_EQ(ImportFieldValue(f, false), SJ(GetParam().Input)) << GetParam().Field;
}

// Unquoted numbers are rewritten digit by digit in effect: "50%" gives 0.5 and "1.5E-6" gives
// 0.0000015, while twenty digits survive without rounding and "1E999" stays as written. Quoted
// text gets a leading apostrophe when a sheet could take it for something else, such as a number,
// formula, date or TRUE. "abc" needs none, but "'x" gets a second one so that its own is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, AreaTextFieldValue,
    ::testing::Values(
        // Unquoted: numbers take their plain form, exactly as written.
        TValueCase{"1234", "1234"}, TValueCase{"\"1,234\"", "'1,234"}, TValueCase{"50%", "0.5"},
        TValueCase{"１２３", "123"}, TValueCase{"007", "7"}, TValueCase{"$1234.50", "1234.5"},
        TValueCase{"-0.00", "0"}, TValueCase{"0.0000015", "0.0000015"}, TValueCase{"1.5E-6", "0.0000015"},
        TValueCase{"1E20", "100000000000000000000"}, TValueCase{"-2.5e+3", "-2500"}, TValueCase{"1E999", "1E999"},
        TValueCase{"1E", "1E"}, TValueCase{"E5", "E5"},
        TValueCase{"12345678901234567890", "12345678901234567890"}, TValueCase{"0.1234567890123456789", "0.1234567890123456789"},
        TValueCase{"2.5%", "0.025"}, TValueCase{".", "."}, TValueCase{"abc", "abc"},
        // Quoted: text, whatever it looks like.
        TValueCase{"\"007\"", "'007"}, TValueCase{"\"5%\"", "'5%"}, TValueCase{"\"１２３\"", "'１２３"},
        TValueCase{"\"=A0\"", "'=A0"}, TValueCase{"\"-x\"", "'-x"}, TValueCase{"\"TRUE\"", "'TRUE"},
        TValueCase{"\"2024/01/02\"", "'2024/01/02"}, TValueCase{"\"'x\"", "''x"}, TValueCase{"\"abc\"", "abc"},
        TValueCase{"\"工事\"", "工事"}, TValueCase{"\".\"", "."}));

// In a formula column a bare "." is an input with a meaning of its own, so the quoted one needs
// the apostrophe to remain text. The same quoted period in another column stays ".".
TEST(AreaTextFields, AQuotedPeriodInAFormulaColumnStaysText) {
  std::size_t pos = 0;
  const TAreaField f = ReadAreaField("\".\"", ',', '"', pos);
  EXPECT_EQ(ImportFieldValue(f, true), "'.");
  // The first read moved the position, so the second line has to start again from zero.
  pos = 0;
  EXPECT_EQ(ImportFieldValue(ReadAreaField(".", ',', '"', pos), true), ".");
}

// Both bounds are inclusive: 1000 passes with an upper bound of 1000 and fails with 999. Grouping
// commas are accepted, and a number too long for an int gives nullopt instead of a wrapped value.
TEST(AreaTextFields, WholeNumbersAreRangeCheckedBeforeUse) {
  EXPECT_EQ(AreaFieldInt("12", 0, 999), 12);
  EXPECT_EQ(AreaFieldInt("1,000", 0, 1000), 1000);
  EXPECT_EQ(AreaFieldInt("1000", 0, 999), std::nullopt);
  EXPECT_EQ(AreaFieldInt("99999999999999999999999", 0, 999), std::nullopt);
  EXPECT_EQ(AreaFieldInt("1.5", 0, 999), std::nullopt);
  EXPECT_EQ(AreaFieldInt("-1", 0, 999), std::nullopt);
  EXPECT_EQ(AreaFieldInt("x", 0, 999), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Cells as they leave

namespace {

// Builds a stored cell directly, without a sheet. With no value text the exporter falls back on
// the input, as for Cell(2, "12"). Both kinds are narrowed to the record's field widths, so they
// must fit 16 and 8 bits.
TBlobCellRecord Cell(int valueKind, const std::string& input, const std::string& value = {}, int kind = 9) {
  TBlobCellRecord r;
  r.Kind = static_cast<std::int16_t>(kind);
  r.ValueKind = static_cast<std::uint8_t>(valueKind);
  r.InputText = input;
  r.ValueText = value;
  return r;
}

}  // namespace

TEST(AreaTextExportCell, NumbersKeepTheirValue) {
  const TExportOptions o;
  // The input is preferred when it is already a plain number, since the value text may be rounded:
  // here 0.000002 would lose the 15. Inputs such as "1,234" or "50%" are not plain, so their value
  // text leaves instead.
  EXPECT_EQ(ExportCellText(Cell(2, "0.0000015", "0.000002"), ckNumber, false, o, false), "0.0000015");
  EXPECT_EQ(ExportCellText(Cell(2, "1.5E-6", "0.000002"), ckNumber, false, o, false), "1.5E-6");
  EXPECT_EQ(ExportCellText(Cell(2, "12345678901234567890", "1.23456789012346E19"), ckNumber, false, o, false),
            "12345678901234567890");
  EXPECT_EQ(ExportCellText(Cell(2, "1,234", "1234"), ckNumber, false, o, false), "1234");
  EXPECT_EQ(ExportCellText(Cell(2, "50%", "0.5"), ckNumber, false, o, false), "0.5");
  EXPECT_EQ(ExportCellText(Cell(2, "12"), ckNumber, false, o, false), "12");
  EXPECT_EQ(ExportCellText(Cell(6, "=A0*2", "24"), ckNumber, false, o, false), "24");
  // What the import stored before any sheet rewrote it.
  EXPECT_EQ(ExportCellText(Cell(2, "1234", "", 1), ckNumber, false, o, false), "1234");
}

TEST(AreaTextExportCell, TextsAreQuotedFlattenedAndLoseTheSheetsApostrophe) {
  const TExportOptions o;
  EXPECT_EQ(ExportCellText(Cell(3, "a\"b"), ckText, false, o, false), "\"a\"\"b\"");
  // The CR LF pair becomes one blank and the TAB another, so a cell can't break its line or add a
  // field.
  EXPECT_EQ(ExportCellText(Cell(3, "x\r\ny\tz"), ckText, false, o, false), "\"x y z\"");
  // Undoes what ImportFieldValue adds: the quotes now say that this is text, and reading "007"
  // back restores the apostrophe.
  EXPECT_EQ(ExportCellText(Cell(3, "'007"), ckText, false, o, false), "\"007\"");
  EXPECT_EQ(ExportCellText(Cell(7, "=\"a\"&\"b\"", "ab"), ckText, false, o, false), "\"ab\"");
  // Leaves without quotes on purpose, because a quoted "TRUE" would be read back as the text
  // 'TRUE. The date below follows the same rule.
  EXPECT_EQ(ExportCellText(Cell(4, "TRUE", "TRUE"), ckText, false, o, false), "TRUE");
  EXPECT_EQ(ExportCellText(Cell(5, "2024/1/2", "2024/01/02"), ckText, false, o, false), "2024/01/02");
  EXPECT_EQ(ExportCellText(Cell(0, ""), ckText, false, o, false), "");
  EXPECT_EQ(ExportCellText(Cell(3, "x", "", 0), ckText, false, o, false), "");
  EXPECT_EQ(ExportCellText(Cell(3, "x"), ckText, false, o, true), "");
}

TEST(AreaTextExportCell, AValueTheReaderWouldSplitLeavesQuoted) {
  TExportOptions comma;
  TExportOptions tab;
  tab.TabSeparated = 1;
  // Formulas as the import stores them, before any sheet computed their values.
  EXPECT_EQ(ExportCellText(Cell(6, "=IF(A0>1,2,3)", "", 1), ckNumber, false, comma, false), "\"=IF(A0>1,2,3)\"");
  EXPECT_EQ(ExportCellText(Cell(6, "=IF(A0>1,2,3)", "", 1), ckNumber, false, tab, false), "=IF(A0>1,2,3)");
  EXPECT_EQ(ExportCellText(Cell(6, "-\"", "", 1), ckNumber, false, comma, false), "\"-\"\"\"");
  // The TAB is flattened to a blank, yet the cell still leaves quoted.
  EXPECT_EQ(ExportCellText(Cell(6, "=A0\tx", "", 1), ckNumber, false, tab, false), "\"=A0 x\"");
  // The trailing blank is the reason for the quotes, since the reader drops blanks at the end of
  // an unquoted field.
  EXPECT_EQ(ExportCellText(Cell(5, "2024/1/2 ", "", 1), ckText, false, comma, false), "\"2024/1/2 \"");
  // What reads back as it stands stays unquoted.
  EXPECT_EQ(ExportCellText(Cell(6, "=A0*2", "", 1), ckNumber, false, comma, false), "=A0*2");
}

TEST(AreaTextExportCell, OptionsPeriodMatchingAndRates) {
  TExportOptions o;
  EXPECT_EQ(ExportCellText(Cell(6, ".", "24"), ckNumber, true, o, false), "24");
  o.DefaultPeriod = 1;
  // The period leaves only when the option and the column's flag are both set; with either one
  // off, the computed 24 leaves.
  EXPECT_EQ(ExportCellText(Cell(6, ".", "24"), ckNumber, true, o, false), ".");
  EXPECT_EQ(ExportCellText(Cell(6, ".", "24"), ckNumber, false, o, false), "24");
  o.MatchingOnly = 1;
  // With MatchingOnly a text in a number column leaves empty, while ckSumNumber still accepts a
  // number.
  EXPECT_EQ(ExportCellText(Cell(3, "abc"), ckNumber, false, o, false), "");
  EXPECT_EQ(ExportCellText(Cell(3, "abc"), ckText, false, o, false), "\"abc\"");
  EXPECT_EQ(ExportCellText(Cell(2, "5"), ckSumNumber, false, o, false), "5");
  // A rate reference in a simulation column leaves as the rate's name.
  const TExportOptions plain;
  EXPECT_EQ(ExportCellText(Cell(3, SJ("標準"), "%ID3"), ckSimulation, false, plain, false), "\"" + SJ("標準") + "\"");
}

TEST(AreaTextHeader, NamesTheFixedFieldsAndEveryDefinedColumn) {
  TSheetCtrl defs;
  defs.Defines().SetRecord(0, Def(ckText, SJ("名称")));
  // Column 1 is left undefined. The header closes the gap, so a name's place in the line does not
  // tell its column number.
  defs.Defines().SetRecord(2, Def(ckNumber, "q\"ty"));
  EXPECT_EQ(AreaTextHeaderLine(defs, ','),
            "\"Level\",\"Attr\",\"Link\",\"Shift\",\"Mode\",\"Ext1\",\"Ext2\",\"" + SJ("名称") + "\",\"q\"\"ty\"");
}

// ---------------------------------------------------------------------------------------------
// Decoding

TEST(AreaTextDecode, ShiftJisLinesStayAsTheyAre) {
  const TAreaTextSource s = DecodeAreaText(SJ("1,2,,,1,,,\"工事\"\r\n\r\nx"));
  EXPECT_FALSE(s.Utf8);
  ASSERT_EQ(s.Lines.size(), 3u);
  EXPECT_EQ(s.Lines[0].Text, SJ("1,2,,,1,,,\"工事\""));
  EXPECT_EQ(s.Lines[1].Text, "");
  EXPECT_EQ(s.Lines[2].Number, 3);
  EXPECT_EQ(s.UnconvertibleLines, 0);
}

// A control character that a field would carry into a cell makes the line one of bad
// characters; TAB (a separator) and the codes that end a line do not.
TEST(AreaTextDecode, ALineWithAControlCharacterIsNoText) {
  // The first two lines carry 0x7F and 0x01 and are bad; quotes do not protect the second. The
  // literal is split after \x7f because the following b would otherwise be read as part of the hex
  // escape.
  const TAreaTextSource s = DecodeAreaText(
      "1,2,,,1,,,a\x7f" "b\r\n1,2,,,1,,,\"\x01\"\n1\t2\t\t\t1\t\t\tc\n1,2,,,1,,,d \x1a\r\n\x1a");
  std::vector<bool> bad;
  for (const TAreaTextLine& line : s.Lines) bad.push_back(line.Unconvertible);
  EXPECT_EQ(bad, (std::vector<bool>{true, true, false, false, false}));
  EXPECT_EQ(s.UnconvertibleLines, 2);
  EXPECT_EQ(s.Lines[0].Text, "1,2,,,1,,,a\x7f" "b");  // logged as it stood
}

TEST(AreaTextDecode, Utf8WithOrWithoutMarkIsConverted) {
  for (const std::string& bytes : {std::string("\xEF\xBB\xBF") + "1,\"工事\"\n2,x", std::string("1,\"工事\"\n2,x")}) {
    const TAreaTextSource s = DecodeAreaText(bytes);
    EXPECT_TRUE(s.Utf8);
    ASSERT_EQ(s.Lines.size(), 2u);
    EXPECT_EQ(s.Lines[0].Text, "1,\"" + SJ("工事") + "\"");
    EXPECT_FALSE(s.Lines[0].Unconvertible);
  }
}

TEST(AreaTextDecode, EveryCodeIsTakenExactlyWhenTheConverterTakesItAndItIsNoControlCharacter) {
  // Each byte and each pair after a kana, which keeps the line from reading as UTF-8.
  const std::string kana = SJ("あ");
  std::string file;
  std::vector<std::string> lines;
  for (int a = 1; a < 256; ++a) {
    // A line break here would split the line and shift every index compared below. The remaining
    // 253 codes give 253 single bytes and 253 × 253 pairs, 64,262 lines in all.
    if (a == '\n' || a == '\r') continue;
    lines.push_back(kana + static_cast<char>(a));
    for (int b = 1; b < 256; ++b)
      if (b != '\n' && b != '\r') lines.push_back(kana + static_cast<char>(a) + static_cast<char>(b));
  }
  for (const std::string& l : lines) file += l + "\n";
  const TAreaTextSource s = DecodeAreaText(file);
  ASSERT_FALSE(s.Utf8);
  // The loop pairs both lists by index, so their sizes must agree before it starts.
  ASSERT_EQ(s.Lines.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    ASSERT_EQ(s.Lines[i].Unconvertible,
              !vela::SjisToUtf8Checked(lines[i]).has_value() || HoldsControlChar(lines[i], true))
        << i;
}

TEST(AreaTextDecode, TextCodePage932CannotHoldIsReportedByLine) {
  // The middle line holds a four-byte UTF-8 character with no code in page 932. Only that line is
  // marked; its neighbours still convert.
  const TAreaTextSource utf8 = DecodeAreaText("1,\"工事\"\n1,\"\xF0\x9F\x98\x80\"\n1,x\n");
  ASSERT_EQ(utf8.Lines.size(), 3u);
  EXPECT_FALSE(utf8.Lines[0].Unconvertible);
  EXPECT_TRUE(utf8.Lines[1].Unconvertible);
  EXPECT_FALSE(utf8.Lines[2].Unconvertible);
  // A lone lead byte, a byte no code uses, an unassigned pair.
  const TAreaTextSource sjis = DecodeAreaText(SJ("1,\"工事\"") + "\n1,\x81\n1,\xFF\n1,\x85\x40\n1,x");
  EXPECT_FALSE(sjis.Utf8);
  ASSERT_EQ(sjis.Lines.size(), 5u);
  EXPECT_FALSE(sjis.Lines[0].Unconvertible);
  EXPECT_TRUE(sjis.Lines[1].Unconvertible);
  EXPECT_TRUE(sjis.Lines[2].Unconvertible);
  EXPECT_TRUE(sjis.Lines[3].Unconvertible);
  EXPECT_FALSE(sjis.Lines[4].Unconvertible);
  EXPECT_EQ(sjis.UnconvertibleLines, 3);
}

// ---------------------------------------------------------------------------------------------
// The scan

struct TScanCase {
  const char* Name;
  // The only option set before the scan; the mode, separator, header lines and skipped fields are
  // what the scan fills in.
  int Format;
  std::string Bytes;
  // 1 means importable. For other results the three fields after this one are not compared, so
  // their zeros say nothing.
  int Result;
  int Mode;
  int Tab;
  int HeaderLines;
};

class AreaTextScan : public ::testing::TestWithParam<TScanCase> {};

TEST_P(AreaTextScan, ClassifiesTheFile) {
  const TScanCase& c = GetParam();
  TImportOptions o;
  o.Format = c.Format;
  std::string header;
  EXPECT_EQ(ScanImportFile(DecodeAreaText(c.Bytes), o, &header), c.Result) << c.Name;
  if (c.Result == 1) {
    EXPECT_EQ(o.Mode, c.Mode) << c.Name;
    EXPECT_EQ(o.TabSeparated, c.Tab) << c.Name;
    EXPECT_EQ(o.HeaderLines, c.HeaderLines) << c.Name;
    // Area text has seven fixed fields before its cells; other text has none, so its first field
    // may already be a cell.
    EXPECT_EQ(o.SkipFields, c.Format == 0 ? 7 : 0) << c.Name;
  }
}

// The mode comes from the fifth field of the data line: 2 and 3 are accepted, while -1 there gives
// -9. In "with header" the header uses commas and the data TABs, and the expected separator is
// that of the data.
INSTANTIATE_TEST_SUITE_P(
    Cases, AreaTextScan,
    ::testing::Values(
        TScanCase{"tree order", 0, "1,2,,,2,,,\"a\"\r\n", 1, 2, 0, 0},
        TScanCase{"with header", 0, "\"Level\",\"Attr\",\"Link\",\"Shift\",\"Mode\",\"Ext1\",\"Ext2\",\"n\"\r\n1\t2\t\t\t3\t\t\t\r\n", 1, 3, 1, 1},
        TScanCase{"level order", 0, "1,2,,,-1,,,\"a\"\r\n", -9, 0, 0, 0},
        TScanCase{"negative level", 0, "-1,2,,,1,,,\r\n", -1, 0, 0, 0},
        TScanCase{"empty file", 0, "", -1, 0, 0, 0},
        TScanCase{"only a header", 0, "\"Level\",\"Attr\"\r\n", -1, 0, 0, 0},
        TScanCase{"no separator", 999, "abc\r\ndef\r\n", -1, 0, 0, 0},
        TScanCase{"other text", 999, "a,b\r\n", 1, 0, 0, 0},
        TScanCase{"other text, a field too long", 999, "a," + std::string(2048, 'x') + "\r\n", -1, 0, 0, 0}),
    [](const ::testing::TestParamInfo<TScanCase>& info) {
      std::string n = info.param.Name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(AreaTextScan, HeaderNamesMapToTheAreasColumnsOnce) {
  TSheetCtrl defs;
  defs.Defines().SetRecord(0, Def(ckText, SJ("名称")));
  defs.Defines().SetRecord(3, Def(ckNumber, SJ("数量")));
  TImportOptions o;
  o.Format = 0;
  std::string header;
  // Four names follow the seven fixed ones: a defined column, the unknown "x", another defined
  // column and a repeat of the first.
  const std::string file = SJ("\"Level\",\"Attr\",\"Link\",\"Shift\",\"Mode\",\"Ext1\",\"Ext2\",\"数量\",\"x\",\"名称\",\"数量\"\r\n1,2,,,1,,,\r\n");
  ASSERT_EQ(ScanImportFile(DecodeAreaText(file), o, &header), 1);
  const std::vector<std::string> row = MapImportHeader(header, ',', '"', defs);
  ASSERT_EQ(row.size(), 4u);
  EXPECT_EQ(row[0], SJ("[数量]"));
  EXPECT_EQ(row[1], "");
  EXPECT_EQ(row[2], SJ("[名称]"));
  EXPECT_EQ(row[3], "");
  // The index is the field and the value its column; -1 means not imported. Field 0 therefore goes
  // to column 3 and field 2 to column 0, whatever the order in the file.
  EXPECT_EQ(BuildImportMapping(row, defs), (std::vector<int>{3, -1, 0, -1}));
  // Two cells naming one item: the first one's field only.
  EXPECT_EQ(BuildImportMapping({SJ("[数量]"), "<level>", SJ("[数量]")}, defs), (std::vector<int>{3, 999, -1}));
}
