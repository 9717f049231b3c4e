// The decoding of a text file into Shift-JIS lines.
#include "data/AreaText.h"

#include "platform/Files.h"
#include "platform/Sjis.h"

#include <array>
#include <cstdint>
#include <vector>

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

// Which codes the converter takes, asked once for each single byte and each lead-trail pair:
// a line is then checked by looking its characters up, not by converting it. The converter
// reads one character at a time, so the line converts exactly when each of them does.
struct TCp932Codes {
  std::array<bool, 256> Single{};
  std::vector<bool> Pair = std::vector<bool>(1 << 16);
  bool AsciiTaken = true;  // every byte below 0x80 converts
};

const TCp932Codes& Cp932Codes() {
  static const TCp932Codes codes = [] {
    TCp932Codes c;
    for (int b = 0; b < 256; ++b) {
      const char one = static_cast<char>(b);
      c.Single[static_cast<std::size_t>(b)] = vela::SjisToUtf8Checked(std::string_view(&one, 1)).has_value();
      if (b < 0x80) c.AsciiTaken = c.AsciiTaken && c.Single[static_cast<std::size_t>(b)];
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!vela::IsSjisLeadByte(static_cast<unsigned char>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (!vela::IsSjisTrailByte(static_cast<unsigned char>(trail))) continue;
        const char two[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        c.Pair[static_cast<std::size_t>(lead << 8 | trail)] = vela::SjisToUtf8Checked(std::string_view(two, 2)).has_value();
      }
    }
    return c;
  }();
  return codes;
}

// Single bytes, half-width katakana and lead-trail pairs that the converter takes (it also
// refuses codes that are not assigned).
bool IsCp932(std::string_view s) {
  const TCp932Codes& codes = Cp932Codes();
  bool wide = false;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xA1 && c <= 0xDF) {
      if (!codes.Single[c]) return false;
      wide = true;
      ++i;
      continue;
    }
    if (!vela::IsSjisLeadByte(c) || i + 1 >= s.size() || !vela::IsSjisTrailByte(static_cast<unsigned char>(s[i + 1])))
      return false;
    if (!codes.Pair[static_cast<std::size_t>(c << 8 | static_cast<unsigned char>(s[i + 1]))]) return false;
    wide = true;
    i += 2;
  }
  // A line of ASCII alone is taken without the converter.
  return !wide || codes.AsciiTaken || vela::SjisToUtf8Checked(s).has_value();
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
    // A control character is no text either: the line is refused, not stored with it. A TAB may
    // separate the fields.
    if (!out.Unconvertible && HoldsControlChar(out.Text, true)) out.Unconvertible = true;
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
