/*
 * Checks a lock kept as a file in a given folder, using two objects in one process as rival
 * holders. Create takes the lock or is refused, Exists reports whether anyone holds it, and
 * Release or destruction gives it up.
 */
#include "platform/NamedMutex.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;

using vela::TNamedMutex;

TEST(NamedMutex, CreateHoldsUntilReleaseAndSecondHolderIsRefused) {
  TempDir dir;
  TNamedMutex first("MutexVela3Object", dir.Path());
  TNamedMutex second("MutexVela3Object", dir.Path());
  EXPECT_FALSE(second.Exists());  // never made
  ASSERT_TRUE(first.Create());
  EXPECT_TRUE(second.Exists());
  EXPECT_FALSE(second.Create());
  EXPECT_FALSE(second.Held());
  first.Release();
  EXPECT_FALSE(second.Exists());  // the file stays, the lock is gone
  EXPECT_TRUE(second.Create());
}

TEST(NamedMutex, DestructionReleases) {
  TempDir dir;
  TNamedMutex probe("M", dir.Path());
  {
    // No Release here: the end of the block has to free the lock.
    TNamedMutex held("M", dir.Path());
    ASSERT_TRUE(held.Create());
    EXPECT_TRUE(probe.Exists());
  }
  EXPECT_FALSE(probe.Exists());
}

TEST(NamedMutex, NamesStayInsideTheFolder) {
  TempDir dir;
  TNamedMutex m("../x/y", dir.Path());
  // Used as a plain path, "../x/y" would put the lock file outside the folder.
  EXPECT_EQ(m.LockFile().parent_path(), dir.Path());
  EXPECT_TRUE(m.Create());
}

TEST(NamedMutex, OtherNamesDoNotCollide) {
  TempDir dir;
  TNamedMutex a("MutexVelaConvert", dir.Path());
  TNamedMutex b("MutexVela3Object", dir.Path());
  ASSERT_TRUE(a.Create());
  EXPECT_FALSE(b.Exists());
}
