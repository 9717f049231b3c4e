// Extents in 0.01 mm, their pixel sizes, and the grid / data coordinate conversions.
#include "grid/ExtGrid.h"

#include "foundation/LayoutFile.h"
#include "foundation/LengthUnits.h"
#include "platform/NumText.h"

#include <cstdlib>

// ---- coordinates ----

bool TExtGrid::LayoutChosen() const { return fLayoutCtrl && LcLayoutId() >= 0; }
// The flag alone is not enough: with fLayoutView set but no layout chosen, the grid still works in
// plain rows.
bool TExtGrid::IsLayoutView() const { return fLayoutView && LayoutChosen(); }

int TExtGrid::RowsPerRecord() const {
  if (!IsLayoutView()) return 1;
  const int n = LcRowsPerRecord();
  // A controller answer of 0 or less counts as one row, so the result is at least 1 and callers
  // test for less than 2 to skip the controller.
  return n > 1 ? n : 1;
}

int TExtGrid::RealColCount() const { return fLayoutCtrl ? LcPlainColCount() : fColCount; }
int TExtGrid::LayoutId() const { return fLayoutCtrl ? LcLayoutId() : -1; }

// In the layout view the controller splits grid rows; a negative row (none) stays as it is.
int TExtGrid::RecordOfRow(int AMinorRow) const {
  return RowsPerRecord() < 2 || AMinorRow < 0 ? AMinorRow : LcRecordOfRow(AMinorRow, nullptr);
}

// Outside the layout view, or for a negative row, the row itself is the record and the band row is
// 0.
void TExtGrid::SplitRow(int AMinorRow, int& ARecord, int& ABandRow) const {
  ARecord = AMinorRow;
  ABandRow = 0;
  if (RowsPerRecord() >= 2 && AMinorRow >= 0) ARecord = LcRecordOfRow(AMinorRow, &ABandRow);
}

// ALast matters only with two or more rows per record; otherwise record and grid row have the same
// number.
int TExtGrid::RecordToRow(int ARecord, bool ALast) const {
  return RowsPerRecord() < 2 ? ARecord : LcRecordToRow(ARecord, ALast);
}

int TExtGrid::RecordBandToRow(int ARecord, int ABandRow) const {
  return RowsPerRecord() < 2 ? ARecord : LcRecordBandToRow(ARecord, ABandRow);
}

int TExtGrid::BandRowOf(int AMinorRow) const {
  int record = 0, band = 0;
  SplitRow(AMinorRow, record, band);
  return band;
}

// ---- resolution ----

static int Zoomed(int dpi, long double zoom) {
  if (zoom <= 0 || zoom == 1.0L) return dpi;
  // 96 dpi at zoom 1.25 gives 120; zoom enters the extents here, as a changed resolution, so the
  // stored 0.01 mm values stay untouched.
  return static_cast<int>(vela::RoundHalfEvenToInt(dpi * zoom));
}

int TExtGrid::ZoomedPixelsPerInchX() const { return Zoomed(fPixelsPerInchX, fZoom); }
int TExtGrid::ZoomedPixelsPerInchY() const { return Zoomed(fPixelsPerInchY, fZoom); }

void TExtGrid::SetZoomScale(long double value) {
  if (value <= 0 || value == fZoom) return;
  // Storing and closing the editor also clears fEditorMode, so the ShowEditor calls in the two
  // handlers below do not bring it back.
  CloseEditor(true);
  fZoom = value;
  ColExtentsChanged();
  RowExtentsChanged();
  RepaintGrid();
}

// ---- where an extent lives ----

TExtGrid::TExtentSource TExtGrid::ColSource(int ACol, int& ADefault) const {
  ADefault = fDefaultMmmWidth;
  // Tested before the layout and the sheet, so a fixed column keeps its width in the grid's own
  // list whichever of them is in use.
  if (ACol < fFixedCols) return TExtentSource::Own;
  if (ACol >= fColCount) return TExtentSource::Default;
  if (LayoutChosen()) {
    if (fLayoutView) {
      // In the layout view the layout's width is the default, and fColExtents holds just the
      // columns that differ from it.
      ADefault = LcColExtent(ACol);
      return TExtentSource::Own;
    }
    return fSheetCtrl ? TExtentSource::Sheet : TExtentSource::Default;
  }
  if (fSheetExtentsUsed) return fSheetCtrl ? TExtentSource::Sheet : TExtentSource::Default;
  ADefault = PlainDefaultColWidth(ACol);
  return TExtentSource::Own;
}

int TExtGrid::PlainDefaultColWidth(int) const { return fDefaultMmmWidth; }

// Works like ColSource, but on records: the layout view's default is the height of a whole record,
// so fRowExtents is indexed by record and not by grid row.
TExtGrid::TExtentSource TExtGrid::RowSource(int ARecord, int& ADefault) const {
  ADefault = fDefaultMmmHeight;
  if (ARecord < fFixedRows) return TExtentSource::Own;
  if (ARecord >= fRowCount) return TExtentSource::Default;
  if (LayoutChosen()) {
    if (fLayoutView) {
      ADefault = LcRecordHeight();
      return TExtentSource::Own;
    }
    return fSheetCtrl ? TExtentSource::Sheet : TExtentSource::Default;
  }
  if (fSheetExtentsUsed) return fSheetCtrl ? TExtentSource::Sheet : TExtentSource::Default;
  return TExtentSource::Own;
}

// An entry in the own list wins over the default found by ColSource. A negative result is passed
// on as it is and means a hidden column that remembers its width.
int TExtGrid::GetColMmmWidth(int ACol) const {
  int def = 0;
  switch (ColSource(ACol, def)) {
    case TExtentSource::Own:
      if (const TExtentsItem* item = fColExtents.GetItem(ACol)) return item->Value;
      return def;
    case TExtentSource::Sheet: return ScColExtent(ACol);
    case TExtentSource::Default: break;
  }
  return def;
}

int TExtGrid::GetRowMmmHeight(int AMajorRow) const {
  int def = 0;
  switch (RowSource(AMajorRow, def)) {
    case TExtentSource::Own:
      if (const TExtentsItem* item = fRowExtents.GetItem(AMajorRow)) return item->Value;
      return def;
    // The sheet controller has one height for its rows, so the row number plays no part.
    case TExtentSource::Sheet: return ScRowHeight();
    case TExtentSource::Default: break;
  }
  return def;
}

int TExtGrid::DefaultMmmHeight() const { return IsLayoutView() ? LcRecordHeight() : fDefaultMmmHeight; }

int TExtGrid::GetDefaultColMmmWidth(int ACol) const {
  if (IsLayoutView()) return LcColExtent(ACol);
  int def = 0;
  ColSource(ACol, def);
  return def;
}


void TExtGrid::StoreColMmmWidth(int ACol, int AValue, bool ARepaint) {
  // The limit is checked on the absolute value because hidden columns are stored as negative
  // widths. An unchanged value stops here, without a repaint.
  if (ACol < 0 || ACol >= fColCount || std::abs(AValue) > kMaxExtent || AValue == GetColMmmWidth(ACol)) return;
  int def = 0;
  switch (ColSource(ACol, def)) {
    case TExtentSource::Own:
      // Going back to the default removes the entry, so the column follows later changes of the
      // default. With a default of 2000, storing 2500 makes an entry and storing 2000 clears it.
      if (AValue == def)
        fColExtents.PutItem(ACol, nullptr);
      else
        fColExtents.SetExtent(ACol, AValue);
      break;
    case TExtentSource::Sheet: ScSetColExtent(ACol, AValue); break;
    case TExtentSource::Default: fDefaultMmmWidth = AValue; break;  // no sheet controller to hold it
  }
  // With ARepaint false neither the picture nor the scroll range is brought up to date, so the
  // caller has to do that after its last change.
  if (ARepaint) {
    RepaintGrid();
    ColExtentsChanged();
  }
}

// The row number is a record. When the sheet controller is the source, the new height applies to
// the rows it serves, not to this record alone.
void TExtGrid::StoreRowMmmHeight(int AMajorRow, int AValue, bool ARepaint) {
  if (AMajorRow < 0 || AMajorRow >= fRowCount || std::abs(AValue) > kMaxExtent ||
      AValue == GetRowMmmHeight(AMajorRow))
    return;
  int def = 0;
  switch (RowSource(AMajorRow, def)) {
    case TExtentSource::Own:
      if (AValue == def)
        fRowExtents.PutItem(AMajorRow, nullptr);
      else
        fRowExtents.SetExtent(AMajorRow, AValue);
      break;
    case TExtentSource::Sheet: ScSetRowHeight(AValue); break;
    case TExtentSource::Default: return;  // the sheet controller's row height, and there is none
  }
  if (ARepaint) {
    RepaintGrid();
    RowExtentsChanged();
  }
}

void TExtGrid::SetDefaultMmmWidth(int value) {
  // The list is emptied before ApplyFixedColWidths runs; the other way round, widths which that
  // call put there would be lost. The scroll range comes after both, since it depends on the final
  // widths.
  fColExtents.Clear();
  fDefaultMmmWidth = value;
  ApplyFixedColWidths();
  UpdateScrollRange();
  RepaintGrid();
}

void TExtGrid::SetDefaultMmmHeight(int value) {
  fRowExtents.Clear();
  fDefaultMmmHeight = value;
  ApplyFixedRowHeights();
  UpdateScrollRange();
  RepaintGrid();
}

void TExtGrid::ColExtentsChanged() {
  UpdateScrollRange();
  RepositionEditor();
  ShowEditor(true);
}

void TExtGrid::RowExtentsChanged() {
  UpdateScrollRange();
  RepositionEditor();
  ShowEditor(true);
}

// Tells whether the cells outside the fixed area take their extents from the grid's own lists,
// matching the order of tests in ColSource and RowSource.
bool TExtGrid::OwnExtentsUsed() const { return LayoutChosen() ? fLayoutView : !fSheetExtentsUsed; }

// A positive count inserts empty entries before the index, a negative one deletes.
static bool ShiftExtents(TExtentsList& list, int count, int index, int shift) {
  // False means that nothing moved, and the callers then skip their refresh.
  if (index < 0 || index >= count || shift == 0) return false;
  // A shift of 3 at index 5 puts three blank entries before entry 5; a shift of -3 deletes three
  // entries from 5 on.
  if (shift > 0)
    list.InsertBlank(index, shift, count);
  else
    list.DeleteRange(index, -shift);
  return true;
}

void TExtGrid::InsertColExtents(int AIndex, int ACount) {
  if (IsLayoutView() || !ShiftExtents(fColExtents, fColCount, AIndex, ACount)) return;
  UpdateScrollRange();
  RepositionEditor();
  RepaintGrid();
  ShowEditor(true);
}

// Unlike the column version this also runs in the layout view, because the row entries belong to
// records.
void TExtGrid::InsertRowExtents(int AIndex, int ACount) {
  if (!ShiftExtents(fRowExtents, fRowCount, AIndex, ACount)) return;
  UpdateScrollRange();
  RepositionEditor();
  RepaintGrid();
  ShowEditor(true);
}

// ---- pixel sizes ----

int TExtGrid::ColPixelWidth(int ACol) const { return MmmToPixel(GetColMmmWidth(ACol), ZoomedPixelsPerInchX()); }
int TExtGrid::ColPixelWidthNoZoom(int ACol) const { return MmmToPixel(GetColMmmWidth(ACol), fPixelsPerInchX); }
int TExtGrid::RowPixelHeight(int AMajorRow) const {
  return MmmToPixel(GetRowMmmHeight(AMajorRow), ZoomedPixelsPerInchY());
}
int TExtGrid::RowPixelHeightNoZoom(int AMajorRow) const {
  return MmmToPixel(GetRowMmmHeight(AMajorRow), fPixelsPerInchY);
}

// Share of band row ABand in a record of height AMagnitude (>= 0), by the proportions of the
// layout's band rows; the last band row of positive height takes the remainder so the parts
// always add up to the record.
int TExtGrid::ShareOfRecord(int AMagnitude, int ABand, bool APixels) const {
  const int n = RowsPerRecord();
  const int dpi = ZoomedPixelsPerInchY();
  // Band heights and the record height are converted in the same unit as AMagnitude, so the
  // proportions hold for pixels too.
  const auto conv = [&](int v) { return APixels ? MmmToPixel(v, dpi) : v; };
  const int whole = conv(LcRecordHeight());
  // At most 16 band rows take part; a band index at or above the count gets 0.
  int bands[16];
  const int count = n < 16 ? n : 16;
  int last = -1;
  for (int i = 0; i < count; ++i) {
    bands[i] = conv(LcBandRowExtent(i));
    if (bands[i] > 0) last = i;
  }
  const auto share = [&](int i) {
    const int h = bands[i];
    // A record at its layout height needs no scaling, and a zero record height must not reach the
    // division.
    if (h == 0 || whole == 0 || AMagnitude == whole) return h;
    // The product is taken in long double, since two int extents multiplied could overflow.
    return static_cast<int>(vela::RoundHalfEvenToInt(static_cast<long double>(AMagnitude) * h / whole));
  };
  if (ABand < 0 || ABand >= count) return 0;
  if (ABand != last) return share(ABand);
  // Three bands of 200 in a layout record of 600, stretched to 1000, give 333, 333 and 334 for the
  // last.
  int rest = AMagnitude;
  for (int i = 0; i < last; ++i) rest -= share(i);
  return rest;
}

int TExtGrid::GridRowMmmHeight(int AMinorRow) const {
  if (RowsPerRecord() < 2) return GetRowMmmHeight(AMinorRow);
  int rec = 0, band = 0;
  SplitRow(AMinorRow, rec, band);
  const int m = GetRowMmmHeight(rec);
  const int part = ShareOfRecord(std::abs(m), band, false);
  // The split works on the size and the sign is put back afterwards, so a hidden record of -600
  // with three equal bands gives -200 for each.
  return m < 0 ? -part : part;
}

// Splits the record's pixel height instead of converting the band's 0.01 mm height; rounding each
// band row by itself could make them miss the record's pixel height.
int TExtGrid::GridRowPixelHeight(int AMinorRow) const {
  if (RowsPerRecord() < 2) return RowPixelHeight(AMinorRow);
  int rec = 0, band = 0;
  SplitRow(AMinorRow, rec, band);
  const int m = RowPixelHeight(rec);
  const int part = ShareOfRecord(std::abs(m), band, true);
  return m < 0 ? -part : part;
}

// ---- visibility ----

bool TExtGrid::RecordVisible(int AMajorRow) const { return GetRowMmmHeight(AMajorRow) >= 1; }
bool TExtGrid::LineVisible(int AMinorRow) const { return GridRowMmmHeight(AMinorRow) >= 1; }

// Tests pixel sizes, so a line whose height comes out as 0 pixels at the present zoom does not
// count, while LineVisible goes by the stored extent.
bool TExtGrid::AnyLineVisible(int AFromRow, int AToRow) const {
  for (int g = AFromRow; g <= AToRow; ++g)
    if (GridRowPixelHeight(g) > 0) return true;
  return false;
}

bool TExtGrid::AnyColVisible(int AFrom, int ATo) const {
  for (int c = AFrom; c <= ATo; ++c)
    if (ColPixelWidth(c) > 0) return true;
  return false;
}

// Getting ACol back means there is no visible column that way. The fixed columns are never
// entered.
int TExtGrid::NextShownCol(int ACol, bool AForward) const {
  const int step = AForward ? 1 : -1;
  for (int c = ACol + step; c >= fFixedCols && c < fColCount; c += step)
    if (ColVisible(c)) return c;
  return ACol;
}

int TExtGrid::NextShownRow(int AMinorRow, bool AForward) const {
  const int step = AForward ? 1 : -1;
  // The limits are turned into grid rows because AMinorRow counts band rows; the fixed area is
  // given in records.
  const int first = RecordToRow(fFixedRows, false);
  const int last = GridRowCount() - 1;
  for (int g = AMinorRow + step; g >= first && g <= last; g += step)
    if (LineVisible(g)) return g;
  return AMinorRow;
}

// A hidden size of -20 counts as 20 with hidden ones included and as 0 without them.
static int Counted(int size, bool withHidden) { return size > 0 ? size : (withHidden ? -size : 0); }

int TExtGrid::ColsPixelWidth(int AFrom, int ATo, bool AWithHidden) const {
  int sum = 0;
  for (int c = AFrom; c <= ATo; ++c) sum += Counted(ColPixelWidth(c), AWithHidden);
  return sum;
}

int TExtGrid::RowsPixelHeight(int AFromRow, int AToRow, bool AWithHidden) const {
  int sum = 0;
  for (int g = AFromRow; g <= AToRow; ++g) sum += Counted(GridRowPixelHeight(g), AWithHidden);
  return sum;
}
