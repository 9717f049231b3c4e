#pragma once
// Whether a record changed since a point in the changes of its table file, for a reader that
// keeps what it read of records and reads again only what may have changed.
#include "platform/Table.h"

#include <cstdint>

namespace vela {

struct TChangeMark {
  std::uint64_t File = 0, Version = 0, Named = 0;
};

// The table must be open.
TChangeMark ChangeMark(const TTable& table);
// Whether the record may have been written or deleted through any cursor on the file since the
// mark; also true when that cannot be told (another file, a change not of one record).
bool ChangedSince(const TTable& table, const TBookmark& record, const TChangeMark& mark);
// Whether anything may have been written to the table's file since the mark.
bool FileChangedSince(const TTable& table, const TChangeMark& mark);

}  // namespace vela
