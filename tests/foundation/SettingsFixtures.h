#pragma once
// Byte fixtures shared by the tests of the settings components.
#include "foundation/RecordStream.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

namespace settingsfixtures {

// "09 00 00 00" -> the four bytes; spaces are ignored, 'text' in quotes is taken as it stands.
inline std::string Hex(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
    } else if (text[i] == '\'') {
      std::size_t end = text.find('\'', i + 1);
      out.append(text.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
      i += 2;
    }
  }
  return out;
}

inline std::string Rec(std::uint16_t tag, const std::string& payload) {
  TMemoryStream m;
  WriteRecordHeader(m, tag, static_cast<std::uint16_t>(payload.size()));
  m.WriteString(payload);
  return m.Data();
}

inline std::string U16(std::uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

inline std::string Str16(const std::string& s) { return U16(static_cast<std::uint16_t>(s.size())) + s; }

inline const std::string& Begin() {
  static const std::string s = Rec(9, "");
  return s;
}
inline const std::string& End() {
  static const std::string s = Rec(10, "");
  return s;
}

// What a component's writer gives (expected to succeed), and its reader's result on bytes.
template <typename Ctrl>
std::string WrittenBytes(Ctrl& c, bool (Ctrl::*write)(TStream&)) {
  TMemoryStream m;
  EXPECT_TRUE((c.*write)(m));
  return m.Data();
}

template <typename Ctrl>
bool ReadFromBytes(Ctrl& c, bool (Ctrl::*read)(TStream&), const std::string& bytes) {
  TMemoryStream m(bytes);
  return (c.*read)(m);
}

}  // namespace settingsfixtures
