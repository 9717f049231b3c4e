// The running program killed in the middle of typing: every cell edit that was finished (Enter,
// Tab, Shift+Tab, Delete) is in the work folder the next start offers to reopen. Real key events
// from an X server drive the program itself; runs only under scripts/with-x-server (ctest
// real_restart) with the program and its root tool named by VELA_PROGRAM and VELA_ROOT_TOOL.
#include "DocumentFixtures.h"
#include "data/DBSheet.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Sjis.h"
#include "support/Xdotool.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

using namespace docmodel;
using testsupport::SJ;
using testsupport::TempDir;

namespace {

constexpr int kFirstLine = 5;   // the first empty line of 建築工事's level in the sample
constexpr int kLines = 10;
constexpr int kClearedLine = kFirstLine + kLines - 1;  // its quantity is deleted at the end

struct TTyped {
  std::string Name, Quantity, Unit, Price;
};

TTyped Typed(int line) {
  return {"item" + std::to_string(line), std::to_string(line + 7), "m", std::to_string(1000 + 25 * line)};
}

// Waits for a visible window whose name matches the pattern and brings it to the front.
bool ActivateWindowNamed(const QString& pattern) {
  for (int tries = 0; tries < 120; ++tries) {
    QString ids;
    if (testsupport::RunXdotool({"search", "--onlyvisible", "--name", pattern}, &ids) && !ids.trimmed().isEmpty()) {
      const QString id = ids.trimmed().split(u'\n').last();
      return testsupport::RunXdotool({"windowactivate", "--sync", id});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return false;
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Waits until the file has not changed for two seconds (at most a minute): the program has
// handled the keys that were on their way.
void WaitUntilStill(const fs::path& file) {
  std::error_code ec;
  auto last = fs::last_write_time(file, ec);
  auto size = fs::file_size(file, ec);
  for (int still = 0, tries = 0; still < 8 && tries < 240; ++tries) {
    Pause(250);
    const auto now = fs::last_write_time(file, ec);
    const auto bytes = fs::file_size(file, ec);
    still = now == last && bytes == size ? still + 1 : 0;
    last = now;
    size = bytes;
  }
}

// The program as an installation in the root, started on the document (or on nothing).
class TProgram {
 public:
  TProgram(const fs::path& root, const QProcessEnvironment& env) : root_(root) { process_.setProcessEnvironment(env); }
  ~TProgram() { Kill(); }
  void Start(const QStringList& args) {
    process_.setWorkingDirectory(QString::fromStdString((root_ / "BIN").string()));
    process_.start(QString::fromStdString((root_ / "BIN" / "velakt3").string()), args);
    ASSERT_TRUE(process_.waitForStarted(10000));
  }
  void Kill() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(10000);
  }

 private:
  fs::path root_;
  QProcess process_;
};

// One xdotool key command that fills the lines: name, Tab, Tab, quantity, Tab, Tab, price,
// Shift+Tab back to the unit, unit, Enter (on to the price), Down and Left to the next name.
// Texts go as key names (letters and digits name themselves), so the whole run is one command
// at full speed.
QStringList FillLines() {
  QStringList keys{"key", "--delay", "0"};
  const auto text = [&keys](const std::string& t) {
    for (char c : t) keys << QString(QChar::fromLatin1(c));
  };
  for (int line = kFirstLine; line < kFirstLine + kLines; ++line) {
    const TTyped t = Typed(line);
    text(t.Name);
    keys << "Tab" << "Tab";
    text(t.Quantity);
    keys << "Tab" << "Tab";
    text(t.Price);
    keys << "shift+Tab";
    text(t.Unit);
    keys << "Return" << "Down" << "Left" << "Left" << "Left" << "Left";
  }
  // Back up to the last line's quantity, delete it and Tab on: the row is never left.
  keys << "Up" << "Right" << "Right" << "Delete" << "Tab";
  return keys;
}

// The cells of 建築工事's level in the work folder, by the name in the line.
std::map<std::string, TTyped> LevelInFolder(const fs::path& work) {
  std::map<std::string, TTyped> found;
  TDocument doc;
  std::string why;
  EXPECT_TRUE(OpenFolder(doc, work, &why)) << why;
  auto top = UnshownLevelSheet(doc, arMit, 1);
  auto level = UnshownLevelSheet(doc, arMit, 2);
  EXPECT_TRUE(top->ShowLevel(0));
  int owner = -1;
  for (int r = top->FixedRows(); r <= top->LastRecord(); ++r)
    if (top->GetCellInputText(r, kFixedCols + sfName) == SJ("建築工事")) owner = top->GetRowId(r);
  EXPECT_GT(owner, 0);
  if (owner > 0 && level->ShowLevel(owner)) {
    for (int r = level->FixedRows(); r <= level->LastRecord(); ++r) {
      const std::string name = level->GetCellInputText(r, kFixedCols + sfName);
      if (name.rfind("item", 0) != 0) continue;
      found[name] = {name, level->GetCellInputText(r, kFixedCols + sfQuantity),
                     level->GetCellInputText(r, kFixedCols + sfUnit), level->GetCellInputText(r, kFixedCols + sfUnitPrice)};
    }
    (void)level->ShowLevel(-1);
  }
  (void)top->ShowLevel(-1);
  return found;
}

void ExpectEveryFinishedCell(const fs::path& work) {
  const std::map<std::string, TTyped> found = LevelInFolder(work);
  for (int line = kFirstLine; line < kFirstLine + kLines; ++line) {
    TTyped want = Typed(line);
    if (line == kClearedLine) want.Quantity.clear();
    const auto it = found.find(want.Name);
    if (it == found.end()) {
      ADD_FAILURE() << want.Name << " is not in the work folder";
      continue;
    }
    EXPECT_EQ(it->second.Quantity, want.Quantity) << want.Name;
    EXPECT_EQ(it->second.Unit, want.Unit) << want.Name;
    EXPECT_EQ(it->second.Price, want.Price) << want.Name;
  }
  EXPECT_EQ(found.size(), static_cast<std::size_t>(kLines));
}

}  // namespace

TEST(RealRestart, AProgramKilledWhileTypingKeepsEveryFinishedCellForTheNextStart) {
  const QString program = qEnvironmentVariable("VELA_PROGRAM");
  const QString rootTool = qEnvironmentVariable("VELA_ROOT_TOOL");
  if (qEnvironmentVariableIsEmpty("VELA_REAL_X") || program.isEmpty() || rootTool.isEmpty())
    GTEST_SKIP() << "needs an X server and the program: run through ctest -R real_restart";
  TempDir dir;
  const fs::path root = dir / "root";
  fs::create_directories(root / "BIN");
  fs::create_directories(root / "SAMPLE");
  fs::copy_file(program.toStdString(), root / "BIN" / "velakt3");
  ASSERT_EQ(QProcess::execute(rootTool, {QString::fromStdString((root / "BIN" / "velakt3").string())}), 0);
  const fs::path sample = root / "SAMPLE" / "SAMPLE.VLQ";
  std::string why;
  ASSERT_TRUE(MakeSampleDocument(sample, &why)) << why;

  // The program's settings and its single-instance lock stay in the test's folder.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
    const fs::path place = dir / name;
    fs::create_directories(place);
    fs::permissions(place, fs::perms::owner_all, fs::perm_options::replace);
    env.insert(QString::fromLatin1(name), QString::fromStdString(place.string()));
  }
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

  TProgram first(root, env);
  first.Start({QString::fromStdString(sample.string())});
  ASSERT_TRUE(ActivateWindowNamed(QStringLiteral("SAMPLE\\.VLQ"))) << "the document window did not show";
  Pause(3000);  // the load's last steps and repaints
  // 表示 > 下位階層へ移動 twice: from the title sheet to 書類シート, from its first row to 建築工事.
  for (int step = 0; step < 2; ++step) {
    ASSERT_TRUE(testsupport::RunXdotool({"key", "--delay", "150", "alt+v", "d"}));
    Pause(1500);
  }
  QStringList down{"key", "--delay", "0"};
  for (int line = 1; line < kFirstLine; ++line) down << "Down";
  ASSERT_TRUE(testsupport::RunXdotool(down));
  ASSERT_TRUE(testsupport::RunXdotool(FillLines()));
  const fs::path work = root / "EXTRACT" / "SAMPLE1.VDR";
  WaitUntilStill(work / "MITDATA.DB");
  first.Kill();

  ASSERT_TRUE(fs::exists(work / "VELAINFO.VLZ")) << "no work folder was left";
  ExpectEveryFinishedCell(work);

  // The next start offers the left-over folder; Yes reopens it as an untitled document.
  TProgram second(root, env);
  second.Start({});
  ASSERT_TRUE(ActivateWindowNamed(QStringLiteral("^Vela KT3$"))) << "the left-over folder was not offered";
  ASSERT_TRUE(testsupport::RunXdotool({"key", "--delay", "100", "Return"}));
  ASSERT_TRUE(ActivateWindowNamed(QStringLiteral("\\(無題\\)"))) << "the left-over folder was not reopened";
  Pause(1500);
  second.Kill();
  ExpectEveryFinishedCell(work);
}
