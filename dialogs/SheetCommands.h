#pragma once
// The structural and format commands that the document window carries out on the sheet of its
// active page: row heights and column widths, default sizes, hiding and showing, inserting,
// deleting and clearing rows and columns, merging, and the cell properties dialog. Each does
// nothing when the selection does not have the shape it needs.
#include "dialogs/RangeOps.h"

#include <functional>
#include <vector>

class QWidget;
class TSpreadSheet;
class TZoCellAttribForm;
class TZoValueForm;

// Kinds of selection of the current sheet.
enum TSelectionKind : int { skNone = 0, skCells = 1, skRows = 2, skColumns = 3, skAll = 4 };

// The kind of the sheet's record selection; none without a sheet, with a tree focused
// (focusKind -1), or for a level sheet of an area without columns.
int SelectionKindOf(const TSpreadSheet* sheet, int focusKind, bool levelSheetWithoutColumns);

// The heights of the records (rows) or the widths of the columns of a rectangle, to tell
// whether a command changed any.
std::vector<int> SheetExtents(const TSpreadSheet& sheet, bool rows, const TGridRect& rect);

// The value dialog prepared for a row height or column width (0.01 mm) in the system's unit.
void PrepareSizeForm(TZoValueForm& form, bool rows, bool inch, int current);

struct TSheetCommandEnv {
  TRangeOps Range;
  bool InchInput = false;  // the system settings ask for lengths in inches
  QWidget* Parent = nullptr;
  // The document window's part: the document marked modified; the upper levels' column widths
  // refreshed after a level sheet's widths changed; the toolbars and status bar refreshed from
  // the current cell.
  std::function<void()> MarkModified;
  std::function<void(int level)> RefreshUpperLevelExtents;
  std::function<void()> UpdateCellStatus;
};

// Codes 1 row height, 2 default row height, 3 hide rows, 4 show rows, 5 column width, 6 default
// column width, 7 hide columns, 8 show columns; 11 to 14 the pop-up menu's size, default size,
// hide and show, on columns when whole columns are selected and on rows otherwise. True when
// the sheet changed.
bool SizeRowsCols(TSpreadSheet& sheet, int code, const TSheetCommandEnv& env);

// Codes 10 insert and 11 delete rows (whole rows) or columns (whole columns, never on a level
// sheet), 7 clear all, 8 clear values, 9 clear formats. True when an operation ran.
bool RowColCommand(TSpreadSheet& sheet, int code, const TSheetCommandEnv& env);

// The cell properties dialog on the sheet's selection; true when it was confirmed.
bool EditCellAttributes(TSpreadSheet& sheet, const TSheetCommandEnv& env);

// Merges (on) or unmerges the selection, with undo; never on a level sheet. True when the
// merged blocks changed.
bool MergeSelection(TSpreadSheet& sheet, bool on, const TSheetCommandEnv& env);

// The sheet is a level sheet of a document area.
bool IsLevelSheet(const TSpreadSheet& sheet);
// The record selection when whole rows are selected (left column 0, top record above 0), its
// top raised to the first data row; false otherwise.
bool WholeRowSelection(const TSpreadSheet& sheet, TGridRect& rect);
// Likewise for whole columns (top row 0, left column above 0), the left raised to the first
// data column.
bool WholeColumnSelection(const TSpreadSheet& sheet, TGridRect& rect);
