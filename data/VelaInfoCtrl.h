#pragma once
// The document information file "VELAINFO.VLZ" of a work folder (versions, flags, tree titles,
// default layouts per level) and the catalogue of the folder's layout files (".VQM" document
// sheets, ".VQT" reference sheets), so that levels and dialogs can name a layout by its id.
#include "foundation/RecordStream.h"
#include "foundation/WorkFolderNames.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Record tags of the information file.
enum : std::uint16_t {
  vtSystem = 736,
  vtMitTitle = 737,
  vtTanTitle = 738,
  vtFormat = 739,
  vtDataFlags = 740,
  vtRelease = 741,
  vtMitLevelLayout = 746,
  vtTanLevelLayout = 747,
};

// The format version this component writes, whatever it read.
constexpr std::int32_t kVelaInfoMajor = 2;
constexpr std::int16_t kVelaInfoMinor = 0;
constexpr std::uint16_t kVelaInfoRelease = 1;
// Titles of this many bytes or more are dropped when read.
constexpr std::size_t kVelaInfoTitleLimit = 1023;
// Flags word bit: recalculate the document when it is opened.
constexpr std::uint16_t kVelaInfoRecalcOnOpen = 0x0001;

// Layout kinds of the catalogue.
enum : std::uint8_t {
  lkMitLayout = 0,  // ".VQM"
  lkTanLayout = 1,  // ".VQT"
};

struct TLayoutInfoItem {
  std::int32_t LayoutId = -1;
  std::int32_t Revision = 0;
  std::string FileName;  // inside the folder, with extension
  std::uint8_t Kind = lkMitLayout;
};

class TLayoutInfoList {
 public:
  void AddItem(std::int32_t id, std::int32_t revision, std::uint8_t kind, const std::string& fileName);
  // Null outside the range.
  const TLayoutInfoItem* GetItem(int index) const;
  int Count() const { return static_cast<int>(items_.size()); }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TLayoutInfoItem>> items_;
};

// The three areas whose data-present flags the file holds.
enum : int {
  viMitArea = 0,
  viTanArea = 1,
  viSynArea = 2,
};

class TVelaInfoCtrl {
 public:
  TVelaInfoCtrl();

  // What this component writes as system version and program number.
  std::int32_t VelaSysVers() const { return velaSysVers_; }
  void SetVelaSysVers(std::int32_t v) { velaSysVers_ = v; }
  std::int16_t VelaSysProg() const { return velaSysProg_; }
  void SetVelaSysProg(std::int16_t v) { velaSysProg_ = v; }

  // Values of the file last read or written.
  std::uint32_t SysVersion() const { return sysVersion_; }
  void SetSysVersion(std::uint32_t v) { sysVersion_ = v; }
  std::int16_t ProgNumber() const { return progNumber_; }
  void SetProgNumber(std::int16_t v) { progNumber_ = v; }
  std::int32_t MajorVersion() const { return major_; }
  void SetMajorVersion(std::int32_t v) { major_ = v; }
  std::int16_t MinorVersion() const { return minor_; }
  void SetMinorVersion(std::int16_t v) { minor_ = v; }
  std::int16_t Release() const { return static_cast<std::int16_t>(release_); }
  void SetRelease(std::int16_t v) { release_ = static_cast<std::uint16_t>(v); }
  std::uint16_t Flags() const { return flags_; }
  void SetFlags(std::uint16_t v) { flags_ = v; }

  // Data-present flag of an area (viMitArea..viSynArea); 0 for any other area.
  std::uint8_t DataFlag(int area) const;
  void SetDataFlag(int area, std::uint8_t v);

  // Tree titles, Shift-JIS.
  const std::string& MitTitle() const { return mitTitle_; }
  void SetMitTitle(const std::string& v) { mitTitle_ = v; }
  const std::string& TanTitle() const { return tanTitle_; }
  void SetTanTitle(const std::string& v) { tanTitle_ = v; }

  // Default layout id of a level 1..10 (-1 none, and for any other level); setting a level
  // outside 1..10 does nothing.
  std::int32_t GetMitLevelLayout(int level) const;
  std::int32_t GetTanLevelLayout(int level) const;
  void SetMitLevelLayout(int level, std::int32_t id);
  void SetTanLevelLayout(int level, std::int32_t id);

  // False when the file does not exist, cannot be opened, or ends before its closing record
  // (what was read before the damage stays). Never throws; errorText gets the reason.
  [[nodiscard]] bool LoadFromFile(const std::filesystem::path& path, std::string* errorText = nullptr);
  // The reader. The catalogue must have been scanned: level records naming a layout that is
  // not catalogued are dropped. False when the stream ends or fails before tag 10.
  [[nodiscard]] bool ReadFromStream(TStream& stream);
  // Writes the file through the atomic replace; on failure the old file stays, the component's
  // file values are unchanged and false is returned with errorText set.
  [[nodiscard]] bool SaveToFile(const std::filesystem::path& path, std::string* errorText = nullptr);
  // The writer; afterwards the file values are what was written (format 2.0.1).
  void WriteToStream(TStream& stream);

  // Rebuilds the catalogue from the ".VQM" files, then the ".VQT" files of the folder (each kind
  // in name order, extensions matched ignoring case). Files that cannot be read or are cut
  // short are left out and returned by name; the scan goes on.
  std::vector<std::string> ScanLayoutFiles(const std::filesystem::path& folder);

  const TLayoutInfoList& Layouts() const { return layouts_; }
  TLayoutInfoList& Layouts() { return layouts_; }

  // False for any negative id.
  bool LayoutExists(std::int32_t id) const;
  // Revision and file name of the first entry with the id; 0 and "" (and false) when none.
  bool FindLayout(std::int32_t id, std::int32_t& revision, std::string& fileName) const;
  // Of the first entry whose file name equals the given one ignoring case; -1 / 0 when none.
  std::int32_t LayoutIdOfFile(const std::string& fileName) const;
  std::int32_t LayoutRevisionOfFile(const std::string& fileName) const;
  // -1 when the catalogue is empty.
  std::int32_t MaxLayoutId() const;

 private:
  void ResetFileValues();
  const TLayoutInfoItem* FindFile(const std::string& fileName) const;

  std::int32_t velaSysVers_ = 0;
  std::int16_t velaSysProg_ = 0;
  std::uint32_t sysVersion_ = 0;
  std::int16_t progNumber_ = 0;
  std::int32_t major_ = 0;
  std::int16_t minor_ = 0;
  std::uint16_t release_ = 0;
  std::uint16_t flags_ = 0;
  std::array<std::uint8_t, kAreaCount> dataFlags_{};
  std::string mitTitle_;
  std::string tanTitle_;
  std::array<std::int32_t, kLevelCount> mitLevels_{};
  std::array<std::int32_t, kLevelCount> tanLevels_{};
  TLayoutInfoList layouts_;
};
