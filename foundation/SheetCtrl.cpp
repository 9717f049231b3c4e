// An area's column definitions and extents, and their side files.
#include "foundation/SheetCtrl.h"
#include "foundation/WorkFolderNames.h"

#include <memory>

// An existing item is overwritten in place, so pointers that Def gave out for this field stay
// valid and see the new record. A field past the end grows the list with holes, which read as
// undefined fields.
void TDBDefineList::SetRecord(int field, const TDBDefRecord& rec) {
  if (TDBDefineItem* item = GetItem(field)) {
    item->Rec = rec;
  } else {
    PutItem(field, std::make_unique<TDBDefineItem>(TDBDefineItem{rec}));
  }
}

// The pointer refers to the list's own item and must not outlive it. Negative and undefined fields
// give nullptr, which the getters below turn into their defaults.
const TDBDefRecord* TSheetCtrl::Def(int field) const {
  const TDBDefineItem* item = defines_.GetItem(field);
  return item ? &item->Rec : nullptr;
}

// With duplicate titles the lowest field wins; the comparison is exact, including case.
int TSheetCtrl::FindFieldByTitle(const std::string& name) const {
  for (int d = 0; d < defines_.GetCount(); ++d)
    if (const TDBDefRecord* rec = Def(d); rec && rec->Name == name) return d;
  return -1;
}

std::string TSheetCtrl::GetFieldTitle(int field) const {
  const TDBDefRecord* rec = Def(field);
  return rec ? rec->Name : std::string();
}

bool TSheetCtrl::IsFieldDefined(int field) const { return Def(field) != nullptr; }

int TSheetCtrl::GetFieldKind(int field) const {
  const TDBDefRecord* rec = Def(field);
  return rec ? rec->Kind : static_cast<int>(ckText);
}

std::string TSheetCtrl::GetFieldFormula(int field) const {
  const TDBDefRecord* rec = Def(field);
  return rec ? rec->Formula : std::string();
}

bool TSheetCtrl::HasFieldFormula(int field) const {
  const TDBDefRecord* rec = Def(field);
  return rec && !rec->Formula.empty();
}

int TSheetCtrl::GetFieldUpperTotal(int field) const {
  const TDBDefRecord* rec = Def(field);
  return rec ? rec->UpperTotal : -1;
}

int TSheetCtrl::GetFieldLevelRound(int field, int level) const {
  const TDBDefRecord* rec = Def(field);
  if (!rec || level < 1 || level > kLevelCount) return 0;
  // The stored byte is read as signed so that negative codes survive: 245 comes back as -11.
  // Levels count from 1, the array from 0.
  return static_cast<std::int8_t>(rec->LevelRound[static_cast<std::size_t>(level - 1)]);
}

// Sheet columns are fields shifted by kFixedCols. A negative result is passed on unshifted,
// because adding the offset could turn -1 into a real column number.
int TSheetCtrl::GetColUpperTotal(int col) const {
  int upper = GetFieldUpperTotal(col - kFixedCols);
  return upper < 0 ? upper : upper + kFixedCols;
}

// The name is the field number in decimal, so the first column after the fixed ones is "0".
std::string TSheetCtrl::ColFieldName(int col) const {
  if (col < kFixedCols) return {};
  return std::to_string(col - kFixedCols);
}

// With linkOnly, a reference in a mode other than lmLink is reported as -1; without it, the stored
// field is returned whatever the mode.
int TSheetCtrl::GetRefLinkField(int col, bool linkOnly) const {
  const TDBDefRecord* rec = Def(col - kFixedCols);
  if (!rec || (linkOnly && rec->RefMode != lmLink)) return -1;
  return rec->RefField;
}

int TSheetCtrl::GetRefLinkCol(int col, bool linkOnly) const {
  int field = GetRefLinkField(col, linkOnly);
  return field < 0 ? field : field + kFixedCols;
}

int TSheetCtrl::GetExtLinkField(int col, bool linkOnly) const {
  const TDBDefRecord* rec = Def(col - kFixedCols);
  if (!rec || (linkOnly && rec->ExtMode != lmLink)) return -1;
  return rec->ExtField;
}

int TSheetCtrl::GetExtLinkCol(int col, bool linkOnly) const {
  int field = GetExtLinkField(col, linkOnly);
  return field < 0 ? field : field + kFixedCols;
}

// A hole or a column past the end of the list has the default width.
int TSheetCtrl::GetColExtent(int col) const {
  const TExtentsItem* item = widths_.GetItem(col);
  return item ? item->Value : kDefaultColWidth;
}

void TSheetCtrl::SetColExtent(int col, int width) {
  // Compares with the width in effect, so setting the default on a column without an entry stores
  // nothing.
  if (col < 0 || width == GetColExtent(col)) return;
  if (width == kDefaultColWidth) {
    // The default width is kept as a hole rather than a value, so the list holds items only for
    // columns that differ.
    if (col < widths_.GetCount()) widths_.PutItem(col, nullptr);
  } else {
    widths_.SetExtent(col, width);
  }
}
