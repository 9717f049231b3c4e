#pragma once
// "未転送列の上位列設定": for each summed detail column that its definition carries to no upper
// total, the column whose total its restated total uses, chosen from a list of every item.
#include "dialogs/ZoLayoutSumForm.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class TSpreadSheet;

class TZoUpColumnForm : public QDialog {
 public:
  explicit TZoUpColumnForm(QWidget* parent = nullptr);
  ~TZoUpColumnForm() override;

  // One row per entry (record ID its detail column), the list offering `items`.
  void SetColumns(const std::vector<TUntransferredColumn>& columns, const std::vector<std::string>& items);
  // Each entry takes the text of the row whose record ID is its detail column.
  void StoreColumns(std::vector<TUntransferredColumn>& columns) const;
  bool Modified() const;
  void accept() override;
  TSpreadSheet& UpperSheet() { return *sheet_; }

 private:
  std::unique_ptr<TSpreadSheet> sheet_;
  std::vector<std::string> items_;
  std::vector<std::string> rowHeads_;
};
