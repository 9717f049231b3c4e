#include "platform/FormatFloat.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <limits>

using namespace vela;
using testsupport::SJ;

namespace {

struct Case {
  const char* format;
  long double value;
  const char* text;
};

}  // namespace

TEST(FormatFloat, Placeholders) {
  const Case cases[] = {
      {"0", 1234.5L, "1235"},
      {"0", 2.5L, "3"},  // halves away from zero
      {"0", -2.5L, "-3"},
      {"0", 0.4L, "0"},
      {"0", -0.4L, "0"},  // rounds to zero: no sign
      {"0.00", 1.005L, "1.01"},  // on the decimal form, not the binary value
      {"0.00", 2.675L, "2.68"},
      {"#,##0", 1234567, "1,234,567"},
      {"#,##0", -1234.4L, "-1,234"},
      {"#,##0", 5, "5"},
      {"#,##0", 0, "0"},
      {"0,000", 5, "0,005"},
      {"#,##0.00", 0.5L, "0.50"},
      {"#,##0.0", -0.04L, "0.0"},
      {"#.##", 0.5L, ".5"},
      {"0.##", 1, "1"},
      {"0.0#", 1.25L, "1.25"},
      {"0.0#", 1.2L, "1.2"},
      {"00000", 42, "00042"},
      {"#", 0, ""},
      {"0.", 5, "5"},
      {".00", 12.5L, "12.50"},  // integer digits go in front of the first placeholder
      {"0", 1e20L, "100000000000000000000"},
      {"0", 123456789012345678.0L, "123456789012346000"},  // 15 significant digits
      {"0.000000", 1.5e-6L, "0.000002"},
      {"0%", 50, "50%"},  // "%" is a literal here
      {"abc", 5, "abc"},
      {"abc", -5, "-abc"},
      {"", 1.5L, "1.5"},
      {"", 1e-7L, "1E-7"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.format, c.value), c.text) << c.format << " " << (double)c.value;
}

TEST(FormatFloat, Sections) {
  const Case cases[] = {
      {"0;(0)", -5, "(5)"},
      {"0;(0)", 5, "5"},
      {"0;(0)", 0, "0"},
      {"0;(0);zero", 0, "zero"},
      {"0;(0);zero", -0.2L, "zero"},  // rounds to zero: the zero section
      {"0;(0);zero", 0.2L, "zero"},
      {"0;;zero", -5, "-5"},  // an empty section uses the first, with the sign
      {"0;(0);", 0, "0"},
      {"\"a;b\"0", 5, "a;b5"},  // quoted ";" does not split
      {"'x'0;'y'0", -5, "y5"},
      {"0\"unterminated", 5, "5unterminated"},
      {"0;(0);zero;more", 0, "zero"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.format, c.value), c.text) << c.format << " " << (double)c.value;
}

TEST(FormatFloat, Exponents) {
  const Case cases[] = {
      {"0.00E+00", 1234.5L, "1.23E+03"},
      {"0.00E+00", 0.00012345L, "1.23E-04"},
      {"0.00E-00", 1234.5L, "1.23E03"},
      {"0.00e+00", -1234.5L, "-1.23e+03"},
      {"##0.0E+0", 1234.5L, "123.5E+1"},
      {"##0.0E+0", 1000, "100.0E+1"},
      {"0.00E+00", 0, "0.00E+00"},
      {"0E+0", 5, "5E+0"},
      {"0.00E+00", 9.999L, "1.00E+01"},
      {"#,##0.0E+0", 1234.5L, "1234.5E+0"},  // no separators in scientific notation
      {"0E", 5, "5E"},  // no sign: a literal
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.format, c.value), c.text) << c.format << " " << (double)c.value;
}

TEST(FormatFloat, ShiftJisTextIsCopied) {
  // The trail byte of "ウ" is "E"; it never starts an exponent.
  EXPECT_EQ(FormatFloat(SJ("#ウ+0"), 1234), SJ("123ウ+4"));
  EXPECT_EQ(FormatFloat(SJ("#,##0円"), 1234), SJ("1,234円"));
  EXPECT_EQ(FormatFloat(SJ("\"\\\"#,##0"), 1234), SJ("\\1,234"));
  EXPECT_EQ(FormatFloat(SJ("０0"), 5), SJ("０5"));
}

TEST(FormatFloat, SpecialValues) {
  EXPECT_EQ(FormatFloat("0", std::numeric_limits<long double>::infinity()), "INF");
  EXPECT_EQ(FormatFloat("0", -std::numeric_limits<long double>::infinity()), "-INF");
  EXPECT_EQ(FormatFloat("0", std::numeric_limits<long double>::quiet_NaN()), "NAN");
  EXPECT_EQ(FormatFloat("0", std::numeric_limits<long double>::max()).size(), 4933u);
  EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<long double>::denorm_min()), "0.00");
}

TEST(FormatFloat, Currency) {
  EXPECT_EQ(FormatCurr("0.0000", 1.23456L), "1.2346");
  EXPECT_EQ(FormatCurr("0.00000", 1.23456L), "1.23460");  // kept to 4 decimals
  EXPECT_EQ(FormatCurr("# ", 1234.5L), "1235 ");
  EXPECT_EQ(FormatCurr("#,##0", -1234.5L), "-1,235");
  EXPECT_EQ(FormatCurr("0", 922337203685477.0L), "922337203685477");
  EXPECT_EQ(FormatCurr("", -12.5L), "-12.5");
  EXPECT_FALSE(FormatCurr("0", 1e15L));
  EXPECT_FALSE(FormatCurr("0", std::numeric_limits<long double>::quiet_NaN()));
  EXPECT_EQ(ToCurrencyUnits(1.23456L), 12346);
  EXPECT_EQ(ToCurrencyUnits(-0.00005L), 0);  // halves to even
  EXPECT_EQ(ToCurrencyUnits(0.00015L), 2);
}
