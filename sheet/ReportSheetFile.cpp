// Layout files on the print-layout sheet: the sheet's cells and settings become the plain
// layout model of foundation/LayoutFile.h before writing, and the model read from a file
// becomes the sheet's cells and settings.
#include "sheet/ReportSheet.h"

#include "foundation/SheetCtrl.h"
#include "platform/BinStream.h"
#include "platform/Log.h"

#include <QApplication>
#include <QCursor>

#include <optional>

// Carries a layout between the sheet and a TLayoutContents model, which the file routines read and
// write. For writing, Contents copies the sheet out, the writer may change that copy, and
// TakeWritten brings its revision, flags and marks back. For reading, a fresh model is filled and
// TakeContents replaces the whole sheet with it, also after a failed read. Tracking has to be off
// while the sheet is being filled, or the filling would count as editing. Without a
// DetailSheetCtrl the file routines get a null field list.
TLayoutContents TReportSheet::Contents() const {
  TLayoutContents l;
  l.LayoutId = LayoutFileId;
  l.Revision = Revision;
  l.CatalogueRevision = CatalogueRevision;
  l.RevisionFlags = RevisionFlags;
  l.FileState.MarksKnown = FileMarksKnown;
  l.HeaderCount = counts_[0];
  l.DetailCount = counts_[1];
  l.FooterCount = counts_[2];
  l.LoadedDetailCount = LoadedDetailCount;
  // Only columns with a width entry of their own are copied; the others are simply absent from the
  // model. Column 0 is left out, as is row 0 below.
  for (int c = 1; c < kLayoutColCount && c < ColCount(); ++c)
    if (const TExtentsItem* item = ColExtents().GetItem(c)) l.ColWidths[c] = item->Value;
  for (int r = 1; r < kLayoutRowCount && r < RowCount(); ++r)
    if (const TExtentsItem* item = RowExtents().GetItem(r)) l.RowHeights[r] = item->Value;
  for (int i = 0; i < Merges().Count(); ++i) {
    const TCellMergeItem* m = Merges().GetItem(i);
    l.Merges.push_back({m->Left, m->Top, m->Right, m->Bottom});
  }
  const int rows = std::min(Cells().Rows.Count(), kLayoutRowCount - 1);
  for (int r = 1; r <= rows; ++r) {
    const TssRow* row = GetRow(r);
    // Rows without cells are null entries, such as those ShiftBandRows inserts.
    if (!row) continue;
    for (int i = 0; i < row->Count(); ++i) {
      const TssCell* cell = row->GetCell(i);
      if (!cell) continue;
      // Cells are indexed from 0 and columns from 1, so entry 0 of row 11 has the key (11, 1) here
      // and in FileMarks. A cell without a mark entry gets empty marks.
      const auto marks = FileMarks.find({r, i + 1});
      l.Cells[{r, i + 1}] = {cell->Kind,    cell->StyleIndex, cell->GetInputText(),
                             cell->GetDisplayText(), cell->Options, cell->Changed,
                             marks == FileMarks.end() ? TLayoutFileMarks{} : marks->second};
    }
  }
  l.Margins = {PrintMargins()[0], PrintMargins()[1], PrintMargins()[2], PrintMargins()[3]};
  l.PrintArea = {PrintArea().Left, PrintArea().Top, PrintArea().Right, PrintArea().Bottom};
  l.PaperSize = PaperSize();
  l.PaperOrientation = static_cast<std::uint8_t>(PaperOrientation());
  l.PageTotalCol = PageTotalCol;
  l.SheetTotalCol = SheetTotalCol;
  l.PageTotalMode = PageTotalMode;
  l.SheetTotalMode = SheetTotalMode;
  l.PageTotalTitle = PageTotalTitle;
  l.SheetTotalTitle = SheetTotalTitle;
  l.RestatedTotalTitle = RestatedTotalTitle;
  l.BaseCells = BaseCells;
  l.InputOrders = InputOrders;
  l.UpperColumns = UpperColumns;
  // The writer needs this to decide on the next revision.
  l.Modified = Modified();
  l.ColWidthsChanged = ColWidthsChanged;
  l.DetailBandChanged = DetailBandChanged;
  return l;
}

TRect TReportSheet::GetVisiblePart(int row, int col, bool& found) const {
  // Each call copies the whole layout first, which is costly inside a loop over cells.
  const std::optional<TRect> part = Contents().VisiblePart(row, col);
  found = part.has_value();
  return part.value_or(TRect{});
}

void TReportSheet::TakeContents(const TLayoutContents& l) {
  // Remembered and put back at the end, so a caller that had tracking off still finds it off.
  const bool tracking = Tracking();
  SetTracking(false);
  ClearLayout();
  LayoutFileId = l.LayoutId;
  Revision = l.Revision;
  CatalogueRevision = l.CatalogueRevision;
  // After ClearLayout, which would otherwise wipe the file marks taken here.
  TakeWritten(l);
  // The counts come before the row heights: raising a count gives the new rows the default height,
  // which would overwrite heights already taken from the model.
  SetHeaderCount(l.HeaderCount);
  SetDetailCount(l.DetailCount);
  SetFooterCount(l.FooterCount);
  for (const auto& [col, width] : l.ColWidths)
    if (col < ColCount()) StoreColMmmWidth(col, width, false);
  for (const auto& [row, height] : l.RowHeights)
    if (row < RowCount()) StoreRowMmmHeight(row, height, false);
  for (const TRect& m : l.Merges) Merges().Add({m.Left, m.Top, m.Right, m.Bottom});
  {
    // Lasts until the end of this block, so it is over before the print settings and the
    // recalculation.
    TSheetLoadScope load(*this);
    for (const auto& [pos, cell] : l.Cells) {
      const auto [row, col] = pos;
      if (row >= RowCount() || col >= ColCount()) continue;
      if (cell.Style != 0) SetCellStyle(row, col, true, cell.Style);
      if (!cell.Text.empty()) {
        if (IsDetailRow(row)) {
          // Detail texts are stored as they are, without going through EnterCellText and its check
          // of title formulas.
          SetCellText(row, col, false, std::nullopt, cell.Text, -1);
        } else if (!EnterCellText(row, col, cell.Text, false)) {
          // A refused text is kept in the cell as an error instead of being lost, for example a
          // header formula whose title column is not a defined field.
          SetCellError(row, col, cvError, cell.Text);
        }
      }
      // Comes after style and text, as setting them may create the cell or mark it as changed.
      // Changed must end at 0, or IsDetailChanged would report a freshly loaded layout.
      if (TssCell* c = Cells().FindCell(row, col)) {
        c->Options = cell.Options;
        c->Changed = 0;
      }
    }
  }
  SetPrintMargins({l.Margins[0], l.Margins[1], l.Margins[2], l.Margins[3]});
  SetPrintArea({l.PrintArea.Left, l.PrintArea.Top, l.PrintArea.Right, l.PrintArea.Bottom});
  SetPaperSize(l.PaperSize);
  SetPaperOrientation(l.PaperOrientation);
  PageTotalCol = l.PageTotalCol;
  SheetTotalCol = l.SheetTotalCol;
  PageTotalMode = l.PageTotalMode;
  SheetTotalMode = l.SheetTotalMode;
  PageTotalTitle = l.PageTotalTitle;
  SheetTotalTitle = l.SheetTotalTitle;
  RestatedTotalTitle = l.RestatedTotalTitle;
  BaseCells = l.BaseCells;
  InputOrders = l.InputOrders;
  UpperColumns = l.UpperColumns;
  // Taken from the sheet and not from the model, because SetBandCount may have adjusted the count:
  // a detail count of 0 becomes 1.
  LoadedDetailCount = counts_[1];
  ColWidthsChanged = DetailBandChanged = DetailCellDropped = false;
  ColExtentsChanged();
  RowExtentsChanged();
  UpdateScrollRange();
  // The cells were entered without recalculation, so all formulas are worked out here, once
  // everything they may refer to is in place.
  RecalcAll();
  InvalidateGrid();
  SetTracking(tracking);
}

void TReportSheet::TakeWritten(const TLayoutContents& l) {
  Revision = l.Revision;
  RevisionFlags = l.RevisionFlags;
  FileMarksKnown = l.FileState.MarksKnown;
  FileMarks.clear();
  // Only cells that carry marks get an entry; Contents fills in empty marks for the rest.
  for (const auto& [pos, cell] : l.Cells)
    if (cell.File.Any()) FileMarks[pos] = cell.File;
}

bool TReportSheet::ReadLayoutStream(vela::TStream& stream, std::int32_t catalogueRevision) {
  // Each override has to be matched by one restore, so a new early return in between would leave
  // the wait cursor on.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TLayoutFields fields;
  if (DetailSheetCtrl) fields = LayoutFieldsOf(*DetailSheetCtrl);
  TLayoutReadOptions options;
  options.CatalogueRevision = catalogueRevision;
  options.CallOwnPrint = callOwnPrint_;
  options.Fields = DetailSheetCtrl ? &fields : nullptr;
  // Called while the stream is being read, before TakeContents replaces anything, so it sees the
  // sheet's columns as they were before loading. A column without a record gives style 0.
  options.ColumnDefaultStyle = [this](int col) {
    const TssColumn* c = GetColumn(col);
    return c ? c->StyleIndex : 0;
  };
  TLayoutContents layout;
  const bool ok = ::ReadLayoutStream(stream, layout, options);
  // The caller's catalogue revision replaces whatever the reader left in the model.
  layout.CatalogueRevision = catalogueRevision;
  TakeContents(layout);
  QApplication::restoreOverrideCursor();
  return ok;
}

// The modified flag is left as it is, whereas SaveToFile clears it.
void TReportSheet::WriteLayoutStream(vela::TStream& stream) {
  TLayoutFields fields;
  if (DetailSheetCtrl) fields = LayoutFieldsOf(*DetailSheetCtrl);
  TLayoutContents layout = Contents();
  ::WriteLayoutStream(stream, layout, DetailSheetCtrl ? &fields : nullptr);
  TakeWritten(layout);
}

TSpreadSheet::TSheetLoadResult TReportSheet::ReadLayoutFile(const std::filesystem::path& fileName,
                                                            std::int32_t catalogueRevision) {
  std::error_code ec;
  // Tested before the sheet is touched, so its old content survives. A directory also counts as
  // missing, and the error code keeps the test from throwing.
  if (!std::filesystem::is_regular_file(fileName, ec)) return TSheetLoadResult::Missing;
  vela::TFileStream stream(fileName, vela::TFileStream::Mode::Read);
  SetTracking(false);
  const bool ok = ReadLayoutStream(stream, catalogueRevision);
  // TakeContents only restores the state it found, which is off here. Tracking is therefore on
  // after loading, whatever it was before.
  SetTracking(true);
  SetModified(false);
  if (ok) return TSheetLoadResult::Loaded;
  qCDebug(lcSheet) << "layout damaged, read as empty:" << fileName.c_str();
  return TSheetLoadResult::Damaged;
}

bool TReportSheet::LoadLayout(const std::filesystem::path& fileName, std::int32_t catalogueRevision) {
  // Also true for a damaged file; callers that must tell the two apart use LoadFromFile.
  return ReadLayoutFile(fileName, catalogueRevision) != TSheetLoadResult::Missing;
}

// A damaged layout is no layout to print by: the caller learns of the damage.
TSpreadSheet::TSheetLoadResult TReportSheet::LoadFromFile(const std::filesystem::path& fileName) {
  return ReadLayoutFile(fileName, 0);
}

bool TReportSheet::SaveToFile(const std::filesystem::path& fileName, std::string* errorText) {
  TLayoutFields fields;
  if (DetailSheetCtrl) fields = LayoutFieldsOf(*DetailSheetCtrl);
  TLayoutContents layout = Contents();
  // A failed save returns before TakeWritten, so the sheet keeps its old revision and its modified
  // flag and can be saved again.
  if (!SaveLayoutFile(fileName, layout, DetailSheetCtrl ? &fields : nullptr, errorText)) return false;
  TakeWritten(layout);
  SetModified(false);
  return true;
}
