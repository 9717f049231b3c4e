#pragma once
// "データベース設定": the column definitions of a document's three areas, each shown as a small
// sheet (a column per data field, a row per part of the definition), with the log of what the
// user did to whole columns so that the document can be restructured the same way.
#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/OwningLists.h"
#include "foundation/SheetCtrl.h"
#include "foundation/WorkFolderNames.h"

class QTabBar;
class QTabWidget;
class QCheckBox;
class QMenu;
class TSpreadSheet;

// Rows of a definition sheet.
enum TDefineRow : int {
  drName = 1, drKind = 2, drFormula = 3, drUpper = 4, drUnused = 5,
  drRefLink = 6, drRefMode = 7, drExtLink = 8, drExtMode = 9, drRoundFirst = 10, drRoundLast = 19,
};

// Change-flag bits of an area.
enum : std::uint8_t { dcFormulaAdded = 1, dcFormulaRemoved = 2, dcRoundChanged = 4 };

// The kind texts in the order the lists show them; -1 for a text that is none.
int DefineKindCode(const std::string& text);
std::string DefineKindText(int code);  // empty for an unknown kind
// "小数第2位/四捨五入" and back; 0 and the empty text for none.
int RoundTextToCode(const std::string& text);
std::string RoundCodeToText(int code);
// The position (99 when unknown or the text has no "/" after its first character) and the
// method (0 when unknown).
void ParseRoundText(const std::string& text, int& position, int& method);

class TZoDBDefineForm : public QDialog {
  Q_OBJECT

 public:
  explicit TZoDBDefineForm(QWidget* parent = nullptr);
  ~TZoDBDefineForm() override;

  // ---- set by the caller before LoadDefinitions ----
  std::array<const TDBDefineList*, kAreaCount> Defines{};
  std::array<bool, kAreaCount> HasData{};

  // ---- read by the caller after OK ----
  std::array<std::uint8_t, kAreaCount> ChangeFlags{};
  std::array<TStrokeList, kAreaCount> ColumnStrokes;  // grid columns of the level sheets
  std::array<TStrokeList, kAreaCount> FieldStrokes;   // data fields, rebuilt at OK

  void LoadDefinitions();
  // 0 invalid (a message was shown), 1 valid and unchanged, 2 valid and modified.
  int CheckDefineSheet(int area, bool computeChanges, bool hasData);
  void CollectValueStrokes(int area, std::uint8_t flags);
  // row and col -1: the selection.
  bool ClearDefinitionCells(int area, int row, int col);
  // The definitions the sheet holds now, by data field (column c is field c - 1).
  void ReadDefinitions(int area, TDBDefineList& out) const;
  bool SheetModified(int area) const;

  TSpreadSheet& Sheet(int area) const { return *sheets_[static_cast<std::size_t>(area)]; }
  int CurrentArea() const;
  // 0 the definitions, 1 the rounding codes; false when leaving was refused.
  bool SetDefineTab(int tab);
  int DefineTab() const { return tab_; }
  bool SetPage(int area);
  void SetShowAllColumns(bool on);

  // ---- commands of the pop-up menu, on the shown sheet's selection ----
  void InsertColumnsCommand();
  void DeleteColumnsCommand();
  void ClearColumnsCommand();
  void RoundCommand();

  void OKBtnClick();

  // The kind code of a sheet column, -1 when it has none.
  int ColumnKind(int area, int col) const;
  // The column an upper-total cell names, -1 for none.
  int UpperColumnIndex(int area, int col) const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetupSheet(int area);
  void LoadArea(int area);
  void UpdateRowVisibility();
  void UpdateColumnVisibility();
  bool LeaveSheetEditor(TSpreadSheet& s);
  std::string UpdateCells(int area, int row, int col, const std::string& value, int key, bool& status);
  std::string InputEntry(int area, int row, int col, const std::string& value) const;
  bool CanEditCell(int area, int row, int col) const;
  void ListAssign(int area, std::vector<std::string>& list, int row, int col) const;
  std::string EllipsisClick(int area, int row, int col, bool& status);
  void AcceptTabAction(int area, int src, int des, int count, int action);
  bool IsRegistered(int area, int col) const;
  bool RegisteredFrom(int area, int first, int last) const;
  int LastNamedColumn(int area) const;
  int FindNamedColumn(int area, const std::string& name) const;
  const TDBDefRecord* Stored(int area, int col) const;
  bool Fail(int area, int row, int col, const char* message);
  std::uint8_t ComputeChanges(int area, int last) const;
  void RebuildFieldStrokes(int area);
  void PopupMenu(const QPoint& at);

  std::array<std::unique_ptr<TSpreadSheet>, kAreaCount> sheets_;  // TDefineSheet
  std::array<bool, kAreaCount> modified_{};
  QTabBar* tabBar_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QCheckBox* showAll_ = nullptr;
  QMenu* popup_ = nullptr;
  int tab_ = 0;
  int page_ = arMit;
};
