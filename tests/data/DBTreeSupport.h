/*
 * Gives the tree tests a level table on disk, a way to fill it and two ways to look at the result.
 * Records go in through one table object, which the tests also hand to the tree, and are read back
 * through a second one on the same file, so a check does not move the tree's position. The text
 * form of the tree lets a test compare captions, images and nesting in one string.
 */
#pragma once
// A level table made by CreateSheetTable in a temporary folder, with records written the way the
// level sheets write them, and a level tree on it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "data/DBTreeView.h"
#include "foundation/WorkFolderNames.h"
#include "platform/MessageService.h"
#include "platform/Table.h"
#include "support/TestSupport.h"

namespace treetest {

struct TCellText {
  int Field;
  std::string Input;  // Shift-JIS
  std::string Value = {};
  int ValueKind = 0;
};

// Cells holds the fields "0" to "3" in order, so the index is the field number.
struct TStored {
  int Parent = 0, Line = 0, Undo = 0, Attr = 0, IdLink = 0;
  double Percent = 0;
  std::vector<TBlobCellRecord> Cells;
};

class TreeTable {
 public:
  TreeTable() {
    EXPECT_TRUE(CreateSheetTable(dir.Path(), kAreaFiles[arMit].Table));
    table.SetIndexName("I_PLINE");
    table.Open();
    byId.Open();
  }

  // COUNT becomes the highest field number plus 3, or 0 without cells: a text in field 2 alone
  // gives 5. IDLINK starts at -1, no link.
  void Add(int id, int parent, int line, int attr, std::vector<TCellText> cells = {}, int undo = 0) {
    table.Insert();
    table.FieldByName("ID").SetAsInteger(id);
    table.FieldByName("PARENT").SetAsInteger(parent);
    table.FieldByName("LINE").SetAsInteger(line);
    table.FieldByName("IDLINK").SetAsInteger(-1);
    table.FieldByName("UNDO").SetAsInteger(undo);
    table.FieldByName("ATTR").SetAsInteger(attr);
    int count = 0;
    for (const TCellText& c : cells) {
      TBlobCellRecord rec;
      rec.Kind = 9;
      rec.InputText = c.Input;
      rec.ValueText = c.Value;
      rec.ValueKind = static_cast<std::uint8_t>(c.ValueKind);
      WriteCellBlob(table.FieldByName(std::to_string(c.Field)), rec);
      count = std::max(count, c.Field + 3);
    }
    table.FieldByName("COUNT").SetAsInteger(count);
    table.Post();
  }

  std::optional<TStored> Stored(int id) {
    // The record may have been changed through the other table object, so this one is refreshed
    // before the search. An ID that is not found gives nullopt, which is how tests see that a
    // record is really gone.
    byId.Refresh();
    if (!byId.Locate("ID", {id})) return std::nullopt;
    TStored s;
    s.Parent = byId.FieldByName("PARENT").AsInteger();
    s.Line = byId.FieldByName("LINE").AsInteger();
    s.Undo = byId.FieldByName("UNDO").AsInteger();
    s.Attr = byId.FieldByName("ATTR").AsInteger();
    s.IdLink = byId.FieldByName("IDLINK").AsInteger();
    s.Percent = byId.FieldByName("PERCENT").AsFloat();
    for (int f = 0; f < 4; ++f) {
      TBlobCellRecord rec;
      ReadCellBlob(byId.FieldByName(std::to_string(f)), rec);
      s.Cells.push_back(rec);
    }
    return s;
  }

  testsupport::TempDir dir;
  vela::TTable table{dir.Path(), kAreaFiles[arMit].Table};
  vela::TTable byId{dir.Path(), kAreaFiles[arMit].Table};
};

// The tree as text: caption, "#" image, children in braces; top-level nodes side by side.
inline std::string Shape(const QTreeWidgetItem* n) {
  // An owner A holding an owner B reads "A#4{B#4}".
  std::string s = testsupport::U8(TCustomTreeViewEx::NodeText(n)) + "#" + std::to_string(TCustomTreeViewEx::NodeImage(n));
  if (n->childCount() == 0) return s;
  s += "{";
  for (int i = 0; i < n->childCount(); ++i) s += (i ? " " : "") + Shape(n->child(i));
  return s + "}";
}

inline std::string Shape(const TCustomDBTreeView& tree) {
  std::string s;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) s += (i ? " " : "") + Shape(tree.topLevelItem(i));
  return s;
}

}  // namespace treetest
