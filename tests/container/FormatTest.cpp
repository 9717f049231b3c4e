// The bytes of written archives, and the reader's refusals of foreign and damaged files.
#include "ArchiveBuilder.h"
#include "support/TestSupport.h"
#include "container/Archiver.h"
#include "platform/MessageService.h"

#include <gtest/gtest.h>

#include <random>

using namespace archivetest;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

}  // namespace

// Empty input gives 0 with zlib's crc32 too, so only "abc" tells the two functions apart. Written
// archives carry these values, so a change to the function would make them fail their check.
TEST(ArchiveCheckValue, IsNotCrc32) {
  EXPECT_EQ(ArchiveCheckValue("abc", 3), 0x932BC606u);
  EXPECT_EQ(ArchiveCheckValue("", 0), 0u);
  EXPECT_NE(ArchiveCheckValue("abc", 3), crc32(0, reinterpret_cast<const Bytef*>("abc"), 3));
}

// The 319 bytes are 273 of header, comment length included, and 46 of entry: 4 for the name
// length, 1 for the name and a tail of 41. The tail's fields are counted from 273 + 4 + 1 = 278.
TEST(ArchiveFormat, EmptyFolderIsHeaderAndOneFolderEntry) {
  TempDir t;
  fs::create_directory(t / "work");
  ASSERT_TRUE(Pack(t / "work", t / "a.vlq"));
  const std::string s = ReadFile(t / "a.vlq");
  ASSERT_EQ(s.size(), 319u);
  EXPECT_EQ(U32At(s, 0), 0x1238u);
  EXPECT_EQ(U32At(s, 4), 1u);
  EXPECT_EQ(U32At(s, 12), 65536u);
  EXPECT_EQ(U32At(s, 16), 319u);  // EndOfData
  EXPECT_EQ(U32At(s, 20), 1u);    // Segment
  EXPECT_EQ(static_cast<unsigned char>(s[24]), 0x12);
  EXPECT_EQ(U32At(s, 25), 1u);  // EntryCount
  EXPECT_EQ(std::string(s.data() + 29, 20), std::string(20, '\0'));  // both totals 0
  EXPECT_EQ(std::string(s.data() + 73, 196), std::string(196, '\0'));  // user data, reserved
  EXPECT_EQ(U32At(s, 269), 0u);                                         // no comment
  // The entry "." at 273.
  EXPECT_EQ(U32At(s, 273), 1u);
  EXPECT_EQ(s[277], '.');
  EXPECT_EQ(U32At(s, 278 + 10), 0x10u);  // folder attribute
  EXPECT_EQ(U32At(s, 278 + 16), 273u);   // EntryOffset
  EXPECT_EQ(static_cast<unsigned char>(s[278 + 24]), 0x06);
  EXPECT_EQ(std::string(s.data() + 278 + 25, 16), std::string(16, '\0'));
}

// Each size is packed, its blocks are walked by hand, and the file is then extracted and compared.
// The sizes are no data, one byte, one full block and one byte more.
TEST(ArchiveFormat, BlockBoundaries) {
  struct Case {
    std::size_t size;
    std::vector<std::int32_t> lengths;  // >0 compressed, <0 stored (size of the stored data)
  };
  const std::string compressible(65537, 'x');
  TempDir t;
  for (std::size_t size : {0u, 1u, 65536u, 65537u}) {
    SCOPED_TRACE(size);
    fs::path work = t / ("w" + std::to_string(size));
    fs::create_directory(work);
    WriteFile(work / "F.DB", compressible.substr(0, size));
    fs::path arc = t / ("a" + std::to_string(size) + ".vlq");
    ASSERT_TRUE(Pack(work, arc));
    const std::string s = ReadFile(arc);
    const std::size_t e = 273;
    ASSERT_EQ(U32At(s, e), 4u);
    EXPECT_EQ(s.substr(e + 4, 4), "F.DB");
    // The name length takes 4 bytes and "F.DB" another 4, so the tail starts at 281 and the first
    // block at 281 + 41 = 322.
    const std::size_t tail = e + 8;
    EXPECT_EQ(static_cast<unsigned char>(s[tail + 24]), 0x05);
    EXPECT_EQ(U32At(s, tail + 25), size);  // Size
    EXPECT_EQ(U32At(s, tail + 33), size);  // PartSize
    // The stored size counts the eight bytes in front of each block as well as its data: 8 + 1 = 9
    // for the file of one byte.
    const std::uint32_t stored = U32At(s, tail + 29);
    EXPECT_EQ(U32At(s, tail + 37), stored);  // PartStored
    std::size_t pos = tail + 41;
    std::vector<std::int32_t> lengths;
    while (pos < s.size()) {
      std::int32_t l = I32At(s, pos);
      // A negative length marks data kept as it is, and its magnitude is the byte count. The check
      // value covers the bytes as they lie in the archive, so it can be tested before anything is
      // expanded.
      std::uint32_t n = l < 0 ? -l : l;
      EXPECT_EQ(U32At(s, pos + 4), ArchiveCheckValue(s.data() + pos + 8, n));
      lengths.push_back(l);
      pos += 8 + n;
    }
    EXPECT_EQ(pos, s.size());
    EXPECT_EQ(U32At(s, 16), s.size());
    EXPECT_EQ(pos - (tail + 41), stored);
    if (size == 0) {
      EXPECT_TRUE(lengths.empty());
    }
    if (size == 1) {
      EXPECT_EQ(lengths, std::vector<std::int32_t>{-1});
    }
    if (size == 65536) {
      ASSERT_EQ(lengths.size(), 1u);
      EXPECT_GT(lengths[0], 0);
    }
    if (size == 65537) {
      ASSERT_EQ(lengths.size(), 2u);
      EXPECT_GT(lengths[0], 0);
      EXPECT_EQ(lengths[1], -1);  // one byte does not compress shorter
    }
    fs::path out = t / ("x" + std::to_string(size));
    EXPECT_EQ(ExtractError(arc, out), "");
    EXPECT_EQ(ReadFile(out / "F.DB"), compressible.substr(0, size));
  }
}

// Random data gains nothing from zlib, so the block keeps the raw bytes and adds just eight for
// length and check value: 323 + 8 + 65536 = 65867 in all.
TEST(ArchiveFormat, IncompressibleBlockIsStoredAndNeverLonger) {
  TempDir t;
  fs::create_directory(t / "w");
  WriteFile(t / "w" / "R.BIN", RandomBytes(65536, 7));
  ASSERT_TRUE(Pack(t / "w", t / "a.vlq"));
  const std::string s = ReadFile(t / "a.vlq");
  const std::size_t block = 273 + 4 + 5 + 41;
  EXPECT_EQ(I32At(s, block), -65536);
  EXPECT_EQ(s.size(), block + 8 + 65536);
}

TEST(ArchiveFormat, CompressionLevelsGiveZlibStreamsOfTheirLevel) {
  const std::string text = [] {
    // The text is 31560 bytes long, so it fits in one block of 65536 and a single compress2 call
    // gives the whole expected block. Longer text would be split and no longer match.
    std::string s;
    for (int i = 0; i < 4000; ++i) s += "row " + std::to_string(i * 7919 % 1000) + ";";
    return s;
  }();
  struct Case {
    TCompressionLevel level;
    int zlib;
  };
  for (Case c : {Case{clMaximum, 9}, Case{clNormal, Z_DEFAULT_COMPRESSION}, Case{clFast, 5}, Case{clSuperFast, 1}}) {
    TempDir t;
    fs::create_directory(t / "w");
    WriteFile(t / "w" / "T.TXT", text);
    TArchiver a;
    a.SetFileName(t / "a.vlq");
    a.SetCompressionLevel(c.level);
    a.Open();
    ASSERT_TRUE(a.AddDirectory(t / "w"));
    a.Close();
    std::string expect(compressBound(text.size()), '\0');
    // On entry n is the room in the buffer, on return the length of the stream, hence the resize
    // afterwards.
    uLongf n = expect.size();
    compress2(reinterpret_cast<Bytef*>(expect.data()), &n, reinterpret_cast<const Bytef*>(text.data()), text.size(),
              c.zlib);
    expect.resize(n);
    const std::string s = ReadFile(t / "a.vlq");
    const std::size_t block = 273 + 4 + 5 + 41;
    ASSERT_EQ(I32At(s, block), static_cast<std::int32_t>(n));
    EXPECT_EQ(s.substr(block + 8), expect);
  }
}

TEST(ArchiveFormat, FlippedByteIsBadCrc) {
  TempDir t;
  fs::create_directory(t / "w");
  WriteFile(t / "w" / "A.DB", std::string(5000, 'a'));
  ASSERT_TRUE(Pack(t / "w", t / "a.vlq"));
  std::string s = ReadFile(t / "a.vlq");
  // The last block ends the file, so this byte lies in the checksum that closes its zlib stream.
  // The expected message shows that the archive's own check value is compared before zlib can
  // complain.
  s[s.size() - 3] ^= 0x01;
  WriteFile(t / "a.vlq", s);
  EXPECT_EQ(ExtractError(t / "a.vlq", t / "out"), "Bad CRC: data stored in the archive is corrupted");
}

TEST(ArchiveFormat, ForeignSignatureAndNewerVersionAreRefused) {
  TempDir t;
  std::string good = ArchiveBytes(NewHeader(), {});
  std::string foreign = good;
  foreign[0] = 0x39;
  WriteFile(t / "f.vlq", foreign);
  EXPECT_EQ(ExtractError(t / "f.vlq", t / "o1"),
            "Bad signature: file \"" + (t / "f.vlq").string() + "\" is not a valid archive");
  WriteFile(t / "short.vlq", "PK");
  EXPECT_EQ(ExtractError(t / "short.vlq", t / "o2").substr(0, 14), "Bad signature:");
  std::string newer = good;
  newer[4] = 2;
  WriteFile(t / "v.vlq", newer);
  EXPECT_EQ(ExtractError(t / "v.vlq", t / "o3"), "Unknown version");
  // Refusing leaves the file as it was.
  EXPECT_EQ(ReadFile(t / "v.vlq"), newer);
}

TEST(ArchiveFormat, DatesAreLocalDaysAtTwoSeconds) {
  // 2020-05-06 12:34:57 UTC+0 -> even seconds.
  setenv("TZ", "UTC", 1);
  tzset();
  // The odd second 57 is rounded down to 56, and 43957 counts the days since 1899-12-30.
  std::time_t t = 1588768497;
  double d = DateFromUnixTime(t);
  EXPECT_NEAR(d, 43957.0 + (12 * 3600 + 34 * 60 + 56) / 86400.0, 1e-9);
  EXPECT_EQ(UnixTimeFromDate(d), std::time_t(1588768496));
  EXPECT_EQ(DateTimeText(d), "2020/05/06 12:34:56");
  // POSIX writes the offset with its sign turned round, so JST-9 is nine hours ahead of UTC: 12:34
  // becomes 21:34 on the same day.
  setenv("TZ", "JST-9", 1);
  tzset();
  EXPECT_NEAR(DateFromUnixTime(t), 43957.0 + (21 * 3600 + 34 * 60 + 56) / 86400.0, 1e-9);
  EXPECT_EQ(UnixTimeFromDate(DateFromUnixTime(t)), std::time_t(1588768496));
  EXPECT_FALSE(UnixTimeFromDate(1e300).has_value());
  unsetenv("TZ");
  tzset();
}
