// The layout's own records in clipboard and undo data. On the clipboard the title columns and
// the two maps travel by item name, so a layout pasted into another area keeps what that
// area's items of the same names can take.
#include "sheet/ReportSheet.h"

#include "foundation/RecordStream.h"
#include "foundation/SheetCtrl.h"
#include "foundation/UndoRedoCtrl.h"

#include <optional>

namespace {

// Saves and restores the layout's band row counts, total settings and titles as tagged records,
// with one set of tags for the clipboard and another, 512 higher, for undo. The writers emit a
// record per setting, and the two readers switch on the tag and pass tags they don't know to
// TSpreadSheet. A record's fields carry no labels, so a reader has to take them in exactly the
// order its writer put them. Clipboard records name detail columns by title and look them up again
// on reading, while undo records hold plain column numbers.
constexpr std::uint16_t kClipBands = ltHeaderRows + kClipboardTagOffset;  // 1322
constexpr std::uint16_t kClipPageTotal = ltPageTotal + kClipboardTagOffset;
constexpr std::uint16_t kClipSheetTotal = ltSheetTotal + kClipboardTagOffset;
constexpr std::uint16_t kClipInputOrder = ltInputOrder + kClipboardTagOffset;
constexpr std::uint16_t kClipUpperColumn = ltUpperColumn + kClipboardTagOffset;
constexpr std::uint16_t kClipTitles = ltPageTotalTitle + kClipboardTagOffset;  // 1370..1372
constexpr std::uint16_t kUndoBands = ltHeaderRows + kUndoTagOffset;            // 1834
constexpr std::uint16_t kUndoPageTotal = ltPageTotal + kUndoTagOffset;
constexpr std::uint16_t kUndoSheetTotal = ltSheetTotal + kUndoTagOffset;
constexpr std::uint16_t kUndoTitles = ltPageTotalTitle + kUndoTagOffset;  // 1882..1884

// A str16 of the record; nullopt for a text of the skipped length.
std::optional<std::string> ReadText(vela::TStream& data) {
  const std::uint16_t n = data.ReadU16();
  std::string text(n, '\0');
  if (n) data.ReadExact(text.data(), n);
  // The length is tested only after the bytes are consumed, so a rejected text still leaves the
  // stream at the next field. The upper column record depends on this, as it holds two texts in a
  // row.
  if (n > kLayoutTextLimit) return std::nullopt;
  return text;
}

void WriteTitles(vela::TStream& stream, std::uint16_t firstTag, const std::string* const (&titles)[3]) {
  // An empty title writes no record, so reading leaves the title that is already there. The index
  // is added to the tag: with 1370 as the first, the sheet total title goes out as 1371 and the
  // restated one as 1372.
  for (int i = 0; i < 3; ++i)
    if (!titles[i]->empty())
      WriteRecord(stream, static_cast<std::uint16_t>(firstTag + i), [&](vela::TStream& p) { p.WriteStr16(*titles[i]); });
}

}  // namespace

// The three counts go out in the order header, detail, footer, which is how ReadClipboardExtra
// takes them back.
void TReportSheet::WriteClipboardBands(vela::TStream& stream, bool) {
  WriteRecord(stream, kClipBands, [this](vela::TStream& p) {
    for (int band = 0; band < 3; ++band) p.WriteI16(static_cast<std::int16_t>(counts_[band]));
  });
}

void TReportSheet::WriteClipboardTotals(vela::TStream& stream, bool) {
  // Gives an empty string when there is no detail sheet, the column is negative or its field is
  // not defined. Callers below treat the empty name as "no column".
  const auto name = [this](int dc) {
    return DetailSheetCtrl && dc >= 0 && DetailSheetCtrl->IsFieldDefined(dc) ? DetailSheetCtrl->GetFieldTitle(dc)
                                                                             : std::string();
  };
  // Mode first, then the column's name. The undo record has its two fields the other way round, so
  // the two layouts can't share a reader.
  const auto totals = [&](std::uint16_t tag, int mode, int col) {
    WriteRecord(stream, tag, [&](vela::TStream& p) {
      p.WriteI16(static_cast<std::int16_t>(mode));
      p.WriteStr16(name(col));
    });
  };
  totals(kClipPageTotal, PageTotalMode, PageTotalCol);
  totals(kClipSheetTotal, SheetTotalMode, SheetTotalCol);
  const std::string* const titles[3] = {&PageTotalTitle, &SheetTotalTitle, &RestatedTotalTitle};
  WriteTitles(stream, kClipTitles, titles);
  for (const TLayoutMapEntry& e : InputOrders) {
    // An entry without a column, an order or a title is dropped here, since the reader could not
    // find its column again by name.
    const std::string item = e.DetailCol >= 0 && e.Value >= 0 ? name(e.DetailCol) : std::string();
    if (item.empty()) continue;
    WriteRecord(stream, kClipInputOrder, [&](vela::TStream& p) {
      p.WriteI16(static_cast<std::int16_t>(e.Value));
      p.WriteStr16(item);
    });
  }
  for (const TLayoutMapEntry& e : UpperColumns) {
    if (e.DetailCol < 0 || e.Value < 0) continue;
    const std::string item = name(e.DetailCol), upper = name(e.Value);
    // Both ends of the pair need a name; half a pair would be useless to the reader.
    if (item.empty() || upper.empty()) continue;
    WriteRecord(stream, kClipUpperColumn, [&](vela::TStream& p) {
      p.WriteStr16(item);
      p.WriteStr16(upper);
    });
  }
}

bool TReportSheet::ReadClipboardExtra(int tag, vela::TStream& data, bool exact) {
  // Item names are stored bare, and the brackets are put round them here for FindDetailColumn. A
  // rejected or empty text gives -1 without a search.
  const auto detailOf = [this](const std::optional<std::string>& item) {
    return item && !item->empty() ? FindDetailColumn("[" + *item + "]") : -1;
  };
  switch (tag) {
    case kClipBands: {
      const int h = data.ReadI16(), d = data.ReadI16(), f = data.ReadI16();
      SetHeaderCount(h);
      SetDetailCount(d);
      SetFooterCount(f);
      // The map records that follow append one entry at a time, so the old entries must go first
      // or they would mix with the pasted ones. This also means the bands record has to come
      // before the map records in the stream.
      InputOrders.clear();
      UpperColumns.clear();
      return true;
    }
    case kClipPageTotal:
    case kClipSheetTotal: {
      const auto mode = static_cast<std::uint8_t>(data.ReadI16() & 0xFF);
      const auto item = ReadText(data);
      // An empty or overlong name keeps the column this sheet already has, while the mode is
      // replaced either way.
      const int col = item && !item->empty() ? detailOf(item) : (tag == kClipPageTotal ? PageTotalCol : SheetTotalCol);
      (tag == kClipPageTotal ? PageTotalMode : SheetTotalMode) = mode;
      (tag == kClipPageTotal ? PageTotalCol : SheetTotalCol) = col;
      return true;
    }
    case kClipInputOrder: {
      const int order = data.ReadI16();
      const int dc = detailOf(ReadText(data));
      // An item this area does not have is left out, and the record still counts as handled.
      if (dc >= 0 && order >= 0) InputOrders.push_back({dc, order});
      return true;
    }
    case kClipUpperColumn: {
      const int dc = detailOf(ReadText(data));
      // Read before either name is checked, so the whole record is consumed even when the first
      // item is not found.
      const auto upperName = ReadText(data);
      const int upper = DetailSheetCtrl && upperName ? DetailSheetCtrl->FindFieldByTitle(*upperName) : -1;
      if (dc >= 0 && upper >= 0) UpperColumns.push_back({dc, upper});
      return true;
    }
    case kClipTitles:
    case kClipTitles + 1:
    case kClipTitles + 2: {
      std::string* titles[3] = {&PageTotalTitle, &SheetTotalTitle, &RestatedTotalTitle};
      if (const auto text = ReadText(data)) *titles[tag - kClipTitles] = *text;
      return true;
    }
    default: return TSpreadSheet::ReadClipboardExtra(tag, data, exact);
  }
}

void TReportSheet::WriteUndoBands(vela::TStream& stream) {
  // Band counts belong to whole rows, so they are recorded only for a step whose rectangle starts
  // at the left edge.
  if (!UndoRedoCtrl() || UndoRedoCtrl()->StepRect().Left > 0) return;
  WriteRecord(stream, kUndoBands, [this](vela::TStream& p) {
    for (int band = 0; band < 3; ++band) p.WriteI16(static_cast<std::int16_t>(counts_[band]));
  });
}

void TReportSheet::WriteUndoTotals(vela::TStream& stream) {
  if (!UndoRedoCtrl()) return;
  const TRect& r = UndoRedoCtrl()->StepRect();
  // Totals and titles belong to the sheet as a whole, so the step must start at the top left
  // corner, a stricter test than the one for the bands.
  if (r.Left > 0 || r.Top > 0) return;
  const auto totals = [&](std::uint16_t tag, int col, int mode) {
    WriteRecord(stream, tag, [&](vela::TStream& p) {
      p.WriteI16(static_cast<std::int16_t>(col));
      p.WriteI16(static_cast<std::int16_t>(mode));
    });
  };
  totals(kUndoPageTotal, PageTotalCol, PageTotalMode);
  totals(kUndoSheetTotal, SheetTotalCol, SheetTotalMode);
  const std::string* const titles[3] = {&PageTotalTitle, &SheetTotalTitle, &RestatedTotalTitle};
  WriteTitles(stream, kUndoTitles, titles);
}

bool TReportSheet::ReadUndoExtra(int tag, vela::TStream& data) {
  const int kind = UndoRedoCtrl() ? UndoRedoCtrl()->Kind() : 0;
  // Without an undo controller the kind counts as 0, so that case goes to the base class too, as
  // do kinds outside 3 to 5.
  if (kind < 3 || kind > 5) return TSpreadSheet::ReadUndoExtra(tag, data);
  switch (tag) {
    case kUndoBands: {
      const int h = data.ReadI16(), d = data.ReadI16(), f = data.ReadI16();
      // The maps stay as they are here, unlike on paste, because the undo writers above store no
      // records for them.
      SetHeaderCount(h);
      SetDetailCount(d);
      SetFooterCount(f);
      return true;
    }
    case kUndoPageTotal:
    case kUndoSheetTotal: {
      // Column before mode, matching WriteUndoTotals and not the clipboard record.
      const int col = data.ReadI16();
      const auto mode = static_cast<std::uint8_t>(data.ReadI16() & 0xFF);
      if (col >= 0) (tag == kUndoPageTotal ? PageTotalCol : SheetTotalCol) = col;
      (tag == kUndoPageTotal ? PageTotalMode : SheetTotalMode) = mode;
      return true;
    }
    case kUndoTitles:
    case kUndoTitles + 1:
    case kUndoTitles + 2: {
      std::string* titles[3] = {&PageTotalTitle, &SheetTotalTitle, &RestatedTotalTitle};
      if (const auto text = ReadText(data)) *titles[tag - kUndoTitles] = *text;
      return true;
    }
    default: return TSpreadSheet::ReadUndoExtra(tag, data);
  }
}
