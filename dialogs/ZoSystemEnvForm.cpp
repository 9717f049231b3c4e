// The system environment dialog.
#include "dialogs/ZoSystemEnvForm.h"

#include "controls/FlatButtonEx.h"
#include "dialogs/GroupBoxEx.h"
#include "foundation/FileHelpers.h"
#include "foundation/SystemCtrl.h"
#include "platform/DialogService.h"
#include "platform/Files.h"
#include "platform/Sjis.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Edits the program-wide settings in a modal dialog and saves them to the settings file.
// RunSystemEnvDialog runs the whole sequence: LoadSettings fills the controls, OK passes through
// CheckInput, and only after acceptance does StoreSettings copy the controls back, followed by the
// save and the callback for open documents. The settings object is therefore untouched while the
// dialog is open, and cancelling needs no undo.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The object name is an ASCII identifier while the caption is UTF-8 Japanese, hence the two
// conversions.
QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QCheckBox(U(caption), parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

}  // namespace

TZoSystemEnvForm::TZoSystemEnvForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(U("システム環境設定"));
  // This replaces the whole flag set instead of adding to it, so only the hints listed here
  // remain.
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  auto* folderGroup = new QGroupBox(U(" データフォルダ "), this);
  DataFolderBtn = Check(folderGroup, "DataFolderBtn", " データを保存するフォルダを指定する");
  DataFolderEdit = new QLineEdit(folderGroup);
  DataFolderEdit->setObjectName(QStringLiteral("DataFolderEdit"));
  ReferBtn = new TFlatButtonEx(folderGroup);
  ReferBtn->setObjectName(QStringLiteral("ReferBtn"));
  ReferBtn->SetCaption(vela::SjisFromUtf8("参照(&R)"));
  ReferBtn->setMinimumWidth(72);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(new QLabel(U("フォルダ名"), folderGroup));
  folderRow->addWidget(DataFolderEdit, 1);
  folderRow->addWidget(ReferBtn);
  auto* folderLayout = new QVBoxLayout(folderGroup);
  folderLayout->addWidget(DataFolderBtn);
  folderLayout->addLayout(folderRow);

  auto* sizeGroup = new QGroupBox(U(" レイアウト表示したシートのサイズ変更 "), this);
  WidthBtn = Check(sizeGroup, "WidthBtn", " 列幅の変更を行う");
  HeightBtn = Check(sizeGroup, "HeightBtn", " 行高の変更を行う");
  auto* sizeLayout = new QHBoxLayout(sizeGroup);
  sizeLayout->addWidget(WidthBtn);
  sizeLayout->addWidget(HeightBtn);

  auto* sheetGroup = new QGroupBox(U(" 書類シート関連の設定 "), this);
  CellOnCycleBtn = Check(sheetGroup, "CellOnCycleBtn", " セルのサイクル移動を行う");
  SheetLineBtn = Check(sheetGroup, "SheetLineBtn", " レイアウト表示したシートの罫線を表示する");
  auto* sheetLayout = new QVBoxLayout(sheetGroup);
  sheetLayout->addWidget(CellOnCycleBtn);
  sheetLayout->addWidget(SheetLineBtn);

  auto* unitGroup = new QGroupBox(U(" 座標系 "), this);
  // Both unit buttons are children of this group, which makes them exclusive; LoadSettings can
  // check one and rely on the other being cleared.
  MmmInchGroup = new TGroupBoxEx(unitGroup);
  MmmInchGroup->setObjectName(QStringLiteral("MmmInchGroup"));
  MmmBtn = new QRadioButton(U(" ミリ入力を行う"), MmmInchGroup);
  MmmBtn->setObjectName(QStringLiteral("MmmBtn"));
  InchBtn = new QRadioButton(U(" インチ入力を行う"), MmmInchGroup);
  InchBtn->setObjectName(QStringLiteral("InchBtn"));
  MmmBtn->setChecked(true);
  auto* unitButtons = new QHBoxLayout(MmmInchGroup);
  unitButtons->setContentsMargins(0, 0, 0, 0);
  unitButtons->addWidget(MmmBtn);
  unitButtons->addWidget(InchBtn);
  (new QVBoxLayout(unitGroup))->addWidget(MmmInchGroup);

  OKBtn = new QPushButton(U("　ＯＫ　"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(U("キャンセル"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* all = new QVBoxLayout(this);
  for (QWidget* g : {folderGroup, sizeGroup, sheetGroup, unitGroup}) all->addWidget(g);
  all->addLayout(buttons);
  // The height comes from the size hint, so this has to follow the building of the layouts.
  resize(440, sizeHint().height());

  // The clicked signal fires for the user but not for setChecked, which is why LoadSettings calls
  // DataFolderBtnClick itself.
  connect(DataFolderBtn, &QCheckBox::clicked, this, &TZoSystemEnvForm::DataFolderBtnClick);
  ReferBtn->OnClick = [this](TFlatButtonEx*) { ReferBtnClick(); };
  connect(OKBtn, &QPushButton::clicked, this, &TZoSystemEnvForm::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TZoSystemEnvForm::reject);
}

void TZoSystemEnvForm::LoadSettings(const TSystemCtrl& s) {
  DataFolderEdit->setText(vela::SjisToQString(s.DataFolder()));
  // Settings are integers and only 1 counts as on. A stored 2 would show as off and be written
  // back as 0 on OK.
  DataFolderBtn->setChecked(s.UseDataFolder() == 1);
  DataFolderBtnClick();
  WidthBtn->setChecked(s.ColWidthChange() == 1);
  HeightBtn->setChecked(s.RowHeightChange() == 1);
  CellOnCycleBtn->setChecked(s.CellCycle() == 1);
  SheetLineBtn->setChecked(s.LayoutLines() == 1);
  (s.InchInput() == 1 ? InchBtn : MmmBtn)->setChecked(true);
}

void TZoSystemEnvForm::StoreSettings(TSystemCtrl& s) const {
  s.SetUseDataFolder(DataFolderBtn->isChecked() ? 1 : 0);
  // A folder text that Shift-JIS cannot hold leaves the previous folder in place; CheckInput has
  // already refused such text on the OK path. The folder is stored even with the box unchecked, so
  // it is still there when the box is checked again.
  if (auto folder = vela::QStringToSjisChecked(DataFolderEdit->text())) s.SetDataFolder(*folder);
  s.SetColWidthChange(WidthBtn->isChecked() ? 1 : 0);
  s.SetRowHeightChange(HeightBtn->isChecked() ? 1 : 0);
  s.SetCellCycle(CellOnCycleBtn->isChecked() ? 1 : 0);
  s.SetLayoutLines(SheetLineBtn->isChecked() ? 1 : 0);
  s.SetInchInput(InchBtn->isChecked() ? 1 : 0);
}

std::string TZoSystemEnvForm::CheckInput() const {
  const QString folder = DataFolderEdit->text();
  // The folder is kept even while it is not in use, so it must always fit the settings file.
  if (!vela::QStringToSjisChecked(folder))
    return vela::SjisFromUtf8("フォルダ名に使用できない文字が含まれています。");
  // With the box unchecked, an empty or vanished folder is no reason to block OK.
  if (!DataFolderBtn->isChecked()) return {};
  if (folder.isEmpty()) return vela::SjisFromUtf8("フォルダ名が入力されていません。");
  // isDir is false both for a missing path and for a path that names a file, so one warning serves
  // the two cases.
  if (!QFileInfo(folder).isDir()) return vela::SjisFromUtf8("指定されたフォルダは存在しません。");
  return {};
}

void TZoSystemEnvForm::DataFolderBtnClick() {
  // Only the enabled state changes; the folder text is kept when the box is cleared.
  const bool on = DataFolderBtn->isChecked();
  DataFolderEdit->setEnabled(on);
  ReferBtn->setEnabled(on);
}

void TZoSystemEnvForm::ReferBtnClick() {
  const QString folder =
      vela::TDialogService::ChooseFolder(this, DataFolderEdit->text(), U("データを保存するフォルダを指定してください。"));
  // An empty result means no folder was chosen, and the typed text then stays.
  if (!folder.isEmpty()) DataFolderEdit->setText(folder);
}

void TZoSystemEnvForm::OKBtnClick() {
  const std::string fault = CheckInput();
  if (!fault.empty()) {
    ShowMessageDialog(fault, vela::mtWarning, vela::mbOK);
    DataFolderEdit->setFocus();
    return;
  }
  // The base class is named on purpose: accept() is overridden to call OKBtnClick, so a plain
  // accept() here would recurse without end.
  QDialog::accept();
}

// The return value tells only whether the user confirmed, not whether the file was written. A
// failed save is shown to the user and copied to errorText, and the new settings still take effect
// for this run.
bool RunSystemEnvDialog(TSystemCtrl& system, QWidget* parent, const std::function<void()>& applyToAll,
                        std::string* errorText) {
  TZoSystemEnvForm form(parent);
  form.LoadSettings(system);
  if (vela::TDialogService::RunDialog(form) != QDialog::Accepted) return false;
  form.StoreSettings(system);
  std::string why;
  if (!system.SaveEnvFile(vela::NativePath(system.RootFolder(), "MASTER\\SYSENV.VQV"), &why)) {
    // The reason arrives as UTF-8 and the message box takes Shift-JIS. If it cannot be converted,
    // the box shows the heading alone.
    ShowMessageDialog(vela::SjisFromUtf8("システム環境設定を保存できませんでした。\r\n\r\n") + vela::Utf8ToSjisChecked(why).value_or(std::string()), vela::mtError,
                      vela::mbOK);
    // errorText is written only on failure, so a caller that tests it must pass in an empty
    // string. It receives the reason as UTF-8, without the heading.
    if (errorText) *errorText = why;
  }
  if (applyToAll) applyToAll();
  return true;
}
