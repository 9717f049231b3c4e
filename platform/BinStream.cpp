// Little-endian byte streams over a file or a buffer.
#include "platform/BinStream.h"

#include <bit>
#include <cstring>

// Builds typed reads and writes on the few virtual calls a stream supplies. Numbers are copied as
// the host holds them, which is why its byte order is checked here. Fixed-size reads go through
// ReadExact, which turns a short read into EReadError. The memory and the file stream each have a
// single position shared by reading and writing. On a file opened for both, C stdio needs a Seek
// or Flush between a write and the read after it, and a Seek between a read and the write after
// it.
static_assert(std::endian::native == std::endian::little, "streams assume a little-endian host");
static_assert(sizeof(long double) >= 10, "long double must hold the 10-byte extended float");

namespace vela {

void TStream::ReadExact(void* buf, std::size_t n) {
  // The bytes that were there have been consumed by now; the position is not put back.
  if (ReadSome(buf, n) != n) throw EReadError("stream read error");
}

void TStream::SeekForward(std::int64_t n) {
  if (n < 0) throw EReadError("stream seek error");
  std::int64_t target = Position() + n;
  // Landing exactly on Size() is allowed and leaves the stream at its end.
  if (target > Size()) throw EReadError("stream read error");
  Seek(target);
}

std::uint8_t TStream::ReadU8() {
  std::uint8_t v;
  ReadExact(&v, 1);
  return v;
}

std::uint16_t TStream::ReadU16() {
  std::uint16_t v;
  ReadExact(&v, 2);
  return v;
}

std::uint32_t TStream::ReadU32() {
  std::uint32_t v;
  ReadExact(&v, 4);
  return v;
}

std::int64_t TStream::ReadI64() {
  std::int64_t v;
  ReadExact(&v, 8);
  return v;
}

double TStream::ReadF64() {
  double v;
  ReadExact(&v, 8);
  return v;
}

long double TStream::ReadExt() {
  long double v = 0;
  unsigned char raw[sizeof(long double)] = {};
  ReadExact(raw, 10);
  // Ten bytes come from the stream and the rest of raw stays zero, so the copy fills the padding
  // too: six zero bytes where long double takes 16.
  std::memcpy(&v, raw, sizeof v);
  return v;
}

std::string TStream::ReadStr16(std::size_t limit) {
  std::uint16_t count = ReadU16();
  if (count == 0) return {};
  if (limit != 0 && count > limit) {
    // Skipping keeps the stream in step: with limit 1023 a count of 1024 moves past 1024 bytes to
    // the next field.
    SeekForward(count);
    return {};
  }
  std::string s(count, '\0');
  ReadExact(s.data(), count);
  // The cut comes after the full count was read, so "ab", a zero and "cd" give "ab" yet move the
  // stream by 2 + 5 bytes.
  std::size_t zero = s.find('\0');
  if (zero != std::string::npos) s.resize(zero);
  return s;
}

void TStream::WriteU16(std::uint16_t v) { WriteBytes(&v, 2); }
void TStream::WriteU32(std::uint32_t v) { WriteBytes(&v, 4); }
void TStream::WriteI64(std::int64_t v) { WriteBytes(&v, 8); }
void TStream::WriteF64(double v) { WriteBytes(&v, 8); }

void TStream::WriteExt(long double v) {
  unsigned char raw[sizeof(long double)] = {};
  std::memcpy(raw, &v, sizeof v);
  WriteBytes(raw, 10);
}

static bool Str16Fits(std::string_view s, std::size_t limit) {
  // The count field has 16 bits, so 0xFFFF binds even when limit is 0.
  return s.size() <= 0xFFFF && (limit == 0 || s.size() <= limit);
}

std::size_t Str16Size(std::string_view s, std::size_t limit) {
  // Shares its test with WriteStr16 so that the two agree: "abc" takes 5 bytes, a text that does
  // not fit takes 2.
  return 2 + (Str16Fits(s, limit) ? s.size() : 0);
}

void TStream::WriteStr16(std::string_view s, std::size_t limit) {
  if (!Str16Fits(s, limit)) {
    WriteU16(0);
    return;
  }
  WriteU16(static_cast<std::uint16_t>(s.size()));
  WriteBytes(s.data(), s.size());
}

// --- memory ---

std::size_t TMemoryStream::ReadSome(void* buf, std::size_t n) {
  std::size_t avail = pos_ < data_.size() ? data_.size() - pos_ : 0;
  if (n > avail) n = avail;
  if (n) std::memcpy(buf, data_.data() + pos_, n);
  pos_ += n;
  return n;
}

void TMemoryStream::WriteBytes(const void* buf, std::size_t n) {
  if (n == 0) return;
  if (pos_ == data_.size()) {
    data_.append(static_cast<const char*>(buf), n);
  } else {
    // An overwrite may run past the end: 4 bytes at position 8 of 10 grow the data to 12 and
    // replace the last two.
    if (pos_ + n > data_.size()) data_.resize(pos_ + n);
    std::memcpy(data_.data() + pos_, buf, n);
  }
  pos_ += n;
}

void TMemoryStream::Seek(std::int64_t pos) {
  if (pos < 0 || pos > Size()) throw EReadError("stream seek error");
  pos_ = static_cast<std::size_t>(pos);
}

// --- file ---

TFileStream::TFileStream(const std::filesystem::path& path, Mode mode) : path_(path) {
  // Create empties an existing file; ReadWrite keeps the contents and needs the file to exist.
  const char* how = mode == Mode::Read ? "rb" : mode == Mode::Create ? "w+b" : "r+b";
  file_ = std::fopen(path.c_str(), how);
  if (!file_) {
    std::string msg = "cannot open file " + path.string();
    if (mode == Mode::Create) throw EWriteError(msg);
    throw EReadError(msg);
  }
  // The size is measured once here and afterwards only raised by WriteBytes, so growth from
  // elsewhere goes unseen.
  std::fseek(file_, 0, SEEK_END);
  size_ = std::ftell(file_);
  std::fseek(file_, 0, SEEK_SET);
}

TFileStream::~TFileStream() {
  if (file_) std::fclose(file_);
}

std::size_t TFileStream::ReadSome(void* buf, std::size_t n) { return std::fread(buf, 1, n, file_); }

void TFileStream::WriteBytes(const void* buf, std::size_t n) {
  if (n && std::fwrite(buf, 1, n, file_) != n) throw EWriteError("stream write error");
  std::int64_t here = Position();
  if (here > size_) size_ = here;
}

std::int64_t TFileStream::Position() const { return std::ftell(file_); }

std::int64_t TFileStream::Size() const { return size_; }

void TFileStream::Seek(std::int64_t pos) {
  if (pos < 0 || pos > Size() || std::fseek(file_, static_cast<long>(pos), SEEK_SET) != 0)
    throw EReadError("stream seek error");
}

void TFileStream::Flush() {
  // The destructor reports no failure, so call this first where a failed last write must be
  // noticed.
  if (std::fflush(file_) != 0) throw EWriteError("stream write error");
}

// The stream still owns the descriptor. Buffered writes reach it only after Flush.
int TFileStream::Handle() const { return fileno(file_); }

}  // namespace vela
