#pragma once
// The layout file dialog: chooses, names or deletes a layout file of the work folder
// (modes 0 open, 1 new, 2 save as, 3 change a level sheet's layout).
#include <QDialog>

#include <filesystem>
#include <string>

#include "foundation/WorkFolderNames.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QTabBar;

// The file-name part of an entered layout name (a folder part is never used); Shift-JIS.
std::string LayoutFileNamePart(const std::string& name);
// The name of a layout file on disk (the file system's own encoding) from a Shift-JIS name.
std::filesystem::path LayoutDiskName(const std::string& sjisFileName);

class TZoLayoutFileForm : public QDialog {
 public:
  explicit TZoLayoutFileForm(QWidget* parent = nullptr);

  void SetFolder(const std::filesystem::path& folder);
  void SetMode(int mode);
  void SetKind(int kind);
  int GetKind() const { return kind_; }
  bool Deleted() const { return deleted_; }
  // What the name box holds (Shift-JIS; empty when it cannot be held).
  std::string LayoutName() const;
  // The check behind OK: an empty text when the name may be taken, else the warning shown.
  std::string CheckLayoutName() const;
  // Deletes the selected layout after the question; true when a file was deleted.
  bool DeleteSelected();
  void RefreshList();
  void accept() override;

  QLineEdit* LayoutFileEdit;
  QTabBar* cxLayoutTabControl;
  QListWidget* LayoutFileList;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

 private:
  std::string Extension() const { return kind_ == 1 ? kTanLayoutExtension : kMitLayoutExtension; }
  std::filesystem::path folder_;
  int mode_ = 0;
  int kind_ = 0;
  bool deleted_ = false;
};
