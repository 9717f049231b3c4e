// The change notice: the only way a document becomes modified.
#include "document/Document.h"

#include <gtest/gtest.h>

#include <vector>

// Takes a fresh document through each listed kind of change and watches its modified flag and its
// callback. NoteChange sets the flag before it calls OnChanged, so a listener already sees the
// document as modified. NoteStored and DiscardChanges clear the flag without calling it.
TEST(DocumentChange, EachKindIsHeardOnceAfterTheDocumentIsModified) {
  const TDocChange kinds[] = {
      TDocChange::SheetEdited, TDocChange::SheetSized,    TDocChange::SheetCommand, TDocChange::LevelNotWritten,
      TDocChange::TreeStructure, TDocChange::Imported,    TDocChange::Layout,       TDocChange::Settings,
      TDocChange::PrintSettings, TDocChange::Definition,  TDocChange::NewDocument,  TDocChange::RecalculatedOnOpen,
  };
  for (TDocChange kind : kinds) {
    TDocument doc;
    std::vector<TDocChange> heard;
    doc.OnChanged = [&](TDocChange c) {
      EXPECT_TRUE(doc.Modified());
      heard.push_back(c);
    };
    EXPECT_FALSE(doc.Modified());
    doc.NoteChange(kind);
    EXPECT_TRUE(doc.Modified());
    EXPECT_EQ(heard, std::vector<TDocChange>{kind});
    doc.NoteStored();
    EXPECT_FALSE(doc.Modified());
    // Sets the flag again, so that DiscardChanges has something to clear.
    doc.NoteChange(kind);
    doc.DiscardChanges();
    EXPECT_FALSE(doc.Modified());
    EXPECT_EQ(heard.size(), 2u);  // clearing is not a change
  }
}
