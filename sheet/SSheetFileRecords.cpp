// Shared record shapes of the sheet-content planes.
#include "sheet/SSheetFileRecords.h"

#include "foundation/LengthUnits.h"

#include <algorithm>

// Reads and writes the record shapes that sheet streams are made of, and walks a framed stream
// record by record. Each payload is first copied whole into memory, and the field readers then
// take it apart. A shape's reader and writer must agree on the order and width of the fields, and
// the length in a header must equal the bytes that follow it. Indexes are cast to 16 bits without
// a check, so callers keep them in range.
TMemoryStream ReadRecordPayload(TStream& stream, const TRecordHeader& header) {
  std::string bytes(header.Length, '\0');
  stream.ReadExact(bytes.data(), bytes.size());
  return TMemoryStream(std::move(bytes));
}

// The first header only opens the frame and is not handed over. Gives true at the end tag and
// false when the handler stops the walk; by then the current payload has been consumed.
bool ReadFramedPayloads(TStream& stream,
                        const std::function<bool(std::uint16_t tag, TMemoryStream& payload)>& handle) {
  ReadRecordHeader(stream);
  for (;;) {
    const TRecordHeader h = ReadRecordHeader(stream);
    if (h.Tag == kTagEnd) return true;
    TMemoryStream payload = ReadRecordPayload(stream, h);
    if (!handle(h.Tag, payload)) return false;
  }
}

std::string ReadPayloadText(TStream& payload) { return payload.ReadStr16(kSheetTextLimit); }

TIndexValue ReadIndexI32(TStream& payload) {
  TIndexValue v;
  v.Index = payload.ReadU16();
  v.Value = payload.ReadI32();
  return v;
}

TIndexValue ReadIndexI16(TStream& payload) {
  TIndexValue v;
  v.Index = payload.ReadU16();
  // Read as signed: bytes FF FF give -1 here, while as an index they give 65535.
  v.Value = payload.ReadI16();
  return v;
}

TCellValue ReadCellI32(TStream& payload) {
  TCellValue v;
  v.Row = payload.ReadU16();
  v.Col = payload.ReadU16();
  v.Value = payload.ReadI32();
  return v;
}

TCellValue ReadCellI16(TStream& payload) {
  TCellValue v;
  v.Row = payload.ReadU16();
  v.Col = payload.ReadU16();
  v.Value = payload.ReadI16();
  return v;
}

// Unsigned, for cell positions; the signed form below can carry negative values.
std::array<int, 4> ReadU16x4(TStream& payload) {
  std::array<int, 4> v{};
  for (int& x : v) x = payload.ReadU16();
  return v;
}

std::array<int, 4> ReadI16x4(TStream& payload) {
  std::array<int, 4> v{};
  for (int& x : v) x = payload.ReadI16();
  return v;
}

TPaperSetting ReadPaperRecord(TStream& payload) {
  TPaperSetting p;
  p.Size = payload.ReadI32();
  p.Orientation = payload.ReadU8();
  return p;
}

void WriteIndexI32(TStream& stream, std::uint16_t tag, int index, std::int32_t value) {
  // Length 6 is the 2-byte index plus the 4-byte value.
  TRecordBytes(tag, 6).U16(static_cast<std::uint16_t>(index)).I32(value).WriteTo(stream);
}

void WriteIndexI16(TStream& stream, std::uint16_t tag, int index, int value) {
  TRecordBytes(tag, 4).U16(static_cast<std::uint16_t>(index)).I16(static_cast<std::int16_t>(value)).WriteTo(stream);
}

void WriteCellI32(TStream& stream, std::uint16_t tag, int row, int col, std::int32_t value) {
  // Length 8 is row 2, column 2 and value 4; the 16-bit form below needs 6.
  WriteRecordHeader(stream, tag, 8);
  stream.WriteU16(static_cast<std::uint16_t>(row));
  stream.WriteU16(static_cast<std::uint16_t>(col));
  stream.WriteI32(value);
}

void WriteCellI16(TStream& stream, std::uint16_t tag, int row, int col, int value) {
  WriteRecordHeader(stream, tag, 6);
  stream.WriteU16(static_cast<std::uint16_t>(row));
  stream.WriteU16(static_cast<std::uint16_t>(col));
  stream.WriteI16(static_cast<std::int16_t>(value));
}

void WriteU16x4(TStream& stream, std::uint16_t tag, const std::array<int, 4>& values) {
  TRecordBytes record(tag, 8);
  for (int v : values) record.U16(static_cast<std::uint16_t>(v));
  record.WriteTo(stream);
}

void WriteI16x4(TStream& stream, std::uint16_t tag, const std::array<int, 4>& values) {
  WriteRecordHeader(stream, tag, 8);
  for (int v : values) stream.WriteI16(static_cast<std::int16_t>(v));
}

void WritePaperRecord(TStream& stream, TTagPlane plane, const TPaperSetting& paper) {
  // The tag depends on the plane the record goes to, while the 5 payload bytes (size 4,
  // orientation 1) stay the same.
  WriteRecordHeader(stream, PlaneTag(skPaper, plane), 5);
  stream.WriteI32(paper.Size);
  stream.WriteU8(paper.Orientation);
}

bool WriteCellTextRecord(TStream& stream, std::uint16_t tag, int row, int col, std::uint8_t kind,
                         std::string_view text) {
  // Row 2, column 2, kind 1 and the 2-byte length in front of the text: a text of 10 bytes makes a
  // record of 17.
  constexpr std::size_t kFixed = 7;
  // The header's length has 16 bits, so 65528 bytes of text is the most that fits. Refusing before
  // the header is written keeps the stream whole.
  if (text.size() > 0xFFFF - kFixed) return false;
  WriteRecordHeader(stream, tag, static_cast<std::uint16_t>(kFixed + text.size()));
  stream.WriteU16(static_cast<std::uint16_t>(row));
  stream.WriteU16(static_cast<std::uint16_t>(col));
  stream.WriteU8(kind);
  stream.WriteStr16(text);
  return true;
}

bool MarginsAreDefault(const std::array<int, 4>& margins) {
  return std::all_of(margins.begin(), margins.end(), [](int m) { return m == kDefaultMargin; });
}
