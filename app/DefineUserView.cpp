// Where the user stood before a definition change, and the return to it.
#include "app/DefineUserView.h"

#include "app/CalcMain.h"
#include "document/DefineNewColumns.h"
#include "foundation/GridCtrl.h"
#include "foundation/LengthUnits.h"
#include "platform/Fonts.h"
#include "platform/Log.h"
#include "platform/Sjis.h"

#include <QFontMetrics>
#include <algorithm>

namespace {

// Each side of a cell's text, as the sheet paints it.
constexpr int kCellMargin = 60;

// Pixels the widest text of the sheet's column needs at the sheet's zoom, and the width of a
// digit in its font.
int WidestText(TDBSheet& sheet, int col, int& digit) {
  TGridCtrl* grid = sheet.GridCtrl();
  int widest = 0;
  digit = 0;
  for (int row = sheet.FixedRows() - 1; row <= sheet.LastRecord(); ++row) {
    const std::string text = sheet.GetCellDisplayText(row, col);
    if (text.empty()) continue;
    const int style = sheet.GetCell(row, col)->StyleIndex;
    const TAttribRecord a = grid ? grid->GetAttrib(style) : InitAttribRecord();
    QFont font = vela::MakeFont(grid ? grid->GetFontName(style) : DefaultFontName(), a.FontSize,
                                sheet.ZoomedPixelsPerInchY());
    font.setBold(a.FontStyle & 1);
    font.setItalic(a.FontStyle & 2);
    const QFontMetrics m(font);
    widest = std::max(widest, m.horizontalAdvance(vela::SjisToQString(text)));
    digit = std::max(digit, m.horizontalAdvance(QLatin1Char('0')));
  }
  return widest;
}

}  // namespace

TDefineUserView::TDefineUserView(TMDIChild& w)
    : w_(w), place_(w.CurrentPlace()), tanShown_(w.ReferencePanel()->isVisible()),
      tanOut_(w.ReferencePanel()->IsShownOut()), synShown_(w.ExtendedPanel()->isVisible()) {}

void TDefineUserView::NoteAddedColumns(const TDefineChange& change) {
  for (int a = 0; a < kAreaCount; ++a) {
    const auto i = static_cast<std::size_t>(a);
    added_[i] = AddedNumberFields(w_.Document().SheetCtrlOf(a).Defines(), change.Defines[i], change.FieldStrokes[i]);
  }
}

void TDefineUserView::FormatAddedColumns() {
  for (int a = 0; a < kAreaCount; ++a) {
    std::string why;
    // Only their look: the definition stands without it.
    if (!FormatAddedNumberColumns(w_.Document(), a, added_[static_cast<std::size_t>(a)], &why))
      qCWarning(lcApp) << "the new number columns keep the default style:" << why.c_str();
  }
}

// The top level holds the largest totals of the area: its Σ and grand totals. A digit more
// leaves room for totals that grow a little.
void TDefineUserView::FitAddedColumns(int area) {
  TDBSheet* root = w_.LevelSheet(area, 1);
  if (!root || added_[static_cast<std::size_t>(area)].empty()) return;
  TSheetCtrl& defs = w_.Document().SheetCtrlOf(area);
  const int dpi = root->ZoomedPixelsPerInchX();
  for (int field : added_[static_cast<std::size_t>(area)]) {
    const int col = kFixedCols + field;
    int digit = 0;
    const int text = WidestText(*root, col, digit);
    if (text == 0) continue;
    const int needed = PixelToMmm(text + digit, dpi) + 2 * kCellMargin;
    if (needed > defs.GetColExtent(col)) defs.SetColExtent(col, needed);
  }
  for (int page = 1; page < kLevelPages; ++page)
    if (TDBSheet* sheet = w_.MadeLevelSheet(area, page)) {
      sheet->ColExtentsChanged();
      sheet->viewport()->update();
    }
}

void TDefineUserView::GiveBack() {
  for (int a = 0; a < kAreaCount; ++a) FitAddedColumns(a);
  w_.ReturnToPlace(place_);
  TResizeDockPanel* tan = w_.ReferencePanel();
  if (tan->isVisible() != tanShown_) w_.ShowReferencePanel(tanShown_ ? pmShow : pmHide, false);
  // A panel that hides automatically goes back behind its strip once the focus is out of it.
  if (tan->AutoHide() && !tanOut_ && tan->IsShownOut()) tan->HideIfLeft();
  if (w_.ExtendedPanel()->isVisible() != synShown_) w_.ExtendedPanel()->setVisible(synShown_);
}
