// Extracting a document file into its work folder with no window: the folder holds the archive
// alone afterwards, the tables of an archive saved sound come known sound, and a file that is
// no archive fails with a log line.
#include "document/DocumentExtract.h"

#include "DocumentFixtures.h"
#include "document/DocumentPack.h"
#include "foundation/WorkFolderNames.h"
#include "platform/MessageService.h"
#include "platform/Table.h"
#include "platform/TableCheck.h"
#include "support/TableDamage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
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

// The tables of an archive saved with every table sound are known sound when that very file is
// opened; any other file has its tables checked.
TEST(DocumentExtract, TablesOfAnArchiveSavedSoundAreNotCheckedAgainUntilItChanges) {
  TempDir dir;
  const fs::path work = docmodel::SampleFolder(dir.Path());
  const fs::path file = dir / "SAMPLE.vlq";
  ASSERT_TRUE(SaveWorkFolder(work, file));
  int opens = 0;
  auto knownAfterOpen = [&] {
    const fs::path folder = dir / ("SAMPLE" + std::to_string(++opens) + ".VDR");
    EXPECT_TRUE(ExtractDocumentFile(file, folder, nullptr));
    int known = 0;
    for (const char* table : {kAreaFiles[arMit].Table, kAreaFiles[arTan].Table, kAreaFiles[arSyn].Table, kAttribTableFile})
      known += vela::IsKnownSoundTable(folder / table);
    return std::pair{known, folder};
  };
  EXPECT_EQ(knownAfterOpen().first, 4);
  EXPECT_EQ(knownAfterOpen().first, 4);
  // The same bytes written again are another file as far as anybody can tell.
  WriteFile(file, ReadFile(file));
  EXPECT_EQ(knownAfterOpen().first, 0);

  // A damaged table is never archived: the file stays as it was, its tables still checked.
  const std::string before = ReadFile(file);
  testsupport::DamageRecordsRoot(work / kAreaFiles[arMit].Table);
  vela::ScriptedMessages msgs;
  CapturedLog log;
  EXPECT_FALSE(SaveWorkFolder(work, file));
  EXPECT_TRUE(log.Has("vela.document", QtWarningMsg, "fails the damage check"));
  EXPECT_TRUE(ReadFile(file) == before);
  EXPECT_EQ(knownAfterOpen().first, 0);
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
