#pragma once
// What a document's tables, top level and title hold, for the tests that compare an edited
// document with what it stores.
#include "data/LevelTables.h"
#include "document/ComputeChain.h"
#include "document/Document.h"
#include "foundation/WorkFolderNames.h"
#include "platform/NumText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace docmodel {

// The record whose cell in the field has this input text; -1 when none has.
inline int RecordWithInput(vela::TTable& refer, int field, const std::string& text) {
  for (refer.First(); !refer.Eof(); refer.Next()) {
    TBlobCellRecord cell;
    ReadCellBlob(refer.FieldByName(std::to_string(field)), cell);
    if (cell.InputText == text && refer.FieldByName("UNDO").AsInteger() == 0) return refer.FieldByName("ID").AsInteger();
  }
  return -1;
}

// What the record stores in a field: its value as the table holds it, 0 for an empty cell.
inline double StoredValue(vela::TTable& refer, int id, int field) {
  TBlobCellRecord cell;
  if (refer.FindKey({id})) ReadCellBlob(refer.FieldByName(std::to_string(field)), cell);
  return static_cast<double>(vela::ParseFloatText(cell.ValueText).value_or(0));
}

// The column total of the document area's top level, as a sheet of the document shows it.
inline long double TopLevelTotal(TDocument& doc) {
  TComputeChain chain(doc, arMit);
  TDBSheet* top = chain.Sheet(1);
  EXPECT_TRUE(top->ShowLevel(0));
  const long double total = top->GetSumValue(2, kFixedCols + sfAmount);
  chain.Close(false);
  return total;
}

// The title sheet's "=!F0": the amount column's total of the top level.
inline double TitleAmount(TDocument& doc) { return static_cast<double>(doc.TitleSheet()->GetCell(7, 4)->Value); }

}  // namespace docmodel
