// Fields of delimited text.
#include "foundation/DelimitedFields.h"

#include "foundation/NumberText.h"
#include "platform/Sjis.h"

#include <charconv>

namespace {

// Cuts delimited lines into fields and turns number texts into plain digits, taken from the text
// itself and not from a floating-point value. ReadAreaField reads one field per call and moves the
// caller's position, so a line is read by calling it while AreaFieldsRemain holds. PlainNumberText
// lets ParseNumberText decide what is a number, then works on a digit string and the place of its
// point. ExpandExponentText and AreaFieldInt both go through it for their final form.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view TrimBoth(std::string_view t) {
  while (!t.empty() && IsBlankOrControl(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsBlankOrControl(t.back())) t.remove_suffix(1);
  return t;
}

}  // namespace

TAreaField ReadAreaField(std::string_view line, char sep, char quote, std::size_t& pos) {
  TAreaField f;
  if (pos > line.size()) return f;
  std::size_t i = pos;
  bool inQuotes = false;
  std::size_t keep = 0;  // trimming stops at the last byte taken inside quotes
  const auto put = [&](std::string_view bytes) {
    if (f.Text.size() + bytes.size() > kAreaFieldLimit) {
      // The bytes are dropped but reading goes on to the separator, so pos is still right for the
      // next field. A two-byte character that would cross the limit is dropped whole.
      f.Status = TFieldRead::TooLong;
      return;
    }
    f.Text.append(bytes);
    if (inQuotes) keep = f.Text.size();
  };
  bool ended = false;
  while (i < line.size()) {
    const std::size_t n = vela::SjisCharLen(line, i);
    if (n == 2) {
      put(line.substr(i, 2));
      i += 2;
      continue;
    }
    const char c = line[i];
    if (c == sep && !inQuotes) {
      ++i;
      ended = true;
      break;
    }
    if (quote != 0 && c == quote) {
      f.Quoted = true;
      if (inQuotes && i + 1 < line.size() && line[i + 1] == quote) {
        put(line.substr(i, 1));
        i += 2;
        continue;
      }
      // A quote switches the state wherever it stands, not just at the start: a"b,c"d is one field
      // with the text ab,cd.
      inQuotes = !inQuotes;
      ++i;
      continue;
    }
    put(line.substr(i, 1));
    ++i;
  }
  // After a separator at the very end pos equals line.size(), so "a," still yields an empty second
  // field. Without a separator pos goes one further, which ends the reading.
  pos = ended ? i : line.size() + 1;
  if (inQuotes && f.Status == TFieldRead::Ok) f.Status = TFieldRead::OpenQuote;
  while (f.Text.size() > keep && IsBlankOrControl(f.Text.back())) f.Text.pop_back();
  // What an open quote took up to the end of the line, or a TAB that did not separate, is no
  // text a cell holds.
  vela::DropControlChars(f.Text);
  return f;
}

bool HoldsControlChar(std::string_view line, bool tabSeparates) {
  while (!line.empty() && IsBlankOrControl(line.back())) line.remove_suffix(1);
  // Going byte by byte is right for two-byte characters too: Shift-JIS trail bytes start at 0x40
  // and leave out 0x7F.
  for (char c : line)
    if (vela::IsControlChar(static_cast<unsigned char>(c)) && !(c == '\t' && tabSeparates)) return true;
  return false;
}

std::optional<std::string> PlainNumberText(std::string_view text) {
  if (!ParseNumberText(text).IsNumber) return std::nullopt;
  std::string_view t = TrimBoth(text);
  bool percent = false;
  if (t.size() > 1 && t.back() == '%') {
    percent = true;
    t.remove_suffix(1);
  }
  // The digits as ParseNumberText took them, grouping commas dropped.
  std::string digits;
  std::size_t point = std::string::npos;
  bool negative = false, started = false;
  for (std::size_t i = 0; i < t.size();) {
    char c = t[i];
    if (vela::SjisCharLen(t, i) == 2) {
      c = vela::FullWidthToAscii(static_cast<unsigned char>(t[i]), static_cast<unsigned char>(t[i + 1]));
      i += 2;
    } else {
      ++i;
      if (!started && (c == ' ' || c == '$' || c == '\\')) continue;
    }
    started = true;
    if (c == '-') {
      negative = true;
    } else if (c == '.') {
      // Kept as the number of digits before the point, so dropped commas do not shift it:
      // "1,234.5" gives digits 12345 and point 4.
      point = digits.size();
    } else if (c >= '0' && c <= '9') {
      digits.push_back(c);
    }
  }
  std::ptrdiff_t intDigits = static_cast<std::ptrdiff_t>(point == std::string::npos ? digits.size() : point);
  // Percent moves the point two places left: "5%" has one whole digit, so the count becomes -1,
  // one zero goes in front, and "05" after the point gives 0.05.
  if (percent) intDigits -= 2;
  if (intDigits < 0) {
    digits.insert(0, static_cast<std::size_t>(-intDigits), '0');
    intDigits = 0;
  }
  std::string whole = digits.substr(0, static_cast<std::size_t>(intDigits));
  std::string fraction = digits.substr(static_cast<std::size_t>(intDigits));
  const std::size_t nonZero = whole.find_first_not_of('0');
  whole = nonZero == std::string::npos ? std::string(1, '0') : whole.substr(nonZero);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string out;
  // No sign on zero: "-0.00" becomes "0", while "-0.5" keeps its minus.
  if (negative && !(whole == "0" && fraction.empty())) out.push_back('-');
  out += whole;
  if (!fraction.empty()) {
    out += '.';
    out += fraction;
  }
  return out;
}

std::optional<std::string> ExpandExponentText(std::string_view text) {
  // [-]digits[.digits](E|e)[+|-]digits, nothing else.
  std::size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  std::string digits;
  std::ptrdiff_t point = -1;
  for (; i < text.size() && text[i] != 'E' && text[i] != 'e'; ++i) {
    if (text[i] == '.' && point < 0) {
      point = static_cast<std::ptrdiff_t>(digits.size());
    } else if (text[i] >= '0' && text[i] <= '9') {
      digits.push_back(text[i]);
    } else {
      return std::nullopt;
    }
  }
  // Reaching the end here means there was no E, so a plain number is refused as well.
  if (digits.empty() || i >= text.size()) return std::nullopt;
  ++i;
  bool expNegative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
  // At most three exponent digits, so the int below cannot overflow.
  if (i >= text.size() || text.size() - i > 3) return std::nullopt;
  int exponent = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    exponent = exponent * 10 + (text[i] - '0');
  }
  // Far beyond what a cell can show in plain digits: the text stays as it was.
  if (exponent > 40) return std::nullopt;
  // For "1.5E-6" the digits are 15 and the point is 1, so this gives -5. Five zeros go in front,
  // and ".0000015" gets its leading zero from PlainNumberText.
  std::ptrdiff_t intDigits = (point < 0 ? static_cast<std::ptrdiff_t>(digits.size()) : point) + (expNegative ? -exponent : exponent);
  if (intDigits < 0) {
    digits.insert(0, static_cast<std::size_t>(-intDigits), '0');
    intDigits = 0;
  }
  // "1.5E3" needs four whole digits but has two, so it is filled up to 1500.
  if (static_cast<std::size_t>(intDigits) > digits.size()) digits.append(static_cast<std::size_t>(intDigits) - digits.size(), '0');
  std::string plain = negative ? "-" : "";
  plain += digits.substr(0, static_cast<std::size_t>(intDigits));
  if (static_cast<std::size_t>(intDigits) < digits.size()) {
    plain += '.';
    plain += digits.substr(static_cast<std::size_t>(intDigits));
  }
  return PlainNumberText(plain);
}

std::optional<int> AreaFieldInt(const std::string& text, std::int64_t min, std::int64_t max) {
  const std::optional<std::string> plain = PlainNumberText(text);
  // Decimal zeros are already gone, so "3.00" passes as 3 while "3.5" is refused.
  if (!plain || plain->find('.') != std::string::npos) return std::nullopt;
  std::int64_t v = 0;
  const char* end = plain->data() + plain->size();
  const auto [p, ec] = std::from_chars(plain->data(), end, v);
  // from_chars reports a value too big for 64 bits instead of wrapping. The range is tested before
  // the cast, so min and max must themselves fit an int.
  if (ec != std::errc() || p != end || v < min || v > max) return std::nullopt;
  return static_cast<int>(v);
}

