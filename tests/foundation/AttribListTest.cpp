// The cell-format pool in memory: records, find-or-add, changes and merges.
#include "foundation/AttribList.h"
#include "foundation/GridCtrl.h"

#include "SettingsFixtures.h"

#include <gtest/gtest.h>

using settingsfixtures::Hex;

namespace {

// Two records made here are equal exactly when their colours are equal, since the other fields
// keep their defaults. The pool tests can therefore use the colour as the identity of a format.
TAttribRecord WithBack(TColor c) {
  TAttribRecord r = InitAttribRecord();
  r.BackColor = c;
  return r;
}

}  // namespace

TEST(AttribRecord, DefaultStyleAnd48ByteForm) {
  const TAttribRecord d = InitAttribRecord();
  // Colours take four bytes, lowest byte first, so 0xC0C0C0 becomes C0 C0 C0 00. In the second row
  // 0A is the font size 10 and 20 is the alignment byte 0x20.
  EXPECT_EQ(AttribRecordBytes(d), Hex("00 00 00 00 FF FF FF 00 00 00 00 00 C0 C0 C0 00"
                                      " 00 00 0A 00 20 00 00 00 00 00 00 00 00 00 00 00"
                                      " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
  TAttribRecord r;
  // Different bytes inside the wide fields make a wrong byte order visible: FontIndex 0x0102 must
  // come out as 02 01. The single zero bytes after 12 and 8A are padding that keeps the next field
  // aligned.
  r.TextColor = 0x112233;
  r.BackColor = 0x445566;
  r.BackStyle = 6;
  r.StyleColor = 0x778899;
  r.FontIndex = 0x0102;
  r.FontSize = 12;
  r.FontStyle = 3;
  r.Justify = 0x12;
  r.FormatIndex = 0x0304;
  r.Indent = 0x0506;
  r.BitInfo = 0x21;
  r.LeftLine = 18;
  r.TopLine = 38;
  r.RightLine = 58;
  r.BottomLine = 138;
  r.LeftColor = 1;
  r.TopColor = 2;
  r.RightColor = 3;
  r.BottomColor = 4;
  const std::string bytes = AttribRecordBytes(r);
  EXPECT_EQ(bytes, Hex("33 22 11 00 66 55 44 00 06 00 00 00 99 88 77 00"
                       " 02 01 0C 03 12 00 04 03 06 05 21 12 26 3A 8A 00"
                       " 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00"));
  EXPECT_EQ(AttribRecordFromBytes(bytes), r);
  // One byte short of 48 yields the default style as a whole, not a record filled as far as the
  // bytes reach.
  EXPECT_EQ(AttribRecordFromBytes(bytes.substr(0, 47)), InitAttribRecord());
}

TEST(AttribList, FindOrAddTakesTheFirstEqualSlotOrTheFirstHole) {
  TAttribList pool;
  pool.PutItem(0, WithBack(1));
  // Putting past the end lengthens the pool and leaves slot 1 as a hole.
  pool.PutItem(2, WithBack(2));
  EXPECT_TRUE(pool.IsHole(1));
  // An equal record is looked for before a hole is used, so slot 2 answers although slot 1 is
  // free. The false says that nothing was added.
  EXPECT_EQ(pool.FindOrAdd(WithBack(2)), std::make_pair(2, false));
  EXPECT_EQ(pool.FindOrAdd(WithBack(3)), std::make_pair(1, true));
  // The only hole is filled by now, so the record is appended at the old count, 3.
  EXPECT_EQ(pool.FindOrAdd(WithBack(4)), std::make_pair(3, true));
  EXPECT_EQ(pool.GetCount(), 4);
  EXPECT_EQ(pool.GetItem(1)->Attrib, WithBack(3));
  EXPECT_EQ(pool.GetItem(1)->Mark, -1);
}

TEST(AttribList, DuplicatesAnswerWithTheLowestSlot) {
  TAttribList pool;
  // The higher slot is filled first, so the answer 2 below shows that the slot number decides and
  // not the order of insertion.
  pool.PutItem(5, WithBack(9));
  pool.PutItem(2, WithBack(9));
  EXPECT_EQ(pool.IndexOf(WithBack(9)), 2);
  pool.PutItem(2, WithBack(8));  // replaced
  EXPECT_EQ(pool.IndexOf(WithBack(9)), 5);
  pool.PutItem(5, nullptr);  // made a hole
  EXPECT_EQ(pool.IndexOf(WithBack(9)), -1);
  // Slot 2 still holds colour 8 and the pool is still six slots long. New records thus fill 0, 1,
  // 3, 4 and 5 in that order, and the sixth is appended at 6.
  EXPECT_EQ(pool.FindOrAdd(WithBack(7)).first, 0);
  EXPECT_EQ(pool.FindOrAdd(WithBack(6)).first, 1);
  EXPECT_EQ(pool.FindOrAdd(WithBack(5)).first, 3);
  EXPECT_EQ(pool.FindOrAdd(WithBack(4)).first, 4);
  EXPECT_EQ(pool.FindOrAdd(WithBack(3)).first, 5);
  EXPECT_EQ(pool.FindOrAdd(WithBack(2)).first, 6);
  pool.Clear();
  EXPECT_EQ(pool.GetCount(), 0);
  // Colour 9 was in the pool earlier. Being added anew at 0 shows that Clear also forgets what the
  // lookup knew.
  EXPECT_EQ(pool.FindOrAdd(WithBack(9)), std::make_pair(0, true));
}

TEST(AttribList, ReservedSlotsAreNeitherReadNorFilled) {
  TAttribList pool;
  pool.Add(WithBack(1));
  pool.Reserve(1);
  // Reserving slot 3 of a two-slot pool leaves slot 2 as a plain hole, which FindOrAdd may fill.
  // It then has to step over 3 and append at 4.
  pool.Reserve(3);
  // A reserved slot reads as null just as a hole may, so IsReserved and IsHole are needed to tell
  // the two apart.
  EXPECT_EQ(pool.GetItem(1), nullptr);
  EXPECT_TRUE(pool.IsReserved(1));
  EXPECT_FALSE(pool.IsHole(1));
  EXPECT_EQ(pool.FindOrAdd(WithBack(2)).first, 2);
  EXPECT_EQ(pool.FindOrAdd(WithBack(3)).first, 4);
  pool.PutItem(3, WithBack(5));  // an explicit put ends the reservation
  EXPECT_FALSE(pool.IsReserved(3));
  EXPECT_EQ(pool.IndexOf(WithBack(5)), 3);
}

TEST(AttribList, AFullPoolGivesSlotZero) {
  TAttribList pool;
  pool.Add(WithBack(1));
  pool.Add(WithBack(2));
  // The second argument limits the number of slots. At the limit the caller still gets a usable
  // index, but the pair (0, false) looks the same as a match in slot 0.
  EXPECT_EQ(pool.FindOrAdd(WithBack(3), 2), std::make_pair(0, false));
  EXPECT_EQ(pool.GetCount(), 2);
  pool.SetMark(1, 7);
  EXPECT_EQ(pool.GetItem(1)->Mark, 7);
}

TEST(AttribPool, GettersOfAnIndexWithoutFormat) {
  TGridCtrl g;
  // A new grid holds the default style in slot 0, so index 1 is the first one past the end.
  for (int index : {-1, 1, 999}) {
    EXPECT_EQ(g.GetAttrib(index), InitAttribRecord());
    EXPECT_EQ(g.GetTextColor(index), 0u);
    EXPECT_EQ(g.GetBackground(index), (TBackground{0xFFFFFF, 0xC0C0C0, 0}));
    EXPECT_EQ(g.GetFontSize(index), 10);
    EXPECT_EQ(g.GetFontStyle(index), 0);
    EXPECT_EQ(g.GetJustify(index), 0x20);
    EXPECT_EQ(g.GetFormatIndex(index), 0);
    EXPECT_EQ(g.GetIndent(index), 0);
    EXPECT_EQ(g.GetBitInfo(index), 0);
    EXPECT_EQ(g.GetLines(index), TLineRecord{});
  }
}

TEST(AttribPool, ChangeAttribByMask) {
  TGridCtrl g;
  TAttribRecord base = InitAttribRecord();
  base.Justify = 0x21;
  // These two flags make 0x09, the value that the table below starts from.
  base.BitInfo = biHidden | biWordBreak;
  const int start = g.AddAttrib(base);
  // The input differs from the base in several fields at once, so a field that changes without its
  // mask bit is noticed. Its flags both set one the base lacks and clear one the base has.
  TAttribRecord in = InitAttribRecord();
  in.Justify = 0x13;
  in.BitInfo = biProtected | biZeroHidden;
  in.TextColor = 0xFF;
  in.LeftLine = 18;
  in.LeftColor = 5;
  in.TopLine = 38;

  struct Case {
    const char* what;
    TAttribMask mask;
    bool changed;
    std::uint8_t justify, bitInfo, leftLine, topLine;
    TColor text;
  };
  auto mask = [](auto set) {
    TAttribMask m = InitAttribMask();
    set(m);
    return m;
  };
  // Justify is masked by halves: base 0x21 and input 0x13 give 0x11 with mask 2 (high nibble),
  // 0x23 with mask 1 (low nibble) and 0x13 with 3. BitInfo is masked flag by flag, so mask 0x01
  // clears the hidden flag and turns 0x09 into 0x08. Either bit of a side's pair in Lines is
  // enough to take that side.
  const Case cases[] = {
      {"nothing", InitAttribMask(), false, 0x21, 0x09, 0, 0, 0},
      {"high nibble", mask([](TAttribMask& m) { m.Justify = 2; }), true, 0x11, 0x09, 0, 0, 0},
      {"low nibble", mask([](TAttribMask& m) { m.Justify = 1; }), true, 0x23, 0x09, 0, 0, 0},
      {"whole byte", mask([](TAttribMask& m) { m.Justify = 3; }), true, 0x13, 0x09, 0, 0, 0},
      {"protected flag", mask([](TAttribMask& m) { m.BitInfo = 0x10; }), true, 0x21, 0x19, 0, 0, 0},
      {"hidden flag", mask([](TAttribMask& m) { m.BitInfo = 0x01; }), true, 0x21, 0x08, 0, 0, 0},
      {"outer left bit", mask([](TAttribMask& m) { m.Lines = 0x10; }), true, 0x21, 0x09, 18, 0, 0},
      {"inner left bit", mask([](TAttribMask& m) { m.Lines = 0x01; }), true, 0x21, 0x09, 18, 0, 0},
      {"top", mask([](TAttribMask& m) { m.Lines = 0x22; }), true, 0x21, 0x09, 0, 38, 0},
      {"text colour", mask([](TAttribMask& m) { m.TextColor = 1; }), true, 0x21, 0x09, 0, 0, 0xFF},
      {"round and options only", mask([](TAttribMask& m) { m.RoundCode = m.Options = 1; }), false, 0x21, 0x09, 0,
       0, 0},
  };
  for (const Case& c : cases) {
    // Each case starts from the same slot. This works because a change moves the index to another
    // slot and leaves the shared record as it was.
    int index = start;
    EXPECT_EQ(g.ChangeAttrib(index, in, c.mask), c.changed) << c.what;
    const TAttribRecord r = g.GetAttrib(index);
    EXPECT_EQ(r.Justify, c.justify) << c.what;
    EXPECT_EQ(r.BitInfo, c.bitInfo) << c.what;
    EXPECT_EQ(r.LeftLine, c.leftLine) << c.what;
    // The colour of a side travels with its line type under the same mask bit.
    EXPECT_EQ(r.LeftColor, c.leftLine ? 5u : 0u) << c.what;
    EXPECT_EQ(r.TopLine, c.topLine) << c.what;
    EXPECT_EQ(r.TextColor, c.text) << c.what;
    if (!c.changed) {
      EXPECT_EQ(index, start) << c.what;
    }
  }
  // Values equal to the current ones change nothing.
  int index = start;
  TAttribMask all = InitAttribMask();
  all.Justify = 3;
  EXPECT_FALSE(g.ChangeAttrib(index, base, all));
  // A change to a format already present takes its index without adding.
  const int count = g.Pool().GetCount();
  // Slot 0 is the default style, which differs from the base in just Justify and BitInfo. Copying
  // these two fields therefore produces a record the pool already has.
  index = 0;
  all.BitInfo = biAllFlags;
  EXPECT_TRUE(g.ChangeAttrib(index, base, all));
  EXPECT_EQ(index, start);
  EXPECT_EQ(g.Pool().GetCount(), count);
}

TEST(AttribPool, SetFormatIndexAndLines) {
  TGridCtrl g;
  int index = 0;
  EXPECT_FALSE(g.SetFormatIndex(index, 0));
  EXPECT_FALSE(g.SetFormatIndex(index, 65536));  // modulo 65536
  EXPECT_TRUE(g.SetFormatIndex(index, 65536 + 3));
  EXPECT_EQ(g.GetFormatIndex(index), 3);
  // The indexes run from 0 to 33. Falling back to 0 makes the record equal to the default style
  // again, so the index returns to slot 0.
  EXPECT_TRUE(g.SetFormatIndex(index, 34));  // beyond the 34 formats: 0
  EXPECT_EQ(index, 0);

  TLineRecord lines{18, 0, 0, 138, 0xFF, 0, 0, 0x00FF00};
  EXPECT_FALSE(g.SetLines(index, TLineRecord{}));
  EXPECT_TRUE(g.SetLines(index, lines));
  EXPECT_EQ(g.GetLines(index), lines);
  // A second cell that starts from the default style and gets the same lines ends in the same
  // slot.
  int again = 0;
  EXPECT_TRUE(g.SetLines(again, lines));
  EXPECT_EQ(again, index);
  EXPECT_FALSE(g.SetLines(again, lines));
}

TEST(AttribPool, MergeAttrib) {
  TGridCtrl g;
  TAttribRecord e = InitAttribRecord();
  TAttribRecord a = e, b = e;
  a.TextColor = 0x0000FF;  // a's own change
  b.TextColor = 0x00FF00;
  b.BackColor = 0x123456;  // b's change where a still equals the base
  a.BitInfo = biHidden;
  b.BitInfo = biZeroHidden | biProtected;
  a.LeftLine = 18;
  b.LeftLine = 38;
  b.TopLine = 58;
  b.TopColor = 9;
  const int ia = g.AddAttrib(a), ib = g.AddAttrib(b), ie = 0;

  // Without a valid base there is nothing to compare with, so a's format is returned unchanged.
  EXPECT_EQ(g.MergeAttrib(ia, ib, -1, 0), ia);
  EXPECT_EQ(g.MergeAttrib(ia, ia, ie, 0), ia);
  // Fields are merged one by one against the base: a's value stands where a differs from it,
  // otherwise b's is taken. Both changed LeftLine, so a's 18 beats 38, while the flags are merged
  // singly and add up.
  const TAttribRecord m = g.GetAttrib(g.MergeAttrib(ia, ib, ie, 0));
  EXPECT_EQ(m.TextColor, 0x0000FFu);
  EXPECT_EQ(m.BackColor, 0x123456u);
  EXPECT_EQ(m.BitInfo, biHidden | biZeroHidden | biProtected);
  EXPECT_EQ(m.LeftLine, 18);
  EXPECT_EQ(m.TopLine, 58);
  EXPECT_EQ(m.TopColor, 9u);

  // Mode 1 keeps a's lines: (a, b, a, 1) is b's format with a's lines.
  TAttribRecord expect = b;
  SetLinesOf(expect, LinesOf(a));
  // With a as its own base, a has no changes and every field would come from b; the mode then puts
  // a's lines back.
  EXPECT_EQ(g.GetAttrib(g.MergeAttrib(ia, ib, ia, 1)), expect);

  // Mode 1 runs even for a = b and answers with the first slot of a's format.
  const int dup = g.Pool().GetCount();
  g.Pool().PutItem(dup, a);
  EXPECT_EQ(g.MergeAttrib(dup, dup, ie, 1), ia);
}
