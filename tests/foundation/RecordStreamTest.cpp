/*
 * Checks record framing by building streams in memory, reading them back and comparing bytes. A
 * record is a four-byte header, tag then payload length as little-endian 16-bit numbers, followed
 * by the payload; a framed stream opens with one record and stops at tag 10. The helpers at the
 * top compose payloads, records and whole streams, which the tests then pass intact, cut short or
 * through a file.
 */
#include "foundation/RecordStream.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// A tiny settings file: tag 736 holds a name (str16, name limit) and an i32.
struct Entry {
  std::string name;
  int value = 0;
};

std::vector<Entry> ReadEntries(TStream& s) {
  std::vector<Entry> out;
  // Returning false leaves the payload to the reader, which skips it by the header's length;
  // returning true means the callback has consumed it.
  ReadFramedRecords(s, [&](TStream& in, const TRecordHeader& h) {
    if (h.Tag != 736) return false;
    Entry e;
    e.name = in.ReadStr16(vela::kNameLimit);
    e.value = in.ReadI32();
    out.push_back(e);
    return true;
  });
  return out;
}

std::string Record(std::uint16_t tag, const std::string& payload) {
  TMemoryStream m;
  WriteRecordHeader(m, tag, static_cast<std::uint16_t>(payload.size()));
  m.WriteString(payload);
  return m.Data();
}

std::string EntryPayload(const std::string& name, int value) {
  TMemoryStream m;
  m.WriteStr16(name);
  m.WriteI32(value);
  return m.Data();
}

const std::string kBegin = Record(9, ""), kEnd = Record(10, "");

}  // namespace

TEST(RecordStream, HeaderBytes) {
  TMemoryStream m;
  WriteRecordHeader(m, 736, 14);
  EXPECT_EQ(m.Data(), std::string("\xE0\x02\x0E\x00", 4));
}

TEST(RecordStream, ReadsKnownTagsAndSkipsOthers) {
  TMemoryStream frameOnly(kBegin + kEnd);
  EXPECT_TRUE(ReadEntries(frameOnly).empty());

  // Unknown tags (with and without payload), an over-long name skipped whole, then a
  // normal entry; the first header is ignored whatever its tag.
  std::string longName(1024, 'n');
  TMemoryStream m(Record(77, "") + Record(500, "") + Record(501, "xyz") + Record(736, EntryPayload(longName, 5)) +
                  Record(736, EntryPayload("ok", 6)) + kEnd + "trailing bytes are never read");
  auto entries = ReadEntries(m);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "");
  EXPECT_EQ(entries[0].value, 5);
  EXPECT_EQ(entries[1].name, "ok");
  EXPECT_EQ(entries[1].value, 6);
}

TEST(RecordStream, StreamsThatEndEarlyRaiseReadErrors) {
  const std::string full = kBegin + Record(736, EntryPayload("abc", 1));
  // In order: no closing record, a cut inside the i32, half a header, one of three payload bytes,
  // and nothing at all. Running out of data is an error even right after a complete record.
  for (const std::string& cut : {full, full.substr(0, full.size() - 2), kBegin + std::string("\xE0\x02", 2),
                                 kBegin + Record(501, "xyz").substr(0, 5), std::string()}) {
    TMemoryStream m(cut);
    EXPECT_THROW(ReadEntries(m), EReadError) << cut.size();
  }
}

TEST(RecordStream, WriteRecordTakesTheLengthFromThePayload) {
  TMemoryStream m;
  WriteRecord(m, 736, [](TStream& s) {
    s.WriteStr16("abc");
    s.WriteI32(9);
  });
  EXPECT_EQ(m.Data(), Record(736, EntryPayload("abc", 9)));
  TMemoryStream big;
  // The header's length field has 16 bits, so 70000 bytes exceed its maximum of 65535 and must not
  // be truncated.
  EXPECT_THROW(WriteRecord(big, 1, [](TStream& s) { s.WriteString(std::string(70000, 'x')); }), EWriteError);
}

TEST(RecordStream, BareRecordsReadToTheEndOfData) {
  TMemoryStream m(Record(736, EntryPayload("a", 1)) + Record(3, "zz"));
  int seen = 0;
  ReadBareRecords(m, [&](TStream&, const TRecordHeader& h) {
    // Without a frame the end of data is the normal stop; 736 + 3 = 739 shows both records were
    // offered although each was declined.
    seen += h.Tag;
    return false;
  });
  EXPECT_EQ(seen, 739);
}

TEST(RecordStream, SaveStreamFileKeepsTheOldFileOnAWriteError) {
  testsupport::TempDir dir;
  auto path = dir / "PERCENT.VQV";
  ASSERT_TRUE(SaveStreamFile(path, [](TStream& s) {
    WriteFrameBegin(s);
    WriteFrameEnd(s);
  }));
  EXPECT_EQ(testsupport::ReadFile(path), kBegin + kEnd);
  std::string err;
  EXPECT_FALSE(SaveStreamFile(path, [](TStream& s) {
    WriteFrameBegin(s);
    throw EWriteError("no space left on device");
  }, &err));
  EXPECT_EQ(err, "no space left on device");
  EXPECT_EQ(testsupport::ReadFile(path), kBegin + kEnd);
}
