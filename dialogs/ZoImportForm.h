#pragma once
// The import dialog: the target (the title sheet, an area, the shown level sheet), the quote
// character of other text, and the preview whose first row maps the file's fields to the
// target area's columns.
#include "data/AreaText.h"
#include "foundation/WorkFolderNames.h"

#include <QDialog>

#include <array>
#include <filesystem>
#include <string>

class QRadioButton;
class TImportSheet;
class TSheetCtrl;
class TStrSepCombBoxEx;

class TZoImportForm : public QDialog {
  Q_OBJECT

 public:
  explicit TZoImportForm(QWidget* parent = nullptr);
  ~TZoImportForm() override;

  // The preview; the command scans the file through it before SetupImport.
  TImportSheet& Preview() const { return *preview_; }

  // target: the preselection 0..4; currentArea 1..3 (0: the current sheet is no level sheet);
  // areas: the column definitions of each area's level sheet, null where there is none.
  void SetupImport(int target, int currentArea, const TImportOptions& options, const std::filesystem::path& fileName,
                   const std::array<TSheetCtrl*, kAreaCount>& areas, int currentLevel = 1);
  void SelectTarget(int target);
  int Target() const;
  char Quote() const;
  // The settings and the mapping list as confirmed (Target and Quote from the dialog).
  TImportOptions Options() const;
  const TImportMapping& Mapping() const { return mapping_; }

  void OKBtnClick();
  static std::string ConfirmText(int target, int currentArea, int level);
  // "[A]" .. "[Z]", "[AA]" ..: the title sheet's column of mapping column col (1-based).
  static std::string TitleColumnText(int col);

  QRadioButton* TargetButton(int target) const { return targets_[static_cast<std::size_t>(target)]; }
  TStrSepCombBoxEx* QuoteBox() const { return quote_; }

 private:
  TSheetCtrl* AreaCtrl(int target) const;
  int TargetArea(int target) const;
  void TargetSwitched(int target);
  void FillTitleMapping();
  bool LevelFieldValid() const;

  TImportSheet* preview_;
  TStrSepCombBoxEx* quote_;
  std::array<QRadioButton*, 5> targets_{};
  std::array<TSheetCtrl*, kAreaCount> areas_{};
  TImportOptions options_;
  TImportMapping mapping_;
  std::filesystem::path fileName_;
  int currentArea_ = 0;
  int currentLevel_ = 1;
  int shownTarget_ = 0;
};
