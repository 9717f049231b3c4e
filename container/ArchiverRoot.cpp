// Settings, opening and closing, the header and entries, the operation bracket and the
// per-file error routine.
#include "container/ArchiveFile.h"
#include "container/Archiver.h"
#include "container/StoredNames.h"
#include "platform/Log.h"
#include "platform/MessageService.h"

#include <cmath>
#include <cstring>

namespace fs = std::filesystem;

// The extractor and archiver classes static_cast messages_ to TExtrMessages or TArchMessages, so
// their objects need a messages_ of that matching type in place of this plain one.
TArchiverRoot::TArchiverRoot() : messages_(std::make_unique<TMessages>()) {}

TArchiverRoot::~TArchiverRoot() = default;

void TArchiverRoot::Assign(const TArchiverRoot& source) {
  blockSize_ = source.blockSize_;
  errorAction_ = source.errorAction_;
  // Another name closes the open archive here, while options_ still holds the old set, so that
  // archive's oCreateReadOnly decides how it is finished.
  SetFileName(source.fileName_);
  filter_ = source.filter_;
  messages_->Assign(*source.messages_);
  options_ = source.options_;
}

void TArchiverRoot::SetBlockSize(int value) {
  if (value < static_cast<int>(kMinBlockSize) || value > static_cast<int>(kMaxBlockSize)) return;
  blockSize_ = value;
}

// The old archive is closed before the name changes; if Close throws, fileName_ still names the
// archive that failed. Setting the same name again leaves an open archive open.
void TArchiverRoot::SetFileName(const Path& name) {
  if (name == fileName_) return;
  Close();
  fileName_ = name;
}

std::uint32_t TArchiverRoot::GetSignature() {
  std::uint32_t signature = kArchiveSignature;
  if (OnGetSignature) OnGetSignature(this, signature);
  return signature;
}

std::string TArchiverRoot::NameText(const Path& p) const { return PathText(p); }

void TArchiverRoot::Damaged(const std::string& what) const {
  throw EArchiver(FormatText(messages_->ArchiveDamaged, what));
}

// Guards the public entry points against calls made from an event handler during an operation.
// Code already inside a bracket has to call DoOpen, since Open would be refused here.
bool TArchiverRoot::ShowBusyIfRunning() {
  if (nesting_ == 0) return false;
  if (options_.Has(oShowBusyMessage))
    ArchiverMessageBox(*messages_, FormatText(messages_->ArchiverBusy, ClassName()), amkWarning, vela::mbOK);
  return true;
}

// --- operation bracket ---

TArchiverRoot::Operation_::Operation_(TArchiverRoot& owner, TOperation kind) : owner_(owner) {
  owner_.StartOperation(kind);
}

TArchiverRoot::Operation_::~Operation_() {
  try {
    owner_.FinishOperation();
  } catch (...) {
    // An event handler failing at the end cannot undo the operation.
    vela::LogCaught(lcContainer(), "finishing the archive operation failed");
  }
}

void TArchiverRoot::StartOperation(TOperation kind) {
  // Only the outermost bracket sets the state. SetComment raises nesting_ to 1 with opAdding and
  // its DoOpen raises it to 2, so operation_ stays opAdding and the counters are not reset
  // halfway.
  if (nesting_++ > 0) return;
  operation_ = kind;
  yesToAllErrors_ = false;
  processed_ = 0;
  filesProcessed_ = 0;
  started_ = std::chrono::steady_clock::now();
  try {
    if (OnStartOperation) OnStartOperation(this);
    ReportProgress();
  } catch (...) {
    // The Operation_ constructor has not finished at this point, so its destructor will not run.
    // Without this call nesting_ would stay raised and every later Open or Close would be refused
    // as busy.
    FinishOperation();
    throw;
  }
}

void TArchiverRoot::FinishOperation() {
  if (nesting_ == 0 || --nesting_ > 0) return;
  // Emptied buffers no longer match the size EnsureBuffers wants, so the next operation gets them
  // zero-filled and sized for its own archive.
  buf1_ = {};
  buf2_ = {};
  progressTotal_ = 0;
  processed_ = 0;
  operation_ = opNone;
  // Comes last, when nesting_ is 0 and the state is cleared, so the handler may itself start
  // another operation.
  if (OnFinishOperation) OnFinishOperation(this);
}

// The size depends on header_.BlockSize, so the header must be read or prepared first. For
// TArchiver a block of 65536 gives 65536 + 655 + 8 = 66199 bytes per buffer.
void TArchiverRoot::EnsureBuffers() {
  const std::size_t size = kBlockHeadSize + BufferSize();
  if (buf1_.size() != size) buf1_.assign(size, 0);
  if (buf2_.size() != size) buf2_.assign(size, 0);
}

// With 300 of 400 processed after one minute this reports 75 percent and 20 seconds remaining, the
// rest being taken at the average speed so far. An unknown total of 0 reports 0 percent, and the
// clamp covers files that grew or shrank since they were totalled.
void TArchiverRoot::ReportProgress() {
  int percent = 0;
  if (progressTotal_ > 0) {
    long double p = std::round(processed_ / progressTotal_ * 100);
    percent = p < 0 ? 0 : p > 100 ? 100 : static_cast<int>(p);
  }
  if (OnFileProgress) OnFileProgress(this, percent);
  if (OnShowTiming) {
    using Ms = std::chrono::duration<double, std::milli>;
    double elapsed = Ms(std::chrono::steady_clock::now() - started_).count();
    double remaining = 0;
    if (processed_ > 0 && progressTotal_ > processed_)
      remaining = static_cast<double>((progressTotal_ - processed_) * (elapsed / processed_));
    OnShowTiming(this, elapsed / 86400000.0, remaining / 86400000.0);
  }
}

TArchiverRoot::ErrorOutcome TArchiverRoot::HandleFileError(const std::exception& e, const TFileEntry& entry) {
  TErrorAction action = errorAction_;
  // The handler changes only this local copy, so its choice holds for this one error and
  // errorAction_ stays as set.
  if (OnError) OnError(this, e, entry, action);
  bool proceed = false;
  switch (action) {
    case eaContinue: proceed = true; break;
    case eaAbort: proceed = false; break;
    case eaAsk:
      // The answer lasts until the next outermost StartOperation clears it.
      if (yesToAllErrors_) {
        proceed = true;
      } else {
        TFileFacts facts{entry.Name, static_cast<long double>(entry.Size), entry.Date};
        int answer = AskContinueAfterError(*messages_, e.what(), facts);
        if (answer == vela::mrYesToAll) yesToAllErrors_ = true;
        proceed = answer == vela::mrYes || answer == vela::mrYesToAll;
      }
      break;
  }
  if (proceed) return ErrorOutcome::Continue;
  // An abort is silent when a handler or the question has already brought up the error. Rethrow is
  // left for eaAbort without OnError, where the exception is the only notice the caller gets.
  return (errorAction_ == eaAsk || OnError) ? ErrorOutcome::SilentAbort : ErrorOutcome::Rethrow;
}

// --- opening and closing ---

void TArchiverRoot::Open() {
  if (ShowBusyIfRunning()) return;
  DoOpen();
}

// Does no busy check, so it can run inside another bracket; on an open archive it returns before
// any event fires.
void TArchiverRoot::DoOpen() {
  if (open_) return;
  Operation_ op(*this, opOpening);
  fileList_.clear();
  if (OnBeforeOpen) OnBeforeOpen(this);
  if (fileName_.empty()) throw EArchiver(messages_->FileNameNeeded);
  try {
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone counts as existing and
    // is opened rather than replaced by a new archive.
    if (newInPlace_ || !fs::exists(fs::symlink_status(fileName_, ec))) {
      newInPlace_ = false;
      NewArchive();
    } else {
      try {
        file_ = std::make_unique<TArchiveFile>(fileName_, TArchiveFile::Mode::Read);
      } catch (const std::exception&) {
        throw EArchiver(FormatText(messages_->CannotOpenFile, NameText(fileName_)));
      }
      CheckHeader();
    }
    bool accept = true;
    if (OnAcceptArchive) OnAcceptArchive(this, header_, accept);
    if (!accept) throw EArchiver(messages_->AcceptArchiveFailed);
    PrepareTotals();
    open_ = true;
    changed_ = false;
    AfterOpen();
  } catch (...) {
    // Also reached when AfterOpen or one of its handlers throws, after open_ was set. A
    // newInPlace_ left standing would make a later open start a new archive over existing data.
    open_ = false;
    pendingNew_ = false;
    newInPlace_ = false;
    ReleaseFile();
    throw;
  }
}

void TArchiverRoot::NewArchive() { throw EArchiver(messages_->CanNotCreateArchive); }

void TArchiverRoot::CreateArchiveFile() { throw EArchiver(messages_->CanNotCreateArchive); }

void TArchiverRoot::AfterOpen() {
  if (!header_.Comment.empty() && OnShowComment) OnShowComment(this, header_.Comment);
  if (OnAfterOpen) OnAfterOpen(this);
}

void TArchiverRoot::ReleaseFile() {
  if (!file_) return;
  // Moved out first, so file_ is already null if closing throws and no later call closes it again.
  std::unique_ptr<TArchiveFile> f = std::move(file_);
  f->Close();
}

void TArchiverRoot::Close() {
  if (ShowBusyIfRunning()) return;
  if (!open_) {
    ReleaseFile();
    return;
  }
  // An archive opened on a missing file and never written is made now, empty.
  if (pendingNew_) {
    try {
      CreateArchiveFile();
    } catch (...) {
      // Marked closed before the error goes on; otherwise the next Close would try to create the
      // file again.
      open_ = pendingNew_ = false;
      ReleaseFile();
      throw;
    }
  }
  if (OnBeforeClose) OnBeforeClose(this);
  open_ = false;
  try {
    if (file_ && file_->Writable() && changed_) {
      // Bytes of a file whose writing failed may follow the last complete entry.
      if (file_->Size() > header_.EndOfData) file_->Truncate(header_.EndOfData);
      if (options_.Has(oCreateReadOnly)) {
        // The flag is set only at closing because SetComment, for one, refuses an archive that
        // carries it.
        header_.Flags |= afReadOnly;
        WriteHeader();
      }
    }
    ReleaseFile();
  } catch (...) {
    // If ReleaseFile threw, file_ is already null; if truncating or the header write failed, the
    // file is dropped here so the object ends up closed either way.
    file_.reset();
    fileList_.clear();
    throw;
  }
  fileList_.clear();
  if (OnClearFileList) OnClearFileList(this);
  if (OnAfterClose) OnAfterClose(this);
}

bool TArchiverRoot::DeleteArchive() {
  if (ShowBusyIfRunning()) return false;
  Close();
  pendingNew_ = false;
  std::error_code ec;
  if (fileName_.empty() || !fs::exists(fs::symlink_status(fileName_, ec))) return false;
  fs::remove(fileName_, ec);
  // Success needs both: no error from remove and no entry left under the name, as remove reports
  // no error for a file that was not there.
  return !ec && !fs::exists(fs::symlink_status(fileName_, ec));
}

bool TArchiverRoot::Reset() {
  if (ShowBusyIfRunning()) return false;
  Close();
  std::error_code ec;
  bool existed = !fileName_.empty() && fs::exists(fs::symlink_status(fileName_, ec));
  // Without a file to replace, the archive is left closed and not opened.
  if (!existed) return false;
  if (!DeleteArchive()) throw EArchiver(FormatText(messages_->CannotDeleteArchive, NameText(fileName_)));
  DoOpen();
  return true;
}

bool TArchiverRoot::ResetInPlace() {
  if (ShowBusyIfRunning()) return false;
  Close();
  std::error_code ec;
  // A symbolic link fails this test as its target is not looked at, so only a regular file lying
  // under the name itself is overwritten.
  if (fileName_.empty() || !fs::is_regular_file(fs::symlink_status(fileName_, ec))) return false;
  newInPlace_ = true;
  DoOpen();
  return true;
}

void TArchiverRoot::SetComment(const std::string& comment) {
  if (ShowBusyIfRunning()) return;
  Operation_ op(*this, opAdding);
  DoOpen();
  // Entries follow directly behind the comment, so changing its length later would overwrite or
  // misplace the first one. Such a call, like a comment that is too long, is ignored without an
  // error.
  if (header_.EntryCount != 0 || comment.size() > kMaxCommentLength) return;
  if (pendingNew_) CreateArchiveFile();
  if (!file_ || !file_->Writable() || (header_.Flags & afReadOnly))
    throw EArchiver(messages_->ArchiveIsReadOnly);
  header_.Comment = comment;
  // An archive without entries ends where its header ends: a 20-byte comment gives 273 + 20 = 293.
  header_.EndOfData = static_cast<std::uint32_t>(header_.Size());
  WriteHeader();
  changed_ = true;
}

// --- header and entries ---

void TArchiverRoot::WriteHeader() {
  // Cleared on every write, so the handler must supply the user data each time; what was read from
  // the file is not carried over.
  header_.UserData = TUserData{};
  if (OnWriteUserData) OnWriteUserData(this, header_.UserData);
  const std::string bytes = HeaderBytes(header_);
  file_->Seek(0);
  file_->WriteBytes(bytes.data(), bytes.size());
  if (OnAfterHeaderUpdate) OnAfterHeaderUpdate(this);
}

void TArchiverRoot::CheckHeader() {
  try {
    char raw[kHeaderFixedSize];
    file_->Seek(0);
    // A short read is accepted here so that a file under 4 bytes is reported as a bad signature
    // and a longer fragment as an incomplete header.
    std::size_t got = file_->ReadSome(raw, sizeof raw);
    std::uint32_t signature = 0;
    if (got >= 4) std::memcpy(&signature, raw, 4);
    if (got < 4 || signature != GetSignature())
      throw EArchiver(FormatText(messages_->BadSignature, NameText(fileName_)));
    if (got < sizeof raw) Damaged("the header is incomplete");
    TArchiveHeader h;
    std::uint32_t commentLength = ParseHeaderFixed(raw, h);
    if (h.Version > kArchiveVersion) throw std::runtime_error(messages_->UnknownVersion);
    // Checked before the resize, so a damaged length cannot ask for gigabytes of memory.
    if (commentLength > kMaxCommentLength ||
        kHeaderFixedSize + commentLength > static_cast<std::uint64_t>(file_->Size()))
      Damaged("the comment runs past the end of the file");
    h.Comment.resize(commentLength);
    file_->ReadExact(h.Comment.data(), commentLength);
    if (h.Flags & afCrypted) throw EArchiver(messages_->CryptNotSupported);
    if (h.Flags & afSolid) throw EArchiver(messages_->SolidNotSupported);
    if (!(h.Flags & afFinalSegment) || h.Segment != 1) throw EArchiver(messages_->SegmentsNotSupported);
    if (h.BlockSize < kMinBlockSize || h.BlockSize > kMaxBlockSize) Damaged("its block size is out of range");
    // The file may be longer than EndOfData, as after an interrupted write, but never shorter.
    if (h.EndOfData < h.Size() || h.EndOfData > static_cast<std::uint64_t>(file_->Size()))
      Damaged("its end of data lies outside the file");
    // header_ is replaced only once every check has passed.
    header_ = std::move(h);
  } catch (...) {
    open_ = false;
    ReleaseFile();
    throw;
  }
}

// Reads from the current position and leaves the file at the start of the entry's data; the caller
// must read or skip PartStored bytes before the next call.
TFileEntry TArchiverRoot::ReadEntry() {
  const std::int64_t pos = file_->Position();
  const std::int64_t end = header_.EndOfData;
  if (pos + 4 > end) Damaged("an entry runs past the end of data");
  std::uint32_t nameLength = file_->ReadU32();
  if (nameLength > kMaxStoredNameLength) Damaged("a stored name is too long");
  // A 10-byte name makes an entry of 45 + 10 = 55 bytes, counted from pos because the 4 length
  // bytes belong to the 45.
  if (pos + static_cast<std::int64_t>(kEntryFixedSize + nameLength) > end) Damaged("an entry runs past the end of data");
  TFileEntry e;
  e.Name.resize(nameLength);
  file_->ReadExact(e.Name.data(), nameLength);
  char tail[kEntryFixedSize - 4];
  file_->ReadExact(tail, sizeof tail);
  ParseEntryTail(tail, e);
  if (e.Flags & efCrypted) throw EArchiver(messages_->CryptNotSupported);
  const bool isFile = e.Flags & efFile, isFolder = e.Flags & efFolder;
  // Equal means both flags are set or neither is.
  if (isFile == isFolder) Damaged("an entry is neither a file nor a folder");
  if (!(e.Flags & efLastPart) || e.PartOffset != 0) throw EArchiver(messages_->SegmentsNotSupported);
  if (isFolder && (e.Size | e.StoredSize | e.PartSize | e.PartStored) != 0) Damaged("a folder entry has data");
  if (e.PartSize != e.Size || e.PartStored != e.StoredSize) Damaged("the sizes of an entry disagree");
  // An empty file stores nothing, and any other needs more than one block head: Size 5 with
  // PartStored 8 is refused, with 9 it passes.
  if ((e.Size == 0) != (e.PartStored == 0) || (e.Size > 0 && e.PartStored <= kBlockHeadSize))
    Damaged("the sizes of an entry disagree");
  // The 64-bit sum cannot wrap, which a 32-bit one could with a damaged PartStored near 4 GiB.
  if (file_->Position() + static_cast<std::int64_t>(e.PartStored) > end) Damaged("a file's data runs past the end of data");
  return e;
}
