// The template dialog: a new document prepared from a template, the names it refuses, the
// version rule of the template's information file, and registration names.
#include "dialogs/ZoTemplateForm.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <fstream>

#include "container/Archiver.h"
#include "controls/FileList.h"
#include "data/VelaInfoCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "support/Shots.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Runs the template form against a temporary folder tree that holds template archives, user
// documents and extracted work folders. The fixture stands in for the form's host: its callbacks
// supply the document folder, hand out work folder names and say which document is open. A test
// writes its template archive first, then builds the form, selects the template, sets the typed
// name and calls the form directly. Answers to questions are queued in the scripted messages
// before the call that asks them, and the shown texts are read back afterwards.
class TemplateForm : public ::testing::Test {
 protected:
  TemplateForm() {
    fs::create_directories(templates);
    fs::create_directories(docs);
    fs::create_directories(extract);
    host.DialogFolder = [this] { return docs; };
    host.SetDialogFolder = [this](const fs::path& f) { dialogFolder = f; };
    // The counter rises before it is used, so the first folder handed out for "plan" is
    // EXTRACT/plan1.VDR. The paths that the tests expect depend on this numbering.
    host.NewWorkFolderName = [this](const fs::path& name) {
      return extract / (name.string() + std::to_string(++counter) + ".VDR");
    };
    // openDoc stays empty until a test sets it, so no named document counts as open by default.
    host.IsOpenDocument = [this](const fs::path& p) { return p == openDoc; };
  }
  // A template of the current version, with or without information file.
  void MakeTemplate(const std::string& name, bool withInfo = true, const std::string& title = "T") {
    const fs::path src = dir.Path() / ("src-" + name);
    fs::create_directories(src);
    if (withInfo) {
      TVelaInfoCtrl info;
      info.SetMitTitle(title);
      // An ASSERT in a void helper leaves only the helper: the failure is recorded, but the
      // calling test runs on without its archive.
      ASSERT_TRUE(info.SaveToFile(src / kInfoFile));
    }
    std::ofstream(src / "MITDEFINE.VQV") << "x";
    TArchiver a;
    a.SetFileName(templates / (name + ".VQL"));
    a.Open();
    ASSERT_TRUE(a.AddDirectory(src));
    a.Close();
  }

  TTemplateHost Host() { return host; }
  // Must stay above the three paths, whose initialisers call dir.Path(): members are initialised
  // in the order of their declaration.
  testsupport::TempDir dir;
  fs::path templates = dir.Path() / "TEMPLATE";
  fs::path docs = dir.Path() / "docs";
  fs::path extract = dir.Path() / "EXTRACT";
  fs::path openDoc, dialogFolder;
  int counter = 0;
  TTemplateHost host;
  vela::ScriptedMessages messages;
};

TEST_F(TemplateForm, ANewDocumentGetsItsWorkFolderWithEmptyTables) {
  MakeTemplate("std");
  TZoTemplateForm form(Host(), templates, {});
  form.SetMode(1);
  form.SelectTemplate("std");
  form.TemplateFileEdit->setText("plan");
  messages.Answer(vela::mrYes);
  ASSERT_TRUE(form.CreateFromTemplate()) << (messages.Texts().empty() ? "" : messages.Texts().back());
  EXPECT_EQ(form.NameText(), docs / "plan.VLQ");
  const fs::path work = form.PreparedFolder();
  EXPECT_EQ(work, extract / "plan1.VDR");
  // MakeTemplate packs only the information file and MITDEFINE.VQV, so the four tables must come
  // from CreateFromTemplate itself.
  for (const char* f : {"MITDATA.DB", "TANDATA.DB", "SYNDATA.DB", "ATTRIB.DB", "VELAINFO.VLZ", "MITDEFINE.VQV"})
    EXPECT_TRUE(fs::exists(work / f)) << f;
}

TEST_F(TemplateForm, RefusalsHaveTheirMessages) {
  MakeTemplate("std");
  // No such file is written to disk, so this refusal can come only from the IsOpenDocument
  // callback.
  openDoc = docs / "busy.VLQ";
  // The case types just "there": the form has to add the document folder and .VLQ before it can
  // find this file.
  std::ofstream(docs / "there.VLQ") << "x";
  fs::create_directories(docs / "x.VDR");
  struct Case {
    const char* name;
    bool select;
    const char* message;
  } cases[] = {
      {"plan", false, "テンプレートが指定されていません。"},
      {"plan.txt", true, "ファイル名が正しくありません。"},
      {"there", true, "既にデータが作成されています。"},
      {"busy", true, "指定されたファイルは編集中です。"},
  };
  for (const Case& c : cases) {
    // A new form for each case, so that a template selected in one case is not still selected in
    // another.
    TZoTemplateForm form(Host(), templates, {});
    form.SetMode(1);
    if (c.select) form.SelectTemplate("std");
    form.TemplateFileEdit->setText(c.name);
    messages.Clear();
    EXPECT_FALSE(form.CreateFromTemplate()) << c.name;
    ASSERT_FALSE(messages.Texts().empty()) << c.name;
    EXPECT_EQ(messages.Texts()[0], c.message);
  }
  TZoTemplateForm form(Host(), templates, {});
  form.SelectTemplate("std");
  // A full path replaces the document folder. The folder x.VDR exists, so the refusal is about the
  // kind of folder and not about a missing one.
  form.TemplateFileEdit->setText(QString::fromStdString((docs / "x.VDR" / "a.VLQ").string()));
  messages.Clear();
  EXPECT_FALSE(form.CreateFromTemplate());
  EXPECT_EQ(messages.Texts().at(0), "指定されたフォルダには作成できません。");
}

TEST_F(TemplateForm, ATemplateWithoutInformationFileGetsUndecidedTitles) {
  MakeTemplate("bare", false);
  TZoTemplateForm form(Host(), templates, {});
  form.SelectTemplate("bare");
  form.TemplateFileEdit->setText("n");
  messages.Answer(vela::mrYes);
  ASSERT_TRUE(form.CreateFromTemplate());
  TVelaInfoCtrl info;
  // The archive held no information file, so the one loaded here was written while the document
  // was prepared.
  ASSERT_TRUE(info.LoadFromFile(form.PreparedFolder() / kInfoFile));
  EXPECT_EQ(info.MitTitle(), vela::SjisFromUtf8("(未定)"));
  EXPECT_EQ(info.TanTitle(), vela::SjisFromUtf8("(未定)"));
}

// The standard template leaves its estimate's title undecided: a new document is titled with the
// name the user gives it, which heads its printed pages; a title the template gives stays.
TEST_F(TemplateForm, AnUndecidedDocumentTitleTakesTheNewDocumentsName) {
  struct Case {
    const char* title;
    const char* name;
    const char* expected;
  } cases[] = {
      {"(未定)", "田中邸 改修工事", "田中邸 改修工事"},
      {"(未定)", "Café改装", "Cafe改装"},  // as near as code page 932 can write the name
      {"内装工事", "plan", "内装工事"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each work folder handed out raises the counter, so every case packs a template of its own,
    // starting with t0.
    const std::string templateName = std::string("t") + std::to_string(counter);
    MakeTemplate(templateName, true, vela::SjisFromUtf8(c.title));
    TZoTemplateForm form(Host(), templates, {});
    form.SelectTemplate(vela::SjisFromUtf8(templateName.c_str()));
    form.TemplateFileEdit->setText(QString::fromUtf8(c.name));
    messages.Answer(vela::mrYes);
    ASSERT_TRUE(form.CreateFromTemplate()) << (messages.Texts().empty() ? "" : messages.Texts().back());
    TVelaInfoCtrl info;
    ASSERT_TRUE(info.LoadFromFile(form.PreparedFolder() / kInfoFile));
    EXPECT_EQ(info.MitTitle(), vela::SjisFromUtf8(c.expected));
  }
}

TEST_F(TemplateForm, AVanishedTemplateIsReportedAndLeavesNoFolder) {
  MakeTemplate("gone");
  TZoTemplateForm form(Host(), templates, {});
  form.SelectTemplate("gone");
  // Removed after the selection, so the form still holds the name when CreateFromTemplate looks
  // for the archive.
  fs::remove(templates / "gone.VQL");
  form.TemplateFileEdit->setText("n");
  messages.Answer(vela::mrYes);
  EXPECT_FALSE(form.CreateFromTemplate());
  EXPECT_EQ(messages.Texts().back(), "テンプレートファイルが見つかりません。");
  // n1.VDR is the first name the host would hand out for "n", so this is where a leftover folder
  // would be.
  EXPECT_FALSE(fs::exists(extract / "n1.VDR"));
}

TEST_F(TemplateForm, RegistrationNamesArePlainFileNames) {
  MakeTemplate("old");
  TZoTemplateForm form(Host(), templates, {});
  form.SetMode(0);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("テンプレート登録"));
  for (const char* bad : {"", "../x", "a/b", "..", "a\\b", "tab\there"}) {
    form.TemplateFileEdit->setText(bad);
    messages.Clear();
    EXPECT_FALSE(form.CheckTemplateName()) << bad;
    // Exactly one message means that the name is refused outright, with no question about copying
    // after it.
    EXPECT_EQ(messages.Texts().size(), 1u) << bad;
  }
  form.TemplateFileEdit->setText("old");
  messages.Clear();
  messages.Answer(vela::mrYes);
  EXPECT_TRUE(form.CheckTemplateName());
  EXPECT_EQ(messages.Texts().at(0), "既存のテンプレートへ上書きします。よろしいですか？");
  EXPECT_EQ(form.TemplateTarget(), templates / "old.VQL");
  // The blanks around the name are trimmed: the target checked below is 見積.VQL. It is formed even
  // though the answer is No.
  form.TemplateFileEdit->setText(QString::fromUtf8(" 見積 "));
  messages.Clear();
  messages.Answer(vela::mrNo);
  EXPECT_FALSE(form.CheckTemplateName());
  EXPECT_EQ(messages.Texts().at(0), "テンプレートへコピーします。よろしいですか？");
  EXPECT_EQ(form.TemplateTarget(), templates / "見積.VQL");

  form.SelectTemplate("old");
  messages.Clear();
  // Deleting is confirmed with OK, unlike the two registration questions, which take Yes or No.
  messages.Answer(vela::mrOk);
  form.DeleteTemplate();
  EXPECT_FALSE(fs::exists(templates / "old.VQL"));
  form.show();
  testsupport::SaveShot(form, "template");
}

}  // namespace
