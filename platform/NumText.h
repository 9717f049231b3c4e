#pragma once
// Locale-free number texts in the form the system's run-time library gave them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vela {

// Decimal digits of |x| rounded to `digits` significant digits, trailing zeros removed,
// and the decimal exponent of the first digit (x = d.ddd × 10^exponent).
struct DecimalDigits {
  std::string digits;  // "0" for zero
  int exponent = 0;
  bool negative = false;
  bool special = false;  // NaN or infinity: digits holds "NAN" or "INF"
};
DecimalDigits ToDecimalDigits(long double x, int digits);

// The general float text: at most `precision` significant digits; fixed notation when the
// magnitude is at least 0.00001 and has at most `precision` integer digits, else
// scientific ("1.5E20", "1E-6"). "." is the decimal separator.
std::string GeneralFloatText(long double x, int precision = 15);

// Fixed notation with exactly `decimals` decimals, rounded half away from zero on the
// 18-digit decimal form of x (so 1.5E-6 with 6 decimals is 0.000002).
std::string FixedFloatText(long double x, int decimals);

// Parses a complete text as a float: optional leading "-", digits, optional ".", optional
// exponent. No blanks, no "+", no thousands separators. Nothing else is accepted.
std::optional<long double> ParseFloatText(std::string_view s);

// Rounds to the nearest integer, halves to even.
long double RoundHalfEven(long double x);
std::int64_t RoundHalfEvenToInt(long double x);  // saturates at the int64 range

// Truncation toward zero into a signed 64-bit integer; nullopt for NaN or a value outside
// the range (|x| >= 2^63 on the positive side, < -2^63 on the negative).
std::optional<std::int64_t> TruncToInt64(long double x);

// Integer text without separators.
std::string IntText(std::int64_t v);

}  // namespace vela
