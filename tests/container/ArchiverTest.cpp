// Packing and extracting folders: names, dates, filters, progress, errors and questions.
#include "ArchiveBuilder.h"
#include "support/TestSupport.h"
#include "container/Archiver.h"
#include "platform/BinStream.h"
#include "platform/MessageService.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace archivetest;
using testsupport::ReadFile;
using testsupport::SJ;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// Sets access and modification time to the same whole second. The ASSERT returns from this helper
// alone, so on failure the calling test is marked failed but runs on.
void SetMTime(const fs::path& p, std::time_t t) {
  struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

std::time_t MTime(const fs::path& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_mtime;
}

// Every file and folder below root, relative, with the content of files ("/" for folders).
std::map<std::string, std::string> Tree(const fs::path& root) {
  // The map sorts by path, so two trees compare equal whatever order the file system lists them
  // in. An empty file maps to "" and a folder to "/", which keeps the two apart.
  std::map<std::string, std::string> out;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    out[rel] = e.is_directory() ? "/" : ReadFile(e.path());
  }
  return out;
}

// Collects the entry names in archive order, as the raw bytes stored, so Japanese names must be
// compared with SJ(...) strings. Enumerate needs no Open before it here. The option asks for the
// entries of empty folders as well, such as "A\.".
std::vector<std::string> StoredNames(const fs::path& archive) {
  TArchiver a;
  a.SetFileName(archive);
  std::vector<std::string> names;
  a.SetOptions(a.Options().With(oShowEmptyFolders));
  a.OnEnumeration = [&](TArchiverRoot*, const TFileEntry& e) { names.push_back(e.Name); };
  a.Enumerate();
  a.Close();
  return names;
}

// Leaves the error and restore actions at their defaults, which ask, so callers pass a sound
// archive and a destination without files in it. The destination need not exist yet.
void Extract(const fs::path& archive, const fs::path& dest) {
  TArchiver a;
  a.SetFileName(archive);
  a.SetExtractPath(dest);
  a.Open();
  a.ExtractAll();
  a.Close();
}

}  // namespace

TEST(Archiver, FolderTreeWithJapaneseNamesRoundTripsWithDates) {
  TempDir t;
  const fs::path w = t / "work";
  fs::create_directories(w / "Sub" / "深い");
  fs::create_directories(w / "空");
  WriteFile(w / "MITDATA.DB", std::string(200000, 'm') + "end");
  WriteFile(w / "見積書.TXT", "見積");
  WriteFile(w / "表.BMP", "0x5C trail byte");  // 表 is 0x95 0x5C
  WriteFile(w / "Sub" / "PIC.BMP", "pic");
  // ソ is 0x83 0x5C in Shift-JIS, so this name also holds a backslash byte that is no separator.
  // The file is empty, which covers an entry without content.
  WriteFile(w / "Sub" / "深い" / "ソ.DAT", "");
  const std::time_t stamp = 1600000000;  // even
  // Stamped after all files are written, since each write would set the time anew.
  for (auto& e : fs::recursive_directory_iterator(w))
    if (e.is_regular_file()) SetMTime(e.path(), stamp);

  TArchiver a;
  a.SetFileName(t / "DOC.VLQ");
  a.Open();
  ASSERT_TRUE(a.AddDirectory(w));
  a.Close();

  // Files of a folder come before its subfolders. 表 (U+8868) precedes 見積書 (U+898B) in Unicode
  // order; by their Shift-JIS bytes, 0x95 0x5C and 0x8C 0xA9, they would be the other way round.
  // The empty folder 空 is kept as an entry ending in "\.".
  EXPECT_EQ(StoredNames(t / "DOC.VLQ"),
            (std::vector<std::string>{"MITDATA.DB", SJ("表.BMP"), SJ("見積書.TXT"), SJ("Sub\\PIC.BMP"),
                                      SJ("Sub\\深い\\ソ.DAT"), SJ("空\\.")}));
  Extract(t / "DOC.VLQ", t / "out");
  EXPECT_EQ(Tree(t / "out"), Tree(w));
  for (auto& e : fs::recursive_directory_iterator(t / "out"))
    if (e.is_regular_file()) {
      EXPECT_EQ(MTime(e.path()), stamp) << e.path();
    }
}

TEST(Archiver, OnlyEmptySubfoldersGiveOneEntryEach) {
  TempDir t;
  fs::create_directories(t / "w" / "A");
  fs::create_directories(t / "w" / "B");
  TArchiver a;
  a.SetFileName(t / "a.vlq");
  a.Open();
  ASSERT_TRUE(a.AddDirectory(t / "w"));
  // The count is already up to date in the header before Close. The packed folder itself gets no
  // entry, as neither A nor B is a file and both have their own.
  EXPECT_EQ(a.Header().EntryCount, 2u);
  a.Close();
  EXPECT_EQ(StoredNames(t / "a.vlq"), (std::vector<std::string>{"A\\.", "B\\."}));
  Extract(t / "a.vlq", t / "out");
  EXPECT_TRUE(fs::is_directory(t / "out" / "A"));
  EXPECT_TRUE(fs::is_directory(t / "out" / "B"));
}

TEST(Archiver, RefusedFilesCountTowardsProgressAndTheArchiveNeverHoldsItself) {
  TempDir t;
  fs::create_directory(t / "w");
  WriteFile(t / "w" / "KEEP.DB", std::string(1000, 'k'));
  WriteFile(t / "w" / "DROP.TMP", std::string(3000, 'd'));
  TArchiver a;
  // Open comes before the walk, so the archive can turn up among the files of the folder being
  // packed and has to be left out.
  a.SetFileName(t / "w" / "SELF.VLQ");  // inside the folder it packs
  std::vector<int> percents;
  a.OnFileProgress = [&](TArchiverRoot*, int p) { percents.push_back(p); };
  a.OnAddFile = [](TArchiverRoot*, TFileEntry& e, bool& accept) { accept = e.Name != "DROP.TMP"; };
  a.Open();
  ASSERT_TRUE(a.AddDirectory(t / "w"));
  a.Close();
  EXPECT_EQ(StoredNames(t / "w" / "SELF.VLQ"), std::vector<std::string>{"KEEP.DB"});
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.front(), 0);
  // KEEP.DB is 1,000 of the 4,000 bytes of the two files. If the refused 3,000 were not counted as
  // done, progress would stop near 25.
  EXPECT_EQ(percents.back(), 100);
}

TEST(Archiver, MissingFolderWritesNothingAndSecondFolderAppends) {
  TempDir t;
  TArchiver a;
  a.SetFileName(t / "a.vlq");
  a.Open();
  // A missing folder is reported by the return value, not by an exception, and the archiver stays
  // open and usable for the two calls below.
  EXPECT_FALSE(a.AddDirectory(t / "nowhere"));
  fs::create_directory(t / "one");
  fs::create_directory(t / "two");
  WriteFile(t / "one" / "1.DB", "1");
  WriteFile(t / "two" / "2.DB", "2");
  EXPECT_TRUE(a.AddDirectory(t / "one"));
  EXPECT_TRUE(a.AddDirectory(t / "two"));
  a.Close();
  EXPECT_EQ(StoredNames(t / "a.vlq"), (std::vector<std::string>{"1.DB", "2.DB"}));
}

TEST(Archiver, ResetStartsAnEmptyArchive) {
  TempDir t;
  fs::create_directory(t / "w");
  WriteFile(t / "w" / "OLD.DB", "old");
  TArchiver first;
  first.SetFileName(t / "a.vlq");
  first.Open();
  ASSERT_TRUE(first.AddDirectory(t / "w"));
  first.Close();
  // With OLD.DB gone from the folder, it could reach the new listing only from the old archive's
  // content.
  fs::remove(t / "w" / "OLD.DB");
  WriteFile(t / "w" / "NEW.DB", "new");
  TArchiver second;
  second.SetFileName(t / "a.vlq");
  // Reset leaves the archive open, so AddDirectory follows without a call to Open.
  EXPECT_TRUE(second.Reset());
  EXPECT_TRUE(second.AddDirectory(t / "w"));
  second.Close();
  EXPECT_EQ(StoredNames(t / "a.vlq"), std::vector<std::string>{"NEW.DB"});
}

TEST(Archiver, ResetInPlaceWritesANewArchiveIntoTheSameFile) {
  TempDir t;
  fs::create_directories(t / "w");
  WriteFile(t / "w" / "NEW.DB", "new");
  // The old content is no archive, so ResetInPlace must succeed without being able to read a
  // header from it.
  WriteFile(t / "a.vlq", "not an archive yet");
  struct stat before {};
  ASSERT_EQ(::stat((t / "a.vlq").c_str(), &before), 0);
  TArchiver a;
  a.SetFileName(t / "a.vlq");
  ASSERT_TRUE(a.ResetInPlace());
  EXPECT_TRUE(a.AddDirectory(t / "w"));
  a.Close();
  struct stat after {};
  ASSERT_EQ(::stat((t / "a.vlq").c_str(), &after), 0);
  // The same inode shows that the file was rewritten, not deleted and created again under its
  // name.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(StoredNames(t / "a.vlq"), std::vector<std::string>{"NEW.DB"});
  // No file, or a link in its place: nothing to write into.
  TArchiver missing;
  missing.SetFileName(t / "b.vlq");
  EXPECT_FALSE(missing.ResetInPlace());
  // The link points to a valid archive, so the refusal is due to the link itself and not to what
  // it leads to.
  fs::create_symlink(t / "a.vlq", t / "c.vlq");
  TArchiver link;
  link.SetFileName(t / "c.vlq");
  EXPECT_FALSE(link.ResetInPlace());
  EXPECT_FALSE(fs::exists(t / "b.vlq"));
}

TEST(Archiver, ResetThatCannotDeleteFailsAndAppendsNothing) {
  TempDir t;
  // A path that cannot be deleted even by root: a folder that is not empty.
  fs::create_directories(t / "a.vlq" / "inside");
  TArchiver a;
  a.SetFileName(t / "a.vlq");
  try {
    // Deleting must fail with an exception. Going on regardless would append to whatever lies at
    // the path.
    a.Reset();
    FAIL() << "Reset succeeded";
  } catch (const EArchiver& e) {
    EXPECT_EQ(std::string(e.what()), "Can not delete " + (t / "a.vlq").string());
  }
  EXPECT_FALSE(a.IsOpen());
  EXPECT_TRUE(fs::is_directory(t / "a.vlq" / "inside"));
}

TEST(Archiver, FileVanishingDuringTheWalkFailsTheRun) {
  TempDir t;
  fs::create_directory(t / "w");
  WriteFile(t / "w" / "A.DB", "a");
  WriteFile(t / "w" / "B.DB", "b");
  TArchiver a;
  a.SetFileName(t / "a.vlq");
  // A.DB is offered first, and its handler removes B.DB before its turn. The loss must show in the
  // result of AddDirectory, which depends on A.DB being visited before B.DB.
  a.OnAddFile = [&](TArchiverRoot*, TFileEntry& e, bool&) {
    if (e.Name == "A.DB") fs::remove(t / "w" / "B.DB");
  };
  a.Open();
  EXPECT_FALSE(a.AddDirectory(t / "w"));
  a.Close();
}

TEST(Archiver, MissingArchiveIsNotCreatedByExtraction) {
  TempDir t;
  TArchiver a;
  a.SetFileName(t / "GONE.VLQ");
  a.SetExtractPath(t / "out");
  // Open accepts the missing file and the error comes from ExtractAll. Open followed directly by
  // Close would make an empty archive, as the next test shows, but after an attempted extraction
  // no file may be left behind.
  a.Open();
  EXPECT_THROW(a.ExtractAll(), EArchiver);
  a.Close();
  EXPECT_FALSE(fs::exists(t / "GONE.VLQ"));
}

TEST(Archiver, OpenAndCloseOnAMissingFileMakesAnEmptyArchive) {
  TempDir t;
  TArchiver a;
  // The folder NEW does not exist either and is made along with the file. 273 bytes is the header
  // of an archive without a comment.
  a.SetFileName(t / "NEW" / "T.VQL");
  a.Open();
  a.Close();
  EXPECT_EQ(fs::file_size(t / "NEW" / "T.VQL"), 273u);
}

namespace {

// Replaces the measured free space by a number of the test's choosing, so that a full drive can be
// played without filling one.
class TTightArchiver : public TArchiver {
 public:
  std::int64_t free = 0;

 protected:
  std::int64_t FreeSpace() const override { return free; }
};

// Bytes that deflate cannot shrink, so that a file takes about its own size in the archive. They
// come from a linear congruential generator with unsigned wraparound, hence the same for the same
// seed. The shift by 16 skips the low bits, which repeat after short periods.
std::string Noise(std::size_t n, unsigned seed) {
  std::string noise(n, '\0');
  for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
  return noise;
}

}  // namespace

// A run that needs a second segment (too little room where the archive lies, or its largest
// size reached) ends at the first file that does not fit, as every file after it would: the
// archive stays one file holding the files before, and nobody is asked whether to go on.
TEST(Archiver, ARunThatOutgrowsItsSegmentEndsWithoutASecondSegmentOrAQuestion) {
  TempDir t;
  fs::create_directory(t / "w");
  WriteFile(t / "w" / "A.DB", std::string(1000, 'a'));
  // The seed is the first letter of the name, so the three files differ in content.
  for (const char* name : {"B.DB", "C.DB", "D.DB"}) WriteFile(t / "w" / name, Noise(200000, name[0]));
  struct TCase {
    const char* What;
    std::int64_t Free;  // -1: not known
    int MaxSegment;
    std::string Text;
  };
  // In the first case 67,536 free bytes hold the header and the well compressed A.DB but not
  // 200,000 bytes of noise. In the second the segment may grow to 196,608 bytes, less than B.DB
  // alone needs.
  const TCase cases[] = {
      {"free space", 65536 + 2000, 0, "There's not enough free space on drive "},  // the header and A.DB
      {"segment size", -1, 3 * 65536, "Archives of several segments are not supported"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const fs::path archive = t / (std::string(c.What) + ".vlq");
    vela::ScriptedMessages msgs;
    // Answers lie ready for each of the three files that do not fit, so a run that did ask would
    // carry on and be caught by the count of questions below.
    for (int i = 0; i < 3; ++i) msgs.Answer(vela::mrYes);
    int errors = 0;
    {
      TTightArchiver a;
      a.free = c.Free;
      a.SetMaxSegmentSize(c.MaxSegment);
      a.OnError = [&](TArchiverRoot*, const std::exception&, const TFileEntry&, TErrorAction&) { ++errors; };
      a.SetFileName(archive);
      a.Open();
      try {
        (void)a.AddDirectory(t / "w");
        // ADD_FAILURE does not leave the test, so Close is still reached.
        ADD_FAILURE() << "the run went on";
      } catch (const EArchiverFull& e) {
        // Just the start is compared, since the message on free space goes on with the drive.
        EXPECT_EQ(std::string(e.what()).substr(0, c.Text.size()), c.Text);
      }
      a.Close();
    }
    EXPECT_TRUE(msgs.Texts().empty()) << msgs.Texts().size() << " questions";
    // A full archive ends the run as a whole. It is not passed to OnError as the fault of one
    // file.
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(StoredNames(archive), std::vector<std::string>{"A.DB"});
    // The work folder and the archives of the cases so far: no further segment file.
    EXPECT_EQ(std::distance(fs::directory_iterator(t.Path()), fs::directory_iterator()), 2 + (&c - cases));
  }
}

TEST(Archiver, WriteErrorMidFileIsAFailureAndLeavesAValidArchive) {
  TempDir t;
  fs::create_directory(t / "w");
  WriteFile(t / "w" / "A.DB", std::string(100, 'a'));
  WriteFile(t / "w" / "B.DB", std::string(300000, 'b') + std::string(300000, 'c'));
  {
    TArchiver a;
    a.SetFileName(t / "a.vlq");
    a.SetOptions(a.Options().With(oNoSpanning));
    a.SetCompressionLevel(clNone);  // every block stored: the file grows past the limit
    a.SetErrorAction(eaAbort);
    a.Open();
    // By default SIGXFSZ ends the process when a write passes the file size limit. Ignored, it
    // lets the write fail with an error code, which the stream can turn into EWriteError.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Lowers just the soft limit, as an unprivileged process could not raise the hard one again.
    // The 600,000 stored bytes of B.DB pass 200,000 midway, long after A.DB is complete.
    small.rlim_cur = 200000;
    setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_THROW((void)a.AddDirectory(t / "w"), vela::EWriteError);
    // Restored before Close, which may have to write to the archive, and before other tests, since
    // the limit holds for the whole process. EXPECT_THROW above does not return on failure, so
    // this line is reached.
    setrlimit(RLIMIT_FSIZE, &old);
    a.Close();
  }
  // The part of B.DB written before the error must not show up as an entry.
  EXPECT_EQ(StoredNames(t / "a.vlq"), std::vector<std::string>{"A.DB"});
  Extract(t / "a.vlq", t / "out");
  EXPECT_EQ(ReadFile(t / "out" / "A.DB"), std::string(100, 'a'));
}

TEST(Archiver, ErrorQuestionDecidesWhetherToGoOn) {
  TempDir t;
  fs::create_directory(t / "w");
  WriteFile(t / "w" / "A.DB", std::string(5000, 'a'));
  WriteFile(t / "w" / "B.DB", std::string(5000, 'b'));
  {
    TArchiver a;
    a.SetFileName(t / "a.vlq");
    a.Open();
    ASSERT_TRUE(a.AddDirectory(t / "w"));
    a.Close();
  }
  std::string s = ReadFile(t / "a.vlq");
  s[273 + 4 + 4 + 41 + 10] ^= 0x40;  // inside A.DB's block
  WriteFile(t / "a.vlq", s);

  struct Case {
    int answer;
    bool aborted;
  };
  // The error action is left at its default, eaAsk. Yes skips the damaged A.DB and goes on to
  // B.DB. No ends the run with EArchiverAbort, not with the CRC error that led to the question.
  for (Case c : {Case{vela::mrYes, false}, Case{vela::mrNo, true}}) {
    vela::ScriptedMessages msgs;
    msgs.Answer(c.answer);
    TempDir out;
    bool errorSeen = false;
    TArchiver a;
    a.SetFileName(t / "a.vlq");
    a.SetExtractPath(out.Path());
    // The handler leaves the action as it is, so the question still follows.
    a.OnError = [&](TArchiverRoot*, const std::exception&, const TFileEntry&, TErrorAction&) { errorSeen = true; };
    a.Open();
    if (c.aborted)
      EXPECT_THROW(a.ExtractAll(), EArchiverAbort);
    else
      EXPECT_NO_THROW(a.ExtractAll());
    a.Close();
    EXPECT_TRUE(errorSeen);
    ASSERT_EQ(msgs.Shown().size(), 1u);
    EXPECT_EQ(msgs.Shown()[0].caption, "Confirmation");
    const std::string& text = msgs.Shown()[0].text;
    EXPECT_NE(text.find("Error :\nBad CRC: data stored in the archive is corrupted"), std::string::npos);
    EXPECT_NE(text.find("File :\nA.DB\n5,000 bytes  "), std::string::npos);
    // 25 is the length of the closing sentence.
    EXPECT_EQ(text.substr(text.size() - 25), "Do you want to continue ?");
    EXPECT_EQ(fs::exists(out / "B.DB"), !c.aborted);
  }
}

TEST(Archiver, ErrorActionsWithoutQuestion) {
  TempDir t;
  WriteFile(t / "bad.vlq", ArchiveBytes(NewHeader(), {RawEntry{FileEntryNamed("A.DB", 3), {[] {
                                                                  RawBlock b = Stored("abc");
                                                                  // Check stays at its default of 0, which does not
                                                                  // match "abc", so the entry is well formed except
                                                                  // for its check value.
                                                                  b.OverrideCheck = true;
                                                                  return b;
                                                                }()}}}));
  vela::ScriptedMessages msgs;
  {
    TArchiver a;
    a.SetFileName(t / "bad.vlq");
    a.SetExtractPath(t / "o1");
    a.SetErrorAction(eaContinue);
    a.Open();
    EXPECT_NO_THROW(a.ExtractAll());
  }
  {
    TArchiver a;
    a.SetFileName(t / "bad.vlq");
    a.SetExtractPath(t / "o2");
    a.SetErrorAction(eaAbort);
    a.Open();
    // With eaAbort the CRC error itself reaches the caller, while a question answered with No
    // gives EArchiverAbort.
    EXPECT_THROW(a.ExtractAll(), EArchiverBadCRC);
  }
  // Neither action may ask, and no answer was prepared.
  EXPECT_TRUE(msgs.Shown().empty());
}

TEST(Archiver, OverwriteQuestion) {
  TempDir t;
  fs::create_directory(t / "w");
  WriteFile(t / "w" / "A.DB", "new a");
  WriteFile(t / "w" / "B.DB", "new b");
  {
    TArchiver a;
    a.SetFileName(t / "a.vlq");
    a.Open();
    ASSERT_TRUE(a.AddDirectory(t / "w"));
  }
  struct Case {
    std::vector<int> answers;
    std::string a, b;
    std::size_t asked;
    bool aborted;
  };
  // Each answer covers one file, A.DB first, then B.DB. No keeps the old file, and Yes to all
  // answers for the rest, so a single question is shown. Cancel stops the run before B.DB is
  // looked at, so both files stay old.
  for (const Case& c : {Case{{vela::mrNo, vela::mrYes}, "old", "new b", 2, false},
                        // Closing the window skips the file; the extraction goes on.
                        Case{{vela::ScriptedMessages::Closed, vela::mrYes}, "old", "new b", 2, false},
                        Case{{vela::mrYesToAll}, "new a", "new b", 1, false},
                        Case{{vela::mrCancel}, "old", "old", 1, true}}) {
    TempDir out;
    WriteFile(out / "A.DB", "old");
    WriteFile(out / "B.DB", "old");
    vela::ScriptedMessages msgs;
    for (int r : c.answers) msgs.Answer(r);
    TArchiver a;
    a.SetFileName(t / "a.vlq");
    a.SetExtractPath(out.Path());
    a.Open();
    if (c.aborted)
      EXPECT_THROW(a.ExtractAll(), EArchiverAbort);
    else
      a.ExtractAll();
    EXPECT_EQ(ReadFile(out / "A.DB"), c.a);
    EXPECT_EQ(ReadFile(out / "B.DB"), c.b);
    ASSERT_EQ(msgs.Shown().size(), c.asked);
    EXPECT_EQ(msgs.Shown()[0].caption, "Confirm File Overwrite");
    EXPECT_EQ(msgs.Shown()[0].text.substr(0, 15), "Replace File :\n");
  }
}

TEST(Archiver, BusyComponentDoesNothingAndSaysSo) {
  TempDir t;
  fs::create_directory(t / "w");
  WriteFile(t / "w" / "A.DB", "a");
  {
    TArchiver a;
    a.SetFileName(t / "a.vlq");
    a.Open();
    ASSERT_TRUE(a.AddDirectory(t / "w"));
  }
  vela::ScriptedMessages msgs;
  TArchiver a;
  a.SetFileName(t / "a.vlq");
  a.SetExtractPath(t / "out");
  int nested = 0;
  a.OnFileProgress = [&](TArchiverRoot*, int) {
    // Calls back into the running archiver once, on the first progress event. The counter keeps
    // later events from asking again, so exactly one message is expected.
    if (nested++ == 0) a.ExtractAll();
  };
  a.Open();
  a.ExtractAll();
  ASSERT_EQ(msgs.Shown().size(), 1u);
  EXPECT_EQ(msgs.Shown()[0].text, "Component TArchiver is busy. Abort current operation and try again");
  EXPECT_EQ(msgs.Shown()[0].caption, "Warning");
  // The refused inner call must not disturb the outer extraction, which finishes its file.
  EXPECT_EQ(ReadFile(t / "out" / "A.DB"), "a");
}

TEST(Archiver, DefaultsAndSettings) {
  TArchiver a;
  EXPECT_EQ(a.BlockSize(), 65536);
  // An unsuitable block size is ignored and the old value stays, whereas SetMaxSegmentSize below
  // throws for a value it does not take.
  a.SetBlockSize(512);
  EXPECT_EQ(a.BlockSize(), 65536);
  // Pins the whole default option set in one number, so adding or dropping a default option
  // changes it.
  EXPECT_EQ(a.Options().Bits(), 0x86991u);
  EXPECT_EQ(a.ErrorAction(), eaAsk);
  EXPECT_EQ(a.Filter(), "*.*");
  EXPECT_EQ(a.RestoreAction(), raAsk);
  EXPECT_EQ(a.CompressionLevel(), clNormal);
  EXPECT_EQ(a.PathStorage(), psRelative);
  EXPECT_EQ(a.MinFreeSpace(), 1048576);
  EXPECT_EQ(a.Language(), lgAutomatic);
  EXPECT_EQ(a.Messages().BadCRC, "Bad CRC: data stored in the archive is corrupted");
  EXPECT_EQ(a.Messages().AddingFile, "Adding %s (%.0n)");
  EXPECT_THROW(a.SetMaxSegmentSize(100000), EArchiver);
  a.SetMaxSegmentSize(0);
  // A new TExtrMessages already holds the default texts, so replacing the messages with one
  // changed field leaves AddingFile as it was.
  TExtrMessages other;
  other.BadCRC = "changed";
  a.SetMessages(other);
  EXPECT_EQ(a.Messages().BadCRC, "changed");
  EXPECT_EQ(a.Messages().AddingFile, "Adding %s (%.0n)");
}

TEST(Archiver, ExtractNeedsAPath) {
  TArchiver a;
  a.SetFileName("x.vlq");
  try {
    // Called without Open, and x.vlq is never created: the missing path is reported ahead of the
    // missing archive.
    a.ExtractAll();
    FAIL();
  } catch (const EArchiver& e) {
    EXPECT_STREQ(e.what(), "I need a path for the extraction (property ExtractPath)");
  }
}

TEST(Archiver, ExtractedWorkFilesStayWritable) {
  TempDir t;
  TFileEntry e = FileEntryNamed("RO.DB", 2);
  // The stored read-only attribute must not be carried over to the extracted file's mode, or the
  // program could not change its own work files.
  e.Attributes = faReadOnly | faHidden | faSysFile | faArchive;
  WriteFile(t / "a.vlq", ArchiveBytes(NewHeader(), {RawEntry{e, {Stored("ro")}}}));
  Extract(t / "a.vlq", t / "out");
  struct stat st {};
  ASSERT_EQ(stat((t / "out" / "RO.DB").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
}

TEST(ArchMessages, ShortenedNamesForTheWindows) {
  EXPECT_EQ(ShortenFileName("C:\\short\\name.db"), "C:\\short\\name.db");
  EXPECT_EQ(ShortenFileName(std::string(60, 'n')), std::string(47, 'n') + "...");
  // The full name has 9 + 30 + 13 = 52 characters, over the limit of 50. The middle folder gives
  // way to dots, while the drive, the first and last folders and the file name stay.
  EXPECT_EQ(ShortenFileName("C:\\first\\" + std::string(30, 'm') + "\\last\\file.db"),
            "C:\\first\\...\\last\\file.db");
  // With a single folder there is nothing else to drop, so that folder itself is replaced.
  EXPECT_EQ(ShortenFileName("C:\\" + std::string(50, 'o') + "\\file.db"), "C:\\...\\file.db");
  EXPECT_EQ(ThousandsText(1234567), "1,234,567");
  EXPECT_EQ(ThousandsText(0), "0");
}

TEST(Archiver, NamesThatCannotBeStoredFailTheRunButNotTheOthers) {
  // Hangul has no Shift-JIS form, the backslash separates folders in stored names, and the colon
  // marks a drive. All three names are legal on the file system the tests run on.
  for (const char* bad : {"한글.DB", "a\\b.DB", "c:d.DB"}) {
    SCOPED_TRACE(bad);
    TempDir t;
    fs::create_directory(t / "w");
    WriteFile(t / "w" / "GOOD.DB", "good");
    WriteFile(t / "w" / bad, "bad");
    TArchiver a;
    PackRun run = PackContinuing(a, t / "w", t / "a.vlq");
    // Passing over an error still makes the result false, so a caller that ignores OnError learns
    // that a file is absent.
    EXPECT_FALSE(run.ok);
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_NE(run.errors[0].find("can not be stored in an archive"), std::string::npos);
    EXPECT_EQ(StoredNames(t / "a.vlq"), std::vector<std::string>{"GOOD.DB"});
  }
}

TEST(Archiver, StoredNamesFollowPathStorage) {
  TempDir t;
  fs::create_directories(t / "Work" / "Sub");
  WriteFile(t / "Work" / "Sub" / "PIC.BMP", "p");
  struct Case {
    TPathStorage storage;
    bool includeStart;
    std::string name;
  };
  for (const Case& c : {Case{psRelative, false, "Sub\\PIC.BMP"}, Case{psRelative, true, "Work\\Sub\\PIC.BMP"},
                        Case{psNone, false, "PIC.BMP"}}) {
    TArchiver a;
    a.SetFileName(t / "a.vlq");
    a.SetPathStorage(c.storage);
    if (c.includeStart) a.SetOptions(a.Options().With(oIncludeStartingDirectory));
    // The cases share one archive path, so Reset is needed to drop the entry of the case before.
    // If Reset returns false, Open is called instead and the comma expression makes the condition
    // true.
    ASSERT_TRUE(a.Reset() || (a.Open(), true));
    ASSERT_TRUE(a.AddDirectory(t / "Work"));
    a.Close();
    EXPECT_EQ(StoredNames(t / "a.vlq"), std::vector<std::string>{c.name});
  }
}

TEST(Archiver, ExtractionChoices) {
  TempDir t;
  fs::create_directories(t / "w" / "Sub");
  WriteFile(t / "w" / "A.DB", "new");
  WriteFile(t / "w" / "Sub" / "PIC.BMP", "pic");
  SetMTime(t / "w" / "A.DB", 1600000000);
  {
    TArchiver a;
    a.SetFileName(t / "a.vlq");
    a.Open();
    ASSERT_TRUE(a.AddDirectory(t / "w"));
  }
  struct Case {
    const char* what;
    std::function<void(TArchiver&)> setup;
    std::map<std::string, std::string> expect;
    // Older than the packed A.DB, stamped 1600000000, unless a case says otherwise. "update newer"
    // uses 1700000000, so that raUpdate keeps the existing file.
    std::time_t existingStamp = 1500000000;
  };
  // Every case starts with an "old" A.DB in the destination and no Sub folder. "flat" puts PIC.BMP
  // directly into the destination, and "existing only" replaces A.DB but creates neither Sub nor
  // the file in it.
  const std::vector<Case> cases = {
      {"flat", [](TArchiver& a) { a.SetOptions(a.Options().Without(oRestorePath)); },
       {{"A.DB", "new"}, {"PIC.BMP", "pic"}}},
      {"skip existing", [](TArchiver& a) { a.SetRestoreAction(raSkip); },
       {{"A.DB", "old"}, {"Sub", "/"}, {"Sub/PIC.BMP", "pic"}}},
      {"update older", [](TArchiver& a) { a.SetRestoreAction(raUpdate); },
       {{"A.DB", "new"}, {"Sub", "/"}, {"Sub/PIC.BMP", "pic"}}},
      {"update newer", [](TArchiver& a) { a.SetRestoreAction(raUpdate); },
       {{"A.DB", "old"}, {"Sub", "/"}, {"Sub/PIC.BMP", "pic"}}, 1700000000},
      {"existing only", [](TArchiver& a) { a.SetRestoreAction(raExistingOnly); }, {{"A.DB", "new"}}},
      {"refused by handler",
       [](TArchiver& a) {
         // Overwriting is allowed outright, so the handler's refusal is the one thing that can
         // keep "old".
         a.SetRestoreAction(raOverwrite);
         a.OnExtractFile = [](TArchiverRoot*, const TFileEntry& e, fs::path&, bool& accept) {
           accept = e.Name != "A.DB";
         };
       },
       {{"A.DB", "old"}, {"Sub", "/"}, {"Sub/PIC.BMP", "pic"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir out;
    WriteFile(out / "A.DB", "old");
    SetMTime(out / "A.DB", c.existingStamp);
    TArchiver a;
    a.SetFileName(t / "a.vlq");
    a.SetExtractPath(out.Path());
    c.setup(a);
    a.Open();
    a.ExtractAll();
    a.Close();
    EXPECT_EQ(Tree(out.Path()), c.expect);
  }
}

TEST(Archiver, RefusedArchiveAndCommentAndFileList) {
  TempDir t;
  fs::create_directory(t / "w");
  WriteFile(t / "w" / "A.DB", "a");
  {
    TArchiver a;
    a.SetFileName(t / "a.vlq");
    a.SetComment("note");
    // The comment's 4 bytes follow the 273 of the header, so an archive without entries ends at
    // 277. That is also where the first entry starts, as its EntryOffset shows below.
    EXPECT_EQ(a.Header().EndOfData, 277u);
    ASSERT_TRUE(a.AddDirectory(t / "w"));
    a.Close();
  }
  std::string shown;
  TArchiver a;
  a.SetFileName(t / "a.vlq");
  // The option makes Open fill FileList, which is read here without an Enumerate.
  a.SetOptions(a.Options().With(oMaintainFileDirectory));
  a.OnShowComment = [&](TArchiverRoot*, const std::string& c) { shown = c; };
  a.Open();
  EXPECT_EQ(shown, "note");
  ASSERT_EQ(a.FileList().size(), 1u);
  EXPECT_EQ(a.FileList()[0].Name, "A.DB");
  EXPECT_EQ(a.FileList()[0].EntryOffset, 277u);
  a.Close();
  a.OnAcceptArchive = [](TArchiverRoot*, const TArchiveHeader& h, bool& accept) { accept = h.Comment != "note"; };
  EXPECT_THROW(
      {
        try {
          a.Open();
        } catch (const EArchiver& e) {
          EXPECT_STREQ(e.what(), "This archive can not be used");
          // Passed on so that EXPECT_THROW sees it, after the text has been checked.
          throw;
        }
      },
      EArchiver);
  // An archive refused by the handler must not stay open after the exception.
  EXPECT_FALSE(a.IsOpen());
}

// A first file larger than the segment may grow: nothing is stored, and the archive stays a
// valid one of its header alone.
TEST(Archiver, SegmentLimitFailsInsteadOfSpanning) {
  TempDir t;
  fs::create_directory(t / "w");
  // 400,000 bytes of noise cannot be packed into the 196,608 that the segment may hold.
  WriteFile(t / "w" / "BIG.DB", Noise(400000, 7));
  TArchiver a;
  a.SetMaxSegmentSize(3 * 65536);
  a.SetFileName(t / "DOC.VLQ");
  a.Open();
  EXPECT_THROW((void)a.AddDirectory(t / "w"), EArchiverFull);
  a.Close();
  EXPECT_TRUE(StoredNames(t / "DOC.VLQ").empty());
  // The file is cut back to the bare header, with no remains of BIG.DB behind it.
  EXPECT_EQ(fs::file_size(t / "DOC.VLQ"), 273u);
  EXPECT_FALSE(fs::exists(t / "DOC-002.mmm"));
}

TEST(Archiver, ReadOnlyArchiveRefusesAdditions) {
  TempDir t;
  fs::create_directory(t / "w");
  WriteFile(t / "w" / "A.DB", "a");
  TArchiveHeader h = NewHeader();
  h.Flags |= afReadOnly;
  // Without entries the archive is the header alone. Opening it works, and the flag is enforced
  // when something is to be added.
  WriteFile(t / "ro.vlq", ArchiveBytes(h, {}));
  TArchiver a;
  a.SetFileName(t / "ro.vlq");
  a.Open();
  EXPECT_THROW((void)a.AddDirectory(t / "w"), EArchiver);
  a.Close();
  // The refusal comes before anything is written, and Close leaves the size as it was.
  EXPECT_EQ(fs::file_size(t / "ro.vlq"), 273u);
}
