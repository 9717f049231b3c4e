#pragma once
// Number texts by a format string, in the manner of the run-time library the system
// was written with:
//   sections "positive;negative;zero" (an empty or missing section uses the first, and a
//   negative value shown by the first section gets a leading "-"; a value that rounds to
//   zero takes the zero section);
//   "0" digit or zero, "#" digit or nothing, the first "." the decimal point, "," anywhere
//   turns on thousands separators, "E+" / "E-" (or "e") with zeros after it the exponent;
//   "..." and '...' literal text; every other character is copied.
// Halves round away from zero on the decimal form, at most 15 significant digits.
// Format texts are Shift-JIS: a double-byte character is always copied as it is.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vela {

// An empty format gives the general float text. NaN and infinities give "NAN", "INF", "-INF".
std::string FormatFloat(std::string_view format, long double value);

// The value as a currency amount: rounded to 4 decimals (halves to even) as units of
// 1/10000; nullopt for NaN, infinities and magnitudes beyond the 64-bit range.
std::optional<std::int64_t> ToCurrencyUnits(long double value);

// FormatFloat of the currency amount, all of its 4 decimals available to the format;
// nullopt where ToCurrencyUnits has no amount. An empty format gives the plain amount.
std::optional<std::string> FormatCurr(std::string_view format, long double value);

}  // namespace vela
