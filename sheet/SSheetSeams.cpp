// What recalculation fills in: without it a formula keeps its last result.
#include "sheet/SSheet.h"

void TSpreadSheet::RecalcCell(int, int) {}
void TSpreadSheet::RecalcDependents(int, int, bool) {}
void TSpreadSheet::FormulaRemoved(int, int) {}
void TSpreadSheet::StoreCleared() {}
