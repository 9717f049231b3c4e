// The unshown level sheets of one area: made, shown along a chain, settled and closed.
#include "document/ComputeChain.h"

#include "data/DBSheet.h"
#include "foundation/SystemCtrl.h"
#include "foundation/WorkFolderNames.h"

TComputeChain::TComputeChain(TDocument& doc, int area) : doc_(doc), area_(area) {}

TComputeChain::~TComputeChain() { Close(false); }

// Making a page first makes the pages above it by recursion: Sheet(3) on a new chain makes 3, then
// 2, then 1. The slot is filled before ConfigureSheet runs, since that reads the sheet back from
// sheets_.
TDBSheet* TComputeChain::Sheet(int page) {
  if (page < 1 || page >= kLevelPages) return nullptr;
  auto& sheet = sheets_[static_cast<std::size_t>(page)];
  if (sheet) return sheet.get();
  sheet = std::make_unique<TDBSheet>();
  sheet->SetScrollBars(TScrollStyle::ssNone);
  if (area_ != arSyn) {
    auto& layout = layouts_[static_cast<std::size_t>(page)];
    layout = doc_.MakeLayoutCtrl();
    sheet->SetLayoutCtrl(layout.get());
  }
  if (page > 1) sheet->SetParentSheet(Sheet(page - 1));
  ConfigureSheet(page);
  return sheet.get();
}

// Runs when a sheet is made and again at each Attach, so everything set here must bear being set
// twice. The page's sheet must already exist.
void TComputeChain::ConfigureSheet(int page) {
  TDBSheet* sheet = sheets_[static_cast<std::size_t>(page)].get();
  if (page == 1) {
    // As the top level's page: it is the one the title sheet refers to.
    sheet->SetGridDrawMode(1);
    sheet->SetSheetReference(area_ == arMit ? 3 : 1);
    sheet->SetRowSideDrawing(area_ == arMit ? 3 : 0);
  }
  doc_.ConfigureLevelSheet(*sheet, area_, page);
  const int cols = doc_.LevelColumnCount(area_);
  sheet->SetColCount(cols);
  if (TLayoutCtrl* layout = sheet->LayoutCtrl()) layout->SetPlainColCount(cols);
  // After ConfigureLevelSheet, which switches the cell cycle on and, for arSyn, sets the lines
  // drawing to 0: the program's settings must have the last word.
  if (const TSystemCtrl* system = doc_.SystemCtrl()) {
    sheet->SetIsCellOnCycle(system->CellCycle() == 1);
    sheet->SetLinesDrawing(system->LayoutLines());
  }
}

void TComputeChain::Attach() {
  attached_ = true;
  for (int p = 1; p < kLevelPages; ++p)
    if (sheets_[static_cast<std::size_t>(p)]) ConfigureSheet(p);
}

void TComputeChain::Detach() {
  attached_ = false;
  Close(false);
  // A sheet that still holds a level, because Close could not leave it, keeps its table and tree.
  for (auto& sheet : sheets_)
    if (sheet && !sheet->LevelShown()) {
      sheet->SetTable(nullptr);
      sheet->SetDBTree(nullptr);
    }
}

TDBSheet* TComputeChain::MadeSheet(int page) const {
  return page >= 1 && page < kLevelPages ? sheets_[static_cast<std::size_t>(page)].get() : nullptr;
}

// The level stays held. Page 1 has no sheet above, so nothing happens there.
void TComputeChain::PassTotalsUp(int page) {
  TDBSheet* sheet = sheets_[static_cast<std::size_t>(page)].get();
  TDBSheet* upper = page > 1 ? sheets_[static_cast<std::size_t>(page - 1)].get() : nullptr;
  if (sheet && upper) (void)doc_.LeaveLevel(*sheet, upper, true, TDocument::TLeave::Stay);
}

TDBSheet* TComputeChain::HoldTopLevel() {
  TDBSheet* top = Sheet(1);
  return top->ShowLevel(0) ? top : nullptr;
}

// The chain's length is its deepest level: three entries with first 2 settle sheets 2 and 3. An
// empty chain, or first beyond its end, changes nothing.
void TComputeChain::Show(const TLevelChain& chain, int first) {
  const int level = static_cast<int>(chain.size());
  if (level < 1 || level >= kLevelPages || first < 1 || first > level) return;
  doc_.SettleAndShowChain(*this, chain, {.Level = level, .Lowest = first, .FirstShown = first});
}

// Deepest first, so that a level has taken the totals from below before it passes on its own. With
// sheets 2 and 3 held and 1 empty, 3 passes into 2 and 2 into above.
void TComputeChain::Close(bool totals, TDBSheet* above) {
  for (int i = kLevelPages - 1; i >= 1; --i) {
    TDBSheet* sheet = sheets_[static_cast<std::size_t>(i)].get();
    if (!sheet || !sheet->LevelShown()) continue;
    TDBSheet* upper = i > 1 ? sheets_[static_cast<std::size_t>(i - 1)].get() : nullptr;
    if (!upper || !upper->LevelShown()) upper = above;
    if (!totals) upper = nullptr;
    (void)doc_.LeaveLevel(*sheet, upper, true, TDocument::TLeave::Close);
  }
}
