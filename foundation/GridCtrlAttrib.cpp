// The cell-format pool of a document and its table ATTRIB.DB.
#include "foundation/GridCtrl.h"

#include "platform/Log.h"
#include "platform/Table.h"

#include <array>
#include <optional>

using vela::TField;
using vela::TTable;

namespace {

enum TAttribField {
  afTextColor,
  afBackColor,
  afBackStyle,
  afStyleColor,
  afFontName,
  afFontSize,
  afFontStyle,
  afJustify,
  afFormat,
  afIndent,
  afBitInfo,
  afLeftType,
  afTopType,
  afRightType,
  afBottomType,
  afLeftColor,
  afTopColor,
  afRightColor,
  afBottomColor,
  afCount
};

constexpr std::array<const char*, afCount> kFieldNames = {
    "TEXTCOLOR", "BACKCOLOR", "BACKSTYLE", "STYLECOLOR", "FONTNAME",  "FONTSIZE", "FONTSTYLE",
    "JUSTIFICATE", "FORMAT",  "INDENT",    "BITINFO",    "LEFTTYPE",  "TOPTYPE",  "RIGHTTYPE",
    "BOTTOMTYPE", "LEFTCOLOR", "TOPCOLOR", "RIGHTCOLOR", "BOTTOMCOLOR"};
constexpr std::array<const char*, 4> kSpareFields = {"EXT01SMALL", "EXT02SMALL", "EXT01LONG", "EXT02LONG"};

std::array<std::int32_t, afCount> FieldValues(const TAttribRecord& r) {
  auto i32 = [](TColor c) { return static_cast<std::int32_t>(c); };
  // The indent is a SmallInt field: its 16 bits go in as they are.
  return {i32(r.TextColor), i32(r.BackColor), r.BackStyle,  i32(r.StyleColor),
          r.FontIndex,      r.FontSize,       r.FontStyle,  r.Justify,
          r.FormatIndex,    static_cast<std::int16_t>(r.Indent), r.BitInfo, r.LeftLine,
          r.TopLine,        r.RightLine,      r.BottomLine, i32(r.LeftColor),
          i32(r.TopColor),  i32(r.RightColor), i32(r.BottomColor)};
}

// Integers truncated to the record's widths.
TAttribRecord RecordFromValues(const std::array<std::int32_t, afCount>& v) {
  TAttribRecord r;
  auto u8 = [&](int f) { return static_cast<std::uint8_t>(v[static_cast<std::size_t>(f)]); };
  auto u16 = [&](int f) { return static_cast<std::uint16_t>(v[static_cast<std::size_t>(f)]); };
  auto col = [&](int f) { return static_cast<TColor>(v[static_cast<std::size_t>(f)]); };
  r.TextColor = col(afTextColor);
  r.BackColor = col(afBackColor);
  r.BackStyle = u8(afBackStyle);
  r.StyleColor = col(afStyleColor);
  r.FontIndex = u16(afFontName);
  r.FontSize = u8(afFontSize);
  r.FontStyle = u8(afFontStyle);
  r.Justify = u8(afJustify);
  r.FormatIndex = u16(afFormat);
  r.Indent = u16(afIndent);
  r.BitInfo = u8(afBitInfo);
  r.LeftLine = u8(afLeftType);
  r.TopLine = u8(afTopType);
  r.RightLine = u8(afRightType);
  r.BottomLine = u8(afBottomType);
  r.LeftColor = col(afLeftColor);
  r.TopColor = col(afTopColor);
  r.RightColor = col(afRightColor);
  r.BottomColor = col(afBottomColor);
  return r;
}

}  // namespace

bool TGridCtrl::TableUsable() const {
  return attribTable_ && !attribTable_->DatabaseName().empty() && attribTable_->Active();
}

void TGridCtrl::LoadAttribTable(bool writeBack) {
  pool_.Clear();
  tableReadWhole_ = true;
  if (TableUsable()) {
    TTable& t = *attribTable_;
    try {
      TField* indexField = t.FindField("INDEX");
      std::array<TField*, afCount> fields{};
      bool complete = indexField != nullptr;
      for (std::size_t f = 0; f < fields.size(); ++f) {
        fields[f] = t.FindField(kFieldNames[f]);
        complete = complete && fields[f];
      }
      for (t.First(); indexField && !t.Eof(); t.Next()) {
        std::optional<int> index;
        try {
          // A row without INDEX names no slot; one beyond the bound is never loaded, so never
          // reached by a new format either.
          if (indexField->IsNull()) continue;
          index = indexField->AsInteger();
          if (*index < 0 || *index >= TAttribList::kMaxSlots) continue;
          // A second row for a slot: neither may be written over.
          if (pool_.GetItem(*index) || pool_.IsReserved(*index)) throw vela::ETableError("duplicate INDEX");
          if (!complete) throw vela::ETableError("format table lacks a field");
          std::array<std::int32_t, afCount> values{};
          for (std::size_t f = 0; f < fields.size(); ++f) values[f] = fields[f]->AsInteger();
          pool_.PutItem(*index, RecordFromValues(values));
        } catch (const std::exception&) {
          // A row that cannot be read keeps its slot, so no new format is written over it.
          vela::LogCaught(lcFoundation(), "cell format row not read");
          if (index && *index >= 0 && *index < TAttribList::kMaxSlots) pool_.Reserve(*index);
        }
      }
    } catch (const std::exception&) {
      // The walk broke off: the rows read so far stay, and rows beyond them are protected when
      // a new format is stored (StoreNew looks for an existing row first).
      vela::LogCaught(lcFoundation(), "cell format table not read to its end");
      tableReadWhole_ = false;
    }
  }
  if (pool_.GetCount() == 0) {
    if (writeBack)
      FindOrStore(InitAttribRecord());
    else
      pool_.Add(InitAttribRecord());
  }
}

void TGridCtrl::WriteRow(const TAttribRecord& rec) {
  TTable& t = *attribTable_;
  const auto values = FieldValues(rec);
  for (std::size_t f = 0; f < values.size(); ++f) t.FieldByName(kFieldNames[f]).SetAsInteger(values[f]);
  for (const char* spare : kSpareFields) t.FieldByName(spare).SetAsInteger(0);
  t.Post();
}

bool TGridCtrl::SaveAttribTable(int index) {
  if (!TableUsable() || index >= pool_.GetCount()) return true;
  TTable& t = *attribTable_;
  try {
    vela::TTableTransaction transaction(t);
    const int first = index < 0 ? 0 : index;
    const int last = index < 0 ? pool_.GetCount() - 1 : index;
    for (int i = first; i <= last; ++i) {
      // Rows that could not be read are left exactly as they are.
      if (pool_.IsReserved(i)) continue;
      const TAttribItem* item = pool_.GetItem(i);
      if (t.Locate("INDEX", {i})) {
        if (!item) {
          // After a read that broke off, a row at a hole may be one that was never read.
          if (tableReadWhole_) t.Delete();
          continue;
        }
        t.Edit();
      } else {
        if (!item) continue;
        t.Insert();
        t.FieldByName("INDEX").SetAsInteger(i);
      }
      WriteRow(item->Attrib);
    }
    transaction.Commit();
    return true;
  } catch (const std::exception& e) {
    if (t.State() == vela::TDataSetState::Edit || t.State() == vela::TDataSetState::Insert) t.Cancel();
    ReportWriteError(e.what());
    return false;
  }
}

TGridCtrl::TStoreResult TGridCtrl::StoreNew(int index) {
  TTable& t = *attribTable_;
  try {
    if (t.Locate("INDEX", {index})) return TStoreResult::SlotTaken;
    t.Insert();
    t.FieldByName("INDEX").SetAsInteger(index);
    WriteRow(pool_.GetItem(index)->Attrib);
    return TStoreResult::Stored;
  } catch (const std::exception& e) {
    if (t.State() == vela::TDataSetState::Insert) t.Cancel();
    ReportWriteError(e.what());
    return TStoreResult::Failed;
  }
}

int TGridCtrl::FindOrStore(const TAttribRecord& rec) {
  for (;;) {
    auto [index, added] = pool_.FindOrAdd(rec);
    if (!added || !TableUsable()) return index;
    if (StoreNew(index) != TStoreResult::SlotTaken) return index;
    // The table holds a row there that the pool could not read: keep off it.
    pool_.Reserve(index);
  }
}

TAttribRecord TGridCtrl::GetAttrib(int index) const {
  const TAttribItem* item = pool_.GetItem(index);
  return item ? item->Attrib : InitAttribRecord();
}

TBackground TGridCtrl::GetBackground(int index) const {
  const TAttribRecord r = GetAttrib(index);
  return {r.BackColor, r.StyleColor, r.BackStyle};
}

bool TGridCtrl::ChangeAttrib(int& index, const TAttribRecord& rec, const TAttribMask& mask) {
  const TAttribRecord current = GetAttrib(index);
  const TAttribRecord changed = ApplyAttribMask(current, rec, mask);
  if (changed == current) return false;
  index = FindOrStore(changed);
  return true;
}

bool TGridCtrl::SetFormatIndex(int& index, int formatIndex) {
  int f = static_cast<std::uint16_t>(formatIndex);
  if (static_cast<std::size_t>(f) >= formats_.Names.size()) f = 0;
  TAttribRecord rec = GetAttrib(index);
  if (rec.FormatIndex == f) return false;
  rec.FormatIndex = static_cast<std::uint16_t>(f);
  index = FindOrStore(rec);
  return true;
}

bool TGridCtrl::SetLines(int& index, const TLineRecord& lines) {
  TAttribRecord rec = GetAttrib(index);
  if (LinesOf(rec) == lines) return false;
  SetLinesOf(rec, lines);
  index = FindOrStore(rec);
  return true;
}

int TGridCtrl::AddAttrib(const TAttribRecord& rec) { return FindOrStore(rec); }

int TGridCtrl::MergeAttrib(int a, int b, int base, int mode) {
  if (base < 0) return a;
  if (mode != 1 && a == b) return a;
  return FindOrStore(MergeAttribRecords(GetAttrib(a), GetAttrib(b), GetAttrib(base), mode == 1));
}
