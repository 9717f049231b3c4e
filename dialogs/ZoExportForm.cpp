// The export dialog.
#include "dialogs/ZoExportForm.h"

#include "dialogs/DialogButtons.h"
#include "foundation/WorkFolderNames.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

TZoExportForm::TZoExportForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(U("データ出力（エクスポート）"));
  setModal(true);
  auto* targetGroup = new QGroupBox(U(" 出力対象 "), this);
  auto* targetLayout = new QVBoxLayout(targetGroup);
  const char* const names[] = {" 表題シート", " 書類シート", " 参照シート", " 拡張シート", " カレントシートのみ", " カレントシート＋下位階層"};
  auto* targetButtons = new QButtonGroup(this);
  for (int t = 0; t < 6; ++t) {
    targets_[static_cast<std::size_t>(t)] = new QRadioButton(U(names[t]), targetGroup);
    targetButtons->addButton(targets_[static_cast<std::size_t>(t)], t);
    targetLayout->addWidget(targets_[static_cast<std::size_t>(t)]);
    connect(targets_[static_cast<std::size_t>(t)], &QRadioButton::clicked, this, [this, t] { ApplyTargetOptions(t); });
  }
  targets_[3]->hide();
  targets_[0]->setChecked(true);

  auto* optionGroup = new QGroupBox(U(" オプション "), this);
  auto* optionLayout = new QVBoxLayout(optionGroup);
  header_ = new QCheckBox(U(" 項目名の出力"), optionGroup);
  matching_ = new QCheckBox(U(" 列属性に一致したデータのみの出力"), optionGroup);
  period_ = new QCheckBox(U(" デフォルト計算式（ピリオド）の出力"), optionGroup);
  nonAdded_ = new QCheckBox(U(" 未加算行を出力しない"), optionGroup);
  hiddenRows_ = new QCheckBox(U(" 非表示行を出力しない"), optionGroup);
  hiddenCells_ = new QCheckBox(U(" 非表示セルを出力しない"), optionGroup);
  for (QCheckBox* b : {header_, matching_, period_, nonAdded_, hiddenRows_, hiddenCells_}) optionLayout->addWidget(b);
  connect(matching_, &QCheckBox::clicked, this, [this] { period_->setEnabled(!matching_->isChecked()); });

  auto* formatGroup = new QGroupBox(U(" 出力形式"), this);
  auto* formatLayout = new QVBoxLayout(formatGroup);
  comma_ = new QRadioButton(U(" カンマ区切り出力（標準）"), formatGroup);
  tab_ = new QRadioButton(U(" タブ区切り出力"), formatGroup);
  comma_->setChecked(true);
  formatLayout->addWidget(comma_);
  formatLayout->addWidget(tab_);

  auto* orderGroup = new QGroupBox(U(" 階層出力"), this);
  auto* orderLayout = new QVBoxLayout(orderGroup);
  treeOrder_ = new QRadioButton(U(" ツリー順出力（標準）"), orderGroup);
  levelOrder_ = new QRadioButton(U(" 階層順出力（インポート不可）"), orderGroup);
  treeOrder_->setChecked(true);
  orderLayout->addWidget(treeOrder_);
  orderLayout->addWidget(levelOrder_);

  for (QWidget* w : {static_cast<QWidget*>(header_), static_cast<QWidget*>(matching_), static_cast<QWidget*>(nonAdded_),
                     static_cast<QWidget*>(treeOrder_), static_cast<QWidget*>(levelOrder_)})
    w->setEnabled(false);

  QDialogButtonBox* buttons = MakeOkCancelButtons(*this, [this] { OKBtnClick(); });

  auto* grid = new QGridLayout(this);
  grid->addWidget(targetGroup, 0, 0);
  grid->addWidget(optionGroup, 0, 1);
  grid->addWidget(formatGroup, 1, 0);
  grid->addWidget(orderGroup, 1, 1);
  grid->addWidget(buttons, 2, 0, 1, 2);
}

void TZoExportForm::SetupExport(int currentArea, const std::array<bool, kAreaCount>& candidates, bool currentHasOwners,
                                int currentLevel) {
  currentArea_ = currentArea;
  currentLevel_ = currentLevel;
  if (currentArea == 0) {
    targets_[4]->setEnabled(false);
    targets_[5]->setEnabled(false);
  }
  for (int a = 1; a <= 3; ++a) {
    if (!candidates[static_cast<std::size_t>(a - 1)]) {
      targets_[static_cast<std::size_t>(a)]->setEnabled(false);
      if (currentArea == a) {
        targets_[4]->setEnabled(false);
        targets_[5]->setEnabled(false);
      }
    } else if (currentArea == a && !currentHasOwners) {
      targets_[5]->setEnabled(false);
    }
  }
  ApplyTargetOptions(currentArea);
  if (currentArea >= 1 && currentArea <= 3 && header_->isEnabled()) header_->setChecked(true);
}

void TZoExportForm::ApplyTargetOptions(int target) {
  if (applying_ || target < 0 || target > 5) return;
  applying_ = true;
  if (target == 0) {
    targets_[0]->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(header_), static_cast<QWidget*>(matching_), static_cast<QWidget*>(period_),
                       static_cast<QWidget*>(nonAdded_), static_cast<QWidget*>(treeOrder_), static_cast<QWidget*>(levelOrder_)})
      w->setEnabled(false);
  } else if (targets_[static_cast<std::size_t>(target)]->isEnabled()) {
    targets_[static_cast<std::size_t>(target)]->setChecked(true);
    for (QCheckBox* b : {header_, matching_, period_, nonAdded_}) b->setEnabled(true);
    treeOrder_->setEnabled(target != 4);
    levelOrder_->setEnabled(target != 4);
    ShowOrderOf(target);
  }
  applying_ = false;
}

// The shown sheet alone is always written level by level: its button shows that order while
// the target is chosen, and the user's own choice comes back with any other target.
void TZoExportForm::ShowOrderOf(int target) {
  if (target == 4) {
    if (!orderForced_) chosenLevelOrder_ = levelOrder_->isChecked();
    orderForced_ = true;
    levelOrder_->setChecked(true);
  } else if (orderForced_) {
    orderForced_ = false;
    (chosenLevelOrder_ ? levelOrder_ : treeOrder_)->setChecked(true);
  }
}

bool TZoExportForm::WritesLevelOrder() const {
  const TExportOptions o = Options();
  return o.Target != 0 && o.LevelOrder != 0;
}

int TZoExportForm::SelectedTarget() const {
  for (int t = 1; t <= 3; ++t)
    if (targets_[static_cast<std::size_t>(t)]->isChecked()) return t;
  for (int t = 4; t <= 5; ++t)
    if (targets_[static_cast<std::size_t>(t)]->isEnabled() && targets_[static_cast<std::size_t>(t)]->isChecked()) return t;
  return 0;
}

TExportOptions TZoExportForm::Options() const {
  const auto on = [](const QCheckBox* b) -> std::uint8_t { return b->isEnabled() && b->isChecked() ? 1 : 0; };
  TExportOptions o;
  o.TabSeparated = tab_->isChecked() ? 1 : 0;
  o.WriteHeader = on(header_);
  o.MatchingOnly = on(matching_);
  o.DefaultPeriod = on(period_);
  o.SkipNonAdded = on(nonAdded_);
  o.SkipHiddenRows = on(hiddenRows_);
  o.SkipHiddenCells = on(hiddenCells_);
  o.Target = SelectedTarget();
  o.Area = currentArea_ >= 1 ? currentArea_ - 1 : 0;
  o.LevelOrder = (o.Target == 0 || o.Target == 4 || levelOrder_->isChecked()) ? 1 : 0;
  return o;
}

std::string TZoExportForm::LevelOrderNote() {
  return vela::SjisFromUtf8(
      "階層順に出力したデータは「Ｖｅｌａ テキストデータ」としてはインポートできません。\r\n"
      "読み込むときは「その他のテキストデータ」として読み込んでください。");
}

std::string TZoExportForm::ConfirmText(int target, int currentArea, int level) {
  switch (target) {
    case 0:
      return vela::SjisFromUtf8("表題シートのデータをエクスポートします。");
    case 1:
      return vela::SjisFromUtf8("書類シートの全データをエクスポートします。");
    case 2:
      return vela::SjisFromUtf8("参照シートの全データをエクスポートします。");
    case 3:
      return vela::SjisFromUtf8("拡張シートの全データをエクスポートします。");
    default: {
      const char* area = currentArea == 2 ? "参照シートの " : currentArea == 3 ? "拡張シートの " : "書類シートの ";
      std::string t = vela::SjisFromUtf8(area) + std::to_string(level) + vela::SjisFromUtf8("階層");
      if (target == 5) t += vela::SjisFromUtf8("以降");
      return t + vela::SjisFromUtf8("のデータをエクスポートします。");
    }
  }
}

void TZoExportForm::OKBtnClick() {
  vela::MessageRequest ask;
  ask.text = ConfirmText(SelectedTarget(), currentArea_, currentLevel_) + "\r\n\r\n";
  if (WritesLevelOrder()) ask.text += LevelOrderNote() + "\r\n\r\n";
  ask.text += vela::SjisFromUtf8("よろしいですか？");
  ask.type = vela::mtConfirmation;
  ask.buttons = vela::mbYes | vela::mbCancel;
  if (vela::RunMessage(ask) == vela::mrYes) accept();
}
