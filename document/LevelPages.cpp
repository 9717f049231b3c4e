// Settling and showing a chain of levels, on the document's own sheets and a window's pages alike.
#include "document/LevelPages.h"

#include "data/DBSheet.h"
#include "document/ComputeChain.h"
#include "document/Document.h"
#include "document/DocumentLog.h"

#include <memory>

// Finds, settles and shows the open levels of an area, on pages counted from 1. A TShownPages
// works through its current view, which is at first its own unplaced one: that hands out the
// document's sheets and ignores page notices. SettleAndShowChain first settles shown levels from
// the deepest page upwards, then puts the chain's levels on their pages. The save passes an empty
// chain, so only the settling runs, and UnwrittenPage can then tell whether a level kept unsaved
// changes.
TDBSheet* TLevelPages::Holding(int ownerId) const {
  for (int p = 1; p < PageCount(); ++p)
    if (TDBSheet* s = MadeSheet(p); s && s->LevelShown() && s->OwnerId() == ownerId) return s;
  return nullptr;
}

// Searches from the deepest page; 0 is free to mean none because pages count from 1.
int TLevelPages::UnwrittenPage() const {
  for (int p = PageCount() - 1; p >= 1; --p)
    if (const TDBSheet* s = MadeSheet(p); s && s->LevelShown() && s->Modified()) return p;
  return 0;
}

namespace {

// The pages as they are before a view is placed: the sheets made so far, on no page.
class TUnplacedView : public TPageView {
 public:
  TUnplacedView(const TDocument& doc, int area) : doc_(doc), area_(area) {}
  TDBSheet* PlacedSheet(int page) override { return doc_.PageSheet(area_, page); }
  bool AreaRead() const override { return true; }
  int CurrentPage() const override { return 0; }
  std::string Caption(int page) const override { (void)page; return {}; }
  void PageLeft(int page) override { (void)page; }
  void PageTaking(int page, const TChainStep& step) override { (void)page, (void)step; }
  void PageTaken(int page) override { (void)page; }

 private:
  const TDocument& doc_;
  int area_;
};

}  // namespace

// view_ is initialised from unplaced_, so the class must declare unplaced_ first.
TShownPages::TShownPages(TDocument& doc, int area)
    : doc_(doc), area_(area), unplaced_(std::make_unique<TUnplacedView>(doc, area)), view_(unplaced_.get()) {}

TShownPages::~TShownPages() = default;

void TShownPages::Unplace() { view_ = unplaced_.get(); }

int TShownPages::PageCount() const { return kLevelPages; }

TDBSheet* TShownPages::MadeSheet(int page) const { return view_->AreaRead() ? doc_.PageSheet(area_, page) : nullptr; }

TShownPages& TDocument::ShownPages(int area) { return *shownPages_[static_cast<std::size_t>(area)]; }

void TDocument::SettleAndShowChain(TLevelPages& pages, const TLevelChain& chain, const TChainMove& move) {
  const int level = move.Level;
  const bool targetShown = level >= 1 && move.FirstShown <= level && static_cast<int>(chain.size()) >= level;
  const int target = targetShown ? chain[static_cast<std::size_t>(level - 1)].Id : -2;
  const TLeave stay = move.WriteBack ? TLeave::WriteBack : TLeave::Stay;
  // Deepest first, so that a level is left before the sheet above it, which LeaveLevel is handed
  // as upper.
  for (int i = pages.PageCount() - 1; i >= move.Lowest; --i) {
    if (i > 1 && i > level) pages.PageLeft(i);
    TDBSheet* sheet = pages.MadeSheet(i);
    if (!sheet || !sheet->LevelShown()) continue;
    if (i == 1 && level <= 1) {
      (void)LeaveLevel(*sheet, nullptr, false, move.Drop ? TLeave::Close : stay);
    } else {
      TDBSheet* upper = i > 1 ? pages.Sheet(i - 1) : nullptr;
      (void)LeaveLevel(*sheet, upper, move.Totals, i > level ? TLeave::Close : stay);
    }
    // With Level 3 and target 12, page 4 is closed, and if page 3 already holds 12, pages 2 and 1
    // stay untouched. A write-back goes on down to Lowest.
    if (!move.WriteBack && i <= level && sheet->OwnerId() == target) break;
  }
  if (!targetShown || level >= pages.PageCount()) return;
  for (int p = level; p >= move.FirstShown; --p) {
    TDBSheet* sheet = pages.Sheet(p);
    if (!sheet) continue;
    // FirstShown must be at least 1 for this index; targetShown ensures the chain reaches level.
    const TChainStep& step = chain[static_cast<std::size_t>(p - 1)];
    pages.PageTaking(p, step);
    // A sheet already holding the level is not loaded again.
    if (sheet->OwnerId() != step.Id && !sheet->ShowLevel(step.Id))
      qCWarning(lcDocument) << "level" << step.Id << "not held: the level before could not be written";
    pages.PageTaken(p);
  }
}
