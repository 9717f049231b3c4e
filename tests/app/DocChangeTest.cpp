// Each kind of edit in the document window reaches the document's change notice.
#include "app/MDIChild.h"
#include "app/MDIChildPrint.h"

#include "DocRoot.h"
#include "document/SampleDocument.h"
#include "foundation/WorkFolderNames.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// One way of changing the document, paired with the single notice it must raise.
struct TEdit {
  const char* What;
  TDocChange Kind;
  std::function<void(TMDIChild&)> Do;
};

}  // namespace

TEST(DocChange, EachEditKindIsNoticedOnce) {
  docroot::TOpenSample s;
  TMDIChild& w = s.w;
  vela::ScriptedMessages& msgs = s.msgs;
  const TEdit edits[] = {
      {"a column sized", TDocChange::SheetSized, [](TMDIChild& w) { w.RootSheet(arMit)->OnColRowSized(w.RootSheet(arMit), false); }},
      {"the title sheet's print range", TDocChange::PrintSettings,
       [](TMDIChild& w) {
         // SetPrintRange is given no sheet, so the title page and its area are made current first.
         w.PageCtrl(arMit)->setCurrentIndex(0);
         w.SetCurrentArea(arMit);
         TDocumentPrinting(w).SetPrintRange(true);
       }},
      {"rows not written", TDocChange::LevelNotWritten,
       [](TMDIChild& w) { w.RootSheet(arMit)->OnWriteError(w.RootSheet(arMit), "full"); }},
      {"a tree change", TDocChange::TreeStructure,
       [&msgs](TMDIChild& w) {
         // Queued before the move, so that a question raised during it finds its answer.
         msgs.Answer(vela::mrNo);
         TLevelTree* tree = w.Document().Tree(arTan);
         // Both calls, differing only in the last flag, must together yield one notice.
         tree->OnTreeDoMove(tree, nullptr, nullptr, false);
         tree->OnTreeDoMove(tree, nullptr, nullptr, true);
       }},
      {"a cell typed on the top level's page", TDocChange::SheetEdited,
       [](TMDIChild& w) { ASSERT_TRUE(w.RootSheet(arMit)->InputCellText(3, kFixedCols + sfQuantity, "7", true)); }},
      {"a cell typed on the title page", TDocChange::SheetEdited,
       [](TMDIChild& w) { ASSERT_TRUE(w.Document().TitleSheet()->InputCellText(20, 3, "x", true)); }},
  };
  for (const TEdit& e : edits) {
    SCOPED_TRACE(e.What);
    // Without this, Modified() below could still be true from the previous edit.
    w.Document().NoteStored();
    std::vector<TDocChange> heard;
    w.Document().OnChanged = [&](TDocChange c) { heard.push_back(c); };
    // A failed ASSERT_TRUE in Do leaves only the lambda; the checks below still run.
    e.Do(w);
    // The handler refers to heard, which dies with this pass, so it must be detached before then.
    w.Document().OnChanged = nullptr;
    EXPECT_TRUE(w.Document().Modified());
    // Comparing whole lists checks kind and count: an empty list or the same notice twice fails.
    EXPECT_EQ(heard, std::vector<TDocChange>{e.Kind});
  }
  w.Document().DiscardChanges();
}
