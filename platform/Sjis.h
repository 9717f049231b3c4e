#pragma once
// Shift-JIS (code page 932) text as the files store it, and its meeting points with Qt.
#include <QString>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vela {

// Lead byte of a double-byte character in code page 932.
constexpr bool IsSjisLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Trail byte of a double-byte character in code page 932.
constexpr bool IsSjisTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// Bytes of the character starting at pos: 2 for a lead byte with a trail byte after it, else 1.
// A lead byte at the last position, or before a byte that cannot trail (a quote, a blank),
// counts as one byte, so such a byte is never swallowed.
inline std::size_t SjisCharLen(std::string_view s, std::size_t pos) {
  return (pos + 1 < s.size() && IsSjisLeadByte(static_cast<unsigned char>(s[pos])) &&
          IsSjisTrailByte(static_cast<unsigned char>(s[pos + 1])))
             ? 2
             : 1;
}

// True when the byte at pos is the trail byte of a double-byte character.
bool IsSjisTrailAt(std::string_view s, std::size_t pos);

// Number of characters (not bytes).
std::size_t SjisCharCount(std::string_view s);

// Cuts s to at most maxBytes without splitting a double-byte character.
std::string SjisTruncate(std::string_view s, std::size_t maxBytes);

// A control character: a code below 0x20, or DEL (0x7F). No byte of a double-byte character
// lies in that range, so Shift-JIS text is checked byte by byte.
constexpr bool IsControlChar(char16_t c) { return c < 0x20 || c == 0x7F; }
// The text without its control characters; cursor, when given, stays before the same character.
void DropControlChars(std::string& sjis);
void DropControlChars(QString& text, int* cursor = nullptr);

// Conversions through iconv "CP932". The *Checked forms refuse (nullopt) text that code
// page 932 cannot hold, or bytes that are not valid CP932; nothing is silently changed.
std::optional<std::string> Utf8ToSjisChecked(std::string_view utf8);
std::optional<std::string> SjisToUtf8Checked(std::string_view sjis);
std::optional<std::string> QStringToSjisChecked(const QString& s);
QString SjisToQString(std::string_view sjis);      // undecodable bytes become U+FFFD
std::string SjisFromUtf8(std::string_view utf8);   // for literals known to be representable
std::string SjisToUtf8(std::string_view sjis);     // undecodable bytes become U+FFFD
// The nearest text code page 932 holds: a character it cannot hold is written as its letters
// without their accents ("Café" gives "Cafe"), or as '?' when even those do not fit.
std::string NearestSjis(const QString& text);

// Text that is UTF-8, or code page 932 as an earlier writer stored it, as UTF-8: bytes that
// are no valid UTF-8 are read as code page 932.
std::string Utf8OrSjisToUtf8(std::string_view text);

// Full-width digits, minus, period and comma (0x824F-0x8258, 0x817C, 0x8144, 0x8143) as their
// ASCII form; 0 when the double-byte code is none of them.
char FullWidthToAscii(unsigned char lead, unsigned char trail);

// Case folding of single-byte letters only; trail bytes are never folded.
std::string SjisUpper(std::string_view s);
std::string SjisLower(std::string_view s);
bool SjisSameText(std::string_view a, std::string_view b);

}  // namespace vela
