// Loading a document window from its work folder: the document loads itself
// (document/DocumentLoad.cpp); the window shows the top levels, the title sheet and the focus.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "app/MDIChildHost.h"

#include <QTabWidget>

namespace fs = std::filesystem;

bool TMDIChild::LoadDocument(const fs::path& workFolder, TOpenMode openMode) {
  // The window opens on the document area; the reference and extended areas, hidden, are read
  // when first shown or wanted.
  areaPending_ = {false, true, true};
  TWindowDocumentHost host(*this);
  if (!doc_->Load(workFolder, openMode, host)) {
    areaPending_ = {};
    return false;
  }
  if (shownOnce_) WatchPendingAreas();
  currentArea_ = 0;
  focusKind_ = fkTree;
  cxTreePageCtrl->setCurrentIndex(0);
  DecideRecalculation(openMode);

  doc_->TitleSheet()->setFocus();
  currentArea_ = 0;
  focusKind_ = fkMit;
  return true;
}

void TMDIChild::DecideRecalculation(TOpenMode openMode) {
  TWindowDocumentHost host(*this);
  if (!doc_->SettleAfterLoad(openMode, host)) return;
  Recalculate(0);
  doc_->NoteChange(TDocChange::RecalculatedOnOpen);
}

void TMDIChild::LoadRootSheet(int area, bool force) {
  TDBSheet* root = LevelSheet(area, 1);
  if (!root || (root->LevelShown() && !force)) return;
  if (root->LevelShown() && !root->ShowLevel(-1)) return;  // a level that could not be written stays
  (void)root->ShowLevel(0);  // nothing is shown now, so nothing can fail to be written back
}

