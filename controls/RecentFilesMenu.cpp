// The recent-files list, its menu entries and its ini section.
#include "controls/RecentFilesMenu.h"

#include "platform/IniFile.h"
#include "platform/Log.h"
#include "platform/Sjis.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <cstdio>

namespace {
// Keeps a newest-first list of names and mirrors it as numbered actions in a menu while active.
// Activation loads the list and builds the entries; each later change of list, count or target
// deletes all added actions and builds them again from the list. Deactivation or destruction while
// active saves the list and removes the entries. A click travels back through the caption bytes
// stored in the action, whose fixed-width number prefix is cut off to recover the name.
const std::string& NoTargetMessage() {
  static const std::string m = vela::SjisFromUtf8("ターゲットが指定されていません");
  return m;
}
}  // namespace

int THistoryList::IndexOf(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& item = items_[static_cast<std::size_t>(i)];
    if (utf8_ ? QString::fromStdString(item).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0
              : vela::SjisSameText(item, name))
      return i;
  }
  return -1;
}

void THistoryList::Delete(int index) {
  if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
}

int THistoryList::Add(const std::string& name) {
  const int i = IndexOf(name);
  if (i < 0) {
    // A new name goes to the front; when 16 are held, the resize drops the oldest.
    items_.insert(items_.begin(), name);
    if (Count() > MaxCount) items_.resize(MaxCount);
  } else {
    // Copied out before the erase, which shifts the later elements. With [b, A] held, adding "a"
    // gives [A, b].
    std::string stored = items_[static_cast<std::size_t>(i)];
    items_.erase(items_.begin() + i);
    items_.insert(items_.begin(), std::move(stored));
  }
  return 0;
}

THistoryMenu::THistoryMenu(QObject* parent) : QObject(parent) {}

THistoryMenu::~THistoryMenu() {
  if (active_) Save();
  RemoveItems();
}

// Loading comes before the target check, so after the exception the menu is inactive but the list
// holds what was loaded.
void THistoryMenu::SetActive(bool value) {
  if (value == active_) return;
  active_ = value;
  if (value) {
    Load();
    if (!target_) {
      active_ = false;
      throw EHistoryMenuError(NoTargetMessage());
    }
    BuildItems();
  } else {
    Save();
    RemoveItems();
  }
}

// Limits how many entries are shown and loaded, not how many the list keeps: 20 becomes 16, and a
// value below 1 shows none.
void THistoryMenu::SetHistoryNum(int count) {
  if (count == historyNum_) return;
  historyNum_ = std::min(count, THistoryList::MaxCount);
  if (active_) BuildItems();
}

QMenu* THistoryMenu::ParentMenu(QAction* a) {
  for (QObject* o : a->associatedObjects())
    if (auto* m = qobject_cast<QMenu*>(o)) return m;
  return nullptr;
}

void THistoryMenu::SetTargetMenuItem(QAction* item) {
  if (item == target_.data()) return;
  // Without this, the old target's later destruction would still close the menu that now serves
  // the new one.
  if (target_) disconnect(target_, nullptr, this, nullptr);
  if (item) {
    // Shown items go before the target does; a destroyed target leaves nothing to place at.
    RemoveItems();
    target_ = item;
    connect(item, &QObject::destroyed, this, [this] {
      RemoveItems();
      target_ = nullptr;
      Close();
    });
    // An action is top level when a menu bar holds it. Only a separator that sits in a menu gets
    // the entries beside it; any other item takes them in its submenu.
    bool topLevel = false;
    for (QObject* o : item->associatedObjects())
      if (qobject_cast<QMenuBar*>(o)) topLevel = true;
    if (topLevel)
      placement_ = Placement::TopLevel;
    else if (item->isSeparator() && ParentMenu(item))
      placement_ = Placement::AfterSeparator;
    else
      placement_ = Placement::Own;
    if (active_) BuildItems();
  } else {
    RemoveItems();
    // Cleared before Close, which saves the list if the menu was active.
    target_ = nullptr;
    Close();
  }
}

// While inactive only the list changes, and a later activation replaces it with the loaded one.
void THistoryMenu::AddHistory(const std::string& fileName) {
  if (fileName.empty()) return;
  list_.Add(fileName);
  if (active_) BuildItems();
}

void THistoryMenu::RemoveHistory(const std::string& fileName) {
  if (fileName.empty()) return;
  const int i = list_.IndexOf(fileName);
  if (i < 0) return;
  list_.Delete(i);
  if (active_) BuildItems();
}

void THistoryMenu::Load() {
  if (isIniFile_)
    LoadFromIniFile();
  else
    LoadFromRegistry();
}

void THistoryMenu::Save() {
  if (isIniFile_)
    SaveToIniFile();
  else
    SaveToRegistry();
}

void THistoryMenu::LoadFromIniFile() {
  // Emptied before the early returns, so a missing file or name gives an empty list rather than
  // the old one.
  list_.Clear();
  if (keyName_.empty() || sectionName_.empty()) return;
  vela::TIniFile ini(keyName_);
  if (!ini.Exists()) return;
  // A "Count" that is no integer reads no entries.
  const int count = ini.ReadInteger(sectionName_, "Count", 0);
  const int n = std::min(count, historyNum_);
  // Read from the oldest up, since Add puts each name on top: with three entries, H2, H1, H0 leave
  // H0 first. A negative count reads nothing.
  for (int i = n - 1; i >= 0; --i) {
    std::string v = ini.ReadString(sectionName_, "H" + std::to_string(i));
    if (list_.Utf8()) v = vela::Utf8OrSjisToUtf8(v);
    if (!v.empty()) list_.Add(v);
  }
}

// Writes the whole list, including names beyond the shown number. Nothing is written unless the
// ini file already exists.
void THistoryMenu::SaveToIniFile() {
  if (keyName_.empty() || sectionName_.empty()) return;
  vela::TIniFile ini(keyName_);
  if (!ini.Exists()) return;
  (void)ini.WriteInteger(sectionName_, "Count", list_.Count());  // refused only for a bad section name, as is every entry
  // A name the ini syntax cannot hold is left out, not left behind with the entry it replaces.
  for (int i = 0; i < list_.Count(); ++i)
    if (const std::string key = "H" + std::to_string(i); !ini.WriteString(sectionName_, key, list_[i]))
      ini.DeleteKey(sectionName_, key);
  std::string why;
  if (!ini.UpdateFile(&why)) qCWarning(lcControls) << "recent files not saved:" << vela::LogText(why);
}

void THistoryMenu::LoadFromRegistry() { list_.Clear(); }

void THistoryMenu::SaveToRegistry() {}

void THistoryMenu::RemoveItems() {
  // A deleted action leaves every menu that shows it. The menu is not touched here: when the
  // target goes with its menu, the menu is already half destroyed.
  for (auto& a : added_) delete a.data();
  added_.clear();
}

void THistoryMenu::BuildItems() {
  // Old entries go first, so the checks below see only the menu's own actions.
  RemoveItems();
  if (!target_ || historyNum_ < 1 || list_.Count() == 0) return;
  const int last = std::min(list_.Count(), historyNum_) - 1;

  QMenu* menu = nullptr;
  QAction* before = nullptr;  // insert before this action (nullptr: append)
  if (placement_ == Placement::AfterSeparator) {
    menu = ParentMenu(target_);
    if (!menu) return;
    const auto acts = menu->actions();
    const auto at = acts.indexOf(target_.data());
    // Inserting each entry before the action that follows the target keeps them in list order; a
    // target at the end of its menu makes them append.
    before = at + 1 < acts.size() ? acts[at + 1] : nullptr;
  } else {
    menu = target_->menu();
    if (!menu) {
      // An item without a submenu gets one, as a menu item with children becomes a submenu.
      menu = new QMenu(qobject_cast<QWidget*>(target_->parent()));
      target_->setMenu(menu);
    }
  }

  // A top-level menu gets a separator ahead of the entries only when it has other items. After a
  // target separator, the closing one follows the entries instead.
  const bool separator =
      placement_ == Placement::AfterSeparator || (placement_ == Placement::TopLevel && !menu->actions().isEmpty());
  if (separator && placement_ == Placement::TopLevel) {
    auto* s = new QAction(this);
    s->setSeparator(true);
    menu->addAction(s);
    added_.emplace_back(s);
  }
  // Digits of the highest index plus "&" and a space. With 11 entries the width is 4, giving " &0
  // " and "&10 ", so one cut length fits every caption.
  prefixWidth_ = static_cast<int>(std::to_string(last).size()) + 2;
  for (int i = 0; i <= last; ++i) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%*s", prefixWidth_, ("&" + std::to_string(i) + " ").c_str());
    const std::string caption = std::string(prefix) + list_[i];
    auto* a = new QAction(list_.Utf8() ? QString::fromStdString(caption) : vela::SjisToQString(caption), this);
    // The caption is kept as bytes in the list's own encoding, so Choose can cut by byte count
    // without converting the shown text back.
    a->setData(QByteArray::fromStdString(caption));
    connect(a, &QAction::triggered, this, [this, a] { Choose(a); });
    menu->insertAction(before, a);
    added_.emplace_back(a);
  }
  if (separator && placement_ == Placement::AfterSeparator) {
    auto* s = new QAction(this);
    s->setSeparator(true);
    menu->insertAction(before, s);
    added_.emplace_back(s);
  }
}

std::vector<QAction*> THistoryMenu::Entries() const {
  std::vector<QAction*> out;
  for (const auto& a : added_)
    if (a && !a->isSeparator()) out.push_back(a);
  return out;
}

void THistoryMenu::Choose(QAction* entry) {
  if (!entry || !OnSelectHistory) return;
  const std::string caption = entry->data().toByteArray().toStdString();
  const auto cut = std::min(caption.size(), static_cast<std::size_t>(prefixWidth_));
  OnSelectHistory(this, caption.substr(cut));
}
