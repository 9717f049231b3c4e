#pragma once
// "新規作成" / "テンプレート登録": picking a template (".VQL" in the program's TEMPLATE folder)
// and naming the new document, which the dialog prepares in a fresh work folder; or naming the
// template an open document is registered as. It also deletes templates.
#include <QDialog>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QMenu;
class QTreeWidgetItem;
class TFileList;

// What the dialog needs of the main window.
struct TTemplateHost {
  std::function<std::filesystem::path()> DialogFolder;
  std::function<void(const std::filesystem::path&)> SetDialogFolder;
  // A free work folder for a document name (without extension).
  std::function<std::filesystem::path(const std::filesystem::path& name)> NewWorkFolderName;
  // A document window shows the file already.
  std::function<bool(const std::filesystem::path&)> IsOpenDocument;
  // The save dialog for the new document's name; nothing when cancelled.
  std::function<std::optional<std::filesystem::path>(const std::filesystem::path& preset)> AskDocumentName;
  std::function<void(int percent)> OnProgress;
};

class TZoTemplateForm : public QDialog {
  Q_OBJECT

 public:
  TZoTemplateForm(TTemplateHost host, const std::filesystem::path& templateFolder,
                  const std::filesystem::path& defaultIcon, QWidget* parent = nullptr);

  // 1 a new document, 0 registering a template.
  void SetMode(int mode);
  int Mode() const { return mode_; }
  // Mode 1: prepares the work folder; on true NameText() is the document's full path and
  // PreparedFolder() its work folder.
  bool CreateFromTemplate();
  // Mode 0: the name is a plain file name and the user agreed; TemplateTarget() is the file.
  bool CheckTemplateName();
  // Deletes the selected template and its icon after the question.
  void DeleteTemplate();
  void OKBtnClick();

  const std::filesystem::path& PreparedFolder() const { return preparedFolder_; }
  std::filesystem::path TemplateTarget() const;
  std::filesystem::path NameText() const;
  void SetNameText(const std::filesystem::path& name);
  // The selected template's name without extension, empty when none.
  std::string SelectedTemplate() const;
  void SelectTemplate(const std::string& name);

  TFileList* TemplateList = nullptr;
  QLineEdit* TemplateFileEdit = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Refuse(const char* message, int type);
  bool PrepareFolder(const std::filesystem::path& folder, const std::filesystem::path& templateFile,
                     const std::filesystem::path& documentName);
  TTemplateHost host_;
  std::filesystem::path folder_;
  std::filesystem::path preparedFolder_;
  QLabel* label_ = nullptr;
  QMenu* popup_ = nullptr;
  int mode_ = 1;
};

// A template name the folder can hold as one plain file: no separators, "." or "..", control
// characters, or characters Shift-JIS cannot hold; surrounding blanks are dropped. Nothing
// when it cannot be one.
std::optional<std::string> PlainTemplateName(const QString& text);
