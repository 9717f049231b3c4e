// The archive's records read and written, the block check value and the entry dates.
#include "container/ArchiveFormat.h"

#include "platform/BinStream.h"
#include "platform/DateTime.h"

#include <cmath>
#include <cstring>

namespace {

// The check value reads the CRC-32 table as bytes at a byte offset, so its words are the
// table's words shifted across their neighbours; derived once.
std::array<std::uint32_t, 256> MakeCheckTable() {
  std::array<std::uint32_t, 257> crc{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    crc[n] = c;
  }
  std::uint8_t bytes[1028] = {};
  for (std::size_t n = 0; n < 256; ++n) std::memcpy(bytes + 4 * n, &crc[n], 4);
  std::array<std::uint32_t, 256> w{};
  // Word i starts at byte i, not at byte 4 * i: w[1] holds the last three bytes of crc[0] and the
  // first of crc[1]. The last word ends at byte 258, so only the first 65 CRC words matter.
  for (std::size_t i = 0; i < 256; ++i) std::memcpy(&w[i], bytes + i, 4);
  return w;
}

const std::array<std::uint32_t, 256> kCheckTable = MakeCheckTable();

template <typename T>
T Get(const char*& p) {
  T v;
  // The fields are packed without alignment, so they are copied out rather than read through a
  // cast pointer. Nothing checks the length: the caller must supply enough bytes.
  std::memcpy(&v, p, sizeof v);
  p += sizeof v;
  return v;
}

long double GetExt(const char*& p) {
  long double v = 0;
  unsigned char raw[sizeof(long double)] = {};
  // The record holds the 10 bytes of an x87 extended value, while long double is larger in memory;
  // the remaining bytes stay zero.
  std::memcpy(raw, p, 10);
  std::memcpy(&v, raw, sizeof v);
  p += 10;
  return v;
}

}  // namespace

// Each call starts afresh, so a block must be passed whole. Empty input gives 0.
std::uint32_t ArchiveCheckValue(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) c = (c >> 8) ^ kCheckTable[(c ^ p[i]) & 0xFF];
  return c ^ 0xFFFFFFFFu;
}

// The order of the writes is the file format, and ParseHeaderFixed must read in the same order.
// The comment's length closes the fixed part and its text follows.
std::string HeaderBytes(const TArchiveHeader& h) {
  vela::TMemoryStream m;
  m.WriteU32(h.Signature);
  m.WriteU32(h.Version);
  m.WriteU32(h.ArchiveID);
  m.WriteU32(h.BlockSize);
  m.WriteU32(h.EndOfData);
  m.WriteU32(h.Segment);
  m.WriteU8(h.Flags);
  m.WriteU32(h.EntryCount);
  m.WriteExt(h.TotalSize);
  m.WriteExt(h.TotalStored);
  m.WriteU32(h.SegmentEntryCount);
  m.WriteExt(h.SegmentSize);
  m.WriteExt(h.SegmentStored);
  m.WriteBytes(h.UserData.Bytes.data(), h.UserData.Bytes.size());
  m.WriteBytes(h.Reserved.data(), h.Reserved.size());
  m.WriteU32(static_cast<std::uint32_t>(h.Comment.size()));
  m.WriteString(h.Comment);
  return m.TakeData();
}

// The name comes first because its length varies; ParseEntryTail starts behind it, at the date,
// and reads 41 bytes.
std::string EntryBytes(const TFileEntry& e) {
  vela::TMemoryStream m;
  m.WriteU32(static_cast<std::uint32_t>(e.Name.size()));
  m.WriteString(e.Name);
  m.WriteExt(e.Date);
  m.WriteU32(e.Attributes);
  m.WriteU16(e.Segment);
  m.WriteU32(e.EntryOffset);
  m.WriteU32(e.PartOffset);
  m.WriteU8(e.Flags);
  m.WriteU32(e.Size);
  m.WriteU32(e.StoredSize);
  m.WriteU32(e.PartSize);
  m.WriteU32(e.PartStored);
  return m.TakeData();
}

// Returns the length of the comment, which the caller has to read itself; h.Comment is left alone.
// No value is checked here, neither the signature nor that length.
std::uint32_t ParseHeaderFixed(const char* p, TArchiveHeader& h) {
  h.Signature = Get<std::uint32_t>(p);
  h.Version = Get<std::uint32_t>(p);
  h.ArchiveID = Get<std::uint32_t>(p);
  h.BlockSize = Get<std::uint32_t>(p);
  h.EndOfData = Get<std::uint32_t>(p);
  // Four bytes in the header but 16 bits in memory, so the upper half is dropped.
  h.Segment = static_cast<std::uint16_t>(Get<std::uint32_t>(p));
  h.Flags = Get<std::uint8_t>(p);
  h.EntryCount = Get<std::uint32_t>(p);
  h.TotalSize = GetExt(p);
  h.TotalStored = GetExt(p);
  h.SegmentEntryCount = Get<std::uint32_t>(p);
  h.SegmentSize = GetExt(p);
  h.SegmentStored = GetExt(p);
  std::memcpy(h.UserData.Bytes.data(), p, h.UserData.Bytes.size());
  p += h.UserData.Bytes.size();
  std::memcpy(h.Reserved.data(), p, h.Reserved.size());
  p += h.Reserved.size();
  return Get<std::uint32_t>(p);
}

void ParseEntryTail(const char* p, TFileEntry& e) {
  e.Date = static_cast<double>(GetExt(p));
  e.Attributes = Get<std::uint32_t>(p);
  e.Segment = Get<std::uint16_t>(p);
  e.EntryOffset = Get<std::uint32_t>(p);
  e.PartOffset = Get<std::uint32_t>(p);
  e.Flags = Get<std::uint8_t>(p);
  e.Size = Get<std::uint32_t>(p);
  e.StoredSize = Get<std::uint32_t>(p);
  e.PartSize = Get<std::uint32_t>(p);
  e.PartStored = Get<std::uint32_t>(p);
}

namespace {
constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 as days since 1899-12-30
}

double DateFromUnixTime(std::time_t t) {
  std::tm local{};
  if (!localtime_r(&t, &local)) return 0;
  // The civil local time as seconds, truncated to the stamp's two seconds.
  long long civil = static_cast<long long>(t) + local.tm_gmtoff;
  // The double remainder gives 0 or 1 for negative values as well: -3 becomes -4, not -2.
  civil -= ((civil % 2) + 2) % 2;
  // Division rounded down, so that the seconds of the day never turn negative: -2 gives day -1 and
  // 86398 seconds.
  long long days = civil >= 0 ? civil / 86400 : -((-civil + 86399) / 86400);
  long long secs = civil - days * 86400;
  return kUnixEpochDays + static_cast<double>(days) + static_cast<double>(secs) / 86400.0;
}

namespace {

// Civil seconds since 1970 of a date, rounded to whole seconds.
std::optional<long long> CivilSeconds(double date) {
  // 1601 to 9999: what the platform's stamps hold.
  if (!std::isfinite(date) || date < -109205.0 || date > 2958466.0) return std::nullopt;
  // Rounding down keeps the fraction positive for negative dates: -1.25 is day -2 plus 0.75, or
  // 64800 seconds. A fraction that rounds up to 86400 simply carries into the next day in the sum
  // below.
  double days = std::floor(date);
  long long secs = std::llround((date - days) * 86400.0);
  return (static_cast<long long>(days) - static_cast<long long>(kUnixEpochDays)) * 86400 + secs;
}

}  // namespace

std::optional<std::time_t> UnixTimeFromDate(double date) {
  auto civil = CivilSeconds(date);
  if (!civil) return std::nullopt;
  long long even = *civil - (((*civil % 2) + 2) % 2);
  std::time_t asUtc = static_cast<std::time_t>(even);
  std::tm tm{};
  // gmtime_r only splits the civil seconds into calendar fields, without shifting them; mktime
  // then reads those fields as local time, and -1 lets it decide on daylight saving.
  if (!gmtime_r(&asUtc, &tm)) return std::nullopt;
  tm.tm_isdst = -1;
  std::time_t t = mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return t;
}

// Gives an empty text for a date outside the range of CivilSeconds. Odd seconds are kept here,
// unlike in UnixTimeFromDate.
std::string DateTimeText(double date) {
  auto civil = CivilSeconds(date);
  if (!civil) return "";
  // Whole seconds, so that the text never shows a second less than the stamp.
  const long long days = *civil >= 0 ? *civil / 86400 : -((-*civil + 86399) / 86400);
  const long double serial = kUnixEpochDays + static_cast<long double>(days) +
                             static_cast<long double>(*civil - days * 86400) / 86400.0L;
  // The short date and the long time of the regional settings.
  return vela::FormatDateTime("ddddd tt", serial).value_or("");
}
