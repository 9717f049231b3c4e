#pragma once
// The area text: the comma- or tab-separated lines in which the rows of an area (or of one
// level with or without its lower levels) leave the document and come back into it. A line
// is seven fixed fields (Level, Attr, Link, Shift, Mode, Ext1, Ext2) and one field per
// defined column; an optional first line names the fields.
//
//   AreaTextDecode.cpp  decoding a file into Shift-JIS lines (the fields themselves:
//                       foundation/DelimitedFields.h, sheet/SheetTextFields.h)
//   AreaTextExport.cpp  the writer: header, data lines, tree and level order, the temp file
//   AreaTextImport.cpp  the scan, line parsing and the import run with its log
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/LevelTables.h"
#include "foundation/DelimitedFields.h"
#include "foundation/WorkFolderNames.h"
#include "sheet/RowTypes.h"
#include "sheet/SheetTextFields.h"

namespace vela {
class TTable;
class TTableAppender;
class TTableTransaction;
class TField;
}  // namespace vela
class TSheetCtrl;
class TGridCtrl;
class TSpreadSheet;

constexpr int kAreaFixedFields = 7;
constexpr int kAreaMaxLine = 1000;
constexpr int kAreaDataFields = 60;
// The mapping entry of the field that carries the level (other text only).
constexpr int kImportLevelField = 999;

// ---------------------------------------------------------------------------------------------
// Fields: foundation/DelimitedFields.h, sheet/SheetTextFields.h

// ---------------------------------------------------------------------------------------------
// A file as Shift-JIS lines (AreaTextFields.cpp)

struct TAreaTextLine {
  std::string Text;  // Shift-JIS; what the file held when it is not convertible
  int Number = 0;    // 1-based line number in the file
  // Bytes that are not code page 932, UTF-8 text that code page 932 cannot hold, or a control
  // character that a field would carry into a cell.
  bool Unconvertible = false;
};

struct TAreaTextSource {
  std::vector<TAreaTextLine> Lines;  // every line, empty ones too
  bool Utf8 = false;                 // the file was UTF-8 (with or without a byte-order mark)
  int UnconvertibleLines = 0;
};

// Lines end in LF or CR LF. A file that starts with the UTF-8 byte-order mark, or that is
// valid UTF-8 holding at least one multi-byte character, is taken as UTF-8 and converted.
TAreaTextSource DecodeAreaText(std::string_view bytes);
[[nodiscard]] std::optional<TAreaTextSource> ReadAreaTextFile(const std::filesystem::path& path);

// ---------------------------------------------------------------------------------------------
// Import (AreaTextImport.cpp)

// The settings of one import run, as the command, the scan and the dialog fill them.
struct TImportOptions {
  std::int32_t Format = -1;        // 0 area text, 999 other text, -1 none chosen
  std::int32_t Mode = 0;           // Mode of the first data line (area text)
  std::int32_t TabSeparated = -1;  // 1 tab, 0 comma, -1 no separator found
  std::int32_t Quote = '"';        // 0 none
  std::int32_t SkipFields = 0;     // 7 for area text, 0 for other text
  std::int32_t HeaderLines = 0;
  std::int32_t Target = 0;  // 0 title sheet, 1..3 an area, 4 the level sheet shown
  std::int32_t Area = 0;    // area of target 4
  std::int32_t ParentID = -1;
  std::int32_t Level = 1;
  std::int32_t LastRow = 0;  // last used grid row of the receiving sheet
  std::int32_t LineEstimate = 0;

  char Separator() const { return TabSeparated == 1 ? '\t' : ','; }
  char QuoteChar() const { return static_cast<char>(Quote); }
  bool AreaText() const { return Format == 0; }
};
constexpr int kImportFormatArea = 0;
constexpr int kImportFormatOther = 999;

// 1 data line, 0 not a data line (a header or other), -1 refuse, -9 level-order text.
// headerPart, when given, gets the header's item-name part.
int ClassifyImportLine(std::string_view line, TImportOptions& options, std::string* headerPart);
// 1 importable, -1 not importable, -9 level-order text. Sets Mode, TabSeparated, Quote,
// SkipFields and HeaderLines (Format must be set).
int ScanImportFile(const TAreaTextSource& source, TImportOptions& options, std::string* headerPart);

// The mapping row's texts for the header's item names: "[" name "]" for each name that is a
// column of the area (empty for the others and for a name an earlier column already took).
std::vector<std::string> MapImportHeader(std::string_view headerPart, char sep, char quote,
                                         const TSheetCtrl& defs);
// The mapping list from the mapping row: "<...>" the level field, "[name]" a column; a column
// taken by an earlier field and texts of two characters or less leave the field unmapped.
std::vector<int> BuildImportMapping(const std::vector<std::string>& mappingRow, const TSheetCtrl& defs);

// Entry i: the data field 0..59 that the i-th field after the skipped ones goes into,
// kImportLevelField for the level, anything else unmapped.
using TImportMapping = std::vector<int>;

enum TImportParse : int { ipGood = 0, ipSkip = 1, ipStop = -1, ipAttrReset = 2, ipRateReset = 3 };

// One line as ParseImportLine reads it.
struct TParsedImportLine {
  int Level = 1;  // relative level, 1 the import's top level
  int Type = rtNormal;
  int Flags = 0;
  double Percent = 0;
  int Shift = 0;
  std::size_t CellPos = 0;  // where the cell fields start
  std::uint64_t FormulaPlaces = 0;  // area text: the cell fields written from their column formula
};

// Texts of the log (Shift-JIS).
namespace importlog {
const std::string& BadLevel();        // "<階層レベルが正しくありません>"
const std::string& AttrReset();       // "<行属性が正しくありません：通常行に戻します>"
const std::string& RateReset();       // "<集計行の掛率が正しくありません：通常行に戻します>"
const std::string& TooManyLevels();   // "<階層の最大値を越えました>"
const std::string& TooManyRows();     // "<シートの最大行を越えました>"
const std::string& FieldTooLong();    // "<項目の長さが制限を越えています>"
const std::string& OpenQuote();       // "<引用符が閉じていません>"
const std::string& FieldCount();      // "<項目数が正しくありません>"
const std::string& BadCharacters();   // "<文字コードが正しくありません>"
const std::string& AbortData();       // "<<<データエラーによりインポートを中断しました>>>"
const std::string& AbortFile();       // "<<<データファイル異常によりインポートを中断しました>>>"
}  // namespace importlog

// Messages of the import command (Shift-JIS).
namespace importmsg {
const std::string& NothingImported();  // "インポートできるデータがありませんでした。"
const std::string& NotImportable();    // "指定されたファイルはインポートできません。"
const std::string& LevelOrder();       // "階層順出力されたデータはインポートはできません。"
const std::string& PartlyFailed();     // "一部のデータがインポートできませんでした。"
const std::string& AskShowLog();       // the question that offers the log
const std::string& NotWritten();       // the table refused the rows: nothing was added
const std::string& DataDamaged();      // "データファイルに異常があります。": no record ID is left
}  // namespace importmsg

struct TImportRunResult {
  bool Ok = true;           // no line logged
  bool LogWritten = false;  // the log file was written
  int RowsImported = 0;     // data rows, owner rows inserted for skipped levels not counted
  int OwnerRowsInserted = 0;
  int LinesLogged = 0;
  bool Stopped = false;
  bool TableFailed = false;  // a write the table refused stopped the run
  // Set when the run imported nothing from a file without data lines, or when the table
  // refused the import as a whole (NotWritten); the command shows it in place of success.
  std::string Message;
  std::string Log;  // what ShowImportLog shows, CR LF lines
};

// The import of area text or other text as new rows of one area's level table, in one table
// transaction. Rows before a stop stay; rejected lines insert nothing.
class TAreaTextImport {
 public:
  TAreaTextImport(vela::TTable& table, const TSheetCtrl& defs, const TImportOptions& options,
                  TImportMapping mapping);
  ~TAreaTextImport();
  TAreaTextImport(const TAreaTextImport&) = delete;
  TAreaTextImport& operator=(const TAreaTextImport&) = delete;

  // The next free record ID (-1: none); without it the table's highest ID + 1.
  std::function<int()> OnGetNewID;
  // One step per line read (the caller moves its progress bar).
  std::function<void()> OnStep;

  [[nodiscard]] TImportRunResult Run(const TAreaTextSource& source);

  // Parses one line; the run state gives the first level read. Result TImportParse.
  int ParseImportLine(std::string_view line, TParsedImportLine& out);
  // Inserts the owner row of relative level j (ATTR 4). False when refused or on a table
  // failure (the pending insert cancelled).
  [[nodiscard]] bool InsertImportLevelRow(int level);

 private:
  struct TFields;
  void ResetState();
  void Split(std::string_view line);
  int ParseSplit(TParsedImportLine& out);
  const TAreaField& SplitField(std::size_t index) const;
  int ReadLevel(const std::string& text, int& level);
  const std::string* CheckFields() const;
  enum class TLineEnd { GoOn, Stop, StopUnread };
  [[nodiscard]] TLineEnd ImportLine(const TAreaTextLine& line, TImportRunResult& result);
  struct TRunMark;
  [[nodiscard]] bool ImportLines(const TAreaTextSource& source, std::size_t& next, bool& header,
                                 TImportRunResult& result, int& steps);
  void FlushQueued();
  TRunMark MarkRun(TImportRunResult& result, bool header) const;
  void RestoreRun(const TRunMark& mark, TImportRunResult& result, bool& header);
  const std::string* StopReason(const TParsedImportLine& parsed) const;
  void StageRow(const TParsedImportLine& parsed);
  [[nodiscard]] bool WriteStagedRow(TImportRunResult& result);
  void MarkOwner(int id, int attr);
  void AppendRow(int id, int parent, int line, int attr, int count, double percent);
  void Log(const std::string& reason, std::string_view line, TImportRunResult& result);
  void LogAlone(const std::string& text, TImportRunResult& result);
  int NextId();
  // Whether count more rows can take IDs from nextId_ on.
  bool IdsLeft(int count) const;
  // Past the largest ID nextId_ becomes -1.
  void AdvanceId();

  vela::TTable& table_;
  const TSheetCtrl& defs_;
  TImportOptions options_;
  TImportMapping mapping_;
  std::unique_ptr<TFields> fields_;
  std::unique_ptr<vela::TTableAppender> append_;
  std::int64_t lastRecord_ = 0;  // the record appended last
  // Rows are queued and a batch of lines written in one statement; a batch the table refuses
  // goes again row by row, as the lines come. A batch that marks an owner writes in a
  // savepoint of its own.
  bool batched_ = false;
  std::unique_ptr<vela::TTableTransaction> batch_;
  char sep_;
  char quote_;
  int levelField_ = -1;  // other text: the level field's place among the fields after the skipped ones
  std::vector<TAreaField> split_;  // the fields of the current line
  std::array<bool, kAreaDataFields> hasFormula_{};
  std::array<bool, kAreaDataFields> formulaField_{};  // a column formula that no field fills
  // Run state per relative level 0..10: the owner of the level's new rows and its last LINE.
  int owner_[kLevelCount + 1];
  int lastLine_[kLevelCount + 1];
  int firstLevel_ = -1;
  int previousLevel_ = 1;
  int lastRowId_ = -1;  // the row inserted last, and its ATTR
  int lastRowAttr_ = 0;
  int nextId_ = -1;
  // The row read last waits until the next line tells whether lower lines go below it, so
  // that it is written once, as the owner it becomes.
  struct TStagedRow {
    bool Waiting = false;
    int Id = 0, Parent = 0, Line = 0, Attr = 0, Count = 0;
    double Percent = 0;
    std::vector<int> Filled;  // the data fields with a blob, in the order they were filled
    std::array<std::string, kAreaDataFields> Blobs;
  };
  TStagedRow staged_;
};

// Makes LOG under root, imports the file and writes the log LOG\IMPORT.TXT afresh (a log that
// cannot be written is skipped: LogWritten false).
[[nodiscard]] TImportRunResult ImportTextFile(const std::filesystem::path& root, const TAreaTextSource& source,
                                vela::TTable& table, const TSheetCtrl& defs, const TImportOptions& options,
                                const TImportMapping& mapping, std::function<int()> getNewId = {},
                                std::function<void()> step = {});
std::filesystem::path ImportLogPath(const std::filesystem::path& root);
// Target 0: the title sheet's own text import of the file, with the log LOG\IMPORT.TXT.
[[nodiscard]] TImportRunResult ImportTitleText(const std::filesystem::path& root, const std::filesystem::path& file,
                                 TSpreadSheet& title, const TImportOptions& options);

// ---------------------------------------------------------------------------------------------
// Export (AreaTextExport.cpp)

struct TExportOptions {
  std::int32_t TabSeparated = 0;
  std::uint8_t WriteHeader = 0;      // "項目名の出力"
  std::uint8_t MatchingOnly = 0;     // "列属性に一致したデータのみの出力"
  std::uint8_t DefaultPeriod = 0;    // "デフォルト計算式（ピリオド）の出力"
  std::uint8_t SkipNonAdded = 0;     // "未加算行を出力しない"
  std::uint8_t SkipHiddenRows = 0;   // "非表示行を出力しない"
  std::uint8_t SkipHiddenCells = 0;  // "非表示セルを出力しない"
  std::int32_t Target = 0;  // 0 title sheet, 1..3 an area, 4 the shown level, 5 with the levels below
  std::int32_t Area = 0;    // area of targets 4 and 5
  std::uint8_t LevelOrder = 1;
  std::int32_t ParentID = -1;

  char Separator() const { return TabSeparated != 0 ? '\t' : ','; }
  // The area the lines come from: Target - 1 for 1..3, Area for 4 and 5.
  int ExportArea() const { return Target >= 1 && Target <= 3 ? Target - 1 : Area; }
};

// One live row of an area in tree order (pre-order: each row followed by the rows it owns).
struct TTreeOrderItem {
  int Id = 0;
  int Parent = 0;
  int Line = 0;
  int Level = 1;                // 1 for the rows of the top level
  int PreviousSiblingLine = 0;  // LINE of the owner's previous row, 0 for its first
};
// The tree order of an area, as the level tree numbers its record list. The tree may hand its
// own list; this one is read from the table: every live record with LINE 1..1000 (records that
// no level shows are left out with what they own).
std::vector<TTreeOrderItem> BuildTreeOrder(vela::TTable& table);

class TAreaTextExport {
 public:
  // grid: the document's format pool, for the hidden-cell bit (may be null).
  TAreaTextExport(vela::TTable& table, const TSheetCtrl& defs, const TGridCtrl* grid,
                  const TExportOptions& options);
  ~TAreaTextExport();
  TAreaTextExport(const TAreaTextExport&) = delete;
  TAreaTextExport& operator=(const TAreaTextExport&) = delete;

  std::function<void()> OnStep;

  void WriteHeader();
  // Tree order from the rows owned by ParentID (0 when -1) to the end of their range.
  [[nodiscard]] bool ExportByRecordList(const std::vector<TTreeOrderItem>& order);
  // Level order: the rows of each owner of the range, level by level (target 4: the start
  // owner only).
  [[nodiscard]] bool ExportByTree(const std::vector<TTreeOrderItem>& order);
  [[nodiscard]] bool ExportRecord(int id, int level, int previousLine);
  [[nodiscard]] bool ExportChildRows(int ownerId, int level);
  // One line for the current record of the table.
  bool FormatExportCells(int level, int attr, int highestField, int shift);

  const std::string& Text() const { return text_; }
  int LinesWritten() const { return lines_; }

 private:
  struct TFields;
  bool RowPasses(int attr) const;
  // fromFormula: the field carries the value of the column formula the cell holds.
  std::string CellField(int field, bool& fromFormula);
  int Mode() const;

  vela::TTable& table_;
  const TSheetCtrl& defs_;
  const TGridCtrl* grid_;
  TExportOptions options_;
  std::unique_ptr<TFields> fields_;
  char sep_;
  std::string text_;
  std::string lineBuffer_;
  std::string cellBuffer_;
  int lines_ = 0;
};

// Ext1 of a data line written by this program: the places (1 for the first cell field) of the
// cell fields that carry the value of their column formula, blank-separated, so that an import
// gives those cells the formula again. Other writers leave Ext1 empty; a reader that does not
// know it ignores it. The places read back as a mask (bit k: the cell field at place k + 1);
// a field that is not such a list gives 0.
std::string FormulaPlacesText(std::uint64_t places);
std::uint64_t ReadFormulaPlaces(std::string_view text);

// The header line, without its CR LF.
std::string AreaTextHeaderLine(const TSheetCtrl& defs, char sep);
// How a cell record leaves in a field (the value kinds and options of the writer).
std::string ExportCellText(const TBlobCellRecord& record, int columnKind, bool columnHasFormula,
                           const TExportOptions& options, bool hidden);

// Writes the area's lines (targets 1 to 5) into SENDTO\TXTSEND.TMP under root, replacing it
// atomically. order: the tree's record list, or null to read it from the table. False with
// errorText when the table is closed, a record cannot be read or the file cannot be written.
[[nodiscard]] bool WriteExportFile(const std::filesystem::path& root, vela::TTable& table, const TSheetCtrl& defs,
                     const TGridCtrl* grid, const TExportOptions& options,
                     const std::vector<TTreeOrderItem>* order, std::string* errorText = nullptr,
                     std::function<void()> step = {});
std::filesystem::path ExportTempPath(const std::filesystem::path& root);
// Target 0: the title sheet's own text into SENDTO\TXTSEND.TMP.
[[nodiscard]] bool WriteTitleExportFile(const std::filesystem::path& root, TSpreadSheet& title, const TExportOptions& options,
                          std::string* errorText = nullptr);
// Copies the temporary file over the chosen one (atomic replace).
[[nodiscard]] bool CopyExportFile(const std::filesystem::path& root, const std::filesystem::path& target,
                    std::string* errorText = nullptr);
