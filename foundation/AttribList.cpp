// The cell-format pool: slots, lookup and stream form.
#include "foundation/AttribList.h"

#include "platform/BinStream.h"

#include <algorithm>

// Holds cell formats in numbered slots, finds the slot of a given format, converts formats to
// bytes and back, and combines them by mask or by three-way merge. items_ holds the slots, slots_
// leads from a record to the ascending slot numbers that carry it, reserved_ lists slots set
// aside, and holeHint_ is where the search for a hole starts. PutItem keeps these in step, so a
// slot's record must change through it and not in place.
TAttribRecord InitAttribRecord() { return TAttribRecord{}; }

// Order and widths must match AttribRecordFromBytes field by field. The writes add up to 48 bytes:
// 32 up to the last fill byte, then four colours of 4 bytes. Fill bytes are written as zero, so
// equal records give equal bytes.
std::string AttribRecordBytes(const TAttribRecord& r) {
  vela::TMemoryStream m;
  m.WriteU32(r.TextColor);
  m.WriteU32(r.BackColor);
  m.WriteU8(r.BackStyle);
  m.WriteString(std::string(3, '\0'));
  m.WriteU32(r.StyleColor);
  m.WriteU16(r.FontIndex);
  m.WriteU8(r.FontSize);
  m.WriteU8(r.FontStyle);
  m.WriteU8(r.Justify);
  m.WriteU8(0);
  m.WriteU16(r.FormatIndex);
  m.WriteU16(r.Indent);
  m.WriteU8(r.BitInfo);
  for (std::uint8_t line : {r.LeftLine, r.TopLine, r.RightLine, r.BottomLine}) m.WriteU8(line);
  m.WriteU8(0);
  for (TColor c : {r.LeftColor, r.TopColor, r.RightColor, r.BottomColor}) m.WriteU32(c);
  return m.TakeData();
}

TAttribRecord AttribRecordFromBytes(const std::string& bytes) {
  TAttribRecord r;
  // Input that is too short gives a default record rather than a partly read one; bytes past the
  // record size are ignored.
  if (bytes.size() < kAttribRecordSize) return r;
  vela::TMemoryStream m(bytes.substr(0, kAttribRecordSize));
  r.TextColor = m.ReadU32();
  r.BackColor = m.ReadU32();
  r.BackStyle = m.ReadU8();
  m.SeekForward(3);
  r.StyleColor = m.ReadU32();
  r.FontIndex = m.ReadU16();
  r.FontSize = m.ReadU8();
  r.FontStyle = m.ReadU8();
  r.Justify = m.ReadU8();
  m.SeekForward(1);
  r.FormatIndex = m.ReadU16();
  r.Indent = m.ReadU16();
  r.BitInfo = m.ReadU8();
  r.LeftLine = m.ReadU8();
  r.TopLine = m.ReadU8();
  r.RightLine = m.ReadU8();
  r.BottomLine = m.ReadU8();
  m.SeekForward(1);
  r.LeftColor = m.ReadU32();
  r.TopColor = m.ReadU32();
  r.RightColor = m.ReadU32();
  r.BottomColor = m.ReadU32();
  return r;
}

TLineRecord LinesOf(const TAttribRecord& r) {
  // The values are matched by position, so their order has to follow the fields of TLineRecord.
  return {r.LeftLine, r.TopLine, r.RightLine, r.BottomLine, r.LeftColor, r.TopColor, r.RightColor, r.BottomColor};
}

void SetLinesOf(TAttribRecord& r, const TLineRecord& l) {
  r.LeftLine = l.Left;
  r.TopLine = l.Top;
  r.RightLine = l.Right;
  r.BottomLine = l.Bottom;
  r.LeftColor = l.LeftColor;
  r.TopColor = l.TopColor;
  r.RightColor = l.RightColor;
  r.BottomColor = l.BottomColor;
}

namespace {

// The four lines of a record as (type, colour) pairs, left, top, right, bottom.
struct TLineRef {
  std::uint8_t TAttribRecord::*Type;
  TColor TAttribRecord::*Color;
};
constexpr TLineRef kLines[4] = {{&TAttribRecord::LeftLine, &TAttribRecord::LeftColor},
                                {&TAttribRecord::TopLine, &TAttribRecord::TopColor},
                                {&TAttribRecord::RightLine, &TAttribRecord::RightColor},
                                {&TAttribRecord::BottomLine, &TAttribRecord::BottomColor}};
// Two bits select each line, one in each half of the mask: the top line, 0x22, is taken when 0x02
// or 0x20 is set.
constexpr std::uint8_t kLineMaskBits[4] = {0x11, 0x22, 0x44, 0x88};

// With into 0x21, from 0x13 and bits 0x0F the result is 0x23: the high half stays and the low half
// is replaced.
std::uint8_t TakeBits(std::uint8_t into, std::uint8_t from, std::uint8_t bits) {
  return static_cast<std::uint8_t>((into & ~bits) | (from & bits));
}

template <typename T>
void TakeIfEqual(T& a, const T& b, const T& e) {
  if (a == e) a = b;
}

}  // namespace

// Fields that the mask leaves out keep the value of current.
TAttribRecord ApplyAttribMask(const TAttribRecord& current, const TAttribRecord& rec, const TAttribMask& mask) {
  TAttribRecord r = current;
  if (mask.TextColor) r.TextColor = rec.TextColor;
  if (mask.BackColor) r.BackColor = rec.BackColor;
  if (mask.BackStyle) r.BackStyle = rec.BackStyle;
  if (mask.StyleColor) r.StyleColor = rec.StyleColor;
  if (mask.FontIndex) r.FontIndex = rec.FontIndex;
  if (mask.FontSize) r.FontSize = rec.FontSize;
  if (mask.FontStyle) r.FontStyle = rec.FontStyle;
  // Justify packs two settings into one byte: 1 takes the low four bits, 2 the high four, 3 both,
  // and any other value leaves the byte alone.
  switch (mask.Justify) {
    case 1: r.Justify = TakeBits(r.Justify, rec.Justify, 0x0F); break;
    case 2: r.Justify = TakeBits(r.Justify, rec.Justify, 0xF0); break;
    case 3: r.Justify = rec.Justify; break;
    default: break;
  }
  if (mask.FormatIndex) r.FormatIndex = rec.FormatIndex;
  if (mask.Indent) r.Indent = rec.Indent;
  // Here the mask works bit by bit; bits outside biAllFlags stay as they are in current.
  r.BitInfo = TakeBits(r.BitInfo, rec.BitInfo, mask.BitInfo & biAllFlags);
  for (int i = 0; i < 4; ++i) {
    if (!(mask.Lines & kLineMaskBits[i])) continue;
    r.*kLines[i].Type = rec.*kLines[i].Type;
    r.*kLines[i].Color = rec.*kLines[i].Color;
  }
  return r;
}

// Three-way merge with e as the common base: a field that a left at the base takes b's value, and
// where both changed it, a wins. With a FontSize of 10 in e and 12 in b, an a of 10 gives 12, but
// an a of 11 stays 11.
TAttribRecord MergeAttribRecords(const TAttribRecord& a, const TAttribRecord& b, const TAttribRecord& e,
                                 bool keepLines) {
  TAttribRecord r = a;
  TakeIfEqual(r.TextColor, b.TextColor, e.TextColor);
  TakeIfEqual(r.BackColor, b.BackColor, e.BackColor);
  TakeIfEqual(r.BackStyle, b.BackStyle, e.BackStyle);
  TakeIfEqual(r.StyleColor, b.StyleColor, e.StyleColor);
  TakeIfEqual(r.FontIndex, b.FontIndex, e.FontIndex);
  TakeIfEqual(r.FontSize, b.FontSize, e.FontSize);
  TakeIfEqual(r.FontStyle, b.FontStyle, e.FontStyle);
  // Compared as a whole byte, so a change by a to either half keeps b's change to the other half
  // out.
  TakeIfEqual(r.Justify, b.Justify, e.Justify);
  TakeIfEqual(r.FormatIndex, b.FormatIndex, e.FormatIndex);
  TakeIfEqual(r.Indent, b.Indent, e.Indent);
  // Flag bits where a still equals the base take b's.
  const std::uint8_t same = static_cast<std::uint8_t>(~(a.BitInfo ^ e.BitInfo) & biAllFlags);
  // Flags merge one by one: for flag bits with e 0x00, a 0x01 and b 0x02, the result is 0x03 and
  // both changes survive.
  r.BitInfo = TakeBits(r.BitInfo, b.BitInfo, same);
  if (!keepLines) {
    for (const TLineRef& line : kLines) {
      // Type and colour count as one value: when a changed just the colour, b's type is not taken
      // either.
      if (a.*line.Type == e.*line.Type && a.*line.Color == e.*line.Color) {
        r.*line.Type = b.*line.Type;
        r.*line.Color = b.*line.Color;
      }
    }
  }
  return r;
}

// The fields are packed into 64-bit words without overlap, such as FontIndex at bits 40 to 55 and
// FontSize from bit 56, then mixed in turn. Only the record's own fields go in, so equal records
// hash alike.
std::size_t TAttribRecordHash::operator()(const TAttribRecord& r) const noexcept {
  auto mix = [](std::uint64_t h, std::uint64_t w) {
    h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 29);
  };
  std::uint64_t h = 0;
  h = mix(h, r.TextColor | (std::uint64_t{r.BackColor} << 32));
  h = mix(h, r.StyleColor | (std::uint64_t{r.BackStyle} << 32) | (std::uint64_t{r.FontIndex} << 40) |
                 (std::uint64_t{r.FontSize} << 56));
  h = mix(h, r.FontStyle | (std::uint64_t{r.Justify} << 8) | (std::uint64_t{r.FormatIndex} << 16) |
                 (std::uint64_t{r.Indent} << 32) | (std::uint64_t{r.BitInfo} << 48) |
                 (std::uint64_t{r.LeftLine} << 56));
  h = mix(h, r.TopLine | (std::uint64_t{r.RightLine} << 8) | (std::uint64_t{r.BottomLine} << 16));
  h = mix(h, r.LeftColor | (std::uint64_t{r.TopColor} << 32));
  h = mix(h, r.RightColor | (std::uint64_t{r.BottomColor} << 32));
  return static_cast<std::size_t>(h);
}

// --- the list ---

void TAttribList::Grow(int count) {
  // An empty item put in the last place stretches the list; a smaller count never shortens it.
  if (count > GetCount()) items_.PutItem(count - 1, nullptr);
}

// Has to run while the old item is still in its slot, because its record is the key into slots_.
// The reservation goes first, since a reserved slot has no item and would return early.
void TAttribList::Unindex(int index) {
  reserved_.erase(index);
  const TAttribItem* item = GetItem(index);
  if (!item) return;
  auto it = slots_.find(item->Attrib);
  if (it == slots_.end()) return;
  auto& v = it->second;
  v.erase(std::remove(v.begin(), v.end(), index), v.end());
  // IndexOf takes front() of the list without a check, so no empty list may stay behind.
  if (v.empty()) slots_.erase(it);
}

// Appends without looking for an equal record or a hole; FindOrAdd does that.
int TAttribList::Add(const TAttribRecord& rec) {
  const int index = GetCount();
  PutItem(index, rec);
  return index;
}

void TAttribList::PutItem(int index, std::unique_ptr<TAttribItem> item) {
  if (index < 0) return;
  Grow(index + 1);
  Unindex(index);
  if (item) {
    auto& v = slots_[item->Attrib];
    // Kept in ascending order, so that front() is the lowest slot with this record.
    v.insert(std::lower_bound(v.begin(), v.end(), index), index);
  } else {
    // An emptied slot below the hint would otherwise be missed by FirstHole. Holes made by Grow
    // need no such step: they start at the old count, and FirstHole sets the hint no higher than
    // that.
    holeHint_ = std::min(holeHint_, index);
  }
  items_.PutItem(index, std::move(item));
}

void TAttribList::Reserve(int index) {
  if (index < 0) return;
  PutItem(index, nullptr);
  // Must follow PutItem, whose Unindex call drops any reservation of the slot.
  reserved_.insert(index);
}

void TAttribList::Clear() {
  items_.Clear();
  slots_.clear();
  reserved_.clear();
  holeHint_ = 0;
}

int TAttribList::IndexOf(const TAttribRecord& rec) const {
  auto it = slots_.find(rec);
  return it == slots_.end() ? -1 : it->second.front();
}

// Slots below holeHint_ are known to hold no hole, so repeated calls don't scan the full part
// again. With the first hole at 4, the next search starts at 4; when none is found, it starts at
// the end.
int TAttribList::FirstHole() const {
  for (int i = holeHint_; i < GetCount(); ++i) {
    if (IsHole(i)) {
      holeHint_ = i;
      return i;
    }
  }
  holeHint_ = GetCount();
  return -1;
}

// Tries an equal record, then a hole, then a new slot at the end; the bool tells whether a slot
// was filled.
std::pair<int, bool> TAttribList::FindOrAdd(const TAttribRecord& rec, int limit) {
  if (int found = IndexOf(rec); found >= 0) return {found, false};
  if (int hole = FirstHole(); hole >= 0) {
    PutItem(hole, rec);
    return {hole, true};
  }
  // The limit stops only growth, as holes were tried before. A full list answers with slot 0,
  // whatever format that holds.
  if (GetCount() >= limit) return {0, false};
  return {Add(rec), true};
}

void TAttribList::SetMark(int index, std::int32_t mark) {
  // The mark is not part of the record that keys slots_, so it can change in place; an empty slot
  // is passed over.
  if (TAttribItem* item = items_.GetItem(index)) item->Mark = mark;
}
