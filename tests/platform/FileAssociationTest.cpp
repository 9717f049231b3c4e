/*
 * Checks how a document type is tied to a program through files in the user's data folder: a MIME
 * description, a desktop entry and icons. Each test works on a temporary folder, registers a
 * program path, and then reads the written files or asks for the registered program back. The last
 * test covers the replaceable function that opens links.
 */
#include "platform/FileAssociation.h"

#include "support/TestSupport.h"

#include <QUrl>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace testsupport;

using vela::TFileAssociation;

namespace {
// Both icons stay empty here; the icon test fills them in.
vela::TDocumentType VlqType() { return {"application/x-vela-document", "Vela File", ".vlq", "velakt3", {}, {}}; }
}  // namespace

TEST(FileAssociation, RegisterWritesMimeTypeAndDesktopEntryBelowTheDataFolder) {
  TempDir dir;
  TFileAssociation assoc(VlqType(), dir.Path());
  EXPECT_TRUE(assoc.RegisteredProgram().empty());
  ASSERT_TRUE(assoc.Register("/opt/App Root/BIN/velakt3"));
  EXPECT_EQ(assoc.RegisteredProgram(), std::filesystem::path("/opt/App Root/BIN/velakt3"));
  const std::string desktop = ReadFile(assoc.DesktopFile());
  // The path is quoted because of its space, while %f stays outside the quotes, where the desktop
  // entry format still expands it.
  EXPECT_NE(desktop.find("Exec=\"/opt/App Root/BIN/velakt3\" %f\n"), std::string::npos);
  EXPECT_NE(desktop.find("MimeType=application/x-vela-document;"), std::string::npos);
  const std::string mime = ReadFile(assoc.MimeFile());
  EXPECT_NE(mime.find("<glob pattern=\"*.vlq\" case-sensitive=\"false\"/>"), std::string::npos);
  EXPECT_EQ(assoc.MimeFile().parent_path().parent_path().parent_path(), dir.Path());
}

// The icons go into the hicolor theme of $XDG_DATA_HOME and are named, not given by path.
TEST(FileAssociation, IconsAreInstalledInTheThemeAndNamed) {
  TempDir dir;
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied, because the pointer from getenv may become invalid with the next setenv.
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
  vela::TDocumentType type = VlqType();
  type.ProgramIcon = {"velakt3", "<svg id='program'/>"};
  type.DocumentIcon = {"application-x-vela-document", "<svg id='document'/>"};
  TFileAssociation assoc(type);
  // The variable is restored before anything is registered, so the checks below hold only if the
  // constructor has already stored the folder.
  if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1); else unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(assoc.DataHome(), dir.Path());
  EXPECT_FALSE(assoc.IconsInstalled());
  ASSERT_TRUE(assoc.Register("/opt/App/BIN/velakt3"));
  EXPECT_TRUE(assoc.IconsInstalled());
  const auto theme = dir / "icons" / "hicolor" / "scalable";
  EXPECT_EQ(ReadFile(theme / "apps" / "velakt3.svg"), "<svg id='program'/>");
  EXPECT_EQ(ReadFile(theme / "mimetypes" / "application-x-vela-document.svg"), "<svg id='document'/>");
  const std::string desktop = ReadFile(assoc.DesktopFile());
  EXPECT_NE(desktop.find("\nIcon=velakt3\n"), std::string::npos) << desktop;
  EXPECT_NE(ReadFile(assoc.MimeFile()).find("<icon name=\"application-x-vela-document\"/>"), std::string::npos);
  // One missing icon of the two is enough for the answer to be no.
  std::filesystem::remove(theme / "mimetypes" / "application-x-vela-document.svg");
  EXPECT_FALSE(assoc.IconsInstalled());
}

TEST(FileAssociation, ExecQuotingRoundTrips) {
  TempDir dir;
  TFileAssociation assoc(VlqType(), dir.Path());
  // The paths hold the characters that need escaping: quote, percent, dollar, backtick and
  // backslash. A single percent would be read as a field code, so it is doubled.
  for (const char* p : {"/a/b\"c/velakt3", "/a/100%/velakt3", "/a/$HOME/`x`\\/velakt3"}) {
    ASSERT_TRUE(assoc.Register(p));
    EXPECT_EQ(assoc.RegisteredProgram().string(), p);
  }
  EXPECT_EQ(vela::QuoteExecArgument("a%b"), "\"a%%b\"");
}

TEST(FileAssociation, UnwritableDataFolderFails) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  // The data folder is a plain file, so no folder can be made below it, even with root's rights.
  TFileAssociation assoc(VlqType(), dir / "file");
  EXPECT_FALSE(assoc.Register("/x/velakt3"));
}

TEST(FileAssociation, OpenerCanBeReplaced) {
  QUrl seen;
  // The opener refers to a local variable, so the old one must be back before the test ends.
  auto old = vela::SetUrlOpener([&](const QUrl& u) { seen = u; return true; });
  EXPECT_TRUE(vela::OpenUrl(QUrl("https://example.com/")));
  EXPECT_EQ(seen, QUrl("https://example.com/"));
  vela::SetUrlOpener(old);
}
