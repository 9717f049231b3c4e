#pragma once
// The level sheets a whole-document recalculation computes an area on: up to ten, one per
// level page, made when first needed, without a parent and never shown (no scroll bars, so no
// thumb work), each with its own layout controller, configured as the document's level pages
// are. Sheet k holds a level owned by a row of sheet k - 1, as on the window's pages. The
// document keeps them between walks (their layout controllers keep the layouts they read);
// between walks they hold no level and are tied to no table or tree.
#include "document/Document.h"
#include "document/LevelPages.h"
#include "document/LevelWalk.h"
#include "foundation/WorkFolderNames.h"

#include <array>
#include <memory>

class TDBSheet;

class TComputeChain : public TLevelPages {
 public:
  TComputeChain(TDocument& doc, int area);
  // Every level still held is written back first.
  ~TComputeChain() override;
  TComputeChain(const TComputeChain&) = delete;
  TComputeChain& operator=(const TComputeChain&) = delete;

  // Ties the sheets made so far to the document again, configured as new ones would be (the
  // definitions, layouts and program settings may have changed since the last walk).
  void Attach();
  // Closes every level without passing totals and unties the sheets from table and tree.
  void Detach();
  // Between Attach and Detach: the sheets are tied to the document.
  bool Attached() const { return attached_; }
  // The sheet of a level page 1..10, made on first use; null for other pages.
  TDBSheet* Sheet(int page) override;
  TDBSheet* MadeSheet(int page) const override;
  int PageCount() const override { return kLevelPages; }
  // Holds the chain's levels on sheets first..n: the deeper sheets pass their totals up and
  // close, each sheet that holds another owner's level passes its totals up and takes the
  // chain's. With first > 1 the owners above are held elsewhere (a window's page).
  void Show(const TLevelChain& chain, int first = 1);
  // Passes every level's totals up, deepest first, and writes back and closes each (the top
  // level too), or with totals false only writes back and closes. The highest level held passes
  // its totals into above, the sheet that holds its owning row, when one is given.
  void Close(bool totals, TDBSheet* above = nullptr);
  // The level on sheet page passes its totals into its owning row on the sheet above.
  void PassTotalsUp(int page);
  // The top level held on sheet 1, as the window's top level page holds it: the title sheet's
  // formulas read it there. Null when the level held before could not be written back. A
  // table error may throw.
  TDBSheet* HoldTopLevel();

 private:
  void ConfigureSheet(int page);

  TDocument& doc_;
  int area_;
  bool attached_ = false;
  std::array<std::unique_ptr<TDBSheet>, kLevelPages> sheets_;
  std::array<std::unique_ptr<TLayoutCtrl>, kLevelPages> layouts_;
};
