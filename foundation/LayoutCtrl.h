#pragma once
// How a level sheet lays one record out when it shows its records through a print layout:
// the detail band of a layout file read into grid terms (grid column = layout column + 2,
// band rows held as layout row - 1, so 10 to 18), plus the layout's page settings.
#include "foundation/LayoutFile.h"
#include "foundation/OwningLists.h"
#include "foundation/Rects.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// One layout cell of the detail band.
struct TGridLayoutItem {
  int Column = -1;            // detail grid column shown (detail column + 3), -1 none
  std::int32_t Style = 0;
  std::uint8_t Order = 255;   // input order; 128 and above mean none
  std::uint8_t Options = 0;
  TRect Rect;                 // grid columns and held band rows of the visible part
};

class TGridLayoutList : public TOwningList<TGridLayoutItem> {
 public:
  // First item whose rectangle starts at (col, row); -1 when none.
  int FindPos(int col, int row) const;
  // First item showing the column; -1 when none.
  int FindColumn(int column) const;
};

// Where and how one detail grid column is placed.
struct TGridRealItem {
  int LayoutIndex = -1;
  std::int32_t Style = 0;
  std::int32_t BaseStyle = -1;
  std::uint8_t Options = 0;
};

class TGridRealList : public TOwningList<TGridRealItem> {};

// A cell of the file keyed by its raw position, used while reading.
struct TLayoutMemoryItem {
  int Column = -1;
  std::int32_t Style = 0;
  std::int32_t BaseStyle = -1;
  std::uint8_t Options = 0;
  TRect Rect;
};

class TLayoutMemoryList : public TOwningList<TLayoutMemoryItem> {
 public:
  int FindPos(int col, int row) const;
};

// What the hit test finds at a grid position.
struct TLayoutCellInfo {
  int Column = -1;  // detail grid column, -1 none
  int Record = 0;
  int BandRow = 0;
  TRect Rect;       // grid rectangle of the covering layout cell
};

class TLayoutCtrl {
 public:
  explicit TLayoutCtrl(int plainColCount = 63);
  virtual ~TLayoutCtrl() = default;
  TLayoutCtrl(const TLayoutCtrl&) = delete;
  TLayoutCtrl& operator=(const TLayoutCtrl&) = delete;

  // File name of layout `id` ("" when none); sets `revision` to its catalogued revision.
  std::function<std::filesystem::path(TLayoutCtrl* sender, int id, int& revision)> OnGetLayoutName;

  void ClearLayout();
  void SelectLayout(int id);
  // Does nothing for a missing file.
  void LoadLayoutFile(const std::filesystem::path& fileName);
  // A damaged or cut stream leaves the controller cleared and gives false.
  [[nodiscard]] bool ReadLayout(TStream& stream);

  std::int32_t LayoutId() const { return layoutId_; }
  std::int32_t Revision() const { return revision_; }
  std::uint16_t RevisionFlags() const { return revisionFlags_; }
  int PlainColCount() const { return plainColCount_; }
  // Taken by the next ClearLayout.
  void SetPlainColCount(int count);
  int ColCount() const { return colCount_; }
  int HeaderRows() const { return headerRows_; }
  int RowsPerRecord() const { return rowsPerRecord_; }
  int FooterRows() const { return footerRows_; }
  int LastBandRow() const { return lastBandRow_; }
  std::int16_t RecordHeight() const { return recordHeight_; }
  const std::array<std::int32_t, 4>& Margins() const { return margins_; }
  const TRect& PrintArea() const { return printArea_; }
  std::int32_t PaperSize() const { return paperSize_; }
  std::uint8_t PaperOrientation() const { return paperOrientation_; }
  const TGridLayoutList& LayoutCells() const { return cells_; }

  // Row arithmetic: with fewer than two rows per record a grid row is a record.
  int RecordOfRow(int row, int* bandRow = nullptr) const;
  void SplitRow(int row, int& record, int& bandRow) const;
  int RecordToRow(int record, bool last) const;
  int RecordBandToRow(int record, int bandRow) const;
  int BandRowOf(int row) const;

  // All -1 when the column is not placed.
  TRect GetFieldCellRect(int column, int record) const;
  TLayoutCellInfo FindLayoutCell(int col, int row) const;
  TRect GetLayoutCellRect(int col, int row) const;
  void GetLayoutCellField(int col, int row, int& column, int& record) const;
  std::int32_t GetFieldAttrib(int column) const;
  std::int32_t GetFieldBaseAttrib(int column) const;
  std::uint8_t GetFieldOptions(int column) const;
  std::int32_t GetLayoutCellStyle(int col, int row) const;
  // Grid position of the next cell in input order (x column, y row); (-1, -1) when none.
  TPoint GetNextInputCell(int column, int record) const;
  std::string GetColFieldLetters(int col) const;

  int GetColExtent(int col) const;
  int GetHeaderRowExtent(int row) const;
  int GetBandRowExtent(int bandRow) const;
  int GetFooterRowExtent(int row) const;

 private:
  const TGridLayoutItem* PlacedCell(int column) const;
  const TGridRealItem* Placement(int column) const;
  int StoredHeight(int index) const;
  [[nodiscard]] bool ReadRecord(TStream& s, const TRecordHeader& h, TLayoutMemoryList& memory);
  void FinishReading(TLayoutMemoryList& memory);

  std::int32_t layoutId_ = -1;
  std::int32_t revision_ = 0;
  std::uint16_t revisionFlags_ = 0;
  int plainColCount_ = 63;
  int colCount_ = 63;
  int headerRows_ = 1;
  int rowsPerRecord_ = 1;
  int footerRows_ = 1;
  int lastBandRow_ = 0;
  std::int16_t recordHeight_ = 600;
  std::array<std::int32_t, 4> margins_{500, 500, 500, 500};
  TRect printArea_;
  std::int32_t paperSize_ = 9;
  std::uint8_t paperOrientation_ = 0;
  TExtentsList colWidths_;
  TExtentsList rowHeights_;
  TGridLayoutList cells_;
  TGridRealList placements_;
};

// Letters of a grid column: "" below column 3, then those of column - 3 (no upper limit).
std::string ColumnLetter(int col);

enum class TRemapResult { Unchanged, Changed, Failed };

// Copies a layout record by record with its detail columns renumbered by the log (first entry
// whose SrcIndex matches gives the DesIndex). True when any value changed. A read or write
// error is raised as EReadError / EWriteError.
[[nodiscard]] bool RemapLayoutStream(TStream& source, TStream& target, const TStrokeList& log);

// Rewrites the file through `tempName`; the file is replaced (atomically) only when something
// changed, and stays as it was on any failure. The temporary file is always deleted.
[[nodiscard]] TRemapResult RemapLayoutFile(const std::filesystem::path& fileName, const std::filesystem::path& tempName,
                             const TStrokeList& log, std::string* errorText = nullptr);
