// The list of archives saved with their tables checked: the latest saves of each file are
// known, an older or changed file is not, and a damaged list only forgets.
#include "document/CheckedArchives.h"

#include "foundation/WorkFolderNames.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

namespace fs = std::filesystem;

TEST(CheckedArchives, TheListKeepsTheLatestSavesAndForgetsTheRest) {
  TempDir dir;
  auto file = [&](int i) { return dir / ("D" + std::to_string(i) + ".VLQ"); };
  // Saves until the list is written anew, and a hundred more.
  int kFiles = 0;
  for (std::uintmax_t longest = 0, size = 0; kFiles < 5000 && (size >= longest || kFiles < 100); ++kFiles) {
    longest = std::max(longest, size);
    WriteFile(file(kFiles), "archive " + std::to_string(kFiles));
    NoteCheckedArchive(dir.Path(), file(kFiles));
    size = fs::file_size(dir / kCheckedArchivesFile);
  }
  ASSERT_LT(kFiles, 5000) << "never written anew";
  for (const int end = kFiles + 100; kFiles < end; ++kFiles) {
    WriteFile(file(kFiles), "archive " + std::to_string(kFiles));
    NoteCheckedArchive(dir.Path(), file(kFiles));
  }
  EXPECT_TRUE(IsCheckedArchive(dir.Path(), file(kFiles - 1)));
  EXPECT_TRUE(IsCheckedArchive(dir.Path(), file(kFiles - 64)));
  EXPECT_FALSE(IsCheckedArchive(dir.Path(), file(0))) << "the oldest went";

  // Saved again: only the file as it stands now is known.
  const fs::path last = file(kFiles - 1);
  const fs::path moved = dir / "MOVED.VLQ";
  fs::rename(last, moved);
  WriteFile(last, "another archive under the name");
  EXPECT_FALSE(IsCheckedArchive(dir.Path(), last));
  EXPECT_FALSE(IsCheckedArchive(dir.Path(), moved)) << "known by its path as well";
  NoteCheckedArchive(dir.Path(), last);
  EXPECT_TRUE(IsCheckedArchive(dir.Path(), last));

  WriteFile(dir / kCheckedArchivesFile, std::string("\x01\x02 no record\n\tno identity\n", 27));
  EXPECT_FALSE(IsCheckedArchive(dir.Path(), last));
  NoteCheckedArchive(dir.Path(), last);
  EXPECT_TRUE(IsCheckedArchive(dir.Path(), last));
  EXPECT_NE(ReadFile(dir / kCheckedArchivesFile).find('\t'), std::string::npos);
}

}  // namespace
