// Level tables of any record layout (owners missing, looping, removed, LINEs out of range) built
// into a level tree: the build ends, every node stands under the node of its record's owner, no
// record is shown twice, and the tree order numbers every shown record.
#include "data/DBTreeView.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Table.h"
#include "tests/support/FuzzFlags.h"
#include "tests/support/FuzzSheet.h"
#include "tests/support/ScratchRoot.h"

#include <QTreeWidgetItemIterator>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <unordered_map>

namespace {

vela::TTable& Table() {
  static vela::TTable* table = [] {
    (void)testsupport::FuzzSheet();  // the application
    const std::filesystem::path& dir = testsupport::FuzzScratchRoot("vela_fuzz_dbtree");
    if (!CreateSheetTable(dir, kAreaFiles[arMit].Table)) std::abort();
    auto* t = new vela::TTable(dir, kAreaFiles[arMit].Table);
    t->SetIndexName("I_PLINE");
    t->Open();
    // The run stays in one transaction that is never committed: the file is locked, journalled
    // and synced once, not for every input, and every input empties the table first.
    static vela::TTableTransaction* run = new vela::TTableTransaction(*t);
    (void)run;
    return t;
  }();
  return *table;
}

// One tree for every input: the first widget of a run loads fonts that fontconfig keeps for
// the rest of the process, which the leak check would count against the input.
TDBTreeView& Tree() {
  static TDBTreeView* tree = [] {
    auto* t = new TDBTreeView;
    t->SetDataSource(&Table());
    t->RebuildTree();
    (void)t->fontMetrics();
    return t;
  }();
  return *tree;
}

int LineOf(std::uint8_t b) {
  static const int kLines[] = {-9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1000, 1001, -1, 1};
  return kLines[b % 16];
}

// The fields an input writes, looked up once.
struct TInputFields {
  vela::TField &Id, &Parent, &Line, &IdLink, &Undo, &Attr;
};

const TInputFields& Fields() {
  static const TInputFields fields{Table().FieldByName("ID"),     Table().FieldByName("PARENT"),
                                   Table().FieldByName("LINE"),   Table().FieldByName("IDLINK"),
                                   Table().FieldByName("UNDO"),   Table().FieldByName("ATTR")};
  return fields;
}

// ownerOf: ID -> PARENT of every record the table holds.
void Check(TCustomDBTreeView& tree, const std::unordered_map<int, int>& ownerOf) {
  std::set<int> seen;
  for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
    const int id = TCustomDBTreeView::GetNodeID(*it);
    if (!seen.insert(id).second) std::abort();
    QTreeWidgetItem* parent = (*it)->parent();
    if (!parent || id == 0) continue;
    auto owner = ownerOf.find(id);
    if (owner == ownerOf.end()) std::abort();
    if (owner->second != TCustomDBTreeView::GetNodeID(parent)) std::abort();
  }
}

}  // namespace

VELA_FUZZ_CHEAP_INPUTS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vela::TTable& t = Table();
  TDBTreeView& tree = Tree();
  const TInputFields& f = Fields();
  t.EmptyTable();
  // The last input's subtree goes while the table is empty, which costs no tree of its own.
  tree.SetRootID(-1);
  std::unordered_map<int, int> ownerOf;  // what was posted, as Check takes it
  for (std::size_t i = 0; i + 5 <= size && i < 5 * 300; i += 5) {
    const int id = 1 + data[i] % 120, parent = static_cast<int>(data[i + 1] % 124) - 2;
    try {
      t.Insert();
      f.Id.SetAsInteger(id);
      f.Parent.SetAsInteger(parent);
      f.Line.SetAsInteger(LineOf(data[i + 2]));
      f.IdLink.SetAsInteger(-1);
      f.Undo.SetAsInteger(data[i + 3] & 0x80 ? -1 : 0);
      f.Attr.SetAsInteger(data[i + 4]);
      t.Post();
      ownerOf.emplace(id, parent);
    } catch (const vela::ETableError&) {
      t.Cancel();  // an ID given twice
    }
  }
  tree.SetFullItemView(size > 0 && (data[0] & 1));
  // The tree order rebuilds the whole tree first: that tree is the one checked.
  tree.BuildTreeOrder();
  Check(tree, ownerOf);
  TDBTvRecordList& list = tree.RecordList();
  for (int i = 1; i < list.Count(); ++i)
    if (list.GetItem(i)->Order < list.GetItem(i - 1)->Order) std::abort();
  list.Clear();
  if (size > 1) {
    tree.SetRootID(1 + data[1] % 120);
    Check(tree, ownerOf);
  }
  return 0;
}
