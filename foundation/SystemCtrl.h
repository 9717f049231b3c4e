#pragma once
// The program-wide settings: the system environment (MASTER\SYSENV.VQV) and the name masters
// NAME00.TXT .. NAME09.TXT, the pick lists of names that name-list columns offer.
#include "platform/BinStream.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using vela::TStream;

class TSystemCtrl {
 public:
  TSystemCtrl() = default;
  TSystemCtrl(const TSystemCtrl&) = delete;
  TSystemCtrl& operator=(const TSystemCtrl&) = delete;

  // The program's root folder; the name masters are in its MASTER folder.
  const std::filesystem::path& RootFolder() const { return rootFolder_; }
  void SetRootFolder(std::filesystem::path folder) { rootFolder_ = std::move(folder); }

  // --- system environment ---
  std::uint8_t UseDataFolder() const { return useDataFolder_; }
  void SetUseDataFolder(std::uint8_t v) { useDataFolder_ = v; }
  const std::string& DataFolder() const { return dataFolder_; }  // Shift-JIS
  void SetDataFolder(std::string v) { dataFolder_ = std::move(v); }
  std::uint8_t ColWidthChange() const { return colWidthChange_; }
  void SetColWidthChange(std::uint8_t v) { colWidthChange_ = v; }
  std::uint8_t RowHeightChange() const { return rowHeightChange_; }
  void SetRowHeightChange(std::uint8_t v) { rowHeightChange_ = v; }
  std::uint8_t CellCycle() const { return cellCycle_; }
  void SetCellCycle(std::uint8_t v) { cellCycle_ = v; }
  std::uint8_t LayoutLines() const { return layoutLines_; }
  void SetLayoutLines(std::uint8_t v) { layoutLines_ = v; }
  std::uint8_t Reserved() const { return reserved_; }
  void SetReserved(std::uint8_t v) { reserved_ = v; }
  std::uint8_t InchInput() const { return inchInput_; }
  void SetInchInput(std::uint8_t v) { inchInput_ = v; }
  std::uint8_t TreeTextList() const { return treeTextList_; }
  void SetTreeTextList(std::uint8_t v) { treeTextList_ = v; }

  // False when the file does not exist or is damaged (what was read before the damage stays).
  [[nodiscard]] bool LoadEnvFile(const std::filesystem::path& path);
  // False when the write failed; the old file then stays.
  [[nodiscard]] bool SaveEnvFile(const std::filesystem::path& path, std::string* errorText = nullptr);
  [[nodiscard]] bool ReadEnv(TStream& stream);
  [[nodiscard]] bool WriteEnv(TStream& stream);

  // --- name masters, by column kind (0 tree display, 2 and 12..19 name lists) ---
  // The file name of a kind, empty for a kind without name master.
  static std::string NameMasterFile(int kind);
  // Fills the cache from the kind's file unless that kind is cached already, then copies the
  // cache into box (when given; emptied first).
  void LoadNameMaster(int kind, std::vector<std::string>* box = nullptr);
  // Writes the names (an empty list gives an empty file); the cache is not changed. False when
  // there is no root folder, the kind has no file or the write failed.
  [[nodiscard]] bool SaveNameMaster(int kind, const std::vector<std::string>& names, std::string* errorText = nullptr);
  void ResetNameMaster();
  int CachedKind() const { return cachedKind_; }  // 255 none
  const std::vector<std::string>& NameCache() const { return nameCache_; }

 private:
  void ResetEnv();
  std::filesystem::path NameMasterPath(int kind) const;

  std::filesystem::path rootFolder_;
  std::uint8_t useDataFolder_ = 0;
  std::string dataFolder_;
  std::uint8_t colWidthChange_ = 1;
  std::uint8_t rowHeightChange_ = 1;
  std::uint8_t cellCycle_ = 1;
  std::uint8_t layoutLines_ = 1;
  std::uint8_t reserved_ = 1;
  std::uint8_t inchInput_ = 0;
  std::uint8_t treeTextList_ = 0;
  int cachedKind_ = 255;
  std::vector<std::string> nameCache_;
};
