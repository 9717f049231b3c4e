// Number texts by a format string.
#include "platform/FormatFloat.h"

#include "platform/NumText.h"
#include "platform/Regional.h"
#include "platform/Sjis.h"

#include <cmath>
#include <vector>

namespace vela {

namespace {

// value = 0.D1D2... x 10^Exponent; Digits is empty for zero and has no trailing zeros.
struct TDecimal {
  // 12.5 is "125" with Exponent 2, and 0.05 is "5" with Exponent -1.
  std::string Digits;
  int Exponent = 0;
  bool Negative = false;
};

// A text of zeros alone becomes empty, which is how TDecimal spells zero.
void StripTrailingZeros(std::string& s) {
  while (!s.empty() && s.back() == '0') s.pop_back();
}

// Keeps `keep` leading digits, rounding half away from zero on the digit after them.
void RoundDigits(TDecimal& d, int keep) {
  if (keep >= static_cast<int>(d.Digits.size())) return;
  // The place being rounded at lies before the first digit, so the digit there is a zero and the
  // value rounds to zero: 0.004 to one decimal has keep -1.
  if (keep < 0) {
    d.Digits.clear();
    return;
  }
  const bool up = d.Digits[static_cast<std::size_t>(keep)] >= '5';
  d.Digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.Digits[static_cast<std::size_t>(i)] == '9') --i;
    // Every kept digit was a nine, or none was kept, so the carry makes a new leading digit: 9.96
    // to two digits turns "996" with Exponent 1 into "1" with Exponent 2, which is 10.
    if (i < 0) {
      d.Digits.assign(1, '1');
      ++d.Exponent;
    } else {
      // The nines after this digit became zeros and are cut off: "1296" kept to three digits gives
      // "13".
      ++d.Digits[static_cast<std::size_t>(i)];
      d.Digits.resize(static_cast<std::size_t>(i) + 1);
    }
  }
  StripTrailingZeros(d.Digits);
}

// 18 digits first, as the library's decimal conversion gave them; rounding to the
// format's digits happens on that text.
TDecimal FromFloat(long double x) {
  TDecimal d;
  DecimalDigits dd = ToDecimalDigits(x, 18);
  d.Negative = dd.negative;
  if (dd.digits != "0") {
    d.Digits = dd.digits;
    // The conversion puts the point after the first digit, TDecimal before it, hence one more.
    d.Exponent = dd.exponent + 1;
  }
  return d;
}

TDecimal FromCurrency(std::int64_t units) {
  TDecimal d;
  d.Negative = units < 0;
  // Magnitude through unsigned so that the lowest value has one.
  std::uint64_t m = d.Negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  if (m != 0) {
    d.Digits = std::to_string(m);
    // The units are ten-thousandths: 12.5 arrives as 125000, six digits, so Exponent is 2 and the
    // stripped digits are "125".
    d.Exponent = static_cast<int>(d.Digits.size()) - 4;
    StripTrailingZeros(d.Digits);
  }
  return d;
}

// End of a quoted part that opens at `open` (the quote byte): the index of the closing
// quote, or the text's size when it never closes.
std::size_t QuoteEnd(std::string_view s, std::size_t open) {
  const char q = s[open];
  std::size_t i = open + 1;
  while (i < s.size() && s[i] != q) i += SjisCharLen(s, i);
  return i < s.size() ? i : s.size();
}

std::vector<std::string_view> SplitSections(std::string_view format) {
  std::vector<std::string_view> out;
  std::size_t start = 0, i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (SjisCharLen(format, i) == 2) {
      i += 2;
    } else if (c == '"' || c == '\'') {
      // An unclosed quote takes the rest of the format, so a semicolon inside it splits nothing.
      i = QuoteEnd(format, i) + 1;
    } else if (c == ';') {
      out.push_back(format.substr(start, i - start));
      start = ++i;
    } else {
      ++i;
    }
  }
  // The last section is added even when empty, so the result has at least one element and index 0
  // is valid.
  out.push_back(format.substr(start < format.size() ? start : format.size()));
  return out;
}

// Without a sign after it the letter is plain text.
bool IsExponentAt(std::string_view s, std::size_t i) {
  return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

struct TSectionScan {
  // Counts "0" and "#" on both sides of the point. "#,##0.00" gives DigitCount 6, DecimalIndex 4,
  // FirstDigit 3 and LastDigit 6.
  int DigitCount = 0;
  int DecimalIndex = -1;  // placeholders before the decimal point
  int FirstDigit = 32767;  // index of the first "0"
  int LastDigit = 0;       // one past the index of the last "0"
  bool ThousandSep = false;
  bool Scientific = false;
};

TSectionScan ScanSection(std::string_view s) {
  TSectionScan r;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    // The second byte of a Shift-JIS character can equal the letter E, so such characters are
    // stepped over whole.
    if (SjisCharLen(s, i) == 2) {
      i += 2;
      continue;
    }
    switch (c) {
      case '#':
        ++r.DigitCount;
        break;
      case '0':
        if (r.DigitCount < r.FirstDigit) r.FirstDigit = r.DigitCount;
        ++r.DigitCount;
        r.LastDigit = r.DigitCount;
        break;
      case '.':
        if (r.DecimalIndex < 0) r.DecimalIndex = r.DigitCount;
        break;
      case ',':
        r.ThousandSep = true;
        break;
      case '"':
      case '\'':
        // Leaves i on the closing quote; the increment after the switch steps past it.
        i = QuoteEnd(s, i);
        break;
      case 'E':
      case 'e':
        if (IsExponentAt(s, i)) {
          r.Scientific = true;
          // The zeros after the sign set the exponent's width and must not count as digit
          // placeholders.
          i += 2;
          while (i < s.size() && s[i] == '0') ++i;
          continue;
        }
        break;
      default:
        break;
    }
    ++i;
  }
  if (r.DecimalIndex < 0) r.DecimalIndex = r.DigitCount;
  return r;
}

void AppendGrouped(std::string& out, char digit, int place, bool grouped) {
  out.push_back(digit);
  // place counts from the units at 0, so in 1234 the digit 1 has place 3 and is followed by the
  // separator.
  if (grouped && place > 0 && place % 3 == 0) out.push_back(Regional().ThousandSeparator);
}

// Walks the section once, copying text and filling each placeholder by its index idx. d must
// already be rounded to the section, because decimals beyond the last placeholder are not written.
// With "#,##0.00", 1234.5 splits into "1234" and "5" and comes out as "1,234.50" where comma and
// point are the regional separators.
std::string ApplySection(std::string_view s, const TSectionScan& scan, const TDecimal& d, bool minus) {
  const TRegionalSettings& reg = Regional();
  const int ni = scan.DecimalIndex;
  std::string out;
  if (minus) out.push_back('-');

  // Fixed notation: integer digits (place 0 = units) and decimals.
  std::string intDigits, frac;
  // Scientific: one stream of digits and the exponent left after the integer places.
  int sciExponent = 0;
  if (scan.Scientific) {
    // 12345 in "0.00E+00" has Exponent 5 and one integer place, which leaves 4: "1.23E+04".
    if (!d.Digits.empty()) sciExponent = d.Exponent - ni;
  } else if (!d.Digits.empty()) {
    if (d.Exponent > 0) {
      const auto e = static_cast<std::size_t>(d.Exponent);
      intDigits = d.Digits.substr(0, e);
      // Restores the stripped zeros: 1200 is held as "12" with Exponent 4.
      if (intDigits.size() < e) intDigits.append(e - intDigits.size(), '0');
      if (d.Digits.size() > e) frac = d.Digits.substr(e);
    } else {
      frac.assign(static_cast<std::size_t>(-d.Exponent), '0');
      frac += d.Digits;
    }
  }
  const int intCount = static_cast<int>(intDigits.size());
  const bool grouped = scan.ThousandSep && !scan.Scientific;

  int idx = 0;
  bool pointDone = false;
  bool anyDigit = false;
  auto putFraction = [&](char c) {
    // The separator waits for the first decimal that is really written, so 5 in "0.##" is "5" with
    // nothing after it.
    if (!pointDone) {
      out.push_back(reg.DecimalSeparator);
      pointDone = true;
    }
    out.push_back(c);
  };
  auto placeholder = [&]() {
    if (scan.Scientific) {
      const std::size_t k = static_cast<std::size_t>(idx);
      char c = k < d.Digits.size() ? d.Digits[k] : 0;
      if (idx < ni) {
        // Once a digit is out, later integer places need a zero even for "#", or the value would
        // change: 1 in "##0E+0" is "100E-2".
        if (!c && (anyDigit || idx >= scan.FirstDigit)) c = '0';
        if (c) {
          out.push_back(c);
          anyDigit = true;
        }
      } else {
        if (!c && idx < scan.LastDigit) c = '0';
        if (c) putFraction(c);
      }
    } else if (idx < ni) {
      const int place = ni - 1 - idx;
      // 12345 in "0" has one placeholder, so "1234" is written before the placeholder's own 5.
      if (idx == 0)  // digits beyond the integer placeholders go in front
        for (int q = intCount - 1; q > place; --q)
          AppendGrouped(out, intDigits[static_cast<std::size_t>(intCount - 1 - q)], q, grouped);
      if (place < intCount)
        AppendGrouped(out, intDigits[static_cast<std::size_t>(intCount - 1 - place)], place, grouped);
      else if (idx >= scan.FirstDigit)
        AppendGrouped(out, '0', place, grouped);
    } else {
      // Reached with idx 0 only when no placeholder stands before the point: 12.5 in ".00" still
      // shows its 12.
      if (idx == 0)
        for (int q = intCount - 1; q >= 0; --q)
          AppendGrouped(out, intDigits[static_cast<std::size_t>(intCount - 1 - q)], q, grouped);
      const std::size_t k = static_cast<std::size_t>(idx - ni);
      char c = k < frac.size() ? frac[k] : (idx < scan.LastDigit ? '0' : 0);
      if (c) putFraction(c);
    }
    ++idx;
  };

  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (SjisCharLen(s, i) == 2) {
      out.append(s.substr(i, 2));
      i += 2;
      continue;
    }
    switch (c) {
      case '0':
      case '#':
        placeholder();
        break;
      // The scan has already recorded these; the separators written come from the regional
      // settings.
      case '.':
      case ',':
        break;
      case '"':
      case '\'': {
        const std::size_t end = QuoteEnd(s, i);
        out.append(s.substr(i + 1, end - i - 1));
        i = end;
        break;
      }
      case 'E':
      case 'e':
        if (IsExponentAt(s, i)) {
          out.push_back(c);
          // A negative exponent shows its sign either way; a plus appears only if the format has
          // one, so exponent 4 in "E-00" gives "E04".
          if (sciExponent < 0)
            out.push_back('-');
          else if (s[i + 1] == '+')
            out.push_back('+');
          i += 2;
          int zeros = 0;
          while (i < s.size() && s[i] == '0') {
            ++zeros;
            ++i;
          }
          std::string e = std::to_string(std::abs(sciExponent));
          // The padding stops at four digits; a longer exponent is written in full.
          const std::size_t width = static_cast<std::size_t>(zeros < 4 ? zeros : 4);
          if (e.size() < width) out.append(width - e.size(), '0');
          out += e;
          continue;
        }
        out.push_back(c);
        break;
      default:
        out.push_back(c);
        break;
    }
    ++i;
  }
  return out;
}

// Chooses a section, rounds the value to what that section can show, and lets ApplySection write
// it. The sections stand for positive, negative and zero, and a missing or empty one falls back to
// the first.
std::string FormatDecimal(std::string_view format, const TDecimal& value, int maxPrecision) {
  const std::vector<std::string_view> sections = SplitSections(format);
  const bool zero = value.Digits.empty();
  const std::size_t wanted = zero ? 2 : value.Negative ? 1 : 0;
  std::size_t used = wanted < sections.size() && !sections[wanted].empty() ? wanted : 0;
  TSectionScan scan = ScanSection(sections[used]);
  TDecimal d = value;
  if (scan.Scientific) {
    const int digits = scan.DigitCount > 0 ? scan.DigitCount : 1;
    RoundDigits(d, digits < maxPrecision ? digits : maxPrecision);
  } else {
    // Integer digits plus decimal placeholders: 1234.567 in "0.00" keeps 4 + 2 digits and becomes
    // 1234.57.
    const long long keep = static_cast<long long>(d.Exponent) + (scan.DigitCount - scan.DecimalIndex);
    RoundDigits(d, keep < maxPrecision ? static_cast<int>(keep) : maxPrecision);
  }
  if (d.Digits.empty()) {
    // A fresh value also drops the sign, so -0.001 in "0.00" is "0.00" without a minus.
    d = TDecimal{};
    if (!zero) {  // rounded to zero: shown as zero
      used = sections.size() > 2 && !sections[2].empty() ? 2 : 0;
      scan = ScanSection(sections[used]);
    }
  }
  // A section for negatives brings its own marks: -5 in "0;(0)" is "(5)".
  const bool minus = d.Negative && used == 0;
  return ApplySection(sections[used], scan, d, minus);
}

}  // namespace

std::string FormatFloat(std::string_view format, long double value) {
  // These have no digits to lay out, so they are answered before the format is looked at.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (format.empty()) return GeneralFloatText(value, 15);
  return FormatDecimal(format, FromFloat(value), 15);
}

std::optional<std::int64_t> ToCurrencyUnits(long double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return TruncToInt64(RoundHalfEven(value * 10000));
}

// The value passes through whole ten-thousandths first, so digits past the fourth decimal are
// settled before the format rounds again. The limit of 19 digits holds any 64-bit amount in full.
std::optional<std::string> FormatCurr(std::string_view format, long double value) {
  const std::optional<std::int64_t> units = ToCurrencyUnits(value);
  if (!units) return std::nullopt;
  TDecimal d = FromCurrency(*units);
  if (format.empty()) return FormatDecimal("0.####", d, 19);
  return FormatDecimal(format, d, 19);
}

}  // namespace vela
