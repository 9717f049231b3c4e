#pragma once
// What a field of delimited text becomes as the typed input of a cell.
#include "foundation/DelimitedFields.h"

#include <string>
#include <string_view>

// What a read field becomes as the typed input of a cell: an unquoted number (also in exponent
// form) in its plain form; a quoted text that typing would take for something else (a number,
// formula, logical value, date, "'" text, or "." in a column with a formula) gets the leading
// "'" that keeps it text.
std::string ImportFieldValue(const TAreaField& field, bool columnHasFormula);

// A number as it leaves in a field: the typed input in its plain form when that is the value,
// else the shortest text that reads back as the value, in plain digits where the exponent
// allows (so neither 1.5E-6 nor a long code loses digits).
std::string NumberFieldText(std::string_view input, long double value);
