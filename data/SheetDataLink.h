#pragma once
// The link between a level sheet and its table: it watches the table's notifications and hands
// record moves to the sheet it serves.
#include <functional>

namespace vela {
class TTable;
enum class TDataEvent;
}

class TSheetDataLink {
 public:
  // The sheet's handler of a moved or changed record.
  explicit TSheetDataLink(std::function<void()> dataSetChanged);
  ~TSheetDataLink();
  TSheetDataLink(const TSheetDataLink&) = delete;
  TSheetDataLink& operator=(const TSheetDataLink&) = delete;

  // Not owned; the table must outlive the link or be unset first.
  void SetTable(vela::TTable* table);
  vela::TTable* Table() const { return table_; }
  // A table is set and open.
  bool Active() const;

 private:
  void Notified(vela::TDataEvent event);

  vela::TTable* table_ = nullptr;
  int observerId_ = 0;
  std::function<void()> dataSetChanged_;
};
