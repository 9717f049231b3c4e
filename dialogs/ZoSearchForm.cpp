// The find and replace dialog and the state of one pass.
#include "dialogs/ZoSearchForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/WindowPlacement.h"
#include "foundation/FileHelpers.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

namespace {

// Collects the conditions of a find or replace and drives the search one step per button click,
// leaving the searching itself to a callback. StartSearch loads the remembered settings into the
// controls and starts a pass. Each button then goes through Run, which validates and stores the
// settings, calls the callback and acts on its answer. The pass position lives in public members
// that the callback reaches through the form, and ResetSearch puts it back to the start whenever a
// condition changes or a pass ends.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// The settings are held by reference and written by each successful StoreSettings, so the object
// must outlive the form.
TZoSearchForm::TZoSearchForm(TSearchInfo& settings, QWidget* parent) : QDialog(parent), settings_(settings) {
  setWindowTitle(Q("検索"));
  setWindowFlags(windowFlags() | Qt::Tool);
  auto* outer = new QHBoxLayout(this);
  outer->setSizeConstraint(QLayout::SetMinimumSize);
  auto* pages = new QTabWidget(this);
  auto* page = new QWidget(pages);
  auto* layout = new QVBoxLayout(page);
  srcLabel_ = new QLabel(Q("検索する文字列"), page);
  CharSrcEdit = new QLineEdit(page);
  desLabel_ = new QLabel(Q("置換後の文字列"), page);
  CharDesEdit = new QLineEdit(page);
  // The replacement row stays hidden until SetReplaceMode, so the form opens as a plain find
  // dialog.
  desLabel_->hide();
  CharDesEdit->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{srcLabel_, CharSrcEdit, desLabel_, CharDesEdit}) layout->addWidget(w);
  auto* target = new QGroupBox(Q(" 対象 "), page);
  auto* targetLayout = new QHBoxLayout(target);
  CharSelectBox = new QComboBox(target);
  // The item order is part of the stored data: the index goes straight into Scope, and ResetSearch
  // treats index 0 as the whole document. The two boxes below store their indexes in Columns and
  // TextKind in the same way.
  CharSelectBox->addItems({Q("全て"), Q("カレントシートのみ"), Q("カレントシート＋下位階層")});
  CharColumnsBox = new QComboBox(target);
  CharColumnsBox->addItems({Q("全て"), Q("選択列のみ")});
  CharValueBox = new QComboBox(target);
  CharValueBox->addItems({Q("数式"), Q("値")});
  for (QComboBox* c : {CharSelectBox, CharColumnsBox, CharValueBox}) targetLayout->addWidget(c);
  layout->addWidget(target);
  auto* options = new QGroupBox(Q(" オプション "), page);
  auto* optionsLayout = new QVBoxLayout(options);
  CaseCheck = new QCheckBox(Q(" 大文字と小文字を区別する"), options);
  WholeCheck = new QCheckBox(Q(" 完全に一致するセルのみ"), options);
  optionsLayout->addWidget(CaseCheck);
  optionsLayout->addWidget(WholeCheck);
  layout->addWidget(options);
  pages->addTab(page, Q(" 文字列 "));
  outer->addWidget(pages, 1);

  auto* buttons = new QVBoxLayout;
  FindBtn = new QPushButton(Q("次を検索(&F)"), this);
  ReplaceBtn = new QPushButton(Q("置換(&R)"), this);
  ReplaceAllBtn = new QPushButton(Q("全て置換(&A)"), this);
  // Only this button starts disabled. Replace stays enabled because its first click is what
  // switches a find dialog to replace mode.
  ReplaceAllBtn->setEnabled(false);
  auto* cancel = new QPushButton(Q("キャンセル"), this);
  for (QPushButton* b : {FindBtn, ReplaceBtn, ReplaceAllBtn, cancel}) buttons->addWidget(b);
  buttons->addStretch(1);
  outer->addLayout(buttons);
  FindBtn->setDefault(true);
  connect(FindBtn, &QPushButton::clicked, this, [this] { FindNextClick(); });
  connect(ReplaceBtn, &QPushButton::clicked, this, [this] { ReplaceClick(); });
  connect(ReplaceAllBtn, &QPushButton::clicked, this, [this] { ReplaceAllClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // Any change of the settings starts a new pass.
  auto reset = [this] {
    // While StartSearch fills the controls, each setter would fire this signal and reset against
    // half-loaded settings; loading_ holds that back.
    if (!loading_) ResetSearch();
  };
  connect(CharSrcEdit, &QLineEdit::textChanged, this, reset);
  connect(CharDesEdit, &QLineEdit::textChanged, this, reset);
  for (QComboBox* c : {CharSelectBox, CharColumnsBox, CharValueBox})
    connect(c, &QComboBox::currentIndexChanged, this, reset);
  for (QCheckBox* c : {CaseCheck, WholeCheck}) connect(c, &QCheckBox::toggled, this, reset);
}

void TZoSearchForm::SetReplaceMode() {
  // The switch goes one way and may be called repeatedly; later calls do nothing.
  if (ReplaceModeOn) return;
  ReplaceModeOn = true;
  setWindowTitle(Q("置換"));
  srcLabel_->setText(Q("置換前の文字列"));
  desLabel_->show();
  CharDesEdit->show();
  // Replace always works on input texts.
  CharValueBox->hide();
  ReplaceAllBtn->setEnabled(true);
  adjustSize();
}

// The bottom right corner of the work area, above the main window's status bar when shown.
void TZoSearchForm::PlaceAtCorner() {
  // With a work area of 1920 x 1040 at (0, 0), a frame of 400 x 300 and a visible status bar 22
  // high, the form lands at (1520, 718).
  const QRect area = vela::WorkArea(*this);
  int lift = 0;
  if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
    if (const auto* bar = main->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly); bar && bar->isVisible())
      lift = bar->height();
  const QSize frame = vela::FrameSize(*this);
  vela::PlaceWindow(*this, {area.x() + area.width() - frame.width(), area.y() + area.height() - frame.height() - lift});
}

void TZoSearchForm::showEvent(QShowEvent* event) {
  PlaceAtCorner();
  QDialog::showEvent(event);
}

// ColumnList and ShownOwner must be set before this call: the first decides whether the column
// choice can be restored, the second gives ResetSearch its starting sheet. Area must likewise be
// set before ResetSearch, which passes it to ShownOwner.
void TZoSearchForm::StartSearch(int area, int mode, TCallback callback) {
  if (mode == 1) SetReplaceMode();
  Area = area;
  callback_ = std::move(callback);
  FirstCall = true;
  SelectArea = true;
  loading_ = true;
  CharSrcEdit->setText(vela::SjisToQString(settings_.SearchText));
  CharDesEdit->setText(vela::SjisToQString(settings_.ReplaceText));
  // Clamping keeps a stored value outside the list from clearing the box: 5 selects index 2, -1
  // selects index 0.
  CharSelectBox->setCurrentIndex(std::clamp(settings_.Scope, 0, 2));
  CharColumnsBox->setCurrentIndex(ColumnList.empty() ? 0 : std::clamp(settings_.Columns, 0, 1));
  CharValueBox->setCurrentIndex(std::clamp(settings_.TextKind, 0, 1));
  CaseCheck->setChecked(settings_.CaseSensitive);
  WholeCheck->setChecked(settings_.WholeCell);
  loading_ = false;
  // The signals were muted during loading, so the pass is started explicitly here.
  ResetSearch();
  CharSrcEdit->setFocus();
}

void TZoSearchForm::ResetSearch() {
  // The whole-document scope ignores the area the search was started from and begins at the
  // document with no owner. The narrower scopes begin at the sheet now shown in Area, or at -1
  // when ShownOwner is not set.
  if (CharSelectBox->currentIndex() == 0) {
    Area = 0;
    StartOwner = -1;
  } else {
    StartOwner = ShownOwner ? ShownOwner(Area) : -1;
  }
  CurrentOwner = StartOwner;
  MatchCol = -1;
  MatchRow = -1;
  Visited.clear();
  SelectArea = true;
}

// Everything is checked before anything is written, so a refused call leaves the settings as they
// were. An empty search text is refused, but an empty replacement is allowed and simply removes
// the match; text that Shift-JIS cannot hold is refused in both.
bool TZoSearchForm::StoreSettings() {
  const auto search = vela::QStringToSjisChecked(CharSrcEdit->text());
  const auto replace = vela::QStringToSjisChecked(CharDesEdit->text());
  if (!search || search->empty()) {
    QApplication::beep();
    CharSrcEdit->setFocus();
    return false;
  }
  if (!replace) {
    QApplication::beep();
    CharDesEdit->setFocus();
    return false;
  }
  if (CharColumnsBox->currentIndex() == 1 && ColumnList.empty()) {
    QApplication::beep();
    // Moving the box back to index 0 fires its change signal, which also restarts the pass.
    CharColumnsBox->setCurrentIndex(0);
    CharColumnsBox->setFocus();
    return false;
  }
  settings_.ReplaceMode = ReplaceModeOn ? 1 : 0;
  settings_.Scope = CharSelectBox->currentIndex();
  settings_.Columns = CharColumnsBox->currentIndex();
  settings_.TextKind = ReplaceModeOn ? 0 : CharValueBox->currentIndex();
  settings_.CaseSensitive = CaseCheck->isChecked();
  settings_.WholeCell = WholeCheck->isChecked();
  settings_.SearchText = *search;
  settings_.ReplaceText = *replace;
  return true;
}

// A missing callback counts as nothing found. srClose ends the dialog at once, without marking the
// form as searched. Any other answer sets Searched, which ResetSearch does not clear.
void TZoSearchForm::Run(int action) {
  if (!StoreSettings()) return;
  const int result = callback_ ? callback_(*this, settings_, action) : srNothing;
  if (result == srClose) {
    reject();
    return;
  }
  Searched = true;
  // Replace All covers the whole pass in one step, so it reports the end even when the callback
  // answers srShown. A single find or replace reports it only on srNothing, and the next click
  // then starts over.
  if (result == srNothing || action == saReplaceAll) {
    ShowMessageDialog(vela::SjisFromUtf8("ドキュメントの検索が終わりました。"), vela::mtInformation, vela::mbOK);
    ResetSearch();
  }
}

void TZoSearchForm::FindNextClick() { Run(saFindNext); }

void TZoSearchForm::ReplaceClick() {
  // The first click in a find dialog only reveals the replacement field and restarts the pass;
  // nothing is replaced until the next click.
  if (!ReplaceModeOn) {
    SetReplaceMode();
    ResetSearch();
    return;
  }
  Run(saReplace);
}

void TZoSearchForm::ReplaceAllClick() { Run(saReplaceAll); }
