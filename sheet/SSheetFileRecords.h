#pragma once
// Records of sheet content and the tag planes they travel in. A kind keeps one number in sheet
// and layout files; in clipboard data it is numbered 512 higher, in undo data 1024 higher. The
// payload shapes that several planes share (an index with a value, four 16-bit values, the
// paper record) have one writer and one reader here; the plane-specific cell payloads live
// with their plane.
#include "foundation/LayoutFile.h"
#include "foundation/RecordStream.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

enum class TTagPlane : std::uint16_t {
  File = 0,
  Clipboard = kClipboardTagOffset,
  Undo = kUndoTagOffset,
};

constexpr std::uint16_t PlaneTag(std::uint16_t kind, TTagPlane plane) {
  return static_cast<std::uint16_t>(kind + static_cast<std::uint16_t>(plane));
}

// Kinds of sheet-content records, by their number in the file plane.
enum : std::uint16_t {
  skColWidth = 554,
  skRowHeight = 555,
  skColStyle = 561,
  skColRound = 562,
  skColSecond = 564,
  skRowAttrib = 570,      // row attributes with rate factor
  skRowLink = 571,
  skRowAttribLink = 575,  // row attributes with rate factor and link (undo plane)
  skCellStyle = 577,
  skCellRound = 578,
  skDetailCell = 579,
  skCellEntry = 580,
  skCellInput = 581,
  skCellOptions = 583,
  skCellSecond = 584,
  skMerge = 586,
  skMargins = 673,
  skPrintArea = 674,
  skPaper = 678,
};

// An undo step's record of a cell's style (the undo plane's skCellStyle) or rounding code: the
// position, the value, the cell's options and change bits. Inline: range changes write one a
// cell.
inline TRecordBytes CellValueUndoRecord(int tag, int row, int col, std::int32_t value, std::uint8_t options,
                                        std::uint8_t changed) {
  const bool style = tag == PlaneTag(skCellStyle, TTagPlane::Undo);
  TRecordBytes record(static_cast<std::uint16_t>(tag), style ? 10 : 8);
  record.U16(static_cast<std::uint16_t>(row)).U16(static_cast<std::uint16_t>(col));
  if (style) {
    record.I32(value);
  } else {
    record.I16(static_cast<std::int16_t>(value));
  }
  record.U8(options).U8(changed);
  return record;
}

// Cell texts above this many bytes are skipped when read and count as empty.
constexpr std::size_t kSheetTextLimit = vela::kFormulaLimit;
// Grid numbers travel as u16; a position above this cannot be written.
constexpr int kMaxRecordIndex = 0xFFFF;

// ---- reading ----

// Reads the payload of a record out whole, so that fields read past the record's length are
// damage (EReadError) rather than a read into the next record. Bytes after the fields a reader
// knows are ignored.
TMemoryStream ReadRecordPayload(TStream& stream, const TRecordHeader& header);

// Walks a framed stream: the first header is ignored, then every record's payload is handed to
// `handle` until the record with tag 10 (true) or until `handle` returns false (false). A
// stream that ends early raises EReadError.
[[nodiscard]] bool ReadFramedPayloads(TStream& stream,
                                      const std::function<bool(std::uint16_t tag, TMemoryStream& payload)>& handle);

// A str16 inside a payload; a text above kSheetTextLimit is skipped and gives "".
std::string ReadPayloadText(TStream& payload);

struct TIndexValue {
  int Index = 0;
  std::int32_t Value = 0;
};
TIndexValue ReadIndexI32(TStream& payload);  // u16 index, i32 value
TIndexValue ReadIndexI16(TStream& payload);  // u16 index, i16 value (sign-extended)

struct TCellValue {
  int Row = 0;
  int Col = 0;
  std::int32_t Value = 0;
};
TCellValue ReadCellI32(TStream& payload);  // u16 row, u16 column, i32 value
TCellValue ReadCellI16(TStream& payload);  // u16 row, u16 column, i16 value (sign-extended)

std::array<int, 4> ReadU16x4(TStream& payload);
std::array<int, 4> ReadI16x4(TStream& payload);

struct TPaperSetting {
  std::int32_t Size = kDefaultPaperSize;
  std::uint8_t Orientation = 0;
};
TPaperSetting ReadPaperRecord(TStream& payload);

// ---- writing ----

void WriteIndexI32(TStream& stream, std::uint16_t tag, int index, std::int32_t value);
void WriteIndexI16(TStream& stream, std::uint16_t tag, int index, int value);
void WriteCellI32(TStream& stream, std::uint16_t tag, int row, int col, std::int32_t value);
void WriteCellI16(TStream& stream, std::uint16_t tag, int row, int col, int value);
void WriteU16x4(TStream& stream, std::uint16_t tag, const std::array<int, 4>& values);
void WriteI16x4(TStream& stream, std::uint16_t tag, const std::array<int, 4>& values);
void WritePaperRecord(TStream& stream, TTagPlane plane, const TPaperSetting& paper);
// u16 row, u16 column, byte value kind, str16 text: the entry text of a cell in the file plane.
// A text that cannot be framed in one record is left out (false).
[[nodiscard]] bool WriteCellTextRecord(TStream& stream, std::uint16_t tag, int row, int col, std::uint8_t kind,
                         std::string_view text);

bool MarginsAreDefault(const std::array<int, 4>& margins);
