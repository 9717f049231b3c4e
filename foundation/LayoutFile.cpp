// Layout files read and written, and their plain model.
#include "foundation/LayoutFile.h"

#include "foundation/SheetCtrl.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

// Letters come from base-26 division by hand: 0 gives A, 25 gives Z, 26 gives AA (26 / 26 - 1 = 0,
// 26 % 26 = 0). There are two letters at most, which reach ZZ at index 701. A negative index gives
// an empty string.
std::string ColumnIndexLetters(int index) {
  if (index < 0) return {};
  if (index < 26) return std::string(1, static_cast<char>('A' + index));
  std::string s;
  s += static_cast<char>('A' + index / 26 - 1);
  s += static_cast<char>('A' + index % 26);
  return s;
}

// An index outside 0 to kMaxDetailColumn yields the marker ZZ instead of the empty string
// ColumnIndexLetters gives for negatives.
std::string DetailColumnLetters(int index) {
  if (index < 0 || index > kMaxDetailColumn) return "ZZ";
  return ColumnIndexLetters(index);
}

// The returned callbacks keep the address of `ctrl`, so the control must outlive every copy of
// them. Both limit themselves to fields below kDataFieldCount: the lookup folds anything else into
// -1, the title callback into nullopt.
TLayoutFields LayoutFieldsOf(const TSheetCtrl& ctrl) {
  const TSheetCtrl* c = &ctrl;
  TLayoutFields f;
  f.FindByTitle = [c](const std::string& itemName) {
    const int field = c->FindFieldByTitle(itemName);
    return field >= 0 && field < kDataFieldCount ? field : -1;
  };
  f.TitleOf = [c](int field) -> std::optional<std::string> {
    if (field < 0 || field >= kDataFieldCount || !c->IsFieldDefined(field)) return std::nullopt;
    return c->GetFieldTitle(field);
  };
  return f;
}

// The exception ends the whole read: ReadLayoutStream catches it and leaves the layout cleared, so
// one record of the wrong length discards everything read before it.
void ExpectRecordLength(const TRecordHeader& h, std::size_t length) {
  if (h.Length != length) throw EReadError("layout record " + std::to_string(h.Tag) + " has a wrong length");
}

// ---------------------------------------------------------------------------------------------
// The model

void TLayoutContents::Clear() { *this = TLayoutContents(); }

// Returns false and leaves the count alone when the value is out of range or equal to the present
// one. `least` raises what is stored: a detail count of 0 becomes 1, while header and footer bands
// may be empty.
static bool SetBandCount(int& count, int value, int least) {
  if (value < 0 || value > kBandRows || value == count) return false;
  count = std::max(value, least);
  return true;
}

bool TLayoutContents::SetHeaderCount(int count) { return SetBandCount(HeaderCount, count, 0); }
bool TLayoutContents::SetDetailCount(int count) { return SetBandCount(DetailCount, count, 1); }
bool TLayoutContents::SetFooterCount(int count) { return SetBandCount(FooterCount, count, 0); }

int TLayoutContents::BandCount(int band) const {
  switch (band) {
    case 0: return HeaderCount;
    case 1: return DetailCount;
    case 2: return FooterCount;
    default: return 0;
  }
}

// The last digit of a row number is its place within its band, so with DetailCount 3 rows 11 to 13
// are in use and row 14 is not. Rows at or past kLayoutRowCount count as in use, so callers that
// need a real layout row must check the upper bound themselves, as RowShown does.
bool TLayoutContents::RowInUse(int row) const {
  if (row <= 0 || IsSeparatorRow(row)) return false;
  if (row >= kLayoutRowCount) return true;
  return row % 10 <= BandCount(LayoutBandOf(row));
}

const TLayoutCell* TLayoutContents::FindCell(int row, int col) const {
  auto it = Cells.find({row, col});
  return it == Cells.end() ? nullptr : &it->second;
}

TLayoutCell* TLayoutContents::FindCell(int row, int col) {
  auto it = Cells.find({row, col});
  return it == Cells.end() ? nullptr : &it->second;
}

// Adds a default cell when the position is empty, unlike FindCell, so it belongs only where a cell
// is really to be stored.
TLayoutCell& TLayoutContents::CellAt(int row, int col) { return Cells[{row, col}]; }

TLayoutBaseCell* TLayoutContents::FindBaseCell(int row, int col) {
  for (auto& b : BaseCells)
    if (b.Row == row && b.Col == col) return &b;
  return nullptr;
}

const TLayoutBaseCell* TLayoutContents::FindBaseCell(int row, int col) const {
  return const_cast<TLayoutContents*>(this)->FindBaseCell(row, col);
}

int TLayoutContents::ColWidth(int col) const {
  auto it = ColWidths.find(col);
  return it == ColWidths.end() ? kDefaultLayoutColWidth : it->second;
}

int TLayoutContents::RowHeight(int row) const {
  // Separators are answered first because RowInUse is false for them and would otherwise give them
  // height 0. Rows beyond their band's count get 0 even if a height is stored, which makes
  // VisiblePart treat them as hidden.
  if (row > 0 && row < kLayoutRowCount && IsSeparatorRow(row)) return kSeparatorRowHeight;
  if (!RowInUse(row)) return 0;
  auto it = RowHeights.find(row);
  return it == RowHeights.end() ? kDefaultLayoutRowHeight : it->second;
}

// Starts from the merge whose top left corner is this cell, or from the cell alone, and trims
// hidden columns and rows off the edges. A merge over columns 2 to 5 with columns 2 and 5 at width
// 0 gives 3 to 4. A hidden column in the middle stays inside the rectangle. Nullopt means no
// column or no row of it is visible.
std::optional<TRect> TLayoutContents::VisiblePart(int row, int col) const {
  TRect r = MakeRect(col, row, col, row);
  for (const TRect& m : Merges) {
    if (m.Left == col && m.Top == row) {
      r = m;
      r.Right = std::min(r.Right, kLayoutColCount - 1);
      r.Bottom = std::min(r.Bottom, kLayoutRowCount - 1);
      break;
    }
  }
  TRect v{-1, -1, -1, -1};
  for (int c = r.Left; c <= r.Right; ++c) {
    if (ColWidth(c) <= 0) continue;
    // The first visible column fixes Left, and each later one moves Right; -1 marks that none has
    // been found yet. The row loop works the same way.
    if (v.Left < 0) v.Left = c;
    v.Right = c;
  }
  for (int w = r.Top; w <= r.Bottom; ++w) {
    if (RowHeight(w) <= 0) continue;
    if (v.Top < 0) v.Top = w;
    v.Bottom = w;
  }
  if (v.Left < 0 || v.Top < 0) return std::nullopt;
  return v;
}

int TLayoutContents::UsedWidth() const {
  int right = -1;
  for (const auto& entry : Cells) {
    const int row = entry.first.first;
    const int col = entry.first.second;
    const TLayoutCell& cell = entry.second;
    if (row < kDetailFirstRow || row > 10 + DetailCount || col < 1) continue;
    if (cell.DisplayText.empty()) continue;
    if (auto v = VisiblePart(row, col)) right = std::max(right, v->Right);
  }
  // The result is a column count that includes column 0: a rightmost visible column of 5 gives 6.
  // Merged cells count up to their last visible column, and cells without display text do not
  // count.
  return right < 0 ? 0 : right + 1;
}

// The first entry wins when a column occurs more than once, which the reader allows because it
// appends without looking for duplicates.
const TLayoutMapEntry* FindLayoutMap(const std::vector<TLayoutMapEntry>& map, int detailCol) {
  for (const auto& e : map)
    if (e.DetailCol == detailCol) return &e;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// Negative values wrap in the cast and come back intact when read as signed: -1 is stored as 65535
// and ReadI16 returns -1. Margins and the print area are read that way.
void Put16x4(TStream& s, std::uint16_t tag, int a, int b, int c, int d) {
  WriteRecordHeader(s, tag, 8);
  s.WriteU16(static_cast<std::uint16_t>(a));
  s.WriteU16(static_cast<std::uint16_t>(b));
  s.WriteU16(static_cast<std::uint16_t>(c));
  s.WriteU16(static_cast<std::uint16_t>(d));
}

void PutPos32(TStream& s, std::uint16_t tag, int row, int col, std::int32_t value) {
  WriteRecordHeader(s, tag, 8);
  s.WriteU16(static_cast<std::uint16_t>(row));
  s.WriteU16(static_cast<std::uint16_t>(col));
  s.WriteI32(value);
}

void PutPos16(TStream& s, std::uint16_t tag, int row, int col, int value) {
  WriteRecordHeader(s, tag, 6);
  s.WriteU16(static_cast<std::uint16_t>(row));
  s.WriteU16(static_cast<std::uint16_t>(col));
  s.WriteU16(static_cast<std::uint16_t>(value));
}

void PutI16(TStream& s, std::uint16_t tag, int value) {
  WriteRecordHeader(s, tag, 2);
  s.WriteI16(static_cast<std::int16_t>(value));
}

void PutTitle(TStream& s, std::uint16_t tag, const std::string& title) {
  // No record is written for an empty title; on reading, the title then keeps its value from
  // Clear.
  if (title.empty()) return;
  WriteRecord(s, tag, [&](TStream& p) { p.WriteStr16(title); });
}

// Detail column of a detail cell's text "[" item name "]", -1 when it names no defined item.
int DetailColumnOfText(const std::string& text, const TLayoutFields* fields) {
  // The brackets are removed by position: "[Qty]" has 5 characters, so substr(1, 3) leaves "Qty".
  // Text of two characters or fewer has no room for a name.
  if (!fields || !fields->FindByTitle || text.size() <= 2) return -1;
  return fields->FindByTitle(text.substr(1, text.size() - 2));
}

bool RowShown(const TLayoutContents& l, int row) {
  return row >= 1 && row < kLayoutRowCount && l.RowInUse(row);
}

}  // namespace

// Writing also updates the model: the revision, its flags, the file marks of each written cell and
// MarksKnown. Modified is left for SaveLayoutFile to clear. Without `fields` no detail columns can
// be resolved, so the detail column, input order and upper column records are missing and both
// total columns are written as -1.
void WriteLayoutStream(TStream& s, TLayoutContents& l, const TLayoutFields* fields) {
  WriteFrameBegin(s);
  WriteRecordHeader(s, ltLayoutId, 4);
  s.WriteI32(l.LayoutId);

  // An unmodified layout is written as its revision was: the flags and option marks stay for
  // the level sheets that have not yet taken that revision.
  const bool asFiled = !l.Modified && l.FileState.MarksKnown;
  std::uint16_t flags = asFiled ? l.RevisionFlags : 0;
  if (l.Modified) {
    // The revision restarts at 1 after the largest value, since incrementing that would overflow a
    // signed integer. Bit 1 marks any modification, 2 changed column widths and 4 a changed detail
    // band, so both changes together give 7.
    l.Revision = l.Revision == std::numeric_limits<std::int32_t>::max() ? 1 : l.Revision + 1;
    flags = 1;
    if (l.ColWidthsChanged) flags |= 2;
    if (l.DetailBandChanged) flags |= 4;
  }
  l.RevisionFlags = flags;
  // The revision has to precede the cell records, because the reader compares it with the
  // catalogue revision while it handles styles, base styles and options. ReadLayoutCatalogueInfo
  // also expects it directly after the layout id.
  WriteRecordHeader(s, ltRevision, 6);
  s.WriteI32(l.Revision);
  s.WriteU16(flags);

  PutI16(s, ltUsedWidth, l.UsedWidth());
  PutI16(s, ltHeaderRows, l.HeaderCount);
  PutI16(s, ltDetailRows, l.DetailCount);
  PutI16(s, ltFooterRows, l.FooterCount);

  for (const auto& [col, width] : l.ColWidths) {
    if (col < 1 || col >= kLayoutColCount) continue;
    WriteRecordHeader(s, ltColWidth, 6);
    s.WriteU16(static_cast<std::uint16_t>(col));
    s.WriteI32(width);
  }
  for (const auto& [row, height] : l.RowHeights) {
    if (row < 1 || row >= kLayoutRowCount || IsSeparatorRow(row) || height == 0) continue;
    WriteRecordHeader(s, ltRowHeight, 6);
    s.WriteU16(static_cast<std::uint16_t>(row));
    s.WriteI32(height);
  }

  for (const TRect& m : l.Merges) {
    Put16x4(s, ltMerge, m.Left, m.Top, m.Right, m.Bottom);
    // The visible rectangle is recorded only if it still spans more than one cell. A merge over
    // columns 2 to 4 with 3 and 4 hidden shrinks to one cell and gets no such record.
    if (auto v = l.VisiblePart(m.Top, m.Left); v && (v->Left != v->Right || v->Top != v->Bottom))
      Put16x4(s, ltVisibleMerge, v->Left, v->Top, v->Right, v->Bottom);
  }

  bool pageColShown = false;
  bool sheetColShown = false;
  for (auto& entry : l.Cells) {
    const int row = entry.first.first;
    const int col = entry.first.second;
    TLayoutCell& cell = entry.second;
    if (!RowShown(l, row) || col < 1 || cell.ValueKind == 0) continue;
    TLayoutFileMarks written;
    const auto visible = l.VisiblePart(row, col);
    // Style, then content, then base style and options: the reader attaches options and base style
    // only to cells that already exist, so these must follow the records that create the cell.
    PutPos32(s, ltCellStyle, row, col, cell.Style);
    if (visible) PutPos32(s, ltVisibleStyle, visible->Top, visible->Left, cell.Style);
    if (!cell.Text.empty()) {
      // Detail cells are stored as a column number instead of their text, so reading builds the
      // text from the item's current title. Detail text that names no item is not written.
      if (!IsDetailRow(row)) {
        WriteRecord(s, ltCellText, [&](TStream& p) {
          p.WriteU16(static_cast<std::uint16_t>(row));
          p.WriteU16(static_cast<std::uint16_t>(col));
          p.WriteU8(cell.ValueKind);
          p.WriteStr16(cell.Text);
        });
      } else if (const int dc = DetailColumnOfText(cell.Text, fields); dc >= 0) {
        PutPos16(s, ltDetailColumn, row, col, dc);
        if (visible) PutPos16(s, ltVisibleDetailColumn, visible->Top, visible->Left, dc);
        if (asFiled) {
          written.BaseStyle = cell.File.BaseStyle;
        } else if (cell.Changed & lcStyleChanged) {
          // The base style is written only for a cell whose style changed, and only if the base
          // cell still shows the same detail column; otherwise it would describe a different item.
          const TLayoutBaseCell* b = l.FindBaseCell(row, col);
          if (b && b->DetailCol == dc && b->BaseStyle >= 0) written.BaseStyle = b->BaseStyle;
        }
        if (written.BaseStyle >= 0) PutPos32(s, ltBaseStyle, row, col, written.BaseStyle);
        // The total columns are written as -1 further down unless a written detail cell shows
        // them, and the reader ignores a negative column.
        if (dc == l.PageTotalCol) pageColShown = true;
        if (dc == l.SheetTotalCol) sheetColShown = true;
      }
    }
    const bool newRevision = l.Revision != l.CatalogueRevision;
    if (asFiled) {
      written.Options = cell.File.Options;
    } else if (newRevision || cell.Options != 0 || cell.Changed != 0) {
      // The low four bits are always carried, the high four only when the revision differs from
      // the catalogue's. Options 0x13 give 0x13 at a new revision and 0x03 at the catalogue's,
      // before loChangedSinceCatalogue is added for a changed value or style.
      written.Options = cell.Options & 0x0F;
      if (newRevision) written.Options |= cell.Options & 0xF0;
      if (cell.Changed & (lcValueChanged | lcStyleChanged)) written.Options |= loChangedSinceCatalogue;
    }
    if (written.Options >= 0) {
      PutPos16(s, ltCellOptions, row, col, written.Options);
      if (visible) PutPos16(s, ltVisibleOptions, visible->Top, visible->Left, written.Options);
    }
    // Remembering what was just written lets the next write of the unmodified layout repeat the
    // same marks.
    cell.File = written;
  }

  const auto& m = l.Margins;
  if (std::any_of(m.begin(), m.end(), [](int v) { return v != kDefaultMargin; }))
    Put16x4(s, ltMargins, m[0], m[1], m[2], m[3]);
  if (l.PrintArea.Right > 0 && l.PrintArea.Bottom > 0)
    Put16x4(s, ltPrintArea, l.PrintArea.Left, l.PrintArea.Top, l.PrintArea.Right, l.PrintArea.Bottom);
  if (l.PaperOrientation != 0) {
    WriteRecordHeader(s, ltPaper, 5);
    s.WriteI32(l.PaperSize);
    s.WriteU8(l.PaperOrientation);
  }

  WriteRecordHeader(s, ltPageTotal, 4);
  s.WriteI16(static_cast<std::int16_t>(pageColShown ? l.PageTotalCol : -1));
  s.WriteI16(l.PageTotalMode);
  WriteRecordHeader(s, ltSheetTotal, 4);
  s.WriteI16(static_cast<std::int16_t>(sheetColShown ? l.SheetTotalCol : -1));
  s.WriteI16(l.SheetTotalMode);
  PutTitle(s, ltPageTotalTitle, l.PageTotalTitle);
  PutTitle(s, ltSheetTotalTitle, l.SheetTotalTitle);
  PutTitle(s, ltRestatedTotalTitle, l.RestatedTotalTitle);

  // Entries are looked up from the cells of the detail rows in use, so an input order or upper
  // column whose detail column is no longer placed there does not reach the file.
  if (fields) {
    for (const auto& entry : l.Cells) {
      const int row = entry.first.first;
      const int col = entry.first.second;
      const TLayoutCell& cell = entry.second;
      if (row < kDetailFirstRow || row > 10 + l.DetailCount || col < 1) continue;
      const int dc = DetailColumnOfText(cell.Text, fields);
      if (dc < 0) continue;
      if (const TLayoutMapEntry* e = FindLayoutMap(l.InputOrders, dc)) {
        WriteRecordHeader(s, ltInputOrder, 4);
        s.WriteI16(static_cast<std::int16_t>(dc));
        s.WriteI16(static_cast<std::int16_t>(e->Value));
      }
      if (const TLayoutMapEntry* e = FindLayoutMap(l.UpperColumns, dc)) {
        WriteRecordHeader(s, ltUpperColumn, 4);
        s.WriteI16(static_cast<std::int16_t>(dc));
        s.WriteI16(static_cast<std::int16_t>(e->Value));
      }
    }
  }
  WriteFrameEnd(s);
  l.FileState.MarksKnown = true;
}

bool SaveLayoutFile(const std::filesystem::path& path, TLayoutContents& l, const TLayoutFields* fields,
                    std::string* errorText) {
  // WriteLayoutStream changes these while it writes, so they are kept for a failed save. If
  // revision 7 is raised to 8 and the save fails, it returns to 7 and a retry writes 8 again, not
  // 9. The cells are copied whole because their file marks change too.
  const std::int32_t oldRevision = l.Revision;
  const std::uint16_t oldFlags = l.RevisionFlags;
  const auto oldCells = l.Cells;
  const bool oldKnown = l.FileState.MarksKnown;
  if (!SaveStreamFile(path, [&](TStream& s) { WriteLayoutStream(s, l, fields); }, errorText)) {
    l.Revision = oldRevision;
    l.RevisionFlags = oldFlags;
    l.Cells = oldCells;
    l.FileState.MarksKnown = oldKnown;
    return false;
  }
  l.Modified = false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Reading

std::optional<std::string> ReadLayoutText(TStream& s, const TRecordHeader& h, std::size_t before) {
  // `before` is the number of record bytes already consumed, and 2 more hold the text length. A
  // cell text record has 5 bytes of row, column and kind, so three characters need a record length
  // of 10.
  const std::uint16_t n = s.ReadU16();
  ExpectRecordLength(h, before + 2 + n);
  if (n > kLayoutTextLimit) {
    // Over-long text is skipped, not left unread, so that the stream stands at the next record.
    s.SeekForward(n);
    return std::nullopt;
  }
  std::string text(n, '\0');
  if (n > 0) s.ReadExact(text.data(), n);
  if (auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  return text;
}

namespace {

// Compared without std::abs, which has no result for the lowest i32.
bool InExtentRange(std::int32_t v) { return v >= -kMaxExtent && v <= kMaxExtent; }

bool CellPosInRange(int row, int col) {
  return row >= 1 && row < kLayoutRowCount && !IsSeparatorRow(row) && col >= 1 && col < kLayoutColCount;
}

std::string ReadTitle(TStream& s, const TRecordHeader& h) { return ReadLayoutText(s, h, 0).value_or(""); }

// Each handler consumes its whole record before judging the values, and returns true even when it
// drops them, so one bad position costs only its own record. False is returned for tags not
// handled here, among them the used width and the visible variants that the writer adds.
class TLayoutReader {
 public:
  TLayoutReader(TLayoutContents& l, const TLayoutReadOptions& o) : l_(l), o_(o) {}

  bool Record(TStream& s, const TRecordHeader& h) {
    switch (h.Tag) {
      case ltColWidth: return ColWidth(s, h);
      case ltRowHeight: return RowHeight(s, h);
      case ltCellStyle: return CellStyle(s, h);
      case ltDetailColumn: return DetailColumn(s, h);
      case ltCellText: return CellText(s, h);
      case ltCellOptions: return CellOptions(s, h);
      case ltMerge: return Merge(s, h);
      case ltBaseStyle: return BaseStyle(s, h);
      case ltMargins:
      case ltPrintArea:
      case ltPaper: return PageSettings(s, h);
      case ltLayoutId:
      case ltRevision:
      case ltHeaderRows:
      case ltDetailRows:
      case ltFooterRows: return Identity(s, h);
      case ltPageTotal:
      case ltSheetTotal:
      case ltInputOrder:
      case ltUpperColumn:
      case ltPageTotalTitle:
      case ltSheetTotalTitle:
      case ltRestatedTotalTitle: return Totals(s, h);
      default: return false;
    }
  }

 private:
  // ---- extents ----

  bool ColWidth(TStream& s, const TRecordHeader& h) {
    ExpectRecordLength(h, 6);
    const int col = s.ReadU16();
    const std::int32_t w = s.ReadI32();
    // The range is tested at 32 bits, before narrowing; afterwards a width of 70000 would already
    // have turned into 4464.
    if (col >= 1 && col < kLayoutColCount && InExtentRange(w))
      l_.ColWidths[col] = static_cast<std::int16_t>(w);
    return true;
  }

  bool RowHeight(TStream& s, const TRecordHeader& h) {
    ExpectRecordLength(h, 6);
    const int row = s.ReadU16();
    const std::int32_t v = s.ReadI32();
    if (row >= 1 && row < kLayoutRowCount && !IsSeparatorRow(row) && InExtentRange(v))
      l_.RowHeights[row] = static_cast<std::int16_t>(v);
    return true;
  }

  // ---- cells ----

  bool CellStyle(TStream& s, const TRecordHeader& h) {
    ExpectRecordLength(h, 8);
    const int row = s.ReadU16(), col = s.ReadU16();
    const std::int32_t style = s.ReadI32();
    if (!CellPosInRange(row, col)) return true;
    const std::int32_t colDefault = o_.ColumnDefaultStyle ? o_.ColumnDefaultStyle(col) : 0;
    // A style equal to the column default creates no cell, which keeps the cell map sparse.
    if (style == colDefault) return true;
    TLayoutCell& cell = l_.CellAt(row, col);
    // The writer skips cells of kind 0, so a cell that has only a style needs a kind to be saved
    // again.
    if (cell.ValueKind == 0) cell.ValueKind = 1;
    cell.Style = style;
    // At the catalogue revision the cell's own style is the base style; at another revision it
    // comes from the base style record instead. The column is -1 until the detail column record
    // fills it in.
    if (o_.CallOwnPrint && l_.Revision == l_.CatalogueRevision && IsDetailRow(row)) {
      if (TLayoutBaseCell* b = l_.FindBaseCell(row, col))
        b->BaseStyle = style;
      else
        l_.BaseCells.push_back({row, col, -1, style});
    }
    return true;
  }

  bool DetailColumn(TStream& s, const TRecordHeader& h) {
    ExpectRecordLength(h, 6);
    const int row = s.ReadU16(), col = s.ReadU16();
    const int dc = s.ReadI16();
    if (!o_.Fields || !o_.Fields->TitleOf || dc < 0 || !IsDetailRow(row) || !CellPosInRange(row, col))
      return true;
    if (auto name = o_.Fields->TitleOf(dc)) {
      TLayoutCell& cell = l_.CellAt(row, col);
      cell.ValueKind = 3;
      cell.Text = "[" + *name + "]";
      cell.DisplayText = cell.Text;
    }
    // The base cell takes the column even when the item has no title and no layout cell was made
    // for it.
    if (o_.CallOwnPrint) {
      if (TLayoutBaseCell* b = l_.FindBaseCell(row, col))
        b->DetailCol = dc;
      else
        l_.BaseCells.push_back({row, col, dc, -1});
    }
    return true;
  }

  bool CellText(TStream& s, const TRecordHeader& h) {
    const int row = s.ReadU16(), col = s.ReadU16();
    const std::uint8_t kind = s.ReadU8();
    const auto text = ReadLayoutText(s, h, 5);
    // Detail band text is refused here because those cells get their text from the detail column
    // record.
    if (!text || text->empty() || LayoutBandOf(row) == 1 || !CellPosInRange(row, col)) return true;
    // The sheet classifies the text again when it takes the cell over.
    TLayoutCell& cell = l_.CellAt(row, col);
    cell.ValueKind = kind == 0 ? 3 : kind;
    cell.Text = *text;
    // Text starting with "=" is kept as the cell's text but gets an empty display text.
    cell.DisplayText = (*text)[0] == '=' ? std::string() : *text;
    return true;
  }

  bool CellOptions(TStream& s, const TRecordHeader& h) {
    ExpectRecordLength(h, 6);
    const int row = s.ReadU16(), col = s.ReadU16();
    const int options = s.ReadU16() & 0xFF;
    if (TLayoutCell* cell = l_.FindCell(row, col)) {
      // Stored options 0x85 at the catalogue revision give working options 0x05, while the file
      // mark keeps 0x85 so that an unmodified write puts the full byte back.
      cell->Options = static_cast<std::uint8_t>(l_.Revision == l_.CatalogueRevision ? options & 0x0F : options);
      cell->File.Options = options;
    }
    return true;
  }

  bool Merge(TStream& s, const TRecordHeader& h) {
    ExpectRecordLength(h, 8);
    TRect m;
    m.Left = s.ReadU16();
    m.Top = s.ReadU16();
    m.Right = s.ReadU16();
    m.Bottom = s.ReadU16();
    if (m.Left > 0 && m.Top > 0 && m.Right < kLayoutColCount && m.Bottom < kLayoutRowCount)
      l_.Merges.push_back(m);
    return true;
  }

  bool BaseStyle(TStream& s, const TRecordHeader& h) {
    ExpectRecordLength(h, 8);
    const int row = s.ReadU16(), col = s.ReadU16();
    const std::int32_t style = s.ReadI32();
    if (o_.CallOwnPrint && l_.Revision != l_.CatalogueRevision && IsDetailRow(row))
      if (TLayoutBaseCell* b = l_.FindBaseCell(row, col)) b->BaseStyle = style;
    if (TLayoutCell* cell = l_.FindCell(row, col); cell && style >= 0) cell->File.BaseStyle = style;
    return true;
  }

  // ---- page, identity and band counts ----

  bool PageSettings(TStream& s, const TRecordHeader& h) {
    switch (h.Tag) {
      case ltMargins:
        ExpectRecordLength(h, 8);
        for (auto& v : l_.Margins) v = s.ReadI16();
        return true;
      case ltPrintArea:
        ExpectRecordLength(h, 8);
        l_.PrintArea.Left = s.ReadI16();
        l_.PrintArea.Top = s.ReadI16();
        l_.PrintArea.Right = s.ReadI16();
        l_.PrintArea.Bottom = s.ReadI16();
        return true;
      default:
        ExpectRecordLength(h, 5);
        l_.PaperSize = s.ReadI32();
        l_.PaperOrientation = s.ReadU8();
        return true;
    }
  }

  bool Identity(TStream& s, const TRecordHeader& h) {
    switch (h.Tag) {
      case ltLayoutId:
        ExpectRecordLength(h, 4);
        l_.LayoutId = s.ReadI32();
        return true;
      case ltRevision:
        ExpectRecordLength(h, 6);
        l_.Revision = s.ReadI32();
        l_.RevisionFlags = s.ReadU16();
        return true;
      case ltHeaderRows:
        ExpectRecordLength(h, 2);
        // An out-of-range count is ignored and the count from Clear stays; the other bands behave
        // likewise.
        l_.SetHeaderCount(s.ReadI16());
        return true;
      case ltDetailRows:
        ExpectRecordLength(h, 2);
        l_.SetDetailCount(s.ReadI16());
        return true;
      default:
        ExpectRecordLength(h, 2);
        l_.SetFooterCount(s.ReadI16());
        return true;
    }
  }

  // ---- totals, input order and upper columns ----

  bool Totals(TStream& s, const TRecordHeader& h) {
    switch (h.Tag) {
      case ltPageTotal:
      case ltSheetTotal: {
        ExpectRecordLength(h, 4);
        const int col = s.ReadI16();
        const auto mode = static_cast<std::uint8_t>(s.ReadU16() & 0xFF);
        if (h.Tag == ltPageTotal) {
          // A written -1 means the column was not shown, so the present column is kept and only
          // the mode is taken.
          if (col >= 0) l_.PageTotalCol = col;
          l_.PageTotalMode = mode;
        } else {
          if (col >= 0) l_.SheetTotalCol = col;
          l_.SheetTotalMode = mode;
        }
        return true;
      }
      case ltInputOrder:
      case ltUpperColumn: {
        ExpectRecordLength(h, 4);
        const int dc = s.ReadI16();
        const int value = s.ReadI16();
        if (dc >= 0 && value >= 0) (h.Tag == ltInputOrder ? l_.InputOrders : l_.UpperColumns).push_back({dc, value});
        return true;
      }
      case ltPageTotalTitle: l_.PageTotalTitle = ReadTitle(s, h); return true;
      case ltSheetTotalTitle: l_.SheetTotalTitle = ReadTitle(s, h); return true;
      default: l_.RestatedTotalTitle = ReadTitle(s, h); return true;
    }
  }

  TLayoutContents& l_;
  const TLayoutReadOptions& o_;
};

}  // namespace

bool ReadLayoutStream(TStream& stream, TLayoutContents& l, const TLayoutReadOptions& o) {
  l.Clear();
  // Clear resets this field, so it is set after it and before any record is read; the failure path
  // repeats both steps for the same reason.
  l.CatalogueRevision = o.CatalogueRevision;
  bool ok = true;
  try {
    TLayoutReader reader(l, o);
    ReadFramedRecords(stream, [&](TStream& s, const TRecordHeader& h) { return reader.Record(s, h); });
  } catch (const std::exception&) {
    vela::LogCaught(lcFoundation(), "layout not read");
    l.Clear();
    l.CatalogueRevision = o.CatalogueRevision;
    ok = false;
  }
  l.LoadedDetailCount = l.DetailCount;
  l.Modified = false;
  // After a failed read the marks are unknown, so a later write does not take the layout as filed.
  l.FileState.MarksKnown = ok;
  return ok;
}

// False leaves two possible states: a missing or unopenable file does not touch `l`, while a
// damaged one leaves it cleared by ReadLayoutStream.
bool LoadLayout(const std::filesystem::path& path, TLayoutContents& l, const TLayoutReadOptions& o) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  try {
    vela::TFileStream f(path, vela::TFileStream::Mode::Read);
    return ReadLayoutStream(f, l, o);
  } catch (const std::exception&) {
    vela::LogCaught(lcFoundation(), "cannot read layout file " + path.string());
    return false;
  }
}

std::optional<TLayoutCatalogueInfo> ReadLayoutCatalogueInfo(TStream& s) {
  // Relies on the order the writer uses: frame start, layout id, revision. Only these are read,
  // and the stream is left just after the revision number with its flags unread. A different tag
  // or a negative id gives nullopt.
  try {
    (void)ReadRecordHeader(s);
    TRecordHeader h = ReadRecordHeader(s);
    if (h.Tag != ltLayoutId) return std::nullopt;
    TLayoutCatalogueInfo info;
    info.LayoutId = s.ReadI32();
    h = ReadRecordHeader(s);
    if (h.Tag != ltRevision) return std::nullopt;
    info.Revision = s.ReadI32();
    if (info.LayoutId < 0) return std::nullopt;
    return info;
  } catch (const EReadError&) {
    // A file too short to name its layout: the caller decides whether that is damage.
    vela::LogCaught(lcFoundation(), "no layout catalogue information", QtDebugMsg);
    return std::nullopt;
  }
}
