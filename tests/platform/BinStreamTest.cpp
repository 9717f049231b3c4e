/*
 * Checks that fields written to a binary stream come back unchanged, from memory and from a file.
 * Each test writes a run of fields, goes back to the start or reopens the file, and reads them in
 * the same order, because the bytes hold no type marks. The rest covers string limits and the
 * error raised when the data ends too soon.
 */
#include "platform/BinStream.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace vela;

TEST(BinStream, RoundTripsFieldsLittleEndian) {
  TMemoryStream m;
  m.WriteU16(0x02E0);
  m.WriteI32(-2);
  m.WriteF64(1.25);
  m.WriteExt(1.1L);
  m.WriteStr16("abc");
  EXPECT_EQ(m.Data().substr(0, 6), std::string("\xE0\x02\xFE\xFF\xFF\xFF", 6));
  // The 10 is a long double without padding, the 5 a two-byte count plus "abc".
  EXPECT_EQ(m.Size(), 2 + 4 + 8 + 10 + 5);
  m.Seek(0);
  EXPECT_EQ(m.ReadU16(), 0x02E0);
  EXPECT_EQ(m.ReadI32(), -2);
  EXPECT_EQ(m.ReadF64(), 1.25);
  EXPECT_EQ(m.ReadExt(), 1.1L);  // all 64 mantissa bits survive
  EXPECT_EQ(m.ReadStr16(), "abc");
  EXPECT_TRUE(m.AtEnd());
  EXPECT_THROW(m.ReadU8(), EReadError);
}

TEST(BinStream, Str16LimitsAndEmbeddedZero) {
  TMemoryStream m;
  m.WriteStr16(std::string(1024, 'x'), kNameLimit);  // too long: written as count 0
  m.WriteStr16(std::string(1023, 'y'), kNameLimit);
  // Were the 1024 bytes left in place, the next count would be read from the middle of the z's.
  m.WriteU16(1024);  // an over-long count on reading is skipped whole
  m.WriteString(std::string(1024, 'z'));
  // Reading stops the text at the zero but still consumes all three bytes, so the 7 after it is
  // found.
  m.WriteU16(3);
  m.WriteString(std::string("a\0b", 3));
  m.WriteU16(7);
  m.Seek(0);
  EXPECT_EQ(m.ReadU16(), 0);
  EXPECT_EQ(m.ReadStr16(kNameLimit).size(), 1023u);
  EXPECT_EQ(m.ReadStr16(kNameLimit), "");
  EXPECT_EQ(m.ReadStr16(kNameLimit), "a");
  EXPECT_EQ(m.ReadU16(), 7);
  // Over the limit only the count remains, 2 bytes; at 2047 it is 2 + 2047 = 2049.
  EXPECT_EQ(Str16Size(std::string(2048, 'f'), kFormulaLimit), 2u);
  EXPECT_EQ(Str16Size(std::string(2047, 'f'), kFormulaLimit), 2049u);
}

TEST(BinStream, ReadErrorsAtTheEndOfData) {
  // The literal is split so that "ab" is not taken as more hex digits of \x00.
  TMemoryStream cut(std::string("\x05\x00" "ab", 4));  // str16 of 5 with 2 bytes
  EXPECT_THROW(cut.ReadStr16(), EReadError);
  TMemoryStream m(std::string(4, '\0'));
  // The refused seek must not move the position, or the seek by 4 below would fail too.
  EXPECT_THROW(m.SeekForward(5), EReadError);
  m.SeekForward(4);
  EXPECT_TRUE(m.AtEnd());
}

TEST(BinStream, FileStreamWritesAndReads) {
  testsupport::TempDir dir;
  {
    TFileStream f(dir / "a.bin", TFileStream::Mode::Create);
    f.WriteI32(42);
    f.WriteStr16("hi");
    EXPECT_EQ(f.Size(), 8);
  }
  TFileStream r(dir / "a.bin", TFileStream::Mode::Read);
  EXPECT_EQ(r.Size(), 8);
  EXPECT_EQ(r.ReadI32(), 42);
  EXPECT_EQ(r.ReadStr16(), "hi");
  EXPECT_THROW(r.ReadU8(), EReadError);
  EXPECT_THROW(TFileStream(dir / "missing", TFileStream::Mode::Read), EReadError);
}
