#pragma once
// Moving along a document window's chain of levels: the level pages shown, the levels up and
// down, the place the user stands, every area's pages closed. TDocumentNavigation
// is how the commands, the window's helpers and the tests reach it; navsteps are the steps the
// window's navigation, recalculation and saving share. All of it is app/MDIChildNavigate.cpp
// (CloseAreaLevels app/MDIChildHandlers.cpp).
#include "app/MDIChild.h"
#include "document/LevelPages.h"
#include "document/LevelWalk.h"
#include "foundation/Flags.h"

#include <string>
#include <vector>

class QTreeWidgetItem;

class TDocumentNavigation {
 public:
  explicit TDocumentNavigation(TMDIChild& w) : w_(w) {}

  // A page n shows the level owned by a row of page n - 1; closing a deeper page passes its
  // totals up into that row (sfTotals).
  // ownerId -1: only the pages around pageIndex are settled; caption: the page's tab (Shift-JIS).
  void ShowLevelPage(int area, int pageIndex, int ownerId, const std::string& caption, TShowFlags flags) {
    w_.ShowLevelPage(area, pageIndex, ownerId, caption, flags);
  }
  void ShowLinkedRow(int area, int linkedId) { w_.ShowLinkedRow(area, linkedId); }
  void LevelUp() { w_.LevelUp(); }
  void LevelDown() { w_.LevelDown(); }
  // Every area's level pages written back and closed, the window left on the title page
  // (totals: each deeper page's totals passed up first).
  void RefreshAllAreas(bool totals) { w_.RefreshAllAreas(totals); }
  // The plain-view pages above pageIndex take a changed column extent of their layout.
  void RefreshUpperLevelExtents(int area, int pageIndex) { w_.RefreshUpperLevelExtents(area, pageIndex); }
  // Writes back and closes every level of the area, the root level too; false when a level
  // could not be written and stays shown.
  bool CloseAreaLevels(int area) { return w_.CloseAreaLevels(area); }

  // Where the user stands (TMDIChild::TPlace).
  TMDIChild::TPlace CurrentPlace() const { return w_.CurrentPlace(); }
  int ActivePage(int area) const { return w_.ActivePage(area); }
  // The page showing the level ownerId owns (its index in pageIndex, -1 for none).
  TDBSheet* FindLevelSheet(int area, int ownerId, int* pageIndex = nullptr) const {
    return w_.FindLevelSheet(area, ownerId, pageIndex);
  }
  TLevelTree::TNode* FindNodeById(int area, int id) const { return w_.FindNodeById(area, id); }

 private:
  TMDIChild& w_;
};

// How a window shows an area's page sheets (TShownPages): each placed on its tab, the tabs
// following the levels the pages take and leave.
class TWindowPageView : public TPageView {
 public:
  TWindowPageView(TMDIChild& w, int area) : w_(w), area_(area) {}
  TDBSheet* PlacedSheet(int page) override { return w_.LevelSheet(area_, page); }
  bool AreaRead() const override { return !w_.AreaPending(area_); }
  int CurrentPage() const override { return TDocumentNavigation(w_).ActivePage(area_); }
  std::string Caption(int page) const override;
  void PageLeft(int page) override;
  void PageTaking(int page, const TChainStep& step) override;
  void PageTaken(int page) override;

 private:
  TMDIChild& w_;
  int area_;
};

namespace navsteps {

// chain[k] is the owner shown on page k + 1; the last one is the target.
void ShowChain(TMDIChild& w, int area, const std::vector<TChainStep>& chain, TShowFlags flags);
void EndEditingAll(TMDIChild& w);
// The node stands for a row that owns a level (or for the top level).
bool OwnsLevel(const QTreeWidgetItem* node);

}  // namespace navsteps
