// The blobs of a level record.
#include "data/LevelTables.h"

#include <cstring>
#include <functional>

#include "foundation/OwningLists.h"
#include "foundation/RecordStream.h"
#include "platform/Log.h"
#include "platform/Sjis.h"
#include "platform/Table.h"

namespace {

constexpr std::uint16_t kTagInput = 580, kTagValueText = 581, kTagSecond = 584, kTagCellRound = 578,
                        kTagCellStyle = 577;
constexpr std::uint16_t kTagColRound = 562, kTagColStyle = 561, kTagColNumber = 564;
constexpr std::uint16_t kTagColumnWidth = 554, kTagRowHeight = 555;

// The payload of one blob record, read in place; reading past its end is damage, as for a
// stream.
class TPayload {
 public:
  explicit TPayload(std::string_view bytes) : rest_(bytes) {}
  bool AtEnd() const { return rest_.empty(); }
  std::string_view Take(std::size_t n) {
    if (n > rest_.size()) throw vela::EReadError("stream read error");
    const std::string_view part = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return part;
  }
  std::uint8_t ReadU8() { return static_cast<std::uint8_t>(Take(1)[0]); }
  std::uint16_t ReadU16() { return Read<std::uint16_t>(); }
  std::int16_t ReadI16() { return Read<std::int16_t>(); }
  std::int32_t ReadI32() { return Read<std::int32_t>(); }
  long double ReadExt() {
    long double v = 0;
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, Take(10).data(), 10);
    std::memcpy(&v, raw, sizeof v);
    return v;
  }

 private:
  template <class T>
  T Read() {
    T v;
    std::memcpy(&v, Take(sizeof v).data(), sizeof v);
    return v;
  }
  std::string_view rest_;
};

// Walks the records of a blob (a tag and a length of 16 bits each, then the payload). Each
// payload is read by itself, so a record whose layout runs past its own length is damage (the
// walk ends) rather than a read into the next record. handle returns false to end the walk.
template <class THandle>
void ReadBlobRecords(std::string_view bytes, const THandle& handle) {
  TPayload in(bytes);
  try {
    while (!in.AtEnd()) {
      const std::uint16_t tag = in.ReadU16();
      const std::uint16_t length = in.ReadU16();
      TPayload record(in.Take(length));
      if (!handle(tag, record)) return;
    }
  } catch (const vela::EReadError&) {
    // What was read before the damage stays.
    vela::LogCaught(lcData(), "blob records cut short");
  }
}

// A 16-bit counted text; one of kBlobTextLimit bytes or more is skipped and gives "".
std::string_view ReadBlobText(TPayload& in) {
  const std::uint16_t n = in.ReadU16();
  const std::string_view s = in.Take(n);
  if (n > kBlobTextLimit) return {};
  return s;
}

// Replaces the blob by what write puts there.
void WriteBlob(vela::TField& field, const std::function<void(TStream&)>& write) {
  vela::TBlobStream out(field, vela::TBlobStreamMode::Write);
  write(out);
  out.Truncate();
}

// Cutting would store a different cell than the sheet holds; the cell's input limit keeps
// such texts out, so one arriving here is refused.
const std::string& LimitedText(const std::string& s) {
  if (s.size() > kBlobTextLimit)
    throw EBlobTextTooLong("a cell text of " + std::to_string(s.size()) + " bytes does not fit a cell blob");
  return s;
}

}  // namespace

// Field by field: the texts keep their room for the next cell read into the record.
static_assert(sizeof(TBlobCellRecord) == 96, "a new field of the record is cleared here too");
void ClearBlobCellRecord(TBlobCellRecord& record) {
  record.Kind = 0;
  record.ValueKind = 0;
  record.RoundCode = 0;
  record.StyleIndex = 0;
  record.SecondValue = 0;
  record.InputText.clear();
  record.ValueText.clear();
}

void ClearBlobColumnRecord(TBlobColumnRecord& record) { record = TBlobColumnRecord{}; }

void ReadCellBlob(vela::TField& field, TBlobCellRecord& record) { ReadCellBlob(field.AsString(), record); }

namespace {

// A cell blob read in place: its texts stay in the blob's bytes.
struct TCellView {
  std::int16_t Kind = 0;
  std::uint8_t ValueKind = 0;
  std::int16_t RoundCode = 0;
  std::int32_t StyleIndex = 0;
  long double SecondValue = 0;
  std::string_view InputText, ValueText;
};

// Into a view or a record alike: the record's texts take the bytes where they are read.
template <class TCell>
void ReadCellFields(std::string_view bytes, TCell& cell) {
  ReadBlobRecords(bytes, [&](std::uint16_t tag, TPayload& in) {
    switch (tag) {
      case kTagInput:
        cell.ValueKind = in.ReadU8();
        cell.InputText = ReadBlobText(in);
        cell.Kind = 1;
        break;
      case kTagValueText: {
        const std::string_view text = ReadBlobText(in);
        if (!text.empty()) {
          cell.ValueText = text;
          cell.Kind = 2;
        }
        break;
      }
      case kTagSecond:
        cell.SecondValue = in.ReadExt();
        cell.Kind = 3;
        break;
      case kTagCellRound:
        cell.RoundCode = in.ReadI16();
        cell.Kind = 4;
        break;
      case kTagCellStyle:
        cell.StyleIndex = in.ReadI32();
        cell.Kind = 5;
        break;
      default:
        break;
    }
    return true;
  });
}

TCellView ReadCellView(std::string_view bytes) {
  TCellView cell;
  ReadCellFields(bytes, cell);
  return cell;
}

}  // namespace

static_assert(sizeof(TBlobCellRecord) == 96, "a new field of the record is read here too");
void ReadCellBlob(std::string_view bytes, TBlobCellRecord& record) {
  ClearBlobCellRecord(record);
  ReadCellFields(bytes, record);
}

namespace {

void WriteCellRecords(TStream& out, const TBlobCellRecord& record) {
  const int kind = record.Kind;
  if (kind >= 1) {
    const std::string& input = record.InputText;
    WriteRecordHeader(out, kTagInput, static_cast<std::uint16_t>(input.size() + 3));
    out.WriteU8(record.ValueKind);
    out.WriteU16(static_cast<std::uint16_t>(input.size()));
    out.WriteString(input);
  }
  const std::string& value = record.ValueText;
  if (kind >= 2 && !value.empty()) {
    WriteRecordHeader(out, kTagValueText, static_cast<std::uint16_t>(value.size() + 2));
    out.WriteU16(static_cast<std::uint16_t>(value.size()));
    out.WriteString(value);
  }
  if (kind >= 3 && record.SecondValue != 0) {
    WriteRecordHeader(out, kTagSecond, 10);
    out.WriteExt(record.SecondValue);
  }
  if (kind >= 4) {
    WriteRecordHeader(out, kTagCellRound, 2);
    out.WriteI16(record.RoundCode);
  }
  if (kind >= 5) {
    WriteRecordHeader(out, kTagCellStyle, 4);
    out.WriteI32(record.StyleIndex);
  }
}

// Checked before the blob is touched: a refused cell leaves the stored one as it was.
void CheckCellTexts(const TBlobCellRecord& record) {
  if (record.Kind >= 1) LimitedText(record.InputText);
  if (record.Kind >= 2) LimitedText(record.ValueText);
}

}  // namespace

void WriteCellBlob(vela::TField& field, const TBlobCellRecord& record) {
  CheckCellTexts(record);
  WriteBlob(field, [&](TStream& out) { WriteCellRecords(out, record); });
}

std::string CellBlobBytes(const TBlobCellRecord& record) {
  CheckCellTexts(record);
  TMemoryStream out;
  WriteCellRecords(out, record);
  return out.TakeData();
}

void CellBlobBytes(const TBlobCellRecord& record, std::string& out) {
  CheckCellTexts(record);
  TMemoryStream stream(std::move(out));
  stream.Clear();
  WriteCellRecords(stream, record);
  out = stream.TakeData();
}

void ReadColumnBlob(vela::TField& field, TBlobColumnRecord& record) { ReadColumnBlob(field.AsString(), record); }

void ReadColumnBlob(std::string_view bytes, TBlobColumnRecord& record) {
  ClearBlobColumnRecord(record);
  ReadBlobRecords(bytes, [&](std::uint16_t tag, TPayload& in) {
    switch (tag) {
      case kTagColRound:
        record.RoundCode = in.ReadI16();
        record.Kind = 1;
        break;
      case kTagColStyle:
        record.StyleIndex = in.ReadI32();
        record.Kind = 2;
        break;
      case kTagColNumber:
        record.Number = in.ReadExt();
        record.Kind = 3;
        break;
      default:
        break;
    }
    return true;
  });
}

void WriteColumnBlob(vela::TField& field, const TBlobColumnRecord& record) {
  WriteBlob(field, [&](TStream& out) {
    if (record.Kind >= 1) {
      WriteRecordHeader(out, kTagColRound, 2);
      out.WriteI16(record.RoundCode);
    }
    if (record.Kind >= 2) {
      WriteRecordHeader(out, kTagColStyle, 4);
      out.WriteI32(record.StyleIndex);
    }
    if (record.Kind >= 3 && record.Number != 0) {
      WriteRecordHeader(out, kTagColNumber, 10);
      out.WriteExt(record.Number);
    }
  });
}

void ReadExtentsBlob(vela::TField& field, TExtentsList* list, int columnCount) {
  if (list) ReadExtentsBlob(field.AsString(), list, columnCount);
}

void ReadExtentsBlob(std::string_view bytes, TExtentsList* list, int columnCount) {
  if (!list) return;
  ReadBlobRecords(bytes, [&](std::uint16_t tag, TPayload& in) {
    if (tag == kTagColumnWidth) {
      const int column = in.ReadU16();
      const std::int32_t width = in.ReadI32();
      if (column >= 3 && column < columnCount && width != 0) list->SetExtent(column, width);
    }
    return true;
  });
}

void WriteExtentsBlob(vela::TField& field, const TExtentsList* list) {
  WriteBlob(field, [&](TStream& out) {
    if (!list || list->GetCount() < 4) return;
    for (int column = 3; column < list->GetCount() && column <= 0xFFFF; ++column) {
      const TExtentsItem* item = list->GetItem(column);
      if (!item) continue;
      WriteRecordHeader(out, kTagColumnWidth, 6);
      out.WriteU16(static_cast<std::uint16_t>(column));
      out.WriteI32(item->Value);
    }
  });
}

int ReadRowExtent(vela::TField& field) { return ReadRowExtent(field.AsString()); }

int ReadRowExtent(std::string_view bytes) {
  int height = 0;
  ReadBlobRecords(bytes, [&](std::uint16_t tag, TPayload& in) {
    if (tag != kTagRowHeight) return true;
    height = in.ReadI32();
    return false;
  });
  return height;
}

void WriteRowExtent(vela::TField& field, int height) {
  WriteBlob(field, [&](TStream& out) {
    if (height == 0) return;
    WriteRecordHeader(out, kTagRowHeight, 4);
    out.WriteI32(height);
  });
}

void CellBlobText(vela::TField& field, std::string& text) { CellBlobText(field.AsString(), text); }

// The shown text straight out of the blob's bytes: one copy, into text's own room.
void CellBlobText(std::string_view bytes, std::string& text) {
  const TCellView cell = ReadCellView(bytes);
  std::string_view shown;
  if (cell.Kind >= 2 && !cell.ValueText.empty())
    shown = cell.ValueText;
  else if (cell.Kind != 0)
    shown = cell.InputText;
  if (!shown.empty() && shown.front() == '\'') shown.remove_prefix(1);
  text.assign(shown);
}
