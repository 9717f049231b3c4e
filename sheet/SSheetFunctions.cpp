// The built-in functions of the formula language: one handler per function or family, and the
// table from function number to handler that the evaluator calls through.
#include "platform/DateTime.h"
#include "sheet/SSheetEval.h"

#include <array>
#include <cstdint>
#include <string>

namespace formulaeval {
namespace {

using TCall = TFunctionCall;
using TOut = TFormulaValue;

// ---- arithmetic ----

std::uint8_t FnChs(const TCall& c, TOut& out) { out.Number = -c.X(); return 0; }
std::uint8_t FnAbs(const TCall& c, TOut& out) { out.Number = std::fabs(c.X()); return 0; }
std::uint8_t FnSqrt(const TCall& c, TOut& out) { out.Number = Sqrt(c.X()); return 0; }
std::uint8_t FnExp(const TCall& c, TOut& out) { out.Number = Exp(c.X()); return 0; }
std::uint8_t FnLn(const TCall& c, TOut& out) { out.Number = Ln(c.X()); return 0; }
std::uint8_t FnSign(const TCall& c, TOut& out) {
  const long double x = c.X();
  out.Number = x > 0 ? 1 : x < 0 ? -1 : 0;
  return 0;
}

// The logarithm to another base is the quotient of two natural ones: LOG(8, 2) is ln 8 / ln 2 = 3,
// and without a second argument the base is 10. A base of 1 has logarithm 0, so the quotient goes
// through Div.
std::uint8_t FnLog(const TCall& c, TOut& out) {
  out.Number = Div(Ln(c.X()), c.Has(1) ? Ln(c.N(1)) : std::log(10.0L));
  return 0;
}

// The argument is rounded half to even and its sign dropped, so FACT(2.5) is 2! = 2 and FACT(-3)
// is 3! = 6. For 0 and 1 the loop does not run and the result stays 1.
std::uint8_t FnFact(const TCall& c, TOut& out) {
  const std::int64_t m = vela::RoundHalfEvenToInt(c.X());
  // INT64_MIN has no positive counterpart and negating it would overflow, so the largest value
  // stands in for it.
  const std::int64_t n = m < 0 ? (m == INT64_MIN ? INT64_MAX : -m) : m;
  long double p = 1;
  for (std::int64_t i = 2; i <= n; ++i) {
    p *= static_cast<long double>(i);
    // This test also bounds the loop: a huge n ends with the number error as soon as the product
    // overflows, not after n steps.
    if (!std::isfinite(p)) Abort(ecNum);
  }
  out.Number = p;
  return 0;
}

// INT rounds down at the units; ROUND, ROUNDUP and ROUNDDOWN at the position their second
// argument gives, each by its own method.
std::uint8_t FnInt(const TCall& c, TOut& out) { out.Number = RoundAt(0, 3, c.X()); return 0; }
std::uint8_t FnRound(const TCall& c, TOut& out) {
  // ROUNDDOWN takes the last branch and shares method 3 with FnInt, which uses it at position 0.
  const int method = c.Code == fnROUND ? 1 : c.Code == fnROUNDUP ? 2 : 3;
  out.Number = RoundAt(RoundInt(c.N(1)), method, c.X());
  return 0;
}

// ---- trigonometric and hyperbolic ----

std::uint8_t FnSin(const TCall& c, TOut& out) { out.Number = Finite(std::sin(c.X())); return 0; }
std::uint8_t FnCos(const TCall& c, TOut& out) { out.Number = Finite(std::cos(c.X())); return 0; }
std::uint8_t FnTan(const TCall& c, TOut& out) {
  const long double x = c.X();
  const long double cosine = std::cos(x);
  // A handler reports failure in two ways: it returns a nonzero code, as here, or it leaves
  // through Abort. On the first way out.Number is not set.
  if (cosine == 0) return efZeroDivide;
  out.Number = Div(std::sin(x), cosine);
  return 0;
}
std::uint8_t FnAtan(const TCall& c, TOut& out) { out.Number = std::atan(c.X()); return 0; }
// With atan2 there is no division, so x = 0 gives pi/2 and x = -1 gives atan2(0, -1) = pi. Beyond
// -1 to 1 the argument of Sqrt turns negative, and the domain error is left to it.
std::uint8_t FnAcos(const TCall& c, TOut& out) {
  const long double x = c.X();
  out.Number = std::atan2(Sqrt(1 - x * x), x);
  return 0;
}
// The mirror of FnAcos with the two sides swapped: x = 1 gives atan2(1, 0) = pi/2, again without a
// division.
std::uint8_t FnAsin(const TCall& c, TOut& out) {
  const long double x = c.X();
  out.Number = std::atan2(x, Sqrt(1 - x * x));
  return 0;
}

// Both functions need only one exponential: with half = e^x / 2, the other term e^-x / 2 equals
// 0.25 / half, added for COSH and subtracted for SINH. At x = 0 half is 0.5 and the other term
// 0.5, giving 1 and 0.
std::uint8_t FnCoshSinh(const TCall& c, TOut& out) {
  const long double half = Exp(c.X()) / 2;
  out.Number = Finite(half + Div(c.Code == fnCOSH ? 0.25L : -0.25L, half));
  return 0;
}
// Uses tanh x = (e^2x - 1) / (e^2x + 1). The square is checked before it goes into both sides of
// the division, because infinity over infinity would be no number.
std::uint8_t FnTanh(const TCall& c, TOut& out) {
  const long double y = Exp(c.X());
  const long double y2 = Finite(y * y);
  out.Number = Div(y2 - 1, y2 + 1);
  return 0;
}
// The inverse as ln(x + sqrt(x*x - 1)), which is ln 1 = 0 at x = 1. Smaller x fails inside the
// helpers: between -1 and 1 the root's argument is negative, from -1 down the logarithm's is.
std::uint8_t FnAcosh(const TCall& c, TOut& out) {
  const long double x = c.X();
  out.Number = Ln(x + Sqrt(Finite(x * x) - 1));
  return 0;
}
std::uint8_t FnAsinh(const TCall& c, TOut& out) {
  const long double x = c.X();
  out.Number = Ln(x + Sqrt(Finite(x * x) + 1));
  return 0;
}
// For x = 0.5 the quotient is 1.5 / 0.5 = 3 and the result half of ln 3, about 0.549. At x = 1 the
// divisor is zero, at x = -1 the logarithm gets 0, and further out it gets a negative number.
std::uint8_t FnAtanh(const TCall& c, TOut& out) {
  const long double x = c.X();
  out.Number = 0.5L * Ln(Div(1 + x, 1 - x));
  return 0;
}

// ---- any-count functions over values and ranges ----

std::uint8_t FnMinMax(const TCall& c, TOut& out) {
  const bool min = c.Code == fnMIN;
  // Without this flag the starting 0 would compete with the values, and MIN of 3 and 5 would be 0.
  // With no values at all the result is that 0.
  bool first = true;
  long double m = 0;
  const std::uint8_t f = c.ForEachValue([&](long double v) {
    if (first || (min ? v < m : v > m)) m = v;
    first = false;
  });
  if (f) return f;
  out.Number = m;
  return 0;
}

// SUM, TTL, RSUM and AVERAGE.
std::uint8_t FnSum(const TCall& c, TOut& out) {
  long double sum = 0;
  std::int64_t count = 0;  // exact in a long double
  const std::uint8_t f = c.ForEachRun([&](const long double* values, int n) {
    long double s = sum;  // in a register for the run
    for (int i = 0; i < n; ++i) s += values[i];
    sum = s;
    count += n;
  });
  if (f) return f;
  // An average over no values is 0 / 0, which Div has to deal with; the sums of no values are
  // plainly 0.
  out.Number = c.Code == fnAVERAGE ? Div(sum, static_cast<long double>(count)) : Finite(sum);
  return 0;
}

// The product of no values is 1. One check at the end is enough, since a product that has become
// infinite can never turn finite again by further factors.
std::uint8_t FnProduct(const TCall& c, TOut& out) {
  long double p = 1;
  const std::uint8_t f = c.ForEachValue([&](long double v) { p *= v; });
  if (f) return f;
  out.Number = Finite(p);
  return 0;
}

// One pass keeps both flags and the code picks one at the end, so the walk does not stop early.
// Values 1 and 0 leave any true and all false. With no values AND gives 1 and OR gives 0.
std::uint8_t FnAndOr(const TCall& c, TOut& out) {
  bool any = false, all = true;
  const std::uint8_t f = c.ForEachValue([&](long double v) {
    if (v != 0) any = true;
    else all = false;
  });
  if (f) return f;
  out.Number = c.Code == fnAND ? all : any;
  return 0;
}

std::uint8_t FnNot(const TCall& c, TOut& out) { out.Number = c.N(0) == 0; return 0; }

// ---- texts (byte positions; LEN counts characters) ----

std::uint8_t FnChar(const TCall& c, TOut& out) {
  // Only the low eight bits of the rounded number count, so 321 gives the same byte as 65, and the
  // text is one byte long even for code 0.
  out.Text.assign(1, static_cast<char>(static_cast<unsigned char>(vela::RoundHalfEvenToInt(c.X()) & 0xFF)));
  return 0;
}
std::uint8_t FnExact(const TCall& c, TOut& out) { out.Number = c.S(0) == c.S(1); return 0; }
std::uint8_t FnLenB(const TCall& c, TOut& out) { out.Number = static_cast<long double>(c.S(0).size()); return 0; }
std::uint8_t FnLen(const TCall& c, TOut& out) {
  out.Number = static_cast<long double>(vela::SjisCharCount(c.S(0)));
  return 0;
}
std::uint8_t FnLower(const TCall& c, TOut& out) { out.Text = vela::SjisLower(c.S(0)); return 0; }
std::uint8_t FnUpper(const TCall& c, TOut& out) { out.Text = vela::SjisUpper(c.S(0)); return 0; }

// The count defaults to one byte. A count of zero or less leaves out.Text untouched, and one
// beyond the end takes the whole text, as assign stops there.
std::uint8_t FnLeftB(const TCall& c, TOut& out) {
  const int n = c.Has(1) ? RoundInt(c.N(1)) : 1;
  if (n > 0) out.Text.assign(c.S(0), 0, static_cast<std::size_t>(n));
  return 0;
}

std::uint8_t FnRightB(const TCall& c, TOut& out) {
  const int n = c.Has(1) ? RoundInt(c.N(1)) : 1;
  const std::string& s = c.S(0);
  // The length is compared first because size minus n is unsigned and would wrap for a larger n.
  // For "ABC" and 2 the copy starts at offset 1 and gives "BC".
  if (n > 0) out.Text.assign(static_cast<std::size_t>(n) >= s.size() ? s : s.substr(s.size() - static_cast<std::size_t>(n)));
  return 0;
}

std::uint8_t FnMidB(const TCall& c, TOut& out) {
  int start = RoundInt(c.N(1));
  const int n = RoundInt(c.N(2));
  // A start before the text moves to its first byte without shortening the count: "ABCD" from -1
  // for 2 gives "AB".
  if (start < 1) start = 1;
  const std::string& s = c.S(0);
  // A start past the end gives no text; assign would throw for an offset beyond the size.
  if (n > 0 && static_cast<std::size_t>(start) <= s.size())
    out.Text.assign(s, static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n));
  return 0;
}

std::uint8_t FnProper(const TCall& c, TOut& out) {
  std::string s = vela::SjisLower(c.S(0));
  for (std::size_t i = 0; i < s.size();) {
    // The walk goes by whole characters because the second byte of a Shift-JIS character can have
    // the value of an ASCII letter. A blank cannot be such a second byte, so looking one byte back
    // is enough to find a word's start.
    const std::size_t len = vela::SjisCharLen(s, i);
    if (len == 1 && (i == 0 || s[i - 1] == ' ') && s[i] >= 'a' && s[i] <= 'z') s[i] = static_cast<char>(s[i] - 32);
    i += len;
  }
  out.Text = std::move(s);
  return 0;
}

// A count of zero or less gives no text. The empty text is excluded in the loop condition because
// it never grows, so the size limit would not end the loop.
std::uint8_t FnRept(const TCall& c, TOut& out) {
  const int n = RoundInt(c.N(1));
  const std::string& s = c.S(0);
  // Only the first 255 bytes are kept: never build more.
  for (int i = 0; i < n && !s.empty() && out.Text.size() <= kTextValueLimit; ++i) out.Text += s;
  return 0;
}

// Positions count from 1 at the beginning of the text, wherever the search starts: "BC" in "ABCD"
// is found at offset 1 and reported as 2.
std::uint8_t FnSearchB(const TCall& c, TOut& out) {
  const std::string& what = c.S(0);
  const std::string& s = c.S(1);
  const int start = c.Has(2) ? RoundInt(c.N(2)) : 1;
  // As start is at least 1, an empty searched text is refused here too.
  if (start < 1 || static_cast<std::size_t>(start) > s.size() || what.empty()) return efValue;
  const std::size_t pos = s.find(what, static_cast<std::size_t>(start - 1));
  if (pos == std::string::npos) return efValue;
  out.Number = static_cast<long double>(pos + 1);
  return 0;
}

// Every occurrence of from, or only the nth.
std::string Substitute(const std::string& s, const std::string& from, const std::string& to, bool nth, int n) {
  // An empty from would be found at pos again and again without moving it, and the loop would not
  // end.
  if (from == to || from.empty()) return s;
  std::string out;
  std::size_t pos = 0;
  int seen = 0;
  while (true) {
    const std::size_t hit = s.find(from, pos);
    if (hit == std::string::npos) break;
    // Occurrences do not overlap, and inserted text is not searched again. Replacing the 2nd "-"
    // of "a-b-c" by "+": the first hit copies "a-", the second adds "b+" and leaves the loop, and
    // the tail adds "c". An n below 1 or above the number of hits matches none, so the text comes
    // back unchanged.
    ++seen;
    if (!nth || seen == n) {
      out.append(s, pos, hit - pos);
      out += to;
      pos = hit + from.size();
      if (nth) break;
      if (out.size() > kTextValueLimit) return out;  // cut by the caller
    } else {
      out.append(s, pos, hit + from.size() - pos);
      pos = hit + from.size();
    }
  }
  out.append(s, pos, std::string::npos);
  return out;
}

// The presence of the fourth argument, not its value, chooses between one occurrence and all.
std::uint8_t FnSubstitute(const TCall& c, TOut& out) {
  out.Text = Substitute(c.S(0), c.S(1), c.S(2), c.Has(3), c.Has(3) ? RoundInt(c.N(3)) : 0);
  return 0;
}

// ---- dates ----

std::uint8_t FnDateValue(const TCall& c, TOut& out) { out.Number = c.X(); return 0; }

std::uint8_t FnYearMonthDay(const TCall& c, TOut& out) {
  auto p = vela::DecodeDateTime(c.X());
  if (!p) Abort(ecNum);
  out.Number = c.Code == fnYEAR ? p->Year : c.Code == fnMONTH ? p->Month : p->Day;
  return 0;
}

// ---- finance ----

long double Growth(long double rate, long double nper) { return Exp(nper * Ln(1 + rate)); }

// Solves for the payment the equation that Fv evaluates, so money received and money paid have
// opposite signs. Rate 0.1, one period and pv 100 give g = 1.1 and 0.1 * -110 / 0.1 = -110. With
// type set, payments fall at the start of a period and earn one more period's interest.
long double Pmt(long double rate, long double nper, long double pv, long double fv, bool type) {
  nper = vela::RoundHalfEven(nper);
  if (rate != 0) {
    const long double g = Growth(rate, nper);
    // With a nonzero rate this happens for zero periods, or for a rate too small to change 1 +
    // rate; the divisor g - 1 would be zero.
    if (g == 1) Abort(ecZeroDivide);
    return Div(Finite(rate * (-fv - pv * g)), Finite((1 + rate * (type ? 1 : 0)) * (g - 1)));
  }
  if (nper == 0) Abort(ecZeroDivide);
  return Finite(-(fv + pv) / nper);
}

// Rate 0.1, two periods and payments of -100 from nothing give g = 1.21 and 100 * 0.21 / 0.1 =
// 210, or 231 with payments at the start. Rate 0 needs its own branch, since the series is divided
// by the rate.
long double Fv(long double rate, long double nper, long double pmt, long double pv, bool type) {
  nper = vela::RoundHalfEven(nper);
  if (rate != 0) {
    const long double g = Growth(rate, nper);
    return Finite(-(pv * g + (1 + rate * (type ? 1 : 0)) * pmt * Div(g - 1, rate)));
  }
  return Finite(-(pv + pmt * nper));
}

std::uint8_t FnPmt(const TCall& c, TOut& out) {
  out.Number = Pmt(c.N(0), c.N(1), c.N(2), c.Has(3) ? c.N(3) : 0, c.Has(4) && c.N(4) != 0);
  return 0;
}

std::uint8_t FnFv(const TCall& c, TOut& out) {
  out.Number = Fv(c.N(0), c.N(1), c.N(2), c.Has(3) ? c.N(3) : 0, c.Has(4) && c.N(4) != 0);
  return 0;
}

// The interest of a period is the rate on the balance left after the per - 1 payments before it,
// which Fv gives with the payment from Pmt. In period 1 at rate 0.1 with pv 100 that balance is
// -100, so the interest is -10.
std::uint8_t FnIpmt(const TCall& c, TOut& out) {
  const long double rate = c.N(0);
  const long double per = vela::RoundHalfEven(c.N(1));
  const long double nper = vela::RoundHalfEven(c.N(2));
  const long double pv = c.N(3), fv = c.Has(4) ? c.N(4) : 0;
  const bool type = c.Has(5) && c.N(5) != 0;
  // This also refuses an nper below 1 before Pmt sees it.
  if (per < 1 || per > nper) Abort(ecNum);
  out.Number = Finite(rate * Fv(rate, per - 1, Pmt(rate, nper, pv, fv, type), pv, type));
  return 0;
}

// ---- the table ----

struct TEntry {
  int Code;
  TFunctionHandler Handler;
};

// The order of rows does not matter. A handler listed for several codes tells them apart by
// c.Code, and its last branch takes whatever it does not test for, so a new code in a family needs
// a row here and a look at that handler.
constexpr TEntry kEntries[] = {
    {fnCHS, FnChs},         {fnABS, FnAbs},           {fnSQRT, FnSqrt},         {fnEXP, FnExp},
    {fnLN, FnLn},           {fnLOG, FnLog},           {fnSIGN, FnSign},         {fnFACT, FnFact},
    {fnINT, FnInt},         {fnROUND, FnRound},       {fnROUNDUP, FnRound},     {fnROUNDDOWN, FnRound},
    {fnSIN, FnSin},         {fnCOS, FnCos},           {fnTAN, FnTan},           {fnATAN, FnAtan},
    {fnACOS, FnAcos},       {fnASIN, FnAsin},         {fnCOSH, FnCoshSinh},     {fnSINH, FnCoshSinh},
    {fnTANH, FnTanh},       {fnACOSH, FnAcosh},       {fnASINH, FnAsinh},       {fnATANH, FnAtanh},
    {fnMIN, FnMinMax},      {fnMAX, FnMinMax},        {fnSUM, FnSum},           {fnTTL, FnSum},
    {fnRSUM, FnSum},        {fnAVERAGE, FnSum},       {fnPRODUCT, FnProduct},   {fnAND, FnAndOr},
    {fnOR, FnAndOr},        {fnNOT, FnNot},           {fnCHAR, FnChar},         {fnEXACT, FnExact},
    {fnLENB, FnLenB},       {fnLEN, FnLen},           {fnLOWER, FnLower},       {fnUPPER, FnUpper},
    {fnLEFTB, FnLeftB},     {fnRIGHTB, FnRightB},     {fnMIDB, FnMidB},         {fnPROPER, FnProper},
    {fnREPT, FnRept},       {fnSEARCHB, FnSearchB},   {fnSUBSTITUTE, FnSubstitute},
    {fnDATEVALUE, FnDateValue}, {fnYEAR, FnYearMonthDay}, {fnMONTH, FnYearMonthDay}, {fnDAY, FnYearMonthDay},
    {fnPMT, FnPmt},         {fnFV, FnFv},             {fnIPMT, FnIpmt},
};

// Filled at compile time, so a code outside the table stops the build. Codes without a row keep a
// null handler.
constexpr std::array<TFunctionHandler, kFunctionCount> kHandlers = [] {
  std::array<TFunctionHandler, kFunctionCount> t{};
  for (const TEntry& e : kEntries) t[static_cast<std::size_t>(e.Code)] = e.Handler;
  return t;
}();

}  // namespace

// Null means either a number out of range or a function without a handler, so the result has to be
// tested before it is called.
TFunctionHandler FunctionHandler(int k) {
  return k >= 0 && k < kFunctionCount ? kHandlers[static_cast<std::size_t>(k)] : nullptr;
}

}  // namespace formulaeval
