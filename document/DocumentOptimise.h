#pragma once
// Optimising a document ("最適化"): a fresh work folder is built from a saved one with only the
// live rows and the cell formats something still uses, and archived over the document file.
// The window that shows the progress is the application's (app/FrmCnvtPack.h).
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vela {
class TTable;
}

// The cell-format indexes found in use.
struct TConvertItem {
  std::int32_t Index = 0;
  std::uint8_t Used = 0;
};

class TConvertList {
 public:
  void Clear() { items_.clear(); }
  // Null outside the range.
  const TConvertItem* GetItem(int i) const;
  void Add(TConvertItem item) { items_.push_back(item); }
  std::uint8_t IsUsed(std::int32_t index) const;
  void MarkUsed(std::int32_t index);
  int Count() const { return static_cast<int>(items_.size()); }

 private:
  std::vector<TConvertItem> items_;
};

class TDocumentOptimiser {
 public:
  // The saved document file, its work folder, and the fresh folder built from it.
  TDocumentOptimiser(std::filesystem::path documentFile, std::filesystem::path sourceFolder,
                     std::filesystem::path newFolder);

  // Told the run's position: 10 once the side files are copied, up to 80 once the tables are
  // rebuilt, then 80 + the archive's percent.
  std::function<void(int position)> OnProgress;

  // 1 packed and written over the document file, -1 a failure (the document file then holds
  // what it held before).
  int PackDocument();
  [[nodiscard]] bool RebuildTables();
  // Every accepted file (not folders) directly in `from`, copied into `to`.
  [[nodiscard]] bool CopySideFiles(const std::filesystem::path& from, const std::filesystem::path& to);
  bool ScanLayoutFiles(const std::filesystem::path& folder);
  // A missing file counts as done; false when it cannot be read.
  [[nodiscard]] bool MarkLayoutAttributes(const std::filesystem::path& file);
  // The side files an archive keeps (document/DocumentPack.h), by a file system name.
  static bool IsPackedFileType(const std::string& fileName);

  const TConvertList& Used() const { return used_; }
  // Whether each level table (document, reference, extended) had data rows.
  const std::array<bool, 3>& HadRows() const { return hadRows_; }
  // Why the last run failed (for the log).
  const std::string& FailReason() const { return why_; }

 private:
  [[nodiscard]] bool CopyDataRows(vela::TTable& src, vela::TTable& des, int keepId, bool& hadRows);
  [[nodiscard]] bool CopyUsedAttributes(vela::TTable& src, vela::TTable& des);
  bool Fail(std::string why);
  void SetProgress(int position) {
    if (OnProgress) OnProgress(position);
  }

  std::filesystem::path document_, source_, target_;
  TConvertList used_;
  std::array<bool, 3> hadRows_{};
  std::function<bool(const std::string&)> fileFilter_;
  std::string why_;
};
