// A cell's shown text, plain or through its number format.
#include "sheet/SSheetDisplay.h"

#include "foundation/NumberText.h"
#include "platform/DateTime.h"
#include "platform/FormatFloat.h"
#include "platform/Log.h"
#include "platform/NumText.h"
#include "platform/Sjis.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>

namespace {

std::string DateOrPlainText(long double value) {
  if (std::optional<std::string> d = vela::DateToText(value)) return *d;
  return FloatToPlainText(value);
}


// Digits after the "." of a plain number text.
int DecimalsOf(std::string_view plain) {
  // Counting stops at the first non-digit, so an exponent adds nothing: "1.25E+20" gives 2.
  const std::size_t dot = plain.find('.');
  if (dot == std::string_view::npos) return 0;
  int n = 0;
  for (std::size_t i = dot + 1; i < plain.size() && plain[i] >= '0' && plain[i] <= '9'; ++i) ++n;
  return n;
}

// The section of the skeleton that the value's sign picks, for the "%" test.
std::string_view SectionFor(std::string_view skeleton, long double v) {
  const std::size_t first = skeleton.find(';');
  // Zero under a single section gets an empty view, as scaling 0 by 100 would change nothing.
  if (first == std::string_view::npos) return v == 0 ? std::string_view() : skeleton;
  const std::size_t second = skeleton.find(';', first + 1);
  if (v > 0) return skeleton.substr(0, first);
  if (v < 0)
    return second == std::string_view::npos ? skeleton.substr(first + 1)
                                            : skeleton.substr(first + 1, second - first - 1);
  // Zero takes the third section, or the first when there are only two.
  return second == std::string_view::npos ? skeleton.substr(0, first) : skeleton.substr(second + 1);
}

// The default 0/1 stands for no fractional part and keeps Value from dividing by 0.
struct TFraction {
  std::int64_t N = 0;
  std::int64_t D = 1;
  long double Value() const { return static_cast<long double>(N) / static_cast<long double>(D); }
};

// The best fraction of f (0 <= f < 1) whose denominator stays below limit, by walking the
// mediants towards f. The walk is bounded so that a huge limit cannot keep it going.
TFraction BestFraction(long double f, long double limit) {
  // Written as !(f > 0) so that a NaN ends here too. The second test drops an f too small for the
  // limit: 0.04 needs the denominator 25, which a limit of 10 rules out.
  if (!(f > 0) || 1 / f >= limit) return {};
  // a and b enclose f, and p stays on a's side of it. A mediant on that side replaces a; otherwise
  // the ends change roles. For f = 0.75 and limit 10, a goes from 0/1 through 1/2 and 2/3 to 3/4.
  // The next mediant, 4/5, lies across f while a is already exact, so the walk stops.
  TFraction a{0, 1}, b{1, static_cast<std::int64_t>(1 / f)}, p{0, 1};
  for (int guard = 0; guard < 100000; ++guard) {
    const long double e = std::fabs(f - a.Value());
    const std::int64_t d = a.D + b.D;
    if (static_cast<long double>(d) >= limit) break;
    const TFraction m{a.N + b.N, d};
    if ((p.Value() - f) * (m.Value() - f) >= 0) {
      a = m;
    } else {
      if (e < 1e-10L) break;
      p = b;
      std::swap(a, b);
    }
  }
  return std::fabs(f - a.Value()) > std::fabs(f - b.Value()) ? b : a;
}

std::string FractionText(std::string_view intFormat, long double v, const TFraction& fr) {
  std::string out = vela::FormatFloat(intFormat, std::trunc(v));
  // A negative value without whole units would otherwise lose its sign.
  if (v < 0 && std::trunc(v) == 0) out.push_back('-');
  out += vela::IntText(fr.N) + "/" + vela::IntText(fr.D);
  return out;
}

std::optional<std::string> FormatFraction(const TFormatAnalysis& a, long double v) {
  const std::string_view g = a.Cleaned;
  // Skeleton and Cleaned match byte for byte, so a position found in one can cut the other.
  const std::string_view intFormat = g.substr(0, a.Skeleton.find('?'));
  const std::string_view den = g.substr(a.Skeleton.find('/') + 1);
  const long double f = std::fabs(v) - std::floor(std::fabs(v));
  if (!den.empty() && den[0] == '?') {
    std::size_t k = den.find_first_not_of('?');
    if (k == std::string_view::npos) k = den.size();
    // 10^18 still fits the 64-bit denominator. Two "?" give a limit of 100, so denominators up to
    // 99.
    if (k > 18) k = 18;
    const TFraction fr = BestFraction(f, std::pow(10.0L, static_cast<long double>(k)));
    if (fr.N != 0) return FractionText(intFormat, v, fr);
    std::string s = vela::FormatFloat(intFormat, v);
    // A small value can come out as a lone blank, which would look like an empty cell.
    if (s == " " && v != 0) s = "0";
    return s;
  }
  if (!den.empty() && den[0] >= '0' && den[0] <= '9') {
    std::size_t k = den.find_first_not_of("0123456789");
    if (k == std::string_view::npos) k = den.size();
    // Keeps stoll in range, as 18 digits fit a 64-bit integer.
    if (k > 18) return std::nullopt;
    const std::int64_t d = std::stoll(std::string(den.substr(0, k)));
    const std::int64_t n = vela::RoundHalfEvenToInt(f * static_cast<long double>(d));
    // The fraction has rounded up to a whole: in eighths, 2.97 gives 7.76 and so 8, and the
    // integer format gets the full value to round. A denominator of 0 also ends here, since n is
    // then 0 as well.
    if (n == d) return vela::FormatFloat(intFormat, v);
    if (n != 0) return FractionText(intFormat, v, {n, d});
    return vela::FormatFloat(intFormat, std::trunc(v));
  }
  return vela::FormatCurr(intFormat, v);
}

// The tests go from narrow to wide: "?/" makes a fraction, a number placeholder makes a number,
// and what is left goes to the date formatting. They read the skeleton, so quoted text cannot
// decide the kind.
std::optional<std::string> FormatByAnalysis(std::string_view formatText, long double value, bool percentView) {
  TFormatAnalysis a = AnalyseNumberFormat(formatText);
  const std::string& sk = a.Skeleton;
  if (sk.find("?/") != std::string::npos) {
    if (a.VariableDecimals) ApplyVariableDecimals(a, -1);
    return FormatFraction(a, value);
  }
  if (sk.find_first_of(";0#") != std::string::npos) {
    long double v = value;
    // Scaled before the decimals are counted: 0.125 becomes 12.5 and so needs one decimal, not
    // three.
    if (percentView && SectionFor(sk, value).find('%') != std::string_view::npos) v = value * 100;
    if (a.VariableDecimals) ApplyVariableDecimals(a, DecimalsOf(FloatToPlainText(v)));
    return vela::FormatFloat(a.Cleaned, v);
  }
  // One "m:s" turns each m of the skeleton into n, wherever it stands. An m inside quotes is blank
  // in the skeleton and keeps its letter.
  if (sk.find("m:s") != std::string::npos)
    for (std::size_t i = 0; i < sk.size(); ++i)
      if (sk[i] == 'm') a.Cleaned[i] = 'n';
  return vela::FormatDateTime(a.Cleaned, value);
}

}  // namespace

bool IsGeneralFormat(std::string_view f) {
  // An empty format would otherwise reach the date formatting and show a number as a date.
  switch (f.size()) {
    case 0: return true;
    case 1: return f[0] == '@';
    case 4: return f == "\x95\x57\x8F\x80";  // "標準" in Shift-JIS
    case 7: return f == "General";
    default: return false;
  }
}

bool IsWholeNumberText(long double value, std::string_view text) {
  long double digits = 0;
  return ReadWholeNumberText(text, digits) && digits == value;
}

// value counts only for the number, logical and date kinds. Kinds 14 and 15 give fixed texts
// whatever text holds.
std::string ValueToText(int kind, long double value, std::string_view text) {
  switch (kind) {
    case 2:
    case 6:
      return FloatToPlainText(value);
    case 4:
    case 8:
      return value != 0 ? "TRUE" : "FALSE";
    case 5:
    case 9:
      return DateOrPlainText(value);
    case 14:
      return "!ERROR";
    case 15:
      return "!REF";
    default:
      return std::string(text);
  }
}

// One pass builds two strings of equal length. Cleaned goes to the formatters; Skeleton has blanks
// for quoted text and double-byte characters, so that searches in it find format signs only.
// [Red]0.0"m" gives 0.0"m" and 0.0" ".
TFormatAnalysis AnalyseNumberFormat(std::string_view f) {
  TFormatAnalysis a;
  a.Cleaned.reserve(f.size());
  a.Skeleton.reserve(f.size());
  int depth = 0;
  bool quoted = false;
  std::size_t i = 0;
  while (i < f.size()) {
    if (vela::SjisCharLen(f, i) == 2) {
      if (depth == 0) {
        a.Cleaned.append(f.substr(i, 2));
        a.Skeleton.append(2, ' ');
      }
      i += 2;
      continue;
    }
    const char c = f[i];
    // Looks at the raw format, because the byte before may not have been copied.
    const bool afterPoint = i > 0 && f[i - 1] == '.';
    ++i;
    if (c == '[') {
      ++depth;
      continue;
    }
    if (c == ']' && depth > 0) {
      --depth;
      continue;
    }
    if (depth > 0) continue;
    if (c == '_') {
      // Drops the character after the "_" too, both bytes of it when it is double-byte.
      if (i < f.size()) i += vela::SjisCharLen(f, i);
      continue;
    }
    if (c == '*') {
      // A "*" elsewhere is dropped. After a point it stays and asks for as many decimals as the
      // value has.
      if (!afterPoint) continue;
      a.VariableDecimals = true;
    } else if (c == '?' && afterPoint) {
      a.VariableDecimals = true;
    }
    if (c == '"') {
      quoted = !quoted;
      a.Cleaned.push_back(c);
      a.Skeleton.push_back(c);
      continue;
    }
    a.Cleaned.push_back(c);
    a.Skeleton.push_back(quoted ? ' ' : c);
  }
  return a;
}

void ApplyVariableDecimals(TFormatAnalysis& a, int n) {
  const std::string& c = a.Cleaned;
  const std::string& s = a.Skeleton;
  std::string nc, ns;
  nc.reserve(c.size() + 8);
  ns.reserve(s.size() + 8);
  std::size_t i = 0;
  while (i < s.size()) {
    const bool point = s[i] == '.' && i + 1 < s.size();
    if (point && s[i + 1] == '?') {
      std::size_t j = i + 1;
      while (j < s.size() && s[j] == '?') ++j;
      if (n == 0) {
        nc.append(j - i, ' ');
        ns.append(j - i, ' ');
      } else {
        nc.push_back('.');
        ns.push_back('.');
        for (std::size_t t = 0; t < j - i - 1; ++t) {
          const char r = n > 0 && t < static_cast<std::size_t>(n) ? '0' : ' ';
          nc.push_back(r);
          ns.push_back(r);
        }
      }
      i = j;
      continue;
    }
    if (point && s[i + 1] == '*') {
      if (n > 0) {
        nc.push_back('.');
        ns.push_back('.');
        nc.append(static_cast<std::size_t>(n), '0');
        ns.append(static_cast<std::size_t>(n), '0');
      }
      i += 2;
      continue;
    }
    nc.push_back(c[i]);
    ns.push_back(s[i]);
    ++i;
  }
  // c and s refer to these members, so they may be replaced only after the loop.
  a.Cleaned = std::move(nc);
  a.Skeleton = std::move(ns);
}

std::string FormatCellValue(std::string_view formatText, int kind, long double value, std::string_view text,
                            bool percentView) {
  // Kind 1 is shown empty whatever text holds.
  if (kind == 1) return {};
  // Only values are formatted; an empty cell keeps its (empty) text.
  if (kind != 2 && kind != 5 && kind != 6 && kind != 9) return ValueToText(kind, value, text);
  if (IsGeneralFormat(formatText)) return ValueToText(kind, value, text);
  // Formatting can fail by an empty result or by an exception. Both end in the plain text, so an
  // unusable format does not hide the value.
  try {
    if (std::optional<std::string> shown = FormatByAnalysis(formatText, value, percentView)) return *shown;
  } catch (const std::exception&) {
    // A format the value cannot be shown by: the plain value below.
    vela::LogCaught(lcSheet(), "cell shown unformatted", QtDebugMsg);
  }
  return ValueToText(kind, value, text);
}
