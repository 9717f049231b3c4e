// The layout file dialog (dialogs/ZoLayoutFileForm.h).
#include "dialogs/ZoLayoutFileForm.h"

#include "dialogs/DialogButtons.h"
#include "foundation/FileHelpers.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Shows the layout files of one folder and lets the user pick, name or delete one. The caller sets
// folder, mode and kind before running the dialog and reads the name and kind afterwards. The kind
// selects the file extension and so what RefreshList shows; a picked row is copied into the name
// box, and accept tests that box against the disk as the mode requires. The mark left by a
// deletion outlasts a later Cancel.
std::string U(const char* utf8) { return vela::SjisFromUtf8(utf8); }

// The name must be longer than ext, so a file called just ".VQM" does not match. Only the name's
// tail is upper-cased, so ext has to be upper case already.
bool EndsWithIgnoringCase(const std::string& name, const std::string& ext) {
  return name.size() > ext.size() && vela::SjisUpper(name.substr(name.size() - ext.size())) == ext;
}

}  // namespace

// For "C:\work\A.VQM" start moves to 2, 3 and then 8, leaving "A.VQM". A name that ends in a
// separator gives an empty string.
std::string LayoutFileNamePart(const std::string& name) {
  // Shift-JIS trail bytes may be 0x5C: walk characters, not bytes.
  std::size_t start = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // A lead byte takes its trail byte with it: 表 is 0x95 0x5C, and its second byte would
    // otherwise pass for a backslash.
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      ++i;
      continue;
    }
    if (c == '\\' || c == '/' || c == ':') start = i + 1;
  }
  return name.substr(start);
}

fs::path LayoutDiskName(const std::string& sjisFileName) {
  return fs::path(vela::SjisToQString(sjisFileName).toStdU16String());
}

TZoLayoutFileForm::TZoLayoutFileForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("レイアウト作成"));
  auto* box = new QVBoxLayout(this);
  box->addWidget(new QLabel(QString::fromUtf8("レイアウト名"), this));
  LayoutFileEdit = new QLineEdit(this);
  box->addWidget(LayoutFileEdit);
  cxLayoutTabControl = new QTabBar(this);
  cxLayoutTabControl->addTab(QString::fromUtf8("　書類シート　"));
  cxLayoutTabControl->addTab(QString::fromUtf8("　参照シート　"));
  box->addWidget(cxLayoutTabControl);
  LayoutFileList = new QListWidget(this);
  box->addWidget(LayoutFileList, 1);
  auto* buttons = new QDialogButtonBox(this);
  const TOkCancelButtons okCancel = AddOkCancel(*buttons);
  OKBtn = okCancel.Ok;
  CancelBtn = okCancel.Cancel;
  box->addWidget(buttons);
  OKBtn->setAutoDefault(false);
  CancelBtn->setAutoDefault(false);
  connect(OKBtn, &QPushButton::clicked, this, &TZoLayoutFileForm::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &TZoLayoutFileForm::reject);
  connect(cxLayoutTabControl, &QTabBar::currentChanged, this, [this](int index) {
    // kind_ has to change before RefreshList, which filters by it. The typed name is dropped
    // because it belonged to the other kind.
    if (index == kind_) return;
    kind_ = index;
    LayoutFileEdit->clear();
    RefreshList();
  });
  connect(LayoutFileList, &QListWidget::currentTextChanged, this,
          [this](const QString& text) { if (!text.isEmpty()) LayoutFileEdit->setText(text); });
  // In modes 1 and 2 a listed name is an existing file, which CheckLayoutName would refuse.
  connect(LayoutFileList, &QListWidget::itemActivated, this, [this] { if (mode_ == 0 || mode_ == 3) accept(); });
  // Enter in the name box accepts only when opening or creating.
  connect(LayoutFileEdit, &QLineEdit::returnPressed, this, [this] { if (mode_ == 0 || mode_ == 1) accept(); });
  LayoutFileList->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* del = new QAction(QString::fromUtf8("削除(&D)"), LayoutFileList);
  del->setObjectName("DeleteItem");
  connect(del, &QAction::triggered, this, [this] { DeleteSelected(); });
  LayoutFileList->addAction(del);
  resize(420, 360);
}

void TZoLayoutFileForm::SetFolder(const fs::path& folder) {
  folder_ = folder;
  RefreshList();
}

// The title and hidden delete action of mode 3 are not put back by a later call.
void TZoLayoutFileForm::SetMode(int mode) {
  mode_ = mode;
  LayoutFileEdit->setEnabled(mode == 1 || mode == 2);
  cxLayoutTabControl->setEnabled(mode == 0 || mode == 1);
  if (mode == 3) {
    setWindowTitle(QString::fromUtf8("レイアウト変更"));
    for (QAction* a : LayoutFileList->actions()) a->setVisible(false);
  }
}

void TZoLayoutFileForm::SetKind(int kind) {
  kind_ = kind == 1 ? 1 : 0;
  const QSignalBlocker block(cxLayoutTabControl);
  cxLayoutTabControl->setCurrentIndex(kind_);
  RefreshList();
}

// A missing or unreadable folder gives an empty list and no exception, as the iterator reports
// through ec.
void TZoLayoutFileForm::RefreshList() {
  LayoutFileList->clear();
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (EndsWithIgnoringCase(name, Extension())) names.push_back(name.substr(0, name.size() - 4));  // UTF-8 on disk
  }
  std::sort(names.begin(), names.end());
  for (const auto& n : names) LayoutFileList->addItem(QString::fromUtf8(n.c_str()));
}

// Text that Shift-JIS cannot hold comes back empty, so CheckLayoutName treats it as not entered.
std::string TZoLayoutFileForm::LayoutName() const {
  return vela::QStringToSjisChecked(LayoutFileEdit->text().trimmed()).value_or(std::string());
}

std::string TZoLayoutFileForm::CheckLayoutName() const {
  const std::string name = LayoutName();
  if (name.empty())
    return U(mode_ == 1 || mode_ == 2 ? "レイアウト名が入力されていません。" : "レイアウトが選択されていません。");
  const std::string file = LayoutFileNamePart(name + Extension());
  // Four bytes is the bare extension: "A\" becomes "A\.VQM", whose file part is ".VQM".
  if (file.size() <= 4) return U("レイアウト名が正しくありません。");
  std::error_code ec;
  const bool exists = fs::exists(folder_ / LayoutDiskName(file), ec);
  if ((mode_ == 0 || mode_ == 3) && !exists) return U("レイアウトデータがありません。");
  if ((mode_ == 1 || mode_ == 2) && exists) return U("既にレイアウトが作成されています。");
  return {};
}

void TZoLayoutFileForm::accept() {
  const std::string fault = CheckLayoutName();
  if (!fault.empty()) {
    ShowMessageDialog(fault, vela::mtWarning, vela::mbOK);
    return;
  }
  QDialog::accept();
}

bool TZoLayoutFileForm::DeleteSelected() {
  QListWidgetItem* item = LayoutFileList->currentItem();
  if (!item || mode_ == 3) return false;
  if (ShowMessageDialog(U("レイアウトデータを削除します。よろしいですか？"), vela::mtConfirmation,
                        vela::mbYes | vela::mbNo) != vela::mrYes)
    return false;
  std::error_code ec;
  // A failing delete is not reported; the list shows what is left.
  const bool removed = fs::remove(folder_ / fs::path((item->text() + QString::fromLatin1(Extension().c_str())).toStdU16String()), ec);
  RefreshList();
  // Never reset, so one successful deletion is still reported if the next one fails.
  if (removed) deleted_ = true;
  return removed;
}
