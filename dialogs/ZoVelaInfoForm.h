#pragma once
// "階層情報設定": the tree titles and the default print layout of each of the ten levels, for
// the document sheets and for the reference sheets.
#include <QDialog>

#include <array>

#include "foundation/WorkFolderNames.h"

class QLineEdit;
class TIndexCombBoxEx;
class TVelaInfoCtrl;

class TZoVelaInfoForm : public QDialog {
  Q_OBJECT

 public:
  explicit TZoVelaInfoForm(QWidget* parent = nullptr);

  // Holds the component (not owned) and fills the dialog from it.
  void ShowInfo(TVelaInfoCtrl* info);
  // True when the level's chosen layout differs from the component's default; with store the
  // choice goes into the component. False outside levels 1..10 or without component.
  bool MitLayoutChanged(int level, bool store);
  bool TanLayoutChanged(int level, bool store);
  void OKBtnClick();

  // Set by OK when the user chose to drop the cells' stored display attributes.
  bool ResetAttributes = false;

  QLineEdit* MitTreeTitle = nullptr;
  QLineEdit* TanTreeTitle = nullptr;
  std::array<TIndexCombBoxEx*, kLevelCount> MitLayout{};
  std::array<TIndexCombBoxEx*, kLevelCount> TanLayout{};

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillLayoutCombo(TIndexCombBoxEx& combo, int level, int kind);
  bool LayoutChanged(int kind, int level, bool store);
  TVelaInfoCtrl* info_ = nullptr;
};
