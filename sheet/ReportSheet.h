#pragma once
// The print-layout sheet: rows 1-9 are the header band, 11-19 the detail band and 21-29 the
// footer band (rows 10 and 20 separate them). The layout designer edits a layout file on it
// and prints it as a sample page; the main window's hidden instance gives level sheets the
// bands they print their rows between.
#include "foundation/LayoutFile.h"
#include "sheet/SSheet.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

class TSheetCtrl;

class TReportSheet : public TSpreadSheet {
  Q_OBJECT

 public:
  // Set up as both of its forms use it: 61 columns, 30 rows, one fixed column and row,
  // GridDrawMode 3, SheetReference 2, OnlyColRefer, grid margins 11 and 10; one page across.
  explicit TReportSheet(QWidget* parent = nullptr);

  // ---- published ----
  int HeaderCount() const { return counts_[0]; }
  int DetailCount() const { return counts_[1]; }
  int FooterCount() const { return counts_[2]; }
  // 0..9; anything else or the same count changes nothing. The detail band keeps one row.
  void SetHeaderCount(int count) { SetBandCount(0, count); }
  void SetDetailCount(int count) { SetBandCount(1, count); }
  void SetFooterCount(int count) { SetBandCount(2, count); }
  // On in the designer: detail cells show their item names and print as placeholders.
  bool CallOwnPrint() const { return callOwnPrint_; }
  void SetCallOwnPrint(bool on) { callOwnPrint_ = on; }

  // ---- what a layout holds beside its cells (read by the printing level sheet) ----
  std::int32_t LayoutFileId = -1;
  std::int32_t Revision = 0;
  std::int32_t CatalogueRevision = 0;
  std::uint16_t RevisionFlags = 0;  // of the file as read or last written
  // The cells' 583 and 840 records as read or last written, by (row, column).
  std::map<std::pair<int, int>, TLayoutFileMarks> FileMarks;
  bool FileMarksKnown = false;  // flags and marks are those of the file
  int LoadedDetailCount = 1;
  int PageTotalCol = -1;   // detail column of the page-total title
  int SheetTotalCol = -1;  // detail column of the sheet-total and restated-total titles
  std::uint8_t PageTotalMode = 0;   // 0 none, 1 title, 2 title and page amounts
  std::uint8_t SheetTotalMode = 0;  // 0 none, 1 total, 2 restated, 3 both, 4 both when restated
  std::string PageTotalTitle;
  std::string SheetTotalTitle;
  std::string RestatedTotalTitle;
  bool ColWidthsChanged = false;
  bool DetailBandChanged = false;
  bool DetailCellDropped = false;
  TSheetCtrl* DetailSheetCtrl = nullptr;  // the area whose levels the layout prints; not owned
  std::vector<TLayoutBaseCell> BaseCells;
  std::vector<TLayoutMapEntry> InputOrders;
  std::vector<TLayoutMapEntry> UpperColumns;

  // ---- own operations ----
  // An empty layout with one row per band and every field at its default.
  void ClearLayout();
  // Empty rows inside the band of row, with undo; refused (false) beyond the band's limits.
  bool InsertBandRows(int row, int count);
  bool DeleteBandRows(int row, int count);
  // First / last shown row of band 0, 1 or 2; -1 when none.
  int GetBandFirstRow(int band);
  int GetBandLastRow(int band);
  bool HasDetailText() const;
  bool IsDetailChanged() const;
  // The detail column that a shown detail cell with this text names; -1 when none.
  int FindDetailColumn(const std::string& text) const;
  int GetUpperColumn(int detailCol) override;
  // A row in use: not a separator and within its band's count.
  bool RowInUse(int row) const;
  // The item's detail column of a "[" item name "]" text; -1 when it names none.
  int DetailColumnOfText(const std::string& text) const;

  // ---- layout files ----
  // A missing file changes nothing (false); a damaged one opens as an empty layout.
  [[nodiscard]] bool LoadLayout(const std::filesystem::path& fileName, std::int32_t catalogueRevision);
  // A damaged stream leaves an empty layout (false).
  [[nodiscard]] bool ReadLayoutStream(vela::TStream& stream, std::int32_t catalogueRevision);
  // Applies the revision rule: a modified layout is written with the next revision.
  void WriteLayoutStream(vela::TStream& stream);
  [[nodiscard]] TSheetLoadResult LoadFromFile(const std::filesystem::path& fileName) override;
  [[nodiscard]] bool SaveToFile(const std::filesystem::path& fileName, std::string* errorText = nullptr) override;
  // The layout as the file writer sees it.
  TLayoutContents Contents() const;
  // The visible part of a cell (or the merge starting at it); found false when none.
  TRect GetVisiblePart(int row, int col, bool& found) const;
  int GetUsedWidth() const { return Contents().UsedWidth(); }

  // ---- printing through the layout (ReportSheetPrint.cpp) ----
  // The right pixel edge up to which the bands are drawn.
  int GetPrintedWidth();
  int GetLastHeaderRow();
  int GetFirstFooterRow();
  // What the sample page holds (kept from the last page split).
  int LinesPerPage() const { return print_.LinesPerPage; }
  bool LastPage() const { return print_.LastPage; }
  int PageTotalLines() const { return print_.PageTotalLines; }
  const std::vector<int>& ClosingLines() const { return print_.Closing; }
  int DetailHeight() const { return print_.DetailHeight; }

  // ---- the designer's view (ReportSheetView.cpp) ----
  // The sheet's cells, then rulers, band bars and the corner box.
  void PaintDesigner(QPainter& canvas, const QRegion& clip);
  // Where the header, detail (with row 10) and footer (with row 20) band end in the view, in
  // pixels; set by CalcViewInfoFor.
  int BandEnd(int band) const { return bandEnds_[band]; }
  void CalcViewInfoFor(TGridViewInfo& AInfo, int ALimitWidth, int ALimitHeight, int AClientWidth,
                       int AClientHeight) const override;
  void GetReferenceCell(int ARow, int ACol, const TGridRect& AClip, TGridRect& ACover, TPoint& ADataCell) override;

  // ---- replaced operations of the grid and the sheet ----
  bool CanSelectCell(int ALayCol, int AMinorRow) override;
  bool CanSizeExtents(bool ARows) override;
  int RowPixelHeight(int AMajorRow) const override;
  bool RecordVisible(int AMajorRow) const override;
  bool LineVisible(int AMinorRow) const override;
  bool AnyLineVisible(int AFromRow, int AToRow) const override;
  void ApplyFixedRowHeights() override;
  bool EnterCellText(int row, int col, const std::string& text, bool recalc) override;
  bool CanDropCell(TssCell& cell, int row, int col) override;
  bool PlainCellChanges() const override { return false; }
  void GetCellColors(const TCellBox& box, const TPixelRect& rect, int flags, TCellColors& colors) override;
  void GetDisplayText(int row, int col, int& kind, int& hJust, int& vJust, std::string& text) override;
  bool ShowInCell(int row, int col, int bitInfo) override;
  bool CanEditCell(int row, int col) override;
  bool CanFormatCell(int row, int col) override;
  std::uint8_t CanPasteCell(int row, int col, bool editTest, const std::string& text) override;
  bool CanSizeRow(int row) override;
  void ColRowSized(bool side, const TGridRect& rect) override;
  std::string CellReferenceText(int row, int col, int extra, int mark) override;
  // The layout's records in clipboard and undo data (ReportSheetPlanes.cpp).
  // Only a copy of the whole sheet carries the layout, and only a paste that fits it whole takes it.
  [[nodiscard]] bool ReadClipboardExtra(int tag, vela::TStream& data, bool exact) override;
  void WriteClipboardBands(vela::TStream& stream, bool wholeSheet) override;
  void WriteClipboardTotals(vela::TStream& stream, bool wholeSheet) override;
  void WriteUndoBands(vela::TStream& stream) override;
  void WriteUndoTotals(vela::TStream& stream) override;
  [[nodiscard]] bool ReadUndoExtra(int tag, vela::TStream& data) override;

  bool BeginPrint(const vela::TPageMetrics& metrics) override;
  void EndPrint() override;
  bool HasPrintArea() override;
  void SplitPages() override;
  void CalcPageViewInfo(TGridViewInfo& AInfo) override;
  void CalcPageRange(TGridViewInfo& AInfo) override;
  void StepPageOrigin(TGridViewInfo& AInfo, bool AForward) override;
  void DrawToCanvas(QPainter& canvas, const QRect& clip) override;
  bool PriorPage() override;
  bool NextPage() override;
  bool HasMorePages(bool AForward) override;
  void GetCellLines(int AMinorRow, int ALayCol, int AOtherRow, int AOtherCol, TLineRecord& ALines) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Missing, Loaded or Damaged (read as an empty layout).
  TSheetLoadResult ReadLayoutFile(const std::filesystem::path& fileName, std::int32_t catalogueRevision);
  struct TBandPrint {
    int BandState = 0;  // -1 first detail line, 0 header or later lines, 1 after the last
    bool LastPage = false;
    int LinesPerPage = 0;
    int CurrentLine = 0;
    int PageTotalLines = 0;
    std::vector<int> Closing;  // kinds: 0 page total, 1 total, 2 restated total
    int PrintedWidth = 0;
    int LastHeaderRow = 0, FirstDetailRow = 0, LastDetailRow = 0, FirstFooterRow = 0;
    int DetailHeight = 0;  // 0.01 mm
    int HeaderHeight = 0, FooterHeight = 0;          // pixels at the output resolution
    int BaseHeaderHeight = 0, BaseFooterHeight = 0;  // and unzoomed
    int PagesDown = 1;
  };
  void SetBandCount(int band, int count);
  // Moves the rows of a band: deleted at `from`, empty ones inserted at `to` (n each).
  void ShiftBandRows(int deleteAt, int insertAt, int count);
  void ShrinkMergesAbove(int first, int last);
  void TakeContents(const TLayoutContents& layout);
  // What the writer left in the layout: its revision, flags and the cells' file marks.
  void TakeWritten(const TLayoutContents& layout);
  int StoredRowHeight(int row) const;  // stored or default, 0.01 mm
  int RowTop(const TGridViewInfo& info, int row) const;  // pixel top of a row in the view
  std::string PlaceholderText(int row, int col, int& kind, int& hJust);

  int counts_[3] = {1, 1, 1};
  bool callOwnPrint_ = true;
  TBandPrint print_;
  mutable int bandEnds_[3] = {0, 0, 0};
};
