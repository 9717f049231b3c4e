// Extracting a document file into its work folder with no window: the folder holds the archive
// alone afterwards, and a file that is no archive fails with a log line.
#include "document/DocumentExtract.h"

#include "DocumentFixtures.h"
#include "document/DocumentPack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using testsupport::CapturedLog;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

namespace fs = std::filesystem;

TEST(DocumentExtract, AnExistingFolderHoldsTheArchiveAloneAfterwards) {
  TempDir dir;
  const fs::path work = docmodel::SampleFolder(dir.Path());
  const fs::path file = dir / "SAMPLE.vlq";
  ASSERT_TRUE(SaveWorkFolder(work, file));
  const fs::path folder = dir / "SAMPLE1.VDR";
  fs::create_directories(folder);
  WriteFile(folder / "OLD.TXT", "left by an earlier opening");
  WriteFile(folder / kInfoFile, "stale");

  std::vector<int> shown;
  ASSERT_TRUE(ExtractDocumentFile(file, folder, [&](int percent) { shown.push_back(percent); }));
  EXPECT_FALSE(fs::exists(folder / "OLD.TXT"));
  EXPECT_EQ(ReadFile(folder / kInfoFile), ReadFile(work / kInfoFile));
  EXPECT_TRUE(fs::exists(folder / "MITDATA.DB"));
  EXPECT_FALSE(shown.empty());
  EXPECT_TRUE(std::adjacent_find(shown.begin(), shown.end()) == shown.end()) << "each percent once";
}

TEST(DocumentExtract, AFileThatIsNoArchiveFailsAndIsLogged) {
  TempDir dir;
  const fs::path file = dir / "DAMAGED.vlq";
  WriteFile(file, std::string(4096, 'x'));
  CapturedLog log;
  EXPECT_FALSE(ExtractDocumentFile(file, dir / "DAMAGED1.VDR", nullptr));
  EXPECT_TRUE(log.Has("vela.document", QtWarningMsg, "document not extracted"));
}

}  // namespace
