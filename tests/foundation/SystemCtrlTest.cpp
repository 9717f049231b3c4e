/*
 * Covers the program settings, kept as a framed record stream, and the name master lists, kept as
 * text files in the MASTER folder under a root. Reading settings first restores the defaults and
 * then applies each record as it arrives, so a damaged stream keeps what came before the damage.
 * Name lists are loaded by kind through a cache holding one kind at a time; it answers repeated
 * loads until another kind is loaded or it is reset.
 */
#include "foundation/SystemCtrl.h"

#include "SettingsFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace settingsfixtures;
using testsupport::ReadFile;
using testsupport::SJ;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::string EnvBytes(TSystemCtrl& c) { return WrittenBytes(c, &TSystemCtrl::WriteEnv); }
bool ReadEnvBytes(TSystemCtrl& c, const std::string& bytes) { return ReadFromBytes(c, &TSystemCtrl::ReadEnv, bytes); }

void ExpectDefaults(const TSystemCtrl& c) {
  EXPECT_EQ(c.UseDataFolder(), 0);
  EXPECT_EQ(c.DataFolder(), "");
  EXPECT_EQ(c.ColWidthChange(), 1);
  EXPECT_EQ(c.RowHeightChange(), 1);
  EXPECT_EQ(c.CellCycle(), 1);
  EXPECT_EQ(c.LayoutLines(), 1);
  EXPECT_EQ(c.Reserved(), 1);
  EXPECT_EQ(c.InchInput(), 0);
  EXPECT_EQ(c.TreeTextList(), 0);
}

// Tag 737 has a flag byte followed by the folder as a length-prefixed string, so an empty folder
// still takes two bytes and makes the payload three.
const std::string kDefaultEnv = Hex(
    "09 00 00 00"
    " E1 02 03 00 00 00 00"
    " E2 02 02 00 01 01"
    " E3 02 01 00 00"
    " E4 02 01 00 00"
    " E5 02 02 00 01 01"
    " E6 02 01 00 01"
    " 0A 00 00 00");

// A root folder with its MASTER folder.
struct Root {
  TempDir dir;
  TSystemCtrl sys;
  Root() {
    // The controller looks up name files in MASTER below the root, so the folder has to exist
    // before a test writes into it.
    std::filesystem::create_directory(dir / "MASTER");
    sys.SetRootFolder(dir.Path());
  }
  std::filesystem::path Master(const char* name) const { return dir / "MASTER" / name; }
};

}  // namespace

TEST(SystemCtrl, DefaultSettingsHaveTheirFixedBytes) {
  TSystemCtrl c;
  ExpectDefaults(c);
  EXPECT_EQ(EnvBytes(c), kDefaultEnv);
  TSystemCtrl d;
  d.SetInchInput(1);
  // An empty frame carries no settings, yet the inch flag set above falls back to 0: reading
  // resets before it applies records.
  ASSERT_TRUE(ReadEnvBytes(d, Begin() + End()));
  ExpectDefaults(d);
}

TEST(SystemCtrl, SettingsRoundTrip) {
  TSystemCtrl c;
  c.SetUseDataFolder(1);
  c.SetDataFolder(SJ("/home/見積"));
  c.SetColWidthChange(0);
  c.SetRowHeightChange(0);
  c.SetCellCycle(0);
  c.SetLayoutLines(0);
  // 7 shows that this setting is carried as a number and not reduced to 0 or 1.
  c.SetReserved(7);
  c.SetInchInput(1);
  c.SetTreeTextList(1);
  TSystemCtrl d;
  ASSERT_TRUE(ReadEnvBytes(d, EnvBytes(c)));
  EXPECT_EQ(d.UseDataFolder(), 1);
  EXPECT_EQ(d.DataFolder(), SJ("/home/見積"));
  EXPECT_EQ(d.ColWidthChange(), 0);
  EXPECT_EQ(d.RowHeightChange(), 0);
  EXPECT_EQ(d.CellCycle(), 0);
  EXPECT_EQ(d.LayoutLines(), 0);
  EXPECT_EQ(d.Reserved(), 7);
  EXPECT_EQ(d.InchInput(), 1);
  EXPECT_EQ(d.TreeTextList(), 1);
}

TEST(SystemCtrl, TheFolderFlagCountsOnlyWithAFolder) {
  TSystemCtrl c;
  ASSERT_TRUE(ReadEnvBytes(c, Begin() + Rec(737, "\x01" + Str16("")) + Rec(999, "skip") + End()));
  EXPECT_EQ(c.UseDataFolder(), 0);

  TSystemCtrl w;
  w.SetUseDataFolder(1);
  w.SetDataFolder(std::string(1024, 'f'));
  const std::string bytes = EnvBytes(w);
  EXPECT_NE(bytes.find(std::string(1024, 'f')), std::string::npos);  // written whole
  TSystemCtrl r;
  // The writer applies no limit, but the reader takes a folder name of 1024 bytes as empty, and an
  // empty folder also turns the flag off.
  ASSERT_TRUE(ReadEnvBytes(r, bytes));
  EXPECT_EQ(r.UseDataFolder(), 0);
  EXPECT_EQ(r.DataFolder(), "");
}

TEST(SystemCtrl, DamagedSettingsKeepWhatWasReadBefore) {
  TSystemCtrl c;
  c.SetInchInput(1);
  c.SetCellCycle(0);
  const std::string bytes = EnvBytes(c);
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    TSystemCtrl d;
    EXPECT_FALSE(ReadEnvBytes(d, bytes.substr(0, cut))) << cut;
    // 739 (inch input) ends at byte 4 + 7 + 6 + 5 = 22.
    EXPECT_EQ(d.InchInput(), cut >= 22 ? 1 : 0) << cut;
    EXPECT_EQ(d.Reserved(), 1) << cut;
  }
}

TEST(SystemCtrl, EnvFile) {
  Root root;
  const auto path = root.Master("SYSENV.VQV");
  EXPECT_FALSE(root.sys.LoadEnvFile(path));
  ExpectDefaults(root.sys);
  root.sys.SetTreeTextList(1);
  ASSERT_TRUE(root.sys.SaveEnvFile(path));
  TSystemCtrl d;
  ASSERT_TRUE(d.LoadEnvFile(path));
  EXPECT_EQ(d.TreeTextList(), 1);
  // Ten bytes stop within record 737, which ends at 11; the tree text flag loaded a moment ago
  // returns to its default.
  WriteFile(path, kDefaultEnv.substr(0, 10));
  EXPECT_FALSE(d.LoadEnvFile(path));
  ExpectDefaults(d);
  EXPECT_FALSE(root.sys.SaveEnvFile(root.dir / "NOFOLDER" / "SYSENV.VQV"));
}

TEST(SystemCtrl, NameMasterFiles) {
  // Kinds 0 and 2 have files 00 and 01, and from kind 12 the number is the kind less ten; a kind
  // without a file gives an empty name.
  const std::pair<int, const char*> kinds[] = {{0, "NAME00.TXT"}, {2, "NAME01.TXT"}, {12, "NAME02.TXT"},
                                               {19, "NAME09.TXT"}, {1, ""},           {3, ""},
                                               {11, ""},           {20, ""},          {255, ""}};
  for (auto [kind, file] : kinds) EXPECT_EQ(TSystemCtrl::NameMasterFile(kind), file) << kind;
}

TEST(SystemCtrl, NameMasterCache) {
  Root root;
  // The lower-case name on disk must still match NAME01.TXT.
  WriteFile(root.Master("name01.txt"), SJ("東京") + "\r\n" + SJ("大阪") + "\r\n");
  std::vector<std::string> box{"old"};
  root.sys.LoadNameMaster(2, &box);
  EXPECT_EQ(box, (std::vector<std::string>{SJ("東京"), SJ("大阪")}));
  EXPECT_EQ(root.sys.CachedKind(), 2);

  // The same kind again reads the cache, not the file.
  WriteFile(root.Master("name01.txt"), "changed\r\n");
  root.sys.LoadNameMaster(2, &box);
  EXPECT_EQ(box.size(), 2u);

  // A kind without file: empty box, cache kept.
  root.sys.LoadNameMaster(1, &box);
  EXPECT_TRUE(box.empty());
  EXPECT_EQ(root.sys.CachedKind(), 2);
  EXPECT_EQ(root.sys.NameCache().size(), 2u);

  root.sys.ResetNameMaster();
  // 255 marks an empty cache, which makes the next load read the changed file.
  EXPECT_EQ(root.sys.CachedKind(), 255);
  root.sys.LoadNameMaster(2, &box);
  EXPECT_EQ(box, std::vector<std::string>{"changed"});

  // A missing file gives an empty list; no root folder gives nothing.
  root.sys.LoadNameMaster(0, &box);
  EXPECT_TRUE(box.empty());
  // Kind 0 counts as cached even though its file is missing.
  EXPECT_EQ(root.sys.CachedKind(), 0);
  TSystemCtrl noRoot;
  box = {"x"};
  noRoot.LoadNameMaster(2, &box);
  EXPECT_TRUE(box.empty());
  EXPECT_EQ(noRoot.CachedKind(), 255);
}

TEST(SystemCtrl, SavingNameMasters) {
  Root root;
  ASSERT_TRUE(root.sys.SaveNameMaster(12, {"a", SJ("ｂ")}));
  EXPECT_EQ(ReadFile(root.Master("NAME02.TXT")), "a\r\n" + SJ("ｂ") + "\r\n");
  // Saving does not fill the cache, so the load below really reads the file.
  EXPECT_EQ(root.sys.CachedKind(), 255);
  std::vector<std::string> back;
  root.sys.LoadNameMaster(12, &back);
  EXPECT_EQ(back, (std::vector<std::string>{"a", SJ("ｂ")}));
  root.sys.ResetNameMaster();
  // An emptied list leaves an empty file, so the old names do not come back.
  ASSERT_TRUE(root.sys.SaveNameMaster(12, {}));
  EXPECT_EQ(ReadFile(root.Master("NAME02.TXT")), "");
  std::vector<std::string> box;
  root.sys.LoadNameMaster(12, &box);
  EXPECT_TRUE(box.empty());

  EXPECT_FALSE(root.sys.SaveNameMaster(4, {"x"}));
  TSystemCtrl noRoot;
  EXPECT_FALSE(noRoot.SaveNameMaster(0, {"x"}));
}
