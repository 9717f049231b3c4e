#pragma once
// Drop-down list whose items carry integer keys (the default layout of each level).
#include "controls/OwnerDrawComboBox.h"

#include <vector>

class TIndexCombBoxEx : public TOwnerDrawComboBox {
 public:
  explicit TIndexCombBoxEx(QWidget* parent = nullptr);

  void AddWithKey(int key, const std::string& sjis);
  int SelectedKey() const;
  void SelectByKey(int key);
  const std::vector<int>& Keys() const { return keys_; }

 private:
  std::vector<int> keys_;
};
