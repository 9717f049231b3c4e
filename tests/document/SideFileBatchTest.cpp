// Side files written together: the new contents go beside the files first and reach their place
// only when installed; a failure on the way leaves every file in place as it was.
#include "document/SideFileBatch.h"

#include "platform/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace testsupport;
using vela::TFileStep;
namespace fs = std::filesystem;

TEST(SideFileBatch, NewContentsWaitBesideTheFilesUntilInstalled) {
  TempDir dir;
  WriteFile(dir / "A.VQV", "old a");
  WriteFile(dir / "C.VQV", "same");
  TSideFileBatch batch;
  batch.Stage(dir / "A.VQV", "new a");
  batch.Stage(dir / "B.VQV", "new b");  // did not exist
  batch.Stage(dir / "C.VQV", "same");   // unchanged: not written
  batch.Stage(dir / "D.VQV", "new d");
  // D cannot be written beside: what was written beside goes again.
  vela::TFileFaultHook old = vela::SetFileFaultHook([](TFileStep s, const fs::path& p) {
    return s == TFileStep::Rename && p.filename() == "D.VQV.NEW" ? ENOSPC : 0;
  });
  std::string why;
  EXPECT_FALSE(batch.Prepare(&why));
  vela::SetFileFaultHook(std::move(old));
  EXPECT_FALSE(why.empty());
  EXPECT_TRUE(batch.Prepared().empty());
  for (const char* name : {"A.VQV.NEW", "B.VQV.NEW", "D.VQV.NEW"}) EXPECT_FALSE(fs::exists(dir / name)) << name;

  ASSERT_TRUE(batch.Prepare(&why)) << why;
  EXPECT_EQ(batch.Prepared(), (std::vector<fs::path>{dir / "A.VQV", dir / "B.VQV", dir / "D.VQV"}));
  EXPECT_EQ(ReadFile(dir / "A.VQV"), "old a");
  EXPECT_FALSE(fs::exists(dir / "B.VQV"));
  EXPECT_EQ(ReadFile(dir / "A.VQV.NEW"), "new a");

  // B does not reach its place: it stays beside, the others are in place.
  old = vela::SetFileFaultHook([](TFileStep s, const fs::path& p) {
    return s == TFileStep::Rename && p.filename() == "B.VQV" ? EIO : 0;
  });
  EXPECT_FALSE(batch.Install(&why));
  vela::SetFileFaultHook(std::move(old));
  EXPECT_EQ(ReadFile(dir / "A.VQV"), "new a");
  EXPECT_EQ(ReadFile(dir / "D.VQV"), "new d");
  EXPECT_EQ(ReadFile(dir / "B.VQV.NEW"), "new b");
  EXPECT_EQ(batch.Prepared(), std::vector<fs::path>{dir / "B.VQV"});
  ASSERT_TRUE(batch.Install(&why)) << why;
  EXPECT_EQ(ReadFile(dir / "B.VQV"), "new b");
  EXPECT_EQ(ReadFile(dir / "C.VQV"), "same");
  for (const char* name : {"A.VQV.NEW", "B.VQV.NEW", "D.VQV.NEW"}) EXPECT_FALSE(fs::exists(dir / name)) << name;
}
