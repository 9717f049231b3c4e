// A table's record notifications handed to the level sheet it serves.
#include "data/SheetDataLink.h"

#include "platform/Table.h"

TSheetDataLink::TSheetDataLink(std::function<void()> dataSetChanged) : dataSetChanged_(std::move(dataSetChanged)) {}

TSheetDataLink::~TSheetDataLink() { SetTable(nullptr); }

void TSheetDataLink::SetTable(vela::TTable* table) {
  if (table == table_) return;
  if (table_) table_->RemoveObserver(observerId_);
  table_ = table;
  observerId_ = 0;
  if (table_)
    observerId_ = table_->AddObserver([this](vela::TTable&, vela::TDataEvent event) { Notified(event); });
}

bool TSheetDataLink::Active() const { return table_ && table_->Active(); }

void TSheetDataLink::Notified(vela::TDataEvent event) {
  // Opening and closing need nothing of their own; the sheet asks Active() when it writes.
  if (event == vela::TDataEvent::DataSetChanged && dataSetChanged_) dataSetChanged_();
}
