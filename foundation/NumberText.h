#pragma once
// Rounding codes, number text, delimited fields and the shared constant tables.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using TColor = std::uint32_t;  // 0x00BBGGRR

// Rounding code: 0 none; position*10 + method (position >= 0), position*10 - method (< 0).
long double RoundByCode(int code, long double x);
long double RoundAtPosition(int position, int method, long double x);
int RoundPositionOf(int code);          // 99 for code 0
int RoundMethodOf(int code);            // |code| mod 10
int MakeRoundCode(int position, int method);  // 0 for position 99
std::string RoundPositionName(int code);  // Shift-JIS; empty for an unknown position
std::string RoundMethodName(int code);    // Shift-JIS; empty for code 0 or another method

extern const std::array<int, 13> RoundPositionCodes;
const std::vector<std::string>& RoundPositionNames();  // Shift-JIS, parallel to the codes
const std::vector<std::string>& RoundMethodNames();    // methods 1 to 3

extern const std::array<TColor, 16> ColorValues;
extern const std::array<const char*, 16> ColorNames;
const std::vector<std::string>& ColorNamesJp();  // Shift-JIS
const std::vector<std::string>& DefaultFormats();  // the 34 built-in number formats, Shift-JIS

struct TParsedNumber {
  long double Value = 0;
  bool IsNumber = false;
};
// Typed or imported number text: "$1,234.5", "50%", full-width digits ...
TParsedNumber ParseNumberText(std::string_view text);
// The digits FloatToPlainText writes of a whole number below 1e15 (a leading "-", no leading
// zero, 1 to 15 digits): true with their value, which ParseNumberText gives them too.
inline bool ReadWholeNumberText(std::string_view text, long double& value) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string_view digits = text.substr(negative ? 1 : 0);
  if (digits.empty() || digits.size() > 15 || digits[0] < '1' || digits[0] > '9') return false;
  std::int64_t n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  value = static_cast<long double>(negative ? -n : n);
  return true;
}

// General float text; a small negative exponent (1 to 18) gives fixed decimals instead.
std::string FloatToPlainText(long double x);

// True when displayText loses no decimals of x.
bool TextShowsValue(std::string_view displayText, long double x);

// Comma- or tab-separated fields.
std::string QuoteField(std::string_view text, char quoteChar);
// pos is 1-based and moves past the field and its separator.
std::string NextDelimitedField(std::string_view line, char separator, char quoteChar, int& pos);
std::string FlattenLineBreaks(std::string_view text);
