// Tagged records and their file frame.
#include "foundation/RecordStream.h"

#include "platform/Files.h"

void WriteRecordHeader(TStream& stream, std::uint16_t tag, std::uint16_t length) {
  stream.WriteU16(tag);
  stream.WriteU16(length);
}

// Only the first ten bytes go into the record, which leaves out the padding that an x87 long
// double carries after its 80-bit value.
TRecordBytes& TRecordBytes::Ext(long double v) {
  unsigned char raw[sizeof(long double)] = {};
  std::memcpy(raw, &v, sizeof v);
  return Put(raw, 10);
}

// The tail is not added to the length field, so the length given to the constructor must already
// count it: 4 bytes of fields and a 3-byte tail need 7.
void TRecordBytes::WriteTo(TStream& stream, std::string_view tail) const {
  stream.WriteBytes(bytes_, size_);
  if (!tail.empty()) stream.WriteBytes(tail.data(), tail.size());
}

TRecordHeader ReadRecordHeader(TStream& stream) {
  TRecordHeader h;
  h.Tag = stream.ReadU16();
  h.Length = stream.ReadU16();
  return h;
}

// The payload is collected in memory because its length has to be written before it. The size
// check comes ahead of the header, so a payload that is too long leaves the target stream
// untouched.
void WriteRecord(TStream& stream, std::uint16_t tag, const std::function<void(TStream&)>& fill) {
  TMemoryStream payload;
  if (fill) fill(payload);
  if (payload.Size() > 0xFFFF) throw EWriteError("record payload too long");
  WriteRecordHeader(stream, tag, static_cast<std::uint16_t>(payload.Size()));
  stream.WriteString(payload.Data());
}

static void HandleOrSkip(TStream& stream, const TRecordHeader& h, const TRecordHandler& handle) {
  // A handler that returns false must not have moved the stream, since the skip covers the full
  // length from the current position.
  if (handle && handle(stream, h)) return;
  if (h.Length > 0) stream.SeekForward(h.Length);
}

void ReadFramedRecords(TStream& stream, const TRecordHandler& handle,
                       const std::function<void(TStream&, const TRecordHeader&)>& onBegin) {
  TRecordHeader first = ReadRecordHeader(stream);
  // The first record's payload is not skipped here; if it has one, onBegin must read it before the
  // loop takes the next header.
  if (onBegin) onBegin(stream, first);
  for (;;) {
    TRecordHeader h = ReadRecordHeader(stream);
    if (h.Tag == kTagEnd) return;
    HandleOrSkip(stream, h, handle);
  }
}

// Tag 10 has no special meaning here and goes to the handler like other tags.
void ReadBareRecords(TStream& stream, const TRecordHandler& handle) {
  while (!stream.AtEnd()) HandleOrSkip(stream, ReadRecordHeader(stream), handle);
}

void WriteFrameBegin(TStream& stream) { WriteRecordHeader(stream, kTagBegin, 0); }
void WriteFrameEnd(TStream& stream) { WriteRecordHeader(stream, kTagEnd, 0); }

bool SaveStreamFile(const std::filesystem::path& path, const std::function<void(TStream&)>& write,
                    std::string* errorText) {
  return vela::AtomicReplaceWith(
      path,
      [&](std::string& out) {
        TMemoryStream m;
        write(m);
        out = m.TakeData();
      },
      errorText);
}
