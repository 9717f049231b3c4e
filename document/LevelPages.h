#pragma once
// The level sheets an area's chain of levels is held on: page 1 the top level, page n + 1 the
// level owned by a row of page n. The document's own unshown sheets (TComputeChain) are such
// pages, and so are its page sheets (TDocument::MakePageSheet, TShownPages), which a window
// places in its tabs and follows through its view (TPageView); one rule settles and shows a
// chain on either (TDocument::SettleAndShowChain).
#include "document/LevelWalk.h"

#include <memory>
#include <string>

class TDBSheet;
class TDocument;

class TLevelPages {
 public:
  virtual ~TLevelPages() = default;
  // Levels are held on pages 1..PageCount() - 1.
  virtual int PageCount() const = 0;
  // The sheet of a page, made when first needed; null when the page has none.
  virtual TDBSheet* Sheet(int page) = 0;
  // The same, null while it is not made (or its area is not read yet).
  virtual TDBSheet* MadeSheet(int page) const = 0;
  // A page deeper than the chain is left, before its level closes.
  virtual void PageLeft(int page) { (void)page; }
  // A page is to hold step's level, and has taken it (or kept the one it could not write).
  virtual void PageTaking(int page, const TChainStep& step) { (void)page, (void)step; }
  virtual void PageTaken(int page) { (void)page; }

  // The sheet holding the level ownerId owns; null when none does.
  TDBSheet* Holding(int ownerId) const;
  // The page whose level could not be written back: its sheet still holds it, marked changed;
  // the deepest such page, 0 when none is.
  int UnwrittenPage() const;
};

// How a chain is settled and shown: every page from the deepest down to Lowest passes its
// totals into its owning row on the page above (Totals: the summed columns too); those deeper
// than Level close, the others stay (WriteBack: are written back). Without WriteBack the walk
// stops at the page that already holds the target, chain[Level - 1], as the pages above hold
// its owners. With Level 0 or 1 the top level's page passes nothing up and closes only with
// Drop. Then pages Level down to FirstShown take chain[page - 1].
struct TChainMove {
  int Level = 0;
  int Lowest = 1;
  int FirstShown = 1;
  bool Totals = true;
  bool WriteBack = false;
  bool Drop = false;
};

// What shows an area's page sheets: it places each sheet on its page when the sheet is made,
// and its tabs follow the levels the pages take and leave. Until one is placed, nothing shows
// them and the pages change nothing but the sheets.
class TPageView {
 public:
  virtual ~TPageView() = default;
  // The page's sheet, made and placed when first needed (an area not read yet is read first);
  // null when the page has none.
  virtual TDBSheet* PlacedSheet(int page) = 0;
  // Whether the area is read: until then its pages show no level.
  virtual bool AreaRead() const = 0;
  // The page the user stands on.
  virtual int CurrentPage() const = 0;
  // The page's caption (UTF-8) for a message naming it, empty when it has none.
  virtual std::string Caption(int page) const = 0;
  // As TLevelPages's.
  virtual void PageLeft(int page) = 0;
  virtual void PageTaking(int page, const TChainStep& step) = 0;
  virtual void PageTaken(int page) = 0;
};

// An area's page sheets as a chain of levels, shown through the view placed on them.
class TShownPages : public TLevelPages {
 public:
  TShownPages(TDocument& doc, int area);
  ~TShownPages() override;
  TShownPages(const TShownPages&) = delete;
  TShownPages& operator=(const TShownPages&) = delete;
  // The view follows the pages until it is taken back (Unplace).
  void Place(TPageView& view) { view_ = &view; }
  void Unplace();
  int PageCount() const override;
  TDBSheet* Sheet(int page) override { return view_->PlacedSheet(page); }
  TDBSheet* MadeSheet(int page) const override;
  int CurrentPage() const { return view_->CurrentPage(); }
  std::string Caption(int page) const { return view_->Caption(page); }
  void PageLeft(int page) override { view_->PageLeft(page); }
  void PageTaking(int page, const TChainStep& step) override { view_->PageTaking(page, step); }
  void PageTaken(int page) override { view_->PageTaken(page); }

 private:
  TDocument& doc_;
  int area_;
  std::unique_ptr<TPageView> unplaced_;
  TPageView* view_;
};
