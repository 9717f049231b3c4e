/*
 * Lays out a program root in a temporary folder, changes a setting and the file history, and lays
 * it out again to show that the second pass overwrites neither; a second test checks that failure
 * returns false with a message.
 */
#include "app/ProgramRoot.h"

#include "FormSetup.h"
#include "app/CalcMain.h"
#include "controls/RecentFilesMenu.h"
#include "foundation/SystemCtrl.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace fs = std::filesystem;

using formsetup::SetupFor;

TEST(ProgramRoot, LaysOutTheIniAndMastersAndKeepsWhatIsThere) {
  TempDir dir;
  const fs::path root = dir / "Café" / "App";
  const fs::path program = root / "BIN" / "velakt3";
  std::string error;
  ASSERT_TRUE(LayOutProgramRoot(program, &error)) << error;
  EXPECT_TRUE(fs::is_regular_file(root / "BIN" / "velakt3.ini"));
  for (int n = 0; n < 10; ++n) {
    const fs::path names = root / "MASTER" / ("NAME0" + std::to_string(n) + ".TXT");
    ASSERT_TRUE(fs::is_regular_file(names)) << names;
    EXPECT_EQ(fs::file_size(names), 0u);
  }
  TSystemCtrl env;
  ASSERT_TRUE(env.LoadEnvFile(root / "MASTER" / "SYSENV.VQV"));
  EXPECT_EQ(env.CellCycle(), 1);
  EXPECT_EQ(env.InchInput(), 0);

  // The fresh file gives 0, so a second layout that wrote the defaults again would show as 0
  // below.
  env.SetInchInput(1);
  ASSERT_TRUE(env.SaveEnvFile(root / "MASTER" / "SYSENV.VQV"));
  {
    // This form is destroyed before the next is built, so the history entry can reach the second
    // form only through what was stored.
    TMainForm form(SetupFor(program, dir / "share"));
    form.HistoryMenu()->AddHistory("/data/a.vlq");
    EXPECT_TRUE(form.close());
  }
  ASSERT_TRUE(LayOutProgramRoot(program, &error)) << error;
  TMainForm form(SetupFor(program, dir / "share"));
  EXPECT_EQ(form.SystemCtrl().InchInput(), 1);
  ASSERT_EQ(form.HistoryMenu()->List().Count(), 1);
  EXPECT_EQ(form.HistoryMenu()->List()[0], "/data/a.vlq");
}

TEST(ProgramRoot, AFolderThatCannotBeMadeIsReported) {
  TempDir dir;
  // A plain file takes the name App, so no BIN folder can be created under it.
  WriteFile(dir / "App", "a file where the root should be");
  std::string error;
  EXPECT_FALSE(LayOutProgramRoot(dir / "App" / "BIN" / "velakt3", &error));
  EXPECT_FALSE(error.empty());
}
