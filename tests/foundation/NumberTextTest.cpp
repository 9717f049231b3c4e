/*
 * Tests rounding by code, the parsing and printing of numbers, and the splitting of delimited
 * lines. The rounding tests go from single codes to a sweep over all positions, methods and signs
 * that compares RoundAtPosition with RoundByCode. Expected values are mostly written as decimal
 * text, because a binary float cannot hold most decimals exactly. Shift-JIS results are converted
 * to UTF-8 before they are compared with literals.
 */
#include "foundation/NumberText.h"

#include "platform/NumText.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using testsupport::SJ;
using testsupport::U8;

namespace {
// Results compared at 15 significant digits.
std::string G(long double x) { return vela::GeneralFloatText(x, 15); }
}  // namespace

// The last digit of a code is the method: 1 rounds halves away from zero, 2 rounds up and 3 cuts
// off, both by magnitude. The digits before it are the position: positive for decimals, negative
// for tens. So -12 is position -1, method 2, and takes 1201 to 1210. With method 0 the value
// passes unchanged.
TEST(Rounding, ByCode) {
  struct Case {
    int code;
    long double x;
    const char* result;
  } cases[] = {
      {21, 2.345L, "2.35"},   {22, 2.341L, "2.35"}, {23, 2.349L, "2.34"},  {22, 2.34L, "2.34"},
      {-11, -1234, "-1230"},  {-12, 1201, "1210"},  {-13, 1299, "1290"},   {3, 7.9L, "7"},
      {21, 1.005L, "1.01"},   {10, 2.345L, "2.345"}, {0, 2.345L, "2.345"}, {1, -2.5L, "-3"},
      {2, 5, "5"},            {3, -0.0L, "0"},      {52, 1.000004L, "1.00001"}, {53, 1.000004L, "1"}, {-63, 1234567, "1000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(G(RoundByCode(c.code, c.x)), c.result) << c.code << " " << static_cast<double>(c.x);
}

// Every position gives the decimal result exactly: for tens and above an exact multiple of
// 10^n, for decimals the float nearest to the decimal (what typing that decimal gives).
TEST(Rounding, EveryPositionGivesTheExactDecimal) {
  struct Case {
    int position, method;
    const char *x, *result;
  } cases[] = {
      {-3, 3, "24464897", "24464000"},     {-3, 2, "123001", "124000"},       {-3, 3, "1999", "1000"},
      {-2, 1, "1234", "1200"},             {-3, 1, "24464500", "24465000"},   {-1, 1, "-25", "-30"},
      {-1, 2, "-1201", "-1210"},           {-6, 1, "-2500000", "-3000000"},   {-5, 2, "100000", "100000"},
      {-10, 1, "15000000000", "20000000000"}, {-10, 3, "99999999999", "90000000000"},
      {-10, 1, "4999999999", "0"},         {-10, 2, "1", "10000000000"},      {-7, 1, "123456789", "120000000"},
      {0, 1, "2.5", "3"},                  {0, 1, "-2.5", "-3"},              {0, 2, "7.1", "8"},
      {2, 1, "2.675", "2.68"},             {2, 1, "1.005", "1.01"},           {2, 3, "-2.349", "-2.34"},
      {1, 1, "0.05", "0.1"},               {5, 1, "1.000005", "1.00001"},     {7, 2, "0.00000011", "0.0000002"},
      {10, 1, "1.23456789015", "1.2345678902"}, {10, 3, "-0.12345678919", "-0.1234567891"},
  };
  // Parsing the text gives the float nearest to the decimal, which is the value the rounding must
  // hit exactly. The result is dereferenced unchecked, so each text in the table has to be a valid
  // number.
  const auto F = [](const char* t) { return *vela::ParseFloatText(t); };
  for (const Case& c : cases)
    EXPECT_EQ(RoundAtPosition(c.position, c.method, F(c.x)), F(c.result))
        << c.x << " at " << c.position << " method " << c.method;
  // 24464000 - 24464897 must be exactly -897; a result slightly beside the multiple of 1000 would
  // show up in this difference.
  EXPECT_EQ(RoundAtPosition(-3, 3, 24464897) - 24464897, -897);
  const long double values[] = {24464897, 123001, 1999, 1234.5678L, 98765.4321L, 0.123456789L,
                                7777777777.77L, 5e9L, 1.5L, 2.675L, 1.005L, 31415926535.8979L};
  for (int position = -10; position <= 10; ++position) {
    // scale is 10 to the power of |position|, built by multiplication so that it stays exact.
    long double scale = 1;
    for (int i = 0; i < std::abs(position); ++i) scale *= 10;
    for (int method = 1; method <= 3; ++method)
      for (long double v : values)
        for (long double x : {v, -v}) {
          const long double r = RoundAtPosition(position, method, x);
          if (position < 0) {
            // For tens, r must be a whole multiple of scale, and multiplying back must give r
            // itself without any remainder.
            const long double q = r / scale;
            EXPECT_TRUE(q == std::trunc(q) && q * scale == r) << static_cast<double>(x) << " at " << position;
          } else if (std::fabs(x) * scale < 1e15L) {  // within the 15 digits the rounding keeps
            // Printing r with that many decimals and parsing it again must change nothing. Past
            // 1e15 this is not asked: 31415926535.8979 is checked at position 4 but not at 5,
            // where the product is about 3.1e15.
            EXPECT_EQ(r, F(vela::FixedFloatText(r, position).c_str())) << static_cast<double>(x) << " at " << position;
          }
          EXPECT_EQ(RoundByCode(MakeRoundCode(position, method), x), r) << position << " " << method;
        }
  }
}

TEST(Rounding, BeyondTheIntegerRangeTheValueIsKept) {
  // 1.5e19 at position 0 has "." in its text but lies beyond 2^63: no truncation, the value
  // (an integer already) stays.
  EXPECT_EQ(RoundByCode(1, 1.5e19L), 1.5e19L);
  EXPECT_EQ(RoundByCode(3, -1.5e19L), -1.5e19L);
  EXPECT_EQ(RoundByCode(2, 1.5e19L), 1.5e19L + 1);
}

TEST(Rounding, NamesAndDecoding) {
  EXPECT_EQ(U8(RoundPositionName(0)), "標準(浮動小数点)");
  EXPECT_EQ(U8(RoundPositionName(21)), "小数第2位");
  // Tens are named one higher than their position, because the units digit is the first integer
  // digit: position -6 is the seventh.
  EXPECT_EQ(U8(RoundPositionName(-62)), "整数第7位");
  EXPECT_EQ(RoundPositionName(-73), "");
  EXPECT_EQ(U8(RoundMethodName(-12)), "切り上げ");
  EXPECT_EQ(RoundMethodName(0), "");
  EXPECT_EQ(RoundMethodName(24), "");
  // 99 stands for no position, and MakeRoundCode turns it back into code 0 whatever the method.
  EXPECT_EQ(RoundPositionOf(0), 99);
  EXPECT_EQ(RoundPositionOf(-12), -1);
  // The method comes out positive for negative codes too.
  EXPECT_EQ(RoundMethodOf(-12), 2);
  EXPECT_EQ(MakeRoundCode(-1, 2), -12);
  EXPECT_EQ(MakeRoundCode(99, 1), 0);
}

TEST(Tables, ColoursAndBuiltInFormats) {
  EXPECT_EQ(ColorValues[2], 0x0000FFu);
  EXPECT_STREQ(ColorNames[13], "Teal");
  EXPECT_EQ(U8(ColorNamesJp()[11]), "ｵﾘｰﾌﾞ");
  ASSERT_EQ(DefaultFormats().size(), 34u);
  EXPECT_EQ(U8(DefaultFormats()[0]), "標準");
  EXPECT_EQ(DefaultFormats()[7], "\"\\\"#,##0;\"\\\"-#,##0");  // the backslash is byte 0x5C
  EXPECT_EQ(U8(DefaultFormats()[26]), "gggee\"年\"mm\"月\"dd\"日\"");
  EXPECT_EQ(DefaultFormats()[33], "\"P \"0");
}

// Half-width and full-width digits are both accepted, with a leading minus but no plus and no
// exponent. A comma is refused when only two digits follow it, as in 12,34, but 1,234567 passes.
// Blanks may surround the number or follow the currency sign, but may not split the digits. A
// percent sign divides by 100 and needs a number before it.
TEST(ParseNumberText, Cases) {
  struct Case {
    std::string text;
    bool isNumber;
    long double value;
  } cases[] = {
      {" $1,234.5 ", true, 1234.5L},
      {"12,34", false, 0},
      {"1,234567", true, 1234567},
      {"-1,234", true, -1234},
      {"1-2", false, 0},
      {"+5", false, 0},
      {"50%", true, 0.5L},
      {"%", false, 0},
      {SJ("１２３"), true, 123},
      {SJ("－１２．５"), true, -12.5L},
      {"$ 12", true, 12},
      {"\\12", true, 12},
      {"12 3", false, 0},
      {"", false, 0},
      {"  ", false, 0},
      {"-", false, 0},
      {".", false, 0},
      {"-.", false, 0},
      {"1.2.3", false, 0},
      {"1,23.4", false, 0},
      {"1,234.5", true, 1234.5L},
      {"abc", false, 0},
      {"12\x82", false, 0},  // a lead byte at the end
      {SJ("１２ア"), false, 0},
      {"1e5", false, 0},
  };
  for (const auto& c : cases) {
    TParsedNumber n = ParseNumberText(c.text);
    EXPECT_EQ(n.IsNumber, c.isNumber) << U8(c.text);
    // The value is compared only for accepted texts; for refused ones nothing is required of it.
    if (c.isNumber && n.IsNumber) {
      EXPECT_EQ(G(n.Value), G(c.value)) << U8(c.text);
    }
  }
}

TEST(PlainText, FloatToPlainTextAndTextShowsValue) {
  EXPECT_EQ(FloatToPlainText(1e-6L), "0.000001");
  // Small values are rounded to six decimals, so 0.0000015 becomes 0.000002, while far smaller
  // ones switch to an exponent.
  EXPECT_EQ(FloatToPlainText(1.5e-6L), "0.000002");
  EXPECT_EQ(FloatToPlainText(1.5e-19L), "1.5E-19");
  EXPECT_EQ(FloatToPlainText(1e20L), "1E20");
  EXPECT_EQ(FloatToPlainText(12.5L), "12.5");
  // Whole numbers take a shortcut: it must give what the general text gives.
  for (long double v : {1.0L, -1.0L, 10.0L, 100.0L, 120.0L, 1e14L, 999999999999999.0L, -123456789012345.0L, 1e15L,
                        1e15L + 2, 9007199254740993.0L, 0.0L, -0.0L, 0.5L, 1e-300L})
    EXPECT_EQ(FloatToPlainText(v), vela::GeneralFloatText(v, 15)) << static_cast<double>(v);
  // The values run 1, 10, 73, 514 and so on. A step is never more than tenfold, so every length
  // from 1 to 15 digits occurs.
  for (long double v = 1; v < 1e15L; v = v * 7 + 3) {
    EXPECT_EQ(FloatToPlainText(v), vela::GeneralFloatText(v, 15)) << static_cast<double>(v);
    EXPECT_EQ(FloatToPlainText(-v), vela::GeneralFloatText(-v, 15)) << static_cast<double>(v);
  }

  EXPECT_TRUE(TextShowsValue("12.5", 12.5L));
  EXPECT_TRUE(TextShowsValue("1,234.50", 1234.5L));  // found by the decimals after "."
  // The text hides the half, so it does not stand for the full value.
  EXPECT_FALSE(TextShowsValue("1,235", 1234.5L));
  EXPECT_TRUE(TextShowsValue("1,235", 1235));  // an integer loses nothing
  EXPECT_TRUE(TextShowsValue("50.0%", 0.5L));
  EXPECT_FALSE(TextShowsValue("12.3", 12.34L));
  EXPECT_TRUE(TextShowsValue("P 1.1.25", 1.25L));  // the second period matches
}

TEST(DelimitedFields, QuoteSplitAndFlatten) {
  EXPECT_EQ(QuoteField("a\"b", '"'), "\"a\"\"b\"");
  // Empty text gets no quotes, and a quote character of 0 turns quoting off.
  EXPECT_EQ(QuoteField("", '"'), "");
  EXPECT_EQ(QuoteField("a\"b", 0), "a\"b");
  // A double-byte character whose trail byte is '|' (0x7C) is not doubled.
  EXPECT_EQ(QuoteField(SJ("－"), '|'), "|" + SJ("－") + "|");

  const std::string line = "a,\"b,c\",\"1,234\",5,6";
  // Positions count from 1, and each call moves pos behind the separator it found. After the last
  // field pos is the length plus 1; further calls return empty text and leave it there, so a
  // caller can detect the end.
  int pos = 1;
  std::vector<std::string> fields;
  for (int i = 0; i < 5; ++i) fields.push_back(NextDelimitedField(line, ',', '"', pos));
  // Commas inside quotes do not split. A field that parses as a number comes back in plain form,
  // so "1,234" gives 1234.
  EXPECT_EQ(fields, (std::vector<std::string>{"a", "b,c", "1234", "5", "6"}));
  EXPECT_EQ(pos, static_cast<int>(line.size()) + 1);
  EXPECT_EQ(NextDelimitedField(line, ',', '"', pos), "");
  EXPECT_EQ(pos, static_cast<int>(line.size()) + 1);

  // A start of 0 works like 1.
  pos = 0;
  EXPECT_EQ(NextDelimitedField("\"say \"\"hi\"\"\"\t50%  \t.", '\t', '"', pos), "say \"hi\"");
  EXPECT_EQ(NextDelimitedField("\"say \"\"hi\"\"\"\t50%  \t.", '\t', '"', pos), "0.5");
  // A lone period is no number, so it stays as text.
  EXPECT_EQ(NextDelimitedField("\"say \"\"hi\"\"\"\t50%  \t.", '\t', '"', pos), ".");

  // A CR LF pair becomes one space, not two.
  EXPECT_EQ(FlattenLineBreaks("a\r\nb\tc\nd"), "a b c d");
}
