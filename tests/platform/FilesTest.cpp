#include "platform/Files.h"
#include "platform/MessageService.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace vela;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(Files, NativePathFindsPartsIgnoringCase) {
  TempDir root;
  fs::create_directory(root / "MASTER");
  WriteFile(root / "MASTER" / "SYSENV.VQV", "x");
  EXPECT_EQ(NativePath(root.Path(), "MASTER\\SYSENV.VQV"), root / "MASTER" / "SYSENV.VQV");
  EXPECT_EQ(NativePath(root.Path(), "master\\sysenv.vqv"), root / "MASTER" / "SYSENV.VQV");
  // A part that does not exist yet is used as written.
  EXPECT_EQ(NativePath(root.Path(), "Master\\NEW.TXT"), root / "MASTER" / "NEW.TXT");
  EXPECT_EQ(FindIgnoringCase(root.Path(), "nothing"), std::nullopt);
}

TEST(Files, ClearAndRemoveFolder) {
  TempDir root;
  fs::path a = root / "a";
  fs::create_directories(a / "sub");
  WriteFile(a / "f1", "1");
  WriteFile(a / "sub" / "f2", "2");
  EXPECT_FALSE(RemoveFolderIfEmpty(a));  // a sub-folder keeps it in place
  EXPECT_FALSE(fs::exists(a / "f1"));
  EXPECT_TRUE(fs::exists(a / "sub" / "f2"));
  fs::remove_all(a / "sub");
  EXPECT_TRUE(RemoveFolderIfEmpty(a));
}

TEST(Files, AtomicReplaceKeepsTheOldFileOnFailure) {
  TempDir root;
  fs::path f = root / "SIDE.VQV";
  ASSERT_TRUE(AtomicReplace(f, "old"));
  EXPECT_EQ(ReadFile(f), "old");
  ASSERT_TRUE(AtomicReplace(f, "new content"));
  EXPECT_EQ(ReadFile(f), "new content");

  std::string err;
  EXPECT_FALSE(AtomicReplaceWith(f, [](std::string& out) {
    out = "half";
    throw std::runtime_error("disk full");
  }, &err));
  EXPECT_EQ(err, "disk full");
  EXPECT_EQ(ReadFile(f), "new content");

  // The rename fails over a folder: nothing changes and no temporary file is left.
  fs::create_directory(root / "DIR");
  WriteFile(root / "DIR" / "keep", "k");
  EXPECT_FALSE(AtomicReplace(root / "DIR", "x", &err));
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(AtomicReplace(root / "missing" / "x", "x"));
  int files = 0;
  for (auto& e : fs::directory_iterator(root.Path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST(MessageService, ScriptedAnswersAndRecordsEveryMessage) {
  ScriptedMessages msgs;
  msgs.Answer(mrNo);
  EXPECT_EQ(RunMessage({"first", mtConfirmation, mbYes | mbNo | mbCancel, "", 0, {}}), mrNo);
  // An empty script takes the first button of the set.
  EXPECT_EQ(RunMessage({"second", mtWarning, mbYes | mbNo, "", 0, {}}), mrYes);
  EXPECT_EQ(RunMessage({"third", mtError, mbOK, "", 0, {}}), mrOk);
  ASSERT_EQ(msgs.Shown().size(), 3u);
  EXPECT_EQ(msgs.Shown()[0].buttons, unsigned(mbYes | mbNo | mbCancel));
  EXPECT_EQ(msgs.Texts()[2], "third");
  EXPECT_EQ(FirstButtonResult(mbCancel | mbOK), mrOk);
}
