#pragma once
// The archive's records as they stand in the file, the block check value and the
// date form of entries.
#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

constexpr std::uint32_t kArchiveSignature = 0x1238;
constexpr std::uint32_t kArchiveVersion = 1;
constexpr std::uint32_t kDefaultBlockSize = 65536;
constexpr std::uint32_t kMinBlockSize = 1024;
// Larger blocks than this are not written and a header naming one is damaged: the two
// block buffers must stay small whatever the archive says.
constexpr std::uint32_t kMaxBlockSize = 1u << 20;
constexpr std::size_t kHeaderFixedSize = 273;
constexpr std::size_t kEntryFixedSize = 45;
constexpr std::size_t kBlockHeadSize = 8;
// Stored names and comments longer than these are damage, not data.
constexpr std::size_t kMaxStoredNameLength = 1024;
constexpr std::size_t kMaxCommentLength = 65535;

// Header flags.
constexpr std::uint8_t afCrypted = 0x01;
constexpr std::uint8_t afCompressed = 0x02;
constexpr std::uint8_t afSolid = 0x04;
constexpr std::uint8_t afReadOnly = 0x08;
constexpr std::uint8_t afFinalSegment = 0x10;

// Entry flags.
constexpr std::uint8_t efFile = 0x01;
constexpr std::uint8_t efFolder = 0x02;
constexpr std::uint8_t efLastPart = 0x04;
constexpr std::uint8_t efCrypted = 0x08;

// File attributes as the entries carry them.
constexpr std::uint32_t faReadOnly = 0x01;
constexpr std::uint32_t faHidden = 0x02;
constexpr std::uint32_t faSysFile = 0x04;
constexpr std::uint32_t faDirectory = 0x10;
constexpr std::uint32_t faArchive = 0x20;

struct TUserData {
  std::array<std::uint8_t, 132> Bytes{};
};

struct TArchiveHeader {
  std::uint32_t Signature = 0;
  std::uint32_t Version = 0;
  std::uint32_t ArchiveID = 0;
  std::uint32_t BlockSize = 0;
  std::uint32_t EndOfData = 0;
  std::uint16_t Segment = 0;
  std::uint8_t Flags = 0;
  std::uint32_t EntryCount = 0;
  long double TotalSize = 0;
  long double TotalStored = 0;
  std::uint32_t SegmentEntryCount = 0;
  long double SegmentSize = 0;
  long double SegmentStored = 0;
  TUserData UserData;
  std::array<std::uint8_t, 64> Reserved{};
  std::string Comment;

  std::size_t Size() const { return kHeaderFixedSize + Comment.size(); }
};

struct TFileEntry {
  std::string Name;  // Shift-JIS, "\" between folder names
  double Date = 0;
  std::uint32_t Attributes = 0;
  std::uint16_t Segment = 0;
  std::uint32_t EntryOffset = 0;
  std::uint32_t PartOffset = 0;
  std::uint8_t Flags = 0;
  std::uint32_t Size = 0;
  std::uint32_t StoredSize = 0;
  std::uint32_t PartSize = 0;
  std::uint32_t PartStored = 0;

  std::size_t DiskSize() const { return kEntryFixedSize + Name.size(); }
  bool IsFolder() const { return (Flags & efFolder) != 0; }
};

// The block checksum of stored archives (not CRC-32: "abc" gives 0x932BC606).
std::uint32_t ArchiveCheckValue(const void* data, std::size_t size);

std::string HeaderBytes(const TArchiveHeader& h);
std::string EntryBytes(const TFileEntry& e);

// Parses the fixed part of a header (kHeaderFixedSize bytes); the comment is read apart.
// Returns the comment's length.
std::uint32_t ParseHeaderFixed(const char* bytes, TArchiveHeader& h);
// Parses the fields behind an entry's name (kEntryFixedSize - 4 bytes).
void ParseEntryTail(const char* bytes, TFileEntry& e);

// Days since 1899-12-30 in local time, at 2-second resolution.
double DateFromUnixTime(std::time_t t);
// The Unix time of such a date; nullopt for values no file system stamp can hold.
std::optional<std::time_t> UnixTimeFromDate(double date);
// "yyyy/mm/dd hh:nn:ss" of such a date.
std::string DateTimeText(double date);
