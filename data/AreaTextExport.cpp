// The writer of the area text: the header line, one line per row, the rows in tree or level
// order, and the temporary file SENDTO\TXTSEND.TMP that an export copies over the chosen file.
#include "data/AreaText.h"

#include "foundation/GridCtrl.h"
#include "foundation/NumberText.h"
#include "foundation/SheetCtrl.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/NumText.h"
#include "platform/Sjis.h"
#include "platform/Table.h"
#include "sheet/SSheet.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Turns the rows of a level table into area text in memory and puts that text on disk.
// WriteExportFile runs an area export: it takes or builds the tree order, lets TAreaTextExport
// append a line for each row that passes the filters, and replaces the temporary file only if the
// run succeeded. CopyExportFile then carries that file to the chosen target. The exporter reads
// through the table's current record, so the table must stand on a row before its line is
// formatted.
bool StartsWithIdNoCase(const std::string& t) {
  return t.size() > 3 && (t[0] == '%') && (t[1] == 'I' || t[1] == 'i') && (t[2] == 'D' || t[2] == 'd');
}

// The shortest text of x that reads back as the same double, in plain notation where the
// exponent is small ("1.5", "0.0000015").
std::string RateText(double x) {
  // Fewer digits are tried first, so 0.1 stays short; 17 significant digits are enough to identify
  // any double.
  for (int precision = 15; precision <= 17; ++precision) {
    std::string t = vela::GeneralFloatText(x, precision);
    const std::optional<long double> back = vela::ParseFloatText(t);
    if (!back || static_cast<double>(*back) != x) continue;
    const std::size_t e = t.find("E-");
    if (e != std::string::npos) {
      const int n = std::atoi(t.c_str() + e + 2);
      const std::size_t dot = t.find('.');
      const int mantissaDecimals = dot == std::string::npos || dot > e ? 0 : static_cast<int>(e - dot - 1);
      // For "1.5E-6", n is 6 and the mantissa has one decimal, so seven decimals give "0.0000015".
      // Beyond 30 decimals the exponent form stays.
      if (n >= 1 && n + mantissaDecimals <= 30) t = vela::FixedFloatText(x, n + mantissaDecimals);
    }
    return t;
  }
  // Reached when no precision reads back equal, as with a NaN, which is unequal even to itself.
  return vela::GeneralFloatText(x, 17);
}

// A typed number leaves as its value text unless that text lost digits of what was typed
// ("1.5E-6" stored as 0.000002, a long code in exponent form): then as the plain input.
std::string NumberText(const std::string& input, const std::string& valueText) {
  std::optional<std::string> exact = PlainNumberText(input);
  // Input that has no plain form but still parses as a number is kept as typed.
  if (!exact && vela::ParseFloatText(input)) exact = input;
  if (valueText.empty()) return exact ? *exact : input;
  if (!exact) return valueText;
  const std::optional<long double> typed = vela::ParseFloatText(*exact);
  const std::optional<long double> stored = vela::ParseFloatText(valueText);
  // The comparison is by number, not by characters: typed "2.50" with the value text "2.5" leaves
  // as "2.5". If either side does not parse, the exact input wins.
  return typed && stored && *typed == *stored ? valueText : *exact;
}

// A value the reader would split or cut where it stands unquoted (a formula holding a quote or
// the separator, a line break or tab, a blank at its end) leaves quoted and flattened: it comes
// back as a text instead of spilling into the next fields or opening a quote.
std::string ValueField(std::string text, char sep) {
  // Searching byte by byte cannot hit half a character, because Shift-JIS trail bytes start at
  // 0x40. The cast keeps bytes from 0x80 up from comparing as negative and passing for a blank.
  const bool plain = text.find_first_of(std::string{sep, '"', '\r', '\n', '\t'}) == std::string::npos &&
                     (text.empty() || static_cast<unsigned char>(text.back()) > 0x20);
  return plain ? text : QuoteField(FlattenLineBreaks(text), '"');
}

}  // namespace

std::string ExportCellText(const TBlobCellRecord& rec, int columnKind, bool columnHasFormula,
                           const TExportOptions& o, bool hidden) {
  if (rec.Kind == 0 || hidden) return {};
  const int kind = rec.ValueKind & 0x0F;
  // This comes before the choice between input and value, so a formula cell leaves as "." even
  // when a computed value exists.
  if (o.DefaultPeriod && rec.InputText == "." && columnHasFormula) return ".";
  std::string text = rec.InputText;
  bool fromValue = false;
  // The computed value takes the place of the input, except for a "%ID" value in a simulation
  // column, where the input stays.
  if (rec.Kind >= 2 && !rec.ValueText.empty() && !(columnKind == ckSimulation && StartsWithIdNoCase(rec.ValueText))) {
    text = rec.ValueText;
    fromValue = true;
  }
  const bool numberColumn = columnKind == ckNumber || columnKind == ckSumNumber;
  switch (kind) {
    case 2:
      // When the value text was not chosen above, an empty one is passed, which makes NumberText
      // work from the input alone.
      return ValueField(NumberText(rec.InputText, fromValue ? rec.ValueText : std::string()), o.Separator());
    case 6:
      return ValueField(text, o.Separator());
    case 3:
    case 7: {
      // Texts are dropped from number columns here, while kinds 2 and 6 leave whatever the column
      // kind is.
      if (o.MatchingOnly && numberColumn) return {};
      if (text.empty()) return {};
      // The "'" that keeps a typed text from being read as a value is the sheet's, not the text's.
      if (kind == 3 && !fromValue && text[0] == '\'') text.erase(0, 1);
      // Tested again because an input of a single "'" is empty by now; it gives an empty field,
      // not a quoted empty text.
      if (text.empty()) return {};
      return QuoteField(FlattenLineBreaks(text), '"');
    }
    case 4:
    case 8:
    case 5:
    case 9:
      if (o.MatchingOnly && numberColumn) return {};
      return ValueField(text, o.Separator());
    default:
      return {};
  }
}

// The names stand in the order in which FormatExportCells writes the fields, and both skip
// undefined columns. A change to one side must be made in the other, or the titles no longer match
// the data.
std::string AreaTextHeaderLine(const TSheetCtrl& defs, char sep) {
  static const char* const kWords[] = {"Level", "Attr", "Link", "Shift", "Mode", "Ext1", "Ext2"};
  std::string line;
  for (const char* w : kWords) {
    if (!line.empty()) line += sep;
    line += '"';
    line += w;
    line += '"';
  }
  for (int f = 0; f < kAreaDataFields; ++f) {
    if (!defs.IsFieldDefined(f)) continue;
    line += sep;
    line += QuoteField(defs.GetFieldTitle(f), '"');
  }
  return line;
}

// ---------------------------------------------------------------------------------------------
// Tree order from the table

std::vector<TTreeOrderItem> BuildTreeOrder(vela::TTable& table) {
  struct TRec {
    int Id, Parent, Line;
  };
  std::vector<TRec> recs;
  const vela::TBookmark kept = table.GetBookmark();
  vela::TField& id = table.FieldByName("ID");
  vela::TField& parent = table.FieldByName("PARENT");
  vela::TField& line = table.FieldByName("LINE");
  vela::TField& undo = table.FieldByName("UNDO");
  for (table.First(); !table.Eof(); table.Next()) {
    const int l = line.AsInteger();
    // Rows below a record left out here stay in the list but are never reached from the top level,
    // so they drop out too.
    if (undo.AsInteger() != 0 || l < 1 || l > kAreaMaxLine) continue;
    recs.push_back({id.AsInteger(), parent.AsInteger(), l});
  }
  if (kept.Valid()) table.GotoBookmark(kept);
  // Sorting by owner and then LINE puts siblings side by side. Both the child ranges and
  // PreviousSiblingLine depend on that.
  std::stable_sort(recs.begin(), recs.end(),
                   [](const TRec& a, const TRec& b) { return a.Parent != b.Parent ? a.Parent < b.Parent : a.Line < b.Line; });
  std::unordered_map<int, std::pair<std::size_t, std::size_t>> children;  // parent -> [first, last)
  for (std::size_t i = 0; i < recs.size();) {
    std::size_t j = i;
    while (j < recs.size() && recs[j].Parent == recs[i].Parent) ++j;
    children[recs[i].Parent] = {i, j};
    i = j;
  }
  std::vector<TTreeOrderItem> order;
  order.reserve(recs.size());
  // Pre-order without recursion: a stack of (next child, end, level).
  struct TFrame {
    std::size_t Next, End;
    int Level;
  };
  std::vector<TFrame> stack;
  if (auto it = children.find(0); it != children.end()) stack.push_back({it->second.first, it->second.second, 1});
  std::vector<bool> seen(recs.size(), false);
  // Each pass takes one child from the top frame or drops a finished frame. Records 1 and 3 at the
  // top level, with 2 owned by 1, come out as 1, 2, 3 with levels 1, 2, 1.
  while (!stack.empty()) {
    TFrame& top = stack.back();
    if (top.Next >= top.End) {
      stack.pop_back();
      continue;
    }
    const std::size_t i = top.Next++;
    const TRec& r = recs[i];
    // Duplicate IDs could lead to the same child range twice; the mark keeps each record to one
    // item and the walk finite.
    if (seen[i]) continue;
    seen[i] = true;
    TTreeOrderItem item{r.Id, r.Parent, r.Line, top.Level, 0};
    if (i > 0 && recs[i - 1].Parent == r.Parent) item.PreviousSiblingLine = recs[i - 1].Line;
    order.push_back(item);
    // Copied before the push below, which may move the stack's storage and leave top dangling.
    const int level = top.Level;
    // Owner 0 stands for the top level, so a record with ID 0 must not open that range again.
    if (auto it = children.find(r.Id); it != children.end() && r.Id != 0)
      stack.push_back({it->second.first, it->second.second, level + 1});
  }
  return order;
}

// ---------------------------------------------------------------------------------------------
// The writer

struct TAreaTextExport::TFields {
  explicit TFields(vela::TTable& t)
      : Id(t.FieldByName("ID")),
        Parent(t.FieldByName("PARENT")),
        Line(t.FieldByName("LINE")),
        Undo(t.FieldByName("UNDO")),
        Attr(t.FieldByName("ATTR")),
        Count(t.FieldByName("COUNT")),
        Percent(t.FieldByName("PERCENT")),
        Extent(t.FieldByName("EXTENT")) {
    // A missing column leaves a null pointer here, which CellField turns into an empty field.
    for (int f = 0; f < kAreaDataFields; ++f) Cells[static_cast<std::size_t>(f)] = t.FindField(std::to_string(f));
  }
  vela::TField& Id;
  vela::TField& Parent;
  vela::TField& Line;
  vela::TField& Undo;
  vela::TField& Attr;
  vela::TField& Count;
  vela::TField& Percent;
  vela::TField& Extent;
  std::array<vela::TField*, kAreaDataFields> Cells{};
};

// The table, the definitions and the grid are not copied and must outlive the exporter; the
// options are copied.
TAreaTextExport::TAreaTextExport(vela::TTable& table, const TSheetCtrl& defs, const TGridCtrl* grid,
                                 const TExportOptions& options)
    : table_(table), defs_(defs), grid_(grid), options_(options), fields_(std::make_unique<TFields>(table)),
      sep_(options.Separator()) {}

TAreaTextExport::~TAreaTextExport() = default;

// The area number counts from 1 and is negative in level order: target 2 gives 2 in tree order and
// -2 in level order.
int TAreaTextExport::Mode() const {
  const int m = options_.ExportArea() + 1;
  return options_.LevelOrder ? -m : m;
}

void TAreaTextExport::WriteHeader() {
  text_ += AreaTextHeaderLine(defs_, sep_);
  text_ += "\r\n";
}

std::string TAreaTextExport::CellField(int field, bool& fromFormula) {
  fromFormula = false;
  vela::TField* f = fields_->Cells[static_cast<std::size_t>(field)];
  if (!f) return {};
  TBlobCellRecord rec;
  ReadCellBlob(*f, rec);
  // Without a format pool, or for a record kind below 5, a cell counts as visible.
  const bool hidden = options_.SkipHiddenCells && rec.Kind >= 5 && grid_ && (grid_->GetBitInfo(rec.StyleIndex) & 1) != 0;
  const bool hasFormula = !defs_.GetFieldFormula(field).empty();
  std::string text = ExportCellText(rec, defs_.GetFieldKind(field), hasFormula, options_, hidden);
  // A formula never computed yet (a row no sheet has shown) leaves as "." itself.
  fromFormula = !hidden && rec.Kind != 0 && rec.InputText == "." && hasFormula && text != ".";
  return text;
}

// Bit k becomes place k + 1, so a mask with bits 0 and 2 set gives "1 3", and an empty mask gives
// an empty field.
std::string FormulaPlacesText(std::uint64_t places) {
  std::string text;
  for (int k = 0; k < 64; ++k) {
    if (((places >> k) & 1) == 0) continue;
    if (!text.empty()) text += ' ';
    text += std::to_string(k + 1);
  }
  return text;
}

std::uint64_t ReadFormulaPlaces(std::string_view text) {
  std::uint64_t places = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    int place = 0;
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3) place = place * 10 + (text[i++] - '0');
    // The loop above takes at most three digits, so place cannot overflow; a fourth digit fails
    // the blank test here. One bad entry discards the whole list, including places already
    // collected.
    if (i == start || place < 1 || place > 64 || (i < text.size() && text[i] != ' ')) return 0;
    places |= std::uint64_t{1} << (place - 1);
  }
  return places;
}

// Works on the table's current record. A row that is no rate row, with level 1, ATTR 2, shift 0,
// mode 1 and one number 5, gives 1,2,,,1,,,5 when commas separate.
bool TAreaTextExport::FormatExportCells(int level, int attr, int highestField, int shift) {
  std::string& line = lineBuffer_;
  line.clear();
  line += std::to_string(level);
  line += sep_;
  line += std::to_string(attr);
  line += sep_;
  const int type = attr & 0xFF;
  if (IsRateRowType(type)) {
    // A factor of 0 stays empty: the reader takes an empty Link as 0 but refuses a "0".
    const double percent = fields_->Percent.AsFloat();
    if (percent != 0) line += RateText(percent);
  }
  line += sep_;
  if (shift > 0) line += std::to_string(shift);
  line += sep_;
  line += std::to_string(Mode());
  line += sep_;
  std::string& cells = cellBuffer_;
  cells.clear();
  std::size_t keep = 0;
  std::uint64_t places = 0;
  int place = 0;
  // The cells go into a buffer of their own because Ext1, which stands before them, is known only
  // after all have been read. A negative highestField leaves just the fixed fields.
  for (int f = 0; f <= std::min(highestField, kAreaDataFields - 1); ++f) {
    if (!defs_.IsFieldDefined(f)) continue;
    if (place > 0) cells += sep_;
    bool fromFormula = false;
    const std::string cell = CellField(f, fromFormula);
    // The place counts defined columns, not field numbers: if only fields 0 and 4 are defined,
    // field 4 has place 2 in the text. At most 60 places fit the 64 bits.
    if (fromFormula) places |= std::uint64_t{1} << place;
    ++place;
    if (cell.empty()) continue;
    cells += cell;
    keep = cells.size();
  }
  // Cuts the separators after the last filled cell, while empty cells between filled ones keep
  // theirs: a, empty, b, empty leaves as a,,b.
  cells.resize(keep);
  line += FormulaPlacesText(places);
  line += sep_;
  // Closes Ext2, which is always written empty.
  line += sep_;
  line += cells;
  text_ += line;
  text_ += "\r\n";
  ++lines_;
  return true;
}

// The extent is read from the current record, so the table must stand on the row that attr came
// from.
bool TAreaTextExport::RowPasses(int attr) const {
  if (attr <= 1) return false;
  if (options_.SkipNonAdded && (attr & 0x200) != 0) return false;
  if (options_.SkipHiddenRows && ReadRowExtent(fields_->Extent) < 0) return false;
  return true;
}

// False means that the ID is no longer in the table. A row that is filtered out, or whose LINE
// does not lie after previousLine, counts as success without a line.
bool TAreaTextExport::ExportRecord(int id, int level, int previousLine) {
  if (!table_.Locate("ID", {id})) return false;
  const int line = fields_->Line.AsInteger();
  if (fields_->Undo.AsInteger() != 0 || line < 1 || line > kAreaMaxLine || line <= previousLine) return true;
  const int attr = fields_->Attr.AsInteger();
  if (!RowPasses(attr)) return true;
  const int shift = previousLine > 0 ? line - previousLine - 1 : 0;
  // COUNT runs 3 ahead of the highest field index, so a COUNT of 5 exports fields 0 to 2.
  return FormatExportCells(level, attr, fields_->Count.AsInteger() - 3, shift);
}

// Needs the table in PARENT order, which WriteExportFile checks: the key search finds the owner's
// first row, and the loop ends where PARENT changes. An owner without rows is a success.
bool TAreaTextExport::ExportChildRows(int ownerId, int level) {
  if (!table_.FindKey({ownerId})) return true;
  int previous = 0;
  for (; !table_.Eof() && fields_->Parent.AsInteger() == ownerId; table_.Next()) {
    const int line = fields_->Line.AsInteger();
    if (fields_->Undo.AsInteger() != 0 || line < 1 || line > kAreaMaxLine) continue;
    const int attr = fields_->Attr.AsInteger();
    if (!RowPasses(attr)) continue;
    const int shift = previous > 0 ? line - previous - 1 : 0;
    if (!FormatExportCells(level, attr, fields_->Count.AsInteger() - 3, shift)) return false;
    // Moves on only for rows written, so the next shift also spans the lines of rows skipped
    // since.
    previous = line;
  }
  return true;
}

namespace {

// The first item owned by the range's owner, or order.size().
std::size_t RangeStart(const std::vector<TTreeOrderItem>& order, int parentId) {
  const int owner = parentId < 0 ? 0 : parentId;
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i].Parent == owner) return i;
  return order.size();
}

}  // namespace

bool TAreaTextExport::ExportByRecordList(const std::vector<TTreeOrderItem>& order) {
  const std::size_t start = RangeStart(order, options_.ParentID);
  // An owner without rows is no error; the export then holds at most the header.
  if (start == order.size()) return true;
  const int rangeLevel = order[start].Level;
  for (std::size_t i = start; i < order.size(); ++i) {
    const TTreeOrderItem& item = order[i];
    // In pre-order, the first item above the starting level lies outside the range: levels 2, 3,
    // 2, 1 end at the 1.
    if (item.Level < rangeLevel) break;
    if (!ExportRecord(item.Id, item.Level, item.PreviousSiblingLine)) return false;
    if (OnStep) OnStep();
  }
  return true;
}

bool TAreaTextExport::ExportByTree(const std::vector<TTreeOrderItem>& order) {
  struct TKey {
    int Id, Level, Number;
  };
  const std::size_t start = RangeStart(order, options_.ParentID);
  if (start == order.size()) return true;
  const int rangeLevel = order[start].Level;
  std::vector<TKey> keys;
  int number = 0;
  // The starting owner sits one level above its rows, because the loop at the end writes each
  // owner's rows at Level + 1.
  keys.push_back({options_.ParentID < 0 ? 0 : options_.ParentID, rangeLevel - 1, number++});
  if (options_.Target != 4) {
    for (std::size_t i = start; i < order.size() && order[i].Level >= rangeLevel; ++i) {
      // Pre-order: a row that owns rows is followed by its first one.
      if (i + 1 < order.size() && order[i + 1].Parent == order[i].Id) keys.push_back({order[i].Id, order[i].Level, number++});
    }
  }
  // With 2 under 1, 3 under 2 and 5 under 4, the owners are collected as 0, 1, 2, 4 and sorted to
  // 0, 1, 4, 2. The rows then leave as 1, 4, 2, 5, 3.
  std::stable_sort(keys.begin(), keys.end(), [](const TKey& a, const TKey& b) {
    return a.Level != b.Level ? a.Level < b.Level : a.Number < b.Number;
  });
  for (const TKey& k : keys) {
    if (!ExportChildRows(k.Id, k.Level + 1)) return false;
    if (OnStep) OnStep();
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The file

std::filesystem::path ExportTempPath(const std::filesystem::path& root) {
  return vela::NativePath(root, "SENDTO\\TXTSEND.TMP");
}

bool WriteExportFile(const std::filesystem::path& root, vela::TTable& table, const TSheetCtrl& defs,
                     const TGridCtrl* grid, const TExportOptions& options, const std::vector<TTreeOrderItem>* order,
                     std::string* errorText, std::function<void()> step) {
  const auto fail = [&](const std::string& why) {
    if (errorText) *errorText = why;
    return false;
  };
  if (options.Target < 1 || options.Target > 5) return fail("no area to export");
  if (!table.Active()) return fail("the level table is closed");
  const std::vector<std::string> index = table.IndexFields();
  // ExportChildRows reads an owner's rows as one unbroken run, which only an index starting with
  // PARENT provides.
  if (index.empty() || !vela::SjisSameText(index[0], "PARENT")) return fail("the level table is not in PARENT;LINE order");
  std::string text;
  bool written = false;
  table.DisableControls();
  // The export moves the table's cursor. The position and the controls are restored after the try
  // block, so a table error caught there also passes through it.
  const vela::TBookmark kept = table.GetBookmark();
  try {
    TAreaTextExport out(table, defs, grid, options);
    out.OnStep = std::move(step);
    if (options.WriteHeader) out.WriteHeader();
    // The table is scanned for the tree order only when the caller hands none.
    const std::vector<TTreeOrderItem> own = order ? std::vector<TTreeOrderItem>() : BuildTreeOrder(table);
    const std::vector<TTreeOrderItem>& list = order ? *order : own;
    written = options.LevelOrder ? out.ExportByTree(list) : out.ExportByRecordList(list);
    if (!written && errorText) *errorText = "a record of the export could no longer be found";
    text = out.Text();
  } catch (const vela::ETableError& e) {
    if (errorText) *errorText = e.what();
    written = false;
  }
  if (kept.Valid()) table.GotoBookmark(kept);
  table.EnableControls();
  // A failed run ends before anything on disk is touched, so an earlier temporary file stays as it
  // was.
  if (!written) return false;
  std::error_code ec;
  std::filesystem::create_directories(vela::NativePath(root, "SENDTO"), ec);
  return vela::AtomicReplace(ExportTempPath(root), text, errorText);
}

bool CopyExportFile(const std::filesystem::path& root, const std::filesystem::path& target, std::string* errorText) {
  // The whole text is read before the target is touched, so an unreadable temporary file leaves
  // the target as it was.
  const std::optional<std::string> content = vela::ReadWholeFile(ExportTempPath(root));
  if (!content) {
    if (errorText) *errorText = "the temporary export file cannot be read";
    return false;
  }
  return vela::AtomicReplace(target, *content, errorText);
}

// The title sheet formats its own text; of the options, only the separator and the two for hidden
// rows and cells are passed on.
bool WriteTitleExportFile(const std::filesystem::path& root, TSpreadSheet& title, const TExportOptions& options,
                          std::string* errorText) {
  std::error_code ec;
  std::filesystem::create_directories(vela::NativePath(root, "SENDTO"), ec);
  TSpreadSheet::TTextExportSettings st;
  st.TabSeparated = options.TabSeparated;
  st.VisibleRowsOnly = options.SkipHiddenRows != 0;
  st.SkipHiddenCells = options.SkipHiddenCells != 0;
  return title.ExportText(ExportTempPath(root), st, errorText);
}
