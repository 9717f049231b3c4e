// Creating tables on a disk that fills up.
#include "data/LevelTables.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include "foundation/WorkFolderNames.h"
#include "platform/Table.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

TEST(LevelTables, FullDiskLeavesNoHalfMadeTable) {
  for (rlim_t limit : {rlim_t(0), rlim_t(4096), rlim_t(20000)}) {
    SCOPED_TRACE(limit);
    TempDir dir;
    // A write past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; with the signal
    // ignored, the write just fails and CreateSheetTable can report it.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Lowering only the soft limit leaves the hard limit alone, so the old value can be put back
    // without privileges.
    small.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string why;
    const bool made = CreateSheetTable(dir.Path(), kAreaFiles[arMit].Table, &why);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(made);
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "MITDATA.DB"));
    EXPECT_FALSE(std::filesystem::exists(dir / "MITDATA.DB-journal"));
  }
}
