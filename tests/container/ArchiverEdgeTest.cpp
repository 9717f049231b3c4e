// Edge cases of the component's windows and messages met by ordinary work folders.
#include "ArchiveBuilder.h"
#include "support/TestSupport.h"
#include "container/Archiver.h"
#include "platform/MessageService.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace archivetest;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

// Fifty characters is the limit that still fits. One more and the result is cut to the first 47
// plus three dots, which makes 50 again.
TEST(ArchMessages, NameOfFiftyCharactersWithoutFolderStaysWhole) {
  const std::string name(50, 'a');
  EXPECT_EQ(ShortenFileName(name), name);
  EXPECT_EQ(ShortenFileName(std::string(51, 'a')), std::string(47, 'a') + "...");
}

TEST(Archiver, ErrorQuestionShowsAFileNameOfFiftyCharacters) {
  const std::string name = std::string(47, 'L') + ".DB";  // 50 characters, no folder
  TempDir t;
  fs::create_directory(t / "w");
  WriteFile(t / "w" / name, std::string(5000, 'a'));
  ASSERT_TRUE(Pack(t / "w", t / "a.vlq"));
  std::string s = ReadFile(t / "a.vlq");
  // The header takes 273 bytes, then come 4 for the name length, 50 for the name and 41 fixed
  // bytes, so the block starts at 368. Its length and check value fill 8 bytes, so 378 is the
  // third data byte, and flipping one bit there breaks the check while the entry stays readable.
  s[273 + 4 + name.size() + 41 + 10] ^= 0x40;  // inside the file's block
  WriteFile(t / "a.vlq", s);

  vela::ScriptedMessages msgs;
  msgs.Answer(vela::mrYes);
  TempDir out;
  TArchiver a;
  a.SetFileName(t / "a.vlq");
  a.SetExtractPath(out.Path());
  a.Open();
  EXPECT_NO_THROW(a.ExtractAll());
  a.Close();
  ASSERT_EQ(msgs.Shown().size(), 1u);
  EXPECT_NE(msgs.Shown()[0].text.find("File :\n" + name + "\n5,000 bytes  "), std::string::npos);
}

TEST(Archiver, ProgressTextsKeepNamesThatHoldPercentSigns) {
  const std::string name = "100%done%s.DB";
  TempDir t;
  fs::create_directory(t / "w");
  WriteFile(t / "w" / name, std::string(1234, 'a'));
  // Declared outside both scopes so that it collects the texts of the packing run and then of the
  // extraction.
  std::vector<std::string> shown;
  {
    TArchiver a;
    a.SetFileName(t / "a.vlq");
    a.OnDisplayMessage = [&](TArchiverRoot*, const std::string& m) { shown.push_back(m); };
    a.Open();
    ASSERT_TRUE(a.AddDirectory(t / "w"));
    a.Close();
  }
  TempDir out;
  {
    TArchiver a;
    a.SetFileName(t / "a.vlq");
    a.SetExtractPath(out.Path());
    a.OnDisplayMessage = [&](TArchiverRoot*, const std::string& m) { shown.push_back(m); };
    a.Open();
    a.ExtractAll();
    a.Close();
  }
  // The name must not be taken for a format string: "%d" or "%s" in it would swallow the size
  // argument. The size has a thousands separator when adding but none when extracting.
  EXPECT_EQ(shown, (std::vector<std::string>{"Adding " + name + " (1,234)", "Extracting " + name + " (1234)"}));
}

namespace {

// Totals are stored as 10-byte x87 extended values. The wider long double starts at zero, so the
// bytes beyond the ten copied are defined; this needs a platform whose long double has that
// format.
long double ExtAt(const std::string& s, std::size_t at) {
  long double v = 0;
  std::memcpy(&v, s.data() + at, 10);
  return v;
}

}  // namespace

TEST(ArchiveFormat, HeaderTotalsAndSegmentCountsDescribeEveryEntry) {
  TempDir t;
  fs::create_directories(t / "w" / "Empty");
  WriteFile(t / "w" / "A.DB", std::string(100000, 'a'));
  WriteFile(t / "w" / "B.DB", "0123456789");
  ASSERT_TRUE(Pack(t / "w", t / "a.vlq"));
  const std::string s = ReadFile(t / "a.vlq");
  // Walk the entries: sizes and stored sizes of the file entries.
  std::size_t pos = 273;
  long double size = 0, stored = 0;
  unsigned entries = 0;
  while (pos < s.size()) {
    const std::uint32_t n = U32At(s, pos);
    const std::size_t tail = pos + 4 + n;
    EXPECT_EQ(U32At(s, tail + 16), pos);  // EntryOffset
    size += U32At(s, tail + 25);
    stored += U32At(s, tail + 29);
    // The last four of the 41 fixed bytes give the length of the data behind them, so this lands
    // on the next entry's name length.
    pos = tail + 41 + U32At(s, tail + 37);
    ++entries;
  }
  EXPECT_EQ(entries, 3u);
  EXPECT_EQ(U32At(s, 25), 3u);  // EntryCount
  EXPECT_EQ(U32At(s, 49), 3u);  // SegmentEntryCount
  EXPECT_EQ(ExtAt(s, 29), 100010.0L);
  EXPECT_EQ(ExtAt(s, 29), size);
  EXPECT_EQ(ExtAt(s, 39), stored);
  EXPECT_EQ(ExtAt(s, 53), size);    // SegmentSize
  EXPECT_EQ(ExtAt(s, 63), stored);  // SegmentStored
  EXPECT_LT(stored, 100010.0L);     // compressed
}

TEST(ArchiveFormat, FileDatesInWindowsUseTheShortDateAndLongTimeForms) {
  // Long time "h:mm:ss": no leading zero on the hour.
  EXPECT_EQ(DateTimeText(43957.0 + (9 * 3600 + 5 * 60 + 4) / 86400.0), "2020/05/06 9:05:04");
  EXPECT_EQ(DateTimeText(43957.0 + (23 * 3600 + 59 * 60 + 58) / 86400.0), "2020/05/06 23:59:58");
  // A whole number of days is midnight, and the time is still written out.
  EXPECT_EQ(DateTimeText(43957.0), "2020/05/06 0:00:00");
}

TEST(Archiver, DestructionClosesWithoutAfterCloseOrClearFileList) {
  TempDir t;
  std::vector<std::string> events;
  {
    TArchiver a;
    a.SetFileName(t / "a.vlq");
    a.OnBeforeClose = [&](TArchiverRoot*) { events.push_back("before"); };
    a.OnAfterClose = [&](TArchiverRoot*) { events.push_back("after"); };
    a.OnClearFileList = [&](TArchiverRoot*) { events.push_back("clear"); };
    a.Open();
    a.Close();
    EXPECT_EQ(events, (std::vector<std::string>{"before", "clear", "after"}));
    // Forgets the events of the regular close, so the final check sees just those of the
    // destructor.
    events.clear();
    a.Open();
  }  // destroyed while open
  EXPECT_EQ(events, std::vector<std::string>{"before"});
  EXPECT_TRUE(fs::exists(t / "a.vlq"));
}
