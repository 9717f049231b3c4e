/*
 * Runs the file list control on real files in temporary folders, and its mask functions on plain
 * strings. A typical list test writes files, sets mask, columns or switches, calls SetDirectory
 * and reads the rows back through Captions, whose order is the shown order, so one comparison
 * checks content and sorting. The sort direction belongs to the class and not to one list: a test
 * that flips it has to flip it back, or listings expected in ascending order fail later in the
 * same run.
 */
#include "controls/FileList.h"

#include "support/Shots.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QUrl>
#include <chrono>
#include <gtest/gtest.h>

using testsupport::SJ;

namespace {

std::vector<std::string> Captions(const TFileList& l) {
  std::vector<std::string> out;
  for (int i = 0; i < l.topLevelItemCount(); ++i) out.push_back(TFileListView::Caption(l.topLevelItem(i)));
  return out;
}

std::string Folder(const testsupport::TempDir& d) { return d.Path().string(); }

}  // namespace

TEST(FileList, MaskListIsBuiltSortedWithoutDuplicates) {
  // A mask without wildcard or dot matches anywhere in the name, so abc gets a star at both ends;
  // a?c, which has a question mark but no dot, gets one at the end.
  EXPECT_EQ(TFileList::BuildMasks("abc"), std::vector<std::string>{"*abc*"});
  EXPECT_EQ(TFileList::BuildMasks("a?c"), std::vector<std::string>{"a?c*"});
  EXPECT_EQ(TFileList::BuildMasks(""), std::vector<std::string>{"*"});
  // Commas and semicolons both separate masks. Blanks around a mask go, case is lowered and empty
  // parts drop out, so the two spellings of *.vqm become one entry, and *.vql sorts before it.
  EXPECT_EQ(TFileList::BuildMasks(" *.VQM , *.vql;*.vqm;;"), (std::vector<std::string>{"*.vql", "*.vqm"}));
  TFileList l;
  l.SetMask("*.VQM,abc");
  EXPECT_EQ(l.Mask(), "*.vqm;*abc*");
}

TEST(FileList, MaskMatching) {
  // The masks go through BuildMasks first, so the added stars count: a?c matches abcd because it
  // became a?c*, while readme.txt has a dot, stays exact and refuses readme.txt2. A question mark
  // needs one character, so a?c refuses ac. In a.xyz.xyz the star of *.xyz does not reach past the
  // first .xyz, the second is left over and the name fails.
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"abc", "ABC.TXT", true},    {"abc", "XABC", true},       {"abc", "AB", false},
      {"a?c", "abc", true},        {"a?c", "abcd", true},       {"a?c", "ac", false},
      {"*.d?", "x.dz", true},      {"*.d?", "x.d", false},      {"a*c", "abc", true},
      {"a*c", "axyc", true},       {"a*c", "axy", false},       {"*.xyz", "PLAN.XYZ", true},
      {"*.xyz", "a.xyz.xyz", false},                            {"*.*", "noext", false},
      {"*.*", "a.b", true},        {"*", "anything", true},     {"readme.txt", "README.TXT", true},
      {"readme.txt", "readme.txt2", false},                     {"?", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TFileList::MatchesMasks(c.name, TFileList::BuildMasks(c.mask)), c.match) << c.mask << " " << c.name;
  // A question mark takes one whole double-byte character.
  EXPECT_TRUE(TFileList::MatchesMasks(SJ("見.vqm"), TFileList::BuildMasks("?.vqm")));
}

TEST(FileList, ListsMatchingFilesWithFoldersFirst) {
  testsupport::TempDir d;
  testsupport::WriteFile(d / "b.vqm", "12345");
  testsupport::WriteFile(d / "A.VQM", "1");
  testsupport::WriteFile(d / "c.txt", "1");
  testsupport::WriteFile(d / ".hidden.vqm", "1");
  std::filesystem::create_directory(d / "sub");
  TFileList l;
  int added = 0;
  // Set before SetDirectory, which fills the list and calls this for the rows it adds. The folder
  // arrives with a closing slash though it is set without one.
  l.OnFileAdd = [&](TFileList* s, QTreeWidgetItem* item, const std::string& path, const TFileFindData& f) {
    EXPECT_EQ(s, &l);
    EXPECT_NE(item, nullptr);
    EXPECT_EQ(path, Folder(d) + "/");
    EXPECT_FALSE(f.Name.empty());
    ++added;
  };
  l.SetMask("*.vqm");
  l.SetDirectory(Folder(d));
  // sub does not fit *.vqm: the mask is applied to files, and folders are listed until
  // SetDisplayDirectory turns them off.
  EXPECT_EQ(Captions(l), (std::vector<std::string>{"sub", "A.VQM", "b.vqm"}));
  EXPECT_EQ(added, 3);
  const int size = l.ColumnOf(fiSize);
  EXPECT_EQ(l.topLevelItem(2)->text(size).toStdString(), "         5");
  EXPECT_EQ(l.topLevelItem(0)->text(size).toStdString(), "");
  l.SetDisplayDirectory(false);
  EXPECT_EQ(Captions(l), (std::vector<std::string>{"A.VQM", "b.vqm"}));
  l.SetFileTypes(l.FileTypes() | FileBit(ftHidden));
  EXPECT_EQ(Captions(l), (std::vector<std::string>{".hidden.vqm", "A.VQM", "b.vqm"}));
  l.SetFileTypes(FileBit(ftReadonly));  // every written file carries the archive attribute
  EXPECT_TRUE(Captions(l).empty());
}

// The folder is a path: one code page 932 cannot hold ("é") lists its files, whose names
// are the Shift-JIS captions; the path column shows the folder as it stands.
TEST(FileList, AFolderNamedOutsideCodePage932ListsItsFiles) {
  testsupport::TempDir d;
  const std::filesystem::path folder = d / "Café" / "TEMPLATE";
  std::filesystem::create_directories(folder);
  testsupport::WriteFile(folder / "標準.vql", "1");
  testsupport::WriteFile(folder / "Menü.vql", "1");  // no Shift-JIS name: not listed
  TFileList l;
  l.SetDisplayExt(false);
  l.SetViewColumns(FileBit(fiName) | FileBit(fiPath));
  l.SetMask("*.vql");
  l.SetDirectory(folder.string());
  EXPECT_EQ(Captions(l), (std::vector<std::string>{SJ("標準")}));
  ASSERT_EQ(l.topLevelItemCount(), 1);
  EXPECT_EQ(l.topLevelItem(0)->text(l.ColumnOf(fiPath)).toStdString(), folder.string() + "/");
  // AddFile takes the path in the file system's own bytes, not in Shift-JIS, and returns an item
  // even though the file is already listed.
  EXPECT_NE(l.AddFile((folder / "標準.vql").string()), nullptr);
}

TEST(FileList, ParentEntryAndDisplayExt) {
  testsupport::TempDir d;
  testsupport::WriteFile(d / "plan.vql", "");
  TFileList l;
  l.SetDisplayExt(false);
  l.SetDisplayParentDir(true);
  l.SetDirectory(Folder(d));
  EXPECT_EQ(Captions(l), (std::vector<std::string>{"..", "plan"}));
}

TEST(FileList, DirectoryWithAnEmptyPartListsBothFolders) {
  testsupport::TempDir a, b;
  testsupport::WriteFile(a / "one.vqm", "");
  testsupport::WriteFile(b / "two.vqm", "");
  TFileList l;
  l.SetDirectory(Folder(a) + ";;" + Folder(b));
  EXPECT_EQ(Captions(l).size(), 2u);
  // The names of the temporary folders are not known in advance, so min and max give the sorted
  // order expected from Directory(), with a slash after both and the empty part gone.
  const std::string expect =
      std::min(Folder(a), Folder(b)) + "/;" + std::max(Folder(a), Folder(b)) + "/";
  EXPECT_EQ(l.Directory(), expect);
}

TEST(FileList, SortColumnTogglesTheSharedDirection) {
  testsupport::TempDir d;
  testsupport::WriteFile(d / "a.txt", "333");
  testsupport::WriteFile(d / "b.txt", "1");
  testsupport::WriteFile(d / "c.txt", "22");
  std::filesystem::create_directory(d / "z");
  TFileList l;
  l.SetDirectory(Folder(d));
  // Read at the start because the direction is shared and could be either. The first
  // SetSortColumn(fiSize) changes the column and keeps the direction; choosing the same column
  // again flips it, so the third call brings the starting value back.
  const bool first = TFileList::SortAscending();
  l.SetSortColumn(fiSize);
  EXPECT_EQ(Captions(l), first ? (std::vector<std::string>{"z", "b.txt", "c.txt", "a.txt"})
                               : (std::vector<std::string>{"z", "a.txt", "c.txt", "b.txt"}));
  l.SetSortColumn(fiSize);
  EXPECT_NE(TFileList::SortAscending(), first);
  EXPECT_EQ(Captions(l).front(), "z");  // folders first in either direction
  l.SetSortColumn(fiSize);
  EXPECT_EQ(TFileList::SortAscending(), first);
  l.SetSortColumn(fiCreated);  // not shown: ignored
  EXPECT_EQ(l.SortColumn(), fiSize);
  l.SetSortColumn(fiAll);
  EXPECT_EQ(l.SortColumn(), fiSize);
  l.SetSortColumn(fiName);
}

TEST(FileList, ColumnsFollowViewColumns) {
  TFileList l;
  EXPECT_EQ(l.columnCount(), 4);
  EXPECT_EQ(l.headerItem()->text(2), QString::fromUtf8("ファイルの種類"));
  // Size is left out of the request but keeps its place as a hidden column, so attributes stay at
  // index 2; type, also left out, has no column and ColumnOf gives -1.
  l.SetViewColumns(FileBit(fiName) | FileBit(fiAttributes) | FileBit(fiPath));
  EXPECT_EQ(l.columnCount(), 4);  // name, size (width 0), attributes, path
  EXPECT_TRUE(l.isColumnHidden(l.ColumnOf(fiSize)));
  EXPECT_EQ(l.ColumnOf(fiAttributes), 2);
  EXPECT_EQ(l.ColumnOf(fiType), -1);
  testsupport::TempDir d;
  testsupport::WriteFile(d / "f.vqm", "");
  std::filesystem::create_directory(d / "sub");
  l.SetDirectory(Folder(d));
  ASSERT_EQ(l.topLevelItemCount(), 2);
  EXPECT_EQ(l.topLevelItem(0)->text(2).toStdString(), "D");
  EXPECT_EQ(l.topLevelItem(1)->text(2).toStdString(), "A");
  EXPECT_EQ(l.topLevelItem(1)->text(3).toStdString(), Folder(d) + "/");
}

TEST(FileList, AddFileOfAMissingPathAddsNothing) {
  testsupport::TempDir d;
  TFileList l;
  EXPECT_EQ(l.AddFile(Folder(d) + "/none.vqm"), nullptr);
  testsupport::WriteFile(d / "x.vqm", "");
  testsupport::WriteFile(d / "x.ico", "");
  ASSERT_NE(l.AddFile(Folder(d) + "/x.vqm"), nullptr);
  EXPECT_EQ(l.topLevelItemCount(), 1);
}

TEST(FileList, Renders) {
  testsupport::TempDir d;
  testsupport::WriteFile(d / "見積書.vqm", "12345");  // names on disk are UTF-8
  testsupport::WriteFile(d / "layout.vqm", "1");
  std::filesystem::create_directory(d / "sub");
  TFileList l;
  l.resize(560, 120);
  l.SetDirectory(Folder(d));
  l.show();
  testsupport::SaveShot(l, "ctl-filelist");
  // Folders first, then the files by name; each row draws its name, a file its size in bytes
  // at the right of its column.
  ASSERT_EQ(l.topLevelItemCount(), 3);
  const int name = l.ColumnOf(fiName), size = l.ColumnOf(fiSize);
  EXPECT_EQ(l.topLevelItem(0)->text(name).toStdString(), "sub");
  EXPECT_EQ(l.topLevelItem(1)->text(name).toStdString(), "layout.vqm");
  EXPECT_EQ(l.topLevelItem(2)->text(name).toStdString(), "見積書.vqm");
  EXPECT_EQ(l.topLevelItem(2)->text(size).trimmed().toStdString(), "5");
  // The viewport is grabbed, not the whole widget, because visualItemRect and
  // columnViewportPosition count from the viewport's corner, below the header.
  const QImage rows = l.viewport()->grab().toImage();
  for (int i = 0; i < 3; ++i) {
    const QRect row = l.visualItemRect(l.topLevelItem(i));
    const QRect nameCell(l.columnViewportPosition(name), row.top(), l.columnWidth(name), row.height());
    const QRect sizeCell(l.columnViewportPosition(size), row.top(), l.columnWidth(size), row.height());
    EXPECT_GT(testsupport::InkIn(rows, nameCell), 20) << i;
    // The size cell is cut in half: no ink on the left shows right alignment, and ink on the right
    // is expected for the two files but not for the folder in row 0.
    const QRect sizeLeft = sizeCell.adjusted(0, 0, -sizeCell.width() / 2, 0);
    const QRect sizeRight = sizeCell.adjusted(sizeCell.width() / 2, 0, 0, 0);
    EXPECT_EQ(testsupport::InkIn(rows, sizeLeft), 0) << i;
    EXPECT_EQ(testsupport::InkIn(rows, sizeRight) > 0, i > 0) << i;
  }
}

TEST(FileList, DatesSortNewestFirstWhenAscending) {
  testsupport::TempDir d;
  const auto now = std::filesystem::file_time_type::clock::now();
  const char* names[] = {"old.txt", "new.txt", "mid.txt"};
  // Times are set by hand because files written in one go could share a timestamp and leave the
  // order undecided. Ascending means the smallest age first: 1, 24, then 48 hours.
  const int hoursAgo[] = {48, 1, 24};
  for (int i = 0; i < 3; ++i) {
    testsupport::WriteFile(d / names[i], "x");
    std::filesystem::last_write_time(d / names[i], now - std::chrono::hours(hoursAgo[i]));
  }
  TFileList l;
  l.SetDirectory(Folder(d));
  l.SetSortColumn(fiModified);
  const auto shown = Captions(l);
  if (TFileList::SortAscending())
    EXPECT_EQ(shown, (std::vector<std::string>{"new.txt", "mid.txt", "old.txt"}));
  else
    EXPECT_EQ(shown, (std::vector<std::string>{"old.txt", "mid.txt", "new.txt"}));
  l.SetSortColumn(fiName);
}

// Makes the protected dropEvent public, so the test can hand over a drop without running a drag.
struct DropList : TFileList {
  using TFileList::dropEvent;
};

TEST(FileList, DroppedFilesReachOnFileDrop) {
  testsupport::TempDir d;
  DropList l;
  std::vector<std::string> got;
  QPoint at;
  l.OnFileDrop = [&](TFileListView*, const std::vector<std::string>& files, int x, int y) {
    got = files;
    at = {x, y};
  };
  QMimeData mime;
  // Neither file is created: the handler gets the paths from the URLs whether or not they exist.
  mime.setUrls({QUrl::fromLocalFile(QString::fromUtf8((d.Path() / "a.vqm").c_str())),
                QUrl::fromLocalFile(QString::fromUtf8((d.Path() / "見積.vqm").c_str()))});
  QDropEvent refused(QPointF(5, 6), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  l.dropEvent(&refused);
  EXPECT_TRUE(got.empty());  // AcceptFiles is off
  l.SetAcceptFiles(true);
  QDropEvent drop(QPointF(5, 6), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  l.dropEvent(&drop);
  ASSERT_EQ(got.size(), 2u);
  // Paths, as the file system names them.
  EXPECT_EQ(got[0], (d.Path() / "a.vqm").string());
  EXPECT_EQ(got[1], (d.Path() / "見積.vqm").string());
  EXPECT_EQ(at, QPoint(5, 6));
}
