#pragma once
// Fields of comma- or tab-separated text that keep what the text says: a quoted field is known
// to be text, every field is bounded at the length a cell keeps, and number texts take a plain
// form that keeps every digit. The area text (data/AreaText.h) and the sheet's own text
// (sheet/SSheetText.cpp) read through these.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A field longer than a cell keeps is refused on every line.
constexpr std::size_t kAreaFieldLimit = 2047;

enum class TFieldRead { Ok, TooLong, OpenQuote };

struct TAreaField {
  std::string Text;     // quotes removed, blanks at the right end outside quotes removed
  bool Quoted = false;  // a quote character took part: the field is text, whatever it looks like
  TFieldRead Status = TFieldRead::Ok;
};

// Reads the field at pos (0-based) up to the next separator outside quotes and moves pos past
// that separator (to line.size() + 1 after the last field). Lead and trail bytes are never
// taken as separator or quote; a doubled quote inside quotes gives one.
TAreaField ReadAreaField(std::string_view line, char sep, char quote, std::size_t& pos);
inline bool AreaFieldsRemain(std::string_view line, std::size_t pos) { return pos <= line.size(); }

// Whether a line holds a control character (below 0x20, or DEL) that a field would carry into
// a cell: TAB counts only when it does not separate, and the codes up to 0x20 that end the line
// are left out (the last field drops them, as a DOS end-of-file mark).
bool HoldsControlChar(std::string_view line, bool tabSeparates);

// The exact plain form of an unquoted number text: "1,234" 1234, "50%" 0.5, full-width digits
// as ASCII, "$" and backslash before the number dropped, leading zeros and trailing decimal
// zeros dropped. The digits are kept as written, so long codes never turn into exponent form.
// nullopt when the text is no number for ParseNumberText (foundation/NumberText.h).
std::optional<std::string> PlainNumberText(std::string_view text);

// "1.5E-6" as "0.0000015": an exponent form in plain digits, exactly; nullopt for anything else
// or an exponent beyond 40.
std::optional<std::string> ExpandExponentText(std::string_view text);

// The level, shift and similar whole-number fields, range-checked before any arithmetic:
// nullopt unless the field is a whole number (after the plain form) within min..max.
std::optional<int> AreaFieldInt(const std::string& text, std::int64_t min, std::int64_t max);
