// Locale-free number texts.
#include "platform/NumText.h"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vela {

DecimalDigits ToDecimalDigits(long double x, int digits) {
  DecimalDigits d;
  if (std::isnan(x)) {
    d.special = true;
    d.digits = "NAN";
    return d;
  }
  d.negative = std::signbit(x) && x != 0;
  if (std::isinf(x)) {
    d.special = true;
    d.digits = "INF";
    return d;
  }
  if (x == 0) {
    d.digits = "0";
    return d;
  }
  if (digits < 1) digits = 1;
  if (digits > 20) digits = 20;
  // A whole number of at most `digits` digits is its own decimal expansion: no rounding, so
  // the digits come without the costly long double printf.
  const long double a = std::fabs(x);
  if (a < 1e18L && a == std::truncl(a)) {
    char whole[24];
    const int n = static_cast<int>(std::to_chars(whole, whole + sizeof whole, static_cast<unsigned long long>(a)).ptr - whole);
    if (n <= digits) {
      d.digits.assign(whole, static_cast<std::size_t>(n));
      d.exponent = n - 1;
      while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
      return d;
    }
  }
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%.*Le", digits - 1, std::fabs(x));
  // buf: d[.ddd]e(+|-)XX
  const char* p = buf;
  const char* end = buf + n;
  // Gathered here and assigned once: a push per digit costs more than the digits are worth.
  char kept[sizeof buf];
  std::size_t k = 0;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') kept[k++] = *p;
  d.digits.assign(kept, k);
  if (p < end) d.exponent = std::atoi(p + 1);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

static std::string SpecialText(const DecimalDigits& d) {
  return (d.negative ? "-" : "") + d.digits;
}

std::string GeneralFloatText(long double x, int precision) {
  // A whole number shorter than the precision is its own text, as the digits below give it.
  if (const long double a = std::fabs(x); precision >= 1 && a < 1e15L && a == std::truncl(a) && a != 0) {
    char whole[24];
    char* p = whole;
    if (x < 0) *p++ = '-';
    p = std::to_chars(p, whole + sizeof whole, static_cast<unsigned long long>(a)).ptr;
    if (p - whole - (x < 0 ? 1 : 0) <= precision) return std::string(whole, p);
  }
  DecimalDigits d = ToDecimalDigits(x, precision);
  if (d.special) return SpecialText(d);
  if (d.digits == "0") return "0";
  std::string out;
  if (d.negative) out.push_back('-');
  const std::string& D = d.digits;
  const int n = static_cast<int>(D.size());
  const int e = d.exponent;
  if (e >= -5 && e < precision) {
    if (e >= 0) {
      if (n <= e + 1) {
        out.append(D);
        out.append(static_cast<std::size_t>(e + 1 - n), '0');
      } else {
        out.append(D, 0, static_cast<std::size_t>(e + 1));
        out.push_back('.');
        out.append(D, static_cast<std::size_t>(e + 1), std::string::npos);
      }
    } else {
      out.append("0.");
      out.append(static_cast<std::size_t>(-e - 1), '0');
      out.append(D);
    }
  } else {
    out.push_back(D[0]);
    if (n > 1) {
      out.push_back('.');
      out.append(D, 1, std::string::npos);
    }
    out.push_back('E');
    if (e < 0) out.push_back('-');
    out.append(std::to_string(std::abs(e)));
  }
  return out;
}

std::string FixedFloatText(long double x, int decimals) {
  if (decimals < 0) decimals = 0;
  DecimalDigits d = ToDecimalDigits(x, 18);
  if (d.special) return SpecialText(d);
  // Place the digits on a fixed grid: integer part and `decimals` decimals.
  std::string intPart, frac;
  if (d.digits != "0") {
    const std::string& D = d.digits;
    const int e = d.exponent;
    // Digit i of D has weight 10^(e - i).
    int intDigits = e >= 0 ? e + 1 : 0;
    std::string all;  // integer digits then decimals + 1 rounding digit
    int total = intDigits + decimals + 1;
    all.assign(static_cast<std::size_t>(total), '0');
    for (int i = 0; i < static_cast<int>(D.size()); ++i) {
      int weight = e - i;  // 10^weight
      int pos = intDigits - 1 - weight;  // index in `all`
      if (pos >= 0 && pos < total) all[static_cast<std::size_t>(pos)] = D[static_cast<std::size_t>(i)];
    }
    // Round half away from zero on the digit after the last decimal.
    bool up = all.back() >= '5';
    all.pop_back();
    if (up) {
      int i = static_cast<int>(all.size()) - 1;
      while (i >= 0 && all[static_cast<std::size_t>(i)] == '9') all[static_cast<std::size_t>(i--)] = '0';
      if (i >= 0) {
        ++all[static_cast<std::size_t>(i)];
      } else {
        all.insert(all.begin(), '1');
        ++intDigits;
      }
    }
    intPart = all.substr(0, static_cast<std::size_t>(intDigits));
    frac = all.substr(static_cast<std::size_t>(intDigits));
  } else {
    frac.assign(static_cast<std::size_t>(decimals), '0');
  }
  std::size_t nz = intPart.find_first_not_of('0');
  intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
  bool zero = intPart == "0" && frac.find_first_not_of('0') == std::string::npos;
  std::string out;
  if (d.negative && !zero) out.push_back('-');
  out.append(intPart);
  if (decimals > 0) {
    out.push_back('.');
    out.append(frac);
  }
  return out;
}

namespace {

// [-]digits[.digits] of at most 19 significant digits and 27 decimals: the digits and the power
// of ten are exact in a long double, so one division rounds as from_chars does. nullopt for
// any other text.
std::optional<long double> ShortDecimal(std::string_view s) {
  static constexpr long double kTens[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                          1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
                                          1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
  std::size_t i = s[0] == '-' ? 1 : 0;
  std::uint64_t digits = 0;
  int significant = 0, decimals = 0, before = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '.') {
      if (point || before == 0) return std::nullopt;
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    (point ? decimals : before) += 1;
    if (digits == 0 && c == '0') continue;
    if (++significant > 19) return std::nullopt;
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (before == 0 || (point && decimals == 0) || decimals > 27) return std::nullopt;
  long double v = static_cast<long double>(digits);
  if (decimals > 0) v /= kTens[decimals];
  return s[0] == '-' ? -v : v;
}

}  // namespace

std::optional<long double> ParseFloatText(std::string_view s) {
  if (s.empty()) return std::nullopt;
  if (const std::optional<long double> v = ShortDecimal(s)) return v;
  // from_chars accepts "inf" and "nan" and hex forms under some flags; allow only our grammar.
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return std::nullopt;
  }
  if (s[0] == '+') return std::nullopt;
  // A whole number of up to 18 digits is exact in a long double: no rounding to get right.
  if (const std::size_t digits = s.size() - (s[0] == '-' ? 1 : 0); digits >= 1 && digits <= 18) {
    unsigned long long n = 0;
    std::size_t i = s.size() - digits;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') n = n * 10 + static_cast<unsigned>(s[i++] - '0');
    if (i == s.size()) {
      const long double v = static_cast<long double>(n);
      return s[0] == '-' ? -v : v;
    }
  }
  long double v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Underflow gives zero; overflow is refused rather than taken as infinity.
    if (ptr != s.data() + s.size()) return std::nullopt;
    v = std::strtold(std::string(s).c_str(), nullptr);
    if (std::isinf(v)) return std::nullopt;
    return v;
  }
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

long double RoundHalfEven(long double x) {
  // The rounding mode is never changed, so rint rounds to nearest, ties to even, as nearbyint
  // does; nearbyint also saves and restores the floating-point state, which costs more than
  // the rounding itself.
  return std::rint(x);
}

std::int64_t RoundHalfEvenToInt(long double x) {
  long double r = RoundHalfEven(x);
  if (std::isnan(r)) return 0;
  if (r >= 9223372036854775807.0L) return INT64_MAX;
  if (r <= -9223372036854775808.0L) return INT64_MIN;
  return static_cast<std::int64_t>(r);
}

std::optional<std::int64_t> TruncToInt64(long double x) {
  if (std::isnan(x)) return std::nullopt;
  if (!(x < 9223372036854775808.0L && x >= -9223372036854775808.0L)) return std::nullopt;
  return static_cast<std::int64_t>(x);
}

std::string IntText(std::int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace vela
