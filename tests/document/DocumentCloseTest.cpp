// The work folder as a document without a window goes: removed under EXTRACT with its
// sub-folders, unless kept.
#include "document/Document.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace fs = std::filesystem;
using testsupport::TempDir;

TEST(DocumentClose, TheWorkFoldersUnderExtractGoUnlessKeptAndTheLockIsLetGo) {
  struct TCase {
    const char* What;
    bool UnderExtract, Kept, Removed;
  };
  const TCase cases[] = {
      {"a work folder under EXTRACT", true, false, true},
      {"a kept work folder", true, true, false},
      {"a folder outside EXTRACT", false, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir root;
    const fs::path extract = root / "EXTRACT";
    const fs::path base = c.UnderExtract ? extract : root / "elsewhere";
    const fs::path work = base / "A1.VDR", second = base / "A2.VDR";
    for (const fs::path& f : {work, second}) {
      fs::create_directories(f);
      std::ofstream(f / "VELAINFO.VLZ").put('x');
    }
    // What a document's "Sub\PIC.BMP" extracts to, and a link whose target is nobody's to remove.
    fs::create_directories(work / "Sub");
    std::ofstream(work / "Sub" / "PIC.BMP").put('x');
    const fs::path outside = root / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "KEEP.TXT").put('x');
    fs::create_directory_symlink(outside, work / "Sub" / "LINK");
    auto lock = std::make_unique<TWorkFolderLock>(work);
    ASSERT_TRUE(lock->Take());
    const TWorkFolderLock* held = lock.get();  // the document owns it until it goes
    {
      TDocument doc;
      doc.SetWorkFolder(work);
      doc.SetSecondWorkFolder(second);
      doc.AdoptWorkFolderLock(std::move(lock));
      if (c.Kept) doc.KeepWorkFolder();
      doc.CloseWorkFolder(extract);
      EXPECT_FALSE(held->Held());
    }
    EXPECT_FALSE(WorkFolderOwned(work));
    for (const fs::path& f : {work, second}) EXPECT_EQ(fs::exists(f), !c.Removed) << f;
    EXPECT_TRUE(fs::exists(outside / "KEEP.TXT"));
    if (!c.Removed) {
      EXPECT_FALSE(HasCleanCloseMark(work));
    }
  }
}
