#pragma once
// The recent-files list and the numbered menu entries that show it, stored in an ini file.
#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

class QAction;
class QMenu;

// File names, newest first, at most MaxCount; names compare ignoring case. Names are
// Shift-JIS, or UTF-8 paths when Utf8 is set.
class THistoryList {
 public:
  static constexpr int MaxCount = 16;

  bool Utf8() const { return utf8_; }
  void SetUtf8(bool v) { utf8_ = v; }

  // Puts the name at the top; a name already held moves there in its stored form. Gives 0.
  int Add(const std::string& name);
  int IndexOf(const std::string& name) const;  // -1 when absent
  void Delete(int index);
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& operator[](int i) const { return items_.at(static_cast<std::size_t>(i)); }
  const std::vector<std::string>& Items() const { return items_; }

 private:
  std::vector<std::string> items_;
  bool utf8_ = false;
};

// Activating without a target menu item.
class EHistoryMenuError : public std::runtime_error {
 public:
  explicit EHistoryMenuError(const std::string& sjisMessage)
      : std::runtime_error(sjisMessage), Message(sjisMessage) {}
  std::string Message;  // Shift-JIS
};

class THistoryMenu : public QObject {
 public:
  explicit THistoryMenu(QObject* parent = nullptr);
  ~THistoryMenu() override;

  bool Active() const { return active_; }
  // True loads the list and shows the entries (throws EHistoryMenuError without a target);
  // false saves the list and removes the entries.
  void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }

  bool IsIniFile() const { return isIniFile_; }
  void SetIsIniFile(bool v) { isIniFile_ = v; }
  int HistoryNum() const { return historyNum_; }
  void SetHistoryNum(int count);
  // The item at which the entries are placed: a menu of a menu bar (its menuAction), a
  // separator inside a menu, or another item of a menu (its own submenu takes the entries).
  QAction* TargetMenuItem() const { return target_; }
  void SetTargetMenuItem(QAction* item);
  const std::filesystem::path& KeyName() const { return keyName_; }  // the ini file
  void SetKeyName(std::filesystem::path v) { keyName_ = std::move(v); }
  const std::string& SectionName() const { return sectionName_; }
  void SetSectionName(std::string v) { sectionName_ = std::move(v); }
  // The names are file-system paths (UTF-8), written so to the ini file; a stored name that
  // is no UTF-8 is read as the Shift-JIS an earlier release wrote.
  bool Utf8Names() const { return list_.Utf8(); }
  void SetUtf8Names(bool v) { list_.SetUtf8(v); }

  std::function<void(THistoryMenu* sender, const std::string& fileName)> OnSelectHistory;

  bool HasHistory() const { return list_.Count() > 0; }
  void AddHistory(const std::string& fileName);
  void RemoveHistory(const std::string& fileName);
  const THistoryList& List() const { return list_; }

  void LoadFromIniFile();
  void SaveToIniFile();
  // No registry on this platform: loading empties the list, saving writes nothing.
  void LoadFromRegistry();
  void SaveToRegistry();

  // The menu entries shown now, in order (separators not counted).
  std::vector<QAction*> Entries() const;
  // Chooses an entry as a click on it does.
  void Choose(QAction* entry);

 private:
  enum class Placement { Own = 0, TopLevel = 1, AfterSeparator = 2 };
  static QMenu* ParentMenu(QAction* a);
  void Load();
  void Save();
  void RemoveItems();
  void BuildItems();

  THistoryList list_;
  bool active_ = false;
  bool isIniFile_ = false;
  int historyNum_ = 8;
  QPointer<QAction> target_;
  std::filesystem::path keyName_;
  std::string sectionName_ = "History";
  Placement placement_ = Placement::Own;
  int prefixWidth_ = 0;
  // The actions added, separator included.
  std::vector<QPointer<QAction>> added_;
};
