// The file list: its folders, masks, filters, columns and sorting.
#include "controls/FileList.h"

#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/Regional.h"
#include "platform/Sjis.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Lists the entries of one or more folders as rows of a tree widget, filtered by attributes and
// masks and sorted by a column. Each filled cell holds its text twice: as Unicode for display and
// as Shift-JIS bytes under kCaptionRole, which sorting and Caption read. Changes to folders,
// masks, filters or columns end in ReloadItems, which reads the folders anew, fills a row for each
// entry that passes, calls OnFileAdd and finally sorts. columnOf_ leads from a kind of information
// to its column, with -1 for one that has none.
constexpr int kCaptionRole = Qt::UserRole + 1;  // the caption's Shift-JIS bytes
constexpr int kFolderRole = Qt::UserRole + 2;

QString ToQt(const fs::path& p) { return QString::fromStdString(p.string()); }

long double Serial(const QDateTime& t) { return t.isValid() ? vela::LocalTimeSerial(t.toSecsSinceEpoch()) : 0; }

// status follows symbolic links, so a link to a folder counts as a folder, and a link whose target
// is gone gives nullopt like a missing file.
std::optional<TFileFindData> FindEntry(const fs::path& path, std::string name) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) return std::nullopt;
  TFileFindData f;
  f.Name = std::move(name);
  f.Folder = fs::is_directory(st);
  f.Archive = fs::is_regular_file(st);  // every written file carries it
  // Judged by the owner's write bit alone, whoever runs the program.
  f.ReadOnly = (st.permissions() & fs::perms::owner_write) == fs::perms::none;
  // A leading dot hides a name, as in ".profile", but "." and ".." are not hidden.
  f.Hidden = f.Name.size() > 1 && f.Name[0] == '.' && f.Name != "..";
  if (f.Archive) f.Size = fs::file_size(path, ec);
  const QFileInfo info(ToQt(path));
  f.Modified = Serial(info.lastModified());
  // Where no time of creation can be had, the time of the last change stands in for it.
  f.Created = Serial(info.birthTime().isValid() ? info.birthTime() : info.lastModified());
  f.LastAccess = Serial(info.lastRead());
  return f;
}

std::string DateTimeText(long double serial) { return vela::ShortDateTimeText(serial, "  "); }

// A file's name as the list holds it: Shift-JIS; nullopt when code page 932 cannot hold it.
std::optional<std::string> SjisName(const fs::path& path) { return vela::Utf8ToSjisChecked(path.filename().string()); }

const std::string& FolderTypeName() {
  static const std::string name = vela::SjisFromUtf8("ファイル フォルダ");
  return name;
}

}  // namespace

// ---- TFileListView ----

TFileListView::TFileListView(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformRowHeights(true);
}

void TFileListView::SetAcceptFiles(bool v) {
  acceptFiles_ = v;
  setAcceptDrops(v);
  // In a scroll area the viewport receives the drag and drop events, so it has to accept drops as
  // well.
  viewport()->setAcceptDrops(v);
}

// An empty or missing path takes the default icon away. Rows already in the list keep the icon
// they have.
void TFileListView::SetDefaultIcon(const std::string& path) {
  if (path == defaultIcon_) return;
  defaultIcon_ = path;
  defaultIconImage_ = QIcon();
  const QFileInfo info(QString::fromStdString(path));
  if (!path.empty() && info.exists()) defaultIconImage_ = icons_.icon(info);
}

// Gives back the stored bytes, not the shown text, so nothing is lost by converting through
// Unicode.
std::string TFileListView::Caption(const QTreeWidgetItem* item) {
  return item->data(0, kCaptionRole).toByteArray().toStdString();
}

QTreeWidgetItem* TFileListView::AddFile(const std::string& path) {
  const fs::path p(path);
  const std::string name = SjisName(p).value_or(vela::SjisFromUtf8(p.filename().string()));
  std::string caption = name;
  if (!displayExt_) {
    const auto dot = name.find_last_of('.');
    // Only the last extension goes: "a.tar.gz" becomes "a.tar". A name whose only dot comes first,
    // such as ".profile", stays whole. The search by bytes cannot hit half a character, since the
    // second byte of a Shift-JIS character is 0x40 or higher.
    if (dot != std::string::npos && dot > 0) caption = name.substr(0, dot);
  }
  auto* item = new QTreeWidgetItem(this);
  item->setText(0, vela::SjisToQString(caption));
  item->setData(0, kCaptionRole, QByteArray::fromStdString(caption));
  // Later choices override earlier ones: the system's icon for the file, then the default icon,
  // then an icon file beside it with the same stem, so that "PIC.ICO" in any letter case serves
  // "PIC.BMP".
  QIcon icon = icons_.icon(QFileInfo(ToQt(p)));
  if (!defaultIconImage_.isNull()) icon = defaultIconImage_;
  if (displayIcon_) {
    const std::string stem = p.stem().string() + ".ICO";
    if (auto ico = vela::FindIgnoringCase(p.parent_path(), stem)) icon = QIcon(ToQt(*ico));
  }
  item->setIcon(0, icon);
  return item;
}

// The path is not used. The row gets a placeholder caption, which the callers in TFileList replace
// with the real name.
QTreeWidgetItem* TFileListView::AddFolder(const std::string&) {
  auto* item = new QTreeWidgetItem(this);
  item->setText(0, QStringLiteral("????"));
  item->setData(0, kCaptionRole, QByteArray("????"));
  item->setData(0, kFolderRole, true);
  item->setIcon(0, FolderIcon());
  return item;
}

void TFileListView::dragEnterEvent(QDragEnterEvent* e) { dragMoveEvent(e); }

void TFileListView::dragMoveEvent(QDragMoveEvent* e) {
  if (acceptFiles_ && e->mimeData()->hasUrls())
    e->acceptProposedAction();
  else
    e->ignore();
}


void TFileListView::dropEvent(QDropEvent* e) {
  if (!acceptFiles_ || !e->mimeData()->hasUrls()) return e->ignore();
  std::vector<std::string> files;
  for (const QUrl& u : e->mimeData()->urls()) {
    // Addresses that are not local files are left out, so the handler may get an empty list.
    if (!u.isLocalFile()) continue;
    files.push_back(u.toLocalFile().toStdString());
  }
  e->acceptProposedAction();
  const QPoint at = e->position().toPoint();
  if (OnFileDrop) OnFileDrop(this, files, at.x(), at.y());
}

// ---- TFileList ----

static bool gSortAscending = true;

// All lists share one direction. Turning it in one list shows in another when that one next sorts.
bool TFileList::SortAscending() { return gSortAscending; }

TFileList::TFileList(QWidget* parent) : TFileListView(parent) {
  header()->setSectionsClickable(true);
  connect(header(), &QHeaderView::sectionClicked, this, [this](int section) {
    // The clicked section is a column number, which moves with the columns on view, so it is
    // looked up in columnOf_.
    for (int i = 0; i < fiAll; ++i)
      if (columnOf_[i] == section) return SetSortColumn(static_cast<TFileInfo>(i));
  });
  BuildColumns();
}

// Keeps the list sorted and free of duplicates; the binary search is right only while the list is
// sorted.
void TFileList::InsertSorted(std::vector<std::string>& list, std::string v) {
  const auto at = std::lower_bound(list.begin(), list.end(), v);
  if (at == list.end() || *at != v) list.insert(at, std::move(v));
}

// Gives the folders in sorted order, each with its final "/", and not as they were typed.
std::string TFileList::Directory() const {
  std::string out;
  for (std::size_t i = 0; i < folders_.size(); ++i) out += (i ? ";" : "") + folders_[i];
  return out;
}

void TFileList::SetDirectory(const std::string& text) {
  folders_.clear();
  std::size_t start = 0;
  while (start <= text.size()) {
    // The last part has no ";" after it; find then gives npos and the end of the text is used.
    // start ends up beyond the text, which stops the loop.
    const std::size_t end = std::min(text.find(';', start), text.size());
    std::string part = text.substr(start, end - start);
    if (!part.empty()) {
      // Added before the insertion, so that "b;a/;b/" gives "a/" and "b/" once each.
      if (part.back() != '/') part += '/';
      InsertSorted(folders_, std::move(part));
    }
    start = end + 1;
  }
  ReloadItems();
}

// Commas and semicolons both separate masks, and the result is lower-case, sorted and without
// duplicates. "BMP, *.jpg;a?" gives "*.jpg", "*bmp*" and "a?*". Text without any mask gives "*",
// so the list does not come out empty for it.
std::vector<std::string> TFileList::BuildMasks(const std::string& text) {
  std::vector<std::string> masks;
  if (text.empty()) return {"*"};
  std::string t = text;
  std::replace(t.begin(), t.end(), ',', ';');
  // The final separator makes sure that find below has an end for each part.
  t += ';';
  std::size_t start = 0;
  while (start < t.size()) {
    const std::size_t end = t.find(';', start);
    std::string part = t.substr(start, end - start);
    start = end + 1;
    const auto b = part.find_first_not_of(" \t");
    if (b == std::string::npos) continue;  // an empty part names no mask
    // Lower case, because MatchesMasks compares with the name in lower case.
    part = vela::SjisLower(part.substr(b, part.find_last_not_of(" \t") - b + 1));
    const bool wild = part.find_first_of("*?") != std::string::npos;
    const bool dot = part.find('.') != std::string::npos;
    // A bare word is looked for anywhere in the name, and a pattern without a dot may be followed
    // by an extension. A part with a dot stays as typed: "pic.bmp" fits only that name.
    if (!wild && !dot)
      part = "*" + part + "*";
    else if (wild && !dot && part.back() != '*')
      part += "*";
    const auto at = std::lower_bound(masks.begin(), masks.end(), part);
    if (at == masks.end() || *at != part) masks.insert(at, part);
  }
  if (masks.empty()) masks.push_back("*");
  return masks;
}

std::string TFileList::Mask() const {
  std::string out;
  for (std::size_t i = 0; i < masks_.size(); ++i) out += (i ? ";" : "") + masks_[i];
  return out;
}

void TFileList::SetMask(const std::string& text) {
  masks_ = BuildMasks(text);
  ReloadItems();
}

// Compares as the strings stand, so both must already be in lower case. The mask is worked through
// from left to right, with p as the place reached in the name and star telling that a "*" is
// waiting for the next literal.
bool TFileList::MatchesMask(const std::string& name, const std::string& mask) {
  if (mask == "*") return true;
  // This mask asks for a dot, so a name without one does not fit.
  if (mask == "*.*") return name.find('.') != std::string::npos;
  if (mask.find_first_of("*?") == std::string::npos) return name == mask;
  std::size_t p = 0;
  bool star = false;
  for (std::size_t m = 0; m < mask.size();) {
    if (mask[m] == '?') {
      if (p >= name.size()) return false;
      // "?" stands for one character, which may be two bytes long.
      p += vela::SjisCharLen(name, p);
      ++m;
    } else if (mask[m] == '*') {
      star = true;
      ++m;
    } else {
      // The run of plain characters up to the next wildcard is compared as one piece. Without a
      // waiting "*" it must stand exactly at p.
      const std::size_t end = std::min(mask.find_first_of("*?", m), mask.size());
      const std::string lit = mask.substr(m, end - m);
      m = end;
      if (!star) {
        if (name.compare(p, lit.size(), lit) != 0) return false;
        p += lit.size();
      } else {
        // The first occurrence on a character boundary; no backtracking.
        std::size_t at = p;
        while (at < name.size() && name.compare(at, lit.size(), lit) != 0) at += vela::SjisCharLen(name, at);
        if (at >= name.size()) return false;
        p = at + lit.size();
        star = false;
      }
    }
  }
  // A final "*" takes whatever is left; otherwise the name must be used up. "*.jp" stops at 4 of
  // the 5 bytes of "a.jpg" and does not fit.
  return star || p == name.size();
}

bool TFileList::MatchesMasks(const std::string& name, const std::vector<std::string>& masks) {
  const std::string lower = vela::SjisLower(name);
  return std::any_of(masks.begin(), masks.end(), [&](const std::string& m) { return MatchesMask(lower, m); });
}

// Each attribute an entry has must be allowed, so a read-only file needs both ftArchive and
// ftReadonly. An entry with none of them passes, as a plain writable folder does.
bool TFileList::PassesFilter(const TFileFindData& f) const {
  const auto has = [this](TFileType t) { return (fileTypes_ & FileBit(t)) != 0; };
  if (has(ftAll)) return true;
  return (!f.Archive || has(ftArchive)) && (!f.ReadOnly || has(ftReadonly)) && (!f.Hidden || has(ftHidden)) &&
         (!f.System || has(ftSystem)) && (!f.Temporary || has(ftTemporary));
}

void TFileList::SetFileTypes(TFileTypes v) {
  if (v == fileTypes_) return;
  fileTypes_ = v;
  ReloadItems();
}

void TFileList::SetDisplayDirectory(bool v) {
  if (v == displayDirectory_) return;
  displayDirectory_ = v;
  ReloadItems();
}

void TFileList::SetDisplayParentDir(bool v) {
  if (v == displayParentDir_) return;
  displayParentDir_ = v;
  // The parent entry is listed only along with folders, so without them nothing changes on screen.
  if (displayDirectory_) ReloadItems();
}

void TFileList::SetViewColumns(TFileInfos v) {
  if (v == viewColumns_) return;
  viewColumns_ = v;
  BuildColumns();
  ReloadItems();
}

// The same column again turns the direction; another column keeps the direction in force. Columns
// not on view are ignored.
void TFileList::SetSortColumn(TFileInfo v) {
  if (v == fiAll || !Viewed(v)) return;
  if (v == sortColumn_)
    gSortAscending = !gSortAscending;
  else
    sortColumn_ = v;
  SortItems();
}

void TFileList::BuildColumns() {
  struct Column {
    const char* caption;  // UTF-8
    int width;
    bool right;
  };
  // Indexed by TFileInfo, like columnOf_, so the entries must keep the order of that enumeration.
  static const Column kColumns[fiAll] = {
      {"名前", 200, false},        {"サイズ", 100, true},   {"ファイルの種類", 130, false},
      {"更新日付", 100, false},    {"作成日付", 100, false}, {"最終アクセス", 100, false},
      {"Attributes", 60, false},   {"Dos Name", 130, false}, {"Dos Ext", 60, false},
      {"Path", 200, false}};
  // The rows were filled for the old columns, so they go first; SetViewColumns loads them again
  // afterwards.
  clear();
  std::fill(std::begin(columnOf_), std::end(columnOf_), -1);
  QStringList labels;
  std::vector<int> widths;
  for (int i = 0; i < fiAll; ++i) {
    const bool shown = Viewed(static_cast<TFileInfo>(i));
    // The first two columns are made even when not wanted, and then hidden, because SortItems
    // needs the name to settle ties and the size to tell folders from files. Others not on view
    // get no column and keep -1.
    if (i > fiSize && !shown) continue;
    columnOf_[i] = static_cast<int>(labels.size());
    labels << QString::fromUtf8(kColumns[i].caption);
    widths.push_back(shown ? kColumns[i].width : 0);
  }
  setColumnCount(static_cast<int>(labels.size()));
  setHeaderLabels(labels);
  for (int c = 0; c < static_cast<int>(widths.size()); ++c) {
    setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    setColumnHidden(c, widths[static_cast<std::size_t>(c)] == 0);
  }
  headerItem()->setTextAlignment(columnOf_[fiSize], Qt::AlignRight | Qt::AlignVCenter);
}

void TFileList::FillColumns(QTreeWidgetItem* item, const std::string& folder, const fs::path& full,
                            const TFileFindData& f) {
  // Writes both forms of a cell together, so that the shown text and the bytes used for sorting
  // agree.
  const auto set = [item](int col, const std::string& sjis) {
    if (col < 0) return;
    item->setText(col, vela::SjisToQString(sjis));
    item->setData(col, kCaptionRole, QByteArray::fromStdString(sjis));
  };
  char size[32] = "";
  // Padding to ten places lets sizes be compared as text: 900 comes before 1200 because its extra
  // blanks sort before digits. This holds up to ten digits. A folder's size stays empty, and
  // SortItems knows it by that.
  if (!f.Folder) std::snprintf(size, sizeof size, "%10llu", static_cast<unsigned long long>(f.Size));
  set(columnOf_[fiSize], size);
  item->setTextAlignment(columnOf_[fiSize], Qt::AlignRight | Qt::AlignVCenter);
  if (Viewed(fiType)) {
    std::string type = FolderTypeName();
    if (!f.Folder) {
      const QMimeType mt = QMimeDatabase().mimeTypeForFile(ToQt(full));
      // When code page 932 cannot hold the type's description, the MIME name is shown.
      type = vela::QStringToSjisChecked(mt.comment()).value_or(mt.name().toStdString());
    }
    set(columnOf_[fiType], type);
  }
  if (Viewed(fiModified)) set(columnOf_[fiModified], DateTimeText(f.Modified));
  if (Viewed(fiCreated)) set(columnOf_[fiCreated], DateTimeText(f.Created));
  if (Viewed(fiLastAccess)) set(columnOf_[fiLastAccess], DateTimeText(f.LastAccess));
  if (Viewed(fiAttributes)) {
    std::string a;
    if (f.Folder) a += 'D';
    if (f.Archive) a += 'A';
    if (f.ReadOnly) a += 'R';
    if (f.System) a += 'S';
    if (f.Hidden) a += 'H';
    if (f.Temporary) a += 'T';
    set(columnOf_[fiAttributes], a);
  }
  // No short names here: the short name is the name.
  if (Viewed(fiDosName)) set(columnOf_[fiDosName], f.Name);
  if (Viewed(fiDosExt)) {
    const auto dot = f.Name.find_last_of('.');
    set(columnOf_[fiDosExt], dot == std::string::npos || f.Folder ? std::string() : f.Name.substr(dot));
  }
  if (Viewed(fiPath) && columnOf_[fiPath] >= 0) {
    // Set straight from UTF-8, so the shown path keeps characters that Shift-JIS cannot hold; only
    // the bytes for sorting are converted.
    item->setText(columnOf_[fiPath], QString::fromStdString(folder));
    item->setData(columnOf_[fiPath], kCaptionRole,
                  QByteArray::fromStdString(vela::Utf8ToSjisChecked(folder).value_or(vela::SjisFromUtf8(folder))));
  }
}

// Adds one path without asking the filter or the masks and without sorting. Final slashes are cut
// off first, so "/a/b/" gives the folder "/a/" and the name "b". The result is nullptr when the
// entry does not exist or its name cannot be held.
QTreeWidgetItem* TFileList::AddFile(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const auto slash = p.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
  const auto name = SjisName(fs::path(p));
  if (!name) return nullptr;  // a name code page 932 cannot hold is no name here
  const auto f = FindEntry(fs::path(p), *name);
  if (!f) return nullptr;
  QTreeWidgetItem* item;
  if (f->Folder) {
    item = AddFolder(p);
    item->setText(0, vela::SjisToQString(*name));
    item->setData(0, kCaptionRole, QByteArray::fromStdString(*name));
  } else {
    // The base class is named, since a plain AddFile would call this method again.
    item = TFileListView::AddFile(p);
  }
  FillColumns(item, folder, fs::path(p), *f);
  if (OnFileAdd) OnFileAdd(this, item, folder, *f);
  return item;
}

void TFileList::ReloadItems() {
  // Its destructor runs however the method is left, also by an exception from a handler, so the
  // wait cursor and the stopped updates do not stay behind. It sorts before updates are switched
  // on again, which keeps the unsorted rows off the screen.
  struct Restore {
    TFileList* self;
    ~Restore() {
      self->SortItems();
      self->setUpdatesEnabled(true);
      QGuiApplication::restoreOverrideCursor();
    }
  };
  setUpdatesEnabled(false);
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  Restore restore{this};
  clear();
  // Lets the window repaint during a long load. User input stays queued, so a click cannot start
  // another load in the middle of this one.
  const auto pump = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
  for (const std::string& folder : folders_) {
    const fs::path dir(folder);
    std::error_code ec;
    std::vector<std::pair<std::string, fs::path>> entries;
    // A directory iterator does not deliver "..", so it is added by hand. The root has no relative
    // part and gets none.
    if (displayDirectory_ && displayParentDir_ && fs::is_directory(dir, ec) && dir.has_relative_path())
      entries.emplace_back("..", dir / "..");
    // A folder that cannot be read sets ec and ends the loop, and the load goes on with the next
    // folder.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const auto name = SjisName(it->path());
      if (name) entries.emplace_back(*name, it->path());  // a name cp932 cannot hold is no name here
    }
    for (const auto& [name, path] : entries) {
      const auto f = FindEntry(path, name);
      if (!f || !PassesFilter(*f)) continue;
      if (!f->Folder) {
        // Masks apply to files only; folders are listed whatever their names.
        if (MatchesMasks(name, masks_)) {
          QTreeWidgetItem* item = TFileListView::AddFile(path.string());
          FillColumns(item, folder, path, *f);
          if (OnFileAdd) OnFileAdd(this, item, folder, *f);
        }
      } else if (displayDirectory_ && (name != ".." || displayParentDir_)) {
        QTreeWidgetItem* item = AddFolder(path.string());
        FillColumns(item, folder, path, *f);
        // Replaces the placeholder caption before the handler sees the row.
        item->setText(0, vela::SjisToQString(name));
        item->setData(0, kCaptionRole, QByteArray::fromStdString(name));
        if (OnFileAdd) OnFileAdd(this, item, folder, *f);
      }
      pump();
    }
    pump();
  }
}

void TFileList::SortItems() {
  const int col = columnOf_[sortColumn_];
  if (col < 0) return;
  const bool date = sortColumn_ == fiModified || sortColumn_ == fiCreated || sortColumn_ == fiLastAccess;
  const int sizeCol = columnOf_[fiSize];
  const auto text = [](const QTreeWidgetItem* i, int c) {
    // Compared in upper case, so letter case does not affect the order.
    return vela::SjisUpper(i->data(c, kCaptionRole).toByteArray().toStdString());
  };
  const auto compare = [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
    const bool fa = text(a, sizeCol).empty(), fb = text(b, sizeCol).empty();
    if (fa != fb) return fa ? -1 : 1;  // folders first, in either direction
    int r = text(a, col).compare(text(b, col));
    // Equal cells are ordered by name, and this order turns with the direction too.
    if (r == 0 && col != 0) r = text(a, 0).compare(text(b, 0));
    r = r < 0 ? -1 : (r > 0 ? 1 : 0);
    if (!gSortAscending) r = -r;
    // Dates run the other way: in the ascending direction the greatest date text comes first.
    if (date) r = -r;
    return r;
  };
  // Taken items no longer belong to the tree; the vector holds them until they are added back
  // below.
  std::vector<QTreeWidgetItem*> items;
  while (topLevelItemCount() > 0) items.push_back(takeTopLevelItem(0));
  std::stable_sort(items.begin(), items.end(),
                   [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return compare(a, b) < 0; });
  for (auto* i : items) addTopLevelItem(i);
}
