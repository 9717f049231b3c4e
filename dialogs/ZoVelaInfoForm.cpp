// The level-information dialog.
#include "dialogs/ZoVelaInfoForm.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/IndexComboBox.h"
#include "data/VelaInfoCtrl.h"
#include "dialogs/DialogButtons.h"
#include "foundation/FileHelpers.h"
#include "foundation/WorkFolderNames.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

namespace {

// Edits, for two kinds of sheet, a title and the default layout of each level. ShowInfo keeps the
// info object and fills both pages from it; OKBtnClick compares the combo keys with that object
// and asks the user before accepting a changed layout. It writes nothing back: the chosen keys
// reach the object only through MitLayoutChanged and TanLayoutChanged called with store true. Kind
// 0 stands for the Mit members and kind 1 for the Tan members throughout.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

TZoVelaInfoForm::TZoVelaInfoForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Q("階層情報設定"));
  setWindowFlags(windowFlags() | Qt::Tool);
  auto* layout = new QVBoxLayout(this);
  auto* pages = new QTabWidget(this);
  const char* const captions[] = {" 書類シート ", " 参照シート "};
  for (int kind = 0; kind < 2; ++kind) {
    auto* page = new QWidget(pages);
    auto* form = new QFormLayout(page);
    auto* title = new QLineEdit(page);
    // Title and combos all get the filter, so Esc closes the dialog whichever of them has the
    // focus.
    title->installEventFilter(this);
    form->addRow(Q("タイトル"), title);
    form->addRow(new QLabel(Q("階層別レイアウト設定(デフォルト値)"), page));
    auto& combos = kind == 0 ? MitLayout : TanLayout;
    for (int level = 1; level <= kLevelCount; ++level) {
      auto* combo = new TIndexCombBoxEx(page);
      combo->installEventFilter(this);
      combos[static_cast<std::size_t>(level - 1)] = combo;
      // Single-digit levels have a blank before the number, which keeps the captions as long as
      // the one for level 10.
      form->addRow(level < 10 ? Q("階層 %1").arg(level) : Q("階層10"), combo);
    }
    (kind == 0 ? MitTreeTitle : TanTreeTitle) = title;
    pages->addTab(page, Q(captions[kind]));
  }
  layout->addWidget(pages);
  AddOkCancelButtons(*this, *layout, [this] { OKBtnClick(); }, "　ＯＫ　");
}

void TZoVelaInfoForm::ShowInfo(TVelaInfoCtrl* info) {
  // The pointer is kept without ownership, so the object must live as long as the dialog uses it.
  // With null the fields stay as they are and OK closes without a question.
  info_ = info;
  if (!info) return;
  MitTreeTitle->setText(vela::SjisToQString(info->MitTitle()));
  TanTreeTitle->setText(vela::SjisToQString(info->TanTitle()));
  for (int level = 1; level <= kLevelCount; ++level) {
    FillLayoutCombo(*MitLayout[static_cast<std::size_t>(level - 1)], level, 0);
    FillLayoutCombo(*TanLayout[static_cast<std::size_t>(level - 1)], level, 1);
  }
}

void TZoVelaInfoForm::FillLayoutCombo(TIndexCombBoxEx& combo, int level, int kind) {
  // Clearing first lets ShowInfo be called again without doubling the entries.
  combo.ClearItems();
  // Key -1 is the entry for a level with no layout decided.
  combo.AddWithKey(-1, vela::SjisFromUtf8("（未定）"));
  const TLayoutInfoList& list = info_->Layouts();
  for (int i = 0; i < list.Count(); ++i) {
    const TLayoutInfoItem* item = list.GetItem(i);
    if (!item || item->Kind != kind) continue;
    // The catalogue holds the folder's file names: a path, not code page 932 text.
    const std::string stem = item->FileName.substr(0, item->FileName.find_last_of('.'));
    // Only the last extension is cut: "a.b.c" gives "a.b", and a name without a dot stays whole. A
    // name whose only dot comes first leaves nothing to show and is skipped.
    if (stem.empty()) continue;
    combo.AddPathWithKey(item->LayoutId, std::filesystem::path(stem));
  }
  // The selection comes last because the key can only be found once its entry has been added.
  combo.SelectByKey(kind == 0 ? info_->GetMitLevelLayout(level) : info_->GetTanLevelLayout(level));
}

bool TZoVelaInfoForm::LayoutChanged(int kind, int level, bool store) {
  if (level < 1 || level > kLevelCount || !info_) return false;
  const auto& combos = kind == 0 ? MitLayout : TanLayout;
  const int key = combos[static_cast<std::size_t>(level - 1)]->SelectedKey();
  const int current = kind == 0 ? info_->GetMitLevelLayout(level) : info_->GetTanLevelLayout(level);
  // Compared before storing; afterwards the two would be equal and the change would go unreported.
  if (key == current) return false;
  if (store) {
    if (kind == 0)
      info_->SetMitLevelLayout(level, key);
    else
      info_->SetTanLevelLayout(level, key);
  }
  return true;
}

bool TZoVelaInfoForm::MitLayoutChanged(int level, bool store) { return LayoutChanged(0, level, store); }
bool TZoVelaInfoForm::TanLayoutChanged(int level, bool store) { return LayoutChanged(1, level, store); }

void TZoVelaInfoForm::OKBtnClick() {
  ResetAttributes = false;
  bool changed = false;
  // Testing !changed stops at the first difference and also keeps a later, unchanged level from
  // setting the result back to false.
  for (int level = 1; level <= kLevelCount && !changed; ++level) changed = MitLayoutChanged(level, false);
  for (int level = 1; level <= kLevelCount && !changed; ++level) changed = TanLayoutChanged(level, false);
  if (info_ && changed) {
    const int keep = ShowMessageDialog(
        vela::SjisFromUtf8("セルの表示属性を保持しますか？\r\n\r\n※罫線情報は新しいレイアウトの情報に変更されます。"),
        vela::mtConfirmation, vela::mbYes | vela::mbNo | vela::mbCancel);
    // Cancel, or closing the question, returns to the dialog with the choices still in place.
    if (keep == vela::mrCancel || keep == vela::mrNone) return;
    // No asks for the attributes to be reset. The flag can stay set when the next question is
    // declined, so it counts only after the dialog was accepted.
    if (keep == vela::mrNo) ResetAttributes = true;
    // Unlike Cancel above, anything but Yes here closes the whole dialog as cancelled.
    if (ShowMessageDialog(vela::SjisFromUtf8("階層情報の変更を登録します。よろしいですか？"), vela::mtConfirmation,
                          vela::mbYes | vela::mbNo) != vela::mrYes) {
      reject();
      return;
    }
  }
  // Reached without a question when no layout differs, even if a title was edited.
  accept();
}

bool TZoVelaInfoForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    reject();
    // The key is consumed here, so the edit or combo does not handle it as well.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}
