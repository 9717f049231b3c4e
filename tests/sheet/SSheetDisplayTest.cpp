/*
 * Checks how a cell's number and kind become the text on screen. ValueToText gives the plain text
 * a kind has without a format, and FormatCellValue applies a format string, falling back to the
 * plain text when the format is general or fails. Japanese formats go in through SJ and results
 * come back through U8, so the expected strings here can stay UTF-8. The tables of built-in cases
 * pick formats by position in DefaultFormats, so the order of that list is part of what is tested.
 * The last tests look at the analysis step, which cleans a format and settles how many decimals it
 * shows.
 */
#include "sheet/SSheetDisplay.h"

#include "foundation/NumberText.h"
#include "platform/DateTime.h"
#include "platform/Sjis.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <vector>

using testsupport::SJ;
using testsupport::U8;

namespace {

// Later tests also pass bare kinds: 8 shows TRUE or FALSE like kLogical, 13 shows its own text,
// and 14 and 15 show fixed error words.
constexpr int kNumber = 2, kText = 3, kLogical = 4, kDate = 5, kFormulaNumber = 6, kFormulaDate = 9;

// The cell text passed on is empty, so whatever comes back was made from the value and the format
// alone.
std::string Show(std::string_view utf8Format, long double v, int kind = kNumber, bool percentView = true) {
  return U8(FormatCellValue(SJ(utf8Format), kind, v, "", percentView));
}

// Day 0 is 1899/12/30, so At(0, 9, 5, 7) is a bare time of day. The encoded time is dereferenced
// unchecked: h, n and s must form a valid time.
long double At(long double date, int h, int n, int s) {
  return vela::CombineDateTime(date, *vela::EncodeTime(h, n, s, 0));
}

}  // namespace

TEST(SSheetDisplay, ValueToText) {
  EXPECT_EQ(ValueToText(kNumber, 1234.5L, "x"), "1234.5");
  // Small values are written out in decimals, not with an exponent.
  EXPECT_EQ(ValueToText(kFormulaNumber, 1e-6L, ""), "0.000001");
  EXPECT_EQ(ValueToText(kLogical, 1, ""), "TRUE");
  EXPECT_EQ(ValueToText(8, 0, ""), "FALSE");
  // The half day in 38113.5 is noon; a date's plain text drops it.
  EXPECT_EQ(ValueToText(kDate, 38113.5L, ""), "2004/05/06");
  EXPECT_EQ(ValueToText(kFormulaDate, 1e10L, ""), "10000000000");  // no date: the plain value
  EXPECT_EQ(ValueToText(kText, 0, "abc"), "abc");
  EXPECT_EQ(ValueToText(13, 2, "!NUM/0"), "!NUM/0");
  // Kinds 14 and 15 ignore the stored text, unlike 13 just above.
  EXPECT_EQ(ValueToText(14, 0, "=A1+"), "!ERROR");
  EXPECT_EQ(ValueToText(15, 0, "=X"), "!REF");
  EXPECT_EQ(ValueToText(0, 0, ""), "");
}

// The shortcut for a whole number's digits agrees with the text ValueToText makes.
TEST(SSheetDisplay, WholeNumberTextIsThePlainText) {
  // Fifteen digits is the longest case accepted here; 1e15, with sixteen, is refused below in both
  // spellings.
  for (long double v : {1.0L, -7.0L, 42.0L, 999999999999999.0L, -123456789012345.0L})
    EXPECT_TRUE(IsWholeNumberText(v, FloatToPlainText(v))) << static_cast<double>(v);
  const struct {
    long double Value;
    std::string_view Text;
  } others[] = {{0, "0"}, {-0.0L, "0"}, {1.5L, "1.5"}, {1e15L, "1E+15"}, {1e15L, "1000000000000000"},
                {5, "05"}, {5, "5.0"}, {5, ""}, {-5, "5"}};
  // False only means the shortcut does not apply. Zero with "0" and 1.5 with "1.5" are refused
  // although the texts are right.
  for (const auto& o : others) EXPECT_FALSE(IsWholeNumberText(o.Value, o.Text)) << o.Text;
  for (const std::string& f : {std::string(), std::string("General"), std::string("@"), vela::SjisFromUtf8("標準")})
    EXPECT_TRUE(IsGeneralFormat(f)) << f;
  // The match is exact and case-sensitive: one wrong, missing or extra character makes it an
  // ordinary format.
  for (const std::string& f : {std::string("0.00"), std::string("general"), std::string("@@"), std::string("Genera1"),
                              vela::SjisFromUtf8("標準x"), vela::SjisFromUtf8("標"), std::string("0%"), std::string("0000")})
    EXPECT_FALSE(IsGeneralFormat(f)) << f;
}

// Every built-in format on a positive, a negative, a zero and a small value.
TEST(SSheetDisplay, BuiltInNumberFormats) {
  const std::vector<std::string>& formats = DefaultFormats();
  // The cases index up to 33, so a shorter list must stop the test before it is read past its end.
  ASSERT_EQ(formats.size(), 34u);
  // Halves round away from zero: 1234.5 gives 1235, -1234.5 gives -1235, and 0.25 at one decimal
  // gives 0.3. Formats 23 to 32 are dates and have their own test.
  const struct {
    int index;
    const char* shown[4];  // 1234.5, -1234.5, 0, 0.25
  } cases[] = {
      {0, {"1234.5", "-1234.5", "0", "0.25"}},
      {1, {"1235", "-1235", "0", "0"}},
      {2, {"1234.5", "-1234.5", "0.0", "0.3"}},
      {3, {"1234.50", "-1234.50", "0.00", "0.25"}},
      {4, {"1,235", "-1,235", "0", "0"}},
      {5, {"1,234.5", "-1,234.5", "0.0", "0.3"}},
      {6, {"1,234.50", "-1,234.50", "0.00", "0.25"}},
      {7, {"\\1,235", "\\-1,235", "\\0", "\\0"}},
      {8, {"\\1,235", "\\-1,235", "\\0", "\\0"}},
      {9, {"\\1,234.5", "\\-1,234.5", "\\0.0", "\\0.3"}},
      {10, {"\\1,234.5", "\\-1,234.5", "\\0.0", "\\0.3"}},
      {11, {"\\1,234.50", "\\-1,234.50", "\\0.00", "\\0.25"}},
      {12, {"\\1,234.50", "\\-1,234.50", "\\0.00", "\\0.25"}},
      {13, {"1,234.5", "-1,234.5", "0", "0.25"}},
      {14, {"1,234.5", "-1,234.5", "0  ", "0.3"}},
      {15, {"1,234.5 ", "-1,234.5 ", "0   ", "0.25"}},
      {16, {"123450%", "-123450%", "0%", "25%"}},
      {17, {"123450.0%", "-123450.0%", "0.0%", "25.0%"}},
      {18, {"123450.00%", "-123450.00%", "0.00%", "25.00%"}},
      {19, {"1.23E+03", "-1.23E+03", "0.00E+00", "2.50E-01"}},
      {20, {"123.5E+1", "-123.5E+1", "0.0E+0", "250.0E-3"}},
      {21, {"1234 1/2", "-1234 1/2", " ", " 1/4"}},
      {22, {"1234 1/2", "-1234 1/2", " ", " 1/4"}},
      {33, {"P 1235", "-P 1235", "P 0", "P 0"}},
  };
  const long double values[4] = {1234.5L, -1234.5L, 0, 0.25L};
  for (const auto& c : cases)
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(U8(FormatCellValue(formats[c.index], kNumber, values[i], "", true)), c.shown[i])
          << "format " << c.index << " value " << static_cast<double>(values[i]);
}

TEST(SSheetDisplay, BuiltInDateFormats) {
  const std::vector<std::string>& formats = DefaultFormats();
  const long double t = At(38843, 15, 30, 5);  // 2006-05-06 15:30:05
  const struct {
    int index;
    const char* shown[2];  // t, 0
  } cases[] = {
      {23, {"06/05/06", "99/12/30"}},
      {24, {"2006/05/06", "1899/12/30"}},
      {25, {"2006年5月6日", "1899年12月30日"}},
      {26, {"平成18年05月06日", "明治32年12月30日"}},
      {27, {"03:30 PM", "12:00 AM"}},
      {28, {"03:30:05 PM", "12:00:00 AM"}},
      {29, {"15:30", "00:00"}},
      {30, {"15:30:05", "00:00:00"}},
      {31, {"06/05/06 15:30", "99/12/30 00:00"}},
      {32, {"30:05", "00:00"}},
  };
  // A date format decides the result by itself: plain numbers and formula results show the same
  // text as date cells.
  for (const auto& c : cases)
    for (int kind : {kNumber, kDate, kFormulaNumber, kFormulaDate}) {
      EXPECT_EQ(U8(FormatCellValue(formats[c.index], kind, t, "", true)), c.shown[0]) << c.index;
      EXPECT_EQ(U8(FormatCellValue(formats[c.index], kind, 0, "", true)), c.shown[1]) << c.index;
    }
}

TEST(SSheetDisplay, EdgeCases) {
  EXPECT_EQ(Show("0%", 0.5L, kNumber, true), "50%");
  // Without scaling 0.5 is rounded as it stands, to 1, and only the sign is added.
  EXPECT_EQ(Show("0%", 0.5L, kNumber, false), "1%");  // unscaled
  EXPECT_EQ(Show("#,##0.*", 1234.5L), "1,234.5");
  EXPECT_EQ(Show("#,##0.*", 1234), "1,234");
  EXPECT_EQ(Show("#,##0.??", 1234.5678L), "1,234.57");
  EXPECT_EQ(Show("# ?/?", 1.5L), "1 1/2");
  EXPECT_EQ(Show("# ?/4", 0.25L), " 1/4");
  EXPECT_EQ(Show("# ?/4", 0.99L), "1 ");  // 4/4: the whole value
  EXPECT_EQ(Show("# ?/4", 1.1L), "1 ");   // 0/4: the integer part
  EXPECT_EQ(Show("# ?/4", -1.25L), "-1 1/4");
  EXPECT_EQ(Show("# ?/?", 0.01L), "0");    // no fraction, nothing but a blank shown
  EXPECT_EQ(Show("# ?\?/??", 0.3L), " 3/10");
  // One digit allows denominators up to 9, and 2/7 (0.286) is nearer to 0.3 than 1/3 (0.333).
  EXPECT_EQ(Show("# ?/?", 0.3L), " 2/7");
  EXPECT_EQ(Show("# ?/?", 0.7L), " 5/7");
  EXPECT_EQ(Show("# ?/", 2.25L), "2 ");  // no denominator: a currency amount
  EXPECT_EQ(Show("yyyy/mm/dd", 38113), "2004/05/06");
  EXPECT_EQ(Show("h:mm:ss", At(0, 9, 5, 7)), "9:05:07");
  // "mm" means minutes next to hours or seconds, but the month in yyyy/mm/dd.
  EXPECT_EQ(Show("mm:ss", At(0, 9, 5, 7)), "05:07");
  EXPECT_EQ(Show("[赤]0.00;[青]-0.00", -1), "-1.00");
  // The second section supplies its own sign, so no minus is added to the brackets.
  EXPECT_EQ(Show("0.00;(0.00)", -1), "(1.00)");
  EXPECT_EQ(Show("0.00;(0.00);\"zero\"", 0), "zero");
  EXPECT_EQ(Show("0;-0%", -0.5L), "-50%");  // only the applicable section decides the scaling
  EXPECT_EQ(Show("0;-0%", 0.5L), "1");
  EXPECT_EQ(Show("0%;-0.0", -0.5L), "-0.5");
  EXPECT_EQ(Show("\"%\"0", 0.5L), "%1");  // a quoted "%" does not scale
}

TEST(SSheetDisplay, FormatsThatFailShowThePlainValue) {
  // 1e10 days lies outside the date range, so the format fails whatever the kind.
  EXPECT_EQ(Show("yyyy/mm/dd", 1e10L), "10000000000");
  EXPECT_EQ(Show("yyyy/mm/dd", 1e10L, kDate), "10000000000");
  EXPECT_EQ(Show("# ?/", 1e20L), "1E20");  // beyond the currency range
  EXPECT_EQ(Show("# ?/1234567890123456789", 0.5L), "0.5");
}

TEST(SSheetDisplay, KindsAndGeneralFormats) {
  // Kind 1 shows nothing, even with a value and a text present.
  EXPECT_EQ(FormatCellValue("0.00", 1, 5, "x", true), "");
  EXPECT_EQ(FormatCellValue("0.00", 0, 0, "", true), "");  // an empty cell stays empty
  EXPECT_EQ(FormatCellValue("0.00", kText, 0, "abc", true), "abc");
  EXPECT_EQ(FormatCellValue("0.00", kLogical, 1, "TRUE", true), "TRUE");
  EXPECT_EQ(FormatCellValue("0.00", 13, 0, "!VALUE", true), "!VALUE");
  EXPECT_EQ(FormatCellValue("0.00", 14, 0, "=A1+", true), "!ERROR");
  EXPECT_EQ(FormatCellValue("0.00", 15, 0, "=X", true), "!REF");
  // The date is rebuilt from the value; the stored "2004/5/6" is not used.
  EXPECT_EQ(FormatCellValue(SJ("標準"), kDate, 38113, "2004/5/6", true), "2004/05/06");
  EXPECT_EQ(FormatCellValue("General", kNumber, 0.1L, "", true), "0.1");
  EXPECT_EQ(FormatCellValue("@", kFormulaNumber, 12, "", true), "12");
  EXPECT_EQ(FormatCellValue("0.00", kDate, 38113, "", true), "38113.00");
  EXPECT_EQ(FormatCellValue("", kNumber, 38113, "", true), "38113");  // not a date
}

TEST(SSheetDisplay, Analysis) {
  TFormatAnalysis a = AnalyseNumberFormat(SJ("[赤]\"円\"#,##0.?_)"));
  // The colour and "_)" are removed. The skeleton also blanks quoted text byte by byte, two blanks
  // for 円, so positions in both strings still match.
  EXPECT_EQ(a.Cleaned, SJ("\"円\"#,##0.?"));
  EXPECT_EQ(a.Skeleton, "\"  \"#,##0.?");
  EXPECT_TRUE(a.VariableDecimals);
  // Nested brackets go as one piece, and the "*" goes without the blank after it.
  a = AnalyseNumberFormat("[[a]b]* 0");
  EXPECT_EQ(a.Cleaned, " 0");
  EXPECT_FALSE(a.VariableDecimals);
  // Trail bytes "[" (ゼ) and "_" (ダ) are no format characters.
  EXPECT_EQ(U8(FormatCellValue(SJ("ゼ0"), kNumber, 5, "", true)), "ゼ5");
  EXPECT_EQ(U8(FormatCellValue(SJ("ダ0"), kNumber, 5, "", true)), "ダ5");
  EXPECT_EQ(U8(FormatCellValue(SJ("yyyy年m月"), kNumber, 38113, "", true)), "2004年5月");
}

TEST(SSheetDisplay, VariableDecimals) {
  TFormatAnalysis a = AnalyseNumberFormat("0.??;0.*");
  ApplyVariableDecimals(a, 0);
  EXPECT_EQ(a.Cleaned, "0   ;0");
  // The placeholders were replaced by the call before, so another count needs a fresh analysis.
  a = AnalyseNumberFormat("0.??;0.*");
  ApplyVariableDecimals(a, 1);
  EXPECT_EQ(a.Cleaned, "0.0 ;0.0");
  a = AnalyseNumberFormat("0.??;0.*");
  ApplyVariableDecimals(a, -1);
  EXPECT_EQ(a.Cleaned, "0.  ;0");
  EXPECT_EQ(a.Skeleton.size(), a.Cleaned.size());
}

TEST(SSheetDisplay, NegativeFractionKeepsItsSign) {
  // The whole part is blank here, so the minus moves to the fraction; -1.25 carries it on the 1.
  EXPECT_EQ(Show("# ?/?", -0.5L), " -1/2");
  EXPECT_EQ(Show("# ?/4", -0.25L), " -1/4");
}
