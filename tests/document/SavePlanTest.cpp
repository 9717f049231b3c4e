// The questions a save asks by save kind, open mode and version, where it goes after the
// answer, and the save dialog's name rule.
#include "document/SavePlan.h"

#include "platform/MessageService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;
using namespace vela;

// Checks the decisions behind a save as plain functions of their arguments, with no document
// opened. They follow the order of a save: whether the version counts as old, which question is
// asked, where the answer leads, and which file name the dialog starts from and ends with. The
// larger tests run tables of cases that give the open mode as a number and cast it to TOpenMode.
TEST(SavePlan, OldVersionIsTwoZeroAboveOneUnlessNew) {
  EXPECT_FALSE(IsOldVersion(TOpenMode::DocumentFile, {2, 0, 0}));
  EXPECT_FALSE(IsOldVersion(TOpenMode::DocumentFile, {2, 0, 1}));
  EXPECT_TRUE(IsOldVersion(TOpenMode::DocumentFile, {2, 0, 2}));
  EXPECT_TRUE(IsOldVersion(TOpenMode::ReopenedFolder, {2, 0, 5}));
  EXPECT_FALSE(IsOldVersion(TOpenMode::NewDocument, {2, 0, 5}));
  // The last number counts only under 2.0: 2.1.5 is not old, though 2.0.5 is for a reopened
  // folder.
  EXPECT_FALSE(IsOldVersion(TOpenMode::DocumentFile, {2, 1, 5}));
}

TEST(SavePlan, QuestionsByKindModeAndVersion) {
  // A path code page 932 cannot hold ("é") is named as it stands.
  const std::string caption = "/home/Café/見積.VLQ";
  // These sit on either side of the limit: 2.0.1 is still current, 2.0.2 is the first old one.
  const TDocVersion current{2, 0, 1}, old{2, 0, 2};
  const char* lost = "当プログラムのバージョンでは追加情報が失われる場合があります。\r\n\r\n";
  // MayCancel is handed to SaveQuestion, while Text and Buttons are what it should return; in
  // these cases mbCancel appears only where a question is asked and MayCancel is true.
  struct TCase {
    TSaveKind Kind;
    int OpenMode;
    bool Modified;
    TDocVersion Version;
    bool MayCancel;
    std::string Text;  // UTF-8; empty: no question
    unsigned Buttons;
  } cases[] = {
      {skSave, 0, true, current, false, "", 0},
      {skSaveAs, 2, true, current, false, "", 0},
      {skOptimise, 0, false, current, false, "", 0},
      {skSave, 0, false, old, false,
       std::string("当データは、ファイルバージョン 2.0.2 で作成されています。\r\n\r\n") + lost + "このままデータを保存しますか？",
       mbYes | mbNo},
      {skSaveAs, 1, true, old, false, "", 0},  // a new document is never old
      {skClose, 0, false, old, true, "", 0},   // nothing changed: nothing asked
      {skClose, 0, true, current, true, "データが変更されています。上書保存しますか？\r\n\r\n[/home/Café/見積.VLQ]",
       mbYes | mbNo | mbCancel},
      {skClose, 0, true, old, false,
       std::string("データが変更されています。上書保存しますか？\r\n\r\n") + lost + "[/home/Café/見積.VLQ]", mbYes | mbNo},
      {skClose, 1, true, old, true,
       "データが変更されています。新規保存しますか？\r\n\r\n保存しない場合ファイルは作成されません。\r\n\r\n[/home/Café/見積.VLQ]",
       mbYes | mbNo | mbCancel},
      {skClose, 2, true, current, true,
       "データが変更されています。名前を付けて保存しますか？\r\n\r\n[/home/Café/見積.VLQ]", mbYes | mbNo | mbCancel},
  };
  for (const TCase& c : cases) {
    auto q = SaveQuestion(c.Kind, static_cast<TOpenMode>(c.OpenMode), c.Modified, c.Version, caption, c.MayCancel);
    SCOPED_TRACE(c.Text);
    // Must be an ASSERT, because q is dereferenced below. The kind and mode are printed since the
    // trace text is empty for cases without a question.
    ASSERT_EQ(q.has_value(), !c.Text.empty()) << c.Kind << " " << c.OpenMode;
    if (!q) continue;
    EXPECT_EQ(q->Text, c.Text);
    EXPECT_EQ(q->DialogType, 3);
    EXPECT_EQ(q->Buttons, c.Buttons);
  }
}

TEST(SavePlan, TargetsAfterTheAnswer) {
  using T = TSaveTarget;
  // Old is given directly, so these cases do not depend on IsOldVersion, and mrNone stands where
  // no question was answered. The same answer can lead to different places: mrNo gives Stop for
  // skSave but None for skClose, where only mrCancel gives Stop.
  struct TCase {
    TSaveKind Kind;
    int OpenMode;
    bool Modified, Old;
    int Answer;
    TSaveTarget Target;
  } cases[] = {
      {skSave, 0, true, false, mrNone, T::Caption},    {skSave, 1, true, false, mrNone, T::Caption},
      {skSave, 2, true, false, mrNone, T::Dialog},     {skSave, 0, true, true, mrNo, T::Stop},
      {skSave, 0, true, true, mrYes, T::Caption},      {skSaveAs, 0, false, false, mrNone, T::Dialog},
      {skSaveAs, 0, true, true, mrNo, T::Stop},        {skOptimise, 0, false, true, mrNo, T::Stop},
      {skOptimise, 2, false, false, mrNone, T::Dialog}, {skClose, 0, false, true, mrNone, T::None},
      {skClose, 0, true, false, mrYes, T::Caption},    {skClose, 1, true, false, mrYes, T::Caption},
      {skClose, 2, true, false, mrYes, T::DialogUntilChosen}, {skClose, 0, true, false, mrNo, T::None},
      {skClose, 2, true, false, mrCancel, T::Stop},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(SaveTargetFor(c.Kind, static_cast<TOpenMode>(c.OpenMode), c.Modified, c.Old, c.Answer), c.Target)
        << c.Kind << " " << c.OpenMode << " " << c.Answer;
}

TEST(SavePlan, TheSaveDialogForcesVlq) {
  namespace fs = std::filesystem;
  // A name is kept when its extension is vlq, even in lower case; other letters, or no extension,
  // give an empty path.
  EXPECT_EQ(SaveDialogStartName("/d/見積.vlq"), fs::path("/d/見積.vlq"));
  EXPECT_EQ(SaveDialogStartName("/d/見積.VQL"), fs::path());
  EXPECT_EQ(SaveDialogStartName("(無題)"), fs::path());
  // Only the last extension is replaced, so a.b.vlq keeps its "a.b", and the result is in capitals
  // even when the extension was already vlq.
  EXPECT_EQ(WithVlqExtension("/d/見積.txt"), fs::path("/d/見積.VLQ"));
  EXPECT_EQ(WithVlqExtension("/d/見積"), fs::path("/d/見積.VLQ"));
  EXPECT_EQ(WithVlqExtension("/d/a.b.vlq"), fs::path("/d/a.b.VLQ"));
}
