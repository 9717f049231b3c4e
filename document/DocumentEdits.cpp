// A user's edits through the document: each stores, writes through, passes totals up and notes
// the change in one place, on a window's level pages and on the document's own sheets alike.
#include "document/ComputeChain.h"
#include "document/Document.h"
#include "document/DocumentLog.h"
#include "document/LevelPages.h"
#include "document/LevelTotals.h"
#include "data/DBSheet.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <QTimer>

bool TDocument::LeaveLevel(TDBSheet& level, TDBSheet* upper, bool withTotals, TLeave then) {
  if (!level.LevelShown()) return true;
  if (upper) PassLevelTotals(level, *upper, withTotals);
  switch (then) {
    case TLeave::Stay:
      return true;
    case TLeave::WriteBack:
      if (level.WriteLevel(false)) return true;
      qCWarning(lcDocument) << "level" << level.OwnerId() << "not written";
      return false;
    case TLeave::Close:
      if (level.ShowLevel(-1)) return true;
      qCWarning(lcDocument) << "level" << level.OwnerId() << "not written; it stays shown";
      return false;
  }
  return false;
}

void TDocument::RefreshTitle() {
  // The title reads the top level where it is held: on its page, or on the document's own
  // sheets during one of its walks, which then holds it.
  if (TDBSheet* top = HeldLevelSheet(arMit, 0)) {
    if (gridCtrl_.SharedState() != 1) RecalcTitleOn(*top);
  } else if (!ComputeChainOf(arMit).Attached()) {
    RecalcTitleWithoutWindow();
  }
}

void TDocument::RecalcTitleOn(TDBSheet& top) {
  TSpreadSheet& title = *titleSheet_;
  TSpreadSheet* before = title.TabSheet();
  title.SetTabSheet(&top);
  title.RecalcAll();
  title.SetTabSheet(before);
}

bool TDocument::StoreRates() {
  std::string why;
  if (gridCtrl_.SaveRates(&why)) return true;
  vela::LogCaught(lcDocument(), "rate file not written: " + why);
  return false;
}

bool TDocument::StoreInfo() {
  NoteChange(TDocChange::Settings);
  std::string why;
  if (velaInfo_.SaveToFile(vela::NativePath(workFolder_, kInfoFile), &why)) return true;
  vela::LogCaught(lcDocument(), "information file not written: " + why);
  return false;
}

void TDocument::NoteSheetChange(TSpreadSheet& sheet, TDocChange what) {
  sheet.SetModified(true);
  NoteChange(what);
}

// Written once the event that edited it is over: the cells of a range action once.
void TDocument::ScheduleTitleWrite() {
  if (titleWriteDue_) return;
  titleWriteDue_ = true;
  QTimer::singleShot(0, titleSheet_.get(), [this] {
    titleWriteDue_ = false;
    (void)WriteTitleThrough();  // a failure is told through OnLateNotice
  });
}
