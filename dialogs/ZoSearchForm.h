#pragma once
// "検索" / "置換": the settings of a find or replace over a document, and the state of one
// pass. The document window runs each step through the callback.
#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The last settings of the program run (the main window keeps one).
struct TSearchInfo {
  std::uint8_t Direction = 0;  // always row by row
  std::uint8_t ReplaceMode = 0;
  int Scope = 0;     // 0 全て, 1 カレントシートのみ, 2 カレントシート＋下位階層
  int Columns = 0;   // 0 全て, 1 選択列のみ
  int TextKind = 0;  // 0 数式 (input texts), 1 値 (shown values)
  bool CaseSensitive = false;
  bool WholeCell = false;
  std::string SearchText;   // Shift-JIS
  std::string ReplaceText;  // Shift-JIS
};

class TZoSearchForm : public QDialog {
  Q_OBJECT

 public:
  // The callback's actions and answers.
  enum : int { saFindNext = 0, saReplace = 1, saReplaceAll = 2 };
  enum : int { srClose = -1, srNothing = 0, srShown = 1 };
  using TCallback = std::function<int(TZoSearchForm& form, const TSearchInfo& settings, int action)>;

  // settings: the main window's, read at the start and written by every step.
  explicit TZoSearchForm(TSearchInfo& settings, QWidget* parent = nullptr);

  // The owner ID of the sheet shown in an area (-1 none), for the start of a pass.
  std::function<int(int area)> ShownOwner;

  void StartSearch(int area, int mode, TCallback callback);
  void SetReplaceMode();
  void ResetSearch();
  // False (with a beep) when the settings cannot be searched.
  [[nodiscard]] bool StoreSettings();
  // The buttons.
  void FindNextClick();
  void ReplaceClick();
  void ReplaceAllClick();

  // ---- the pass, kept by the document window ----
  int Area = 0;             // 0 document, 1 reference, 2 extended
  int StartOwner = -1;      // -1: the whole document
  int CurrentOwner = -1;
  int MatchCol = -1, MatchRow = -1;
  std::vector<int> Visited;       // owners searched in this pass; -1 the title sheet
  std::vector<int> ColumnList;    // data columns of "選択列のみ"
  bool FirstCall = true;          // for the recalculation question
  bool SelectArea = true;
  bool Searched = false;          // a step ran: the undo steps go when the dialog closes
  bool ReplaceModeOn = false;

  QLineEdit* CharSrcEdit = nullptr;
  QLineEdit* CharDesEdit = nullptr;
  QComboBox* CharSelectBox = nullptr;
  QComboBox* CharColumnsBox = nullptr;
  QComboBox* CharValueBox = nullptr;
  QCheckBox* CaseCheck = nullptr;
  QCheckBox* WholeCheck = nullptr;
  QPushButton* FindBtn = nullptr;
  QPushButton* ReplaceBtn = nullptr;
  QPushButton* ReplaceAllBtn = nullptr;

 protected:
  // Placed as it is shown, when its size is final.
  void showEvent(QShowEvent* event) override;

 private:
  void Run(int action);
  void PlaceAtCorner();
  TSearchInfo& settings_;
  TCallback callback_;
  QLabel* desLabel_ = nullptr;
  QLabel* srcLabel_ = nullptr;
  bool loading_ = false;
};
