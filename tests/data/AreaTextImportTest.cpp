// The import run: levels, owner rows, row types, shifts, the log, and the malformed files that
// are rejected line by line.
#include "AreaTextSupport.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Files.h"
#include "support/TableSample.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/mount.h>

using namespace areatext;
using testsupport::SJ;
using testsupport::TempDir;

namespace {

class AreaTextImportTest : public ::testing::Test {
 protected:
  AreaTextImportTest() {
    defs.Defines().SetRecord(0, Def(ckText, SJ("名称")));
    defs.Defines().SetRecord(1, Def(ckNumber, SJ("数量")));
    defs.Defines().SetRecord(2, Def(ckNumber, SJ("金額"), "=B0*2"));
  }

  TImportRunResult Import(std::string_view bytes, TImportOptions o = AreaOptions(), TImportMapping m = Straight(2)) {
    TAreaTextImport run(mit.table, defs, o, std::move(m));
    return run.Run(DecodeAreaText(bytes));
  }
  std::vector<TStored> Rows() { return ReadAll(dir.Path(), kAreaFiles[arMit].Table); }
  // Rows by ID.
  TStored Row(int id) {
    for (const TStored& s : Rows())
      if (s.Id == id) return s;
    ADD_FAILURE() << "no row " << id;
    return {};
  }

  TempDir dir;
  TLevelTable mit{dir.Path(), kAreaFiles[arMit].Table};
  TSheetCtrl defs;
};

// Fails a step of writing the level tables: the nth alone, or the nth and every one after it.
class StepFault {
 public:
  StepFault(vela::TFileStep step, int nth, int error, bool once) {
    old_ = vela::SetFileFaultHook([=, this](vela::TFileStep s, const std::filesystem::path& p) {
      if (s != step || p.filename() != "MITDATA.DB") return 0;
      ++seen_;
      return seen_ == nth || (!once && seen_ > nth) ? error : 0;
    });
  }
  ~StepFault() { vela::SetFileFaultHook(std::move(old_)); }
  StepFault(const StepFault&) = delete;
  StepFault& operator=(const StepFault&) = delete;
  int Seen() const { return seen_; }

 private:
  vela::TFileFaultHook old_;
  int seen_ = 0;
};

// What an import that could not be finished left: nothing of it, the file byte for byte as
// before, or the rows before the stop with their owners; never a row without its owner.
void ExpectNoHalfImport(const TImportRunResult& r, const std::string& before, const std::filesystem::path& folder,
                        std::size_t rowsBefore) {
  const std::vector<TStored> rows = ReadAll(folder, kAreaFiles[arMit].Table);
  EXPECT_EQ(Orphans(rows), std::vector<int>{});
  EXPECT_FALSE(r.Ok);
  EXPECT_TRUE(r.TableFailed);
  if (r.RowsImported == 0) {
    EXPECT_TRUE(testsupport::ReadFile(folder / "MITDATA.DB") == before) << "the table file changed";
    EXPECT_EQ(r.Message, importmsg::NotWritten());
  } else {
    EXPECT_EQ(rows.size(), rowsBefore + static_cast<std::size_t>(r.RowsImported + r.OwnerRowsInserted));
    EXPECT_NE(r.Log.find(importlog::AbortFile()), std::string::npos);
  }
}

}  // namespace

TEST_F(AreaTextImportTest, LinesBecomeRowsWithCellsAsTypedInput) {
  const TImportRunResult r = Import(SJ("1,2,,,1,,,\"工事\",1,234\r\n1,4098,,2,1,,,\"007\",\"5%\"\r\n"));
  EXPECT_TRUE(r.Ok) << testsupport::U8(r.Log);
  EXPECT_EQ(r.RowsImported, 2);
  const TStored a = Row(1);
  EXPECT_EQ(a.Parent, 0);
  EXPECT_EQ(a.Line, 1);
  EXPECT_EQ(a.Attr, 2);
  EXPECT_EQ(a.Inputs.at(0), SJ("工事"));
  EXPECT_EQ(a.Inputs.at(1), "1");  // the unquoted comma split the field
  // A column with a formula that no field fills gets its "." and counts.
  EXPECT_EQ(a.Inputs.at(2), ".");
  EXPECT_EQ(a.Count, 5);
  const TStored b = Row(2);
  EXPECT_EQ(b.Line, 4);
  EXPECT_EQ(b.Attr, 4098);
  EXPECT_EQ(b.Inputs.at(0), "'007");
  EXPECT_EQ(b.Inputs.at(1), "'5%");
}

TEST_F(AreaTextImportTest, ASkippedLevelGetsAnOwnerRow) {
  const TImportRunResult r = Import("1,2,,,1,,,a\r\n3,2,,,1,,,b\r\n");
  EXPECT_TRUE(r.Ok);
  EXPECT_EQ(r.OwnerRowsInserted, 1);
  const TStored owner = Row(2);
  EXPECT_EQ(owner.Parent, 1);
  EXPECT_EQ(owner.Line, 1);
  EXPECT_EQ(owner.Attr, 4);
  EXPECT_EQ(owner.Count, 0);
  EXPECT_EQ(Row(3).Parent, 2);
  // The row the lower lines went under owns a level with data.
  EXPECT_EQ(Row(1).Attr, 4);
}

TEST_F(AreaTextImportTest, ALevelUpForgetsTheLinesBelow) {
  Import("1,2,,,1,,,a\r\n2,2,,,1,,,b\r\n2,2,,,1,,,c\r\n1,2,,,1,,,d\r\n2,2,,,1,,,e\r\n");
  EXPECT_EQ(Row(4).Line, 2);
  EXPECT_EQ(Row(5).Parent, 4);
  EXPECT_EQ(Row(5).Line, 1);
  EXPECT_EQ(Row(3).Line, 2);
}

TEST_F(AreaTextImportTest, AShiftOfAThousandOrMoreStopsAsALevelOutOfRowsDoes) {
  const TImportRunResult r = Import("1,2,,,1,,,a\r\n2,2,,,1,,,b\r\n1,2,,5000,1,,,x\r\n2,2,,,1,,,c\r\n");
  EXPECT_FALSE(r.Ok);
  EXPECT_TRUE(r.Stopped);
  EXPECT_EQ(r.RowsImported, 2);
  EXPECT_EQ(r.Log, importlog::TooManyRows() + ",1,2,,5000,1,,,x\r\n" + importlog::AbortData() + "\r\n");
  // Below a thousand the shift counts: LINE 999, then 1000, then no row is left.
  const TImportRunResult edge = Import("1,2,,998,1,,,d\r\n1,2,,,1,,,e\r\n1,2,,,1,,,f\r\n");
  EXPECT_TRUE(edge.Stopped);
  EXPECT_EQ(edge.RowsImported, 2);
  EXPECT_EQ(Row(3).Line, 999);
  EXPECT_EQ(Row(4).Line, 1000);
  EXPECT_EQ(edge.Log, importlog::TooManyRows() + ",1,2,,,1,,,f\r\n" + importlog::AbortData() + "\r\n");
}

TEST_F(AreaTextImportTest, LevelsCountFromTheFirstLineAndALevelAboveItStops) {
  const TImportRunResult r = Import("3,2,,,1,,,a\r\n4,2,,,1,,,b\r\n2,2,,,1,,,c\r\n3,2,,,1,,,d\r\n");
  EXPECT_FALSE(r.Ok);
  EXPECT_TRUE(r.Stopped);
  EXPECT_EQ(r.RowsImported, 2);
  EXPECT_EQ(Row(1).Parent, 0);
  EXPECT_EQ(Row(2).Parent, 1);
  EXPECT_EQ(r.Log, importlog::BadLevel() + ",2,2,,,1,,,c\r\n" + importlog::AbortData() + "\r\n");
}

TEST_F(AreaTextImportTest, RateRowsAndRowTypes) {
  const TImportRunResult r = Import("1,9,abc,,1,,,a\r\n1,9,,,1,,,b\r\n1,267,1.5,,1,,,c\r\n1,6,,,1,,,d\r\n1,20,,,1,,,e\r\n1,x,,,1,,,f\r\n");
  EXPECT_EQ(r.RowsImported, 6);
  EXPECT_EQ(Row(1).Attr, 2);
  EXPECT_EQ(Row(2).Attr, 9);
  EXPECT_EQ(Row(2).Percent, 0);
  EXPECT_EQ(Row(3).Attr, 267);
  EXPECT_EQ(Row(3).Percent, 1.5);
  EXPECT_EQ(Row(4).Attr, 2);  // a link row cannot come from a file
  EXPECT_EQ(Row(5).Attr, 2);
  EXPECT_EQ(Row(6).Attr, 2);
  EXPECT_EQ(r.Log, importlog::RateReset() + ",1,9,abc,,1,,,a\r\n" + importlog::AttrReset() + ",1,20,,,1,,,e\r\n");
}

TEST_F(AreaTextImportTest, AFullLevelStopsAndKeepsTheRowsBefore) {
  const TImportRunResult r = Import("1,2,,,1,,,a\r\n1,2,,998,1,,,b\r\n1,2,,,1,,,c\r\n1,2,,,1,,,d\r\n");
  EXPECT_TRUE(r.Stopped);
  EXPECT_EQ(r.RowsImported, 2);
  EXPECT_EQ(Row(2).Line, 1000);
  EXPECT_EQ(r.Log, importlog::TooManyRows() + ",1,2,,,1,,,c\r\n" + importlog::AbortData() + "\r\n");
}

TEST_F(AreaTextImportTest, TooDeepForTheTargetLevelStops) {
  TImportOptions o = AreaOptions(4);
  o.Level = 9;
  o.ParentID = 77;
  const TImportRunResult r = Import("1,2,,,1,,,a\r\n2,2,,,1,,,b\r\n3,2,,,1,,,c\r\n", o);
  EXPECT_EQ(r.RowsImported, 2);
  EXPECT_EQ(Row(1).Parent, 77);
  EXPECT_EQ(r.Log, importlog::TooManyLevels() + ",3,2,,,1,,,c\r\n" + importlog::AbortData() + "\r\n");
}

TEST_F(AreaTextImportTest, RowsGoBelowTheReceivingSheetsLastRow) {
  TImportOptions o = AreaOptions();
  o.LastRow = 7;
  Import("1,2,,,1,,,a\r\n1,2,,1,1,,,b\r\n", o);
  EXPECT_EQ(Row(1).Line, 6);
  EXPECT_EQ(Row(2).Line, 8);
}

TEST_F(AreaTextImportTest, ARowWithoutMappedCellsHasNoCount) {
  Import("1,2,,,1,,,\r\n1,2,,,1,,,,,,x\r\n");
  EXPECT_EQ(Row(1).Count, 0);
  EXPECT_TRUE(Row(1).Inputs.empty());
  EXPECT_TRUE(Row(2).Inputs.empty());
}

TEST_F(AreaTextImportTest, NewIdsComeFromTheHandlerOrTheTable) {
  AddRow(mit.table, {40, 0, 1, 2});
  Import("1,2,,,1,,,a\r\n");
  EXPECT_EQ(Row(41).Line, 1);  // rows go below LastRow, which the command gives
  TAreaTextImport run(mit.table, defs, AreaOptions(), Straight());
  run.OnGetNewID = [] { return 500; };
  EXPECT_TRUE(run.Run(DecodeAreaText("1,2,,,1,,,b\r\n")).Ok);
  EXPECT_EQ(Row(500).Inputs.at(0), "b");
}

// IDs end at the largest there is: a row past it would take a negative ID, which the next insert
// repeats. The line that finds no ID left stops the run, logged as the data file's fault; the
// rows before it stay.
TEST_F(AreaTextImportTest, NoRowTakesAnIdPastTheLargest) {
  constexpr int kTop = std::numeric_limits<int>::max();
  const struct {
    int Highest;
    int Imported;
    bool Logged;  // else nothing imported, told by the message
  } cases[] = {{kTop - 2, 1, true}, {kTop, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Highest);
    TempDir here;
    TLevelTable table{here.Path(), kAreaFiles[arMit].Table};
    AddRow(table.table, {c.Highest, 0, 1, 2});
    TAreaTextImport run(table.table, defs, AreaOptions(), Straight(2));
    // The second line skips a level: its owner row and itself need two IDs, one is left.
    const TImportRunResult r = run.Run(DecodeAreaText("1,2,,,1,,,a\r\n3,2,,,1,,,b\r\n1,2,,,1,,,c\r\n"));
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.TableFailed);
    EXPECT_EQ(r.RowsImported, c.Imported);
    for (const TStored& row : ReadAll(here.Path(), kAreaFiles[arMit].Table)) EXPECT_GT(row.Id, 0);
    if (c.Logged) {
      EXPECT_NE(r.Log.find(importlog::AbortFile() + ",3,2,,,1,,,b"), std::string::npos) << testsupport::U8(r.Log);
    } else {
      EXPECT_EQ(r.Message, importmsg::DataDamaged());
    }
  }
}

TEST_F(AreaTextImportTest, OtherTextTakesItsLevelFromTheMarkedField) {
  TImportOptions o;
  o.Format = kImportFormatOther;
  o.TabSeparated = 0;
  o.Quote = '\'';
  o.Target = 1;
  // field 0 the level, field 1 the name, field 2 not imported.
  const TImportRunResult r =
      Import("0,'a,b',x\r\n1,c,y\r\nx,d,z\r\n0,e,w\r\n", o, TImportMapping{kImportLevelField, 0, -1});
  EXPECT_EQ(r.RowsImported, 3);
  EXPECT_EQ(Row(1).Inputs.at(0), "a,b");
  EXPECT_EQ(Row(2).Parent, 1);
  EXPECT_EQ(Row(3).Parent, 0);
  EXPECT_EQ(Row(3).Line, 2);
  EXPECT_EQ(r.Log, importlog::BadLevel() + ",x,d,z\r\n");
}

TEST_F(AreaTextImportTest, OtherTextWithoutALevelFieldIsOneLevel) {
  TImportOptions o;
  o.Format = kImportFormatOther;
  o.TabSeparated = 1;
  o.Target = 1;
  o.HeaderLines = 1;
  const TImportRunResult r = Import("name\tqty\r\na\t1\r\nb\t2\r\n", o, TImportMapping{0, 1});
  EXPECT_EQ(r.RowsImported, 2);
  EXPECT_EQ(Row(2).Line, 2);
  EXPECT_EQ(Row(2).Inputs.at(1), "2");
}

// ---------------------------------------------------------------------------------------------
// Malformed files: each a log line or a message, nothing wrong stored, the lines around a bad
// line imported.

struct TBadFile {
  const char* Name;
  std::string Bad;     // the bad line ("" for a file without data)
  std::string Reason;  // its log reason; empty: a message instead
  bool Stops = false;
};

class AreaTextMalformed : public AreaTextImportTest, public ::testing::WithParamInterface<TBadFile> {};

TEST_P(AreaTextMalformed, TheBadLineIsLoggedAndTheOthersImported) {
  const TBadFile& c = GetParam();
  const std::string file = "1,2,,,1,,,before\r\n" + c.Bad + "\r\n1,2,,,1,,,after\r\n";
  const TImportRunResult r = Import(file);
  EXPECT_FALSE(r.Ok);
  std::string expected = c.Reason + "," + DecodeAreaText(c.Bad).Lines[0].Text + "\r\n";
  if (c.Stops) expected += importlog::AbortData() + "\r\n";
  EXPECT_EQ(r.Log, expected) << c.Name;
  const std::vector<TStored> rows = Rows();
  ASSERT_EQ(rows.size(), c.Stops ? 1u : 2u) << c.Name;
  EXPECT_EQ(rows[0].Inputs.at(0), "before");
  if (!c.Stops) {
    EXPECT_EQ(rows[1].Inputs.at(0), "after");
    EXPECT_EQ(rows[1].Line, 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AreaTextMalformed,
    ::testing::Values(
        TBadFile{"unterminated_quote", "1,2,,,1,,,\"open", importlog::OpenQuote()},
        TBadFile{"field_over_limit", "1,2,,,1,,,\"" + std::string(2048, 'x') + "\"", importlog::FieldTooLong()},
        TBadFile{"forced_text_over_limit", "1,2,,,1,,,\"1" + std::string(2046, '0') + "\"", importlog::FieldTooLong()},
        TBadFile{"fixed_field_over_limit", "1," + std::string(3000, '2') + ",,,1,,,x", importlog::FieldTooLong()},
        TBadFile{"shift_out_of_range", "1,2,,99999999999999999999,1,,,x", importlog::TooManyRows(), true},
        TBadFile{"shift_past_every_row", "1,2,,1000,1,,,x", importlog::TooManyRows(), true},
        TBadFile{"too_few_fields", "1,2,,x", importlog::FieldCount()},
        TBadFile{"a_cell_past_the_last_column", "1,2,,,1,,,x" + std::string(60, ',') + "y", importlog::FieldCount()},
        TBadFile{"not_code_page_932", "1,2,,,1,,,\"\x85\x40\"", importlog::BadCharacters()},
        TBadFile{"level_not_a_number", "x,2,,,1,,,y", importlog::BadLevel()},
        TBadFile{"level_huge", "99999999999999999999,2,,,1,,,y", importlog::BadLevel(), true},
        TBadFile{"level_negative", "-1,2,,,1,,,y", importlog::BadLevel(), true}),
    [](const ::testing::TestParamInfo<TBadFile>& info) { return std::string(info.param.Name); });

TEST_F(AreaTextImportTest, Utf8TextCodePage932CannotHoldIsLoggedByLine) {
  const TImportRunResult r = Import("1,2,,,1,,,\"工事\"\n1,2,,,1,,,\"\xF0\x9F\x98\x80\"\n1,2,,,1,,,\"後\"\n");
  EXPECT_EQ(r.RowsImported, 2);
  // The log is Shift-JIS: what cannot be held is shown as "?".
  EXPECT_EQ(r.Log.rfind(importlog::BadCharacters() + ",1,2,,,1,,,\"?", 0), 0u) << testsupport::U8(r.Log);
  EXPECT_EQ(r.LinesLogged, 1);
  EXPECT_EQ(Row(2).Inputs.at(0), SJ("後"));
}

TEST_F(AreaTextImportTest, AFileWithoutDataLinesSaysNothingWasImported) {
  for (const std::string& file : {std::string(), std::string("\r\n\r\n"),
                                  std::string("\"Level\",\"Attr\",\"Link\",\"Shift\",\"Mode\",\"Ext1\",\"Ext2\"\r\n")}) {
    TImportOptions o = AreaOptions();
    o.HeaderLines = 1;
    const TImportRunResult r = Import(file, o);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.RowsImported, 0);
    EXPECT_EQ(r.Message, importmsg::NothingImported());
  }
  EXPECT_TRUE(Rows().empty());
}

TEST_F(AreaTextImportTest, TheLogFileIsWrittenAfreshUnderTheRoot) {
  TempDir root;
  const TImportRunResult r = ImportTextFile(root.Path(), DecodeAreaText("1,2,,,1,,,a\r\nx,,,,,,,\r\n"), mit.table, defs,
                                            AreaOptions(), Straight());
  EXPECT_TRUE(r.LogWritten);
  EXPECT_EQ(testsupport::ReadFile(ImportLogPath(root.Path())), importlog::BadLevel() + ",x,,,,,,,\r\n");
  const TImportRunResult again =
      ImportTextFile(root.Path(), DecodeAreaText("1,2,,,1,,,b\r\n"), mit.table, defs, AreaOptions(), Straight());
  EXPECT_TRUE(again.Ok);
  EXPECT_EQ(testsupport::ReadFile(ImportLogPath(root.Path())), "");
}

TEST_F(AreaTextImportTest, TheImportIsOneTransaction) {
  // Another connection sees no row until the run has committed all of them.
  TAreaTextImport run(mit.table, defs, AreaOptions(), Straight());
  std::vector<int> seen;
  run.OnStep = [&] { seen.push_back(tablesample::CountOnDisk(dir / "MITDATA.DB")); };
  const TImportRunResult r = run.Run(DecodeAreaText("1,2,,,1,,,a\r\n1,2,,,1,,,b\r\n1,2,,,1,,,c\r\n"));
  EXPECT_EQ(r.RowsImported, 3);
  EXPECT_EQ(seen, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(tablesample::CountOnDisk(dir / "MITDATA.DB"), 3);
}

TEST_F(AreaTextImportTest, ARowTheTableRefusesStopsTheRunAndKeepsTheRowsBefore) {
  // IDs from 10 on, one of them taken: within the first batch of rows, in a later one, on the
  // last line. The run goes as if each row had been written as its line was read.
  struct TCase {
    int lines, taken;
  };
  for (const TCase c : {TCase{12, 14}, TCase{70, 55}, TCase{40, 49}}) {
    SCOPED_TRACE(c.taken);
    mit.table.EmptyTable();
    AddRow(mit.table, {c.taken, 0, 999, 2});
    std::string text;
    for (int i = 0; i < c.lines; ++i) text += "1,2,,,1,,,r" + std::to_string(i) + "\r\n";
    TAreaTextImport run(mit.table, defs, AreaOptions(), Straight());
    int next = 10, steps = 0;
    run.OnGetNewID = [&] { return next; };
    run.OnStep = [&] { ++steps; };
    const TImportRunResult r = run.Run(DecodeAreaText(text));
    const int before = c.taken - 10;
    EXPECT_TRUE(r.Stopped);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.RowsImported, before);
    EXPECT_EQ(r.Log, importlog::AbortFile() + "\r\n");
    EXPECT_EQ(steps, before + 1);
    const std::vector<TStored> rows = Rows();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(before + 1));
    for (int i = 0; i < before; ++i) EXPECT_EQ(Row(10 + i).Inputs.at(0), "r" + std::to_string(i));
    EXPECT_EQ(Row(c.taken).Line, 999);
    EXPECT_EQ(mit.table.FieldByName("ID").AsInteger(), c.taken);  // the cursor stays
  }
}

TEST_F(AreaTextImportTest, AnImportTheTableCannotFinishLeavesNoHalfOfIt) {
  using vela::TFileStep;
  const TAreaTextSource source = DecodeAreaText(Groups(4, 60));
  // The run's write statements when none fails.
  int statements = 0;
  {
    StepFault count(TFileStep::Row, 0, 0, true);
    ASSERT_TRUE(Import(Groups(4, 60)).Ok);
    statements = count.Seen();
  }
  ASSERT_GT(statements, 4);
  struct TCase {
    TFileStep step;
    int nth, error;
    bool once;
  };
  // A full disk: SQLite rolls the transaction back, and the room its journal took is free
  // again for the next write. Then a failed commit, and a row the table keeps refusing.
  const TCase cases[] = {{TFileStep::Row, 1, ENOSPC, true},         {TFileStep::Row, statements / 2, ENOSPC, true},
                         {TFileStep::Row, statements, ENOSPC, true}, {TFileStep::Commit, 1, EIO, true},
                         {TFileStep::Row, 1, EIO, false},           {TFileStep::Row, statements / 2, EIO, false},
                         {TFileStep::Row, statements, EIO, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.step)) + " " + std::to_string(c.nth) + " " + std::strerror(c.error));
    TempDir folder;
    TLevelTable doc(folder.Path(), kAreaFiles[arMit].Table);
    AddRow(doc.table, {1, 0, 1, 4});
    AddRow(doc.table, {2, 1, 1, 2});
    const std::string before = testsupport::ReadFile(folder / "MITDATA.DB");
    TImportRunResult r;
    {
      StepFault fault(c.step, c.nth, c.error, c.once);
      TAreaTextImport run(doc.table, defs, AreaOptions(), Straight(2));
      r = run.Run(source);
    }
    ExpectNoHalfImport(r, before, folder.Path(), 2);
    // Only a refused row keeps what came before it.
    EXPECT_EQ(r.RowsImported > 0, c.step == TFileStep::Row && c.error == EIO && c.nth > 1);
  }
}

TEST_F(AreaTextImportTest, AFullDiskStopsTheImportWithoutHalfOfIt) {
  TempDir disk;
  if (mount("tmpfs", disk.Path().c_str(), "tmpfs", 0, "size=8m") != 0)
    GTEST_SKIP() << "no small disk to fill: " << std::strerror(errno);
  struct TUnmount {
    std::filesystem::path at;
    ~TUnmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk.Path()};
  const std::filesystem::path work = disk / "EXTRACT";
  std::filesystem::create_directories(work);
  const TAreaTextSource source = DecodeAreaText(Groups(60, 999));
  std::string before;
  TImportRunResult r;
  {
    TLevelTable doc(work, kAreaFiles[arMit].Table);
    AddRow(doc.table, {1, 0, 1, 2});
    before = testsupport::ReadFile(work / "MITDATA.DB");
    TAreaTextImport run(doc.table, defs, AreaOptions(), Straight(2));
    r = run.Run(source);
  }
  ExpectNoHalfImport(r, before, work, 1);
}
