/*
 * Tests the single undo step a controller holds, which is either a cell edit kept in memory or a
 * range step whose records go to a file. Beginning a range step writes an empty frame to the file,
 * the caller adds records to the stream, and ending the step writes them out. A cell edit on the
 * same sheet parks a closed range step, and cancelling the edit brings it back; an edit on another
 * sheet drops it. The sheet and control links live in an object that several controllers can
 * share, and they go null when a sheet is destroyed.
 */
#include "foundation/UndoRedoCtrl.h"

#include "ControllerFixtures.h"
#include "foundation/RecordStream.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>

using namespace std::string_literals;
using testsupport::ReadFile;
using testsupport::SJ;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const std::string kEmptyFrame("\x09\0\0\0\x0a\0\0\0"s);

// Sheet a has a row object and an input in the edit cell, while b has neither, so the two show
// both outcomes of a cell step. The edit point is column then row, {3, 5}, whereas the cell map is
// keyed by row then column, {5, 3}. ExpectCleared spells out the state of a controller without a
// step and says nothing of the shared object, which tests check themselves.
struct UndoFixture : ::testing::Test {
  TempDir dir;
  TUndoRedoObject object;
  TUndoRedoCtrl ctrl;
  FakeSheet a, b;

  UndoFixture() {
    ctrl.SetUndoFileName(dir / "MITUNDO.UND");
    ctrl.SetUndoRedoObject(&object);
    a.key = 11;
    a.gridDrawMode = 1;
    a.dataBaseType = 0;
    a.rowIds[5] = 500;
    a.cells[{5, 3}] = {2, "1200"};
    b.key = 22;
  }

  // A closed range step of the sheet with one record after the opening 9.
  void RangeStep(FakeSheet& sheet, int kind = ukRange) {
    ctrl.BeginRangeStep(&sheet, kind, MakeRect(1, 2, 4, 8));
    ASSERT_NE(ctrl.UndoStream(), nullptr);
    ctrl.SetUndoGeneration(77);
    // Four header bytes and two of payload make the file six bytes longer than the empty frame.
    WriteRecord(*ctrl.UndoStream(), 1601, [](TStream& s) { s.WriteU16(2); });
    ctrl.SetRecomputeTotals(true);
    ASSERT_TRUE(ctrl.EndRangeStep());
  }

  void ExpectCleared() {
    EXPECT_EQ(ctrl.Kind(), ukNone);
    EXPECT_EQ(ctrl.Sheet(), nullptr);
    EXPECT_EQ(ctrl.UndoStream(), nullptr);
    EXPECT_EQ(ctrl.SheetKey(), -1);
    EXPECT_EQ(ctrl.RecordId(), -1);
    EXPECT_EQ(ctrl.GridMode(), 0);
    EXPECT_EQ(ctrl.BaseType(), 255);
    EXPECT_EQ(ctrl.UndoGeneration(), 0);
    EXPECT_EQ(ctrl.StepRect(), MakeRect(-1, -1, -1, -1));
    EXPECT_FALSE(ctrl.TabSheetToo());
    EXPECT_FALSE(ctrl.RecomputeTotals());
    EXPECT_EQ(ctrl.EditCol(), -1);
    EXPECT_EQ(ctrl.EditRow(), -1);
    EXPECT_EQ(ctrl.EditKind(), 0);
    EXPECT_EQ(ctrl.EditText(), "");
    EXPECT_EQ(ctrl.ParkedKind(), ukNone);
  }
};

TEST_F(UndoFixture, ACellEditKeepsTheCellsOldInput) {
  a.cells[{5, 3}] = {14, SJ("=合計(")};
  ctrl.BeginCellEdit(&a);
  EXPECT_EQ(ctrl.Kind(), ukCellEdit);
  EXPECT_EQ(ctrl.Sheet(), &a);
  EXPECT_EQ(object.Sheet(), &a);
  EXPECT_EQ(ctrl.SheetKey(), 11);
  EXPECT_EQ(ctrl.GridMode(), 1);
  EXPECT_EQ(ctrl.BaseType(), 0);
  EXPECT_EQ(ctrl.EditCol(), 3);
  EXPECT_EQ(ctrl.EditRow(), 5);
  EXPECT_EQ(ctrl.RecordId(), 500);
  EXPECT_EQ(ctrl.EditKind(), 14);
  EXPECT_EQ(ctrl.EditText(), SJ("=合計("));
  EXPECT_EQ(ctrl.UndoStream(), nullptr);
  EXPECT_TRUE(ctrl.StepFits(&a));

  // Beginning on b replaces a's step outright; row 9 of b has no record id and the cell no stored
  // input, so nothing of a's 500, 14 or formula may linger.
  b.editCell = {4, 9};
  ctrl.BeginCellEdit(&b);
  EXPECT_EQ(ctrl.Sheet(), &b);
  EXPECT_EQ(ctrl.RecordId(), -1);  // no row object
  EXPECT_EQ(ctrl.BaseType(), 255);
  EXPECT_EQ(ctrl.EditKind(), 0);
  EXPECT_EQ(ctrl.EditText(), "");
}

TEST_F(UndoFixture, NoCellStepWithoutAnOpenEditor) {
  struct Case {
    const char* what;
    bool sheet, editorMode;
    TPoint editCell;
  } cases[] = {
      {"no sheet", false, true, {3, 5}},
      {"editor closed", true, false, {3, 5}},
      {"no edit cell", true, true, {-1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A valid step and a control link are set up first, so the refused call is seen to clear them
    // and not merely to do nothing.
    ctrl.BeginCellEdit(&a);
    object.SetControl(&b);
    a.editorMode = c.editorMode;
    a.editCell = c.editCell;
    ctrl.BeginCellEdit(c.sheet ? &a : nullptr);
    ExpectCleared();
    EXPECT_EQ(object.Sheet(), nullptr);
    EXPECT_EQ(object.Control(), nullptr);
    a.editorMode = true;
    a.editCell = {3, 5};
  }
}

TEST_F(UndoFixture, ARangeStepIsParkedAndRestoredAroundAnUnchangedEdit) {
  RangeStep(a, ukRowsDeleted);
  ctrl.SetTabSheetToo(true);
  object.SetControl(&b);  // a cut of b pasted into a

  // The edit takes over the sheet the closed step belongs to, so that step is set aside with its
  // rectangle, generation, flags and control link.
  ctrl.BeginCellEdit(&a);
  EXPECT_EQ(ctrl.Kind(), ukCellEdit);
  EXPECT_EQ(ctrl.ParkedKind(), ukRowsDeleted);

  ctrl.CancelCellEdit(&a);
  EXPECT_EQ(ctrl.Kind(), ukRowsDeleted);
  EXPECT_EQ(ctrl.Sheet(), &a);
  EXPECT_EQ(ctrl.StepRect(), MakeRect(1, 2, 4, 8));
  EXPECT_EQ(ctrl.UndoGeneration(), 77);
  EXPECT_TRUE(ctrl.TabSheetToo());
  EXPECT_TRUE(ctrl.RecomputeTotals());
  EXPECT_EQ(ctrl.SheetKey(), 11);
  EXPECT_EQ(ctrl.RecordId(), -1);
  EXPECT_EQ(ctrl.EditCol(), -1);
  EXPECT_EQ(ctrl.EditRow(), -1);
  EXPECT_EQ(ctrl.EditText(), "");
  EXPECT_EQ(ctrl.UndoStream(), nullptr);
  EXPECT_EQ(object.Sheet(), &a);
  EXPECT_EQ(object.Control(), &b);
  EXPECT_TRUE(ctrl.StepFits(&a));
  // The step's file is still the one it wrote.
  EXPECT_EQ(ReadFile(ctrl.UndoFileName()).size(), kEmptyFrame.size() + 6);

  // Restored once: a second cancel finds nothing parked.
  EXPECT_EQ(ctrl.ParkedKind(), ukNone);
  ctrl.BeginCellEdit(&a);
  ctrl.CancelCellEdit(&a);
  EXPECT_EQ(ctrl.Kind(), ukRowsDeleted);
  ctrl.CancelCellEdit(&a);
  ExpectCleared();
}

TEST_F(UndoFixture, TheParkedControlIsTakenOnlyFromItsOwnSheet) {
  RangeStep(a);
  FakeSheet other;
  // The shared object now points at another sheet, so its control link has nothing to do with a's
  // step and is not parked with it.
  object.SetSheet(&other);
  object.SetControl(&b);
  ctrl.BeginCellEdit(&a);
  ctrl.CancelCellEdit(&a);
  EXPECT_EQ(ctrl.Kind(), ukRange);
  EXPECT_EQ(object.Sheet(), &a);
  EXPECT_EQ(object.Control(), nullptr);
}

TEST_F(UndoFixture, AnotherSheetsEditDropsTheRangeStep) {
  RangeStep(a);
  // Parking needs the edit to be on the step's own sheet; b's edit discards a's step, and
  // cancelling it therefore ends with nothing.
  ctrl.BeginCellEdit(&b);
  EXPECT_EQ(ctrl.Sheet(), &b);
  EXPECT_EQ(ctrl.ParkedKind(), ukNone);
  ctrl.CancelCellEdit(&b);
  ExpectCleared();
}

TEST_F(UndoFixture, CancelOfAnotherSheetClears) {
  RangeStep(a);
  ctrl.BeginCellEdit(&a);
  ctrl.CancelCellEdit(&b);
  ExpectCleared();
  ctrl.CancelCellEdit(&a);  // the parked step went with the clear
  ExpectCleared();
}

TEST_F(UndoFixture, AStepStillOpenIsNotParked) {
  // The step is never ended, so its stream is still open; only a closed step can be parked, and
  // the edit drops this one.
  ctrl.BeginRangeStep(&a, ukRange, MakeRect(1, 1, 1, 1));
  ctrl.BeginCellEdit(&a);
  EXPECT_EQ(ctrl.ParkedKind(), ukNone);
  EXPECT_EQ(ctrl.UndoStream(), nullptr);
  ctrl.CancelCellEdit(&a);
  ExpectCleared();
}

TEST_F(UndoFixture, ClearWithNullForgetsWhatAnyControllerSet) {
  TUndoRedoCtrl other;
  other.SetUndoRedoObject(&object);
  other.BeginCellEdit(&b);
  object.SetControl(&a);
  ctrl.BeginCellEdit(&a);
  object.SetControl(&b);
  // The object is shared, so a null clear drops both links whichever controller set them, yet it
  // does not reach the step stored in the other controller.
  ctrl.Clear(nullptr);
  EXPECT_EQ(object.Sheet(), nullptr);
  EXPECT_EQ(object.Control(), nullptr);
  ExpectCleared();
  EXPECT_EQ(other.Kind(), ukCellEdit);  // the other controller keeps its own step
}

TEST_F(UndoFixture, ClearWithASheetForgetsOnlyThatSheet) {
  struct Case {
    FakeSheet* control;
    bool sheetStays, controlStays;
  } cases[] = {{&a, false, true}, {&b, true, false}};
  for (const Case& c : cases) {
    // Links are set again for each case because the clear removes one of them: clearing for a
    // drops the sheet link, for b the control link.
    object.SetSheet(&a);
    object.SetControl(&b);
    ctrl.Clear(c.control);
    EXPECT_EQ(object.Sheet() != nullptr, c.sheetStays);
    EXPECT_EQ(object.Control() != nullptr, c.controlStays);
  }
  FakeSheet other;
  object.SetSheet(&a);
  object.SetControl(&b);
  object.ForgetControl(&other);
  EXPECT_EQ(object.Sheet(), &a);
  EXPECT_EQ(object.Control(), &b);
}

TEST_F(UndoFixture, WithoutAnUndoFileOnlyCellSteps) {
  ctrl.SetUndoFileName("");
  ctrl.BeginCellEdit(&a);
  EXPECT_EQ(ctrl.Kind(), ukCellEdit);
  // With no file name the range step is refused but still clears the cell step before it; ending
  // it then has nothing to write and reports success.
  ctrl.BeginRangeStep(&a, ukRange, MakeRect(1, 1, 2, 2));
  ExpectCleared();
  EXPECT_TRUE(ctrl.EndRangeStep());
  ExpectCleared();
}

TEST_F(UndoFixture, RangeStepsOnlyForASheetAndKinds2To5) {
  struct Case {
    bool sheet;
    int kind;
    bool opened;
  } cases[] = {{true, ukNone, false},         {true, ukCellEdit, false},          {true, ukRange, true},
               {true, ukStructure, true},     {true, ukStructureLast, true},      {true, ukStructureLast + 1, false},
               {true, -1, false},             {false, ukRange, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The cell step shows that a refused range step clears too, and that an opened one leaves no
    // edit text behind.
    ctrl.BeginCellEdit(&a);
    ctrl.BeginRangeStep(c.sheet ? &a : nullptr, c.kind, MakeRect(0, 3, 9, 4));
    if (c.opened) {
      EXPECT_EQ(ctrl.Kind(), c.kind);
      EXPECT_EQ(ctrl.Sheet(), &a);
      EXPECT_EQ(object.Sheet(), &a);
      EXPECT_EQ(ctrl.StepRect(), MakeRect(0, 3, 9, 4));
      EXPECT_EQ(ctrl.SheetKey(), 11);
      EXPECT_EQ(ctrl.GridMode(), 1);
      EXPECT_EQ(ctrl.BaseType(), 0);
      EXPECT_EQ(ctrl.EditText(), "");  // the cell step went
      EXPECT_NE(ctrl.UndoStream(), nullptr);
      EXPECT_TRUE(ctrl.EndRangeStep());
      EXPECT_EQ(ctrl.Kind(), c.kind);  // closing keeps the step
    } else {
      ExpectCleared();
      EXPECT_EQ(object.Sheet(), nullptr);
    }
  }
}

TEST_F(UndoFixture, AStepWithoutRecordsIsExactlyTheFrame) {
  WriteFile(ctrl.UndoFileName(), "an older and much longer step of another sheet");
  ctrl.BeginRangeStep(&a, ukStructure, MakeRect(0, 0, 0, 0));
  ASSERT_TRUE(ctrl.EndRangeStep());
  EXPECT_EQ(ReadFile(ctrl.UndoFileName()), kEmptyFrame);
  EXPECT_EQ(ctrl.UndoStream(), nullptr);
  EXPECT_EQ(ctrl.Kind(), ukStructure);
}

TEST_F(UndoFixture, EachStepReplacesTheFile) {
  RangeStep(a);
  // 1601 is 0x0641, written 41 06, then the length 2 and the value 2, between the opening and
  // closing records.
  EXPECT_EQ(ReadFile(ctrl.UndoFileName()), "\x09\0\0\0\x41\x06\x02\0\x02\0\x0a\0\0\0"s);
  ctrl.BeginRangeStep(&b, ukStructureLast, MakeRect(1, 1, 1, 1));
  // While the new step is open the file holds no other step's records.
  EXPECT_EQ(ReadFile(ctrl.UndoFileName()), kEmptyFrame);
  WriteRecord(*ctrl.UndoStream(), 1615, [](TStream& s) { s.WriteU16(9); });
  ASSERT_TRUE(ctrl.EndRangeStep());
  EXPECT_EQ(ReadFile(ctrl.UndoFileName()), "\x09\0\0\0\x4f\x06\x02\0\x09\0\x0a\0\0\0"s);
  // Clearing a step leaves its file on disk.
  ctrl.Clear(nullptr);
  EXPECT_TRUE(std::filesystem::exists(ctrl.UndoFileName()));
}

TEST_F(UndoFixture, AnUncreatableUndoFileClearsAndReachesTheCaller) {
  ctrl.SetUndoFileName(dir / "no such folder" / "MITUNDO.UND");
  ctrl.BeginCellEdit(&a);
  object.SetControl(&b);
  // The parent folder does not exist, and the step must not create it; when the exception reaches
  // the caller, the controller and both links are already cleared.
  EXPECT_THROW(ctrl.BeginRangeStep(&a, ukRange, MakeRect(1, 1, 2, 2)), EWriteError);
  ExpectCleared();
  EXPECT_EQ(object.Sheet(), nullptr);
  EXPECT_EQ(object.Control(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir / "no such folder"));
}

TEST_F(UndoFixture, AStepThatCannotBeWrittenIsDropped) {
  std::filesystem::path folder = dir / "work";
  std::filesystem::create_directory(folder);
  ctrl.SetUndoFileName(folder / "MITUNDO.UND");
  std::string reported;
  ctrl.OnWriteError = [&](TUndoRedoCtrl& sender, const std::string& message) {
    EXPECT_EQ(&sender, &ctrl);
    reported = message;
  };
  ctrl.BeginRangeStep(&a, ukRange, MakeRect(1, 1, 2, 2));
  object.SetControl(&b);
  // Removing the folder after a successful begin moves the failure to the end of the step.
  std::filesystem::remove_all(folder);
  EXPECT_FALSE(ctrl.EndRangeStep());
  EXPECT_FALSE(reported.empty());
  ExpectCleared();
  EXPECT_EQ(object.Sheet(), nullptr);
  // The failed end clears for the step's sheet only, so the link to b stays, unlike after the
  // failed begin above.
  EXPECT_EQ(object.Control(), &b);
}

// The file lives as long as the session: it is written without a sync, so a sync that would
// fail cannot drop the step. A write that fails drops it and leaves the empty frame.
TEST_F(UndoFixture, AStepIsWrittenWithoutASyncAndAFailedWriteLeavesTheEmptyFrame) {
  // A failing rename does no harm because the step's file is written without one; of the three,
  // only a failing write loses the step.
  struct Case {
    vela::TFileStep failing;
    bool kept;
  } cases[] = {{vela::TFileStep::Sync, true}, {vela::TFileStep::Rename, true}, {vela::TFileStep::Write, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.failing));
    std::string reported;
    ctrl.OnWriteError = [&](TUndoRedoCtrl&, const std::string& message) { reported = message; };
    ctrl.BeginRangeStep(&a, ukRange, MakeRect(1, 1, 2, 2));
    WriteRecord(*ctrl.UndoStream(), 1601, [](TStream& s) { s.WriteU16(2); });
    // Installed only after the begin, so the empty frame is already on disk; returning 0 lets a
    // file operation through and EIO makes the chosen one fail.
    const vela::TFileFaultHook old = vela::SetFileFaultHook(
        [&](vela::TFileStep step, const std::filesystem::path&) { return step == c.failing ? EIO : 0; });
    const bool ended = ctrl.EndRangeStep();
    vela::SetFileFaultHook(old);
    EXPECT_EQ(ended, c.kept);
    EXPECT_EQ(reported.empty(), c.kept);
    EXPECT_EQ(ctrl.Kind(), c.kept ? ukRange : ukNone);
    EXPECT_EQ(ReadFile(ctrl.UndoFileName()), c.kept ? "\x09\0\0\0\x41\x06\x02\0\x02\0\x0a\0\0\0"s : kEmptyFrame);
  }
}

TEST_F(UndoFixture, AReadOnlyFileOrALinkInThePlaceOfTheUndoFileIsReplaced) {
  WriteFile(dir / "elsewhere", "not ours");
  // Writing through the link would overwrite the other file, so the link itself has to be replaced
  // by a plain file.
  std::filesystem::create_symlink(dir / "elsewhere", ctrl.UndoFileName());
  RangeStep(a);
  EXPECT_FALSE(std::filesystem::is_symlink(ctrl.UndoFileName()));
  EXPECT_EQ(ReadFile(dir / "elsewhere"), "not ours");
  // Without write permission an ordinary user cannot open the existing file for writing, so the
  // second step must also replace it and not reuse it.
  std::filesystem::permissions(ctrl.UndoFileName(), std::filesystem::perms::owner_read);
  RangeStep(a);
  EXPECT_EQ(ReadFile(ctrl.UndoFileName()), "\x09\0\0\0\x41\x06\x02\0\x02\0\x0a\0\0\0"s);
}

TEST_F(UndoFixture, AStepLeftOpenWritesNothingMore) {
  {
    TUndoRedoCtrl open;
    open.SetUndoFileName(ctrl.UndoFileName());
    open.BeginRangeStep(&a, ukRange, MakeRect(1, 1, 2, 2));
    // The record is held in the open stream only; leaving the scope destroys the controller
    // without writing it, and the frame from the begin remains.
    WriteRecord(*open.UndoStream(), 1601, [](TStream& s) { s.WriteU16(2); });
  }
  EXPECT_EQ(ReadFile(ctrl.UndoFileName()), kEmptyFrame);

  // Clearing an open step drops it the same way; the step's name was fixed when it began.
  ctrl.BeginRangeStep(&a, ukRange, MakeRect(1, 1, 2, 2));
  WriteRecord(*ctrl.UndoStream(), 1601, [](TStream& s) { s.WriteU16(2); });
  ctrl.Clear(&a);
  EXPECT_EQ(ReadFile(ctrl.UndoFileName()), kEmptyFrame);
  EXPECT_TRUE(ctrl.EndRangeStep());
}

TEST_F(UndoFixture, TheStepsFileNameIsFixedWhenItBegins) {
  std::filesystem::path first = ctrl.UndoFileName();
  ctrl.BeginRangeStep(&a, ukRange, MakeRect(1, 1, 2, 2));
  ctrl.SetUndoFileName(dir / "TANUNDO.UND");
  ASSERT_TRUE(ctrl.EndRangeStep());
  EXPECT_EQ(ReadFile(first), kEmptyFrame);
  EXPECT_FALSE(std::filesystem::exists(dir / "TANUNDO.UND"));
}

TEST_F(UndoFixture, StepFitsOnlyTheSheetAsItWas) {
  ctrl.BeginCellEdit(&a);
  EXPECT_FALSE(ctrl.StepFits(&b));
  EXPECT_FALSE(ctrl.StepFits(nullptr));
  struct Case {
    void (*change)(FakeSheet&);
  } cases[] = {
      {[](FakeSheet& s) { s.key = 12; }},
      {[](FakeSheet& s) { s.gridDrawMode = 0; }},
      {[](FakeSheet& s) { s.dataBaseType = -1; }},
  };
  for (const Case& c : cases) {
    // Saved and put back one change at a time, so each mismatch alone is enough to refuse the
    // step; the final check proves that restoring the values makes it fit again.
    FakeSheet saved;
    saved.key = a.key;
    saved.gridDrawMode = a.gridDrawMode;
    saved.dataBaseType = a.dataBaseType;
    c.change(a);
    EXPECT_FALSE(ctrl.StepFits(&a));
    a.key = saved.key;
    a.gridDrawMode = saved.gridDrawMode;
    a.dataBaseType = saved.dataBaseType;
    EXPECT_TRUE(ctrl.StepFits(&a));
  }
}

TEST_F(UndoFixture, ADestroyedSheetTakesItsStepAndLinks) {
  auto gone = std::make_unique<FakeSheet>();
  RangeStep(*gone);
  object.SetControl(gone.get());
  gone.reset();
  ExpectCleared();
  EXPECT_EQ(object.Sheet(), nullptr);
  EXPECT_EQ(object.Control(), nullptr);

  // A parked cut source that goes meanwhile does not come back.
  auto source = std::make_unique<FakeSheet>();
  RangeStep(a);
  object.SetControl(source.get());
  // The link to the source is now parked with the step and must still notice the source being
  // destroyed; the step then returns without it.
  ctrl.BeginCellEdit(&a);
  source.reset();
  ctrl.CancelCellEdit(&a);
  EXPECT_EQ(ctrl.Kind(), ukRange);
  EXPECT_EQ(object.Sheet(), &a);
  EXPECT_EQ(object.Control(), nullptr);
}

}  // namespace
