/*
 * Checks the conversions between long double and decimal text, and the rounding to whole numbers.
 * Expected values are either written out by hand or computed with snprintf and from_chars, so the
 * special paths for whole numbers and short decimals are held to the results of the general ones.
 * The comparisons are exact, without a tolerance, and the sign of zero is checked separately where
 * it matters.
 */
#include "platform/NumText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <random>
#include <vector>

using namespace vela;

// The text keeps 15 significant digits, so 100.49999999999999 with its 17 becomes 100.5. Plain
// notation reaches down to 0.00001 and stops below 1E15; beyond that the exponent form takes over.
// Negative zero loses its sign.
TEST(NumText, GeneralFloatText) {
  struct Case {
    long double x;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0L, "0"},
      {1.5L, "1.5"},
      {100, "100"},
      {-2.5L, "-2.5"},
      {1.0L / 3, "0.333333333333333"},
      {2.0L / 3, "0.666666666666667"},
      {123456789012345.0L, "123456789012345"},
      {1e15L, "1E15"},
      {1.5e20L, "1.5E20"},
      {0.00001L, "0.00001"},
      {0.000015L, "0.000015"},
      {0.000001L, "1E-6"},
      {-1.5e-7L, "-1.5E-7"},
      {100.49999999999999L, "100.5"},
      {std::numeric_limits<long double>::infinity(), "INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(GeneralFloatText(c.x), c.text) << static_cast<double>(c.x);
}

// Whole numbers take a path of their own; its digits must be those of the rounded printf form
// at every precision, also where the number has more digits than the precision keeps.
TEST(NumText, WholeNumberDigitsMatchThePrintfForm) {
  // The values sit around powers of ten, where rounding can carry: 999999999999999999 at 15 digits
  // becomes the single digit 1 with exponent 18.
  const long double wholes[] = {1, 7, 10, 100, 120, 999, 1000, 123456789, 999999999999999.0L, 1e15L,
                                1000000000000001.0L, 123456789012345678.0L, 999999999999999999.0L};
  for (const long double w : wholes)
    for (const long double x : {w, -w})
      for (const int digits : {1, 2, 3, 15, 18, 20}) {
        char buf[64];
        // The e form has one digit before the point, so digits - 1 decimals give the wanted
        // precision. 999 at 1 digit prints as 1e+03, hence digits "1" and exponent 3. The sign is
        // dropped here and checked on its own below.
        std::snprintf(buf, sizeof buf, "%.*Le", digits - 1, std::fabs(x));
        std::string expected;
        const char* p = buf;
        // Stops with p on the "e", so that p + 1 is the signed exponent atoi reads further down.
        for (; *p != 'e'; ++p)
          if (*p != '.') expected.push_back(*p);
        while (expected.size() > 1 && expected.back() == '0') expected.pop_back();
        const DecimalDigits d = ToDecimalDigits(x, digits);
        EXPECT_EQ(d.digits, expected) << buf << " digits " << digits;
        EXPECT_EQ(d.exponent, std::atoi(p + 1)) << buf << " digits " << digits;
        EXPECT_EQ(d.negative, x < 0);
      }
}

// Whole numbers are written and read without the long double conversions; the results are
// those of the general forms, also at a precision shorter than the number.
TEST(NumText, WholeNumbersKeepTheGeneralForms) {
  // The exponent form starts when the decimal exponent, after rounding, reaches the precision: 999
  // at 3 digits has exponent 2 and stays plain, while 1000 has 3 and becomes 1E3. 999999999999999
  // at 14 digits carries to 1E15.
  struct Case {
    long double x;
    int precision;
    const char* text;
  } cases[] = {
      {7, 15, "7"},          {-7, 15, "-7"},         {999, 3, "999"},       {1000, 3, "1E3"},
      {12345, 3, "1.23E4"},  {-12355, 4, "-1.236E4"}, {100000000000000.0L, 15, "100000000000000"},
      {999999999999999.0L, 15, "999999999999999"},    {999999999999999.0L, 14, "1E15"},
      {120, 1, "1E2"},       {5, 1, "5"},            {-0.0L, 15, "0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GeneralFloatText(c.x, c.precision), c.text) << static_cast<double>(c.x) << " at " << c.precision;
  // The lengths run from one digit to twenty, past what a signed 64-bit integer can hold.
  for (const char* text : {"0", "-0", "007", "-12", "123456789012345678", "999999999999999999",
                           "1234567890123456789", "-99999999999999999999"}) {
    long double expected = 0;
    const std::string_view t(text);
    std::from_chars(t.data(), t.data() + t.size(), expected);
    const auto got = ParseFloatText(t);
    ASSERT_TRUE(got.has_value()) << text;
    EXPECT_EQ(*got, expected) << text;
    // 0 and -0 compare equal, so only the sign bit shows whether "-0" kept its sign.
    EXPECT_EQ(std::signbit(*got), std::signbit(expected)) << text;
  }
}

// Halves go away from zero here, so 2.5 gives 3. A carry may add an integer digit, as in 9.995 to
// 10.00, and a negative value that rounds to zero loses its sign.
TEST(NumText, FixedFloatTextRoundsTheDecimalForm) {
  EXPECT_EQ(FixedFloatText(1.5e-6L, 6), "0.000002");
  EXPECT_EQ(FixedFloatText(1e-6L, 6), "0.000001");
  EXPECT_EQ(FixedFloatText(2.5L, 0), "3");
  EXPECT_EQ(FixedFloatText(-0.0001L, 2), "0.00");
  EXPECT_EQ(FixedFloatText(9.995L, 2), "10.00");
  EXPECT_EQ(FixedFloatText(-1234.5L, 1), "-1234.5");
  EXPECT_EQ(FixedFloatText(0, 3), "0.000");
}

TEST(NumText, ParseFloatTextAcceptsOnlyItsGrammar) {
  EXPECT_EQ(ParseFloatText("12.5"), 12.5L);
  EXPECT_EQ(ParseFloatText("-.5"), -0.5L);
  EXPECT_EQ(ParseFloatText("1E5"), 100000.0L);
  EXPECT_EQ(ParseFloatText("1.5E-6"), 1.5e-6L);
  // Blanks, a leading plus, separators, hex and named values are all refused; 1e99999 is refused
  // as being beyond the range of long double.
  for (const char* bad : {"", "-", ".", "-.", "+1", " 1", "1 ", "1,000", "inf", "nan", "0x10", "1e99999"})
    EXPECT_FALSE(ParseFloatText(bad).has_value()) << bad;
}

TEST(NumText, ParseFloatTextGivesWhatFromCharsGives) {
  // Plain decimals of every length around the short forms' limits, and some beyond them.
  std::mt19937 random(7);
  std::vector<std::string> texts = {"0", "-0", "0.0", "007", "1.10", "123456789012345678.9", "9999999999999999999",
                                    "18446744073709551616", "0.000000000000000000000000001", "1.0000000000000000000000000001"};
  for (int n = 0; n < 20000; ++n) {
    std::string t = random() % 4 == 0 ? "-" : "";
    const int digits = 1 + static_cast<int>(random() % 30);
    for (int d = 0; d < digits; ++d) t += static_cast<char>('0' + random() % 10);
    // The point always lands between two digits: "-123" becomes "-12.3" or "-1.23". A single digit
    // is left out, as the modulo would then divide by zero.
    if (digits > 1 && random() % 3 != 0) t.insert(t.size() - 1 - random() % (digits - 1), ".");
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    long double expected = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), expected);
    // Guards the reference itself: from_chars must have used the whole text, or the comparison
    // would prove nothing.
    ASSERT_TRUE(ec == std::errc() && end == t.data() + t.size()) << t;
    const std::optional<long double> got = ParseFloatText(t);
    ASSERT_TRUE(got.has_value()) << t;
    EXPECT_EQ(*got, expected) << t;
    EXPECT_EQ(std::signbit(*got), std::signbit(expected)) << t;
  }
}

TEST(NumText, RoundingAndCheckedTruncation) {
  // Ties go to the even neighbour, so 2.5 gives 2 here, unlike in FixedFloatText.
  EXPECT_EQ(RoundHalfEven(2.5L), 2);
  EXPECT_EQ(RoundHalfEven(3.5L), 4);
  EXPECT_EQ(RoundHalfEven(-2.5L), -2);
  // Too large a value is clamped to the limit here, whereas TruncToInt64 reports it as no value.
  EXPECT_EQ(RoundHalfEvenToInt(1e30L), INT64_MAX);
  EXPECT_EQ(TruncToInt64(-7.9L), std::optional<std::int64_t>(-7));
  EXPECT_EQ(TruncToInt64(9223372036854775807.0L), std::optional<std::int64_t>(INT64_MAX));
  EXPECT_EQ(TruncToInt64(9223372036854775808.0L), std::nullopt);  // 2^63
  // The range is lopsided: -2^63 still fits, while +2^63 above is one too many.
  EXPECT_EQ(TruncToInt64(-9223372036854775808.0L), std::optional<std::int64_t>(INT64_MIN));
  EXPECT_EQ(TruncToInt64(std::nanl("")), std::nullopt);
}
