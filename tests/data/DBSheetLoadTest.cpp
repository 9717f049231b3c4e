// Loading a level into a level sheet: everything the sheet holds after the load (cells, formulas,
// values, formats, row types, heights, widths, record IDs and what a recalculation compares
// with) for a level of every kind of record, against what the load has always made of it.
#include "data/DBSheet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "foundation/GridCtrl.h"
#include "foundation/OwningLists.h"
#include "foundation/SheetCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "platform/BinStream.h"
#include "platform/Table.h"
#include "support/TestSupport.h"

using namespace vela;
using testsupport::TempDir;

namespace {

// Leaves every other member at the record's default, so a caller such as the fixture adds RefField
// and RefMode afterwards.
TDBDefRecord Def(int kind, const char* title) {
  TDBDefRecord r;
  r.Kind = static_cast<std::int8_t>(kind);
  r.Name = title;
  return r;
}

// One stored cell: the field and the blob as a writer left it.
struct TStoredCell {
  // The data field number. Add turns it into the name of the table field that takes the blob, and
  // on the sheet the cell stands at column FixedCols() + Field.
  int Field;
  TBlobCellRecord Rec;
};

// Sets the kind and the input text and nothing else, so format and value stay at the record's
// defaults and the stored cell carries no worked-out value.
TStoredCell Input(int field, const char* text) {
  TStoredCell c{field, {}};
  c.Rec.Kind = 9;
  c.Rec.InputText = text;
  return c;
}

// Builds on Input and adds what a writer may have stored beside the text: rounding, style, value
// text with its kind, and the second value.
TStoredCell Full(int field, const char* text, int round, int style, const char* value = "", int valueKind = 0,
                 long double second = 0) {
  TStoredCell c = Input(field, text);
  c.Rec.RoundCode = static_cast<std::int16_t>(round);
  c.Rec.StyleIndex = style;
  c.Rec.ValueText = value;
  c.Rec.ValueKind = static_cast<std::uint8_t>(valueKind);
  c.Rec.SecondValue = second;
  return c;
}

// 21 significant digits tell any two 80-bit extended values apart, so a difference in the last bit
// of a loaded number shows up in the dump.
std::string Number(long double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.21Lg", x);
  return buf;
}

// What the load made of AddVariedLevel's records: not recalculating, recalculating, and written
// back and loaded again.
const char* const kExpectedLoads =
#include "DBSheetLoadExpected.inc"
    ;

class DBSheetLoadTest : public ::testing::Test {
 protected:
  DBSheetLoadTest() {
    // The TTable members are constructed on these names before the files exist, so both tables
    // must be created before the Open calls below.
    EXPECT_TRUE(CreateSheetTable(dir.Path(), kAreaFiles[arMit].Table));
    EXPECT_TRUE(CreateSheetTable(dir.Path(), kAreaFiles[arTan].Table));
    table.SetIndexName("I_PLINE");
    table.Open();
    tan.Open();
    // Fields 0 to 4 give the columns that formulas call A to E. AddVariedLevel and the formula
    // test rely on this order, with B as the summed column.
    defs.Defines().SetRecord(0, Def(ckNumber, "qty"));
    defs.Defines().SetRecord(1, Def(ckSumNumber, "amount"));
    defs.Defines().SetRecord(2, Def(ckText, "name"));
    TDBDefRecord linked = Def(ckText, "code");
    // Field 1 is where AddVariedLevel puts the text of the tan rows, so a linked row has something
    // to fetch for field 3.
    linked.RefField = 1;
    linked.RefMode = lmLink;
    defs.Defines().SetRecord(3, linked);
    defs.Defines().SetRecord(4, Def(ckNumber, "price"));
    // As read from a file: the link state comes with the definitions.
    vela::TMemoryStream s;
    EXPECT_TRUE(defs.WriteDefines(s));
    // Writing leaves the position at the end of the stream; without the seek the read would find
    // no definitions.
    s.Seek(0);
    EXPECT_TRUE(defs.ReadDefines(s));
    sheet.SetSheetCtrl(&defs);
    sheet.SetDataBaseType(0);
    sheet.SetColCount(10);
    sheet.SetRowCount(1003);
    sheet.SetTable(&table);
    sheet.SetLinkTanTable(&tan);
    // A fixed ID keeps the dump the same from run to run if the sheet asks for a new one.
    sheet.OnGetNewID = [](QObject*) { return 900; };
  }

  // Posts one record. The defaults make it a live row without a link; a negative undo makes it a
  // removed one.
  void Add(TTable& t, int id, int parent, int line, int attr, const std::vector<TStoredCell>& cells, int undo = 0,
           int idlink = -1) {
    t.Insert();
    t.FieldByName("ID").SetAsInteger(id);
    t.FieldByName("PARENT").SetAsInteger(parent);
    t.FieldByName("LINE").SetAsInteger(line);
    t.FieldByName("IDLINK").SetAsInteger(idlink);
    t.FieldByName("UNDO").SetAsInteger(undo);
    t.FieldByName("ATTR").SetAsInteger(attr);
    int count = 0;
    for (const TStoredCell& c : cells) {
      WriteCellBlob(t.FieldByName(std::to_string(c.Field)), c.Rec);
      // COUNT is the highest field plus 3, in whatever order the cells come: fields 0, 1, 2 and 4
      // give 7, and a row without cells gives 0.
      count = std::max(count, c.Field + 3);
    }
    t.FieldByName("COUNT").SetAsInteger(count);
    t.Post();
  }

  // Changes one field of a record already posted, for what Add has no parameter for. It moves the
  // table's cursor, and a failed Locate ends only this helper, not the calling test.
  void SetField(int id, const char* field, const std::function<void(TField&)>& set) {
    ASSERT_TRUE(table.Locate("ID", {id}));
    table.Edit();
    set(table.FieldByName(field));
    table.Post();
  }

  // A level of every kind of record the load meets.
  void AddVariedLevel() {
    // The record at line -9 is no data row: its EXTENT holds the column widths and its numbered
    // fields hold column formats.
    Add(table, 1, 0, -9, 0, {});
    TExtentsList widths;
    for (int c = 0; c <= 5; ++c) widths.SetExtent(c, c == 4 ? 3100 : 0);
    SetField(1, "EXTENT", [&](TField& f) { WriteExtentsBlob(f, &widths); });
    TBlobColumnRecord column;
    column.Kind = 9;
    column.RoundCode = 2;
    SetField(1, "1", [&](TField& f) { WriteColumnBlob(f, column); });
    // These rows vary the input text: plain and signed numbers, a thousands separator, a date, a
    // quoted formula, a division by zero and a formula cut short. In a reference the letter is the
    // field and the number the line, 0 meaning the own row.
    Add(table, 2, 0, 1, rtNormal, {Input(0, "2"), Input(1, "100"), Input(2, "nails"), Input(4, "1,234.5")});
    Add(table, 3, 0, 2, rtNormal, {Input(0, "-5"), Input(1, "=A0*3"), Input(2, "'=quoted"), Input(4, "+4")});
    Add(table, 4, 0, 3, rtNormal, {Input(0, "2024/5/6"), Input(1, "=1/0"), Input(2, "TRUE"), Input(4, "=1+")});
    Add(table, 5, 0, 4, rtNormal, {Full(0, "7.25", 3, 0), Full(1, "=B1*2", 0, 0), Full(2, "12abc", 0, 1)});
    Add(table, 6, 0, 5, rtNormal, {Full(0, "=zz(", 0, 0, "#ERR", 15), Full(1, "=TTL(A0)", 0, 0), Input(2, "")});
    Add(table, 7, 0, 6, rtSubTotal, {});
    Add(table, 8, 0, 8, rtNormal, {Input(1, "40"), Input(2, "after a gap")});
    SetField(8, "EXTENT", [](TField& f) { WriteRowExtent(f, 950); });
    Add(table, 9, 0, 9, rtPercent, {Input(1, "=B8")});
    SetField(9, "PERCENT", [](TField& f) { f.SetAsFloat(0.25); });
    Add(table, 10, 0, 10, rtLowerData, {Full(1, "55", 0, 0, "", 0, 12.5)});
    Add(table, 11, 0, 11, rtNormal, {Input(1, "999")}, -3);  // removed
    // The stored "old" differs from the target's "TAN-CODE", so the dump shows which of the two
    // the load took.
    Add(table, 12, 0, 11, rtLinkTan, {Input(0, "3"), Input(3, "old"), Input(4, "=A0*2")}, 0, 50);
    Add(table, 13, 0, 12, rtLinkTan, {Input(0, "4"), Input(3, "gone")}, 0, 51);  // its target removed
    Add(table, 14, 0, 13, rtNormal, {Input(0, "1"), Input(1, "=B2+B4+A0")});
    Add(table, 15, 0, 14, rtTotal, {Input(1, "123")});
    Add(table, 16, 0, 15, rtNormal, {Input(2, "last")});
    // Belongs to record 7, the subtotal row, and so must stay out of a dump of level 0.
    Add(table, 20, 7, 1, rtNormal, {Input(1, "77")});  // another level
    Add(tan, 50, 0, 1, rtNormal, {Input(1, "TAN-CODE")});
    Add(tan, 51, 0, 2, rtNormal, {Input(1, "DEAD")}, -1);
  }

  // Everything the sheet holds of the shown level, one line per row, column and cell.
  std::string Dump() {
    std::ostringstream out;
    out << "modified " << sheet.Modified() << " current " << sheet.CurrentRecordRow() << " table "
        << table.FieldByName("ID").AsInteger() << "\n";
    for (int c = sheet.FixedCols(); c < sheet.ColCount(); ++c) {
      const TssColumn* col = sheet.GetColumn(c);
      out << "col " << c << " w " << sheet.GetColMmmWidth(c);
      if (col) out << " round " << int(col->RoundCode) << " style " << col->StyleIndex;
      out << "\n";
    }
    // Starts one row above the data rows, so that what the load puts there is compared too.
    for (int r = sheet.FixedRows() - 1; r < sheet.RowCount(); ++r) {
      const TssRow* row = sheet.GetRow(r);
      // Rows never allocated are skipped; the sheet has 1003, and the dump should list the ones in
      // use.
      if (!row) continue;
      out << "row " << r << " id " << row->RecordId << " type " << int(row->RowType) << " flags "
          << int(row->RowFlags) << " link " << row->LinkId << " factor " << Number(row->Factor) << " changed "
          << int(row->Changed) << " h " << sheet.GetRowMmmHeight(r) << " differs " << sheet.RowDiffersFromRecord(r)
          << "\n";
      for (int c = 0; c < sheet.ColCount(); ++c) {
        const TssCell* cell = sheet.Cells().FindCell(r, c);
        if (!cell) continue;
        out << "  " << c << " kind " << int(cell->Kind) << " v " << Number(cell->Value) << " 2nd "
            << Number(cell->SecondValue) << " text " << (cell->Text ? "[" + *cell->Text + "]" : "-") << " disp ["
            << cell->GetDisplayText() << "] shown [" << sheet.GetCellDisplayText(r, c) << "] input ["
            << sheet.GetCellInputText(r, c) << "] formula "
            << (cell->IsFormulaCell() && cell->Formula && cell->Formula->Text ? *cell->Formula->Text : "-")
            << " rate " << cell->RateId << " style " << cell->StyleIndex << " round " << int(cell->RoundCode)
            << " changed " << int(cell->Changed) << " opt " << int(cell->Options) << "\n";
      }
    }
    return out.str();
  }

  // Declared first because the tables take their paths from it; it is also destroyed last, after
  // the tables on its files. The sheet comes last so that it goes before the tables and
  // definitions it points to.
  TempDir dir;
  TTable table{dir.Path(), kAreaFiles[arMit].Table};
  TTable tan{dir.Path(), kAreaFiles[arTan].Table};
  TSheetCtrl defs;
  TDBSheet sheet;
};

TEST_F(DBSheetLoadTest, AVariedLevelLoadsAsAlways) {
  AddVariedLevel();
  TGridCtrl gc;
  sheet.SetGridCtrl(&gc);
  std::string dumps;
  for (const bool recalculating : {false, true}) {
    gc.SetRecalculating(recalculating);
    ASSERT_TRUE(sheet.ShowLevel(0));
    dumps += Dump();
    // Drops the level without the write-back that ShowLevel(-1) does below, so the second round
    // starts from the same records as the first.
    sheet.DiscardLevel();
  }
  // The level as the sheet writes it back, loaded again.
  ASSERT_TRUE(sheet.ShowLevel(0));
  ASSERT_TRUE(sheet.ShowLevel(-1));
  ASSERT_TRUE(sheet.ShowLevel(0));
  dumps += Dump();
  sheet.DiscardLevel();
  // The controller is local to the test and is destroyed before the fixture's sheet, which must
  // not keep pointing to it.
  sheet.SetGridCtrl(nullptr);
  EXPECT_EQ(dumps, kExpectedLoads);
}

// Formulas down the columns of two levels, where a reference names the own row by number,
// merges with another, reads a total row or the second value, spans the own row, fails or
// holds an error: each loaded formula is what compiling its text alone at its cell gives.
TEST_F(DBSheetLoadTest, RepeatedFormulasLoadAsEachAlone) {
  std::map<std::pair<int, int>, std::string> inputs;  // (parent * 100 + line, field) -> text
  const auto addRow = [&](int id, int parent, int line, int attr, const char* amount, const char* price) {
    std::vector<TStoredCell> cells{Input(0, std::to_string(line).c_str())};
    if (*amount) cells.push_back(Input(1, amount));
    if (*price) cells.push_back(Input(4, price));
    Add(table, id, parent, line, attr, cells);
    inputs[{parent * 100 + line, 1}] = amount;
    inputs[{parent * 100 + line, 4}] = price;
  };
  const char* amounts[] = {"=A0*3", "=A0*3", "=A0*3",  "=B1*2",      "=A5+A0", "",      "=B6+A0",
                           "=1/0",  "=A0+",  "=A0*3", "=SUM(A0:A5)", "=!A0",   "=A0*3", "=A0*3"};
  Add(table, 1, 0, -9, 0, {});
  for (int line = 1; line <= 14; ++line)
    addRow(line + 1, 0, line, line == 6 ? rtSubTotal : rtNormal, amounts[line - 1], line % 5 == 0 ? "=B0" : "=B0+A0");
  for (int line = 1; line <= 6; ++line) addRow(line + 40, 7, line, rtNormal, amounts[line + 1], "=B0+A0");
  TGridCtrl gc;
  sheet.SetGridCtrl(&gc);
  int formulas = 0;
  // Level 0 comes round again after level 7, this time from the records as the sheet wrote them
  // back.
  for (const int owner : {0, 7, 0}) {
    ASSERT_TRUE(sheet.ShowLevel(owner));
    for (int r = sheet.FixedRows(); r < sheet.FixedRows() + 14; ++r)
      for (const int field : {1, 4}) {
        const int c = sheet.FixedCols() + field;
        const TssCell* cell = sheet.Cells().FindCell(r, c);
        const std::string where = "level " + std::to_string(owner) + " row " + std::to_string(r) + " field " +
                                  std::to_string(field);
        // Level 7 has 6 rows of the 14 visited, so missing cells are normal here; the count after
        // the loops catches a load that made too few formulas.
        if (!cell || !cell->IsFormulaCell() || !cell->Formula) continue;
        const auto input = inputs.find({owner * 100 + r - sheet.FixedRows() + 1, field});
        ASSERT_NE(input, inputs.end()) << where;
        // The total row's own formula reads the range the load worked out afterwards.
        if (input->second.empty()) continue;
        TssFormula alone;
        ASSERT_EQ(CompileFormula(sheet, r, c, input->second, alone), 0) << where;
        EXPECT_EQ(cell->Formula->GetText(), alone.GetText()) << where;
        EXPECT_TRUE(cell->Formula->Expr.SameTokens(alone.Expr)) << where;
        // Must stop the test on a mismatch, since the loop below indexes both lists by the count
        // of one.
        ASSERT_EQ(cell->Formula->RefList.Count(), alone.RefList.Count()) << where;
        for (int i = 0; i < alone.RefList.Count(); ++i) {
          const TssRefItem &a = cell->Formula->RefList[i], &b = alone.RefList[i];
          EXPECT_TRUE(a.Top == b.Top && a.Left == b.Left && a.Bottom == b.Bottom && a.Right == b.Right &&
                      a.Mark == b.Mark)
              << where << " reference " << i;
        }
        ++formulas;
      }
    ASSERT_TRUE(sheet.ShowLevel(-1));
  }
  // The inputs hold 27 formulas in level 0, loaded twice, and 11 in level 7, so at most 65 are
  // compared; the bound leaves room for texts that load without a formula.
  EXPECT_GT(formulas, 40);
  sheet.SetGridCtrl(nullptr);
}

}  // namespace
