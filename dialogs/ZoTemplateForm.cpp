// The new-document and template-registration dialog.
#include "dialogs/ZoTemplateForm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

#include "controls/FileList.h"
#include "dialogs/DialogButtons.h"
#include "document/DocumentTemplate.h"
#include "foundation/FileHelpers.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

namespace fs = std::filesystem;

namespace {

// Serves two tasks with one list of template files: creating a document from a template in mode 1,
// and choosing the name for a new template otherwise. OK, a double click and Enter in the list all
// end in OKBtnClick, which picks CreateFromTemplate or CheckTemplateName by mode and accepts only
// if that succeeds. List captions are Shift-JIS and paths are built from UTF-8, so names are
// converted on the way. Questions about documents and work folders go to the host's callbacks,
// most of which may be left unset.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Used to compare extensions and folder names without regard to case, so the other side of the
// comparison must be in capitals.
std::string Upper(const fs::path& p) { return QString::fromStdString(p.string()).toUpper().toStdString(); }

// The list's directory text: the folder with its trailing separator.
std::string ListFolder(const fs::path& folder) { return (folder / "").string(); }

}  // namespace

// Accepts a single file name, never a path, so that the result stays inside the template folder: "
// Sales " gives "Sales", while "a/b", "c:x" and ".." give nothing. Names that Shift-JIS cannot
// hold are refused too.
std::optional<std::string> PlainTemplateName(const QString& text) {
  const QString name = text.trimmed();
  if (name.isEmpty() || name == "." || name == "..") return std::nullopt;
  for (const QChar c : name)
    if (c == '/' || c == '\\' || c.category() == QChar::Other_Control || c == ':') return std::nullopt;
  return vela::QStringToSjisChecked(name);
}

TZoTemplateForm::TZoTemplateForm(TTemplateHost host, const fs::path& templateFolder, const fs::path& defaultIcon,
                                 QWidget* parent)
    : QDialog(parent), host_(std::move(host)), folder_(templateFolder) {
  setWindowTitle(Q("新規作成"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  label_ = new QLabel(Q("ファイル名"), this);
  TemplateFileEdit = new QLineEdit(this);
  row->addWidget(label_);
  row->addWidget(TemplateFileEdit, 1);
  layout->addLayout(row);
  TemplateList = new TFileList(this);
  TemplateList->SetDisplayExt(false);
  TemplateList->SetDisplayIcon(true);
  TemplateList->SetDisplayDirectory(false);
  TemplateList->SetFileTypes(FileBit(ftArchive) | FileBit(ftReadonly));
  TemplateList->SetViewColumns(FileBit(fiName) | FileBit(fiSize) | FileBit(fiModified));
  TemplateList->SetMask("*.vql");
  TemplateList->SetDefaultIcon(defaultIcon.string());
  TemplateList->SetDirectory(ListFolder(folder_));
  layout->addWidget(TemplateList, 1);
  AddOkCancelButtons(*this, *layout, [this] { OKBtnClick(); });
  // Both widgets send their key presses through eventFilter, which handles Escape and Enter.
  TemplateFileEdit->installEventFilter(this);
  TemplateList->installEventFilter(this);
  connect(TemplateList, &QTreeWidget::itemDoubleClicked, this, [this] { OKBtnClick(); });
  connect(TemplateList, &QTreeWidget::currentItemChanged, this, [this] {
    // Clicking a template offers its name for overwriting, but only when registering. In mode 1
    // the field holds the new document's name, which a click in the list must not replace.
    if (mode_ == 0 && !SelectedTemplate().empty()) TemplateFileEdit->setText(vela::SjisToQString(SelectedTemplate()));
  });
  popup_ = new QMenu(this);
  // The view styles of the list: icon size, and the name column alone or every column.
  struct TView {
    const char* caption;
    int iconSize;
    bool details;
  };
  const TView views[] = {{"大きいｱｲｺﾝで表示(&L)", 32, false},
                         {"小さいｱｲｺﾝで表示(&S)", 16, false},
                         {"一覧表示(&I)", 16, false},
                         {"詳細表示(&M)", 16, true}};
  // Each action captures its view by value, because the table is local to the constructor and is
  // gone by the time the menu is used.
  for (const TView& v : views)
    connect(popup_->addAction(Q(v.caption)), &QAction::triggered, this, [this, v] {
      TemplateList->setIconSize(QSize(v.iconSize, v.iconSize));
      TemplateList->setHeaderHidden(!v.details);
      // Column 0 holds the name and is never hidden, so the count starts at 1.
      for (int c = 1; c < TemplateList->columnCount(); ++c) TemplateList->setColumnHidden(c, !v.details);
    });
  popup_->addSeparator();
  connect(popup_->addAction(Q("削除(&D)")), &QAction::triggered, this, [this] { DeleteTemplate(); });
  TemplateList->setContextMenuPolicy(Qt::CustomContextMenu);
  // The position arrives in viewport coordinates, so it is mapped from the viewport and not from
  // the list itself.
  connect(TemplateList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popup_->popup(TemplateList->viewport()->mapToGlobal(at)); });
  resize(460, 360);
}

// Mode 1 keeps the captions set by the constructor; any other mode turns the form into the
// registration dialog. The stored mode also decides what OK does, so set it before the form is
// shown.
void TZoTemplateForm::SetMode(int mode) {
  mode_ = mode;
  if (mode == 1) {
    TemplateList->setFocus();
    return;
  }
  setWindowTitle(Q("テンプレート登録"));
  label_->setText(Q("テンプレート名"));
}

fs::path TZoTemplateForm::NameText() const { return fs::path(TemplateFileEdit->text().toStdString()); }
void TZoTemplateForm::SetNameText(const fs::path& name) { TemplateFileEdit->setText(QString::fromStdString(name.string())); }

std::string TZoTemplateForm::SelectedTemplate() const {
  const QTreeWidgetItem* item = TemplateList->currentItem();
  // An item can be current without being selected, for example after a Ctrl+click, and then it
  // does not count as chosen.
  return item && item->isSelected() ? TFileListView::Caption(item) : std::string();
}

// A name that is not in the list leaves the selection as it was.
void TZoTemplateForm::SelectTemplate(const std::string& name) {
  for (int i = 0; i < TemplateList->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = TemplateList->topLevelItem(i);
    if (TFileListView::Caption(item) != name) continue;
    TemplateList->setCurrentItem(item);
    item->setSelected(true);
  }
}

fs::path TZoTemplateForm::TemplateTarget() const {
  const auto name = PlainTemplateName(TemplateFileEdit->text());
  // The extension is appended, not substituted, so a name with a dot survives whole: "v1.2"
  // becomes "v1.2.VQL". An empty path tells the caller that the name is unusable.
  return name ? folder_ / (vela::SjisToUtf8(*name) + ".VQL") : fs::path();
}

// Always false, so a failed check can show its message and leave in one return statement.
bool TZoTemplateForm::Refuse(const char* message, int type) {
  ShowMessageDialog(vela::SjisFromUtf8(message), type, vela::mbOK);
  return false;
}

bool TZoTemplateForm::CreateFromTemplate() {
  const std::string chosen = SelectedTemplate();
  if (chosen.empty()) return Refuse("テンプレートが指定されていません。", vela::mtWarning);
  fs::path name = NameText();
  if (name.empty()) {
    fs::path preset = name;
    if (Upper(preset.extension()) != ".VLQ") preset.clear();
    // A missing callback or a cancelled question ends the attempt without a message, and the
    // dialog stays open.
    const auto asked = host_.AskDocumentName ? host_.AskDocumentName(preset) : std::nullopt;
    if (!asked) return false;
    name = *asked;
    // A name from the file question is forced to the document extension, so "Report.txt" becomes
    // "Report.VLQ". A name typed into the field is treated more strictly below: "Report" gains the
    // extension, but "Report.txt" is refused.
    name.replace_extension(".VLQ");
    SetNameText(name);
    if (host_.SetDialogFolder) host_.SetDialogFolder(name.parent_path());
  }
  if (name.extension().empty())
    name += ".VLQ";
  else if (Upper(name.extension()) != ".VLQ")
    return Refuse("ファイル名が正しくありません。", vela::mtWarning);
  // Only a bare file name is placed in the host's dialog folder; a name with a folder part keeps
  // it.
  if (!name.has_parent_path() && host_.DialogFolder) name = host_.DialogFolder() / name;
  const fs::path parent = name.parent_path();
  // Documents may not be created inside an extraction or work folder.
  if (Upper(parent.filename()) == "EXTRACT" || Upper(parent.extension()) == kWorkFolderExtension)
    return Refuse("指定されたフォルダには作成できません。", vela::mtWarning);
  std::error_code ec;
  if (fs::exists(name, ec)) return Refuse("既にデータが作成されています。", vela::mtWarning);
  // The path is made absolute and its dot parts are resolved before the open-document check, so
  // one file is not compared under two spellings.
  name = fs::absolute(name, ec).lexically_normal();
  if (host_.IsOpenDocument && host_.IsOpenDocument(name)) return Refuse("指定されたファイルは編集中です。", vela::mtWarning);
  SetNameText(name);
  // An empty path stands for failure, whether the host has no callback or could not supply a name.
  const fs::path folder = host_.NewWorkFolderName ? host_.NewWorkFolderName(name.stem()) : fs::path();
  if (folder.empty()) return Refuse("データベースが作成できません。", vela::mtError);
  if (fs::exists(folder, ec)) ClearFolder(folder);
  if (ShowMessageDialog(vela::SjisFromUtf8("データベースを作成します。よろしいですか？"), vela::mtConfirmation,
                        vela::mbYes | vela::mbNo) != vela::mrYes)
    return false;
  if (!PrepareFolder(folder, folder_ / (vela::SjisToUtf8(chosen) + ".VQL"), name.stem())) return false;
  // Recorded only once the folder has been filled, so a refused attempt does not set it.
  preparedFolder_ = folder;
  return true;
}

bool TZoTemplateForm::PrepareFolder(const fs::path& folder, const fs::path& templateFile, const fs::path& documentName) {
  const TTemplatePrepareResult prepared = PrepareFromTemplate(folder, templateFile, documentName, host_.OnProgress);
  // Every failure but the version mismatch has a fixed message and returns from its case.
  // WrongVersion breaks out because its text is built from the version numbers.
  switch (prepared.Result) {
    case TTemplatePrepare::Prepared:
      return true;
    case TTemplatePrepare::TemplateMissing:
      return Refuse("テンプレートファイルが見つかりません。", vela::mtError);
    case TTemplatePrepare::NotExtracted:
      return Refuse("テンプレートファイルを展開できません。ディスクを確認してください。", vela::mtError);
    case TTemplatePrepare::NotCreated:
      return Refuse("データベースが作成できません。", vela::mtError);
    case TTemplatePrepare::InfoDamaged:
      return Refuse("テンプレートファイルに異常があります。\r\n\r\n当テンプレートは展開できません。", vela::mtError);
    case TTemplatePrepare::WrongVersion:
      break;
  }
  const int major = prepared.MajorVersion, minor = prepared.MinorVersion;
  const QString first = Q("当テンプレートは、ファイルバージョン %1.%2 で作成されています。").arg(major).arg(minor);
  // Templates below major version 2 can be converted, so 1.5 brings the advice to convert; a
  // mismatch at 2 or above, such as 3.0, brings the advice to upgrade the program.
  const QString advice = major < 2 ? Q("テンプレートのコンバート処理を行ってください。")
                                   : Q("このプログラムでは展開できません。\r\n\r\nプログラムのバージョンアップを行ってください。");
  ShowMessageDialog(vela::QStringToSjisChecked(first + Q("\r\n\r\n") + advice).value_or(std::string()),
                    vela::mtError, vela::mbOK);
  return false;
}

// Only checks the name and asks for consent; no file is copied here. The empty field is tested
// first because TemplateTarget answers an empty path for it as well, and the two cases need
// different messages.
bool TZoTemplateForm::CheckTemplateName() {
  if (TemplateFileEdit->text().trimmed().isEmpty()) return Refuse("テンプレート名が入力されていません。", vela::mtWarning);
  const fs::path target = TemplateTarget();
  if (target.empty())
    return Refuse("テンプレート名に使えない文字が含まれています。\r\n\r\n区切り文字（/ \\ :）や制御文字を含まない名前を入力してください。",
                  vela::mtWarning);
  std::error_code ec;
  const char* question = fs::exists(target, ec) ? "既存のテンプレートへ上書きします。よろしいですか？"
                                                 : "テンプレートへコピーします。よろしいですか？";
  return ShowMessageDialog(vela::SjisFromUtf8(question), vela::mtConfirmation, vela::mbYes | vela::mbNo) == vela::mrYes;
}

void TZoTemplateForm::DeleteTemplate() {
  const std::string chosen = SelectedTemplate();
  if (chosen.empty()) return;
  // This question offers OK and Cancel, so the answer is compared with mrOk, unlike the Yes/No
  // questions elsewhere in the form.
  if (ShowMessageDialog(vela::SjisFromUtf8("テンプレートデータを削除します。よろしいですか？"), vela::mtConfirmation,
                        vela::mbOK | vela::mbCancel) != vela::mrOk)
    return;
  std::error_code ec;
  const std::string base = vela::SjisToUtf8(chosen);
  fs::remove(folder_ / (base + ".VQL"), ec);
  // The icon shares the template's base name and may not exist. The error-code form of remove does
  // not throw, and a missing file is not an error to it.
  fs::remove(folder_ / (base + ".ICO"), ec);
  TemplateList->ReloadItems();
}

void TZoTemplateForm::OKBtnClick() {
  if (mode_ == 1 ? CreateFromTemplate() : CheckTemplateName()) accept();
}

// Escape closes the dialog from the field or the list, while Enter is taken over only in the list.
// Returning true consumes the key, so the list and the dialog do not act on it a second time.
// Other keys, including Enter in the field, take the normal route.
bool TZoTemplateForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
      reject();
      return true;
    }
    if (watched == TemplateList && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
      OKBtnClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
