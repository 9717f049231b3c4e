#pragma once
// The system environment dialog: the program-wide settings of MASTER\SYSENV.VQV.
#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TFlatButtonEx;
class TGroupBoxEx;
class TSystemCtrl;

class TZoSystemEnvForm : public QDialog {
 public:
  explicit TZoSystemEnvForm(QWidget* parent = nullptr);

  void LoadSettings(const TSystemCtrl& system);
  // Every control into the settings (the folder text must be one CheckInput accepted).
  void StoreSettings(TSystemCtrl& system) const;
  // OK's check: with the data folder in use its name must be given, must be a folder and must
  // be text the settings file can hold. Empty when it passes, else the warning (Shift-JIS).
  std::string CheckInput() const;

  void DataFolderBtnClick();
  void ReferBtnClick();
  // Closes with OK when CheckInput passes; otherwise the warning and the dialog stays open.
  void OKBtnClick();
  void accept() override { OKBtnClick(); }

  QCheckBox* DataFolderBtn;
  QLineEdit* DataFolderEdit;
  TFlatButtonEx* ReferBtn;
  QCheckBox *WidthBtn, *HeightBtn, *CellOnCycleBtn, *SheetLineBtn;
  TGroupBoxEx* MmmInchGroup;
  QRadioButton *MmmBtn, *InchBtn;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
};

// The Settings menu's command: on OK the settings are stored, written to the settings file and
// applied to every open document (applyToAll). True when confirmed; errorText tells when the
// file could not be written (the settings are applied all the same).
bool RunSystemEnvDialog(TSystemCtrl& system, QWidget* parent, const std::function<void()>& applyToAll,
                        std::string* errorText = nullptr);
