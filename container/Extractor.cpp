// Reading an archive: entries in order, blocks tested and expanded, files written below
// ExtractPath and nowhere else.
#include "container/ArchiveFile.h"
#include "container/Archiver.h"
#include "container/StoredNames.h"
#include "platform/MessageService.h"

#include <cstring>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A stored name fit for a message: short, control bytes shown as "?".
std::string Printable(const std::string& name) { return ShortenFileName(name); }

}  // namespace

// TCustomArchiver's constructor runs after this one and puts its own texts in place of these.
TCustomExtractor::TCustomExtractor() { messages_ = std::make_unique<TExtrMessages>(); }

void TCustomExtractor::Assign(const TArchiverRoot& source) {
  TArchiverRoot::Assign(source);
  if (auto* s = dynamic_cast<const TCustomExtractor*>(&source)) {
    extractPath_ = s->extractPath_;
    restoreAction_ = s->restoreAction_;
  }
}

void TCustomExtractor::StartOperation(TOperation kind) {
  // Only an outermost operation forgets an earlier "yes to all"; nested ones keep the answer. The
  // test has to come before the base class takes note of the new operation.
  if (nesting_ == 0) overwriteAll_ = false;
  TArchiverRoot::StartOperation(kind);
}

// Reading measures progress in stored bytes, block heads included, while writing measures it in
// bytes of the source files.
void TCustomExtractor::PrepareTotals() { progressTotal_ = header_.TotalStored; }

void TCustomExtractor::AfterOpen() {
  TArchiverRoot::AfterOpen();
  // DoEnumerate is called directly because the archive is open already; Enumerate would check for
  // a running operation and open it again.
  if (options_.Has(oEnumerateAfterOpen) || options_.Has(oMaintainFileDirectory)) DoEnumerate();
}

bool TCustomExtractor::UncompressBlock(void* dest, int& destSize, const void* src, int srcSize) {
  if (OnUncompressBlock) return OnUncompressBlock(this, dest, destSize, src, srcSize);
  // A stored length beyond the room given is refused instead of being cut off.
  if (srcSize > destSize) return false;
  std::memcpy(dest, src, static_cast<std::size_t>(srcSize));
  destSize = srcSize;
  return true;
}

void TCustomExtractor::Enumerate() {
  if (ShowBusyIfRunning()) return;
  Operation_ op(*this, opEnumerating);
  DoOpen();
  DoEnumerate();
}

// Goes from entry to entry without reading any blocks. It leaves the file position at the end of
// the data, so whoever reads next has to set it anew.
void TCustomExtractor::DoEnumerate() {
  if (pendingNew_ || !file_) return;
  const std::string& msg = Texts().LoadingArchiveContnent;
  if (OnDisplayMessage) OnDisplayMessage(this, msg);
  if (OnAddToLog) OnAddToLog(this, msg);
  const bool keep = options_.Has(oMaintainFileDirectory);
  if (keep) fileList_.clear();
  file_->Seek(header_.Size());
  while (file_->Position() < header_.EndOfData) {
    TFileEntry e = ReadEntry();
    file_->Seek(file_->Position() + e.PartStored);
    if (keep) fileList_.push_back(e);
    // Folder entries go into the list in any case, but are announced only with oShowEmptyFolders.
    if (OnEnumeration && (!e.IsFolder() || options_.Has(oShowEmptyFolders))) OnEnumeration(this, e);
  }
}

// Opens the archive, prepares the destination and passes the entries to ExtractEntry in stored
// order. An error there ends the run unless HandleFileError answers Continue.
void TCustomExtractor::ExtractAll() {
  if (ShowBusyIfRunning()) return;
  if (extractPath_.empty()) throw EArchiver(Texts().NeedExtractPath);
  Operation_ op(*this, opExtracting);
  DoOpen();
  if (pendingNew_) {
    // Nothing to extract from a file that is not there, and nothing is made in its place.
    pendingNew_ = false;
    open_ = false;
    throw EArchiver(FormatText(messages_->CannotOpenFile, NameText(fileName_)));
  }
  progressTotal_ = header_.TotalStored;
  processed_ = 0;
  // Opening may have enumerated the entries and left the position at their end. The loop below
  // needs it at the first entry again.
  CheckHeader();
  std::error_code ec;
  fs::create_directories(extractPath_, ec);
  if (ec || !fs::is_directory(extractPath_)) throw std::runtime_error(messages_->CannotCreateDir);
  // Resolved only after the folder was created, since canonical fails on a path that does not
  // exist.
  const Path root = fs::canonical(extractPath_);
  for (int index = 0; file_->Position() < header_.EndOfData; ++index) {
    TFileEntry e = ReadEntry();
    const std::int64_t dataStart = file_->Position();
    ExtractEntry(e, dataStart, root, index);
    // Sets the position from the entry itself, so the next one is found even if this one was
    // skipped or read only in part.
    file_->Seek(dataStart + e.PartStored);
  }
}

// Decides from restoreAction_ whether a target may be written. A missing target is refused only by
// the two modes that work on existing files; an existing folder is accepted in every mode.
bool TCustomExtractor::MayReplace(const TFileEntry& entry, const Path& target) {
  std::error_code ec;
  // Looks at the link itself, so a link whose target is missing still counts as existing.
  const bool exists = fs::exists(fs::symlink_status(target, ec));
  if (!exists) return restoreAction_ != raExistingOnly && restoreAction_ != raUpdateExisting;
  if (entry.IsFolder()) return true;
  auto olderThanEntry = [&] {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return true;
    // Both times are compared in the entry's date form. Equal dates are not older, so unpacking
    // the same archive again with raUpdate leaves its files alone.
    return DateFromUnixTime(st.st_mtime) < entry.Date;
  };
  switch (restoreAction_) {
    case raOverwrite:
    case raExistingOnly: return true;
    case raSkip: return false;
    case raUpdate:
    case raUpdateExisting: return olderThanEntry();
    case raAsk: {
      if (overwriteAll_) return true;
      struct stat st {};
      ::stat(target.c_str(), &st);
      TFileFacts existing{PathText(target), static_cast<long double>(st.st_size), DateFromUnixTime(st.st_mtime)};
      TFileFacts incoming{entry.Name, static_cast<long double>(entry.Size), entry.Date};
      int answer = AskOverwriteFile(Texts(), existing, incoming);
      // Cancel ends the whole run: ExtractEntry passes this exception on without asking
      // HandleFileError.
      if (answer == vela::mrCancel) throw EArchiverAbort();
      if (answer == vela::mrYesToAll) overwriteAll_ = true;
      return answer == vela::mrYes || answer == vela::mrYesToAll;
    }
  }
  return false;
}

// Checks the stored name, lets the handlers choose or decline, checks the resulting target and
// only then touches the disk. The checks come before create_directories so that a refused name
// leaves no folder behind.
void TCustomExtractor::ExtractEntry(const TFileEntry& entry, std::int64_t dataStart, const Path& root,
                                    int index) {
  const long double processedBefore = processed_;
  try {
    auto relative = StoredNameToRelative(entry.Name, entry.IsFolder());
    if (!relative) throw EArchiver(FormatText(Texts().UnsafeName, Printable(entry.Name)));
    // A folder entry's own path is its folder; a file's folder is its parent.
    Path folderPart = entry.IsFolder() ? *relative : relative->parent_path();
    Path fileName = entry.IsFolder() ? Path() : relative->filename();
    // Without oRestorePath the stored folders are dropped and every file goes directly into root.
    Path destFolder = options_.Has(oRestorePath) ? (root / folderPart).lexically_normal() : root;
    const Path defaultDest = destFolder;

    bool accept = true;
    if (OnExtractFile) OnExtractFile(this, entry, destFolder, accept);
    if (OnExtractFileByIndex) OnExtractFileByIndex(this, index, destFolder, accept);
    if (!accept) {
      SkipEntry(entry, dataStart);
      return;
    }
    const Path target = entry.IsFolder() ? destFolder : destFolder / fileName;
    if (!FitsFileSystem(target)) throw EArchiver(FormatText(Texts().NameTooLong, Printable(entry.Name)));
    // The archive's names may only lead below the extraction folder (a handler's own
    // destination is the handler's business).
    if (!LiesInside(target, destFolder == defaultDest ? root : destFolder))
      throw EArchiver(FormatText(Texts().UnsafeName, Printable(entry.Name)));
    if (!MayReplace(entry, target)) {
      SkipEntry(entry, dataStart);
      return;
    }
    const std::string shortText = FormatText(Texts().ExtractingFile, PathText(target.filename()), std::to_string(entry.Size));
    const std::string logText =
        FormatText(Texts().ExtractingFile, PathText(target), std::to_string(entry.Size));
    if (OnDisplayMessage) OnDisplayMessage(this, shortText);
    if (OnAddToLog) OnAddToLog(this, logText);

    std::error_code ec;
    const Path folder = entry.IsFolder() ? target : target.parent_path();
    if (folder.empty()) throw std::runtime_error(messages_->CannotCreateDir);
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) throw std::runtime_error(messages_->CannotCreateDir);
    // A folder entry is finished once its folder exists; there are no blocks to read for it.
    if (entry.IsFolder()) return;

    std::unique_ptr<TArchiveFile> out;
    try {
      out = std::make_unique<TArchiveFile>(target, TArchiveFile::Mode::CreateNoLink);
    } catch (const std::exception&) {
      throw EArchiver(FormatText(messages_->CannotCreateFile, PathText(target)));
    }
    ReadBlocks(entry, *out);
    ++filesProcessed_;
    // Set after the last write, which would change the time again. A date of 0 leaves the file
    // with the time of extraction.
    if (auto t = UnixTimeFromDate(entry.Date); t && entry.Date != 0) out->SetModified(*t);
    // Closed before the handler is called, so that it finds a complete file.
    out->Close();
    // Read-only, hidden and system bits are not applied: work files must stay writable.
    if (OnFileExtracted) OnFileExtracted(this, entry, destFolder / "");
  } catch (const EArchiverAbort&) {
    throw;
  } catch (const std::exception& ex) {
    switch (HandleFileError(ex, entry)) {
      case ErrorOutcome::Continue:
        // Takes back what ReadBlocks counted, because SkipEntry adds the full stored size. If 300
        // of 1000 bytes were read, the sum is 1000 and not 1300.
        processed_ = processedBefore;
        SkipEntry(entry, dataStart);
        return;
      case ErrorOutcome::SilentAbort: throw EArchiverAbort();
      case ErrorOutcome::Rethrow: throw;
    }
  }
}

void TCustomExtractor::SkipEntry(const TFileEntry& entry, std::int64_t dataStart) {
  file_->Seek(dataStart + entry.PartStored);
  processed_ += entry.PartStored;
  ++filesProcessed_;
  ReportProgress();
}

// Reads the blocks WriteBlocks made: head, length test, check value, expansion, output. The blocks
// must use up PartStored exactly and yield exactly entry.Size bytes; every deviation throws.
void TCustomExtractor::ReadBlocks(const TFileEntry& entry, TArchiveFile& target) {
  if (entry.Size == 0) return;
  EnsureBuffers();
  const std::uint32_t blockSize = header_.BlockSize;
  const std::size_t room = BufferSize();
  unsigned char* in = buf1_.data();
  unsigned char* out = buf2_.data();
  std::uint64_t remaining = entry.PartStored;
  std::uint64_t written = 0;
  while (remaining > 0) {
    if (remaining < kBlockHeadSize) Damaged("a block runs past its file's data");
    unsigned char head[kBlockHeadSize];
    file_->ReadExact(head, sizeof head);
    std::int32_t length;
    std::uint32_t check;
    std::memcpy(&length, head, 4);
    std::memcpy(&check, head + 4, 4);
    // Zero would be a block without data, and INT32_MIN has no positive counterpart, so negating
    // it below would overflow.
    if (length == 0 || length == INT32_MIN) Damaged("a block length is invalid");
    const std::uint32_t n = length < 0 ? static_cast<std::uint32_t>(-length) : static_cast<std::uint32_t>(length);
    // The limit on the buffer is tested before anything is read into it. A raw block may not
    // exceed the block size either, as the writer never makes a longer one.
    if (n > room || n + kBlockHeadSize > remaining || (length < 0 && n > blockSize))
      Damaged("a block is larger than its room");
    file_->ReadExact(in, n);
    // Tested before expansion, so UncompressBlock is given only bytes that match their check
    // value.
    if (ArchiveCheckValue(in, n) != check) throw EArchiverBadCRC(Texts().BadCRC);
    const unsigned char* data = in;
    std::uint32_t expanded = n;
    if (length > 0) {
      int destSize = static_cast<int>(blockSize);
      if (!UncompressBlock(out, destSize, in, static_cast<int>(n)) || destSize < 0 ||
          static_cast<std::uint32_t>(destSize) > blockSize)
        throw EArchiverUncompress(Texts().CouldNotUncompressBlock);
      data = out;
      expanded = static_cast<std::uint32_t>(destSize);
    }
    // Tested before writing, so the output never grows past the size in the entry. For 100000
    // bytes, blocks of 65536 and 34464 fit, and one more byte throws.
    if (written + expanded > entry.Size) throw EArchiver(FormatText(Texts().SizeMismatch, Printable(entry.Name)));
    target.WriteBytes(data, expanded);
    written += expanded;
    remaining -= n + kBlockHeadSize;
    processed_ += n + kBlockHeadSize;
    ReportProgress();
  }
  // The stored data ended too early: the blocks were in order but gave fewer bytes than the entry
  // names.
  if (written != entry.Size) throw EArchiver(FormatText(Texts().SizeMismatch, Printable(entry.Name)));
}
