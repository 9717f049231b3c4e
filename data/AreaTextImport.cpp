// The import of area text and other text: the line parser and the run that inserts the rows of
// one area's level table, with its log.
#include "data/AreaText.h"

#include "foundation/SheetCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/NumText.h"
#include "platform/Sjis.h"
#include "platform/Table.h"
#include "sheet/SSheet.h"
#include "sheet/SSheetRecalc.h"

#include <algorithm>
#include <array>
#include <limits>

#define VELA_SJ_TEXT(name, utf8)      \
  const std::string& name() {         \
    static const std::string t = vela::SjisFromUtf8(utf8); \
    return t;                         \
  }

namespace importlog {
VELA_SJ_TEXT(BadLevel, "<階層レベルが正しくありません>")
VELA_SJ_TEXT(AttrReset, "<行属性が正しくありません：通常行に戻します>")
VELA_SJ_TEXT(RateReset, "<集計行の掛率が正しくありません：通常行に戻します>")
VELA_SJ_TEXT(TooManyLevels, "<階層の最大値を越えました>")
VELA_SJ_TEXT(TooManyRows, "<シートの最大行を越えました>")
VELA_SJ_TEXT(FieldTooLong, "<項目の長さが制限を越えています>")
VELA_SJ_TEXT(OpenQuote, "<引用符が閉じていません>")
VELA_SJ_TEXT(FieldCount, "<項目数が正しくありません>")
VELA_SJ_TEXT(BadCharacters, "<文字コードが正しくありません>")
VELA_SJ_TEXT(AbortData, "<<<データエラーによりインポートを中断しました>>>")
VELA_SJ_TEXT(AbortFile, "<<<データファイル異常によりインポートを中断しました>>>")
}  // namespace importlog

namespace importmsg {
VELA_SJ_TEXT(NothingImported, "インポートできるデータがありませんでした。")
VELA_SJ_TEXT(NotImportable, "指定されたファイルはインポートできません。")
VELA_SJ_TEXT(LevelOrder, "階層順出力されたデータはインポートはできません。")
VELA_SJ_TEXT(PartlyFailed, "一部のデータがインポートできませんでした。")
VELA_SJ_TEXT(AskShowLog, "一部のデータがインポートできませんでした。\r\n\r\nエラーデータを表示しますか？")
VELA_SJ_TEXT(NotWritten,
             "データを書き込めないため、インポートを中断しました。\r\n\r\n"
             "データは追加されていません。ディスクを確認してください。")
VELA_SJ_TEXT(DataDamaged, "データファイルに異常があります。")
}  // namespace importmsg

#undef VELA_SJ_TEXT

// ---------------------------------------------------------------------------------------------
// The run

struct TAreaTextImport::TFields {
  explicit TFields(vela::TTable& t)
      : Id(t.FieldByName("ID")),
        Parent(t.FieldByName("PARENT")),
        Line(t.FieldByName("LINE")),
        IdLink(t.FieldByName("IDLINK")),
        IdCode(t.FieldByName("IDCODE")),
        Undo(t.FieldByName("UNDO")),
        Attr(t.FieldByName("ATTR")),
        Count(t.FieldByName("COUNT")),
        Percent(t.FieldByName("PERCENT")) {
    for (int f = 0; f < kAreaDataFields; ++f) Cells[static_cast<std::size_t>(f)] = t.FindField(std::to_string(f));
  }
  vela::TField& Id;
  vela::TField& Parent;
  vela::TField& Line;
  vela::TField& IdLink;
  vela::TField& IdCode;
  vela::TField& Undo;
  vela::TField& Attr;
  vela::TField& Count;
  vela::TField& Percent;
  std::array<vela::TField*, kAreaDataFields> Cells{};
};

TAreaTextImport::TAreaTextImport(vela::TTable& table, const TSheetCtrl& defs, const TImportOptions& options,
                                 TImportMapping mapping)
    : table_(table),
      defs_(defs),
      options_(options),
      mapping_(std::move(mapping)),
      sep_(options.Separator()),
      quote_(options.AreaText() ? '"' : options.QuoteChar()) {
  // A data field that two entries name is filled from the first one only.
  std::vector<bool> taken(kAreaDataFields, false);
  for (std::size_t i = 0; i < mapping_.size(); ++i) {
    int& m = mapping_[i];
    if (m == kImportLevelField && !options_.AreaText() && levelField_ < 0) {
      levelField_ = static_cast<int>(i);
      continue;
    }
    if (m < 0 || m >= kAreaDataFields || taken[static_cast<std::size_t>(m)]) {
      m = -1;
      continue;
    }
    taken[static_cast<std::size_t>(m)] = true;
  }
  for (int f = 0; f < kAreaDataFields; ++f)
    formulaField_[static_cast<std::size_t>(f)] = !taken[static_cast<std::size_t>(f)] && !defs_.GetFieldFormula(f).empty();
  for (int f = 0; f < kAreaDataFields; ++f) hasFormula_[static_cast<std::size_t>(f)] = !defs_.GetFieldFormula(f).empty();
  ResetState();
}

TAreaTextImport::~TAreaTextImport() = default;

void TAreaTextImport::ResetState() {
  std::fill(std::begin(owner_), std::end(owner_), -1);
  std::fill(std::begin(lastLine_), std::end(lastLine_), 0);
  owner_[0] = options_.ParentID < 0 ? 0 : options_.ParentID;
  if (options_.LastRow > 2) lastLine_[1] = std::min(options_.LastRow - 2, kAreaMaxLine);
  firstLevel_ = -1;
  previousLevel_ = 1;
  lastRowId_ = -1;
  lastRowAttr_ = 0;
  staged_.Waiting = false;
}

void TAreaTextImport::Split(std::string_view line) {
  split_.clear();
  std::size_t pos = 0;
  while (AreaFieldsRemain(line, pos)) split_.push_back(ReadAreaField(line, sep_, quote_, pos));
}

int TAreaTextImport::ParseImportLine(std::string_view line, TParsedImportLine& out) {
  Split(line);
  return ParseSplit(out);
}

const TAreaField& TAreaTextImport::SplitField(std::size_t index) const {
  static const TAreaField empty;
  return index < split_.size() ? split_[index] : empty;
}

// The relative level from a level field: ipSkip for an empty field or one that is no number,
// ipStop for a negative one or one out of range.
int TAreaTextImport::ReadLevel(const std::string& text, int& level) {
  if (text.empty()) return ipSkip;
  const std::optional<std::string> plain = PlainNumberText(text);
  if (!plain) return ipSkip;
  if ((*plain)[0] == '-') return ipStop;
  const std::optional<int> value = AreaFieldInt(text, 0, 2147483647);
  if (!value) return plain->find('.') != std::string::npos ? ipSkip : ipStop;
  if (firstLevel_ < 0) firstLevel_ = *value;
  const std::int64_t l = static_cast<std::int64_t>(*value) + 1 - firstLevel_;
  if (l < 1 || l > kLevelCount) return ipStop;
  level = static_cast<int>(l);
  return ipGood;
}

int TAreaTextImport::ParseSplit(TParsedImportLine& out) {
  out = TParsedImportLine{};
  if (!options_.AreaText()) {
    const std::size_t skip = static_cast<std::size_t>(std::max(options_.SkipFields, 0));
    out.CellPos = skip;
    if (levelField_ < 0) {
      if (firstLevel_ < 0) firstLevel_ = 0;
      return ipGood;
    }
    return ReadLevel(SplitField(skip + static_cast<std::size_t>(levelField_)).Text, out.Level);
  }
  out.CellPos = kAreaFixedFields;
  const int level = ReadLevel(SplitField(0).Text, out.Level);
  if (level != ipGood) return level;
  int result = ipGood;
  if (const std::string& attr = SplitField(1).Text; !attr.empty()) {
    const std::optional<int> v = AreaFieldInt(attr, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (v && *v >= 0) {
      const int type = *v & 0xFF;
      if (!IsSheetRowType(type)) result = ipAttrReset;
      out.Type = IsTotalRowType(type) ? type : rtNormal;
      out.Flags = *v & 0x1300;
    } else if (v) {
      result = ipAttrReset;  // a negative value has no type or flags to keep
    }
  }
  const std::string& link = SplitField(2).Text;
  if (!link.empty() && IsRateRowType(out.Type)) {
    const std::optional<std::string> plain = PlainNumberText(link);
    const std::optional<long double> v = plain ? vela::ParseFloatText(*plain) : std::nullopt;
    out.Percent = v ? static_cast<double>(*v) : 0;
    if (out.Percent == 0) {
      out.Type = rtNormal;
      if (result == ipGood) result = ipRateReset;
    }
  }
  out.FormulaPlaces = ReadFormulaPlaces(SplitField(5).Text);
  if (const std::string& shift = SplitField(3).Text; !shift.empty()) {
    // Not a number, or negative: no shift. Beyond any row of a sheet: kAreaMaxLine, which
    // no level can take, so the import stops there.
    const std::optional<std::string> plain = PlainNumberText(shift);
    if (plain && (*plain)[0] != '-') out.Shift = AreaFieldInt(shift, 0, kAreaMaxLine).value_or(kAreaMaxLine);
  }
  return result;
}

int TAreaTextImport::NextId() {
  if (OnGetNewID) return OnGetNewID();
  std::optional<std::int64_t> highest;
  if (table_.Active()) {
    highest = table_.HighestValue("ID");
  } else {
    vela::TTable byId(table_.DatabaseName(), table_.TableName());
    byId.Open();
    if (!byId.IsEmpty()) {
      byId.Last();
      highest = byId.FieldByName("ID").AsInteger();
    }
  }
  if (!highest) return 1;
  // The largest ID leaves none above it: a new row would take a negative one.
  if (*highest >= std::numeric_limits<int>::max()) return -1;
  return static_cast<int>(std::max<std::int64_t>(*highest, 0)) + 1;
}

bool TAreaTextImport::IdsLeft(int count) const {
  return nextId_ > 0 && count - 1 <= std::numeric_limits<int>::max() - nextId_;
}

void TAreaTextImport::AdvanceId() {
  nextId_ = nextId_ < std::numeric_limits<int>::max() ? nextId_ + 1 : -1;
}

void TAreaTextImport::Log(const std::string& reason, std::string_view line, TImportRunResult& result) {
  result.Log += reason;
  result.Log += sep_;
  result.Log.append(line);
  result.Log += "\r\n";
  result.Ok = false;
  ++result.LinesLogged;
}

void TAreaTextImport::LogAlone(const std::string& text, TImportRunResult& result) {
  result.Log += text;
  result.Log += "\r\n";
  result.Ok = false;
}

// The reason a line cannot be taken as it stands, or null: a field over the limit, an open
// quote, fewer fields than the fixed ones, or a non-empty field beyond the last data field.
const std::string* TAreaTextImport::CheckFields() const {
  for (const TAreaField& f : split_) {
    if (f.Status == TFieldRead::TooLong) return &importlog::FieldTooLong();
    if (f.Status == TFieldRead::OpenQuote) return &importlog::OpenQuote();
  }
  const std::size_t skip = static_cast<std::size_t>(options_.AreaText() ? kAreaFixedFields : std::max(options_.SkipFields, 0));
  if (options_.AreaText() && split_.size() < skip) return &importlog::FieldCount();
  for (std::size_t i = skip; i < split_.size(); ++i) {
    const std::size_t k = i - skip;
    const int m = k < mapping_.size() ? mapping_[k] : -1;
    if (m >= 0 && m < kAreaDataFields && split_[i].Text.size() >= kAreaFieldLimit &&
        ImportFieldValue(split_[i], hasFormula_[static_cast<std::size_t>(m)]).size() > kAreaFieldLimit)
      return &importlog::FieldTooLong();
    if (k >= static_cast<std::size_t>(kAreaDataFields) && !split_[i].Text.empty() &&
        (k >= mapping_.size() || mapping_[k] != kImportLevelField))
      return &importlog::FieldCount();
  }
  return nullptr;
}

// The fixed fields of a new row; its cells are set apart.
void TAreaTextImport::AppendRow(int id, int parent, int line, int attr, int count, double percent) {
  // The target level's owner, or a row this run inserted.
  VELA_ASSERT(parent >= 0);
  CheckLevelRecord(parent, line);
  vela::TTableAppender& a = *append_;
  a.SetValue(fields_->Id.Index(), id);
  a.SetValue(fields_->Parent.Index(), parent);
  a.SetValue(fields_->Line.Index(), line);
  a.SetValue(fields_->IdLink.Index(), -1);
  a.SetValue(fields_->IdCode.Index(), std::string());
  a.SetValue(fields_->Undo.Index(), 0);
  a.SetValue(fields_->Attr.Index(), attr);
  a.SetValue(fields_->Count.Index(), count);
  a.SetValue(fields_->Percent.Index(), percent);
}

bool TAreaTextImport::InsertImportLevelRow(int j) {
  if (j < 1 || j > kLevelCount || owner_[j] < 0 || owner_[j - 1] < 0 || lastLine_[j] < 1 || lastLine_[j] > kAreaMaxLine)
    return false;
  try {
    AppendRow(owner_[j], owner_[j - 1], lastLine_[j], 4, 0, 0);
    if (batched_)
      append_->Queue();
    else
      lastRecord_ = append_->Append().RecordId;
    return true;
  } catch (const vela::ETableError&) {
    vela::LogCaught(lcData(), "import owner row not inserted");
    return false;
  }
}

namespace {

// A cell that holds its column's formula.
const std::string& PeriodBlob() {
  static const std::string period = [] {
    TBlobCellRecord r;
    r.Kind = 1;
    r.InputText = ".";
    r.ValueKind = 6;
    return CellBlobBytes(r);
  }();
  return period;
}

// The value kind of a typed input, so that a row exported before any sheet showed it still
// writes its cells by their kind.
std::uint8_t InputKind(const std::string& text, bool columnHasFormula) {
  if (text == ".") return columnHasFormula ? 6 : 3;
  switch (ClassifyAfterRate(text, std::nullopt).Class) {
    case TssInputClass::Number:
      return 2;
    case TssInputClass::Formula:
      return 6;
    case TssInputClass::Logical:
      return 4;
    case TssInputClass::Date:
      return 5;
    default:
      return 3;
  }
}

}  // namespace

// A normal row that the next lines go below owns a level with data now, as the level sheet
// would mark it.
void TAreaTextImport::MarkOwner(int id, int attr) {
  // The owner may be among the rows queued. Written before the batch ends, they and the mark
  // go back together if the rest of the batch is refused.
  if (batched_ && !batch_) batch_ = std::make_unique<vela::TTableTransaction>(table_);
  FlushQueued();
  if (!table_.Locate("ID", {id})) return;
  table_.Edit();
  fields_->Attr.SetAsInteger((attr & ~0xFF) | rtLowerData);
  table_.Post();
  lastRowAttr_ = (attr & ~0xFF) | rtLowerData;
}

void TAreaTextImport::StageRow(const TParsedImportLine& p) {
  const int L = p.Level;
  owner_[L] = nextId_;
  lastLine_[L] += p.Shift + 1;
  TStagedRow& row = staged_;
  row.Id = nextId_;
  row.Parent = owner_[L - 1];
  row.Line = lastLine_[L];
  row.Attr = p.Type | p.Flags;
  CheckRowAttr(row.Attr, p.Type);
  row.Percent = p.Percent;
  row.Filled.clear();
  int highest = -1;
  TBlobCellRecord rec;
  for (std::size_t i = p.CellPos; i < split_.size(); ++i) {
    const std::size_t k = i - p.CellPos;
    if (k >= mapping_.size()) break;
    const int m = mapping_[k];
    if (m < 0 || m >= kAreaDataFields || split_[i].Text.empty() || !fields_->Cells[static_cast<std::size_t>(m)]) continue;
    const bool formula = hasFormula_[static_cast<std::size_t>(m)];
    rec.Kind = 1;
    rec.InputText = ImportFieldValue(split_[i], formula);
    // A quoted field is text: kept as it stands or forced by its "'".
    rec.ValueKind = split_[i].Quoted ? 3 : InputKind(rec.InputText, formula);
    CellBlobBytes(rec, row.Blobs[static_cast<std::size_t>(m)]);
    row.Filled.push_back(m);
    highest = std::max(highest, m);
  }
  // A value the export took from a column formula comes back as that formula, where the
  // receiving column has one.
  for (std::size_t k = 0; k < mapping_.size() && k < 64; ++k) {
    const int m = mapping_[k];
    if (((p.FormulaPlaces >> k) & 1) == 0 || m < 0 || m >= kAreaDataFields || !hasFormula_[static_cast<std::size_t>(m)] ||
        !fields_->Cells[static_cast<std::size_t>(m)])
      continue;
    if (std::find(row.Filled.begin(), row.Filled.end(), m) == row.Filled.end()) row.Filled.push_back(m);
    row.Blobs[static_cast<std::size_t>(m)] = PeriodBlob();
    highest = std::max(highest, m);
  }
  if (highest >= 0) {
    for (int f = 0; f < kAreaDataFields; ++f) {
      if (!formulaField_[static_cast<std::size_t>(f)] || !fields_->Cells[static_cast<std::size_t>(f)]) continue;
      row.Blobs[static_cast<std::size_t>(f)] = PeriodBlob();
      row.Filled.push_back(f);
      highest = std::max(highest, f);
    }
    row.Count = std::min(highest, kAreaDataFields - 1) + 3;
  } else {
    row.Count = 0;
  }
  row.Waiting = true;
  lastRowId_ = nextId_;
  lastRowAttr_ = row.Attr;
  AdvanceId();
  previousLevel_ = L;
}

// False when the table refused the row; the run stops as if its line had failed.
bool TAreaTextImport::WriteStagedRow(TImportRunResult& result) {
  if (!staged_.Waiting) return true;
  staged_.Waiting = false;
  const TStagedRow& row = staged_;
  try {
    AppendRow(row.Id, row.Parent, row.Line, row.Attr, row.Count, row.Percent);
    for (int f : row.Filled)
      append_->SetBlob(fields_->Cells[static_cast<std::size_t>(f)]->Index(), row.Blobs[static_cast<std::size_t>(f)]);
    if (batched_)
      append_->Queue();
    else
      lastRecord_ = append_->Append().RecordId;
    return true;
  } catch (const vela::ETableError&) {
    vela::LogCaught(lcData(), "import row not inserted");
    result.TableFailed = true;
    LogAlone(importlog::AbortFile(), result);
    --result.RowsImported;
    return false;
  }
}

// The reason a readable line stops the import: its level, the target's depth or its level's rows.
const std::string* TAreaTextImport::StopReason(const TParsedImportLine& p) const {
  const int L = p.Level;
  if (L < 1 || L > kLevelCount || previousLevel_ < 1) return &importlog::BadLevel();
  if (options_.Level + L - 1 > kLevelCount) return &importlog::TooManyLevels();
  if (lastLine_[L] + p.Shift + 1 > kAreaMaxLine) return &importlog::TooManyRows();
  return nullptr;
}

TAreaTextImport::TLineEnd TAreaTextImport::ImportLine(const TAreaTextLine& line, TImportRunResult& result) {
  // The whole line is read before anything of it is logged or written, so that the row before
  // it goes into the table first, as an owner when this line is its first lower row.
  TParsedImportLine p;
  const std::string* refused = nullptr;
  int parsed = ipSkip;
  if (!line.Unconvertible) {
    Split(line.Text);
    refused = CheckFields();
    if (!refused) parsed = ParseSplit(p);
  }
  const bool readable = !line.Unconvertible && !refused && parsed != ipStop && parsed != ipSkip;
  const auto goesBelowLastRow = [&] {
    return p.Level > previousLevel_ && owner_[previousLevel_] == lastRowId_ && (lastRowAttr_ & 0xFF) == rtNormal;
  };
  if (staged_.Waiting && staged_.Id == lastRowId_ && readable && !StopReason(p) && goesBelowLastRow()) {
    staged_.Attr = (staged_.Attr & ~0xFF) | rtLowerData;
    lastRowAttr_ = staged_.Attr;
  }
  if (!WriteStagedRow(result)) return TLineEnd::StopUnread;

  if (line.Unconvertible) {
    Log(importlog::BadCharacters(), line.Text, result);
    return TLineEnd::GoOn;
  }
  if (refused) {
    Log(*refused, line.Text, result);
    return TLineEnd::GoOn;
  }
  if (parsed == ipStop || parsed == ipSkip) {
    Log(importlog::BadLevel(), line.Text, result);
    if (parsed == ipSkip) return TLineEnd::GoOn;
    LogAlone(importlog::AbortData(), result);
    return TLineEnd::Stop;
  }
  if (parsed == ipAttrReset) Log(importlog::AttrReset(), line.Text, result);
  if (parsed == ipRateReset) Log(importlog::RateReset(), line.Text, result);
  if (const std::string* stop = StopReason(p)) {
    Log(*stop, line.Text, result);
    LogAlone(importlog::AbortData(), result);
    return TLineEnd::Stop;
  }
  const int L = p.Level;
  if (L < previousLevel_) {
    for (int j = L + 1; j <= kLevelCount; ++j) {
      owner_[j] = -1;
      lastLine_[j] = 0;
    }
  }
  // The row before was written already (lines between were refused): it is marked in the table.
  if (goesBelowLastRow()) {
    try {
      MarkOwner(lastRowId_, lastRowAttr_);
    } catch (const vela::ETableError&) {
      vela::LogCaught(lcData(), "import owner not marked");
      if (table_.State() != vela::TDataSetState::Browse) table_.Cancel();
      result.TableFailed = true;
      LogAlone(importlog::AbortFile(), result);
      return TLineEnd::Stop;
    }
  }
  // The line's row and the owners of the levels it skips each take an ID.
  int needed = 1;
  for (int j = previousLevel_; j < L; ++j)
    if (owner_[j] < 0) ++needed;
  if (!IdsLeft(needed)) {
    vela::LogCaught(lcData(), "import stopped: no record ID left in the table");
    Log(importlog::AbortFile(), line.Text, result);
    return TLineEnd::Stop;
  }
  for (int j = previousLevel_; j < L; ++j) {
    if (owner_[j] >= 0) continue;
    owner_[j] = nextId_;
    lastLine_[j] += 1;
    if (!InsertImportLevelRow(j)) {
      result.TableFailed = true;
      LogAlone(importlog::AbortFile(), result);
      return TLineEnd::Stop;
    }
    AdvanceId();
    ++result.OwnerRowsInserted;
  }
  StageRow(p);
  ++result.RowsImported;
  return TLineEnd::GoOn;
}

namespace {

// A queued row the table refused: the batch goes again row by row.
struct TBatchRefused {};

}  // namespace

void TAreaTextImport::FlushQueued() {
  if (!batched_ || append_->QueuedCount() == 0) return;
  try {
    const vela::TBookmark last = append_->Flush();
    if (last.Valid()) lastRecord_ = last.RecordId;
  } catch (const vela::ETableError&) {
    vela::LogCaught(lcData(), "import batch refused");
    throw TBatchRefused{};
  }
}

struct TAreaTextImport::TRunMark {
  std::array<int, kLevelCount + 1> Owner{}, LastLine{};
  int FirstLevel = -1, PreviousLevel = 1, LastRowId = -1, LastRowAttr = 0, NextId = -1;
  TStagedRow Staged;
  std::int64_t LastRecord = 0;
  TImportRunResult Result;  // without its log
  std::size_t LogSize = 0;
  bool Header = false;
};

TAreaTextImport::TRunMark TAreaTextImport::MarkRun(TImportRunResult& result, bool header) const {
  TRunMark m;
  std::copy(std::begin(owner_), std::end(owner_), m.Owner.begin());
  std::copy(std::begin(lastLine_), std::end(lastLine_), m.LastLine.begin());
  m.FirstLevel = firstLevel_;
  m.PreviousLevel = previousLevel_;
  m.LastRowId = lastRowId_;
  m.LastRowAttr = lastRowAttr_;
  m.NextId = nextId_;
  m.Staged = staged_;
  m.LastRecord = lastRecord_;
  std::string log = std::move(result.Log);
  m.Result = result;
  m.LogSize = log.size();
  result.Log = std::move(log);
  m.Header = header;
  return m;
}

void TAreaTextImport::RestoreRun(const TRunMark& m, TImportRunResult& result, bool& header) {
  std::copy(m.Owner.begin(), m.Owner.end(), std::begin(owner_));
  std::copy(m.LastLine.begin(), m.LastLine.end(), std::begin(lastLine_));
  firstLevel_ = m.FirstLevel;
  previousLevel_ = m.PreviousLevel;
  lastRowId_ = m.LastRowId;
  lastRowAttr_ = m.LastRowAttr;
  nextId_ = m.NextId;
  staged_ = m.Staged;
  lastRecord_ = m.LastRecord;
  std::string log = std::move(result.Log);
  log.resize(m.LogSize);
  result = m.Result;
  result.Log = std::move(log);
  header = m.Header;
}

// The lines from next on, a batch of them when rows are queued; true when the run has ended
// (the last line read or a stop), the row staged last written. The steps of a batch are
// counted in steps, to be taken once it is written.
bool TAreaTextImport::ImportLines(const TAreaTextSource& source, std::size_t& next, bool& header,
                                  TImportRunResult& result, int& steps) {
  bool ended = true;
  while (next < source.Lines.size()) {
    // A line queues its row and the owner rows of the levels it skips.
    if (batched_ && append_->QueuedCount() + kLevelCount + 1 > vela::TTableAppender::kFlushGroup) {
      ended = false;
      break;
    }
    const TAreaTextLine& line = source.Lines[next++];
    if (line.Text.empty() && !line.Unconvertible) continue;
    if (header) {
      header = false;
      continue;
    }
    const TLineEnd end = ImportLine(line, result);
    // A line left unread (the row before it was refused) takes no step.
    if (end != TLineEnd::StopUnread) {
      if (batched_)
        ++steps;
      else if (OnStep)
        OnStep();
    }
    if (end != TLineEnd::GoOn) {
      result.Stopped = true;
      break;
    }
  }
  if (ended && !WriteStagedRow(result)) result.Stopped = true;
  FlushQueued();
  return ended;
}

TImportRunResult TAreaTextImport::Run(const TAreaTextSource& source) {
  TImportRunResult result;
  ResetState();
  fields_ = std::make_unique<TFields>(table_);
  // The fixed fields and the cells the lines can fill: a field the insert names costs it even
  // when it stays NULL.
  std::vector<std::string> written{"ID", "PARENT", "LINE", "IDLINK", "IDCODE", "UNDO", "ATTR", "COUNT", "PERCENT"};
  std::array<bool, kAreaDataFields> fillable = formulaField_;
  for (int m : mapping_)
    if (m >= 0 && m < kAreaDataFields) fillable[static_cast<std::size_t>(m)] = true;
  for (int f = 0; f < kAreaDataFields; ++f)
    if (fillable[static_cast<std::size_t>(f)] && fields_->Cells[static_cast<std::size_t>(f)])
      written.push_back(fields_->Cells[static_cast<std::size_t>(f)]->FieldName());
  append_ = std::make_unique<vela::TTableAppender>(table_, written);
  lastRecord_ = 0;
  nextId_ = NextId();
  if (nextId_ < 0) {
    // No ID for a new row: the table cannot be read, or its IDs have reached the largest.
    result.Ok = false;
    result.Message = importmsg::DataDamaged();
    return result;
  }
  table_.DisableControls();
  const vela::TBookmark kept = table_.GetBookmark();
  bool header = options_.HeaderLines == 1;
  bool committed = false;
  try {
    vela::TTableTransaction tx(table_);
    // A batch's savepoint ends before the run's transaction does.
    struct TBatchEnd {
      std::unique_ptr<vela::TTableTransaction>& Batch;
      ~TBatchEnd() { Batch.reset(); }
    } batchEnd{batch_};
    std::size_t next = 0;
    batched_ = true;
    for (bool ended = false; !ended;) {
      const std::size_t from = next;
      const TRunMark mark = MarkRun(result, header);
      int steps = 0;
      try {
        ended = ImportLines(source, next, header, result, steps);
        if (batch_) batch_->Commit();
        batch_.reset();
      } catch (const TBatchRefused&) {
        // A refused flush wrote nothing; what the batch wrote before it goes back. A failure
        // that ended the transaction (a full disk) took the whole run with it: that throws.
        tx.CheckOpen();
        if (batch_) batch_->Rollback();
        batch_.reset();
        RestoreRun(mark, result, header);
        next = from;
        batched_ = false;
        continue;
      }
      for (; steps > 0; --steps)
        if (OnStep) OnStep();
    }
    batched_ = false;
    // Rows before a stop stay.
    tx.Commit();
    committed = true;
  } catch (const vela::ETableError&) {
    vela::LogCaught(lcData(), "import rolled back");
  }
  batch_.reset();
  batched_ = false;
  if (!committed) {
    if (!result.TableFailed) LogAlone(importlog::AbortFile(), result);
    result.RowsImported = 0;
    result.OwnerRowsInserted = 0;
    result.Stopped = true;
    result.TableFailed = true;
  }
  // The cursor stays where it was, else it stands on the row written last, as after a post.
  if (kept.Valid())
    table_.GotoBookmark(kept);
  else if (committed && lastRecord_ > 0)
    table_.GotoBookmark(vela::TBookmark{lastRecord_});
  table_.EnableControls();
  append_.reset();
  fields_.reset();
  if (result.RowsImported == 0) {
    result.Ok = false;
    if (result.TableFailed)
      result.Message = importmsg::NotWritten();
    else if (result.LinesLogged == 0)
      result.Message = importmsg::NothingImported();
  }
  return result;
}

std::filesystem::path ImportLogPath(const std::filesystem::path& root) { return vela::NativePath(root, "LOG\\IMPORT.TXT"); }

TImportRunResult ImportTextFile(const std::filesystem::path& root, const TAreaTextSource& source, vela::TTable& table,
                                const TSheetCtrl& defs, const TImportOptions& options, const TImportMapping& mapping,
                                std::function<int()> getNewId, std::function<void()> step) {
  std::error_code ec;
  std::filesystem::create_directories(vela::NativePath(root, "LOG"), ec);
  TAreaTextImport run(table, defs, options, mapping);
  run.OnGetNewID = std::move(getNewId);
  run.OnStep = std::move(step);
  TImportRunResult result = run.Run(source);
  std::string why;
  result.LogWritten = vela::AtomicReplace(ImportLogPath(root), result.Log, &why);
  if (!result.LogWritten) qCDebug(lcData()) << "import log not written:" << vela::LogText(why);
  return result;
}

TImportRunResult ImportTitleText(const std::filesystem::path& root, const std::filesystem::path& file, TSpreadSheet& title,
                                 const TImportOptions& options) {
  std::error_code ec;
  std::filesystem::create_directories(vela::NativePath(root, "LOG"), ec);
  TSpreadSheet::TTextImportSettings st;
  st.CustomLeading = options.AreaText() ? 0 : 1;
  st.DialogValue = options.Mode;
  st.TabSeparated = options.TabSeparated == 1 ? 1 : 0;
  st.QuoteChar = options.QuoteChar();
  st.LeadingCount = options.SkipFields;
  st.SkipLines = options.HeaderLines;
  TImportRunResult result;
  // A UTF-8 file, or one with lines code page 932 cannot hold, goes to the sheet as the
  // Shift-JIS lines it converts to; the others are logged here.
  std::filesystem::path read = file;
  std::string badLines;
  const std::optional<TAreaTextSource> source = ReadAreaTextFile(file);
  if (source && (source->Utf8 || source->UnconvertibleLines > 0)) {
    std::string text;
    for (const TAreaTextLine& line : source->Lines) {
      if (line.Unconvertible) {
        badLines += importlog::BadCharacters() + options.Separator() + line.Text + "\r\n";
        ++result.LinesLogged;
        continue;
      }
      text += line.Text;
      text += "\r\n";
    }
    read = vela::NativePath(root, "LOG\\IMPORT.TMP");
    if (!vela::AtomicReplace(read, text)) read = file;
  }
  std::string why;
  result.Ok = title.ImportText(read, ImportLogPath(root), st, &why) && badLines.empty();
  if (read != file) std::filesystem::remove(read, ec);
  result.LogWritten = why.empty();
  if (result.LogWritten) {
    result.Log = vela::ReadWholeFile(ImportLogPath(root)).value_or(std::string()) + badLines;
    if (!badLines.empty()) result.LogWritten = vela::AtomicReplace(ImportLogPath(root), result.Log);
  }
  return result;
}
