/*
 * Exercises reading, editing and saving ini text, partly in memory under a path that is not there
 * and partly in a temporary folder. SetText loads a text, the Read calls look names up without
 * regard to case, and the Write calls change what Text returns until UpdateFile puts it on disk.
 * Several tests load the result into a second object, which shows that the text alone carries the
 * values.
 */
#include "platform/IniFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using testsupport::SJ;

TEST(IniFile, ReadsSectionsAndKeysIgnoringCase) {
  vela::TIniFile ini("/nonexistent/x.ini");
  // Line ends are mixed on purpose, CRLF first and then bare LF. The blanks around "=" and the
  // pair of quotes must not reach the values.
  ini.SetText("; comment\r\n[History]\r\nCount = 2\r\nH0=C:\\a.vdr\r\nh1=\"quoted\"\r\n\r\n[Other]\nx=1\n");
  EXPECT_TRUE(ini.SectionExists("HISTORY"));
  EXPECT_EQ(ini.ReadInteger("history", "count", -1), 2);
  EXPECT_EQ(ini.ReadString("HISTORY", "h0"), "C:\\a.vdr");
  EXPECT_EQ(ini.ReadString("HISTORY", "H1"), "quoted");
  EXPECT_EQ(ini.ReadString("HISTORY", "H2", "def"), "def");
  EXPECT_EQ(ini.ReadInteger("Other", "x", 0), 1);
  EXPECT_FALSE(ini.ValueExists("Other", "y"));
}

TEST(IniFile, IntegersMustBeWholeDecimalTexts) {
  vela::TIniFile ini("/nonexistent/x.ini");
  // "12x" gives the default 7 rather than 12, and an empty value does the same although its key
  // exists.
  ini.SetText("[s]\na=12x\nb=\nc=-3\nd=+4\n");
  EXPECT_EQ(ini.ReadInteger("s", "a", 7), 7);
  EXPECT_EQ(ini.ReadInteger("s", "b", 7), 7);
  EXPECT_EQ(ini.ReadInteger("s", "c", 7), -3);
  EXPECT_EQ(ini.ReadInteger("s", "d", 7), 4);
}

TEST(IniFile, WritesKeepOtherLinesAndRoundTrip) {
  testsupport::TempDir dir;
  const auto path = dir / "VELA.INI";
  testsupport::WriteFile(path, "; keep me\r\n[Main]\r\nFolder=" + SJ("データ") + "\r\n\r\n[history]\r\nH0=old\r\n");
  vela::TIniFile ini(path);
  ASSERT_TRUE(ini.WriteInteger("HISTORY", "Count", 1));
  ASSERT_TRUE(ini.WriteString("HISTORY", "h0", SJ("見積.vdr")));
  ASSERT_TRUE(ini.WriteString("New", "k", "v"));
  ASSERT_TRUE(ini.UpdateFile());
  // An existing key keeps its place and its spelling, so H0 stays upper case though written as h0.
  // A new key follows the last entry of its section, and a new section goes to the end.
  EXPECT_EQ(testsupport::ReadFile(path), "; keep me\r\n[Main]\r\nFolder=" + SJ("データ") +
                                             "\r\n\r\n[history]\r\nH0=" + SJ("見積.vdr") +
                                             "\r\nCount=1\r\n[New]\r\nk=v\r\n");
  vela::TIniFile again(path);
  EXPECT_EQ(again.ReadString("Main", "Folder"), SJ("データ"));
  EXPECT_EQ(again.ReadString("HISTORY", "H0"), SJ("見積.vdr"));
}

TEST(IniFile, DeleteAndEraseAndMissingFile) {
  testsupport::TempDir dir;
  vela::TIniFile ini(dir / "none.ini");
  EXPECT_FALSE(ini.Exists());
  // A file that is not there reads as empty text, and the object can still be filled and edited.
  EXPECT_TRUE(ini.Text().empty());
  ini.SetText("[a]\nx=1\ny=2\n[b]\nz=3\n");
  ini.DeleteKey("A", "X");
  ini.EraseSection("B");
  EXPECT_EQ(ini.ReadSection("a"), std::vector<std::string>{"y"});
  EXPECT_FALSE(ini.SectionExists("b"));
}

TEST(IniFile, RefusesWhatTheSyntaxCannotHoldAndKeepsValuesExact) {
  vela::TIniFile ini("/nonexistent/x.ini");
  // The refused cases would read back as something else: a line feed in the value would start a
  // separate H9 entry, "=" would end the key early, "]" the section name, and a leading ";" would
  // make a comment.
  struct Case {
    const char* section;
    const char* key;
    const char* value;
    bool ok;
  } cases[] = {
      {"s", "k", "a\nH9=evil", false}, {"s", "k=x", "v", false}, {"s]", "k", "v", false},
      {"s", ";k", "v", false},         {"s", "", "v", false},    {"s", "k", "'q'", true},
      {"s", "k2", " padded ", true},   {"s", "k3", "\"", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ini.WriteString(c.section, c.key, c.value), c.ok) << c.key << " " << c.value;
    if (c.ok) {
      EXPECT_EQ(ini.ReadString(c.section, c.key), c.value);
    }
  }
  vela::TIniFile again("/nonexistent/x.ini");
  again.SetText(ini.Text());
  EXPECT_EQ(again.ReadString("s", "k"), "'q'");
  EXPECT_EQ(again.ReadString("s", "k2"), " padded ");
  EXPECT_EQ(again.ReadString("s", "k3"), "\"");
  EXPECT_FALSE(again.ValueExists("s", "H9"));
}

TEST(IniFile, AValueEndingInACarriageReturnReadsBackAsRead) {
  vela::TIniFile ini("/nonexistent/x.ini");
  ini.SetText("[s]\nk=\"a\rb\r\"\n");
  // The last carriage return stands inside the quotes, so it belongs to the value and not to the
  // line end.
  EXPECT_EQ(ini.ReadString("s", "k"), "a\rb\r");
  vela::TIniFile again("/nonexistent/x.ini");
  again.SetText(ini.Text());
  EXPECT_EQ(again.ReadString("s", "k"), "a\rb\r");
}
