// The print dialog's start and what it hands back, worked out without a window.
#include "app/PrintCommand.h"

#include "controls/QeNumEdit.h"
#include "dialogs/ZoPrintSetupForm.h"

#include <QCheckBox>
#include <QRadioButton>

// These functions turn the state of a sheet or of the print dialog into plain values and keep
// nothing between calls. Targets 0 to 5 link the first two: DefaultPrintTarget proposes one, and
// ReadPrintParams reads back the chosen one and derives the use of a layout from it.
int DefaultPrintTarget(bool levelSheet, bool layoutView, int treePage) {
  if (!levelSheet) return 0;
  if (layoutView) return treePage == 0 ? 1 : 2;
  // Tree pages 0, 1 and 2 become targets 3, 4 and 5; any other page falls back to 0.
  if (treePage < 0 || treePage > 2) return 0;
  return 3 + treePage;
}

TPrintParams ReadPrintParams(const TZoPrintSetupForm& form, const TExtGrid* targetSheet, int ownerID) {
  TPrintParams p;
  p.Target = form.GetTarget();
  p.PageMode = form.GetPageMode();
  if (p.PageMode == 1) {
    p.FirstPage = form.StartPage();
    p.LastPage = form.StopPage();
  }
  if (p.PageMode == 2) {
    // A check mark left in a disabled control does not count.
    p.SelectedRowsOnly = form.CurrentRowBtn->isEnabled() && form.CurrentRowBtn->isChecked();
    p.PrintLowerLevels = form.CurrentLowerBox->isEnabled() && form.CurrentLowerBox->isChecked();
    p.PrintCurrentSheet = form.CurrentUpperBox->isChecked();
  }
  p.LevelOrder = form.PrintLevelBtn->isChecked();
  p.UseLayout = p.Target == 1 || p.Target == 2;
  // Without a target sheet, the owner and the selection keep their defaults.
  if (p.PageMode == 2 && targetSheet) {
    p.OwnerID = ownerID;
    const TGridRect sel = targetSheet->GetRecordSelection();
    p.Selection[0] = sel.Left;
    p.Selection[1] = sel.Top;
    p.Selection[2] = sel.Right;
    p.Selection[3] = sel.Bottom;
  }
  return p;
}

// PrintPages counts up only from 0 or more, so -1 stays unchanged through the run.
int StartPageNumber(const TZoPrintSetupForm& form) { return form.UserPageEdit->isEnabled() ? form.UserPage() : -1; }

TPageSetupOffer PageSetupOfferOf(TPageSetupSheet kind, const std::array<int, 4>& sheetMargins, int sheetPaper,
                                 int sheetOrientation, bool hasLayoutCtrl, const std::array<int, 4>& layoutMargins,
                                 int layoutPaper, int layoutOrientation, const std::array<int, 4>& areaMargins) {
  TPageSetupOffer o;
  switch (kind) {
    case TPageSetupSheet::Title:
      o.Margins = sheetMargins;
      o.MarginsEditable = true;
      o.PaperSaveAllowed = true;
      // Size and orientation count only together; otherwise the defaults 9 and 0 stay.
      if (sheetPaper > 0 && sheetOrientation != 0) {
        o.PaperCode = sheetPaper;
        o.Orientation = sheetOrientation;
      }
      break;
    case TPageSetupSheet::LevelLayoutView:
      if (hasLayoutCtrl) {
        o.Margins = layoutMargins;
        o.PaperCode = layoutPaper;
        o.Orientation = layoutOrientation;
        // A layout without an orientation leaves the paper open.
        o.PaperFixed = layoutOrientation != 0;
      }
      break;
    case TPageSetupSheet::LevelPlainView:
      o.Margins = areaMargins;
      o.MarginsEditable = true;
      break;
  }
  return o;
}

TGridRect PrintRangeFromSelection(const TGridRect& selection) {
  if (selection.Left == 0 && selection.Top == 0) return {0, 0, 0, 0};
  return selection;
}
