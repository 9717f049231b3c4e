// The level sheet's life: the data link is made with the sheet, a pending record is posted
// before it goes.
#include "data/DBSheet.h"
#include "data/DBSheetLoaded.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDBSheet, "vela.data.dbsheet")

TCustumDBSheet::TCustumDBSheet(QWidget* parent)
    : TSpreadSheet(parent), fDataLink([this] { DataSetChanged(); }), fLoaded(std::make_unique<TLoadedRecords>()) {
  // A level prints one page across: the columns that fit.
  SetFitAcross(true);
  // Tab moves to the next cell, as in every spreadsheet; the focus stays in the level.
  SetOptions(Options().With(goTabs));
}

TCustumDBSheet::~TCustumDBSheet() {
  try {
    (void)PostPendingRecord();  // reported through OnWriteError
  } catch (const std::exception& e) {
    qCWarning(lcDBSheet) << "pending record lost on close:" << e.what();
  }
  fDataLink.SetTable(nullptr);
}
