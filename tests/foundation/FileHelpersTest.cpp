/*
 * Exercises the file, folder and message dialog helpers against real temporary folders and
 * scripted dialog answers. The folder test builds one tree and runs ClearFolder and then
 * RemoveFolder on it, so its steps depend on their order. The dialog test queues an answer, makes
 * the call, and then reads back what was shown.
 */
#include "foundation/FileHelpers.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace vela;
using testsupport::SJ;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(FileHelpers, CanOpenFile) {
  TempDir dir;
  // A path with no file also gives true, so the result does not tell whether the file exists.
  EXPECT_TRUE(CanOpenFile(dir / "missing.vqv"));
  WriteFile(dir / "there.vqv", "x");
  EXPECT_TRUE(CanOpenFile(dir / "there.vqv"));
}

TEST(FileHelpers, ClearFolderKeepsSubFoldersAndRemoveFolderLeavesAFolderThatHasThem) {
  TempDir dir;
  const auto work = dir / "WORK.VDR";
  std::filesystem::create_directories(work / "SUB");
  WriteFile(work / "A.DB", "a");
  WriteFile(work / "SUB" / "B.DB", "b");
  ClearFolder(work);
  EXPECT_FALSE(std::filesystem::exists(work / "A.DB"));
  EXPECT_TRUE(std::filesystem::exists(work / "SUB" / "B.DB"));
  // SUB is still there, so the folder and B.DB must survive this call. Once SUB is gone, the later
  // call deletes C.DB together with the folder.
  RemoveFolder(work);
  EXPECT_TRUE(std::filesystem::exists(work / "SUB" / "B.DB"));
  std::filesystem::remove_all(work / "SUB");
  WriteFile(work / "C.DB", "c");
  RemoveFolder(work);
  EXPECT_FALSE(std::filesystem::exists(work));
}

TEST(FileHelpers, ShowMessageDialogPassesTypeButtonsAndGivesTheButtonCode) {
  struct Case {
    int type;
    unsigned buttons;
    int answer;
    int expected;
  };
  const Case cases[] = {
      {0, mbOK, mrOk, 1},
      {3, mbYes | mbNo, mrYes, 6},
      {3, mbYes | mbNo | mbCancel, mrNo, 7},
      {3, mbYes | mbNo | mbCancel, mrCancel, 2},
      {1, mbOK, mrOk, 1},
  };
  for (const Case& c : cases) {
    ScriptedMessages messages;
    messages.Answer(c.answer);
    EXPECT_EQ(ShowMessageDialog(SJ("データファイルに異常があります。"), c.type, c.buttons), c.expected);
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].type, c.type);
    EXPECT_EQ(messages.Shown()[0].buttons, c.buttons);
    EXPECT_EQ(messages.Shown()[0].helpContext, 0);
    EXPECT_EQ(messages.Texts()[0], "データファイルに異常があります。");
  }
}
