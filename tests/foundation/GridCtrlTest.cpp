// Fonts, number formats and rates of the grid controller, with their side files.
#include "foundation/GridCtrl.h"

#include "SettingsFixtures.h"
#include "platform/Table.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace settingsfixtures;
using testsupport::ReadFile;
using testsupport::SJ;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// A grid controller whose side files live in the folder (the table itself is not opened).
struct Doc {
  TempDir dir;
  // The member order matters: the table takes its path from dir, so dir must be built first. On
  // destruction the grid goes before the table it was given a pointer to, and the folder goes
  // last.
  vela::TTable table{dir.Path(), "ATTRIB.DB"};
  TGridCtrl grid;
  Doc() { grid.SetAttribTable(&table); }
  std::filesystem::path operator/(const char* name) const { return dir / name; }
};

std::string RateBytes(TGridCtrl& g) { return WrittenBytes(g, &TGridCtrl::WriteRates); }
bool ReadRateBytes(TGridCtrl& g, const std::string& bytes) { return ReadFromBytes(g, &TGridCtrl::ReadRates, bytes); }

// Builds the expected bytes of one stored rate: a 4-byte id, an 8-byte double and a name behind a
// 16-bit length. A one-letter name therefore gives a body of 4 + 8 + 2 + 1 = 15 bytes.
std::string RateRecord(std::int32_t id, double value, const std::string& name) {
  TMemoryStream m;
  m.WriteI32(id);
  m.WriteF64(value);
  m.WriteStr16(name);
  return Rec(736, m.Data());
}

// The opening record carries the next id that was current when writing began. Tests pass it
// separately from the rate ids because the two can differ.
std::string RateBegin(std::int32_t nextId) {
  TMemoryStream m;
  m.WriteI32(nextId);
  return Rec(9, m.Data());
}

}  // namespace

TEST(GridCtrlLists, DefaultsWithoutFiles) {
  TGridCtrl g;
  EXPECT_EQ(g.Folder(), std::filesystem::path());
  ASSERT_EQ(g.FontList().size(), 1u);
  EXPECT_EQ(g.FontList()[0], SJ("ＭＳ Ｐゴシック"));
  ASSERT_EQ(g.FormatList().size(), 34u);
  EXPECT_EQ(g.FormatList()[0], SJ("標準"));
  EXPECT_EQ(g.Pool().GetCount(), 1);
  // Memory only: a new name is added and nothing is written.
  EXPECT_EQ(g.FontIndexOf("Arial", true), 1);
  // With no table set, saving still reports success although there is no folder to write to,
  // whereas loading the rates below reports failure.
  EXPECT_TRUE(g.SaveFontList(-1, {}));
  EXPECT_TRUE(g.SaveRates());
  EXPECT_FALSE(g.LoadRates());
}

TEST(GridCtrlLists, LoadAllWritesTheDefaultFiles) {
  Doc d;
  ASSERT_TRUE(d.grid.LoadAll(true));
  EXPECT_EQ(ReadFile(d / "FONT.VQV"), SJ("ＭＳ Ｐゴシック") + "\r\n");
  std::string formats;
  for (const auto& f : DefaultFormats()) formats += f + "\r\n";
  EXPECT_EQ(ReadFile(d / "FORMAT.VQV"), formats);
  // Without write-back nothing is created.
  Doc e;
  ASSERT_TRUE(e.grid.LoadAll(false));
  EXPECT_FALSE(std::filesystem::exists(e / "FONT.VQV"));
}

TEST(GridCtrlLists, FilesAreFoundIgnoringCaseAndReadLineByLine) {
  Doc d;
  // The text mixes CR LF, a lone LF, a lone CR and a last line with no ending. All of them must
  // split, giving four names at positions 0 to 3.
  WriteFile(d / "font.vqv", "Arial\r\n" + SJ("ＭＳ 明朝") + "\nCourier\rTimes");
  ASSERT_TRUE(d.grid.LoadFontList(true));
  EXPECT_EQ(d.grid.FontList(), (std::vector<std::string>{"Arial", SJ("ＭＳ 明朝"), "Courier", "Times"}));
  EXPECT_EQ(d.grid.FontIndexOf("COURIER", false), 2);
  EXPECT_EQ(d.grid.FontIndexOf("Helvetica", false), -1);
}

TEST(GridCtrlLists, AddingANameAppendsOneLine) {
  Doc d;
  ASSERT_TRUE(d.grid.LoadAll(true));
  EXPECT_EQ(d.grid.FontIndexOf("Arial", true), 1);
  // The search ignores case, so this finds the entry at 1 and adds nothing. The file check below
  // would show a second line otherwise.
  EXPECT_EQ(d.grid.FontIndexOf("arial", true), 1);
  EXPECT_EQ(ReadFile(d / "FONT.VQV"), SJ("ＭＳ Ｐゴシック") + "\r\nArial\r\n");
  // The 34 default formats fill positions 0 to 33, so the first new one gets 34. The second call
  // may not add, which proves that the entry was really stored.
  EXPECT_EQ(d.grid.FormatIndexOf("0.000", true), 34);
  EXPECT_EQ(d.grid.FormatIndexOf("0.000", false), 34);
  Doc again;
  std::filesystem::copy(d / "FORMAT.VQV", again / "FORMAT.VQV");
  ASSERT_TRUE(again.grid.LoadFormatList(false));
  EXPECT_EQ(again.grid.FormatList().size(), 35u);
  EXPECT_EQ(again.grid.FormatList()[34], "0.000");
}

TEST(GridCtrlLists, AppendingEndsAnUnendedLastLineFirst) {
  Doc d;
  WriteFile(d / "FONT.VQV", "A\r\nB");
  ASSERT_TRUE(d.grid.LoadFontList(true));
  // B has no line ending in the file. Appending C directly would produce the single name "BC" and
  // shift the meaning of later positions, so a line break has to go in first.
  EXPECT_EQ(d.grid.FontIndexOf("C", true), 2);
  EXPECT_EQ(ReadFile(d / "FONT.VQV"), "A\r\nB\r\nC\r\n");
  ASSERT_TRUE(d.grid.LoadFontList(true));
  EXPECT_EQ(d.grid.FontList(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST(GridCtrlLists, AnEmptyNameKeepsItsLineSoLaterEntriesKeepTheirPlace) {
  Doc d;
  ASSERT_TRUE(d.grid.LoadAll(true));
  // The empty name takes position 1 and is stored as a blank line. If reading skipped blank lines,
  // Arial would come back at 1 after the reload, and indexes already held by attributes would
  // point to the wrong font.
  EXPECT_EQ(d.grid.FontIndexOf("", true), 1);
  EXPECT_EQ(d.grid.FontIndexOf("Arial", true), 2);
  ASSERT_TRUE(d.grid.LoadFontList(false));
  EXPECT_EQ(d.grid.FontIndexOf("Arial", false), 2);
}

TEST(GridCtrlLists, AFullListAddsNothing) {
  Doc d;
  std::string text;
  // Fills the list to 65535 names, at positions 0 to 65534. One more name is refused and answered
  // with 0, the first entry, while both the list and the file keep their size.
  for (int i = 0; i < 65535; ++i) text += "F" + std::to_string(i) + "\r\n";
  WriteFile(d / "FONT.VQV", text);
  ASSERT_TRUE(d.grid.LoadFontList(true));
  EXPECT_EQ(d.grid.FontIndexOf("new", true), 0);
  EXPECT_EQ(d.grid.FontList().size(), 65535u);
  EXPECT_EQ(d.grid.FontIndexOf("F65534", false), 65534);
  EXPECT_EQ(ReadFile(d / "FONT.VQV").size(), text.size());
}

TEST(GridCtrlLists, NamesByPoolIndex) {
  TGridCtrl g;
  TAttribRecord r = InitAttribRecord();
  r.FontIndex = 5;
  r.FormatIndex = 300;
  // Font 5 and format 300 lie past the ends of the default lists (1 and 34 entries). The record is
  // still accepted into the pool, and the name lookups fall back to the first entry of each list.
  const int beyond = g.AddAttrib(r);
  EXPECT_EQ(g.GetFontName(beyond), SJ("ＭＳ Ｐゴシック"));
  EXPECT_EQ(g.GetFormatText(beyond), SJ("標準"));
  r.FormatIndex = 3;
  EXPECT_EQ(g.GetFormatText(g.AddAttrib(r)), "0.00");
  // A pool index that was never handed out falls back to the first format as well.
  EXPECT_EQ(g.GetFormatText(999), SJ("標準"));
}

TEST(GridCtrlLists, AFailedWriteIsReportedAndTheFileRewrittenNextTime) {
  Doc d;
  ASSERT_TRUE(d.grid.LoadAll(true));
  std::vector<std::string> errors;
  d.grid.OnWriteError = [&](TGridCtrl& sender, const std::string& message) {
    EXPECT_EQ(&sender, &d.grid);
    errors.push_back(message);
  };
  // A folder in the file's place makes the write fail.
  std::filesystem::remove(d / "FONT.VQV");
  std::filesystem::create_directory(d / "FONT.VQV");
  // The name stays in memory at position 1 although the write failed, so the file on disk is now
  // behind the list.
  EXPECT_EQ(d.grid.FontIndexOf("Arial", true), 1);
  EXPECT_EQ(errors.size(), 1u);
  std::filesystem::remove(d / "FONT.VQV");
  WriteFile(d / "FONT.VQV", "stale\r\n");
  // An append would leave "stale" in place and lose Arial. After a failed write the next addition
  // must write the whole list again, which is why all three names are expected.
  EXPECT_EQ(d.grid.FontIndexOf("Courier", true), 2);
  EXPECT_EQ(ReadFile(d / "FONT.VQV"), SJ("ＭＳ Ｐゴシック") + "\r\nArial\r\nCourier\r\n");
}

TEST(GridCtrlRates, FileBytes) {
  TGridCtrl g;
  g.Rates().SetNextId(3);
  g.Rates().AddRate(2, "A", 0.5);
  // An id of -1 asks for a new number: the next id goes from 3 to 4, and the rate takes 4. The
  // explicit id 2 above is lower and leaves the counter at 3.
  g.Rates().AddRate(-1, "B", 1.25);
  EXPECT_EQ(g.Rates().NextId(), 4);
  // Numbers are little-endian. A record starts with a 16-bit tag and a 16-bit body length, so E0
  // 02 0F 00 means tag 736 with 15 bytes. The doubles 0.5 and 1.25 end in E0 3F and F4 3F.
  EXPECT_EQ(RateBytes(g), Hex("09 00 04 00 04 00 00 00"
                              " E0 02 0F 00 02 00 00 00 00 00 00 00 00 00 E0 3F 01 00 'A'"
                              " E0 02 0F 00 04 00 00 00 00 00 00 00 00 00 F4 3F 01 00 'B'"
                              " 0A 00 00 00"));
}

TEST(GridCtrlRates, WritingNumbersNewRatesAfterTheStoredNextId) {
  TGridCtrl g;
  g.Rates().SetNextId(3);
  // Add, unlike AddRate, leaves the id at -1, so numbering is left to the write.
  g.Rates().Add(std::make_unique<TPercentItem>(TPercentItem{-1, "new", 2.0}));
  g.Rates().Add(std::make_unique<TPercentItem>(TPercentItem{-1, "", 0.0}));  // not written
  const std::string bytes = RateBytes(g);
  EXPECT_EQ(g.Rates().GetItem(0)->Id, 4);
  EXPECT_EQ(g.Rates().NextId(), 4);
  // The opening record is written before the new rate is numbered, so it holds 3 while the rate
  // holds 4. A reader must therefore take the highest id it meets and not rely on the opening
  // record alone.
  EXPECT_EQ(bytes, RateBegin(3) + RateRecord(4, 2.0, "new") + End());
  TGridCtrl only;
  only.Rates().Add(std::make_unique<TPercentItem>(TPercentItem{-1, "", 0.0}));
  EXPECT_EQ(RateBytes(only), RateBegin(0) + End());
}

TEST(GridCtrlRates, ReadingTakesTheHighestId) {
  TGridCtrl g;
  // The unknown record 700 is skipped and the rate with id -4 is dropped, which leaves ids 1, 7
  // and 2. The next id becomes 7 because that exceeds the stored 3.
  ASSERT_TRUE(ReadRateBytes(g, RateBegin(3) + RateRecord(1, 0.1, "a") + Rec(700, "zz") + RateRecord(7, 0.7, "b") +
                                   RateRecord(-4, 9, "dropped") + RateRecord(2, 0.2, std::string(1024, 'n')) + End()));
  ASSERT_EQ(g.Rates().GetCount(), 3);
  EXPECT_EQ(g.Rates().NextId(), 7);
  // The rate with the 1024-character name is kept, as the count of 3 shows, but its name reads as
  // empty.
  EXPECT_EQ(g.GetRateName(2), "");
  EXPECT_EQ(g.GetRateValue(7), 0.7);
  g.Rates().AddRate(-1, "c", 1);
  EXPECT_EQ(g.FindRateId("c"), 8);
}

TEST(GridCtrlRates, Lookups) {
  TGridCtrl g;
  g.Rates().Add(std::make_unique<TPercentItem>(TPercentItem{-1, "x", 5.0}));
  g.Rates().AddRate(1, "x", 1.5);
  g.Rates().AddRate(1, "y", 9.0);
  // The first "x" has no id yet and is passed over, so the search goes on to the one numbered 1.
  // Id 1 is also used twice, and the value and name come from the earlier entry.
  EXPECT_EQ(g.FindRateId("x"), 1);
  EXPECT_EQ(g.FindRateId("X"), -1);
  EXPECT_EQ(g.GetRateValue(1), 1.5);
  EXPECT_EQ(g.GetRateName(1), "x");
  EXPECT_EQ(g.GetRateValue(-1), 0);
  EXPECT_EQ(g.GetRateName(-1), "");
  EXPECT_EQ(g.GetRateValue(42), 0);
  TGridCtrl h;
  h.Rates().Add(std::make_unique<TPercentItem>(TPercentItem{-1, "only", 5.0}));
  EXPECT_EQ(h.FindRateId("only"), -1);
}

TEST(GridCtrlRates, DamagedFilesEmptyTheList) {
  TGridCtrl g;
  g.Rates().SetNextId(5);
  g.Rates().AddRate(2, "a", 1);
  g.Rates().AddRate(5, "b", 2);
  const std::string bytes = RateBytes(g);
  // Tries each length short of the complete file, including none at all. The rate put in
  // beforehand shows that a failed read also discards what was in the list.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    TGridCtrl h;
    h.Rates().AddRate(-1, "old", 1);
    EXPECT_FALSE(ReadRateBytes(h, bytes.substr(0, cut))) << cut;
    EXPECT_EQ(h.Rates().GetCount(), 0) << cut;
  }
}

TEST(GridCtrlRates, FileRoundTrip) {
  Doc d;
  d.grid.Rates().AddRate(-1, SJ("掛率"), 0.85);
  ASSERT_TRUE(d.grid.SaveRates());
  Doc e;
  std::filesystem::copy(d / "PERCENT.VQV", e / "PERCENT.VQV");
  ASSERT_TRUE(e.grid.LoadRates());
  EXPECT_EQ(e.grid.FindRateId(SJ("掛率")), 1);
  EXPECT_EQ(e.grid.GetRateValue(1), 0.85);
  EXPECT_EQ(e.grid.Rates().NextId(), 1);
  // A missing file leaves the list as it is.
  std::filesystem::remove(e / "PERCENT.VQV");
  // This differs from a damaged file, which empties the list.
  EXPECT_FALSE(e.grid.LoadRates());
  EXPECT_EQ(e.grid.Rates().GetCount(), 1);
  // A failed write keeps the old file.
  std::filesystem::create_directory(d / "PERCENT.VQV.dir");
  std::filesystem::remove(d / "PERCENT.VQV");
  std::filesystem::rename(d / "PERCENT.VQV.dir", d / "PERCENT.VQV");
  EXPECT_FALSE(d.grid.SaveRates());
}

TEST(GridCtrlLists, AnUnreadableFileIsReportedAndLeftAlone) {
  Doc d;
  std::filesystem::create_directory(d / "FONT.VQV");
  EXPECT_FALSE(d.grid.LoadAll(true));
  EXPECT_EQ(d.grid.FontList(), std::vector<std::string>{SJ("ＭＳ Ｐゴシック")});
  EXPECT_TRUE(std::filesystem::is_directory(d / "FONT.VQV"));
  EXPECT_EQ(d.grid.FormatList().size(), 34u);
}

TEST(GridCtrlLists, AFileThatCouldNotBeReadIsNeverWrittenOver) {
  Doc d;
  // A link to a folder exists but cannot be read as a list, yet a rename would replace it.
  std::filesystem::create_directory(d / "elsewhere");
  std::filesystem::create_directory_symlink(d / "elsewhere", d / "FORMAT.VQV");
  EXPECT_FALSE(d.grid.LoadAll(true));
  std::vector<std::string> errors;
  d.grid.OnWriteError = [&](TGridCtrl&, const std::string& message) { errors.push_back(message); };
  // New entries would take positions that the unread file may give to other formats.
  EXPECT_EQ(d.grid.FormatIndexOf("0.000", true), 0);
  EXPECT_EQ(d.grid.FormatIndexOf("0.0000", true), 0);
  EXPECT_EQ(d.grid.FormatList().size(), 34u);
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_FALSE(d.grid.SaveFormatList(-1, {}));
  EXPECT_TRUE(std::filesystem::is_symlink(d / "FORMAT.VQV"));
  // Known entries are still found.
  EXPECT_EQ(d.grid.FormatIndexOf("0.00", true), 3);
  // Once the file reads again, the list works as before.
  std::filesystem::remove(d / "FORMAT.VQV");
  WriteFile(d / "FORMAT.VQV", "0\r\n");
  EXPECT_TRUE(d.grid.LoadFormatList(true));
  // The reload replaced the 34 defaults with the single line "0", so the new format gets position
  // 1 and is written again.
  EXPECT_EQ(d.grid.FormatIndexOf("0.000", true), 1);
  EXPECT_EQ(ReadFile(d / "FORMAT.VQV"), "0\r\n0.000\r\n");
}
