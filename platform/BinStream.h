#pragma once
// Byte streams over a file or a buffer, little-endian, with a read error at the end of data.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vela {

class EReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Field limits of str16 texts.
constexpr std::size_t kNameLimit = 1023;
constexpr std::size_t kFormulaLimit = 2047;

class TStream {
 public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Reads up to n bytes; returns how many were read.
  virtual std::size_t ReadSome(void* buf, std::size_t n) = 0;
  // Writes all n bytes or throws EWriteError.
  virtual void WriteBytes(const void* buf, std::size_t n) = 0;
  virtual std::int64_t Position() const = 0;
  virtual std::int64_t Size() const = 0;
  // Absolute seek within 0..Size(); throws EReadError outside.
  virtual void Seek(std::int64_t pos) = 0;

  void ReadExact(void* buf, std::size_t n);
  // Moves forward n bytes; past the end is a read error.
  void SeekForward(std::int64_t n);
  bool AtEnd() const { return Position() >= Size(); }

  std::uint8_t ReadU8();
  std::int8_t ReadI8() { return static_cast<std::int8_t>(ReadU8()); }
  std::uint16_t ReadU16();
  std::int16_t ReadI16() { return static_cast<std::int16_t>(ReadU16()); }
  std::uint32_t ReadU32();
  std::int32_t ReadI32() { return static_cast<std::int32_t>(ReadU32()); }
  std::int64_t ReadI64();
  double ReadF64();
  long double ReadExt();
  // limit 0: no limit. A count above the limit skips the bytes and gives "".
  // The text ends at the first 0 byte.
  std::string ReadStr16(std::size_t limit = 0);

  void WriteU8(std::uint8_t v) { WriteBytes(&v, 1); }
  void WriteI8(std::int8_t v) { WriteU8(static_cast<std::uint8_t>(v)); }
  void WriteU16(std::uint16_t v);
  void WriteI16(std::int16_t v) { WriteU16(static_cast<std::uint16_t>(v)); }
  void WriteU32(std::uint32_t v);
  void WriteI32(std::int32_t v) { WriteU32(static_cast<std::uint32_t>(v)); }
  void WriteI64(std::int64_t v);
  void WriteF64(double v);
  void WriteExt(long double v);
  // A text longer than the limit (or than 65535 bytes) is written as count 0.
  void WriteStr16(std::string_view s, std::size_t limit = 0);
  void WriteString(std::string_view s) { WriteBytes(s.data(), s.size()); }
};

// Number of bytes WriteStr16 writes for s under limit.
std::size_t Str16Size(std::string_view s, std::size_t limit = 0);

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string data) : data_(std::move(data)) {}

  std::size_t ReadSome(void* buf, std::size_t n) override;
  void WriteBytes(const void* buf, std::size_t n) override;
  std::int64_t Position() const override { return static_cast<std::int64_t>(pos_); }
  std::int64_t Size() const override { return static_cast<std::int64_t>(data_.size()); }
  void Seek(std::int64_t pos) override;

  // A write at the end without the virtual call, for writers of many small records.
  void Append(const void* buf, std::size_t n) {
    if (pos_ != data_.size()) return WriteBytes(buf, n);
    data_.append(static_cast<const char*>(buf), n);
    pos_ += n;
  }
  void Reserve(std::size_t n) { data_.reserve(n); }

  const std::string& Data() const { return data_; }
  std::string TakeData() {
    pos_ = 0;
    return std::move(data_);
  }
  void Clear() {
    data_.clear();
    pos_ = 0;
  }

 private:
  std::string data_;
  std::size_t pos_ = 0;
};

// A file opened for reading, or created (truncated) for writing.
class TFileStream : public TStream {
 public:
  enum class Mode { Read, Create, ReadWrite };
  // Throws EReadError (Read, ReadWrite) or EWriteError (Create) when the file cannot be opened.
  TFileStream(const std::filesystem::path& path, Mode mode);
  ~TFileStream() override;

  std::size_t ReadSome(void* buf, std::size_t n) override;
  void WriteBytes(const void* buf, std::size_t n) override;
  std::int64_t Position() const override;
  std::int64_t Size() const override;
  void Seek(std::int64_t pos) override;
  // Flushes buffered writes; throws EWriteError on failure.
  void Flush();
  int Handle() const;

 private:
  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  std::int64_t size_ = 0;
};

}  // namespace vela
