// The optimise: a fresh work folder of live rows and used formats, archived over the file.
#include "document/DocumentOptimise.h"

#include "data/LevelTables.h"
#include "document/DocumentPack.h"
#include "foundation/RecordStream.h"
#include "platform/BinStream.h"
#include "platform/Files.h"
#include "platform/Table.h"
#include "foundation/WorkFolderNames.h"

namespace fs = std::filesystem;

namespace {

// Folds only the ASCII letters a to z; every other byte stays as it is, so the bytes of a
// multi-byte character are not altered.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The result keeps its dot and is upper case, the form the extension comparisons expect:
// "plan.old.jpg" gives ".JPG". A name without a dot gives an empty string, which matches none of
// the extensions compared here.
std::string Extension(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  return dot == std::string::npos ? std::string() : Upper(fileName.substr(dot));
}

// The table file of that name in the folder, whatever case it was stored in.
std::string TableFile(const fs::path& folder, const char* name) {
  return vela::NativePath(folder, name).filename().string();
}

}  // namespace

// ---- TConvertList ----

const TConvertItem* TConvertList::GetItem(int i) const {
  return i >= 0 && i < Count() ? &items_[static_cast<std::size_t>(i)] : nullptr;
}

// An index that was never marked reads as 0, the same as an entry whose Used is 0.
std::uint8_t TConvertList::IsUsed(std::int32_t index) const {
  for (const TConvertItem& item : items_)
    if (item.Index == index) return item.Used;
  return 0;
}

// Marking the same index again sets the existing entry instead of adding one, so the many cells
// that share a format cost a single entry.
void TConvertList::MarkUsed(std::int32_t index) {
  for (TConvertItem& item : items_)
    if (item.Index == index) {
      item.Used = 1;
      return;
    }
  items_.push_back({index, 1});
}

// ---- the run ----

TDocumentOptimiser::TDocumentOptimiser(fs::path documentFile, fs::path sourceFolder, fs::path newFolder)
    : document_(std::move(documentFile)), source_(std::move(sourceFolder)), target_(std::move(newFolder)) {
  fileFilter_ = &TDocumentOptimiser::IsPackedFileType;
}

// The result is false in every case, so a bool method can store the reason and leave in one
// statement.
bool TDocumentOptimiser::Fail(std::string why) {
  why_ = std::move(why);
  return false;
}

bool TDocumentOptimiser::IsPackedFileType(const std::string& fileName) {
  return IsArchivedSideFileExtension(Extension(fileName));
}

// Table files do not pass the default filter, so they are not copied here; RebuildTables makes
// them anew. A file already in the target is overwritten. A listing error ends the loop and is
// turned into a failure after it.
bool TDocumentOptimiser::CopySideFiles(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || !fileFilter_(it->path().filename().string())) continue;
    fs::copy_file(it->path(), to / it->path().filename(), fs::copy_options::overwrite_existing, ec);
    if (ec) return Fail("side file not copied: " + it->path().string() + ": " + ec.message());
  }
  if (ec) return Fail("cannot list " + from.string() + ": " + ec.message());
  return true;
}

// The side files must be copied before the tables are rebuilt, because the rebuild looks for used
// formats in the layout files of the new folder. The archive comes last, so any earlier failure
// returns before the document file is touched.
int TDocumentOptimiser::PackDocument() {
  why_.clear();
  std::error_code ec;
  fs::create_directories(target_, ec);
  if (ec) {
    Fail("new work folder not made: " + ec.message());
    return -1;
  }
  if (!CopySideFiles(source_, target_)) return -1;
  SetProgress(10);
  if (!RebuildTables()) return -1;
  // Written beside the document file and renamed over it: a failure leaves the saved file.
  TPackOptions options;
  options.Kind = TPackKind::Document;
  // With this off the archiver aborts on a file error rather than asking the user.
  options.AskOnFileError = false;
  // The archive reports 1 to 99, so positions run from 81 to 179; half written shows as 130.
  options.OnProgress = [this](int percent) { SetProgress(80 + percent); };
  std::string why;
  if (PackWorkFolder(target_, document_, options, &why) != TPackResult::Saved) {
    Fail("archive: " + why);
    return -1;
  }
  return 1;
}

// Works in a fixed order: empty tables first, then the formats named by the layout files, then the
// level rows, which mark more formats as they are copied. The format table is filled last, since
// only then is the used list complete.
bool TDocumentOptimiser::RebuildTables() {
  std::string why;
  if (!CreateAttribTable(target_, kAttribTableFile, &why)) return Fail(why);
  SetProgress(20);
  int progress = 30;
  for (const TAreaFiles& area : kAreaFiles) {
    if (!CreateSheetTable(target_, area.Table, &why)) return Fail(why);
    SetProgress(progress);
    progress += 10;
  }
  // Formats found by an earlier run would otherwise keep unused rows alive in this one.
  used_.Clear();
  if (!MarkLayoutAttributes(vela::NativePath(target_, kTitleSheetFile)) || !ScanLayoutFiles(target_)) return false;
  const int done[] = {60, 68, 70};
  for (int i = 0; i < kAreaCount; ++i) {
    // The reference and extended tables keep their highest ID, as saving does, so that no ID
    // a link may still hold is handed out again.
    const int keep = i == 0 ? -1 : HighestRecordId(source_, TableFile(source_, kAreaFiles[i].Table), &why);
    // For the first table -1 means that no removed row is kept; for the others it can only mean
    // that the highest ID could not be read.
    if (keep < 0 && i > 0) return Fail(std::string(kAreaFiles[i].Table) + ": " + why);
    try {
      vela::TTable src(source_, TableFile(source_, kAreaFiles[i].Table));
      vela::TTable des(target_, kAreaFiles[i].Table);
      src.SetIndexName("I_PLINE");
      des.SetIndexName("I_PLINE");
      src.Open();
      des.Open();
      bool had = false;
      if (!CopyDataRows(src, des, keep, had)) return false;
      hadRows_[static_cast<std::size_t>(i)] = had;
    } catch (const vela::ETableError& e) {
      return Fail(std::string(kAreaFiles[i].Table) + ": " + e.what());
    }
    SetProgress(done[i]);
  }
  try {
    vela::TTable src(source_, TableFile(source_, kAttribTableFile));
    vela::TTable des(target_, kAttribTableFile);
    src.SetIndexFieldNames("INDEX");
    des.SetIndexFieldNames("INDEX");
    src.Open();
    des.Open();
    if (!CopyUsedAttributes(src, des)) return false;
  } catch (const vela::ETableError& e) {
    return Fail(std::string(kAttribTableFile) + ": " + e.what());
  }
  SetProgress(80);
  return true;
}

// Copies the live rows and at most the removed row whose ID is keepId, marking the formats of the
// live ones on the way. With keepId 42, a row with UNDO -3 is copied if its ID is 42 and skipped
// if it is 41. The rows are committed together after the last one.
bool TDocumentOptimiser::CopyDataRows(vela::TTable& src, vela::TTable& des, int keepId, bool& hadRows) {
  hadRows = false;
  try {
    vela::TTableTransaction pass(des);
    for (src.First(); !src.Eof(); src.Next()) {
      const int id = src.FieldByName("ID").AsInteger();
      const bool live = src.FieldByName("UNDO").AsInteger() == 0;
      if (!live && id != keepId) continue;  // kept only for undo
      const int line = src.FieldByName("LINE").AsInteger();
      // Every field as it is, so no text a reader would cut is shortened here.
      des.Insert();
      // Fields are matched by name, not position, and one the new table lacks is dropped.
      for (int f = 0; f < src.FieldCount(); ++f)
        if (vela::TField* d = des.FindField(src.Fields(f).FieldName())) d->SetValue(src.Fields(f).Value());
      if (live) des.FieldByName("UNDO").SetAsInteger(0);
      des.Post();
      // A row kept only for its ID neither marks formats nor counts as data.
      if (!live) continue;
      // This row holds column records, not cells; a column's format counts as used only when its
      // Kind is above 1.
      if (line == -9) {
        for (int f = 0; f < kLevelDataFields; ++f) {
          TBlobColumnRecord column;
          ReadColumnBlob(src.FieldByName(std::to_string(f)), column);
          if (column.Kind > 1) used_.MarkUsed(column.StyleIndex);
        }
      } else if (line >= 1 && line <= 1000) {
        // Only live rows with LINE from 1 to 1000 count as data, even when none of their cells
        // marks a format.
        hadRows = true;
        for (int f = 0; f < kLevelDataFields; ++f) {
          TBlobCellRecord cell;
          ReadCellBlob(src.FieldByName(std::to_string(f)), cell);
          // A cell of Kind 4 or lower leaves its StyleIndex unmarked, so that format is kept only
          // if something else uses it.
          if (cell.Kind >= 5) used_.MarkUsed(cell.StyleIndex);
        }
      }
    }
    pass.Commit();
  } catch (const vela::ETableError& e) {
    // An error between Insert and Post leaves a half-filled row pending, which is dropped before
    // the failure is reported.
    if (des.State() == vela::TDataSetState::Insert) des.Cancel();
    return Fail(des.TableName() + ": " + e.what());
  }
  return true;
}

bool TDocumentOptimiser::CopyUsedAttributes(vela::TTable& src, vela::TTable& des) {
  try {
    vela::TTableTransaction pass(des);
    for (src.First(); !src.Eof(); src.Next()) {
      const int index = src.FieldByName("INDEX").AsInteger();
      // Format 0 is copied whether or not anything marked it; any other needs a mark from the
      // layout files or the level rows.
      if (index != 0 && !used_.IsUsed(index)) continue;
      des.Insert();
      for (int f = 0; f < src.FieldCount(); ++f)
        if (vela::TField* d = des.FindField(src.Fields(f).FieldName())) d->SetValue(src.Fields(f).Value());
      // These are reset after the field copy, which would otherwise bring over the source's
      // values.
      for (const char* ext : {"EXT01SMALL", "EXT02SMALL", "EXT01LONG", "EXT02LONG"})
        if (vela::TField* d = des.FindField(ext)) d->SetAsInteger(0);
      des.Post();
    }
    pass.Commit();
  } catch (const vela::ETableError& e) {
    if (des.State() == vela::TDataSetState::Insert) des.Cancel();
    return Fail(std::string(kAttribTableFile) + ": " + e.what());
  }
  return true;
}

bool TDocumentOptimiser::MarkLayoutAttributes(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return true;
  try {
    vela::TFileStream in(file, vela::TFileStream::Mode::Read);
    // Returning false leaves the payload unread, and the second callback then skips it by its
    // length; returning true means it has been consumed here.
    ReadFramedRecords(in, [&](TStream& s, const TRecordHeader& h) {
      if (h.Tag != 561 && h.Tag != 577 && h.Tag != 840) return false;
      // The whole payload, so that a longer record never shifts the next one.
      std::string bytes(h.Length, '\0');
      s.ReadExact(bytes.data(), bytes.size());
      TMemoryStream p(std::move(bytes));
      (void)p.ReadU16();  // column, or row
      // Tag 561 has one 16-bit number before the format index and the other two tags have two, so
      // the index starts at byte 2 or byte 4.
      if (h.Tag != 561) (void)p.ReadU16();
      used_.MarkUsed(p.ReadI32());
      return true;
    }, [](TStream& s, const TRecordHeader& h) { s.SeekForward(h.Length); });
  } catch (const EReadError& e) {
    return Fail("formats of " + file.string() + " not read: " + e.what());
  }
  return true;
}

bool TDocumentOptimiser::ScanLayoutFiles(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string ext = Extension(it->path().filename().string());
    // Extension gives upper case, so "a.vqt" is scanned as well; pictures and other side files
    // hold no records to read here.
    if (ext != ".VQM" && ext != ".VQT" && ext != ".VQS") continue;
    if (!MarkLayoutAttributes(it->path())) return false;
  }
  return true;
}
