#pragma once
// What a document window's sheets and trees show, and its dock panels, as the commands and
// others reach them: layout view, lines, the column command and link rows, the row totals,
// the trees' full items and synchronisation, formulas; the tree panel, the reference panel and
// the extended panel shown, hidden or toggled. The work is the window's own: the options and
// the panels' showing in app/MDIChildGlue.cpp, a press in a floating panel in
// app/MDIChildEvents.cpp.
#include "app/MDIChild.h"

class TDocumentView {
 public:
  explicit TDocumentView(TMDIChild& w) : w_(w) {}

  // The dock panels of the trees, of the reference area and of the extended area.
  TResizeDockPanel* TreePanel() const { return w_.TreePanel(); }
  TResizeDockPanel* ReferencePanel() const { return w_.ReferencePanel(); }
  TResizeDockPanel* ExtendedPanel() const { return w_.ExtendedPanel(); }
  // A floating tree panel of a window that is not the active one brings that window forward
  // (a press in the tree).
  void ActivateFromTreePanel(QWidget* clicked) { w_.ActivateFromTreePanel(clicked); }
  // The column link row shown (ToggleColumnLinks).
  bool ColLinks() const { return w_.ColLinks(); }

  void ToggleLayoutView() { w_.ToggleLayoutView(); }
  void ToggleLines() { w_.ToggleLines(); }
  void ToggleColumnCommands() { w_.ToggleColumnCommands(); }
  void ToggleColumnLinks() { w_.ToggleColumnLinks(); }
  void ToggleRowTotals() { w_.ToggleRowTotals(); }
  void ToggleFullItemView() { w_.ToggleFullItemView(); }
  void ToggleTreeSync() { w_.ToggleTreeSync(); }
  void ToggleFormulas() { w_.ToggleFormulas(); }
  void ShowTreePanel(TPanelMode mode) { w_.ShowTreePanel(mode); }
  // pin: a panel that hides automatically is pinned and shown.
  void ShowReferencePanel(TPanelMode mode, bool pin) { w_.ShowReferencePanel(mode, pin); }
  void ShowSidePanels(TPanelMode mode) { w_.ShowSidePanels(mode); }

 private:
  TMDIChild& w_;
};
