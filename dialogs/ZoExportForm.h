#pragma once
// The export dialog: what to write (the title sheet, an area, the shown level sheet with or
// without the levels below it), the options of the writer, the separator and the order.
#include "data/AreaText.h"
#include "foundation/WorkFolderNames.h"

#include <QDialog>

#include <array>
#include <string>

class QCheckBox;
class QRadioButton;

class TZoExportForm : public QDialog {
  Q_OBJECT

 public:
  explicit TZoExportForm(QWidget* parent = nullptr);

  // currentArea: 1 document, 2 reference, 3 extended for the current level sheet, 0 when the
  // current sheet is none. candidates: whether each area has a sheet to export;
  // currentHasOwners: whether the current sheet has a row that owns a level with data.
  void SetupExport(int currentArea, const std::array<bool, kAreaCount>& candidates, bool currentHasOwners,
                   int currentLevel = 1);
  int SelectedTarget() const;
  void ApplyTargetOptions(int target);
  // The options as chosen; Area and ParentID are the command's.
  TExportOptions Options() const;
  // "書類シートの全データをエクスポートします。" and the rest, by target.
  static std::string ConfirmText(int target, int currentArea, int level);
  // Said before a level-order file is written: the area-text import refuses it.
  static std::string LevelOrderNote();
  bool WritesLevelOrder() const;
  void OKBtnClick();

  QRadioButton* TargetButton(int target) const { return targets_[static_cast<std::size_t>(target)]; }
  QCheckBox* HeaderBox() const { return header_; }
  QCheckBox* MatchingBox() const { return matching_; }
  QCheckBox* PeriodBox() const { return period_; }
  QCheckBox* NonAddedBox() const { return nonAdded_; }
  QCheckBox* HiddenRowsBox() const { return hiddenRows_; }
  QCheckBox* HiddenCellsBox() const { return hiddenCells_; }
  QRadioButton* TabButton() const { return tab_; }
  QRadioButton* TreeOrderButton() const { return treeOrder_; }
  QRadioButton* LevelOrderButton() const { return levelOrder_; }

 private:
  std::array<QRadioButton*, 6> targets_{};
  QCheckBox* header_;
  QCheckBox* matching_;
  QCheckBox* period_;
  QCheckBox* nonAdded_;
  QCheckBox* hiddenRows_;
  QCheckBox* hiddenCells_;
  QRadioButton* comma_;
  QRadioButton* tab_;
  QRadioButton* treeOrder_;
  QRadioButton* levelOrder_;
  void ShowOrderOf(int target);

  int currentArea_ = 0;
  int currentLevel_ = 1;
  bool applying_ = false;
  bool orderForced_ = false;
  bool chosenLevelOrder_ = false;
};
