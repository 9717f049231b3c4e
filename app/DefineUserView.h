#pragma once
// What the user saw before a database definition run, given back after it: the run closes every
// page and recalculates on the title page, and the user goes on where they stood, with the side
// panels as they were. Number columns the run adds take the number format of their area's number
// columns and a width that shows their totals.
#include "app/MDIChild.h"
#include "document/DocumentDefine.h"

#include <array>
#include <vector>

class TDefineUserView {
 public:
  // Taken before the pages close.
  explicit TDefineUserView(TMDIChild& w);

  // The number columns the change adds, read while the document holds the old definitions.
  void NoteAddedColumns(const TDefineChange& change);
  // After the change is applied, before the recalculation.
  void FormatAddedColumns();
  // After the recalculation: the added columns as wide as their totals, the place and the
  // panels back.
  void GiveBack();

 private:
  void FitAddedColumns(int area);

  TMDIChild& w_;
  TMDIChild::TPlace place_;
  bool tanShown_ = false;
  bool tanOut_ = true;
  bool synShown_ = false;
  std::array<std::vector<int>, kAreaCount> added_;
};
