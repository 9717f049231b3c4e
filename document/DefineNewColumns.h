#pragma once
// Number columns that a database definition adds. A new column has no look of its own: every
// level would show its values and totals in the default style (651786.1). It takes, level by
// level, the number format that the area's other number columns show there, so that a summed
// column reads as the amounts beside it.
#include "document/Document.h"
#include "foundation/OwningLists.h"
#include "foundation/SheetCtrl.h"

#include <string>
#include <vector>

// The data fields of the number and summed-number columns that `after` defines and that no
// column of `before` becomes; fieldMap maps old data fields to new ones (moved, or cleared with
// DesIndex -1), as the definition dialog records it.
std::vector<int> AddedNumberFields(const TDBDefineList& before, const TDBDefineList& after, const TStrokeList& fieldMap);

// Gives each field, in every level of the area, the number format of the first other number
// column of that level that shows one (summed numbers first for a summed column); the field's
// cells that kept the column's style take the new one. The area's definitions are the new ones.
// False, with nothing changed, when the table could not be written.
[[nodiscard]] bool FormatAddedNumberColumns(TDocument& doc, int area, const std::vector<int>& fields,
                                            std::string* why = nullptr);
