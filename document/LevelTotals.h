#pragma once
// A lower level's totals passed up into its owning row on the level above: the row's type
// follows whether the level holds rows, each summed column's total becomes the row's second
// value, and each column that names an upper column gives that cell its total. The upper
// sheet's single-cell write-through stays held off meanwhile.
class TDBSheet;

void PassLevelTotals(TDBSheet& lower, TDBSheet& upper, bool withTotals);
