#pragma once
// Drop-down list whose items carry integer keys (the default layout of each level).
#include "controls/OwnerDrawComboBox.h"

#include <filesystem>
#include <vector>

class TIndexCombBoxEx : public TOwnerDrawComboBox {
 public:
  explicit TIndexCombBoxEx(QWidget* parent = nullptr);

  void AddWithKey(int key, const std::string& sjis);
  // An item that shows a file name as the file system holds it (no code page 932 text).
  void AddPathWithKey(int key, const std::filesystem::path& name);
  int SelectedKey() const;
  void SelectByKey(int key);
  const std::vector<int>& Keys() const { return keys_; }

 private:
  std::vector<int> keys_;
};
