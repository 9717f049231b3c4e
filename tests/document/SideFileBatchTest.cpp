// Side files written together: a failure part way puts back what was written before it.
#include "document/SideFileBatch.h"

#include "platform/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace testsupport;
using vela::TFileStep;
namespace fs = std::filesystem;

TEST(SideFileBatch, AFailedFileBringsBackTheOnesWrittenBeforeIt) {
  TempDir dir;
  WriteFile(dir / "A.VQV", "old a");
  WriteFile(dir / "C.VQV", "same");
  TSideFileBatch batch;
  ASSERT_TRUE(batch.Stage(dir / "A.VQV", "new a"));
  ASSERT_TRUE(batch.Stage(dir / "B.VQV", "new b"));  // did not exist
  ASSERT_TRUE(batch.Stage(dir / "C.VQV", "same"));   // unchanged: not rewritten
  ASSERT_TRUE(batch.Stage(dir / "D.VQV", "new d"));
  std::vector<std::string> renamed;
  vela::TFileFaultHook old = vela::SetFileFaultHook([&](TFileStep s, const fs::path& p) {
    if (s == TFileStep::Rename) renamed.push_back(p.filename().string());
    return s == TFileStep::Rename && p.filename() == "D.VQV" ? ENOSPC : 0;
  });
  std::string why;
  EXPECT_FALSE(batch.Commit(&why));
  vela::SetFileFaultHook(std::move(old));
  EXPECT_FALSE(why.empty());
  // A and B went down, D failed, then A came back.
  EXPECT_EQ(renamed, (std::vector<std::string>{"A.VQV", "B.VQV", "D.VQV", "A.VQV"}));
  EXPECT_EQ(ReadFile(dir / "A.VQV"), "old a");
  EXPECT_FALSE(fs::exists(dir / "B.VQV"));
  EXPECT_EQ(ReadFile(dir / "C.VQV"), "same");
  EXPECT_FALSE(fs::exists(dir / "D.VQV"));

  // Written whole, then given up by the caller: Restore puts everything back.
  ASSERT_TRUE(batch.Commit(&why)) << why;
  EXPECT_EQ(ReadFile(dir / "D.VQV"), "new d");
  EXPECT_TRUE(batch.Restore(&why)) << why;
  EXPECT_EQ(ReadFile(dir / "A.VQV"), "old a");
  EXPECT_FALSE(fs::exists(dir / "B.VQV"));
  EXPECT_FALSE(fs::exists(dir / "D.VQV"));
}
