#pragma once
// The one undo step of a family of sheets: a cell edit held in memory, or a range or
// structure operation whose before-image goes to the controller's undo file (records framed
// by 9 and 10). There is no redo. A finished range step is parked while a cell edit of its
// sheet runs and comes back when the edit changes nothing.
#include "foundation/Rects.h"
#include "foundation/SheetLink.h"
#include "platform/BinStream.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// What the undo controller reads of the sheet it serves. The spreadsheet implements it;
// every reference the controllers hold goes null when the sheet is destroyed.
class TUndoSheetLink : public TLinkTarget {
 public:
  virtual ~TUndoSheetLink() = default;
  virtual std::int32_t GetSheetKey() const = 0;
  virtual int GridDrawMode() const = 0;
  virtual std::int8_t DataBaseType() const = 0;
  virtual bool EditorMode() const = 0;
  // Real column (x) and record (y) of the edit cell; -1, -1 when none.
  virtual TPoint GetEditCell() const = 0;
  // Record ID of the row; -1 without a row object.
  virtual std::int32_t GetRowId(int row) const = 0;
  virtual std::uint8_t GetCellKind(int row, int col) const = 0;
  virtual std::string GetCellInputText(int row, int col) const = 0;
};

// Step kinds: 3 to 5 are structure steps, their snapshots told apart by the sheet.
enum : std::uint8_t {
  ukNone = 0,
  ukCellEdit = 1,
  ukRange = 2,
  ukStructure = 3,
  ukRowsDeleted = 4,  // a structure step that deleted records without lower levels
  ukStructureLast = 5,
};

// Shared by every controller: the sheet of the last step and, after a cut pasted into
// another sheet, the sheet the cut emptied, so that one undo command reaches both.
class TUndoRedoObject {
 public:
  TUndoRedoObject() = default;
  TUndoRedoObject(const TUndoRedoObject&) = delete;
  TUndoRedoObject& operator=(const TUndoRedoObject&) = delete;

  TUndoSheetLink* Sheet() const { return sheet_.Get(); }
  void SetSheet(TUndoSheetLink* sheet) { sheet_ = sheet; }
  TUndoSheetLink* Control() const { return control_.Get(); }
  void SetControl(TUndoSheetLink* control) { control_ = control; }

  // Null forgets both; otherwise each of the two that is the control.
  void ForgetControl(TUndoSheetLink* control);

 private:
  TLinkPtr<TUndoSheetLink> sheet_;
  TLinkPtr<TUndoSheetLink> control_;
};

class TUndoRedoCtrl {
 public:
  TUndoRedoCtrl();
  // An open step is dropped; its file keeps what it held before the step (an empty frame).
  ~TUndoRedoCtrl();
  TUndoRedoCtrl(const TUndoRedoCtrl&) = delete;
  TUndoRedoCtrl& operator=(const TUndoRedoCtrl&) = delete;

  // Empty: cell steps only.
  const std::filesystem::path& UndoFileName() const { return undoFileName_; }
  void SetUndoFileName(const std::filesystem::path& name) { undoFileName_ = name; }
  TUndoRedoObject* UndoRedoObject() const { return undoRedoObject_; }
  void SetUndoRedoObject(TUndoRedoObject* object) { undoRedoObject_ = object; }

  // Resets the step (an open one is dropped, the file stays) and makes the shared object
  // forget the control (null: both of its sheets).
  void Clear(TUndoSheetLink* control);
  // The in-place editor of the sheet took its cell: the cell's old input becomes the step.
  // A finished range or structure step of the same sheet is parked meanwhile.
  void BeginCellEdit(TUndoSheetLink* sheet);
  // The edit left the cell as it was: a parked step comes back, else no step.
  void CancelCellEdit(TUndoSheetLink* sheet);
  // Opens a range (2) or structure (3 to 5) step: the undo file is replaced by an empty frame
  // and UndoStream() takes the step's records after the opening 9. Without a sheet, with
  // another kind or without UndoFileName the controller is only cleared. A file that cannot
  // be made clears the controller and raises EWriteError.
  void BeginRangeStep(TUndoSheetLink* sheet, int kind, const TRect& rect);
  // Writes the closing 10 and the step into the undo file (not synced: the file lives as long
  // as the session). False when that failed: the step is dropped, the file left with the
  // empty frame, and OnWriteError raised. True when no step was open.
  [[nodiscard]] bool EndRangeStep();

  // The step belongs to the sheet as it stands: same sheet, key, grid mode and area.
  bool StepFits(const TUndoSheetLink* sheet) const;

  TUndoSheetLink* Sheet() const { return sheet_.Get(); }
  std::uint8_t Kind() const { return step_.Kind; }
  std::int32_t UndoGeneration() const { return step_.UndoGeneration; }
  void SetUndoGeneration(std::int32_t value) { step_.UndoGeneration = value; }
  std::int32_t SheetKey() const { return step_.SheetKey; }
  std::int32_t RecordId() const { return step_.RecordId; }
  std::uint8_t GridMode() const { return step_.GridMode; }
  // The sheet's DataBaseType as a byte (255 for -1).
  std::uint8_t BaseType() const { return step_.BaseType; }
  const TRect& StepRect() const { return step_.StepRect; }
  bool TabSheetToo() const { return step_.TabSheetToo; }
  void SetTabSheetToo(bool value) { step_.TabSheetToo = value; }
  bool RecomputeTotals() const { return step_.RecomputeTotals; }
  void SetRecomputeTotals(bool value) { step_.RecomputeTotals = value; }
  // The open step's records; null once closed.
  vela::TMemoryStream* UndoStream() const { return undoStream_.get(); }

  std::int32_t EditCol() const { return editCol_; }
  std::int32_t EditRow() const { return editRow_; }
  std::uint8_t EditKind() const { return editKind_; }
  const std::string& EditText() const { return editText_; }

  // Kind of the parked step, 0 when none.
  std::uint8_t ParkedKind() const { return parked_.Kind; }

  // Raised when a step's records could not be written to its undo file.
  std::function<void(TUndoRedoCtrl& sender, const std::string& message)> OnWriteError;
  // Raised when the step may have come or gone (commands that undo follow it).
  std::function<void()> OnStepChange;

 private:
  struct TStepState {
    std::uint8_t Kind = ukNone;
    std::int32_t UndoGeneration = 0;
    std::int32_t SheetKey = -1;
    std::int32_t RecordId = -1;
    std::uint8_t GridMode = 0;
    std::uint8_t BaseType = 255;
    TRect StepRect{-1, -1, -1, -1};
    bool TabSheetToo = false;
    bool RecomputeTotals = false;
  };

  void ResetStep();
  void ResetCellFields();
  void ResetParked();
  void TakeSheetState(TUndoSheetLink* sheet);
  void StepChanged() const {
    if (OnStepChange) OnStepChange();
  }

  std::filesystem::path undoFileName_;
  TUndoRedoObject* undoRedoObject_ = nullptr;

  TLinkPtr<TUndoSheetLink> sheet_;
  TStepState step_;
  std::unique_ptr<vela::TMemoryStream> undoStream_;
  std::filesystem::path streamFile_;  // where the open step goes
  std::int32_t editCol_ = -1;
  std::int32_t editRow_ = -1;
  std::uint8_t editKind_ = 0;
  std::string editText_;

  TStepState parked_;
  TLinkPtr<TUndoSheetLink> parkedControl_;
};
