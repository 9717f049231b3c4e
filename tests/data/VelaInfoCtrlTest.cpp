/*
 * Builds info files as byte strings from small record helpers and compares them with what
 * TVelaInfoCtrl writes, or feeds them to it and checks the values it keeps. A file is an opening
 * record, tagged records with a length, and a closing record whose absence makes a read fail.
 * Level records also depend on the component's layout catalogue, which is filled by hand or by
 * scanning a folder before the read. The remaining tests cover limits, failures on disk and the
 * rules of that scan.
 */
#include <gtest/gtest.h>

#include "data/VelaInfoCtrl.h"
#include "foundation/LayoutFile.h"
#include "support/TestSupport.h"

using testsupport::ReadFile;
using testsupport::SJ;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Emits the low byte first: 20000 is 0x4E20, so Le(20000, 4) gives the bytes 20 4E 00 00.
std::string Le(std::uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return s;
}
std::string U16(unsigned v) { return Le(v, 2); }
std::string I32(std::int32_t v) { return Le(static_cast<std::uint32_t>(v), 4); }
// A record is a 2-byte tag, a 2-byte payload length and the payload. The length field limits a
// payload to 65535 bytes; a larger one would be cut to its low 16 bits here.
std::string Rec(std::uint16_t tag, const std::string& payload) {
  return U16(tag) + U16(static_cast<unsigned>(payload.size())) + payload;
}
const std::string kBegin = Rec(9, "");
const std::string kEnd = Rec(10, "");

std::string Write(TVelaInfoCtrl& c) {
  TMemoryStream m;
  c.WriteToStream(m);
  return m.TakeData();
}

bool Read(TVelaInfoCtrl& c, const std::string& bytes) {
  TMemoryStream m(bytes);
  return c.ReadFromStream(m);
}

// A layout file as the layout writer makes it.
void MakeLayout(const std::filesystem::path& path, std::int32_t id, std::int32_t revision) {
  TLayoutContents l;
  l.LayoutId = id;
  l.Revision = revision;
  // ASSERT returns from this helper only, so after a failed save the calling test is marked as
  // failed but goes on.
  ASSERT_TRUE(SaveLayoutFile(path, l, nullptr));
}

}  // namespace

TEST(VelaInfoCtrl, NewComponentIsEmpty) {
  TVelaInfoCtrl c;
  EXPECT_EQ(c.VelaSysVers(), 0);
  EXPECT_EQ(c.VelaSysProg(), 0);
  EXPECT_EQ(c.MajorVersion(), 0);
  EXPECT_EQ(c.Flags(), 0);
  EXPECT_EQ(c.MitTitle(), "");
  // Runs from 0 to 11 to include the two levels just outside the valid 1 to 10, which also answer
  // -1.
  for (int level = 0; level <= 11; ++level) {
    EXPECT_EQ(c.GetMitLevelLayout(level), -1);
    EXPECT_EQ(c.GetTanLevelLayout(level), -1);
  }
  EXPECT_EQ(c.Layouts().Count(), 0);
  EXPECT_EQ(c.MaxLayoutId(), -1);
}

TEST(VelaInfoCtrl, WritesTheRecordsByteForByte) {
  TVelaInfoCtrl c;
  c.SetVelaSysVers(20000);
  c.SetVelaSysProg(600);
  c.SetFlags(0x8001);
  c.SetDataFlag(viMitArea, 1);
  c.SetDataFlag(viSynArea, 1);
  c.SetMitTitle(SJ("見積"));
  // The levels are set out of order on purpose. The expected bytes have the Mit levels ascending,
  // 1 then 3, followed by the Tan levels, so the output does not depend on the order of these
  // calls.
  c.SetTanLevelLayout(10, 7);
  c.SetMitLevelLayout(3, 0);
  c.SetMitLevelLayout(1, 5);
  c.SetMitLevelLayout(2, -2);  // only ids of 0 or more are written

  // The flag bytes are built with an explicit length of 3 because the string holds a zero byte.
  // The title's count is in bytes, not characters: two double-byte characters give 4.
  const std::string expected = kBegin + Rec(736, Le(20000, 4) + U16(600)) +
                               Rec(739, I32(2) + U16(0) + U16(0x8001)) + Rec(740, std::string("\1\0\1", 3)) +
                               Rec(737, U16(4) + SJ("見積")) + Rec(746, U16(1) + I32(5)) +
                               Rec(746, U16(3) + I32(0)) + Rec(747, U16(10) + I32(7)) +
                               Rec(741, U16(1) + U16(0) + U16(0)) + kEnd;
  EXPECT_EQ(Write(c), expected);
  // Writing also updates the values that describe the file, so they now match what was set for the
  // program, along with version 2.0.1.
  EXPECT_EQ(c.SysVersion(), 20000u);
  EXPECT_EQ(c.ProgNumber(), 600);
  EXPECT_EQ(c.MajorVersion(), 2);
  EXPECT_EQ(c.MinorVersion(), 0);
  EXPECT_EQ(c.Release(), 1);
}

TEST(VelaInfoCtrl, RoundTripThroughFile) {
  TempDir dir;
  MakeLayout(dir / "A.VQM", 4, 2);
  MakeLayout(dir / "B.VQT", 9, 1);

  TVelaInfoCtrl w;
  w.SetVelaSysVers(20000);
  w.SetVelaSysProg(600);
  w.SetMajorVersion(1);  // whatever was read, 2.0.1 is written
  w.SetFlags(0x0004);
  w.SetDataFlag(viTanArea, 1);
  w.SetMitTitle(SJ("工事"));
  w.SetTanTitle(SJ("参照"));
  w.SetMitLevelLayout(2, 4);
  w.SetTanLevelLayout(1, 9);
  ASSERT_TRUE(w.SaveToFile(dir / "VELAINFO.VLZ"));

  TVelaInfoCtrl r;
  // The scan has to come before the load, because a level record is kept only if its layout is in
  // the catalogue. Here it supplies ids 4 and 9, which levels 2 and 1 refer to.
  EXPECT_TRUE(r.ScanLayoutFiles(dir.Path()).empty());
  std::string error;
  ASSERT_TRUE(r.LoadFromFile(dir / "VELAINFO.VLZ", &error)) << error;
  EXPECT_EQ(r.SysVersion(), 20000u);
  EXPECT_EQ(r.ProgNumber(), 600);
  EXPECT_EQ(r.MajorVersion(), 2);
  EXPECT_EQ(r.MinorVersion(), 0);
  EXPECT_EQ(r.Release(), 1);
  EXPECT_EQ(r.Flags(), 0x0004);
  EXPECT_EQ(r.DataFlag(viMitArea), 0);
  EXPECT_EQ(r.DataFlag(viTanArea), 1);
  EXPECT_EQ(r.MitTitle(), SJ("工事"));
  EXPECT_EQ(r.TanTitle(), SJ("参照"));
  EXPECT_EQ(r.GetMitLevelLayout(2), 4);
  EXPECT_EQ(r.GetTanLevelLayout(1), 9);
  EXPECT_EQ(r.GetMitLevelLayout(1), -1);
  // The file read is written again unchanged.
  r.SetVelaSysVers(20000);
  r.SetVelaSysProg(600);
  EXPECT_EQ(Write(r), ReadFile(dir / "VELAINFO.VLZ"));
}

TEST(VelaInfoCtrl, FrameOnlyReadsAsEmpty) {
  TVelaInfoCtrl c;
  // Values are set beforehand so that the read has something to clear. A record missing from the
  // file must give the default, not what the component held before.
  c.SetMitTitle("x");
  c.SetFlags(3);
  c.SetMitLevelLayout(1, 0);
  ASSERT_TRUE(Read(c, kBegin + kEnd));
  EXPECT_EQ(c.SysVersion(), 0u);
  EXPECT_EQ(c.MajorVersion(), 0);
  EXPECT_EQ(c.Flags(), 0);
  EXPECT_EQ(c.MitTitle(), "");
  EXPECT_EQ(c.GetMitLevelLayout(1), -1);
}

TEST(VelaInfoCtrl, CutFilesReadAsFalseKeepingWhatCameBefore) {
  const std::string head = kBegin + Rec(736, Le(123, 4) + U16(600)) + Rec(739, I32(2) + U16(0) + U16(1));
  const std::string full = head + Rec(740, "\1\1\1") + Rec(741, U16(1) + U16(0) + U16(0)) + kEnd;
  TVelaInfoCtrl c;
  // The data ends after a complete record but without a closing one, so the read fails while the
  // values already taken in remain.
  EXPECT_FALSE(Read(c, head));
  EXPECT_EQ(c.SysVersion(), 123u);
  EXPECT_EQ(c.ProgNumber(), 600);
  EXPECT_EQ(c.MajorVersion(), 2);
  EXPECT_EQ(c.Flags(), 1);
  // Every cut short of the closing record fails, none crashes.
  for (std::size_t n = 0; n < full.size(); ++n) EXPECT_FALSE(Read(c, full.substr(0, n))) << n;
  EXPECT_TRUE(Read(c, full));
}

TEST(VelaInfoCtrl, TitleLimit) {
  struct Case {
    std::size_t size;
    bool kept;
  } cases[] = {{1, true}, {1023, true}, {1024, false}, {5000, false}};
  for (const auto& k : cases) {
    const std::string title(k.size, 'T');
    TVelaInfoCtrl c;
    // A title over the limit is dropped without failing the read, and its bytes are still passed
    // over: with 1024 bytes in the first record, the second is still found and the end is reached.
    ASSERT_TRUE(Read(c, kBegin + Rec(737, U16(static_cast<unsigned>(k.size)) + title) +
                           Rec(738, U16(static_cast<unsigned>(k.size)) + title) + kEnd));
    EXPECT_EQ(c.MitTitle(), k.kept ? title : "") << k.size;
    EXPECT_EQ(c.TanTitle(), k.kept ? title : "") << k.size;
  }
  // The title ends at a zero byte; a count of 0 gives an empty title.
  TVelaInfoCtrl c;
  // The explicit length of 3 keeps the zero byte and the b after it in the payload, so the title
  // is cut by the reader and not by the test's own literal.
  ASSERT_TRUE(Read(c, kBegin + Rec(737, U16(3) + std::string("a\0b", 3)) + Rec(738, U16(0)) + kEnd));
  EXPECT_EQ(c.MitTitle(), "a");
  EXPECT_EQ(c.TanTitle(), "");
}

TEST(VelaInfoCtrl, EmptyTitlesAreNotWritten) {
  TVelaInfoCtrl c;
  c.SetTanTitle("R");
  const std::string bytes = Write(c);
  EXPECT_EQ(bytes.find(U16(737)), std::string::npos);
  TVelaInfoCtrl r;
  // The record for this title is absent from the bytes, so the read must replace the old text with
  // an empty one.
  r.SetMitTitle("old");
  ASSERT_TRUE(Read(r, bytes));
  EXPECT_EQ(r.MitTitle(), "");
  EXPECT_EQ(r.TanTitle(), "R");
}

TEST(VelaInfoCtrl, TitleTooLongForARecordIsLeftOutNotFailed) {
  TVelaInfoCtrl c;
  c.SetMitTitle(std::string(70000, 'x'));
  // The 2-byte count and 65533 characters make 65535, the largest value the length field can hold.
  // The 70000 above cannot fit, so that record is left out.
  c.SetTanTitle(std::string(65533, 'y'));  // the longest that fits a record
  TVelaInfoCtrl r;
  ASSERT_TRUE(Read(r, Write(c)));
  EXPECT_EQ(r.MitTitle(), "");
  EXPECT_EQ(r.TanTitle(), "");  // written, but over the read limit
}

TEST(VelaInfoCtrl, LevelRecordsNeedACataloguedLayoutAndALevel1To10) {
  TVelaInfoCtrl c;
  // The entry is made by hand, with no file behind it. Reading does not empty the catalogue, so id
  // 3 is still known when the level records arrive.
  c.Layouts().AddItem(3, 1, lkMitLayout, "A.VQM");
  const std::string bytes = kBegin + Rec(746, U16(1) + I32(3)) + Rec(746, U16(2) + I32(4)) +
                            Rec(746, U16(11) + I32(3)) + Rec(746, U16(0) + I32(3)) +
                            Rec(747, U16(10) + I32(3)) + Rec(747, U16(9) + I32(-1)) + kEnd;
  // Levels 11 and 0 name a known layout but lie outside the range, and level 9 carries -1. They
  // are ignored, and the read still succeeds.
  ASSERT_TRUE(Read(c, bytes));
  EXPECT_EQ(c.GetMitLevelLayout(1), 3);
  EXPECT_EQ(c.GetMitLevelLayout(2), -1);  // id 4 has no file
  EXPECT_EQ(c.GetTanLevelLayout(10), 3);
  EXPECT_EQ(c.GetTanLevelLayout(9), -1);
  for (int level = 3; level <= 10; ++level) EXPECT_EQ(c.GetMitLevelLayout(level), -1);
}

TEST(VelaInfoCtrl, UnknownTagsAreSkippedKnownTagsReadByTheirLayout) {
  TVelaInfoCtrl c;
  // The opening record's payload is not skipped: only its 4 header bytes are.
  ASSERT_TRUE(Read(c, Rec(1, "") + Rec(999, "abcdef") + Rec(500, "") +
                          // a known tag with a wrong length is still read by its layout
                          Rec(736, "") + Le(77, 4) + U16(5) + Rec(740, std::string("\1\0\0", 3)) + kEnd));
  EXPECT_EQ(c.SysVersion(), 77u);
  EXPECT_EQ(c.ProgNumber(), 5);
  EXPECT_EQ(c.DataFlag(viMitArea), 1);
  // An index beyond the three stored flags gives 0.
  EXPECT_EQ(c.DataFlag(7), 0);
}

TEST(VelaInfoCtrl, LevelAccessorsIgnoreLevelsOutsideTheRange) {
  TVelaInfoCtrl c;
  c.SetMitLevelLayout(0, 5);
  c.SetMitLevelLayout(11, 5);
  c.SetTanLevelLayout(-3, 5);
  // The upper bound itself is valid, so 8 is kept, and it does not show up in the Tan levels.
  c.SetMitLevelLayout(10, 8);
  EXPECT_EQ(c.GetMitLevelLayout(0), -1);
  EXPECT_EQ(c.GetMitLevelLayout(11), -1);
  EXPECT_EQ(c.GetMitLevelLayout(10), 8);
  EXPECT_EQ(c.GetTanLevelLayout(10), -1);
}

TEST(VelaInfoCtrl, MissingDamagedAndUnreadableFilesAreReportedNotThrown) {
  TempDir dir;
  TVelaInfoCtrl c;
  std::string error;
  EXPECT_FALSE(c.LoadFromFile(dir / "VELAINFO.VLZ", &error));
  // The messages must tell a missing file from a damaged one, so their wording is part of what is
  // tested.
  EXPECT_NE(error.find("not found"), std::string::npos);

  WriteFile(dir / "CUT.VLZ", kBegin + Rec(736, Le(1, 4) + U16(2)));
  error.clear();
  EXPECT_FALSE(c.LoadFromFile(dir / "CUT.VLZ", &error));
  EXPECT_NE(error.find("damaged"), std::string::npos);
  // The cut file was loaded as far as it went: the version record was complete, and its value
  // stays after the failure.
  EXPECT_EQ(c.SysVersion(), 1u);

  // A folder in place of the file cannot be read as one.
  std::filesystem::create_directory(dir / "DIR.VLZ");
  error.clear();
  EXPECT_FALSE(c.LoadFromFile(dir / "DIR.VLZ", &error));
  EXPECT_FALSE(error.empty());
}

TEST(VelaInfoCtrl, FailedSaveIsReportedAndKeepsTheFileValues) {
  TempDir dir;
  TVelaInfoCtrl c;
  c.SetVelaSysVers(1);
  ASSERT_TRUE(c.SaveToFile(dir / "VELAINFO.VLZ"));
  c.SetVelaSysVers(20000);
  std::string error;
  EXPECT_FALSE(c.SaveToFile(dir / "none" / "VELAINFO.VLZ", &error));
  EXPECT_FALSE(error.empty());
  // The values that describe the file change only with a save that succeeds, so this is still the
  // 1 of the first save and not the 20000 set since.
  EXPECT_EQ(c.SysVersion(), 1u);
  // A folder in the file's place is not replaced.
  std::filesystem::create_directories(dir / "DIR.VLZ" / "x");
  EXPECT_FALSE(c.SaveToFile(dir / "DIR.VLZ"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "DIR.VLZ" / "x"));
  EXPECT_EQ(c.SysVersion(), 1u);
}

TEST(VelaInfoCtrl, ScanCataloguesVqmThenVqt) {
  TempDir dir;
  MakeLayout(dir / "Z.VQM", 3, 5);
  MakeLayout(dir / "A.VQT", 3, 1);
  MakeLayout(dir / "B.vqm", 8, 2);          // extensions match ignoring case
  MakeLayout(dir / "NEG.VQM", -1, 0);       // never saved: not catalogued
  MakeLayout(dir / "OTHER.VQS", 20, 0);     // not a layout of a level sheet
  // The frame is complete, but record 802 stands before 801, which carries 30. The scan neither
  // catalogues this file nor lists it as left out.
  WriteFile(dir / "BAD.VQM", kBegin + Rec(802, I32(1) + U16(0)) + Rec(801, I32(30)) + kEnd);
  std::filesystem::create_directory(dir / "SUB.VQM");

  TVelaInfoCtrl c;
  // An entry from before the scan, which must be gone afterwards: a scan replaces the catalogue
  // instead of adding to it.
  c.Layouts().AddItem(99, 9, lkMitLayout, "OLD.VQM");
  EXPECT_TRUE(c.ScanLayoutFiles(dir.Path()).empty());
  ASSERT_EQ(c.Layouts().Count(), 3);
  const auto* first = c.Layouts().GetItem(0);
  // Within one extension the entries come in name order, so B.vqm precedes Z.VQM although it was
  // created later. A.VQT comes last because its extension is scanned second.
  EXPECT_EQ(first->FileName, "B.vqm");
  EXPECT_EQ(first->LayoutId, 8);
  EXPECT_EQ(first->Revision, 2);
  EXPECT_EQ(first->Kind, lkMitLayout);
  EXPECT_EQ(c.Layouts().GetItem(1)->FileName, "Z.VQM");
  EXPECT_EQ(c.Layouts().GetItem(2)->FileName, "A.VQT");
  EXPECT_EQ(c.Layouts().GetItem(2)->Kind, lkTanLayout);
  EXPECT_EQ(c.Layouts().GetItem(3), nullptr);
  EXPECT_EQ(c.Layouts().GetItem(-1), nullptr);

  // Equal ids: the document-sheet layout, scanned first, answers.
  std::int32_t revision = -7;
  std::string name;
  EXPECT_TRUE(c.FindLayout(3, revision, name));
  EXPECT_EQ(revision, 5);
  EXPECT_EQ(name, "Z.VQM");
  EXPECT_FALSE(c.FindLayout(30, revision, name));
  EXPECT_EQ(revision, 0);
  EXPECT_EQ(name, "");
  EXPECT_FALSE(c.FindLayout(-1, revision, name));

  EXPECT_TRUE(c.LayoutExists(8));
  EXPECT_FALSE(c.LayoutExists(99));
  EXPECT_FALSE(c.LayoutExists(-1));
  EXPECT_EQ(c.MaxLayoutId(), 8);
  // Lookup by file name ignores case, as the match on extensions does.
  EXPECT_EQ(c.LayoutIdOfFile("z.vqm"), 3);
  EXPECT_EQ(c.LayoutRevisionOfFile("Z.Vqm"), 5);
  // The file is in the folder but not in the catalogue, and the lookup answers from the catalogue
  // alone.
  EXPECT_EQ(c.LayoutIdOfFile("NEG.VQM"), -1);
  EXPECT_EQ(c.LayoutRevisionOfFile("NONE.VQM"), 0);
}

TEST(VelaInfoCtrl, ScanLeavesOutCutFilesAndGoesOn) {
  TempDir dir;
  MakeLayout(dir / "GOOD.VQM", 2, 1);
  const std::string good = ReadFile(dir / "GOOD.VQM");
  WriteFile(dir / "CUT.VQM", good.substr(0, 10));  // ends inside the id record
  WriteFile(dir / "EMPTY.VQT", "");
  MakeLayout(dir / "LAST.VQT", 6, 1);

  TVelaInfoCtrl c;
  const auto leftOut = c.ScanLayoutFiles(dir.Path());
  // The names of unreadable files come back in scan order, and the good file of the second
  // extension is still reached after both failures.
  EXPECT_EQ(leftOut, (std::vector<std::string>{"CUT.VQM", "EMPTY.VQT"}));
  ASSERT_EQ(c.Layouts().Count(), 2);
  EXPECT_EQ(c.Layouts().GetItem(0)->FileName, "GOOD.VQM");
  EXPECT_EQ(c.Layouts().GetItem(1)->FileName, "LAST.VQT");
}

TEST(VelaInfoCtrl, ScanOfAMissingFolderGivesAnEmptyCatalogue) {
  TempDir dir;
  TVelaInfoCtrl c;
  c.Layouts().AddItem(1, 1, lkMitLayout, "A.VQM");
  // A missing folder is not reported as a failure: the returned list is empty and the old
  // catalogue is cleared all the same.
  EXPECT_TRUE(c.ScanLayoutFiles(dir / "none").empty());
  EXPECT_EQ(c.Layouts().Count(), 0);
}
