#pragma once
// The settings component that every sheet of one document shares: the cell-format pool with its
// table ATTRIB.DB, the font and number-format lists (FONT.VQV, FORMAT.VQV), the named rates
// (PERCENT.VQV) and the drag and pointing state of the document's grids.
#include "foundation/AttribList.h"
#include "foundation/OwningLists.h"
#include "foundation/WorkFolderNames.h"
#include "platform/BinStream.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vela {
class TTable;
}
class TExtGrid;

using vela::TStream;

struct TPercentItem {
  std::int32_t Id = -1;  // -1: not numbered yet
  std::string Name;      // Shift-JIS
  double Value = 0;
};

// Named rates in list order, without holes.
class TPercentList : public TOwningList<TPercentItem> {
 public:
  // An id below 0 takes NextId + 1, and NextId grows by one.
  void AddRate(int id, std::string name, double value);
  // The highest id handed out or read; Clear keeps it.
  std::int32_t NextId() const { return nextId_; }
  void SetNextId(std::int32_t id) { nextId_ = id; }

 private:
  std::int32_t nextId_ = 0;
};

struct TBackground {
  TColor Color = 0xFFFFFF;
  TColor StyleColor = 0xC0C0C0;
  std::uint8_t Style = 0;
  bool operator==(const TBackground&) const = default;
};

class TGridCtrl {
 public:
  // Loads the defaults: style 0, the default font and the 34 default number formats.
  TGridCtrl();
  TGridCtrl(const TGridCtrl&) = delete;
  TGridCtrl& operator=(const TGridCtrl&) = delete;

  // --- the document's format table; its folder also holds the side files ---
  vela::TTable* AttribTable() const { return attribTable_; }
  void SetAttribTable(vela::TTable* table) { attribTable_ = table; }
  // The document folder, empty without a table or folder (the lists then live in memory only).
  std::filesystem::path Folder() const;

  // Pool, fonts, formats. False when an existing font or format file could not be read (the list
  // then holds its defaults and the file is left alone) or a write-back failed.
  [[nodiscard]] bool LoadAll(bool writeBack);

  // --- shared grid state of the document ---
  std::uint8_t SharedState() const { return sharedState_; }  // 0 idle, 1 pointing, 2 record drag
  void SetSharedState(std::uint8_t mode) { sharedState_ = mode; }
  bool DragListReady() const { return dragListReady_; }
  void SetDragListReady(bool ready) { dragListReady_ = ready; }
  TExtGrid* DragSource() const { return dragSource_; }
  void SetDragSource(TExtGrid* grid) { dragSource_ = grid; }
  TExtGrid* DropTarget() const { return dropTarget_; }  // a level sheet
  void SetDropTarget(TExtGrid* sheet) { dropTarget_ = sheet; }
  // Set while the whole document is recalculated.
  bool Recalculating() const { return recalculating_; }
  void SetRecalculating(bool on) { recalculating_ = on; }

  // --- cell-format pool ---
  TAttribList& Pool() { return pool_; }
  const TAttribList& Pool() const { return pool_; }
  // Reading never fails outward: rows that cannot be read keep their slots reserved, so that no
  // new format overwrites them; an empty pool gets the default style at 0.
  void LoadAttribTable(bool writeBack);
  // Writes slot `index` (-1: every slot) to the table; false at a table error (OnWriteError).
  [[nodiscard]] bool SaveAttribTable(int index);

  TAttribRecord GetAttrib(int index) const;  // the default style for an index naming no format
  TColor GetTextColor(int index) const { return GetAttrib(index).TextColor; }
  TBackground GetBackground(int index) const;
  int GetFontSize(int index) const { return GetAttrib(index).FontSize; }
  int GetFontStyle(int index) const { return GetAttrib(index).FontStyle; }
  int GetJustify(int index) const { return GetAttrib(index).Justify; }
  int GetFormatIndex(int index) const { return GetAttrib(index).FormatIndex; }
  int GetIndent(int index) const { return GetAttrib(index).Indent; }
  int GetBitInfo(int index) const { return GetAttrib(index).BitInfo; }
  TLineRecord GetLines(int index) const { return LinesOf(GetAttrib(index)); }

  // Each finds or adds the changed format, stores it in the table when new and gives true when
  // the index changed to another format.
  bool ChangeAttrib(int& index, const TAttribRecord& rec, const TAttribMask& mask);
  bool SetFormatIndex(int& index, int formatIndex);
  bool SetLines(int& index, const TLineRecord& lines);
  int AddAttrib(const TAttribRecord& rec);
  // The slot those give a format already in the pool, without adding it: -1 when it is new.
  int IndexOfAttrib(const TAttribRecord& rec) const { return pool_.IndexOf(rec); }
  // Carries into a the fields in which b differs from base; mode 1 keeps a's lines.
  int MergeAttrib(int a, int b, int base, int mode);

  // --- fonts and number formats ---
  const std::vector<std::string>& FontList() const { return fonts_.Names; }
  const std::vector<std::string>& FormatList() const { return formats_.Names; }
  [[nodiscard]] bool LoadFontList(bool writeBack) { return LoadNames(fonts_, writeBack); }
  [[nodiscard]] bool LoadFormatList(bool writeBack) { return LoadNames(formats_, writeBack); }
  // index < 0 rewrites the file; the entry just appended at `index` is added at the file's end.
  // True also when there is no file (memory only); false when the write failed or the file
  // could not be read when the list was loaded (it is then left as it is).
  [[nodiscard]] bool SaveFontList(int index, const std::string& name) { return SaveNames(fonts_, index, name); }
  [[nodiscard]] bool SaveFormatList(int index, const std::string& text) { return SaveNames(formats_, index, text); }
  // Position ignoring case; with add a missing name is appended and saved (0 when the list is
  // full, or when its file exists but could not be read); without add -1 when absent.
  int FontIndexOf(const std::string& name, bool add) { return NameIndexOf(fonts_, name, add); }
  int FormatIndexOf(const std::string& text, bool add) { return NameIndexOf(formats_, text, add); }
  // By pool index; the default name when the format's entry is beyond the list.
  std::string GetFontName(int poolIndex) const;
  const std::string& GetFormatText(int poolIndex) const;

  // --- rates ---
  TPercentList& Rates() { return rates_; }
  const TPercentList& Rates() const { return rates_; }
  // A damaged stream empties the list (false). Writing numbers the new rates; false at a write
  // error.
  [[nodiscard]] bool ReadRates(TStream& stream);
  [[nodiscard]] bool WriteRates(TStream& stream);
  // A missing file leaves the list as it is (false).
  [[nodiscard]] bool LoadRates();
  // True also when there is no file (memory only); false when the write failed.
  [[nodiscard]] bool SaveRates(std::string* errorText = nullptr);
  int FindRateId(const std::string& name) const;  // exact, id >= 0; -1 none
  double GetRateValue(int id) const;
  std::string GetRateName(int id) const;

  // Raised when a table or side-file write inside an operation without a result of its own
  // failed (a new format, font or number format stays in memory only).
  std::function<void(TGridCtrl& sender, const std::string& message)> OnWriteError;

 private:
  struct TNameList {
    const char* FileName;
    std::vector<std::string> Names;
    bool FileStale = false;  // the file missed an entry: rewrite it whole next time
    // The file exists but could not be read: it is never written over, and no entry is added
    // (a new one would take a position that the file may give to another name).
    bool Unreadable = false;
  };

  std::filesystem::path SideFilePath(const char* fileName) const;
  [[nodiscard]] bool LoadNames(TNameList& list, bool writeBack);
  [[nodiscard]] bool SaveNames(TNameList& list, int index, const std::string& name);
  int NameIndexOf(TNameList& list, const std::string& name, bool add);
  void SetDefaultNames(TNameList& list) const;
  void ReportWriteError(const std::string& message);

  bool TableUsable() const;
  // Finds or adds; a new format goes to the table at once and never over a row of the table
  // that the pool does not know.
  int FindOrStore(const TAttribRecord& rec);
  enum class TStoreResult { Stored, SlotTaken, Failed };
  [[nodiscard]] TStoreResult StoreNew(int index);
  void WriteRow(const TAttribRecord& rec);

  vela::TTable* attribTable_ = nullptr;
  std::uint8_t sharedState_ = 0;
  bool dragListReady_ = false;
  TExtGrid* dragSource_ = nullptr;
  TExtGrid* dropTarget_ = nullptr;
  bool recalculating_ = false;
  TAttribList pool_;
  bool tableReadWhole_ = true;  // the last load walked the whole table
  TNameList fonts_{kFontListFile, {}};
  TNameList formats_{kFormatListFile, {}};
  TPercentList rates_;
};

// "ＭＳ Ｐゴシック" and "標準" in Shift-JIS.
const std::string& DefaultFontName();
const std::string& DefaultFormatName();
