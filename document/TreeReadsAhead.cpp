// The trees' table reads made while an open reads each table ahead.
#include "document/TreeReadsAhead.h"

#include "foundation/SheetCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Files.h"
#include "platform/Sjis.h"

void TTreeReadsAhead::ReadFrom(const std::filesystem::path& path, const vela::TTable& table) {
  for (int area = 0; area < kAreaCount; ++area) {
    if (!vela::SjisSameText(path.filename().string(), kAreaFiles[area].Table)) continue;
    // The field as the load takes it from the same file; none while that is missing or not
    // whole yet (the rebuild then reads the table itself).
    TSheetCtrl defines;
    if (!defines.LoadDefineFile(vela::NativePath(folder_, kAreaFiles[area].Define))) return;
    const std::string named = defines.GetTreeFieldName();
    const std::string field = named.empty() ? std::string(kDefaultTreeTextField) : named;
    TMade made{{}, vela::ChangeMark(table)};
    TCustomDBTreeView::ReadTree(table, field, made.Read);
    std::lock_guard lock(mutex_);
    reads_[static_cast<std::size_t>(area)] = std::move(made);
    return;
  }
}

bool TTreeReadsAhead::Take(int area, const vela::TTable& table, TCustomDBTreeView::TTreeRead& out) {
  std::lock_guard lock(mutex_);
  std::optional<TMade>& made = reads_.at(static_cast<std::size_t>(area));
  if (!made) return false;
  const bool current = table.Active() && !vela::FileChangedSince(table, made->Mark);
  if (current) out = std::move(made->Read);
  made.reset();
  return current;
}
