// The shape check of a paste: whether the private copy fits the selection, and the options of
// the Paste command and of Paste Special.
#include "sheet/SSheet.h"

#include "platform/Log.h"
#include "sheet/SSheetClipboardRecords.h"

#include <algorithm>

// Decides whether a private copy may go to the selection and with what losses, and builds the
// option sets that decision reads. CheckClipboardHeader takes the copy's header records into the
// clipboard controller, then compares range kind, size, grid mode and layout with this sheet. A
// negative answer refuses, 9 is a full fit, and 0, 1, 2 and 8 mark a partial fit that the user has
// to agree to. After a full header the stream stands at the styles, where ReadClipboardCells takes
// it up.
TPasteOptions DefaultPasteOptions(int gridDrawMode) {
  if (gridDrawMode == 1) return {2, 1, 1, 0, 1, 1};
  return {2, 0, 1, 1, 1, 1};
}

TPasteOptions PasteSpecialOptions(TPasteSpecial kind, TPasteFlags flags) {
  const bool recordSheet = flags.Has(pfRecordSheet), roundCodes = flags.Has(pfRoundCodes);
  const std::uint8_t empty = flags.Has(pfSkipEmptyCells) ? 0 : 1;
  const std::uint8_t round = recordSheet && roundCodes ? 1 : 0;
  switch (kind) {
    case TPasteSpecial::All: return {2, static_cast<std::uint8_t>(recordSheet ? 1 : 0), 1, 1, empty, 1};
    case TPasteSpecial::Formulas: return {2, round, 0, 0, empty, 1};
    case TPasteSpecial::Values: return {1, static_cast<std::uint8_t>(roundCodes ? 1 : 0), 0, 0, empty, 1};
    case TPasteSpecial::Formats: return {0, 0, 1, static_cast<std::uint8_t>(flags.Has(pfLines) ? 1 : 0), empty, 1};
  }
  return {};
}

namespace {

// A selection of one takes a copy of any size; otherwise it must be a whole multiple. A copy 2
// high fits a selection of 1, 2 or 4 rows, but not of 3.
bool Fits(int selected, int copied) {
  return selected == 1 || (copied > 0 && selected >= copied && selected % copied == 0);
}


// Whether the layout positions of the copy are those of this sheet, at the copy's place and at
// the selection's.
bool LayoutMatches(const TSpreadSheet& s, const TClipLayoutList& items, const TGridRect& clip, const TGridRect& sel) {
  if (!s.IsLayoutView()) return items.GetCount() == 0;
  if (items.GetCount() == 0) return false;
  const int perRecord = std::max(1, s.RowsPerRecord());
  const int left = std::max(clip.Left, s.FixedCols()), right = std::min(clip.Right, s.ColCount() - 1);
  const int top = s.RecordToRow(s.RecordOfRow(std::max(clip.Top, s.FixedRows())), false);
  int i = 0;
  for (int c = left; c <= right; ++c)
    for (int band = 0; band < perRecord; ++band) {
      // The items are compared by index, so the list has to run column by column, with the bands
      // of a record inside each column.
      const TClipLayoutItem* item = items.GetItem(i++);
      if (!item || item->GridCol != c || item->DataCol != ClipLayoutColumn(s, c, top + band) || item->BandRow != band)
        return false;
    }
  if (sel.Left == clip.Left && sel.Top == clip.Top) return true;
  const int colOffset = sel.Left - clip.Left;
  const int bandOffset = s.BandRowOf(std::max(sel.Top, 0)) - s.BandRowOf(std::max(clip.Top, 0));
  i = 0;
  for (int c = left; c <= right; ++c)
    for (int band = 0; band < perRecord; ++band) {
      const TClipLayoutItem* item = items.GetItem(i++);
      const int target = c + colOffset, row = std::max(sel.Top, s.FixedRows()) + band;
      if (!item || target >= s.ColCount()) return false;
      const int shown = ClipLayoutColumn(s, target, row);
      // Data columns above 0 move with the paste, other values must reappear unchanged: DataCol 4
      // with colOffset 2 must show 6 at the target, 0 must show 0.
      const int expected = item->DataCol > 0 ? item->DataCol + colOffset : item->DataCol;
      // The double modulo keeps the band in range for a move upwards: with 3 rows per record, band
      // 0 and offset -1 give -1, then 2.
      if (shown != expected || s.BandRowOf(row) != ((item->BandRow + bandOffset) % perRecord + perRecord) % perRecord)
        return false;
    }
  return true;
}

}  // namespace

int TSpreadSheet::CheckClipboardHeader(vela::TStream& AStream, const TGridRect& ASelection,
                                       const TPasteOptions& AOptions, TGridRect& AClipRect) {
  AClipRect = {-1, -1, -1, -1};
  if (!fClipboardCtrl) return -1;
  TClipboardCtrl& ctrl = *fClipboardCtrl;
  int version = 0;
  try {
    ReadRecordHeader(AStream);
    for (;;) {
      const TRecordHeader h = ReadRecordHeader(AStream);
      if (h.Tag == ctHeaderEnd) break;
      if (h.Tag == kTagEnd) return -1;
      TMemoryStream p = ReadRecordPayload(AStream, h);
      if (h.Tag == ctHeader) {
        version = p.ReadU16();
        ctrl.SetSourceGridMode(p.ReadU8());
        ctrl.SetSourceArea(p.ReadI8());
        ctrl.SetRowsPerRecord(p.ReadU8());
        ctrl.SetLayoutView(p.ReadU8() != 0);
        AClipRect.Left = p.ReadU16();
        AClipRect.Top = p.ReadI32();
        AClipRect.Right = p.ReadU16();
        AClipRect.Bottom = p.ReadI32();
      } else if (h.Tag == ctLayoutItem) {
        const std::int16_t col = p.ReadI16(), data = p.ReadI16(), band = p.ReadI16();
        // PasteFromClipboard clears this list after the check, whatever the answer, so the items
        // of one copy do not mix with those of the next.
        ctrl.LayoutList().AddItem(col, data, band);
      }
    }
  } catch (const EReadError&) {
    vela::LogCaught(lcSheet(), "private clipboard header not read");
    return -1;
  }
  // Tested before the shape, so a copy of another version gets its own message instead of the one
  // about the shape.
  if (version != kClipVersion) return -9;
  const int kind = GetRangeKind(AClipRect);
  if (!ClipShapeUsable(AClipRect) || kind != GetRangeKind(ASelection)) return -1;
  const int clipH = AClipRect.Bottom - AClipRect.Top + 1, clipW = AClipRect.Right - AClipRect.Left + 1;
  const int selH = ASelection.Bottom - ASelection.Top + 1, selW = ASelection.Right - ASelection.Left + 1;
  const bool sameRows = ctrl.RowsPerRecord() == RowsPerRecord();
  const bool sameView = ctrl.LayoutView() == IsLayoutView();
  const bool layoutFits = LayoutMatches(*this, ctrl.LayoutList(), AClipRect, ASelection);
  // With lines wanted the caller offers to go on without them (2); with lines already off it asks
  // only the general question (8).
  const int linesRule = AOptions.Lines ? 2 : 8;
  switch (kind) {
    case rkCells:
      if (!(ASelection == CurrentCell()) && (!Fits(selH, clipH) || !Fits(selW, clipW))) return -1;
      if (GridDrawMode() == 1) {
        if (!sameRows || !sameView || !layoutFits) return 0;
        return ctrl.SourceGridMode() == 1 ? 9 : linesRule;
      }
      if (ctrl.SourceGridMode() == GridDrawMode()) return 9;
      if (ctrl.SourceGridMode() != 1 || ctrl.LayoutView()) return AOptions.Content == 2 ? 1 : 8;
      return linesRule;
    case rkRows: case rkColumns: {
      if (!sameRows) return -1;
      if (kind == rkRows) {
        const int perRecord = std::max(1, RowsPerRecord());
        const int records = RecordOfRow(ASelection.Bottom) - RecordOfRow(ASelection.Top) + 1;
        // The copy's grid rows are rounded up to records: 3 rows with 2 per record count as 2.
        if (!Fits(records, (clipH + perRecord - 1) / perRecord)) return -1;
      } else if (!Fits(selW, clipW)) {
        return -1;
      }
      if (ctrl.SourceGridMode() != GridDrawMode() || !sameView) return 0;
      return layoutFits ? 9 : 0;
    }
    default:
      // For a whole sheet a difference in mode or view refuses the paste, where rows and columns
      // above still fall back to values.
      if (ctrl.SourceGridMode() != GridDrawMode() || !sameView || !sameRows) return -1;
      return layoutFits ? 9 : 0;
  }
}

