/*
 * Checks a recent-files list and the menu that shows it. The list keeps the newest name first,
 * ignores case when comparing and holds at most sixteen; the menu shows as many as its history
 * number allows. A target must be set before Open, which loads the list and puts entries into the
 * target's menu; adding or removing a name then updates them. Close takes the entries out again
 * and saves to the ini file when one is in use. The kind of target decides where entries and
 * separators go.
 */
#include "controls/RecentFilesMenu.h"

#include "platform/IniFile.h"
#include "support/Shots.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

using testsupport::SJ;

namespace {

// Turns a menu into text, "-" for a separator, so that order and separators are compared in one
// go. The captions come out as UTF-8.
std::vector<std::string> Captions(const QMenu& m) {
  std::vector<std::string> out;
  for (QAction* a : m.actions()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  return out;
}

std::string Name(int i) { return "C:\\DATA\\file" + std::to_string(i) + ".vdr"; }

// The menu on the ini file's HISTORY section, under target, opened.
void OpenOnIni(THistoryMenu& h, const std::filesystem::path& ini, QMenu* target) {
  h.SetIsIniFile(true);
  h.SetSectionName("HISTORY");
  h.SetKeyName(ini);
  // Must come before Open, which throws without a target.
  h.SetTargetMenuItem(target->menuAction());
  h.Open();
}

}  // namespace

TEST(HistoryList, AddMovesToTheTopAndKeepsSixteen) {
  THistoryList l;
  for (int i = 0; i < 3; ++i) l.Add(Name(i));
  // The order was 2, 1, 0; a match moves file0 to the top, leaving file1 as the oldest.
  l.Add("c:\\data\\FILE0.VDR");  // third, in another case
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l[0], Name(0));  // the stored form stays
  // Fourteen more names make 17, one over the limit, so file1 drops out.
  for (int i = 3; i < 17; ++i) l.Add(Name(i));
  EXPECT_EQ(l.Count(), 16);
  EXPECT_EQ(l[0], Name(16));
  EXPECT_EQ(l.IndexOf(Name(1)), -1);  // the oldest went
}

TEST(HistoryMenu, TopLevelTargetWithItemsGetsASeparatorThatGoesWithTheEntries) {
  QMenuBar bar;
  QMenu* file = bar.addMenu("File");
  file->addAction("Open");
  THistoryMenu h;
  h.SetTargetMenuItem(file->menuAction());
  h.Open();  // loads the (empty) list
  // The name goes in as code page 932 bytes and comes out as Unicode in the caption.
  h.AddHistory(SJ("見積A.vdr"));
  h.AddHistory("B.vdr");
  EXPECT_EQ(Captions(*file), (std::vector<std::string>{"Open", "-", "&0 B.vdr", "&1 見積A.vdr"}));
  h.Close();
  EXPECT_EQ(Captions(*file), std::vector<std::string>{"Open"});
}

TEST(HistoryMenu, SeparatorTargetInsertsAfterItFollowedByASeparator) {
  QMenuBar bar;
  QMenu* file = bar.addMenu("File");
  file->addAction("Open");
  QAction* sep = file->addSeparator();
  file->addAction("Exit");
  THistoryMenu h;
  h.SetTargetMenuItem(sep);
  h.Open();
  h.AddHistory("a");
  h.AddHistory("b");
  EXPECT_EQ(Captions(*file), (std::vector<std::string>{"Open", "-", "&0 b", "&1 a", "-", "Exit"}));
  // Names are matched without regard to case, so "A" removes "a".
  h.RemoveHistory("A");
  EXPECT_EQ(Captions(*file), (std::vector<std::string>{"Open", "-", "&0 b", "-", "Exit"}));
  // With the last entry its closing separator goes too; the target separator belongs to the menu
  // and stays.
  h.RemoveHistory("b");
  EXPECT_EQ(Captions(*file), (std::vector<std::string>{"Open", "-", "Exit"}));
}

TEST(HistoryMenu, PrefixWidthAndChoosing) {
  QMenuBar bar;
  QMenu* file = bar.addMenu("File");
  QMenu* recent = file->addMenu("Recent");
  THistoryMenu h;
  // More than the default of 8, so that the numbers reach two digits.
  h.SetHistoryNum(16);
  h.SetTargetMenuItem(recent->menuAction());
  h.Open();
  // Added from 11 down to 0, so that entry i shows file i.
  for (int i = 11; i >= 0; --i) h.AddHistory(Name(i));
  const auto entries = h.Entries();
  ASSERT_EQ(entries.size(), 12u);
  // Twelve entries need two digits, so single ones get a leading space to line up with "&11".
  EXPECT_EQ(entries[0]->text().toStdString(), " &0 " + Name(0));
  EXPECT_EQ(entries[11]->text().toStdString(), "&11 " + Name(11));
  EXPECT_EQ(Captions(*recent).size(), 12u);  // an own submenu: no separator
  std::string chosen;
  h.OnSelectHistory = [&](THistoryMenu* sender, const std::string& f) {
    EXPECT_EQ(sender, &h);
    chosen = f;
  };
  entries[0]->trigger();
  EXPECT_EQ(chosen, Name(0));
  entries[11]->trigger();
  EXPECT_EQ(chosen, Name(11));
}

TEST(HistoryMenu, ActivatingWithoutATargetFails) {
  THistoryMenu h;
  // Caught by hand because the message is checked as well as the type.
  try {
    h.Open();
    FAIL();
  } catch (const EHistoryMenuError& e) {
    EXPECT_EQ(e.Message, SJ("ターゲットが指定されていません"));
  }
  EXPECT_FALSE(h.Active());
}

TEST(HistoryMenu, IniLoadCutsToHistoryNumAndSaveWritesAll) {
  testsupport::TempDir dir;
  // A folder code page 932 cannot name: the ini file is found by its path all the same.
  const auto ini = dir / "Café" / "VELAKT3.INI";
  std::filesystem::create_directory(ini.parent_path());
  std::string text = "[HISTORY]\r\nCount=20\r\n";
  for (int i = 0; i < 20; ++i) text += "H" + std::to_string(i) + "=" + Name(i) + "\r\n";
  // A second, empty H3. The load still ends with file7 at index 7, so the earlier H3 counts and no
  // place is lost.
  text += "H3=\r\n";
  testsupport::WriteFile(ini, text);

  QMenuBar bar;
  QMenu* file = bar.addMenu("File");
  THistoryMenu h;
  OpenOnIni(h, ini, file);
  // The default history number cuts the twenty stored names to eight.
  ASSERT_EQ(h.List().Count(), 8);
  EXPECT_EQ(h.List()[0], Name(0));
  EXPECT_EQ(h.List()[7], Name(7));
  // Shortens what the menu shows, not the list. The eight names stay, the new one makes nine, and
  // Close writes them all, with file7 as H8.
  h.SetHistoryNum(3);
  EXPECT_EQ(h.Entries().size(), 3u);
  h.AddHistory("new.vdr");
  h.Close();
  vela::TIniFile back(ini);
  EXPECT_EQ(back.ReadInteger("HISTORY", "Count", 0), 9);
  EXPECT_EQ(back.ReadString("HISTORY", "H0"), "new.vdr");
  EXPECT_EQ(back.ReadString("HISTORY", "H8"), Name(7));
}

TEST(HistoryMenu, AnEntryTheIniCannotHoldLeavesNoOldEntryInItsPlace) {
  testsupport::TempDir dir;
  const auto ini = dir / "VELAKT3.INI";
  testsupport::WriteFile(ini, "[HISTORY]\r\nCount=2\r\nH0=gone.vdr\r\nH1=kept.vdr\r\n");
  QMenuBar bar;
  QMenu* file = bar.addMenu("File");
  {
    THistoryMenu h;
    OpenOnIni(h, ini, file);
    h.RemoveHistory("gone.vdr");
    // This name goes to the top and so to H0, but a line break cannot be stored there. The old
    // gone.vdr must not survive in that place; just kept.vdr comes back.
    h.AddHistory("line\nbreak.vdr");
    h.Close();
  }
  THistoryMenu back;
  back.SetIsIniFile(true);
  back.SetSectionName("HISTORY");
  back.SetKeyName(ini);
  // Loading works on its own, with no target and without Open.
  back.LoadFromIniFile();
  ASSERT_EQ(back.List().Count(), 1);
  EXPECT_EQ(back.List()[0], "kept.vdr");
}

TEST(HistoryMenu, NoIniFileNothingReadOrWritten) {
  testsupport::TempDir dir;
  const auto ini = dir / "missing.ini";
  QMenuBar bar;
  QMenu* file = bar.addMenu("File");
  {
    THistoryMenu h;
    h.SetIsIniFile(true);
    h.SetKeyName(ini);
    h.SetTargetMenuItem(file->menuAction());
    h.Open();
    h.AddHistory("x.vdr");
  }  // destroying an active menu saves
  EXPECT_FALSE(std::filesystem::exists(ini));
  EXPECT_TRUE(file->actions().isEmpty());

  // With a Count that is no number nothing is loaded, although H0 holds a name.
  testsupport::WriteFile(ini, "[History]\r\nCount=abc\r\nH0=x\r\n");
  THistoryMenu h;
  h.SetIsIniFile(true);
  h.SetKeyName(ini);
  h.LoadFromIniFile();
  EXPECT_FALSE(h.HasHistory());
}

TEST(HistoryMenu, DestroyedTargetDeactivates) {
  QMenuBar bar;
  QMenu* file = bar.addMenu("File");
  THistoryMenu h;
  h.SetTargetMenuItem(file->menuAction());
  h.Open();
  h.AddHistory("a");
  // Deleting the menu also deletes its menuAction, which is the target, and the entries in it, so
  // h must let go of them.
  delete file;
  EXPECT_EQ(h.TargetMenuItem(), nullptr);
  EXPECT_FALSE(h.Active());
  EXPECT_TRUE(h.Entries().empty());
}

TEST(HistoryMenu, RendersNumberedEntries) {
  QMenuBar bar;
  QMenu* file = bar.addMenu("File");
  file->addAction(QString::fromUtf8("開く(&O)..."));
  THistoryMenu h;
  h.SetTargetMenuItem(file->menuAction());
  h.Open();
  h.AddHistory(SJ("/home/user/見積書.vdr"));
  h.AddHistory("/home/user/plan.vdr");
  // The menu is not shown, so it is sized by hand before the grab.
  file->adjustSize();
  const QImage shot = file->grab().toImage();
  testsupport::SaveShot(shot, "ctl-recentfiles");
  // The newest first, numbered from 0, after a separator; each row shows its caption.
  EXPECT_EQ(Captions(*file), (std::vector<std::string>{"開く(&O)...", "-", "&0 /home/user/plan.vdr",
                                                       "&1 /home/user/見積書.vdr"}));
  const QList<QAction*> rows = file->actions();
  ASSERT_EQ(rows.size(), 4);
  // Action rectangles are in the menu's own coordinates, the same as those of the grabbed image.
  const QRect open = file->actionGeometry(rows[0]), first = file->actionGeometry(rows[2]),
              second = file->actionGeometry(rows[3]);
  EXPECT_LT(open.bottom(), first.top());
  EXPECT_LT(first.bottom(), second.top());
  for (const QRect& row : {open, first, second}) EXPECT_GT(testsupport::InkIn(shot, row), 20);
  EXPECT_EQ(testsupport::InkIn(shot, file->actionGeometry(rows[1])), 0);  // the separator is a light line
}
