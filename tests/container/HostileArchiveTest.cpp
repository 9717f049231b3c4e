// Archives are outside input: names and sizes that would write elsewhere or run wild.
#include "ArchiveBuilder.h"
#include "support/TestSupport.h"
#include "container/Archiver.h"
#include "container/StoredNames.h"
#include "platform/MessageService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace archivetest;
using testsupport::ReadFile;
using testsupport::SJ;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

std::set<std::string> AllBelow(const fs::path& root) {
  std::set<std::string> out;
  for (auto& e : fs::recursive_directory_iterator(root)) out.insert(fs::relative(e.path(), root).string());
  return out;
}

// Extracts into root/"deep"/"out"; the error text, "" for none.
std::string ExtractInto(const fs::path& root, const std::string& archive) {
  // The output lies two levels below the root, so a name that climbs one or two folders still
  // lands inside the temporary folder, where AllBelow sees it: ..\x would end up as deep/x.
  fs::create_directories(root / "deep");
  WriteFile(root / "deep" / "a.vlq", archive);
  return ExtractError(root / "deep" / "a.vlq", root / "deep" / "out");
}

}  // namespace

TEST(HostileArchive, NamesNeverLeadOutsideTheExtractPath) {
  struct Case {
    std::string name;
    bool folder;
  };
  // The names cover both separators, drive and network prefixes, empty parts, and climbs behind a
  // harmless first folder. A folder entry's name ends in ".", so ..\. stands for the parent
  // itself. The NUL case gives its length, 3, because the literal alone would end at the NUL.
  const std::vector<Case> cases = {
      {"..\\x", false},       {"C:\\x", false},      {"\\\\srv\\x", false}, {"a/../../x", false},
      {"/etc/x", false},      {std::string("a\0b", 3), false}, {"\\x", false},  {"a\\..\\..\\x", false},
      {"..", false},          {".", false},          {"a\\\\x", false},    {"..\\.", true},
      {"C:.", true},          {"x\\", false},        {"\x85\x40", false},  {"sub\\.\\x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    TempDir t;
    TFileEntry e = FileEntryNamed(c.name, c.folder ? 0 : 3);
    if (c.folder) e.Flags = efFolder | efLastPart;
    std::vector<RawBlock> blocks;
    if (!c.folder) blocks.push_back(Stored("bad"));
    const std::string err = ExtractInto(t.Path(), ArchiveBytes(NewHeader(), {RawEntry{e, blocks}}));
    EXPECT_NE(err.find("leads outside the extraction folder"), std::string::npos) << err;
    // Comparing the whole tree catches a stray file under any name and shows that the output
    // folder stays empty. The absolute /etc/x lies outside the tree and is checked after the loop.
    EXPECT_EQ(AllBelow(t.Path()), (std::set<std::string>{"deep", "deep/a.vlq", "deep/out"}));
  }
  EXPECT_FALSE(fs::exists("/etc/x"));
}

TEST(HostileArchive, UnsafeEntryIsSkippedWhenTheUserGoesOn) {
  TempDir t;
  WriteFile(t / "a.vlq", ArchiveBytes(NewHeader(), {RawEntry{FileEntryNamed("..\\evil", 3), {Stored("bad")}},
                                                    RawEntry{FileEntryNamed("GOOD.DB", 4), {Stored("good")}}}));
  TArchiver a;
  a.SetFileName(t / "a.vlq");
  a.SetExtractPath(t / "out");
  a.SetErrorAction(eaContinue);
  int errors = 0;
  // The handler leaves the action at eaContinue, so the reader must pass over the refused entry's
  // block and find the next entry at its right place; GOOD.DB proves that it did.
  a.OnError = [&](TArchiverRoot*, const std::exception&, const TFileEntry&, TErrorAction&) { ++errors; };
  a.Open();
  a.ExtractAll();
  a.Close();
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(ReadFile(t / "out" / "GOOD.DB"), "good");
  EXPECT_FALSE(fs::exists(t / "evil"));
}

// A damaged name is told for what it is, in a box of a screen's width, without a control
// character: the question after the error names the entry as the error does.
TEST(HostileArchive, ABadNameIsToldShortAndPrintable) {
  struct Case {
    const char* what;
    std::string name;
    const char* error;
  };
  const Case cases[] = {
      {"300 characters", std::string(300, 'n') + ".DB", "is too long for a file name"},
      {"a folder of 300 characters", "Sub\\" + std::string(300, 'f') + "\\F.DB", "is too long for a file name"},
      {"a NUL", std::string("A\0B.DB", 6), "leads outside the extraction folder"},
      {"a tab", "A\tB.DB", "leads outside the extraction folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    WriteFile(t / "a.vlq", ArchiveBytes(NewHeader(), {RawEntry{FileEntryNamed(c.name, 2), {Stored("ok")}}}));
    vela::ScriptedMessages messages;
    messages.Answer(vela::mrYes);  // go on without the entry
    TArchiver a;
    a.SetFileName(t / "a.vlq");
    a.SetExtractPath(t / "out");
    a.SetErrorAction(eaAsk);
    a.Open();
    a.ExtractAll();
    a.Close();
    ASSERT_EQ(messages.Texts().size(), 1u);
    const std::string text = messages.Texts()[0];
    EXPECT_NE(text.find(c.error), std::string::npos) << text;
    std::size_t longestLine = 0;
    // Each pass measures one line. At the last, find gives npos, which min turns into the text's
    // size, so start becomes size + 1 and the loop ends. "ab", a line feed and "cde" give 2 and 3.
    for (std::size_t start = 0, end; start <= text.size(); start = end + 1) {
      end = std::min(text.find('\n', start), text.size());
      longestLine = std::max(longestLine, end - start);
    }
    EXPECT_LT(longestLine, 120u) << text;
    // Read as unsigned, the bytes of a multi-byte character count as 0x80 and above; as signed
    // chars they would be negative and fail.
    for (unsigned char ch : text) EXPECT_TRUE(ch >= 0x20 || ch == '\n') << static_cast<int>(ch);
    EXPECT_FALSE(fs::exists(t / "out" / "F.DB"));
  }
}

TEST(HostileArchive, SymbolicLinkInTheTargetDoesNotLeadOut) {
  TempDir t;
  fs::create_directories(t / "elsewhere");
  fs::create_directories(t / "deep" / "out");
  // The stored name Sub\x is harmless in itself, so it can only be refused by looking at what
  // already stands in the target folder.
  fs::create_directory_symlink(t / "elsewhere", t / "deep" / "out" / "Sub");
  EXPECT_NE(ExtractInto(t.Path(), ArchiveBytes(NewHeader(), {RawEntry{FileEntryNamed("Sub\\x", 3), {Stored("bad")}}}))
                .find("leads outside"),
            std::string::npos);
  EXPECT_TRUE(fs::is_empty(t / "elsewhere"));
}

// A split at each byte 0x5C would cut 表 in two and make a folder of its first byte. Double-byte
// characters have to be stepped over whole: in 表\ソ.DB only the second of the three 0x5C bytes is a
// separator.
TEST(HostileArchive, TrailByte5CStaysInsideOneName) {
  TempDir t;
  const std::string name = SJ("表示.DB");  // 表 = 0x95 0x5C
  ASSERT_EQ(name[1], '\\');
  const std::string err = ExtractInto(t.Path(), ArchiveBytes(NewHeader(), {RawEntry{FileEntryNamed(name, 2), {Stored("ok")}}}));
  EXPECT_EQ(err, "");
  EXPECT_EQ(AllBelow(t / "deep" / "out"), std::set<std::string>{"表示.DB"});
  EXPECT_EQ(StoredNameToRelative(SJ("表\\ソ.DB"), false), fs::path("表") / "ソ.DB");
  EXPECT_EQ(StoredNameToRelative(".", true), fs::path());
  EXPECT_EQ(StoredNameToRelative("Sub\\.", true), fs::path("Sub"));
}

TEST(HostileArchive, SizesAreCheckedBeforeTheyAreBelieved) {
  const std::string data = "0123456789";
  // The declared size defaults to 10, the length of data, so a case that damages the block leaves
  // the entry itself in order.
  auto one = [&](std::vector<RawBlock> blocks, std::uint32_t size = 10) {
    return ArchiveBytes(NewHeader(), {RawEntry{FileEntryNamed("F.DB", size), std::move(blocks)}});
  };
  auto withHeader = [&](auto change) {
    TArchiveHeader h = NewHeader();
    change(h);
    return ArchiveBytes(h, {RawEntry{FileEntryNamed("F.DB", 10), {Stored(data)}}});
  };
  struct Case {
    const char* what;
    std::string archive;
    std::string error;
  };
  RawBlock zero = Stored(data);
  zero.Length = 0;
  RawBlock most = Stored(data);
  // INT32_MIN has no positive counterpart in 32 bits, so negating it to get a byte count would
  // overflow; it must be refused first.
  most.Length = INT32_MIN;
  RawBlock huge = Stored(data);
  huge.Length = 70000;
  // One byte more than a full block of 65536. The case declares 65537 as the file's size too, so a
  // size mismatch cannot be what refuses it.
  RawBlock bigStored = Stored(std::string(65537, 's'));
  std::string longName = [&] {
    TFileEntry e = FileEntryNamed(std::string(2000, 'n'), 10);
    return ArchiveBytes(NewHeader(), {RawEntry{e, {Stored(data)}}});
  }();
  std::string pastEnd = one({Stored(data)});
  pastEnd[16] = static_cast<char>(0xFF);  // EndOfData far beyond the file
  std::string partPastEnd = [&] {
    RawEntry r{FileEntryNamed("F.DB", 10), {Stored(data)}};
    r.KeepSizes = true;
    // The block takes 8 + 10 = 18 bytes, yet the part claims 5000, which reaches past the end of
    // data. PartSize stays at 10, so only the stored extent is wrong.
    r.Entry.StoredSize = r.Entry.PartStored = 5000;
    r.Entry.PartSize = 10;
    return ArchiveBytes(NewHeader(), {r});
  }();
  // The expansion cases declare 10 bytes and deliver 5, 20 and 4. The truncated file is caught by
  // its header, which still names the full length when only 300 bytes are left.
  const std::vector<Case> cases = {
      {"block size 0", withHeader([](TArchiveHeader& h) { h.BlockSize = 0; }), "block size is out of range"},
      {"block size 512", withHeader([](TArchiveHeader& h) { h.BlockSize = 512; }), "block size is out of range"},
      {"block size 2^31", withHeader([](TArchiveHeader& h) { h.BlockSize = 0x80000000u; }), "block size is out of range"},
      {"length 0", one({zero}), "block length is invalid"},
      {"length INT32_MIN", one({most}), "block length is invalid"},
      {"length beyond buffer", one({huge}), "larger than its room"},
      {"stored beyond block", one({bigStored}, 65537), "larger than its room"},
      {"long name", longName, "stored name is too long"},
      {"end of data beyond file", pastEnd, "end of data lies outside the file"},
      {"part beyond end of data", partPastEnd, "runs past the end of data"},
      {"short expansion", one({Stored("01234")}), "does not match its size"},
      {"long expansion", one({Stored(data), Stored(data)}), "does not match its size"},
      {"packed expansion short", one({Packed("0123")}), "does not match its size"},
      {"not zlib", one({RawBlock{4, "zzzz"}}), "Could not uncompress Block"},
      {"segmented", withHeader([](TArchiveHeader& h) { h.Flags &= ~afFinalSegment; }), "several segments"},
      {"segment 2", withHeader([](TArchiveHeader& h) { h.Segment = 2; }), "several segments"},
      {"solid", withHeader([](TArchiveHeader& h) { h.Flags |= afSolid; }), "Solid archives"},
      {"enciphered", withHeader([](TArchiveHeader& h) { h.Flags |= afCrypted; }), "Enciphered archives"},
      {"truncated", one({Stored(data)}).substr(0, 300), "end of data lies outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    const std::string err = ExtractInto(t.Path(), c.archive);
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
  }
}

TEST(HostileArchive, UnfinishedOrContinuedEntriesAreRefused) {
  // The changes leave out the last-part flag, let the part begin at offset 10, and mark it
  // enciphered. The + turns each lambda into a plain function pointer, since lambdas have distinct
  // types and the list needs a single one.
  for (auto change : {+[](TFileEntry& e) { e.Flags = efFile; }, +[](TFileEntry& e) { e.PartOffset = 10; },
                      +[](TFileEntry& e) { e.Flags |= efCrypted; }}) {
    TempDir t;
    TFileEntry e = FileEntryNamed("F.DB", 3);
    change(e);
    const std::string err = ExtractInto(t.Path(), ArchiveBytes(NewHeader(), {RawEntry{e, {Stored("abc")}}}));
    EXPECT_NE(err, "");
    // A refusal must not leave even an empty or half-written file behind.
    EXPECT_FALSE(fs::exists(t / "deep" / "out" / "F.DB"));
  }
}
