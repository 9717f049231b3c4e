#pragma once
// "入力順設定": the detail items of a layout in the order Enter visits them in a level sheet's
// layout view; rows are dragged into order.
#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class TSpreadSheet;

class TZoInputOrderForm : public QDialog {
 public:
  explicit TZoInputOrderForm(QWidget* parent = nullptr);
  ~TZoInputOrderForm() override;

  // One row per item text (Shift-JIS), from row 1.
  void SetItems(const std::vector<std::string>& items);
  // The texts of rows 1.. as they now stand (empty rows included up to the item count).
  std::vector<std::string> Items() const;
  void accept() override;
  TSpreadSheet& OrderSheet() { return *sheet_; }

 private:
  std::unique_ptr<TSpreadSheet> sheet_;
  int count_ = 0;
};
