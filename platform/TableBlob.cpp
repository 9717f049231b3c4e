// Streams over the blob fields of a cursor's record.
#include <algorithm>
#include <cstring>

#include "platform/TableImpl.h"

namespace vela {

// ---------------------------------------------------------------------------------------------
// TBlobStream

TBlobStream::TBlobStream(TField& field, TBlobStreamMode mode) : field_(field), mode_(mode) {
  TTable& t = field.Table();
  t.CheckActive();
  if (field.DataType() != TFieldType::Blob)
    throw ETableError("Field " + field.FieldName() + " is not a blob field");
  if (mode == TBlobStreamMode::Read) {
    // A reader takes its own copy, so it goes on working after the cursor moves or the record is
    // posted.
    copy_ = field.AsString();
    return;
  }
  if (t.State() != TDataSetState::Edit && t.State() != TDataSetState::Insert)
    throw ETableError("Table " + t.TableName() + " is not in edit or insert mode");
  const TValue& cur = t.BufferValue(field.Index());
  // Only ReadWrite starts from the bytes the field holds. In the other writing mode, or when the
  // field holds no bytes, the stream starts empty, so opening it already empties the field in the
  // buffer.
  std::string start = mode == TBlobStreamMode::ReadWrite && cur.IsBytes() ? cur.Bytes() : std::string();
  t.SetBufferValue(field.Index(), TValue(std::move(start)));
  // The generation rises when the buffer is filled for another edit, posted or cancelled; a stream
  // holding an older number must not touch it.
  generation_ = t.BufferGeneration();
}

TBlobStream::~TBlobStream() = default;

const std::string& TBlobStream::Data() const {
  if (mode_ == TBlobStreamMode::Read) return copy_;
  const TTable& t = field_.Table();
  if (t.BufferGeneration() != generation_) throw EReadError("Blob stream no longer refers to its record");
  return t.buffer_.Values[static_cast<std::size_t>(field_.Index())].Bytes();
}

std::string& TBlobStream::WritableData() {
  if (mode_ == TBlobStreamMode::Read) throw EWriteError("Blob stream is open for reading");
  TTable& t = field_.Table();
  if (t.BufferGeneration() != generation_) throw EWriteError("Blob stream no longer refers to its record");
  auto i = static_cast<std::size_t>(field_.Index());
  // The caller writes straight into the buffer without SetBufferValue, so the field is marked
  // here; otherwise Post would leave it out.
  t.changed_[i] = true;
  t.modified_ = true;
  return t.buffer_.Values[i].Bytes();
}

std::int64_t TBlobStream::Size() const { return static_cast<std::int64_t>(Data().size()); }

std::size_t TBlobStream::ReadSome(void* buf, std::size_t n) {
  const std::string& d = Data();
  if (pos_ >= d.size()) return 0;
  n = std::min(n, d.size() - pos_);
  std::memcpy(buf, d.data() + pos_, n);
  pos_ += n;
  return n;
}

void TBlobStream::WriteBytes(const void* buf, std::size_t n) {
  std::string& d = WritableData();
  // Writing past the end lengthens the blob: 4 bytes written at position 3 of a 5-byte blob make
  // it 7 bytes long.
  if (pos_ + n > d.size()) d.resize(pos_ + n);
  if (n) std::memcpy(d.data() + pos_, buf, n);
  pos_ += n;
}

void TBlobStream::Seek(std::int64_t pos) {
  // The end itself is a legal position, so a caller can seek there to append.
  if (pos < 0 || pos > Size()) throw EReadError("Seek outside the blob");
  pos_ = static_cast<std::size_t>(pos);
}

void TBlobStream::Truncate() {
  std::string& d = WritableData();
  if (pos_ < d.size()) d.resize(pos_);
}

}  // namespace vela
