// The decoding of a text file into Shift-JIS lines.
#include "data/AreaText.h"

#include "platform/Files.h"
#include "platform/Sjis.h"

#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Decoding

namespace {

// Strict UTF-8 (no overlong forms, no surrogates); multiByte tells whether any character took
// more than one byte.
bool IsUtf8(std::string_view s, bool& multiByte) {
  multiByte = false;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int n = 0;
    std::uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + static_cast<std::size_t>(n) >= s.size()) return false;
    for (int k = 1; k <= n; ++k) {
      const unsigned char t = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    multiByte = true;
    i += static_cast<std::size_t>(n) + 1;
  }
  return true;
}

// Single bytes, half-width katakana and lead-trail pairs; then the converter, which also
// refuses codes that are not assigned.
bool IsCp932(std::string_view s) {
  bool wide = false;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) {
      wide = wide || c >= 0x80;
      ++i;
      continue;
    }
    if (!vela::IsSjisLeadByte(c) || i + 1 >= s.size() || !vela::IsSjisTrailByte(static_cast<unsigned char>(s[i + 1])))
      return false;
    wide = true;
    i += 2;
  }
  return !wide || vela::SjisToUtf8Checked(s).has_value();
}

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

TAreaTextSource DecodeAreaText(std::string_view bytes) {
  TAreaTextSource src;
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (bytes.substr(0, 3) == kBom) {
    src.Utf8 = true;
    bytes.remove_prefix(3);
  } else {
    bool multiByte = false;
    src.Utf8 = IsUtf8(bytes, multiByte) && multiByte;
  }
  int number = 0;
  while (!bytes.empty()) {
    const std::size_t nl = bytes.find('\n');
    std::string_view line = bytes.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    TAreaTextLine out;
    out.Number = ++number;
    if (IsAscii(line)) {
      out.Text = std::string(line);
    } else if (src.Utf8) {
      if (std::optional<std::string> sjis = vela::Utf8ToSjisChecked(line)) {
        out.Text = std::move(*sjis);
      } else {
        out.Text = vela::SjisFromUtf8(line);
        out.Unconvertible = true;
      }
    } else {
      out.Text = std::string(line);
      out.Unconvertible = !IsCp932(line);
    }
    if (out.Unconvertible) ++src.UnconvertibleLines;
    src.Lines.push_back(std::move(out));
    if (nl == std::string_view::npos) break;
    bytes.remove_prefix(nl + 1);
  }
  return src;
}

std::optional<TAreaTextSource> ReadAreaTextFile(const std::filesystem::path& path) {
  const std::optional<std::string> bytes = vela::ReadWholeFile(path);
  if (!bytes) return std::nullopt;
  return DecodeAreaText(*bytes);
}
