#pragma once
// The cell-format pool: every distinct cell format of a document once, by slot number. Cells,
// columns, rows and layout cells refer to a format by its slot.
#include "foundation/NumberText.h"
#include "foundation/OwningLists.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Flags of TAttribRecord::BitInfo.
enum : std::uint8_t {
  biHidden = 0x01,
  biZeroHidden = 0x02,
  biShrink = 0x04,  // shown within the cell
  biWordBreak = 0x08,
  biProtected = 0x10,
  biNoFormatCheck = 0x20,  // no display-format check at recalculation
  biAllFlags = 0x3F,
};

// One cell format. Two formats are equal when all 19 fields are.
struct TAttribRecord {
  TColor TextColor = 0x000000;
  TColor BackColor = 0xFFFFFF;
  std::uint8_t BackStyle = 0;  // 0 solid, 1..6 hatch patterns
  TColor StyleColor = 0xC0C0C0;
  std::uint16_t FontIndex = 0;
  std::uint8_t FontSize = 10;
  std::uint8_t FontStyle = 0;   // 1 bold, 2 italic, 4 underline, 8 strike-out
  std::uint8_t Justify = 0x20;  // low nibble horizontal, high nibble vertical
  std::uint16_t FormatIndex = 0;
  std::uint16_t Indent = 0;  // 0.01 mm
  std::uint8_t BitInfo = 0;
  std::uint8_t LeftLine = 0, TopLine = 0, RightLine = 0, BottomLine = 0;
  TColor LeftColor = 0, TopColor = 0, RightColor = 0, BottomColor = 0;
  bool operator==(const TAttribRecord&) const = default;
};

// The default style.
TAttribRecord InitAttribRecord();

// The 48-byte form of the private clipboard data (reserved bytes 0), and back.
constexpr std::size_t kAttribRecordSize = 48;
std::string AttribRecordBytes(const TAttribRecord& rec);
TAttribRecord AttribRecordFromBytes(const std::string& bytes);  // needs 48 bytes; short: default style

// Which fields a change takes from the new record (14 bytes).
struct TAttribMask {
  std::uint8_t TextColor = 0, BackColor = 0, BackStyle = 0, StyleColor = 0, FontIndex = 0, FontSize = 0,
               FontStyle = 0;
  std::uint8_t Justify = 0;  // 1 the low nibble, 2 the high nibble, 3 the whole byte
  std::uint8_t FormatIndex = 0, Indent = 0;
  std::uint8_t BitInfo = 0;  // each set bit takes that flag
  std::uint8_t Lines = 0;    // 0x11 left, 0x22 top, 0x44 right, 0x88 bottom
  std::uint8_t RoundCode = 0, Options = 0;  // read by the range-format operation of the sheet
  bool operator==(const TAttribMask&) const = default;
};

inline TAttribMask InitAttribMask() { return {}; }

// The four border lines of a cell.
struct TLineRecord {
  std::uint8_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  TColor LeftColor = 0, TopColor = 0, RightColor = 0, BottomColor = 0;
  bool operator==(const TLineRecord&) const = default;
};

TLineRecord LinesOf(const TAttribRecord& rec);
void SetLinesOf(TAttribRecord& rec, const TLineRecord& lines);

// `current` with the fields that the mask selects taken from `rec`.
TAttribRecord ApplyAttribMask(const TAttribRecord& current, const TAttribRecord& rec, const TAttribMask& mask);

// Three-way merge: every field (each flag bit on its own) in which `a` still equals the base `e`
// takes b's value; the four lines (type and colour together) likewise unless keepLines.
TAttribRecord MergeAttribRecords(const TAttribRecord& a, const TAttribRecord& b, const TAttribRecord& e,
                                 bool keepLines);

struct TAttribItem {
  TAttribRecord Attrib;
  std::int32_t Mark = -1;  // scratch number of the sheet clipboard
};

struct TAttribRecordHash {
  std::size_t operator()(const TAttribRecord& r) const noexcept;
};

// Owning list of formats with holes; the slot number is the format index. Find-or-add is a hash
// lookup that gives the lowest slot holding an equal format and fills the lowest hole first, as
// a walk over the slots from 0 would.
//
// A slot may also be reserved: it holds no format that can be read (GetItem gives nullptr) but is
// no hole either, so nothing new is put there. The loader reserves the slots of stored rows it
// could not read, so that their rows are never overwritten.
class TAttribList {
 public:
  TAttribList() = default;
  TAttribList(const TAttribList&) = delete;
  TAttribList& operator=(const TAttribList&) = delete;

  const TAttribItem* GetItem(int index) const { return items_.GetItem(index); }
  int GetCount() const { return items_.GetCount(); }
  // Appends a new item; returns its slot.
  int Add(const TAttribRecord& rec);
  // Puts a new item at the slot (nullptr: makes a hole); beyond the end the list grows with holes.
  void PutItem(int index, std::unique_ptr<TAttribItem> item);
  void PutItem(int index, const TAttribRecord& rec) { PutItem(index, std::make_unique<TAttribItem>(TAttribItem{rec})); }
  void Reserve(int index);
  bool IsReserved(int index) const { return reserved_.count(index) > 0; }
  bool IsHole(int index) const { return index >= 0 && index < GetCount() && !GetItem(index) && !IsReserved(index); }
  void Clear();

  // (index, added). No equal format: the lowest hole takes a new one, else it is appended; a list
  // that already holds `limit` slots without a hole gives (0, false).
  std::pair<int, bool> FindOrAdd(const TAttribRecord& rec, int limit = kMaxSlots);
  // The lowest slot holding a format equal to rec, -1 when none.
  int IndexOf(const TAttribRecord& rec) const;

  void SetMark(int index, std::int32_t mark);

  // Slots the pool may hold; also the bound on an INDEX read from the format table.
  static constexpr int kMaxSlots = 1 << 20;

 private:
  void Unindex(int index);
  void Grow(int count);
  int FirstHole() const;

  TOwningList<TAttribItem> items_;
  // Slots of each format, ascending.
  std::unordered_map<TAttribRecord, std::vector<int>, TAttribRecordHash> slots_;
  std::set<int> reserved_;
  // No hole lies below this slot.
  mutable int holeHint_ = 0;
};
