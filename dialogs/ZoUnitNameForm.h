#pragma once
// The name-master dialog: the ten pick lists of names (NAME00.TXT .. NAME09.TXT), one sheet a
// page, and whether the tree-display column offers its list.
#include <QDialog>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QPushButton;
class QTabWidget;
class TClipboardCtrl;
class TSpreadSheet;
class TSystemCtrl;

// The input kind of each page: 0 tree display, 2 name list 1, 12..19 name lists 2..9.
extern const std::array<int, 10> kNameMasterKinds;
// Rows of a page: one fixed row and 1000 names, more when a file holds more names.
constexpr int kNameSheetRows = 1001;

// Fills the sheet with the kind's names from row 1, column 1, with change tracking off, and
// leaves it unmodified. A list longer than the sheet makes the sheet grow, so that storing the
// page again keeps every name.
void LoadNameSheet(TSystemCtrl& system, int kind, TSpreadSheet& sheet);
// The names of the sheet in row order: empty cells and repeats (ignoring case) left out.
std::vector<std::string> NameSheetNames(const TSpreadSheet& sheet);
// Writes the kind's file from the sheet when the sheet was modified; true when nothing needed
// writing or the file was written (the sheet is then unmodified).
[[nodiscard]] bool StoreNameSheet(TSystemCtrl& system, int kind, TSpreadSheet& sheet, std::string* errorText = nullptr);

class TZoUnitNameForm : public QDialog {
 public:
  // Every sheet gets the clipboard controller (may be null).
  TZoUnitNameForm(TSystemCtrl& system, TClipboardCtrl* clipboard, QWidget* parent = nullptr);

  // The ten sheets and the check box from the settings.
  void LoadAll();
  // OK's writing: the modified pages, then the tree-display flag into the settings file; the
  // cached name master is dropped. False when a file could not be written (errorText says why;
  // the pages already written stay written).
  [[nodiscard]] bool StoreAll(std::string* errorText = nullptr);
  // A page change is refused while the current page's sheet is being edited.
  bool PageChanging() const;
  // OK: the current page's editor closes storing its text, the pages are written and the
  // dialog closes with OK; a write failure is reported and keeps the dialog open.
  void OKBtnClick();
  void accept() override { OKBtnClick(); }
  // Closing otherwise drops the text of an open editor.
  void reject() override;

  TSpreadSheet* CurrentSheet() const;

  QTabWidget* cxNamePageControl;
  std::array<TSpreadSheet*, 10> NameSheet{};
  QCheckBox* TreeTextCheckBox;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  TSystemCtrl& system_;
};

// The Settings menu's command: loads, shows and on OK stores. True when confirmed.
bool RunUnitNameDialog(TSystemCtrl& system, TClipboardCtrl* clipboard, QWidget* parent);
