// The one undo step of a family of sheets and its undo file.
#include "foundation/UndoRedoCtrl.h"

#include "foundation/RecordStream.h"
#include "platform/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Undo files are the session's own: only this session replays them, and only while it holds
// the step that names the file in memory. A new session, also one on a work folder that a
// crash left behind, starts without a step, and saving deletes the files. So a step is
// written in place, without the syncs and the rename that side files need to survive a crash.
// The old content is overwritten and cut to the new size rather than truncated first, which
// would make the file system flush the file on close. A read-only file or a link in its place
// is replaced, as a rename would.
bool WriteUndoFile(const std::filesystem::path& path, std::string_view data, std::string* error) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
  int fd = ::open(path.c_str(), kFlags, 0644);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == ELOOP) && ::unlink(path.c_str()) == 0)
    fd = ::open(path.c_str(), kFlags, 0644);
  bool ok = fd >= 0;
  for (std::size_t done = 0; ok && done < data.size();) {
    if (vela::FileFault(vela::TFileStep::Write, path) != 0) {
      ok = false;
      break;
    }
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && ::ftruncate(fd, static_cast<off_t>(data.size())) == 0;
  const int why = errno;
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok && error) *error = "cannot write " + path.string() + ": " + std::strerror(why);
  return ok;
}

std::string EmptyFrame() {
  TMemoryStream frame;
  WriteFrameBegin(frame);
  WriteFrameEnd(frame);
  return frame.TakeData();
}

}  // namespace

void TUndoRedoObject::ForgetControl(TUndoSheetLink* control) {
  if (!control || sheet_.Get() == control) sheet_ = nullptr;
  if (!control || control_.Get() == control) control_ = nullptr;
}

TUndoRedoCtrl::TUndoRedoCtrl() {
  // A step whose sheet is destroyed can never be undone; the shared object's own links
  // go null by themselves.
  sheet_.OnTargetGone = [this] {
    ResetStep();
    ResetParked();
    StepChanged();
  };
}

TUndoRedoCtrl::~TUndoRedoCtrl() = default;

void TUndoRedoCtrl::ResetCellFields() {
  editCol_ = -1;
  editRow_ = -1;
  editKind_ = 0;
  editText_.clear();
}

void TUndoRedoCtrl::ResetStep() {
  sheet_ = nullptr;
  step_ = TStepState{};
  undoStream_.reset();
  streamFile_.clear();
  ResetCellFields();
}

void TUndoRedoCtrl::ResetParked() {
  parked_ = TStepState{};
  parkedControl_ = nullptr;
}

void TUndoRedoCtrl::Clear(TUndoSheetLink* control) {
  ResetStep();
  // A parked step never outlives the step that parked it.
  ResetParked();
  if (undoRedoObject_) undoRedoObject_->ForgetControl(control);
  StepChanged();
}

void TUndoRedoCtrl::TakeSheetState(TUndoSheetLink* sheet) {
  sheet_ = sheet;
  if (undoRedoObject_) undoRedoObject_->SetSheet(sheet);
  step_.SheetKey = sheet->GetSheetKey();
  step_.GridMode = static_cast<std::uint8_t>(sheet->GridDrawMode());
  step_.BaseType = static_cast<std::uint8_t>(sheet->DataBaseType());
}

void TUndoRedoCtrl::BeginCellEdit(TUndoSheetLink* sheet) {
  ResetParked();
  // Without an edit cell there is nothing to put back.
  TPoint cell = sheet && sheet->EditorMode() ? sheet->GetEditCell() : TPoint{-1, -1};
  if (cell.x < 0 || cell.y < 0) {
    Clear(nullptr);
    return;
  }
  TStepState park;
  TUndoSheetLink* parkControl = nullptr;
  if (sheet == sheet_.Get() && !undoStream_ && step_.Kind >= ukRange && step_.Kind <= ukStructureLast) {
    park = step_;
    if (undoRedoObject_ && undoRedoObject_->Sheet() == sheet) parkControl = undoRedoObject_->Control();
  }
  Clear(nullptr);
  parked_ = park;
  parkedControl_ = parkControl;

  TakeSheetState(sheet);
  step_.Kind = ukCellEdit;
  editCol_ = cell.x;
  editRow_ = cell.y;
  step_.RecordId = sheet->GetRowId(cell.y);
  editKind_ = sheet->GetCellKind(cell.y, cell.x);
  editText_ = sheet->GetCellInputText(cell.y, cell.x);
  StepChanged();
}

void TUndoRedoCtrl::CancelCellEdit(TUndoSheetLink* sheet) {
  if (!sheet || sheet != sheet_.Get() || parked_.Kind == ukNone) {
    Clear(nullptr);
    return;
  }
  step_ = parked_;
  ResetCellFields();
  if (undoRedoObject_) {
    undoRedoObject_->SetSheet(sheet);
    undoRedoObject_->SetControl(parkedControl_.Get());
  }
  ResetParked();
  StepChanged();
}

void TUndoRedoCtrl::BeginRangeStep(TUndoSheetLink* sheet, int kind, const TRect& rect) {
  Clear(nullptr);
  if (!sheet || kind < ukRange || kind > ukStructureLast || undoFileName_.empty()) return;
  TakeSheetState(sheet);
  step_.Kind = static_cast<std::uint8_t>(kind);
  step_.StepRect = rect;

  // The old step's file goes at once, so the file never holds another step than this one,
  // and a file that cannot be made is known before the operation changes anything.
  std::string error;
  if (!WriteUndoFile(undoFileName_, EmptyFrame(), &error)) {
    Clear(nullptr);
    throw EWriteError(error);
  }
  streamFile_ = undoFileName_;
  undoStream_ = std::make_unique<TMemoryStream>();
  WriteFrameBegin(*undoStream_);
  StepChanged();
}

bool TUndoRedoCtrl::EndRangeStep() {
  if (!undoStream_) return true;
  std::unique_ptr<TMemoryStream> stream = std::move(undoStream_);
  std::string error;
  bool ok = false;
  try {
    WriteFrameEnd(*stream);
    ok = WriteUndoFile(streamFile_, stream->Data(), &error);
  } catch (const std::exception& e) {
    error = e.what();
  }
  // A step cut short leaves the empty frame it began with, as far as the file takes it.
  if (!ok) (void)WriteUndoFile(streamFile_, EmptyFrame(), nullptr);
  streamFile_.clear();
  if (ok) return true;
  // Undoing would restore nothing, so there is no step.
  Clear(sheet_.Get());
  if (OnWriteError) OnWriteError(*this, error);
  return false;
}

bool TUndoRedoCtrl::StepFits(const TUndoSheetLink* sheet) const {
  return sheet && sheet == sheet_.Get() && step_.SheetKey == sheet->GetSheetKey() &&
         step_.GridMode == static_cast<std::uint8_t>(sheet->GridDrawMode()) &&
         step_.BaseType == static_cast<std::uint8_t>(sheet->DataBaseType());
}
