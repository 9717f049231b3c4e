/*
 * Pins down the byte layout in which cell, column and extent settings are kept in a level table's
 * blob fields, and what reading makes of them. Small helpers build the expected bytes by hand, so
 * the writers are compared with an independent layout and the readers can be given damaged or
 * unusual input. The fixture leaves a record in insert state, which lets a test write and read a
 * field repeatedly without posting. For cells and columns, Kind selects the parts written, and on
 * reading tells which part was read last.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "data/LevelTables.h"
#include "foundation/OwningLists.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Table.h"
#include "support/TestSupport.h"

using namespace vela;
using testsupport::TempDir;

namespace {

// Little-endian record bytes.
std::string Rec(std::uint16_t tag, const std::string& payload) {
  // Tag, payload length, payload, the first two as 16-bit numbers. Rec(578, U16(2)) gives 42 02 02
  // 00 02 00. A payload must stay below 65536 bytes for its length to fit.
  std::string s;
  s.push_back(static_cast<char>(tag & 0xFF));
  s.push_back(static_cast<char>(tag >> 8));
  s.push_back(static_cast<char>(payload.size() & 0xFF));
  s.push_back(static_cast<char>(payload.size() >> 8));
  return s + payload;
}
std::string U16(unsigned v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string I32(std::int32_t v) {
  // Converted to unsigned before splitting, so negative values shift predictably: -450 becomes 3E
  // FE FF FF.
  auto u = static_cast<std::uint32_t>(v);
  return U16(u & 0xFFFF) + U16(u >> 16);
}
std::string Ext(long double v) {
  std::string s(10, '\0');
  // Copies the 10 significant bytes of an x87 extended number and leaves out the padding that long
  // double carries in memory. This holds only where long double has that format.
  std::memcpy(s.data(), &v, 10);
  return s;
}

// A level table with one record being inserted, its blob fields at hand.
class BlobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateSheetTable(dir_.Path(), kAreaFiles[arMit].Table));
    table_ = std::make_unique<TTable>(dir_.Path(), kAreaFiles[arMit].Table);
    table_->Open();
    table_->Insert();
  }
  TField& Cell() { return table_->FieldByName("0"); }
  TField& Extent() { return table_->FieldByName("EXTENT"); }
  void SetBytes(TField& f, const std::string& bytes) { f.SetAsString(bytes); }

  // Declared before the table, so the table is destroyed first and the folder under its file goes
  // last.
  TempDir dir_;
  std::unique_ptr<TTable> table_;
};

}  // namespace

TEST_F(BlobTest, WholeCellRoundTripsByteForByte) {
  TBlobCellRecord r;
  r.Kind = 9;
  r.ValueKind = 0x16;
  r.RoundCode = -3;
  r.StyleIndex = 70000;
  r.SecondValue = 1.5L;
  r.InputText = "=A1*2";
  r.ValueText = "12";
  WriteCellBlob(Cell(), r);
  // The input text record also holds the value kind, as a byte in front of the text length. The
  // round code -3 is stored as its 16-bit pattern FFFD.
  EXPECT_EQ(Cell().AsString(), Rec(580, std::string("\x16", 1) + U16(5) + "=A1*2") + Rec(581, U16(2) + "12") +
                                   Rec(584, Ext(1.5L)) + Rec(578, U16(0xFFFD)) + Rec(577, I32(70000)));
  TBlobCellRecord back;
  ReadCellBlob(Cell(), back);
  // The 9 that asks for every part is not stored. Reading derives Kind from the last record, here
  // the style index, which is part 5.
  EXPECT_EQ(back.Kind, 5);
  EXPECT_EQ(back.ValueKind, 0x16);
  EXPECT_EQ(back.RoundCode, -3);
  EXPECT_EQ(back.StyleIndex, 70000);
  EXPECT_EQ(back.SecondValue, 1.5L);
  EXPECT_EQ(back.InputText, "=A1*2");
  EXPECT_EQ(back.ValueText, "12");

  // After a post the blob is read from the stored record.
  table_->FieldByName("ID").SetAsInteger(1);
  for (const char* f : {"PARENT", "LINE", "IDLINK", "UNDO", "ATTR"}) table_->FieldByName(f).SetAsInteger(0);
  table_->Post();
  ReadCellBlob(Cell(), back);
  EXPECT_EQ(back.InputText, "=A1*2");
}

TEST_F(BlobTest, EmptyTextsAndZeroSecondValueWriteNoRecords) {
  TBlobCellRecord r;
  r.Kind = 9;
  r.ValueKind = 3;
  r.RoundCode = 2;
  r.StyleIndex = 4;
  WriteCellBlob(Cell(), r);
  // The input record is written even for an empty text, because it carries the value kind 3; the
  // value text and second value records are left out.
  EXPECT_EQ(Cell().AsString(), Rec(580, "\x03" + U16(0)) + Rec(578, U16(2)) + Rec(577, I32(4)));
  TBlobCellRecord back;
  ReadCellBlob(Cell(), back);
  EXPECT_EQ(back.Kind, 5);
  EXPECT_EQ(back.InputText, "");

  // Kinds below 9 write their parts only; kind 0 an empty blob (an empty cell).
  r.InputText = "x";
  r.ValueText = "v";
  r.SecondValue = 2;
  const std::string parts[] = {"", Rec(580, "\x03" + U16(1) + "x"), Rec(581, U16(1) + "v"), Rec(584, Ext(2)),
                               Rec(578, U16(2)), Rec(577, I32(4))};
  std::string expected;
  for (int kind = 0; kind <= 5; ++kind) {
    SCOPED_TRACE(kind);
    // Parts add up with the kind: kind 3 writes the input text, value text and second value, but
    // neither round code nor style.
    expected += parts[kind];
    r.Kind = static_cast<std::int16_t>(kind);
    WriteCellBlob(Cell(), r);
    EXPECT_EQ(Cell().AsString(), expected);
    ReadCellBlob(Cell(), back);
    EXPECT_EQ(back.Kind, kind);
  }
}

TEST_F(BlobTest, ReadingCellBlobsOfEveryShape) {
  const std::string input = Rec(580, "\x02" + U16(3) + "abc");
  struct Case {
    const char* what;
    std::string bytes;
    int kind;
    std::string inputText, valueText;
    int style = 0;
  };
  // A refused value text leaves Kind at 1, so its record counts as not read, while an overlong
  // input text still gives 1 with an empty text. With the style record first and the input last,
  // Kind is 1 although the style was taken: position decides, not the highest part. The damaged
  // case loses the last byte of its round code; the short one claims 9 text bytes and has 2.
  const Case cases[] = {
      {"empty", "", 0, "", ""},
      {"value text of 2048 bytes", input + Rec(581, U16(2048) + std::string(2048, 'v')), 1, "abc", ""},
      {"value text of 2047 bytes", input + Rec(581, U16(2047) + std::string(2047, 'v')), 2, "abc",
       std::string(2047, 'v')},
      {"empty value text", input + Rec(581, U16(0)), 1, "abc", ""},
      {"input text of 2048 bytes", Rec(580, "\x02" + U16(2048) + std::string(2048, 'i')), 1, "", ""},
      {"kind of the last record", Rec(577, I32(1)) + input, 1, "abc", "", 1},
      {"other tags skipped", Rec(999, "zz") + input + Rec(0, ""), 1, "abc", ""},
      {"damage keeps what came before", input + Rec(578, U16(5)).substr(0, 5), 1, "abc", ""},
      {"record shorter than its layout", input + Rec(581, U16(9) + "ab"), 1, "abc", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetBytes(Cell(), c.bytes);
    TBlobCellRecord r;
    r.StyleIndex = 99;  // cleared first
    ReadCellBlob(Cell(), r);
    EXPECT_EQ(r.Kind, c.kind);
    EXPECT_EQ(r.InputText, c.inputText);
    EXPECT_EQ(r.ValueText, c.valueText);
    EXPECT_EQ(r.StyleIndex, c.style);
  }
}

TEST_F(BlobTest, OverlongTextsAreRefusedAndTheStoredCellStays) {
  TBlobCellRecord stored;
  stored.Kind = 9;
  stored.InputText = "kept";
  WriteCellBlob(Cell(), stored);
  for (bool inInput : {true, false}) {
    // The last character takes two bytes in Shift-JIS, so 2047 characters make 2048 bytes: the
    // limit of 2047 counts bytes.
    TBlobCellRecord r;
    r.Kind = 9;
    (inInput ? r.InputText : r.ValueText) = std::string(2046, 'a') + testsupport::SJ("漢");  // 2048 bytes
    EXPECT_THROW(WriteCellBlob(Cell(), r), EBlobTextTooLong);
    TBlobCellRecord back;
    ReadCellBlob(Cell(), back);
    // The length is checked before the field is touched, so the earlier cell survives the
    // exception.
    EXPECT_EQ(back.InputText, "kept");
  }
  TBlobCellRecord limit;
  limit.Kind = 9;
  limit.InputText = std::string(2047, 'a');
  WriteCellBlob(Cell(), limit);
  TBlobCellRecord back;
  ReadCellBlob(Cell(), back);
  EXPECT_EQ(back.InputText, limit.InputText);
}

TEST_F(BlobTest, CellBlobTextNamesTheCell) {
  auto text = [&](TBlobCellRecord r) {
    WriteCellBlob(Cell(), r);
    // Starts with leftover text, so an empty cell has to clear the result rather than leave it
    // alone.
    std::string t = "old";
    CellBlobText(Cell(), t);
    return t;
  };
  TBlobCellRecord r;
  EXPECT_EQ(text(r), "");
  r.Kind = 9;
  r.InputText = "'abc";
  // The leading apostrophe of a typed text is not part of what is shown.
  EXPECT_EQ(text(r), "abc");
  r.InputText = "=SUM(D3:D5)";
  r.ValueText = "12";
  EXPECT_EQ(text(r), "12");
  r.Kind = 1;
  // Kind 1 stores the input record alone, so the 12 never reaches the blob and the formula itself
  // is the text.
  EXPECT_EQ(text(r), "=SUM(D3:D5)");
}

TEST_F(BlobTest, ColumnSettingsBlob) {
  TBlobColumnRecord c;
  c.Kind = 9;
  c.RoundCode = 3;
  c.StyleIndex = 12;
  c.Number = 250.25L;
  WriteColumnBlob(Cell(), c);
  EXPECT_EQ(Cell().AsString(), Rec(562, U16(3)) + Rec(561, I32(12)) + Rec(564, Ext(250.25L)));
  TBlobColumnRecord back;
  ReadColumnBlob(Cell(), back);
  EXPECT_EQ(back.Kind, 3);
  EXPECT_EQ(back.RoundCode, 3);
  EXPECT_EQ(back.StyleIndex, 12);
  EXPECT_EQ(back.Number, 250.25L);

  c.Number = 0;
  WriteColumnBlob(Cell(), c);
  EXPECT_EQ(Cell().AsString(), Rec(562, U16(3)) + Rec(561, I32(12)));
  ReadColumnBlob(Cell(), back);
  // Without the number record the style index is last, part 2 of a column. The same record is read
  // into again, so its 250.25 must be cleared to 0.
  EXPECT_EQ(back.Kind, 2);
  EXPECT_EQ(back.Number, 0);
}

TEST_F(BlobTest, ExtentsBlob) {
  TExtentsList widths;
  widths.SetExtent(3, 2500);
  widths.SetExtent(5, -1200);  // hidden; 4 has no entry
  WriteExtentsBlob(Extent(), &widths);
  // Entries are stored from index 3 on, with their index, so gaps such as 4 cost nothing; the sign
  // that marks a hidden column is kept.
  EXPECT_EQ(Extent().AsString(), Rec(554, U16(3) + I32(2500)) + Rec(554, U16(5) + I32(-1200)));

  TExtentsList small;
  small.SetExtent(2, 100);  // three entries only
  WriteExtentsBlob(Extent(), &small);
  EXPECT_EQ(Extent().AsString(), "");
  WriteExtentsBlob(Extent(), nullptr);
  EXPECT_EQ(Extent().AsString(), "");

  // Of these five, index 2 lies below the first stored one, 4 has a zero extent and 10 is outside
  // a count of 10, which leaves 3 and 9.
  SetBytes(Extent(), Rec(554, U16(2) + I32(700)) + Rec(554, U16(3) + I32(800)) + Rec(554, U16(4) + I32(0)) +
                         Rec(554, U16(9) + I32(900)) + Rec(554, U16(10) + I32(1000)));
  TExtentsList read;
  ReadExtentsBlob(Extent(), &read, 10);
  EXPECT_EQ(read.GetCount(), 10);
  EXPECT_EQ(read.GetItem(2), nullptr);
  ASSERT_NE(read.GetItem(3), nullptr);
  EXPECT_EQ(read.GetItem(3)->Value, 800);
  EXPECT_EQ(read.GetItem(4), nullptr);
  ASSERT_NE(read.GetItem(9), nullptr);
  EXPECT_EQ(read.GetItem(9)->Value, 900);
  ReadExtentsBlob(Extent(), nullptr, 10);  // nothing to fill
}

TEST_F(BlobTest, RowExtentBlob) {
  WriteRowExtent(Extent(), -450);
  EXPECT_EQ(Extent().AsString(), Rec(555, I32(-450)));
  EXPECT_EQ(ReadRowExtent(Extent()), -450);
  WriteRowExtent(Extent(), 0);
  // A zero extent is stored as no record at all, and a blob without one reads as 0.
  EXPECT_EQ(Extent().AsString(), "");
  EXPECT_EQ(ReadRowExtent(Extent()), 0);
  SetBytes(Extent(), Rec(1, "x") + Rec(555, I32(600)) + Rec(555, I32(700)));
  // Foreign tags are passed over and the first row extent wins; the 700 after it is ignored.
  EXPECT_EQ(ReadRowExtent(Extent()), 600);
}
