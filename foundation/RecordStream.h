#pragma once
// Tagged records (u16 tag, u16 length, payload) and the 9 / 10 file frame.
#include "platform/BinStream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

using vela::EReadError;
using vela::EWriteError;
using vela::TMemoryStream;
using vela::TStream;

struct TRecordHeader {
  std::uint16_t Tag = 0;
  std::uint16_t Length = 0;
};

constexpr std::uint16_t kTagBegin = 9;
constexpr std::uint16_t kTagEnd = 10;

void WriteRecordHeader(TStream& stream, std::uint16_t tag, std::uint16_t length);

// A small record put together in memory and written with one stream call: undo steps write
// a record per cell, and each stream write is a virtual call. Header and fixed fields only;
// a text payload follows as the tail. The same bytes as the stream's own writes.
class TRecordBytes {
 public:
  TRecordBytes(std::uint16_t tag, std::uint16_t length) { U16(tag).U16(length); }
  TRecordBytes& U8(std::uint8_t v) { return Put(&v, 1); }
  TRecordBytes& U16(std::uint16_t v) { return Put(&v, 2); }
  TRecordBytes& I16(std::int16_t v) { return Put(&v, 2); }
  TRecordBytes& I32(std::int32_t v) { return Put(&v, 4); }
  TRecordBytes& Ext(long double v);
  void WriteTo(TStream& stream, std::string_view tail = {}) const;
  void AppendTo(vela::TMemoryStream& stream) const { stream.Append(bytes_, size_); }
  std::string_view Bytes() const { return {reinterpret_cast<const char*>(bytes_), size_}; }

 private:
  TRecordBytes& Put(const void* v, std::size_t n) {
    if (size_ + n > sizeof bytes_) throw std::length_error("record too long for its buffer");
    std::memcpy(bytes_ + size_, v, n);  // little-endian, as TStream writes
    size_ += n;
    return *this;
  }
  unsigned char bytes_[32];
  std::size_t size_ = 0;
};
TRecordHeader ReadRecordHeader(TStream& stream);

// Writes one record whose payload `fill` writes; the length is taken from what it wrote.
// A payload over 65535 bytes is a write error.
void WriteRecord(TStream& stream, std::uint16_t tag, const std::function<void(TStream&)>& fill);

// Handler of one record: returns true when it read the payload by the tag's layout,
// false to have the record skipped by its length.
using TRecordHandler = std::function<bool(TStream&, const TRecordHeader&)>;

// Reads a framed file: the first header is ignored whatever its tag (onBegin, when given,
// may read its payload), then records until tag 10. A stream that ends early raises
// EReadError.
void ReadFramedRecords(TStream& stream, const TRecordHandler& handle,
                       const std::function<void(TStream&, const TRecordHeader&)>& onBegin = {});

// Reads bare records (a blob without frame) until the end of the data.
void ReadBareRecords(TStream& stream, const TRecordHandler& handle);

void WriteFrameBegin(TStream& stream);
void WriteFrameEnd(TStream& stream);

// Writes a file through the atomic replace: `write` fills the stream (frame included).
// On a write error the old file stays untouched and false is returned.
[[nodiscard]] bool SaveStreamFile(const std::filesystem::path& path, const std::function<void(TStream&)>& write,
                    std::string* errorText = nullptr);
