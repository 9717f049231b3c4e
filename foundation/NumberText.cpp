// Rounding, number texts, delimited fields and the shared tables.
#include "foundation/NumberText.h"

#include "platform/NumText.h"
#include "platform/Sjis.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

using vela::SjisCharLen;

namespace {

std::vector<std::string> SjisList(std::initializer_list<const char*> utf8) {
  std::vector<std::string> out;
  out.reserve(utf8.size());
  for (const char* s : utf8) out.push_back(vela::SjisFromUtf8(s));
  return out;
}

// 10^n by repeated multiplication: exact up to 10^27, which no rounding position reaches.
long double PowerOfTen(int n) {
  long double s = 1;
  for (int i = 0; i < n; ++i) s *= 10;
  return s;
}

// Truncation toward zero; beyond the 64-bit range the value is integral already and is kept.
long double TruncChecked(long double v) {
  if (auto t = vela::TruncToInt64(v)) return static_cast<long double>(*t);
  return v;
}

}  // namespace

const std::array<int, 13> RoundPositionCodes = {99, 5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5, -6};

const std::vector<std::string>& RoundPositionNames() {
  static const auto v = SjisList({"標準(浮動小数点)", "小数第5位", "小数第4位", "小数第3位", "小数第2位",
                                  "小数第1位", "整数第1位", "整数第2位", "整数第3位", "整数第4位",
                                  "整数第5位", "整数第6位", "整数第7位"});
  return v;
}

const std::vector<std::string>& RoundMethodNames() {
  static const auto v = SjisList({"四捨五入", "切り上げ", "切り捨て"});
  return v;
}

const std::array<TColor, 16> ColorValues = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF,
                                            0xFF00FF, 0xFFFF00, 0x000080, 0x008000, 0x800000, 0x008080,
                                            0x800080, 0x808000, 0xC0C0C0, 0x808080};

const std::array<const char*, 16> ColorNames = {"Black", "White", "Red",    "Lime",  "Blue",   "Yellow",
                                                "Fuchsia", "Aqua", "Maroon", "Green", "Navy",   "Olive",
                                                "Purple", "Teal",  "Silver", "Gray"};

const std::vector<std::string>& ColorNamesJp() {
  static const auto v = SjisList({"黒", "白", "赤", "黄緑", "青", "黄", "赤紫", "水", "茶", "緑", "紺",
                                  "ｵﾘｰﾌﾞ", "紫", "青緑", "銀", "灰"});
  return v;
}

const std::vector<std::string>& DefaultFormats() {
  static const auto v = SjisList({
      R"(標準)",
      R"(0)",
      R"(0.0)",
      R"(0.00)",
      R"(#,##0)",
      R"(#,##0.0)",
      R"(#,##0.00)",
      R"("\"#,##0;"\"-#,##0)",
      R"("\"#,##0;[赤]"\"-#,##0)",
      R"("\"#,##0.0;"\"-#,##0.0)",
      R"("\"#,##0.0;[赤]"\"-#,##0.0)",
      R"("\"#,##0.00;"\"-#,##0.00)",
      R"("\"#,##0.00;[赤]"\"-#,##0.00)",
      R"(#,##0.*)",
      R"(#,##0.?)",
      R"(#,##0.??)",
      R"(0%)",
      R"(0.0%)",
      R"(0.00%)",
      R"(0.00E+00)",
      R"(##0.0E+0)",
      R"(#" "?/?)",
      R"(#" "??/??)",
      R"(yy/mm/dd)",
      R"(yyyy/mm/dd)",
      R"(dddddd)",
      R"(gggee"年"mm"月"dd"日")",
      R"(hh:mm AM/PM)",
      R"(hh:mm:ss AM/PM)",
      R"(hh:mm)",
      R"(hh:mm:ss)",
      R"(yy/mm/dd hh:mm)",
      R"(mm:ss)",
      R"("P "0)",
  });
  return v;
}

int RoundPositionOf(int code) {
  if (code == 0) return 99;
  int p = std::abs(code) / 10;
  return code < 0 ? -p : p;
}

int RoundMethodOf(int code) { return std::abs(code) % 10; }

int MakeRoundCode(int position, int method) {
  if (position == 99) return 0;
  return position >= 0 ? position * 10 + method : position * 10 - method;
}

long double RoundByCode(int code, long double x) {
  if (code == 0) return x;
  return RoundAtPosition(RoundPositionOf(code), RoundMethodOf(code), x);
}

long double RoundAtPosition(int position, int method, long double x) {
  if (method == 0) return x;
  const bool negative = x < 0;
  const long double a = std::fabs(x);
  // Tens and above divide by 10^n rather than multiply by 1/10^n, which no binary float
  // holds: the result is then an exact multiple of 10^n.
  const long double s = PowerOfTen(std::abs(position));
  long double c = position < 0 ? a / s : a * s;
  // Round the value as it would be shown with 15 significant digits.
  std::string text = vela::GeneralFloatText(c, 15);
  if (text.find('.') != std::string::npos || text.find("E-") != std::string::npos) {
    long double v = vela::ParseFloatText(text).value_or(c);
    switch (method) {
      case 2: c = TruncChecked(v) + 1; break;
      case 3: c = TruncChecked(v); break;
      default: c = TruncChecked(v + 0.5L); break;
    }
  }
  const long double r = position < 0 ? c * s : c / s;
  return negative ? -r : r;
}

std::string RoundPositionName(int code) {
  int p = RoundPositionOf(code);
  for (std::size_t i = 0; i < RoundPositionCodes.size(); ++i)
    if (RoundPositionCodes[i] == p) return RoundPositionNames()[i];
  return {};
}

std::string RoundMethodName(int code) {
  if (code == 0) return {};
  int m = RoundMethodOf(code);
  if (m < 1 || m > 3) return {};
  return RoundMethodNames()[static_cast<std::size_t>(m - 1)];
}

static bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

static std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlankOrControl(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlankOrControl(s.back())) s.remove_suffix(1);
  return s;
}

TParsedNumber ParseNumberText(std::string_view text) {
  TParsedNumber result;
  std::string_view t = TrimBlanks(text);
  if (t.empty()) return result;
  bool percent = false;
  if (t.size() > 1 && t.back() == '%') {
    percent = true;
    t.remove_suffix(1);
  }
  // Plain digits (most stored numbers) are their own number text.
  if (std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      (t.size() > 1 && t[0] == '-' && std::all_of(t.begin() + 1, t.end(), [](char c) { return c >= '0' && c <= '9'; }))) {
    const auto v = vela::ParseFloatText(t);
    if (!v) return result;
    result.Value = percent ? *v / 100 : *v;
    result.IsNumber = true;
    return result;
  }
  // Collect an ASCII number text.
  std::string buf;
  buf.reserve(t.size());
  bool started = false;
  for (std::size_t i = 0; i < t.size();) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    char taken = 0;
    if (vela::IsSjisLeadByte(c)) {
      if (i + 1 >= t.size()) return result;
      taken = vela::FullWidthToAscii(c, static_cast<unsigned char>(t[i + 1]));
      if (!taken) return result;
      i += 2;
    } else {
      ++i;
      if (!started && (c == ' ' || c == '$' || c == '\\')) continue;
      if (c == ',' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
        taken = static_cast<char>(c);
      } else {
        return result;
      }
    }
    started = true;
    buf.push_back(taken);
  }
  // Check the placement of commas, periods and the minus sign.
  std::string number;
  number.reserve(buf.size());
  int counter = 0;
  bool comma = false, period = false;
  for (std::size_t i = 0; i < buf.size(); ++i) {
    char c = buf[i];
    if (c == ',') {
      if (comma && counter % 3 != 0) return result;
      comma = true;
      counter = 0;
      continue;
    }
    if (c == '.') {
      if (period || (comma && counter % 3 != 0)) return result;
      period = true;
    } else if (c == '-' && i != 0) {
      return result;
    }
    ++counter;
    number.push_back(c);
  }
  if (!period && comma && counter % 3 != 0) return result;
  auto v = vela::ParseFloatText(number);
  if (!v) return result;
  result.Value = percent ? *v / 100 : *v;
  result.IsNumber = true;
  return result;
}

namespace {

// The general text of a number the whole-number form does not take.
std::string GeneralPlainText(long double x) {
  std::string text = vela::GeneralFloatText(x, 15);
  std::size_t e = text.find("E-");
  if (e != std::string::npos) {
    int n = std::atoi(text.c_str() + e + 2);
    if (n >= 1 && n <= 18) return vela::FixedFloatText(x, n);
  }
  return text;
}

}  // namespace

std::string FloatToPlainText(long double x) {
  // A whole number below 1e15 is its digits (what the general text gives it, made directly). It
  // goes to an integer through a double, exact below 2^53: a long double's own truncating
  // conversion switches the x87 control word twice, which stalls every cell a recalculation
  // stores.
  const long double a = std::fabs(x);
  if (!(a < 1e15L && a >= 1)) return GeneralPlainText(x);
  const auto whole = static_cast<long long>(static_cast<double>(a));
  if (static_cast<long double>(whole) != a) return GeneralPlainText(x);
  char digits[24];
  char* p = digits;
  if (x < 0) *p++ = '-';
  p = std::to_chars(p, digits + sizeof digits, static_cast<unsigned long long>(whole)).ptr;
  return std::string(digits, p);
}

bool TextShowsValue(std::string_view displayText, long double x) {
  const long double v = (!displayText.empty() && displayText.back() == '%') ? x * 100 : x;
  std::string kept;
  for (std::size_t i = 0; i < displayText.size();) {
    std::size_t n = SjisCharLen(displayText, i);
    char c = displayText[i];
    if (n == 1 && (c == '-' || c == '.' || c == 'E' || (c >= '0' && c <= '9'))) kept.push_back(c);
    i += n;
  }
  if (auto shown = vela::ParseFloatText(kept); shown && *shown == v) return true;
  std::string plain = FloatToPlainText(v);
  std::size_t dot = plain.find('.');
  if (dot == std::string::npos) return true;
  std::string_view f = std::string_view(plain).substr(dot);
  std::string work(displayText);
  for (std::size_t p = work.find('.'); p != std::string::npos; p = work.find('.', p + 1)) {
    if (std::string_view(work).substr(p, f.size()) == f) return true;
    work[p] = ' ';
  }
  return false;
}

std::string QuoteField(std::string_view text, char q) {
  if (text.empty()) return {};
  if (q == 0) return std::string(text);
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back(q);
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = SjisCharLen(text, i);
    out.append(text.substr(i, n));
    if (n == 1 && text[i] == q) out.push_back(q);
    i += n;
  }
  out.push_back(q);
  return out;
}

std::string NextDelimitedField(std::string_view line, char sep, char q, int& pos) {
  std::string field;
  if (pos < 1) pos = 1;
  if (line.empty() || static_cast<std::size_t>(pos) > line.size()) return field;
  std::size_t i = static_cast<std::size_t>(pos - 1);
  bool inQuotes = false;
  while (i < line.size()) {
    std::size_t n = SjisCharLen(line, i);
    if (n == 2) {
      field.append(line.substr(i, 2));
      i += 2;
      continue;
    }
    char c = line[i];
    if (c == sep && !inQuotes) {
      ++i;
      break;
    }
    if (q != 0 && c == q) {
      if (inQuotes && i + 1 < line.size() && line[i + 1] == q) {
        field.push_back(q);  // a doubled quote inside quotes
        i += 2;
        continue;
      }
      inQuotes = !inQuotes;
      ++i;
      continue;
    }
    field.push_back(c);
    ++i;
  }
  pos = static_cast<int>(i) + 1;
  while (!field.empty() && IsBlankOrControl(field.back())) field.pop_back();
  if (field != ".") {
    TParsedNumber num = ParseNumberText(field);
    if (num.IsNumber) field = FloatToPlainText(num.Value);
  }
  return field;
}

std::string FlattenLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = SjisCharLen(text, i);
    if (n == 1) {
      char c = text[i];
      if (c == '\r') {
        // dropped
      } else if (c == '\t' || c == '\n') {
        out.push_back(' ');
      } else {
        out.push_back(c);
      }
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}
