// Edge cases of the component's windows and messages met by ordinary work folders.
#include "ArchiveBuilder.h"
#include "support/TestSupport.h"
#include "container/Archiver.h"
#include "platform/MessageService.h"

#include <gtest/gtest.h>

using namespace archivetest;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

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
  {
    TArchiver a;
    a.SetFileName(t / "a.vlq");
    a.Open();
    ASSERT_TRUE(a.AddDirectory(t / "w"));
    a.Close();
  }
  std::string s = ReadFile(t / "a.vlq");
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
  EXPECT_EQ(shown, (std::vector<std::string>{"Adding " + name + " (1,234)", "Extracting " + name + " (1234)"}));
}
