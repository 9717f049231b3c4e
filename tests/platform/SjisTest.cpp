#include "platform/Sjis.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace vela;
using testsupport::SJ;

TEST(Sjis, WalksDoubleByteCharacters) {
  const std::string s = SJ("aア1漢");  // a, 83 41, 1, 8A BF
  EXPECT_EQ(s.size(), 6u);
  EXPECT_EQ(SjisCharCount(s), 4u);
  EXPECT_FALSE(IsSjisTrailAt(s, 1));
  EXPECT_TRUE(IsSjisTrailAt(s, 2));
  EXPECT_TRUE(IsSjisTrailAt(s, 5));
  EXPECT_EQ(SjisTruncate(s, 2), "a");  // never splits the character at 1..2
  EXPECT_EQ(SjisTruncate(s, 3), SJ("aア"));
  // A lead byte at the end, or before a byte that cannot trail, counts as one byte.
  EXPECT_EQ(SjisCharLen(std::string("a\x83"), 1), 1u);
  EXPECT_EQ(SjisCharLen(std::string("\x96\"x"), 0), 1u);
  EXPECT_EQ(SjisCharCount(std::string("\x96\"\x96\"")), 4u);
}

TEST(Sjis, ConvertsThroughCodePage932AndRefusesWhatItCannotHold) {
  // Windows characters such as the circled one are in code page 932.
  EXPECT_EQ(Utf8ToSjisChecked("①"), std::optional<std::string>("\x87\x40"));
  EXPECT_EQ(Utf8ToSjisChecked("標準"), std::optional<std::string>("\x95\x57\x8F\x80"));
  EXPECT_FALSE(Utf8ToSjisChecked("😀").has_value());
  EXPECT_FALSE(QStringToSjisChecked(QString::fromUtf8("a😀b")).has_value());
  EXPECT_EQ(SjisToQString("\x95\x57\x8F\x80"), QString::fromUtf8("標準"));
  // Bytes that are not valid code page 932 are refused by the checked form.
  EXPECT_FALSE(SjisToUtf8Checked("\x85\x40").has_value());
  EXPECT_EQ(SjisToUtf8("a\x85\x40"), "a\xEF\xBF\xBD" "@");
}

TEST(Sjis, TheNearestTextKeepsWhatTheCodePageHoldsAndDropsOnlyAccents) {
  const struct {
    const char* text;
    const char* nearest;
  } cases[] = {
      {"Café改装", "Cafe改装"},
      {"Ångström①", "Angstrom①"},  // what the code page holds stays as it is
      {"ﬁle", "file"},              // a ligature as its letters
      {"a😀b", "a?b"},               // nothing near: the code page's own replacement
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SjisToUtf8(NearestSjis(QString::fromUtf8(c.text))), c.nearest) << c.text;
}

TEST(Sjis, FullWidthNumberCharacters) {
  const std::string digits = SJ("０９－．，");
  EXPECT_EQ(FullWidthToAscii(0x82, 0x4F), '0');
  EXPECT_EQ(FullWidthToAscii(digits[2], digits[3]), '9');
  EXPECT_EQ(FullWidthToAscii(digits[4], digits[5]), '-');
  EXPECT_EQ(FullWidthToAscii(digits[6], digits[7]), '.');
  EXPECT_EQ(FullWidthToAscii(digits[8], digits[9]), ',');
  const std::string a = SJ("ａ");
  EXPECT_EQ(FullWidthToAscii(a[0], a[1]), 0);
}

TEST(Sjis, FoldsOnlySingleByteLetters) {
  // The trail byte of ア is 0x41 ('A') and must not be folded.
  const std::string s = SJ("Abアz");
  EXPECT_EQ(SjisLower(s), SJ("abアz"));
  EXPECT_EQ(SjisUpper(s), SJ("ABアZ"));
  EXPECT_TRUE(SjisSameText(SJ("sysenv.vqv"), SJ("SYSENV.VQV")));
  EXPECT_FALSE(SjisSameText(SJ("ア"), std::string("\x83\x61")));
}
