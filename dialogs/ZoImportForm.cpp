// The import dialog.
#include "dialogs/ZoImportForm.h"

#include "controls/QuoteComboBox.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/ImportSheet.h"
#include "foundation/NumberText.h"
#include "foundation/SheetCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

int Warn(const std::string& text, unsigned buttons = vela::mbOK, int type = vela::mtWarning) {
  vela::MessageRequest r;
  r.text = text;
  r.type = type;
  r.buttons = buttons;
  return vela::RunMessage(r);
}

}  // namespace

TZoImportForm::TZoImportForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(U("データ入力（インポート）"));
  setModal(true);
  auto* targetGroup = new QGroupBox(U(" 入力対象（受入側シート選択） "), this);
  auto* targetLayout = new QHBoxLayout(targetGroup);
  const char* const names[] = {" 表題シート", " 書類シート", " 参照シート", " 拡張シート", " カレントシート"};
  auto* group = new QButtonGroup(this);
  for (int t = 0; t < 5; ++t) {
    targets_[static_cast<std::size_t>(t)] = new QRadioButton(U(names[t]), targetGroup);
    group->addButton(targets_[static_cast<std::size_t>(t)], t);
    targetLayout->addWidget(targets_[static_cast<std::size_t>(t)]);
    connect(targets_[static_cast<std::size_t>(t)], &QRadioButton::toggled, this, [this, t](bool on) {
      if (on) TargetSwitched(t);
    });
  }
  targets_[3]->hide();
  targets_[0]->setChecked(true);

  auto* quoteGroup = new QGroupBox(U(" 文字列の引用符 "), this);
  auto* quoteLayout = new QHBoxLayout(quoteGroup);
  quote_ = new TStrSepCombBoxEx(quoteGroup);
  quoteLayout->addWidget(quote_);
  connect(quote_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) {
    options_.Quote = static_cast<unsigned char>(quote_->SelectedQuote());
    preview_->LoadImportPreview(options_);
    if (Target() == 0) FillTitleMapping();
  });

  preview_ = new TImportSheet(this);
  preview_->SetColMmmWidth(0, 1300);
  preview_->SetRowMmmHeight(1, 700);
  preview_->SetRowMmmHeight(2, 400);

  QDialogButtonBox* buttons = MakeOkCancelButtons(*this, [this] { OKBtnClick(); });

  auto* top = new QHBoxLayout;
  top->addWidget(targetGroup, 1);
  top->addWidget(quoteGroup);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(preview_, 1);
  layout->addWidget(buttons);
  resize(900, 560);
}

TZoImportForm::~TZoImportForm() = default;

int TZoImportForm::TargetArea(int target) const {
  if (target >= 1 && target <= 3) return target;
  return target == 4 ? currentArea_ : 0;
}

TSheetCtrl* TZoImportForm::AreaCtrl(int target) const {
  const int area = TargetArea(target);
  return area >= 1 && area <= 3 ? areas_[static_cast<std::size_t>(area - 1)] : nullptr;
}

void TZoImportForm::SetupImport(int target, int currentArea, const TImportOptions& options,
                                const std::filesystem::path& fileName, const std::array<TSheetCtrl*, kAreaCount>& areas,
                                int currentLevel) {
  areas_ = areas;
  currentArea_ = currentArea;
  currentLevel_ = currentLevel;
  options_ = options;
  fileName_ = fileName;
  if (currentArea < 1 || currentArea > 3) targets_[4]->setEnabled(false);
  for (int a = 1; a <= 3; ++a) {
    if (areas_[static_cast<std::size_t>(a - 1)]) continue;
    targets_[static_cast<std::size_t>(a)]->setEnabled(false);
    if (target == a) target = 0;
    if (currentArea == a) targets_[4]->setEnabled(false);
  }
  if (target < 0 || target > 4 || !targets_[static_cast<std::size_t>(target)]->isEnabled()) target = 0;
  quote_->SelectQuote(options.AreaText() ? '"' : options.QuoteChar());
  quote_->setEnabled(!options.AreaText());
  shownTarget_ = -1;
  preview_->SetOtherText(!options.AreaText());
  preview_->SetTargetCtrl(AreaCtrl(target));
  preview_->LoadImportPreview(options_);
  SelectTarget(target);
  TargetSwitched(target);
}

void TZoImportForm::SelectTarget(int target) {
  if (target >= 0 && target <= 4 && targets_[static_cast<std::size_t>(target)]->isEnabled())
    targets_[static_cast<std::size_t>(target)]->setChecked(true);
}

int TZoImportForm::Target() const {
  for (int t = 0; t <= 4; ++t)
    if (targets_[static_cast<std::size_t>(t)]->isChecked()) return t;
  return 0;
}

char TZoImportForm::Quote() const { return options_.AreaText() ? '"' : quote_->SelectedQuote(); }

std::string TZoImportForm::TitleColumnText(int col) {
  std::string t = "[";
  const int n = col - 1;
  if (n >= 26) t += static_cast<char>('A' + n / 26 - 1);
  t += static_cast<char>('A' + n % 26);
  return t + "]";
}

void TZoImportForm::FillTitleMapping() {
  preview_->ClearMappingRow();
  for (int col = 1; col <= TImportSheet::kFieldColumns; ++col)
    preview_->EnterCellText(TImportSheet::kMappingRow, col, TitleColumnText(col), false);
  preview_->SetInputError(0);
  preview_->InvalidateGrid();
}

void TZoImportForm::TargetSwitched(int target) {
  if (shownTarget_ == target) return;
  const int before = shownTarget_;
  shownTarget_ = target;
  preview_->CloseEditor(false);
  preview_->SetAreaTarget(target != 0);
  if (target == 0) {
    FillTitleMapping();
    return;
  }
  // Between an area and the current sheet of that same area nothing changes.
  if (before > 0 && TargetArea(before) == TargetArea(target)) return;
  preview_->ClearMappingRow();
  preview_->SetTargetCtrl(AreaCtrl(target));
  preview_->MapImportHeader(options_.TabSeparated == 1, Quote());
  preview_->InvalidateGrid();
}

TImportOptions TZoImportForm::Options() const {
  TImportOptions o = options_;
  o.Target = Target();
  o.Quote = static_cast<unsigned char>(Quote());
  if (o.Target == 4) o.Area = currentArea_ - 1;
  return o;
}

std::string TZoImportForm::ConfirmText(int target, int currentArea, int level) {
  switch (target) {
    case 0:
      return vela::SjisFromUtf8("表題シートにデータを追加します。");
    case 1:
      return vela::SjisFromUtf8("書類シートにデータを追加します。");
    case 2:
      return vela::SjisFromUtf8("参照シートにデータを追加します。");
    case 3:
      return vela::SjisFromUtf8("拡張シートにデータを追加します。");
    default: {
      const char* area = currentArea == 2 ? "参照シートの " : currentArea == 3 ? "拡張シートの " : "書類シートの ";
      return vela::SjisFromUtf8(area) + std::to_string(level) + vela::SjisFromUtf8("階層にデータを追加します。");
    }
  }
}

// Every preview cell of the level field is empty or a number of at least 0.
bool TZoImportForm::LevelFieldValid() const {
  const auto at = std::find(mapping_.begin(), mapping_.end(), kImportLevelField);
  if (at == mapping_.end()) return true;
  const int col = static_cast<int>(at - mapping_.begin()) + 1;
  for (int r = TImportSheet::kFirstPreviewRow; r <= preview_->LastPreviewRow(); ++r) {
    const std::string text = preview_->GetCellText(r, col);
    if (text.empty()) continue;
    const TParsedNumber n = ParseNumberText(text);
    if (!n.IsNumber || n.Value < 0) return false;
  }
  return true;
}

void TZoImportForm::OKBtnClick() {
  preview_->CloseEditor(true);
  const int target = Target();
  static const std::string noItems = vela::SjisFromUtf8("受入側シートの項目名を指定してください。");
  mapping_.clear();
  if (target != 0) {
    TSheetCtrl* ctrl = AreaCtrl(target);
    if (ctrl) mapping_ = BuildImportMapping(preview_->MappingRow(), *ctrl);
    if (std::none_of(mapping_.begin(), mapping_.end(), [](int m) { return m >= 0; })) {
      Warn(noItems);
      preview_->SetCurrentCell(1, TImportSheet::kMappingRow, false, true);
      preview_->setFocus();
      return;
    }
    if (!options_.AreaText() && !LevelFieldValid() &&
        Warn(vela::SjisFromUtf8("階層レベルに正しくない値が含まれています。\r\n\r\nインポートを実行しますか？"),
             vela::mbYes | vela::mbNo, vela::mtConfirmation) != vela::mrYes)
      return;
  }
  const std::string ask = ConfirmText(target, currentArea_, currentLevel_) + "\r\n\r\n" + vela::SjisFromUtf8("よろしいですか？");
  if (Warn(ask, vela::mbYes | vela::mbCancel, vela::mtConfirmation) == vela::mrYes) accept();
}
