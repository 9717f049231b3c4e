#pragma once
// The trees' reads of a document's tables, made as an open reads each table file ahead of the
// load (vela::TTablePrefetch::SetAfterRead), on whichever thread reads it: each tree's rebuild
// at the load then takes its read instead of reading the table again.
#include "data/DBTreeView.h"
#include "document/Document.h"
#include "foundation/WorkFolderNames.h"
#include "platform/TableChanges.h"

#include <array>
#include <filesystem>
#include <mutex>
#include <optional>

class TTreeReadsAhead {
 public:
  // folder: the work folder whose tables and definition files are read.
  explicit TTreeReadsAhead(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // For SetAfterRead: when path is an area's table, its tree's read with the caption field that
  // the area's definition file names.
  void ReadFrom(const std::filesystem::path& path, const vela::TTable& table);
  // The area's read, once, when it was made on the table file that table is open on and nothing
  // has been written to the file since; false otherwise.
  bool Take(int area, const vela::TTable& table, TCustomDBTreeView::TTreeRead& out);

 private:
  const std::filesystem::path folder_;
  std::mutex mutex_;
  struct TMade {
    TCustomDBTreeView::TTreeRead Read;
    vela::TChangeMark Mark;  // where the file stood
  };
  std::array<std::optional<TMade>, kAreaCount> reads_;
};
