#pragma once
// The choices of the document window's print commands that need no window: the default target
// of the print dialog, the parameters read back from it, what page setup offers for a sheet,
// and the title sheet's print range from a selection.
#include "dialogs/PrintParams.h"
#include "grid/ExtGrid.h"

#include <array>

class TZoPrintSetupForm;

// levelSheet: the active sheet is a level sheet; layoutView: it has a layout controller and
// shows ruled lines; treePage: the active tree page (0 document, 1 reference, 2 extended).
int DefaultPrintTarget(bool levelSheet, bool layoutView, int treePage);

// The dialog's choices as print parameters. targetSheet: the offered sheet of the chosen
// target's area (page mode 2 reads its selection), ownerID: the record whose level it shows.
TPrintParams ReadPrintParams(const TZoPrintSetupForm& form, const TExtGrid* targetSheet, int ownerID);
// The running page number the run starts with: the start page number field when enabled.
int StartPageNumber(const TZoPrintSetupForm& form);

enum class TPageSetupSheet { Title, LevelLayoutView, LevelPlainView };
struct TPageSetupOffer {
  std::array<int, 4> Margins{};  // left, top, right, bottom in 0.01 mm
  bool MarginsEditable = false;
  int PaperCode = 9;
  int Orientation = 0;
  bool PaperSaveAllowed = false;
  // A sheet printed through a layout with its own paper: the printer's paper and orientation
  // do not reach it.
  bool PaperFixed = false;
};
// sheetMargins / sheetPaper / sheetOrientation: the title sheet's own; layout*: the chosen
// layout's (hasLayoutCtrl false: none); areaMargins: the area's sheet control.
TPageSetupOffer PageSetupOfferOf(TPageSetupSheet kind, const std::array<int, 4>& sheetMargins, int sheetPaper,
                                 int sheetOrientation, bool hasLayoutCtrl, const std::array<int, 4>& layoutMargins,
                                 int layoutPaper, int layoutOrientation, const std::array<int, 4>& areaMargins);

// A selection of the whole sheet (left 0 and top 0) clears the range: all 0.
TGridRect PrintRangeFromSelection(const TGridRect& selection);
