#pragma once
// The level sheets an area's chain of levels is held on: page 1 the top level, page n + 1 the
// level owned by a row of page n. The document's own unshown sheets (TComputeChain) are such
// pages, and so are a window's level pages, the document's page sheets (TDocument::
// MakePageSheet) the window places in its tabs and with the document (TDocument::
// PlaceLevelPages); one rule settles and shows a chain on either
// (TDocument::SettleAndShowChain).
#include "document/LevelWalk.h"

#include <string>

class TDBSheet;

class TLevelPages {
 public:
  virtual ~TLevelPages() = default;
  // Levels are held on pages 1..PageCount() - 1.
  virtual int PageCount() const = 0;
  // The sheet of a page, made when first needed; null when the page has none.
  virtual TDBSheet* Sheet(int page) = 0;
  // The same, null while it is not made (or its area is not read yet).
  virtual TDBSheet* MadeSheet(int page) const = 0;
  // Whether the pages hold levels now: a window's pages always, the document's own sheets
  // only for an operation's time.
  virtual bool Holds() const = 0;
  // The page the user stands on; with none, the deepest page that holds a level.
  virtual int CurrentPage() const;
  // The page's caption (UTF-8) for a message naming it, empty when it has none.
  virtual std::string Caption(int page) const { (void)page; return {}; }
  // A page deeper than the chain is left, before its level closes.
  virtual void PageLeft(int page) { (void)page; }
  // A page is to hold step's level, and has taken it (or kept the one it could not write).
  virtual void PageTaking(int page, const TChainStep& step) { (void)page, (void)step; }
  virtual void PageTaken(int page) { (void)page; }

  // The sheet holding the level ownerId owns; null when none does.
  TDBSheet* Holding(int ownerId) const;
  // The same while the pages hold levels (Holds).
  TDBSheet* Shown(int ownerId) const { return Holds() ? Holding(ownerId) : nullptr; }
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
