#pragma once
// Layout files (".VQM" for document sheets, ".VQT" for reference sheets): one print layout with
// a header, a detail and a footer band. TLayoutContents is the plain model of what a layout
// holds; the print-layout sheet fills it from its cells before writing and takes it over after
// reading, so everything here works without a sheet.
#include "foundation/LengthUnits.h"
#include "foundation/RecordStream.h"
#include "foundation/Rects.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Record tags of a layout file. Sheet items keep their sheet tags (554 to 678), layout items
// use 801 to 860; in clipboard data a kind is numbered kClipboardTagOffset higher, in undo
// data kUndoTagOffset higher.
enum : std::uint16_t {
  ltColWidth = 554,
  ltRowHeight = 555,
  ltCellStyle = 577,
  ltDetailColumn = 579,
  ltCellText = 580,
  ltCellOptions = 583,
  ltMerge = 586,
  ltMargins = 673,
  ltPrintArea = 674,
  ltPaper = 678,
  ltLayoutId = 801,
  ltRevision = 802,
  ltHeaderRows = 810,
  ltDetailRows = 811,
  ltFooterRows = 812,
  ltUsedWidth = 816,
  ltVisibleStyle = 833,
  ltVisibleDetailColumn = 835,
  ltVisibleOptions = 839,
  ltBaseStyle = 840,
  ltVisibleMerge = 842,
  ltPageTotal = 849,
  ltSheetTotal = 850,
  ltInputOrder = 851,
  ltUpperColumn = 852,
  ltPageTotalTitle = 858,
  ltSheetTotalTitle = 859,
  ltRestatedTotalTitle = 860,
};
constexpr std::uint16_t kClipboardTagOffset = 512;
constexpr std::uint16_t kUndoTagOffset = 1024;

// Geometry of the print-layout sheet: column 0 and row 0 are fixed; rows 10 and 20 separate
// the header (1-9), detail (11-19) and footer (21-29) bands.
constexpr int kLayoutColCount = 61;
constexpr int kLayoutRowCount = 30;
constexpr int kBandRows = 9;
constexpr int kDetailFirstRow = 11;
constexpr int kDetailLastRow = 19;
constexpr int kMaxDetailColumn = 60;
// Texts of this many bytes or more are written but skipped when read.
constexpr std::size_t kLayoutTextLimit = 2047;
constexpr int kDefaultLayoutColWidth = 2000;
constexpr int kDefaultLayoutRowHeight = 600;
constexpr int kSeparatorRowHeight = 270;
constexpr int kDefaultPaperSize = 9;
// Largest extent the grid accepts.
constexpr int kMaxExtent = 32766;

// Option bits of a layout cell.
enum : std::uint8_t {
  loImeOn = 0x01,
  loNoPageTotal = 0x02,
  loNoRestatedTotal = 0x04,
  loChangedSinceCatalogue = 0x80,
};
// Change bits of a cell.
enum : std::uint8_t {
  lcValueChanged = 0x01,
  lcStyleChanged = 0x04,
};

inline int LayoutBandOf(int row) { return row / 10; }
inline bool IsSeparatorRow(int row) { return row % 10 == 0; }
inline bool IsDetailRow(int row) { return row >= kDetailFirstRow && row <= kDetailLastRow; }

// "A".."Z" for 0..25, then two letters: the first counted from "A" = 1, the second from "A" = 0.
std::string ColumnIndexLetters(int index);
// The same for a detail column index, "ZZ" below 0 or above 60.
std::string DetailColumnLetters(int index);

// Column definitions as the layout file needs them (the sheet controller of the area).
struct TLayoutFields {
  // Field index of a defined item name (case-sensitive), -1 when none.
  std::function<int(const std::string& itemName)> FindByTitle;
  // Item name of a defined field, nullopt when the field is not defined.
  std::function<std::optional<std::string>(int field)> TitleOf;
};

class TSheetCtrl;
// The column definitions of an area's sheet controller, as a layout names them: data fields
// 0..59 only (a definition beyond them is never written to the area's files). The controller
// must outlive the result.
TLayoutFields LayoutFieldsOf(const TSheetCtrl& ctrl);

// What the file holds for a cell beyond its contents: the option byte of its 583 record and
// the base style of its 840 record, as read or last written (-1: no record). A level sheet
// that has not yet taken the file's revision reads them, so an unmodified layout writes them
// again as they were.
struct TLayoutFileMarks {
  int Options = -1;
  std::int32_t BaseStyle = -1;
  bool Any() const { return Options >= 0 || BaseStyle >= 0; }
  // Bookkeeping, not contents: layouts of equal contents are equal whatever their files held.
  bool operator==(const TLayoutFileMarks&) const { return true; }
};

// Whether a layout's revision flags and file marks are those of a file (read or written).
struct TLayoutFileState {
  bool MarksKnown = false;
  bool operator==(const TLayoutFileState&) const { return true; }  // bookkeeping, as above
};

struct TLayoutCell {
  std::uint8_t ValueKind = 0;  // 0 empty: the cell is not written
  std::int32_t Style = 0;
  std::string Text;         // input text; "[" item name "]" in a detail cell
  std::string DisplayText;  // shown text; decides the used width
  std::uint8_t Options = 0;
  std::uint8_t Changed = 0;
  TLayoutFileMarks File;
  bool operator==(const TLayoutCell&) const = default;
};

struct TLayoutBaseCell {
  int Row = 0;
  int Col = 0;
  int DetailCol = -1;
  int BaseStyle = -1;
  bool operator==(const TLayoutBaseCell&) const = default;
};

// One entry of the input-order or upper-column map.
struct TLayoutMapEntry {
  int DetailCol = 0;
  int Value = 0;
  bool operator==(const TLayoutMapEntry&) const = default;
};

struct TLayoutContents {
  std::int32_t LayoutId = -1;
  std::int32_t Revision = 0;
  std::uint16_t RevisionFlags = 0;  // as read or last written
  // When the flags and the cells' file marks are those of a file, an unmodified layout writes
  // them as they are.
  TLayoutFileState FileState;
  std::int32_t CatalogueRevision = 0;
  int HeaderCount = 1;
  int DetailCount = 1;
  int FooterCount = 1;
  int LoadedDetailCount = 1;
  std::map<int, std::int16_t> ColWidths;   // layout column -> stored width
  std::map<int, std::int16_t> RowHeights;  // layout row -> stored height
  std::vector<TRect> Merges;
  std::map<std::pair<int, int>, TLayoutCell> Cells;  // (row, column), row by row
  std::array<std::int32_t, 4> Margins{kDefaultMargin, kDefaultMargin, kDefaultMargin,
                                      kDefaultMargin};
  TRect PrintArea;
  std::int32_t PaperSize = kDefaultPaperSize;
  std::uint8_t PaperOrientation = 0;
  int PageTotalCol = -1;
  int SheetTotalCol = -1;
  std::uint8_t PageTotalMode = 0;
  std::uint8_t SheetTotalMode = 0;
  std::string PageTotalTitle;
  std::string SheetTotalTitle;
  std::string RestatedTotalTitle;
  std::vector<TLayoutBaseCell> BaseCells;
  std::vector<TLayoutMapEntry> InputOrders;
  std::vector<TLayoutMapEntry> UpperColumns;
  // State of the sheet that decides the revision rule on writing.
  bool Modified = false;
  bool ColWidthsChanged = false;
  bool DetailBandChanged = false;

  bool operator==(const TLayoutContents&) const = default;

  void Clear();
  // Band counts 0..9; anything else, or the current value, changes nothing. The detail band
  // keeps one row. True when the count changed.
  bool SetHeaderCount(int count);
  bool SetDetailCount(int count);
  bool SetFooterCount(int count);
  int BandCount(int band) const;
  // Not a separator and within its band's count.
  bool RowInUse(int row) const;

  const TLayoutCell* FindCell(int row, int col) const;
  TLayoutCell* FindCell(int row, int col);
  TLayoutCell& CellAt(int row, int col);
  TLayoutBaseCell* FindBaseCell(int row, int col);
  const TLayoutBaseCell* FindBaseCell(int row, int col) const;

  // Extents as the print-layout sheet shows them: stored or default; rows beyond their band's
  // count have height 0, the separators their fixed height.
  int ColWidth(int col) const;
  int RowHeight(int row) const;
  // The cell, or the merge starting at it, narrowed to its columns and rows of positive size.
  std::optional<TRect> VisiblePart(int row, int col) const;
  // 1 + the rightmost column of a shown detail cell with text; 0 when there is none.
  int UsedWidth() const;
};

// First entry of the map for a detail column, null when none.
const TLayoutMapEntry* FindLayoutMap(const std::vector<TLayoutMapEntry>& map, int detailCol);

// Writes the layout. The revision rule is applied to `layout` (a modified layout gets the next
// revision and new revision flags and option marks; an unmodified one read or written before
// keeps the revision, the flags and the cells' file marks it has); `fields` null means the column definitions are
// unknown and no detail cell is written. The cells' file marks become what was written.
void WriteLayoutStream(TStream& stream, TLayoutContents& layout, const TLayoutFields* fields);

// Writes the file through the atomic replace and clears the modified flag. On failure the old
// file and the layout's revision stay as they were.
[[nodiscard]] bool SaveLayoutFile(const std::filesystem::path& path, TLayoutContents& layout,
                    const TLayoutFields* fields, std::string* errorText = nullptr);

struct TLayoutReadOptions {
  std::int32_t CatalogueRevision = 0;
  bool CallOwnPrint = true;              // keep base cells (designer)
  const TLayoutFields* Fields = nullptr;  // null: detail cells are left out
  // Default style of a layout column (0 when the column has no settings).
  std::function<std::int32_t(int col)> ColumnDefaultStyle;
};

// Reads a layout into `layout`, replacing what it held. A damaged or cut stream leaves the
// layout cleared and gives false.
[[nodiscard]] bool ReadLayoutStream(TStream& stream, TLayoutContents& layout, const TLayoutReadOptions& options);

// Reads the file when it exists; a missing file leaves `layout` untouched and gives false.
[[nodiscard]] bool LoadLayout(const std::filesystem::path& path, TLayoutContents& layout,
                const TLayoutReadOptions& options);

// What the catalogue takes from a layout: id and revision from the second and third record.
struct TLayoutCatalogueInfo {
  std::int32_t LayoutId = -1;
  std::int32_t Revision = 0;
};
// nullopt when the second record is not the id, or the id is negative, or the stream is cut.
[[nodiscard]] std::optional<TLayoutCatalogueInfo> ReadLayoutCatalogueInfo(TStream& stream);

// Throws EReadError when a record's length is not the fixed length of its tag.
void ExpectRecordLength(const TRecordHeader& h, std::size_t length);
// Reads the str16 that ends a record after `before` bytes of fixed fields, checking the record's
// length; a text over the layout limit is skipped and gives nullopt.
[[nodiscard]] std::optional<std::string> ReadLayoutText(TStream& stream, const TRecordHeader& h, std::size_t before);
