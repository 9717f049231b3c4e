#pragma once
// A list view of files with icons and names, and the file list over it that shows the files
// of folders passing name masks and attribute filters, in up to ten sorted columns.
#include <QFileIconProvider>
#include <QTreeWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class TFileListView : public QTreeWidget {
 public:
  explicit TFileListView(QWidget* parent = nullptr);

  bool AcceptFiles() const { return acceptFiles_; }
  void SetAcceptFiles(bool v);
  bool DisplayExt() const { return displayExt_; }
  void SetDisplayExt(bool v) { displayExt_ = v; }
  bool DisplayIcon() const { return displayIcon_; }
  void SetDisplayIcon(bool v) { displayIcon_ = v; }
  const std::string& DefaultIcon() const { return defaultIcon_; }  // a path
  void SetDefaultIcon(const std::string& path);

  // Files dropped onto the view (full paths, in order) and the drop point.
  std::function<void(TFileListView* sender, const std::vector<std::string>& files, int x, int y)> OnFileDrop;

  // Paths are file-system paths; names and captions are Shift-JIS.
  virtual QTreeWidgetItem* AddFile(const std::string& path);
  virtual QTreeWidgetItem* AddFolder(const std::string& path);

  // The caption of an item as Shift-JIS.
  static std::string Caption(const QTreeWidgetItem* item);

 protected:
  QIcon FolderIcon() const { return icons_.icon(QFileIconProvider::Folder); }
  void dragEnterEvent(QDragEnterEvent*) override;
  void dragMoveEvent(QDragMoveEvent*) override;
  void dropEvent(QDropEvent*) override;

  QFileIconProvider icons_;

 private:
  bool acceptFiles_ = false;
  bool displayExt_ = true;
  bool displayIcon_ = false;
  std::string defaultIcon_;
  QIcon defaultIconImage_;
};

enum TFileType { ftArchive, ftReadonly, ftSystem, ftHidden, ftTemporary, ftAll };
using TFileTypes = unsigned;  // bit (1 << type) per type
enum TFileInfo { fiName, fiSize, fiType, fiModified, fiCreated, fiLastAccess, fiAttributes, fiDosName, fiDosExt,
                 fiPath, fiAll };
using TFileInfos = unsigned;  // bit (1 << info) per info
constexpr unsigned FileBit(int v) { return 1u << v; }

// What the listing found of one entry.
struct TFileFindData {
  std::string Name;  // Shift-JIS
  bool Folder = false;
  bool Archive = false, ReadOnly = false, System = false, Hidden = false, Temporary = false;
  std::uint64_t Size = 0;
  long double Modified = 0, Created = 0, LastAccess = 0;  // local date serials
};

class TFileList : public TFileListView {
 public:
  explicit TFileList(QWidget* parent = nullptr);

  // Folders (paths) separated by ";"; each is held with a trailing "/". Only the names of the
  // files are Shift-JIS: a name code page 932 cannot hold is not listed.
  std::string Directory() const;
  void SetDirectory(const std::string& text);
  TFileTypes FileTypes() const { return fileTypes_; }
  void SetFileTypes(TFileTypes v);
  bool DisplayDirectory() const { return displayDirectory_; }
  void SetDisplayDirectory(bool v);
  bool DisplayParentDir() const { return displayParentDir_; }
  void SetDisplayParentDir(bool v);
  std::string Mask() const;  // the masks joined with ";"
  void SetMask(const std::string& text);
  TFileInfo SortColumn() const { return sortColumn_; }
  void SetSortColumn(TFileInfo v);
  TFileInfos ViewColumns() const { return viewColumns_; }
  void SetViewColumns(TFileInfos v);
  // The sort direction, one flag for every file list of the program.
  static bool SortAscending();

  std::function<void(TFileList* sender, QTreeWidgetItem* item, const std::string& path, const TFileFindData& find)>
      OnFileAdd;

  QTreeWidgetItem* AddFile(const std::string& path) override;
  void ReloadItems();

  // The mask list of a mask text, and the match of a (Shift-JIS) name against it.
  static std::vector<std::string> BuildMasks(const std::string& text);
  static bool MatchesMasks(const std::string& name, const std::vector<std::string>& masks);
  static bool MatchesMask(const std::string& lowerName, const std::string& mask);
  bool PassesFilter(const TFileFindData& f) const;
  int ColumnOf(TFileInfo info) const { return columnOf_[info]; }  // -1 when not shown

 private:
  void BuildColumns();
  void FillColumns(QTreeWidgetItem* item, const std::string& folder, const std::filesystem::path& full,
                   const TFileFindData& f);
  void SortItems();
  void InsertSorted(std::vector<std::string>& list, std::string v);
  bool Viewed(TFileInfo i) const { return (viewColumns_ & (FileBit(i) | FileBit(fiAll))) != 0; }

  std::vector<std::string> folders_;  // sorted, with the trailing "/"
  std::vector<std::string> masks_ = {"*.*"};
  TFileTypes fileTypes_ = FileBit(ftArchive) | FileBit(ftReadonly);
  bool displayDirectory_ = true;
  bool displayParentDir_ = false;
  TFileInfo sortColumn_ = fiName;
  TFileInfos viewColumns_ = FileBit(fiName) | FileBit(fiSize) | FileBit(fiType) | FileBit(fiModified);
  int columnOf_[fiAll] = {};
};
