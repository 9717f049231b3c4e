#pragma once
// The pop-up menus of a document window as others reach them: the menu of its sheets, the menu
// of its trees and their items by name. The menus are the window's own (app/MDIChildPopup.cpp):
// a right click opens them, their items run what the main window's commands run.
#include "app/MDIChild.h"

class TDocumentPopups {
 public:
  explicit TDocumentPopups(const TMDIChild& w) : w_(w) {}

  // Their items are made when first wanted.
  QMenu* DataPopup() const { return w_.DataPopup(); }
  QMenu* TreePopup() const { return w_.TreePopup(); }
  // An item by its name ("VPRCInsert", "VPShowDownNode" ...); null for another name.
  QAction* PopupItem(const std::string& name) const { return w_.PopupItem(name); }

 private:
  const TMDIChild& w_;
};
