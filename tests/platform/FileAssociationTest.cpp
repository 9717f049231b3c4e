#include "platform/FileAssociation.h"

#include "support/TestSupport.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace testsupport;

using vela::TFileAssociation;

namespace {
vela::TDocumentType VlqType() { return {"application/x-vela-document", "Vela File", ".vlq", "velakt3"}; }
}  // namespace

TEST(FileAssociation, RegisterWritesMimeTypeAndDesktopEntryBelowTheDataFolder) {
  TempDir dir;
  TFileAssociation assoc(VlqType(), dir.Path());
  EXPECT_TRUE(assoc.RegisteredProgram().empty());
  ASSERT_TRUE(assoc.Register("/opt/App Root/BIN/velakt3"));
  EXPECT_EQ(assoc.RegisteredProgram(), std::filesystem::path("/opt/App Root/BIN/velakt3"));
  const std::string desktop = ReadFile(assoc.DesktopFile());
  EXPECT_NE(desktop.find("Exec=\"/opt/App Root/BIN/velakt3\" %f\n"), std::string::npos);
  EXPECT_NE(desktop.find("MimeType=application/x-vela-document;"), std::string::npos);
  const std::string mime = ReadFile(assoc.MimeFile());
  EXPECT_NE(mime.find("<glob pattern=\"*.vlq\" case-sensitive=\"false\"/>"), std::string::npos);
  EXPECT_EQ(assoc.MimeFile().parent_path().parent_path().parent_path(), dir.Path());
}

TEST(FileAssociation, ExecQuotingRoundTrips) {
  TempDir dir;
  TFileAssociation assoc(VlqType(), dir.Path());
  for (const char* p : {"/a/b\"c/velakt3", "/a/100%/velakt3", "/a/$HOME/`x`\\/velakt3"}) {
    ASSERT_TRUE(assoc.Register(p));
    EXPECT_EQ(assoc.RegisteredProgram().string(), p);
  }
  EXPECT_EQ(vela::QuoteExecArgument("a%b"), "\"a%%b\"");
}

TEST(FileAssociation, UnwritableDataFolderFails) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  TFileAssociation assoc(VlqType(), dir / "file");
  EXPECT_FALSE(assoc.Register("/x/velakt3"));
}

TEST(FileAssociation, OpenerCanBeReplaced) {
  QUrl seen;
  auto old = vela::SetUrlOpener([&](const QUrl& u) { seen = u; return true; });
  EXPECT_TRUE(vela::OpenUrl(QUrl("https://example.com/")));
  EXPECT_EQ(seen, QUrl("https://example.com/"));
  vela::SetUrlOpener(old);
}
