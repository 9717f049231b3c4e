// The drop-down list with integer keys.
#include "controls/IndexComboBox.h"

#include "platform/Sjis.h"

#include <optional>

TIndexCombBoxEx::TIndexCombBoxEx(QWidget* parent) : TOwnerDrawComboBox(parent) {
  resize(120, height());
  SetItemHeight(14);
}

void TIndexCombBoxEx::AddWithKey(int key, const std::string& sjis) {
  AddItem(sjis);
  // Clearing the items leaves the keys; the next addition cuts them to the item count.
  if (ItemCount() > 0) {
    // Items added without a key get 0 when this grows the vector.
    keys_.resize(static_cast<std::size_t>(ItemCount()));
    keys_.back() = key;
  }
}

void TIndexCombBoxEx::AddPathWithKey(int key, const std::filesystem::path& name) {
  const std::optional<std::string> sjis = vela::Utf8ToSjisChecked(name.string());
  AddWithKey(key, sjis.value_or(std::string()));
  // Replaces only the shown text: ItemText() still returns the Shift-JIS bytes, empty when the
  // name could not be converted.
  setItemText(ItemCount() - 1, QString::fromStdString(name.string()));
}

int TIndexCombBoxEx::SelectedKey() const {
  const int i = ItemIndex();
  if (i < 0 || i >= static_cast<int>(keys_.size())) return -1;
  return keys_[static_cast<std::size_t>(i)];
}

void TIndexCombBoxEx::SelectByKey(int key) {
  for (int i = 0; i < ItemCount(); ++i) {
    if (i >= static_cast<int>(keys_.size())) return;
    if (keys_[static_cast<std::size_t>(i)] == key) {
      SetItemIndex(i);
      return;
    }
  }
  // Reached when each item has a key and none matches: falls back to the first item. A key list
  // that runs out earlier returns above with the selection unchanged.
  if (ItemCount() > 0) SetItemIndex(0);
}
