// A layout's detail band in grid terms, for level sheets shown through a layout.
#include "foundation/LayoutCtrl.h"

#include "platform/Files.h"
#include "platform/Log.h"

#include <algorithm>
#include <system_error>

namespace {

// Reads a layout file and answers where the fields of a record lie when each record takes several
// grid rows. SelectLayout obtains the file name, ReadLayout collects visible cells and a scratch
// list of column settings, and FinishReading trims the cells and links each column's placement to
// its cell by index. Rows are held one below their number in the file, and queries turn them into
// grid rows by adding the record's first row and taking off the band's base. The cell list must
// keep its order once linked. The second half copies a layout stream with its detail columns
// renumbered, and replaces the file only when a number changed.
constexpr int kFirstDataCol = 3;  // grid column of field 0 / layout column "A"
// Column settings are accepted for grid columns 3 to 62, that is fields 0 to 59, whatever width
// the layout uses.
constexpr int kLastDataCol = 62;
constexpr int kBandBase = 10;     // held row of band row 0
// Held row of the first footer row. Header rows start at 0, band rows at 10 and footer rows at 20,
// so one height list serves all three.
constexpr int kFooterBase = 20;

// Layout columns count from 1, so column 1 becomes grid column 3.
int ShiftCol(int layoutCol) { return layoutCol + 2; }
bool InDetailBand(int row) { return row > 0 && LayoutBandOf(row) == 1; }
int ClampExtent(std::int32_t v) { return v <= 0 ? 0 : std::min<std::int32_t>(v, kMaxExtent); }

}  // namespace

// Only the top left corner is compared, so a position inside a merged cell is not found. A merge
// keeps that corner, which lets later records still reach the cell.
template <typename List>
static int FindTopLeft(const List& list, int col, int row) {
  for (int i = 0; i < list.GetCount(); ++i)
    if (const auto* c = list.GetItem(i); c && c->Rect.Left == col && c->Rect.Top == row) return i;
  return -1;
}

int TGridLayoutList::FindPos(int col, int row) const { return FindTopLeft(*this, col, row); }

// When several cells show the same column, the first in list order is given.
int TGridLayoutList::FindColumn(int column) const {
  for (int i = 0; i < GetCount(); ++i)
    if (const auto* c = GetItem(i); c && c->Column == column) return i;
  return -1;
}

int TLayoutMemoryList::FindPos(int col, int row) const { return FindTopLeft(*this, col, row); }

TLayoutCtrl::TLayoutCtrl(int plainColCount) : plainColCount_(plainColCount), colCount_(plainColCount) {}

// The column count in use follows only at the next ClearLayout; a count of 0 or less is ignored.
void TLayoutCtrl::SetPlainColCount(int count) {
  if (count > 0) plainColCount_ = count;
}

// Leaves the state of a sheet without a layout: one row to a record, so that rows and records are
// the same number, and the plain column count, which is the one setting kept.
void TLayoutCtrl::ClearLayout() {
  layoutId_ = -1;
  revision_ = 0;
  revisionFlags_ = 0;
  colCount_ = plainColCount_;
  headerRows_ = 1;
  rowsPerRecord_ = 1;
  footerRows_ = 1;
  lastBandRow_ = 0;
  recordHeight_ = kDefaultLayoutRowHeight;
  margins_ = {kDefaultMargin, kDefaultMargin, kDefaultMargin, kDefaultMargin};
  printArea_ = TRect();
  paperSize_ = kDefaultPaperSize;
  paperOrientation_ = 0;
  colWidths_.Clear();
  rowHeights_.Clear();
  cells_.Clear();
  placements_.Clear();
}

void TLayoutCtrl::SelectLayout(int id) {
  if (id < 0 || !OnGetLayoutName) {
    ClearLayout();
    return;
  }
  int revision = 0;
  const std::filesystem::path name = OnGetLayoutName(this, id, revision);
  // The same id at the same revision is already loaded, so the file is not read again.
  if (id == layoutId_ && revision == revision_) return;
  ClearLayout();
  if (!name.empty()) LoadLayoutFile(name);
  // A file that is missing, damaged or made for another id leaves a different id here. The sheet
  // then falls back to the plain state, and the next call tries the file again because the ids
  // still differ.
  if (layoutId_ != id) ClearLayout();
}

void TLayoutCtrl::LoadLayoutFile(const std::filesystem::path& fileName) {
  std::error_code ec;
  if (!std::filesystem::exists(fileName, ec)) return;
  try {
    vela::TFileStream f(fileName, vela::TFileStream::Mode::Read);
    // ReadLayout handles errors in the records itself and returns false; a file that cannot be
    // opened goes to the handler below.
    if (!ReadLayout(f)) qCWarning(lcFoundation) << "damaged layout file" << vela::LogText(fileName.string());
  } catch (const std::exception&) {
    vela::LogCaught(lcFoundation(), "cannot read layout file " + fileName.string());
    ClearLayout();
  }
}

bool TLayoutCtrl::ReadRecord(TStream& s, const TRecordHeader& h, TLayoutMemoryList& memory) {
  // Memory items and layout cells keyed by (grid column, held row); added when missing.
  auto memoryAt = [&](int col, int row) -> TLayoutMemoryItem& {
    int i = memory.FindPos(col, row);
    if (i < 0) i = memory.Add(std::make_unique<TLayoutMemoryItem>(TLayoutMemoryItem{-1, 0, -1, 0, MakeRect(col, row, col, row)}));
    return *memory.GetItem(i);
  };
  auto cellAt = [&](int col, int row) -> TGridLayoutItem& {
    int i = cells_.FindPos(col, row);
    if (i < 0) i = cells_.Add(std::make_unique<TGridLayoutItem>(TGridLayoutItem{-1, 0, 255, 0, MakeRect(col, row, col, row)}));
    return *cells_.GetItem(i);
  };
  // The bound is the width known so far, so the used-width record has to come before the cells it
  // limits. A used width of 5 sets the column count to 7 and lets grid columns 3 to 6 pass.
  auto inLayoutCols = [&](int col) { return col >= kFirstDataCol && col < colCount_; };
  auto inDataCols = [](int col) { return col >= kFirstDataCol && col <= kLastDataCol; };

  switch (h.Tag) {
    case ltLayoutId:
      ExpectRecordLength(h, 4);
      layoutId_ = s.ReadI32();
      return true;
    case ltRevision:
      ExpectRecordLength(h, 6);
      revision_ = s.ReadI32();
      revisionFlags_ = s.ReadU16();
      return true;
    case ltHeaderRows:
    case ltDetailRows:
    case ltFooterRows: {
      ExpectRecordLength(h, 2);
      // Band counts beyond what a band holds would make callers walk rows that do not exist.
      const int v = s.ReadI16();
      // An impossible count is dropped and the earlier value stays; the record still counts as
      // handled because its bytes have been read.
      if (v < 0 || v > kBandRows) return true;
      if (h.Tag == ltHeaderRows) headerRows_ = v;
      else if (h.Tag == ltDetailRows) rowsPerRecord_ = std::max(v, 1);
      else footerRows_ = v;
      return true;
    }
    case ltUsedWidth: {
      ExpectRecordLength(h, 2);
      const int v = s.ReadI16();
      if (v >= 0 && v <= kLayoutColCount) colCount_ = v + 2;
      return true;
    }
    case ltColWidth: {
      ExpectRecordLength(h, 6);
      const int col = ShiftCol(s.ReadU16());
      const std::int32_t w = s.ReadI32();
      // Layout column 0 maps to grid column 2 and is turned away here.
      if (inLayoutCols(col)) colWidths_.SetExtent(col, ClampExtent(w));
      return true;
    }
    case ltRowHeight: {
      ExpectRecordLength(h, 6);
      const int row = s.ReadU16();
      const std::int32_t v = s.ReadI32();
      // Stored row 11 is held at 10, which is band row 0.
      if (row > 0 && row < kLayoutRowCount) rowHeights_.SetExtent(row - 1, ClampExtent(v));
      return true;
    }
    case ltCellStyle:
    case ltDetailColumn:
    case ltCellOptions:
    case ltBaseStyle:
    case ltVisibleStyle:
    case ltVisibleDetailColumn:
    case ltVisibleOptions: {
      // The three style records carry a 32-bit value and the other four a 16-bit one, hence 8 or 6
      // bytes with the row and column.
      const bool wide = h.Tag == ltCellStyle || h.Tag == ltBaseStyle || h.Tag == ltVisibleStyle;
      ExpectRecordLength(h, wide ? 8 : 6);
      const int row = s.ReadU16();
      const int col = ShiftCol(s.ReadU16());
      const std::int32_t value = wide ? s.ReadI32() : static_cast<std::int32_t>(s.ReadI16());
      // Header and footer cells are left out, but only after all their fields are read, so that
      // the stream stands at the next record.
      if (!InDetailBand(row)) return true;
      const int held = row - 1;
      switch (h.Tag) {
        case ltCellStyle:
          if (inDataCols(col)) memoryAt(col, held).Style = value;
          break;
        case ltDetailColumn:
          // The file counts fields from 0, while columns are kept as grid columns: field 0 becomes
          // 3.
          if (value >= 0 && inDataCols(col)) memoryAt(col, held).Column = value + kFirstDataCol;
          break;
        case ltCellOptions:
          // Options and base styles never create an item. They take effect only when a style or
          // column record for the same cell came earlier in the stream.
          if (int i = memory.FindPos(col, held); i >= 0 && inDataCols(col))
            memory.GetItem(i)->Options = static_cast<std::uint8_t>(value & 0xFF);
          break;
        case ltBaseStyle:
          if (int i = memory.FindPos(col, held); i >= 0 && value >= 0 && inLayoutCols(col))
            memory.GetItem(i)->BaseStyle = value;
          break;
        case ltVisibleStyle:
          if (inLayoutCols(col)) cellAt(col, held).Style = value;
          break;
        case ltVisibleDetailColumn:
          if (value >= 0 && inLayoutCols(col)) cellAt(col, held).Column = value + kFirstDataCol;
          break;
        case ltVisibleOptions:
          // Likewise, options for a visible cell count only once that cell exists.
          if (int i = cells_.FindPos(col, held); i >= 0 && inLayoutCols(col))
            cells_.GetItem(i)->Options = static_cast<std::uint8_t>(value & 0xFF);
          break;
      }
      return true;
    }
    case ltVisibleMerge: {
      ExpectRecordLength(h, 8);
      const int left = ShiftCol(s.ReadU16());
      const int top = s.ReadU16();
      const int right = ShiftCol(s.ReadU16());
      const int bottom = s.ReadU16();
      // The whole merge must lie in the layout's columns and in the detail band, else it is
      // ignored. Stored rows 11 to 12 become held rows 10 to 11.
      if (top > 0 && left >= kFirstDataCol && right < colCount_ && InDetailBand(top) && InDetailBand(bottom))
        cellAt(left, top - 1).Rect = MakeRect(left, top - 1, right, bottom - 1);
      return true;
    }
    case ltInputOrder: {
      ExpectRecordLength(h, 4);
      const int dc = s.ReadI16();
      const int order = s.ReadI16();
      // The cell is found through its column, so an order record must follow the record that
      // assigns the column. The low byte of the order is kept.
      if (dc >= 0 && order >= 0)
        if (int i = cells_.FindColumn(dc + kFirstDataCol); i >= 0)
          cells_.GetItem(i)->Order = static_cast<std::uint8_t>(order & 0xFF);
      return true;
    }
    case ltMargins:
      ExpectRecordLength(h, 8);
      for (auto& v : margins_) v = s.ReadI16();
      return true;
    case ltPrintArea:
      ExpectRecordLength(h, 8);
      printArea_.Left = s.ReadI16();
      printArea_.Top = s.ReadI16();
      printArea_.Right = s.ReadI16();
      printArea_.Bottom = s.ReadI16();
      return true;
    case ltPaper:
      ExpectRecordLength(h, 5);
      paperSize_ = s.ReadI32();
      paperOrientation_ = s.ReadU8();
      return true;
    default:
      // Tells the framed reader that the tag is not used here; the plain merges and cell texts
      // that the remapper copies are among these.
      return false;
  }
}

void TLayoutCtrl::FinishReading(TLayoutMemoryList& memory) {
  for (int i = 0; i < memory.GetCount(); ++i) {
    const TLayoutMemoryItem* m = memory.GetItem(i);
    // Items without a column, or with one beyond the sheet's own columns, get no placement.
    if (!m || m->Column <= 0 || m->Column >= plainColCount_) continue;
    // The index -1 stands until the loop below finds a visible cell for the column.
    placements_.PutItem(m->Column, std::make_unique<TGridRealItem>(TGridRealItem{-1, m->Style, m->BaseStyle, m->Options}));
  }

  // A damaged file may place cells in band rows the record does not have, or beyond the
  // layout's columns; such cells would reach into the next record.
  const int lastHeld = kBandBase + rowsPerRecord_ - 1;
  TGridLayoutList kept;
  for (int i = 0; i < cells_.GetCount(); ++i) {
    TGridLayoutItem* c = cells_.GetItem(i);
    // With 3 rows to a record the last held row is 12: a cell starting at 13 is dropped, and one
    // covering 11 to 14 is cut to 11 to 12.
    if (!c || c->Rect.Top < kBandBase || c->Rect.Top > lastHeld || c->Rect.Left >= colCount_) continue;
    c->Rect.Bottom = std::min(c->Rect.Bottom, lastHeld);
    c->Rect.Right = std::min(c->Rect.Right, colCount_ - 1);
    kept.Add(std::make_unique<TGridLayoutItem>(*c));
  }
  cells_ = std::move(kept);

  // Linking has to wait until the trimmed list is in place, because dropping cells shifts the
  // indexes. If two cells show one column, the later one is linked.
  for (int i = 0; i < cells_.GetCount(); ++i) {
    const TGridLayoutItem* c = cells_.GetItem(i);
    if (c->Column <= 0) continue;
    if (TGridRealItem* p = placements_.GetItem(c->Column)) p->LayoutIndex = i;
  }

  if (rowsPerRecord_ > 0) {
    int height = 0;
    for (int b = 0; b < rowsPerRecord_; ++b) {
      const int v = StoredHeight(b + kBandBase);
      // Rows of height 0 add nothing and do not count as the last band row. Heights 20, 18 and 0
      // give a record height of 38 and last band row 1.
      if (v > 0) {
        // Capped at each step, before the sum is narrowed to 16 bits below.
        height = std::min(height + v, kMaxExtent);
        lastBandRow_ = b;
      }
    }
    recordHeight_ = static_cast<std::int16_t>(height);
  }
}

bool TLayoutCtrl::ReadLayout(TStream& stream) {
  ClearLayout();
  TLayoutMemoryList memory;
  bool ok = true;
  try {
    ReadFramedRecords(stream, [&](TStream& s, const TRecordHeader& h) { return ReadRecord(s, h, memory); });
  } catch (const std::exception&) {
    vela::LogCaught(lcFoundation(), "layout not read");
    memory.Clear();
    ClearLayout();
    ok = false;
  }
  // Also runs after a failed read: with both lists empty it only works out the height of a record
  // of one default row.
  FinishReading(memory);
  return ok;
}

int TLayoutCtrl::RecordOfRow(int row, int* bandRow) const {
  int record = 0, band = 0;
  SplitRow(row, record, band);
  if (bandRow) *bandRow = band;
  return record;
}

// With 3 rows to a record, grid row 7 is record 2, band row 1. Without a band of several rows the
// grid row is the record itself.
void TLayoutCtrl::SplitRow(int row, int& record, int& bandRow) const {
  if (rowsPerRecord_ < 2) {
    record = row;
    bandRow = 0;
  } else {
    record = row / rowsPerRecord_;
    bandRow = row % rowsPerRecord_;
  }
}

// With 3 rows to a record, record 2 starts at row 6 and, with `last`, ends at row 8.
int TLayoutCtrl::RecordToRow(int record, bool last) const {
  if (rowsPerRecord_ < 2) return record;
  return record * rowsPerRecord_ + (last ? rowsPerRecord_ - 1 : 0);
}

int TLayoutCtrl::RecordBandToRow(int record, int bandRow) const {
  if (rowsPerRecord_ <= 1) return record;
  // A band row outside the record falls back to its first row, so the result never lands in a
  // neighbouring record.
  const int band = bandRow >= 1 && bandRow <= rowsPerRecord_ - 1 ? bandRow : 0;
  return record * rowsPerRecord_ + band;
}

int TLayoutCtrl::BandRowOf(int row) const { return rowsPerRecord_ < 2 ? 0 : row % rowsPerRecord_; }

const TGridRealItem* TLayoutCtrl::Placement(int column) const {
  if (column < 1 || column >= plainColCount_) return nullptr;
  return placements_.GetItem(column);
}

const TGridLayoutItem* TLayoutCtrl::PlacedCell(int column) const {
  const TGridRealItem* p = Placement(column);
  if (!p) return nullptr;
  const TGridLayoutItem* c = cells_.GetItem(p->LayoutIndex);
  // A column that has settings but no visible cell gives null. The column is compared as well, so
  // the cell returned is one that shows this very column.
  return c && c->Column == column ? c : nullptr;
}

// Gives -1 on all sides for a column the layout does not show. With 3 rows to a record, a cell
// held at row 11 lies in record 4 at grid row 12 + 11 - 10 = 13.
TRect TLayoutCtrl::GetFieldCellRect(int column, int record) const {
  const TGridLayoutItem* c = PlacedCell(column);
  if (!c) return TRect{-1, -1, -1, -1};
  const int first = RecordToRow(record, false);
  return MakeRect(c->Rect.Left, first + c->Rect.Top - kBandBase, c->Rect.Right, first + c->Rect.Bottom - kBandBase);
}

TLayoutCellInfo TLayoutCtrl::FindLayoutCell(int col, int row) const {
  TLayoutCellInfo info;
  SplitRow(row, info.Record, info.BandRow);
  // Where no layout cell covers the position, the answer is that single grid cell.
  info.Rect = MakeRect(col, row, col, row);
  for (int i = 0; i < cells_.GetCount(); ++i) {
    const TGridLayoutItem* c = cells_.GetItem(i);
    // Cells are tested in list order, and the first that covers the position wins.
    if (!CellInRect(col, info.BandRow + kBandBase, c->Rect)) continue;
    const int first = RecordToRow(info.Record, false);
    info.Column = c->Column;
    info.Rect = MakeRect(c->Rect.Left, first + c->Rect.Top - kBandBase, c->Rect.Right, first + c->Rect.Bottom - kBandBase);
    break;
  }
  // A column the sheet does not have is reported as -1, while the rectangle of its layout cell is
  // kept.
  if (info.Column >= plainColCount_) info.Column = -1;
  return info;
}

TRect TLayoutCtrl::GetLayoutCellRect(int col, int row) const { return FindLayoutCell(col, row).Rect; }

void TLayoutCtrl::GetLayoutCellField(int col, int row, int& column, int& record) const {
  const TLayoutCellInfo info = FindLayoutCell(col, row);
  column = info.Column;
  record = info.Record;
}

std::int32_t TLayoutCtrl::GetFieldAttrib(int column) const {
  const TGridRealItem* p = Placement(column);
  return p ? p->Style : 0;
}

std::int32_t TLayoutCtrl::GetFieldBaseAttrib(int column) const {
  const TGridRealItem* p = Placement(column);
  // The fallback is -1 and not 0, because 0 is itself a valid style index.
  return p ? p->BaseStyle : -1;
}

std::uint8_t TLayoutCtrl::GetFieldOptions(int column) const {
  const TGridRealItem* p = Placement(column);
  return p ? p->Options : 0;
}

// A position that no cell covers gets style 0, the default format.
std::int32_t TLayoutCtrl::GetLayoutCellStyle(int col, int row) const {
  const int held = BandRowOf(row) + kBandBase;
  for (int i = 0; i < cells_.GetCount(); ++i)
    if (const TGridLayoutItem* c = cells_.GetItem(i); CellInRect(col, held, c->Rect)) return c->Style;
  return 0;
}

// Looks for the smallest order above the current one in the same record, else for the smallest
// order below it in the next record. With orders 1, 2 and 5, the cell after 2 is 5, and the one
// after 5 is 1 a record further down. Gives (-1, -1) when the column is not shown, takes no part
// in the input order, or has no other cell to go to.
TPoint TLayoutCtrl::GetNextInputCell(int column, int record) const {
  const TGridLayoutItem* current = PlacedCell(column);
  // Read as a signed byte, orders 128 to 255 are negative and mark a cell that input passes over.
  if (!current || static_cast<std::int8_t>(current->Order) < 0) return MakePoint(-1, -1);
  const int order = current->Order;
  const TGridLayoutItem* next = nullptr;
  const TGridLayoutItem* wrap = nullptr;
  // Starting from the column count means that an order equal to it or higher is never taken as the
  // next one.
  int nextOrder = plainColCount_;
  int wrapOrder = order;
  for (int i = 0; i < cells_.GetCount(); ++i) {
    const TGridLayoutItem* c = cells_.GetItem(i);
    if (c->Column < 0 || static_cast<std::int8_t>(c->Order) < 0) continue;
    if (c->Order > order && c->Order < nextOrder) {
      nextOrder = c->Order;
      next = c;
    }
    if (c->Order < wrapOrder) {
      wrapOrder = c->Order;
      wrap = c;
    }
  }
  const int first = RecordToRow(record, false);
  TPoint result = MakePoint(-1, -1);
  if (next) result = MakePoint(next->Rect.Left, first + next->Rect.Top - kBandBase);
  // x is still -1 when nothing follows in this record; adding the rows of one record then moves
  // the target into the next.
  if (result.x < 1 && wrap && wrap->Rect.Left > 0)
    result = MakePoint(wrap->Rect.Left, first + rowsPerRecord_ + wrap->Rect.Top - kBandBase);
  return result;
}

std::string ColumnLetter(int col) {
  // Grid columns before the first data column have no letters.
  if (col < kFirstDataCol) return {};
  return ColumnIndexLetters(col - kFirstDataCol);
}

std::string TLayoutCtrl::GetColFieldLetters(int col) const {
  static const std::string kDot = "\xA5";  // half-width middle dot in Shift-JIS
  std::string out;
  for (int i = 0; i < cells_.GetCount(); ++i) {
    const TGridLayoutItem* c = cells_.GetItem(i);
    // Only cells whose left edge is at this column are named, in list order; a merged cell
    // reaching in from the left is not.
    if (c->Column < 0 || c->Rect.Left != col) continue;
    if (!out.empty()) out += kDot;
    out += ColumnLetter(c->Column);
  }
  return out;
}

// A missing entry means the default width, whereas a stored 0 is returned as 0.
int TLayoutCtrl::GetColExtent(int col) const {
  const TExtentsItem* w = colWidths_.GetItem(col);
  return w ? w->Value : kDefaultLayoutColWidth;
}

// Takes the held row, so callers add the base of their band first.
int TLayoutCtrl::StoredHeight(int index) const {
  const TExtentsItem* h = rowHeights_.GetItem(index);
  return h ? h->Value : kDefaultLayoutRowHeight;
}

int TLayoutCtrl::GetHeaderRowExtent(int row) const {
  return row >= 0 && row < headerRows_ ? StoredHeight(row) : kDefaultLayoutRowHeight;
}

int TLayoutCtrl::GetBandRowExtent(int bandRow) const {
  // The range check keeps a row past the end of the band from picking up a height held for another
  // one.
  return bandRow >= 0 && bandRow < rowsPerRecord_ ? StoredHeight(bandRow + kBandBase) : kDefaultLayoutRowHeight;
}

int TLayoutCtrl::GetFooterRowExtent(int row) const {
  return row >= 0 && row < footerRows_ ? StoredHeight(row + kFooterBase) : kDefaultLayoutRowHeight;
}

// ---------------------------------------------------------------------------------------------
// Column remap

namespace {

constexpr char kTitlePrefix[] = "=TITLE(!";
// Has to equal the number of characters in the prefix, without its closing null.
constexpr std::size_t kTitlePrefixLen = 8;

bool StartsWithTitleCall(const std::string& text) {
  // Requires at least one character after the prefix, which TitleCallColumn reads without a test
  // of its own.
  if (text.size() <= kTitlePrefixLen) return false;
  for (std::size_t i = 0; i < kTitlePrefixLen; ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kTitlePrefix[i]) return false;
  }
  return true;
}

// Positions run from 1 to 26; 0 means the character is not a capital letter, such as the digit
// after the column name.
int UpperLetterPos(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 1 : 0; }

// Detail column named by the letters after "=TITLE(!".
int TitleCallColumn(const std::string& text) {
  // The letters are read in base 26: "B0" gives 2 and so column 1, while "AB0" gives 1 * 26 + 2 =
  // 28 and so column 27.
  const int first = UpperLetterPos(text[kTitlePrefixLen]);
  int n = first > 0 ? first : -1;
  if (text.size() > kTitlePrefixLen + 1)
    if (const int second = UpperLetterPos(text[kTitlePrefixLen + 1]); second > 0) n = n * 26 + second;
  return n - 1;
}

// Copies a layout record by record in the order of the source. Numbers are replaced by numbers of
// the same size, so those records keep their headers; records with text may change length and are
// written anew. An object serves one run, since the changed mark is never reset, and the streams
// and the log must outlive it.
class TRemapper {
 public:
  TRemapper(TStream& src, TStream& dst, const TStrokeList& log) : src_(src), dst_(dst), log_(log) {}

  bool Run() {
    const TRecordHeader first = ReadRecordHeader(src_);
    // Only the header is copied and the next one is read straight after it, so the opening record
    // must have no payload.
    WriteRecordHeader(dst_, first.Tag, first.Length);
    for (;;) {
      const TRecordHeader h = ReadRecordHeader(src_);
      if (h.Tag == kTagEnd) {
        WriteRecordHeader(dst_, h.Tag, h.Length);
        // The end record is the only regular way out of the loop.
        return changed_;
      }
      CopyRecord(h);
    }
  }

 private:
  int Map(int d) {
    const auto [found, pos] = log_.FindSrcIndex(d);
    const TStrokeItem* item = found ? log_.GetItem(pos) : nullptr;
    // A column the log does not mention keeps its number.
    const int m = item ? item->DesIndex : d;
    // Set only when a number really differs, so a log that maps columns to themselves leaves the
    // file unreplaced.
    if (m != d) changed_ = true;
    return m;
  }
  void Begin(const TRecordHeader& h, std::size_t length) {
    // The length is checked before the header goes out, because the copy calls that follow move a
    // fixed number of bytes.
    ExpectRecordLength(h, length);
    WriteRecordHeader(dst_, h.Tag, h.Length);
  }
  void Copy16() { dst_.WriteU16(src_.ReadU16()); }
  void Copy32() { dst_.WriteU32(src_.ReadU32()); }
  // Read as signed, so a stored -1 is looked up as -1 and not as 65535.
  void Mapped16() { dst_.WriteI16(static_cast<std::int16_t>(Map(src_.ReadI16()))); }

  void CopyRecord(const TRecordHeader& h) {
    switch (h.Tag) {
      case ltColWidth:
      case ltRowHeight:
        Begin(h, 6); Copy16(); Copy32();
        return;
      case ltCellStyle:
      case ltVisibleStyle:
        Begin(h, 8); Copy16(); Copy16(); Copy32();
        return;
      case ltDetailColumn:
      case ltVisibleDetailColumn:
        // Row and column give the cell's place in the layout and stay; only the third value names
        // a detail column.
        Begin(h, 6); Copy16(); Copy16(); Mapped16();
        return;
      case ltCellOptions:
      case ltVisibleOptions:
        Begin(h, 6); Copy16(); Copy16(); Copy16();
        return;
      case ltMerge:
      case ltVisibleMerge:
      case ltMargins:
      case ltPrintArea:
        Begin(h, 8); Copy16(); Copy16(); Copy16(); Copy16();
        return;
      case ltPaper:
        Begin(h, 5); Copy32(); dst_.WriteU8(src_.ReadU8());
        return;
      case ltLayoutId:
        Begin(h, 4); Copy32();
        return;
      case ltRevision:
        Begin(h, 6); Copy32(); Copy16();
        return;
      case ltHeaderRows:
      case ltDetailRows:
      case ltFooterRows:
      case ltUsedWidth:
        Begin(h, 2); Copy16();
        return;
      case ltPageTotal:
      case ltSheetTotal:
      case ltInputOrder:
        // The column comes first and is renumbered; the second value goes over unchanged.
        Begin(h, 4); Mapped16(); Copy16();
        return;
      case ltUpperColumn:
        // Both values are column numbers here.
        Begin(h, 4); Mapped16(); Mapped16();
        return;
      case ltPageTotalTitle:
      case ltSheetTotalTitle:
      case ltRestatedTotalTitle:
        CopyTitle(h);
        return;
      case ltCellText:
        CopyCellText(h);
        return;
      default:
        // Base styles (840) and whatever else the copy does not know are dropped.
        src_.SeekForward(h.Length);
        return;
    }
  }

  // Reads the str16 ending a record; nullopt (bytes skipped) for an empty or over-long text.
  std::optional<std::string> ReadText(const TRecordHeader& h, std::size_t before) {
    // `before` is the number of payload bytes the caller has already read, which the text's share
    // of the record depends on.
    auto text = ReadLayoutText(src_, h, before);
    if (text && text->empty()) return std::nullopt;
    return text;
  }

  void CopyTitle(const TRecordHeader& h) {
    const auto text = ReadText(h, 0);
    // Nothing has been written for this record yet, so returning here drops it as a whole.
    if (!text) return;
    WriteRecord(dst_, h.Tag, [&](TStream& p) { p.WriteStr16(*text); });
  }

  void CopyCellText(const TRecordHeader& h) {
    // These fields are held back until the text has proved usable, since a header already written
    // could not be taken back.
    const std::uint16_t row = src_.ReadU16();
    const std::uint16_t col = src_.ReadU16();
    const std::uint8_t kind = src_.ReadU8();
    // Row, column and kind make up the 5 bytes already read.
    auto text = ReadText(h, 5);
    if (!text) return;
    // The call is rebuilt as the capital prefix, the letters of the new column and "0)". The
    // letters can grow in number, as from Z to AA, so the record gets a new length.
    if (StartsWithTitleCall(*text))
      *text = std::string(kTitlePrefix) + DetailColumnLetters(Map(TitleCallColumn(*text))) + "0)";
    WriteRecord(dst_, h.Tag, [&](TStream& p) {
      p.WriteU16(row);
      p.WriteU16(col);
      p.WriteU8(kind);
      p.WriteStr16(*text);
    });
  }

  TStream& src_;
  TStream& dst_;
  const TStrokeList& log_;
  bool changed_ = false;
};

}  // namespace

bool RemapLayoutStream(TStream& source, TStream& target, const TStrokeList& log) {
  return TRemapper(source, target, log).Run();
}

// Writes the renumbered copy to the temporary file first and touches the layout itself only when
// the copy is complete and differs in a column number.
TRemapResult RemapLayoutFile(const std::filesystem::path& fileName, const std::filesystem::path& tempName,
                             const TStrokeList& log, std::string* errorText) {
  // Stays Failed unless one of the successful ends below is reached.
  TRemapResult result = TRemapResult::Failed;
  try {
    bool changed = false;
    {
      // The inner block closes both files before the copy is read back and the original is
      // replaced; Windows can refuse to replace a file that is still open.
      vela::TFileStream src(fileName, vela::TFileStream::Mode::Read);
      vela::TFileStream dst(tempName, vela::TFileStream::Mode::Create);
      changed = RemapLayoutStream(src, dst, log);
      dst.Flush();
    }
    if (!changed) {
      result = TRemapResult::Unchanged;
    } else if (auto copy = vela::ReadWholeFile(tempName); !copy) {
      if (errorText) *errorText = "cannot read " + tempName.string();
    } else if (vela::AtomicReplace(fileName, *copy, errorText)) {
      result = TRemapResult::Changed;
    }
  } catch (const std::exception& e) {
    if (errorText) *errorText = e.what();
  }
  // Reached after success and failure alike. With the error code, a temporary file that cannot be
  // removed does not throw or alter the result.
  std::error_code ec;
  std::filesystem::remove(tempName, ec);
  return result;
}
