// Writing an archive: a new archive, the folder walk, one entry and its blocks per file,
// the header rewritten after every entry.
#include "container/ArchiveFile.h"
#include "container/Archiver.h"
#include "container/StoredNames.h"
#include "platform/Log.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <zlib.h>

namespace fs = std::filesystem;

// Writes files and folders into a single-file archive, each as an entry that for files is followed
// by checked and optionally compressed blocks. NewArchive only prepares the header; the file
// appears once EnsureWritable needs it. AddFile and AddDirectory both end in DoAddFile, which
// hands over to WriteFolderEntry, or to WriteFile and WriteBlocks. They share header_.EndOfData:
// an entry is written from that mark, and the mark moves on only when the entry is complete.
// TArchiver supplies the zlib versions of CompressBlock and UncompressBlock.
TCustomArchiver::TCustomArchiver() { messages_ = std::make_unique<TArchMessages>(); }

TCustomArchiver::~TCustomArchiver() {
  try {
    nesting_ = 0;
    // Their owners may be gone already.
    OnAfterClose = nullptr;
    OnClearFileList = nullptr;
    // The derived part is already gone here, so virtual calls made by Close end in this class or
    // its bases, not in TArchiver.
    Close();
  } catch (...) {
    // Nothing more can be reported from a destructor.
    vela::LogCaught(lcContainer(), "archive not closed cleanly");
  }
}

void TCustomArchiver::Assign(const TArchiverRoot& source) {
  TCustomExtractor::Assign(source);
  // A source that is only an extractor has none of these settings, so this object then keeps its
  // own.
  if (auto* s = dynamic_cast<const TCustomArchiver*>(&source)) {
    compressionLevel_ = s->compressionLevel_;
    maxSegmentSize_ = s->maxSegmentSize_;
    minFreeSpace_ = s->minFreeSpace_;
    pathStorage_ = s->pathStorage_;
  }
}

void TCustomArchiver::SetMaxSegmentSize(int v) {
  // A limit must leave room for at least three blocks; zero or less switches the limit off. With a
  // blockSize_ of 1000, 2999 is refused and 3000 accepted. The product is formed in 64 bits so
  // that it cannot overflow.
  if (v > 0 && static_cast<long long>(v) < 3LL * blockSize_) throw EArchiver(Texts().MaxSegmentSizeTooSmall);
  maxSegmentSize_ = v;
}

// A plain copy unless a handler is set. The result is then as long as the source, so WriteBlocks
// sees no gain and stores the block raw.
bool TCustomArchiver::CompressBlock(void* dest, int& destSize, const void* src, int srcSize) {
  if (OnCompressBlock) return OnCompressBlock(this, dest, destSize, src, srcSize, compressionLevel_);
  if (srcSize > destSize) return false;
  std::memcpy(dest, src, static_cast<std::size_t>(srcSize));
  destSize = srcSize;
  return true;
}

// --- a new archive ---

void TCustomArchiver::NewArchive() {
  options_ = options_.Without(oOpenSingleSegment);
  // The system writes plain single-segment archives only.
  if (options_.Has(oCrypt) || options_.Has(oEncryptFiles)) throw EArchiver(Texts().CryptNotSupported);
  if (options_.Has(oCreateSolidArchives)) throw EArchiver(Texts().SolidNotSupported);
  header_ = TArchiveHeader{};
  header_.Signature = GetSignature();
  header_.Version = kArchiveVersion;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Milliseconds of the monotonic clock, cut to 32 bits: 5 s and 250000000 ns give 5250.
  header_.ArchiveID = static_cast<std::uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
  header_.BlockSize = static_cast<std::uint32_t>(blockSize_);
  header_.Segment = 1;
  // Compression is fixed here for the whole archive. WriteBlocks looks at this header flag, not at
  // the options, which may change later.
  header_.Flags = afFinalSegment | (options_.Has(oCompress) ? afCompressed : 0);
  // An empty archive ends right behind its header, which is where the first entry will go.
  header_.EndOfData = static_cast<std::uint32_t>(header_.Size());
  // Written when something is first added (or at closing), so that opening a missing
  // archive to extract it never leaves a file behind.
  pendingNew_ = true;
}

void TCustomArchiver::CreateArchiveFile() {
  const std::string nameText = NameText(fileName_);
  std::error_code ec;
  const Path folder = fileName_.parent_path();
  // An error is not looked at here; without the folder, creating the file below fails and is
  // reported.
  if (!folder.empty()) fs::create_directories(folder, ec);
  CheckSpace(static_cast<std::int64_t>(header_.Size()));
  try {
    file_ = std::make_unique<TArchiveFile>(fileName_, TArchiveFile::Mode::Create);
  } catch (const std::exception&) {
    throw EArchiver(FormatText(messages_->CannotCreateFile, nameText));
  }
  // Cleared only after the file exists, so a failed attempt stays pending and the next add tries
  // again.
  pendingNew_ = false;
  changed_ = true;
  WriteHeader();
}

// Brings the archive into a state where entries can be written: creates a pending one, or swaps a
// handle opened for reading for a writable one. Must run after DoOpen and before the first write.
void TCustomArchiver::EnsureWritable() {
  if (pendingNew_) {
    CreateArchiveFile();
    return;
  }
  if (header_.Flags & afReadOnly) throw EArchiver(messages_->ArchiveIsReadOnly);
  if (file_ && file_->Writable()) return;
  try {
    // The writable handle is opened before the old one is released, so a refusal leaves the
    // archive open for reading as it was.
    auto rw = std::make_unique<TArchiveFile>(fileName_, TArchiveFile::Mode::ReadWrite);
    ReleaseFile();
    file_ = std::move(rw);
  } catch (const vela::EReadError&) {
    throw EArchiver(messages_->ArchiveIsReadOnly);
  }
  CheckHeader();
}

// Bytes an ordinary user may still write on the archive's file system: 1000 available blocks of
// 4096 bytes give 4096000. Returns -1 if the system cannot tell, and CheckSpace then leaves out
// the disk test.
std::int64_t TCustomArchiver::FreeSpace() const {
  Path folder = fileName_.parent_path();
  if (folder.empty()) folder = ".";
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
}

// Throws EArchiverFull if the next write does not fit on the disk or within the segment limit. It
// measures from the current file position, so callers seek first. With oNoSpanning neither test is
// made.
void TCustomArchiver::CheckSpace(std::int64_t bytes) {
  if (options_.Has(oNoSpanning)) return;
  std::int64_t free = FreeSpace();
  if (free >= 0) {
    // 64 KiB are kept back: with 100000 bytes free, 34464 may be used. On a nearly full disk the
    // result is negative, so every request fails.
    std::int64_t available = std::min<std::int64_t>(free - 65536, INT32_MAX);
    if (bytes > available) {
      Path folder = fileName_.parent_path();
      throw EArchiverFull(FormatText(Texts().NotEnoughFreeSpaceOn, NameText(folder.empty() ? Path(".") : folder)));
    }
  }
  // A second segment would be needed; the system's archives are always one file.
  const std::int64_t at = file_ ? file_->Position() : 0;
  // With a limit of 1000000 and the position at 999000, a write of 2000 bytes would end at 1001000
  // and is refused.
  if (maxSegmentSize_ > 0 && at + bytes > maxSegmentSize_)
    throw EArchiverFull(messages_->SegmentsNotSupported);
}

// --- the walk ---

bool TCustomArchiver::Matches(const std::string& name) const {
  // "*.*" means every file here. Given to fnmatch it would demand a dot and miss a name such as
  // README.
  if (filter_.empty() || filter_ == "*.*" || filter_ == "*") return true;
  // Case is ignored, so "*.txt" also takes A.TXT.
  return ::fnmatch(filter_.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

namespace {

// The direct content of one folder. ok is false if the listing could not be started or broke off;
// the vectors then hold what was read until then.
struct Listing {
  std::vector<fs::path> files, folders;
  bool ok = true;
};

// Sorted, so that archives do not depend on the order the folder happens to list.
Listing ListFolder(const fs::path& dir) {
  Listing l;
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  if (ec) {
    l.ok = false;
    return l;
  }
  for (; it != end; it.increment(ec)) {
    std::error_code sec;
    // The link itself is examined, not its target. A link to a regular file is listed as a file,
    // but a link to a folder goes into neither list, so the walk cannot run in circles.
    const fs::file_status st = it->symlink_status(sec);
    if (fs::is_directory(st))
      l.folders.push_back(it->path());
    else if (fs::is_regular_file(st) || (fs::is_symlink(st) && fs::is_regular_file(it->status(sec))))
      l.files.push_back(it->path());
  }
  // A failed increment turns the iterator into the end iterator and leaves the loop normally; only
  // ec tells the two cases apart.
  if (ec) l.ok = false;
  std::sort(l.files.begin(), l.files.end());
  std::sort(l.folders.begin(), l.folders.end());
  return l;
}

}  // namespace

// Adds up the sizes Walk is going to meet, with the same filter and the same exclusion of the
// archive. The sum serves progress only, so unreadable files and folders are passed over without
// an error.
long double TCustomArchiver::WalkSize(const Path& dir) const {
  Listing l = ListFolder(dir);
  long double total = 0;
  std::error_code ec;
  for (const Path& f : l.files) {
    if (!Matches(f.filename().string()) || fs::equivalent(f, fileName_, ec)) continue;
    auto size = fs::file_size(f, ec);
    if (!ec) total += static_cast<long double>(size);
  }
  if (options_.Has(oRecurseFolders))
    for (const Path& d : l.folders) total += WalkSize(d);
  return total;
}

// Returns true only if the walk reached its end and no file failed. A file whose error was
// answered with Continue does not stop the walk, but still makes the result false through
// runFailed_.
bool TCustomArchiver::AddDirectory(const Path& folder) {
  if (ShowBusyIfRunning()) return false;
  Operation_ op(*this, opAdding);
  DoOpen();
  Path base = folder;
  // A trailing separator leaves an empty file name: "/a/b/" becomes "/a/b". The root "/" stays as
  // it is.
  while (base.has_filename() == false && base.has_parent_path() && base != base.root_path())
    base = base.parent_path();
  std::error_code ec;
  if (!fs::is_directory(base, ec)) return false;
  // Comes before the walk so that the archive file exists and can be recognised by fs::equivalent
  // if it lies in the folder being added.
  EnsureWritable();
  baseFolder_ = base;
  runFailed_ = false;
  if (progressTotal_ == 0) progressTotal_ = WalkSize(base);
  bool ok = false;
  try {
    ok = Walk(Path());
  } catch (...) {
    // baseFolder_ must not outlive the run: StoredName would measure a later single AddFile
    // against it.
    baseFolder_.clear();
    throw;
  }
  baseFolder_.clear();
  return ok && !runFailed_;
}

// Adds one folder, given relative to baseFolder_: files first, then subfolders, depth first. The
// first false from DoAddFile or from a folder that cannot be listed ends the whole walk.
bool TCustomArchiver::Walk(const Path& sub) {
  const Path dir = sub.empty() ? baseFolder_ : baseFolder_ / sub;
  Listing l = ListFolder(dir);
  if (!l.ok) return false;
  bool notEmpty = false;
  std::error_code ec;
  for (const Path& f : l.files) {
    if (!Matches(f.filename().string())) continue;
    if (fs::equivalent(f, fileName_, ec)) continue;  // the archive itself
    notEmpty = true;
    if (!DoAddFile(f)) return false;
  }
  if (options_.Has(oRecurseFolders)) {
    for (const Path& d : l.folders) {
      notEmpty = true;
      if (!Walk(sub / d.filename())) return false;
    }
  }
  // A folder with no matching file and no subfolder walked is kept as an entry of its own. The "."
  // as last part is what tells DoAddFile that this is a folder.
  if (!notEmpty && options_.Has(oStoreEmptyFolders)) return DoAddFile(dir / ".");
  return true;
}

// --- adding ---

bool TCustomArchiver::AddFile(const Path& path) {
  // A call made while another operation runs, for example from a handler, is turned away before
  // anything changes.
  if (ShowBusyIfRunning()) return false;
  Operation_ op(*this, opAdding);
  DoOpen();
  EnsureWritable();
  return DoAddFile(path);
}

// Builds the name kept in the entry according to pathStorage_. With a base folder "/a/b", the file
// "/a/b/c/d.txt" is stored under psRelative as c\d.txt, with oIncludeStartingDirectory as
// b\c\d.txt, and under psWhole as a\b\c\d.txt.
std::string TCustomArchiver::StoredName(const Path& path, bool folderEntry) const {
  Path rel;
  const std::string full = path.string();
  switch (pathStorage_) {
    case psNone: rel = path.filename(); break;
    case psWhole: rel = path.relative_path(); break;
    case psRelative: {
      const std::string base = baseFolder_.string();
      if (baseFolder_.empty()) {
        // No walk is running, so there is no folder to be relative to.
        rel = path.filename();
      } else if (full.size() > base.size() && full.compare(0, base.size(), base) == 0 &&
                 (base.back() == '/' || full[base.size()] == '/')) {
        // The test above wants a separator at the end of the base, so "/a/bc" does not count as
        // lying in "/a/b". The separator is skipped here unless the base already ends with it, as
        // "/" does.
        rel = Path(full.substr(base.size() + (base.back() == '/' ? 0 : 1)));
        if (options_.Has(oIncludeStartingDirectory)) rel = baseFolder_.filename() / rel;
      } else {
        rel = path.relative_path();
      }
      break;
    }
  }
  (void)folderEntry;
  auto stored = RelativeToStoredName(rel);
  if (!stored) throw EArchiver(FormatText(messages_->FileNameNotConvertible, PathText(path.filename())));
  return *stored;
}

// Adds one file or, for a path ending in ".", one folder entry. False means that the path is not a
// regular file; true is also returned when OnAddFile declines the file or its error was answered
// with Continue.
bool TCustomArchiver::DoAddFile(const Path& path) {
  if (header_.Flags & afReadOnly) throw EArchiver(messages_->ArchiveIsReadOnly);
  const bool folderEntry = path.filename() == ".";
  struct stat st {};
  if (!folderEntry && (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))) return false;

  TFileEntry e;
  e.Segment = header_.Segment;
  e.Flags = folderEntry ? (efFolder | efLastPart) : efFile;
  if (!folderEntry) {
    e.Attributes = faArchive | ((st.st_mode & S_IWUSR) ? 0 : faReadOnly);
    e.Date = DateFromUnixTime(st.st_mtime);
  } else {
    e.Attributes = faDirectory;
  }
  const long double processedBefore = processed_;
  try {
    e.Name = StoredName(path, folderEntry);
    if (folderEntry) {
      WriteFolderEntry(e);
      return true;
    }
    // Sizes are 32-bit fields in the entry, so this test has to come before the cast.
    if (static_cast<std::uint64_t>(st.st_size) > UINT32_MAX)
      throw EArchiver(FormatText(messages_->FileTooLarge, PathText(path)));
    e.Size = static_cast<std::uint32_t>(st.st_size);
    // AddDirectory has set the total for the whole run already; this serves a file added alone.
    if (progressTotal_ == 0) progressTotal_ = e.Size;
    bool accept = true;
    if (OnAddFile) OnAddFile(this, e, accept);
    if (!accept) {
      // A declined file counts as done, otherwise progress would never reach the total that
      // includes it.
      processed_ += e.Size;
      ReportProgress();
      return true;
    }
    const std::string sizeText = ThousandsText(e.Size);
    if (OnDisplayMessage)
      OnDisplayMessage(this, FormatText(Texts().AddingFile, PathText(path.filename()), sizeText));
    if (OnAddToLog) OnAddToLog(this, FormatText(Texts().AddingFile, PathText(path), sizeText));
    std::unique_ptr<TArchiveFile> source;
    try {
      source = std::make_unique<TArchiveFile>(path, TArchiveFile::Mode::Read);
    } catch (const std::exception&) {
      throw EArchiver(FormatText(messages_->CannotOpenFile, PathText(path)));
    }
    // The size the entry names is the size of the file as it is read now.
    if (source->Size() != static_cast<std::int64_t>(e.Size))
      throw EArchiver(FormatText(messages_->CannotOpenFile, PathText(path)));
    WriteFile(e, *source);
    return true;
  } catch (const EArchiverAbort&) {
    // An abort goes straight to the caller and is not offered to HandleFileError.
    throw;
  } catch (const EArchiverFull&) {
    throw;  // every file after this one would fail alike
  } catch (const std::exception& ex) {
    switch (HandleFileError(ex, e)) {
      case ErrorOutcome::Continue:
        // Counts the file as done in full, whatever was written of it: if 300 of 1000 bytes were
        // through, processed_ ends 1000 above its old value, not 300 or 1300.
        processed_ = processedBefore + e.Size;
        runFailed_ = true;
        ReportProgress();
        return true;
      case ErrorOutcome::SilentAbort: throw EArchiverAbort();
      case ErrorOutcome::Rethrow: throw;
    }
  }
  return false;
}

void TCustomArchiver::WriteFolderEntry(TFileEntry& e) {
  const std::string bytes = [&] {
    e.EntryOffset = header_.EndOfData;
    return EntryBytes(e);
  }();
  // The seek comes before CheckSpace, which measures from the file position.
  file_->Seek(header_.EndOfData);
  CheckSpace(static_cast<std::int64_t>(bytes.size()));
  file_->WriteBytes(bytes.data(), bytes.size());
  header_.EndOfData = static_cast<std::uint32_t>(file_->Position());
  ++header_.EntryCount;
  ++header_.SegmentEntryCount;
  WriteHeader();
  changed_ = true;
  if (options_.Has(oMaintainFileDirectory)) fileList_.push_back(e);
}

// Writes the entry with zero sizes, then the blocks, then the entry again with its final numbers.
// The header follows last, so until then the archive on disk still ends before this file.
void TCustomArchiver::WriteFile(TFileEntry& e, TArchiveFile& source) {
  e.EntryOffset = header_.EndOfData;
  e.Flags = efFile;
  e.StoredSize = e.PartSize = e.PartStored = 0;
  std::string bytes = EntryBytes(e);
  file_->Seek(header_.EndOfData);
  CheckSpace(static_cast<std::int64_t>(bytes.size()));
  file_->WriteBytes(bytes.data(), bytes.size());
  changed_ = true;
  // WriteBlocks adds to these two header fields as it goes, so they are kept for the case that it
  // fails halfway.
  const long double segmentSize = header_.SegmentSize, segmentStored = header_.SegmentStored;
  try {
    WriteBlocks(e, source);
  } catch (...) {
    // The blocks written so far lie behind the end of data and do not count.
    header_.SegmentSize = segmentSize;
    header_.SegmentStored = segmentStored;
    throw;
  }
  // Taken before seeking back to the entry, since the position is the end of the data only at this
  // moment.
  const std::int64_t end = file_->Position();
  if (end > UINT32_MAX) throw EArchiver(FormatText(messages_->FileTooLarge, NameText(fileName_)));
  e.Flags |= efLastPart;
  // Overwrites the first version in place, so it must come out at the same length; a longer one
  // would run into the first block.
  bytes = EntryBytes(e);
  file_->Seek(e.EntryOffset);
  file_->WriteBytes(bytes.data(), bytes.size());
  header_.EndOfData = static_cast<std::uint32_t>(end);
  ++header_.EntryCount;
  ++header_.SegmentEntryCount;
  header_.TotalSize += e.Size;
  header_.TotalStored += e.StoredSize;
  WriteHeader();
  if (options_.Has(oMaintainFileDirectory)) fileList_.push_back(e);
  if (OnFileAdded) OnFileAdded(this, e);
}

// Cuts the source into blocks of at most header_.BlockSize, each with a head of length and check
// value. A file of 100000 bytes with a block size of 65536 gives blocks of 65536 and 34464 bytes.
void TCustomArchiver::WriteBlocks(TFileEntry& e, TArchiveFile& source) {
  if (e.Size == 0) return;
  EnsureBuffers();
  const std::uint32_t blockSize = header_.BlockSize;
  const int room = static_cast<int>(BufferSize());
  // Room is left in front of the data in both buffers, so the head can be put there and written
  // together with the block in one call.
  unsigned char* raw = buf1_.data() + kBlockHeadSize;
  unsigned char* packed = buf2_.data() + kBlockHeadSize;
  std::uint32_t done = 0;
  while (done < e.Size) {
    const std::uint32_t n = std::min(blockSize, e.Size - done);
    source.ReadExact(raw, n);
    unsigned char* data = raw;
    std::uint32_t m = n;
    bool compressed = false;
    if (header_.Flags & afCompressed) {
      int destSize = room;
      // The compressed form is used only if it is really shorter; at equal length the raw bytes
      // are stored, which saves the reader the expansion.
      if (CompressBlock(packed, destSize, raw, static_cast<int>(n)) && destSize > 0 &&
          static_cast<std::uint32_t>(destSize) < n) {
        data = packed;
        m = static_cast<std::uint32_t>(destSize);
        compressed = true;
      }
    }
    // The sign carries the kind of block: 20000 means 20000 compressed bytes, -65536 means 65536
    // raw ones. ReadBlocks depends on this.
    const std::int32_t length = compressed ? static_cast<std::int32_t>(m) : -static_cast<std::int32_t>(m);
    // Taken over the bytes as stored, so the reader can test a block before expanding it.
    const std::uint32_t check = ArchiveCheckValue(data, m);
    unsigned char* head = data - kBlockHeadSize;
    std::memcpy(head, &length, 4);
    std::memcpy(head + 4, &check, 4);
    CheckSpace(static_cast<std::int64_t>(m + kBlockHeadSize));
    file_->WriteBytes(head, m + kBlockHeadSize);
    e.PartSize += n;
    e.PartStored += m + kBlockHeadSize;
    e.StoredSize += m + kBlockHeadSize;
    header_.SegmentSize += n;
    header_.SegmentStored += m + kBlockHeadSize;
    processed_ += n;
    done += n;
    ReportProgress();
  }
}

// --- the concrete component ---

// One expansion state for all blocks of a run.
struct TArchiver::Inflater {
  z_stream zs{};
  // Set once inflateInit2 has succeeded; the destructor may end only a stream that was started.
  bool ready = false;
  ~Inflater() {
    if (ready) inflateEnd(&zs);
  }
};

TArchiver::TArchiver() = default;

// Defined here, where Inflater is complete, because deleting inflater_ needs its destructor.
TArchiver::~TArchiver() = default;

int TArchiver::CompressionLevelValue() const {
  switch (compressionLevel_) {
    case clMaximum: return 9;
    case clNormal: return Z_DEFAULT_COMPRESSION;
    case clFast: return 5;
    case clSuperFast: return 1;
    // Level 0 makes a stream slightly longer than its input, so WriteBlocks ends up storing the
    // raw block.
    case clNone: return 0;
  }
  return Z_DEFAULT_COMPRESSION;
}

bool TArchiver::CompressBlock(void* dest, int& destSize, const void* src, int srcSize) {
  if (OnCompressBlock) return OnCompressBlock(this, dest, destSize, src, srcSize, compressionLevel_);
  uLongf out = static_cast<uLongf>(destSize);
  int rc = compress2(static_cast<Bytef*>(dest), &out, static_cast<const Bytef*>(src),
                     static_cast<uLong>(srcSize), CompressionLevelValue());
  if (rc == Z_BUF_ERROR) return false;  // longer than the block: it is stored
  if (rc != Z_OK) throw EArchiverCompress(Texts().CouldNotCompressBlock);
  destSize = static_cast<int>(out);
  return true;
}

bool TArchiver::UncompressBlock(void* dest, int& destSize, const void* src, int srcSize) {
  if (OnUncompressBlock) return OnUncompressBlock(this, dest, destSize, src, srcSize);
  // A block is one zlib stream: a 2-byte head, deflate data and the Adler-32 of the output.
  // The block's own check value already covers every stored byte, so the deflate data is
  // expanded raw and the head and the stream's exact end are checked instead of Adler-32.
  const auto* in = static_cast<const unsigned char*>(src);
  // Two head bytes and four of Adler-32 are the least a stream has; a shorter block would make the
  // subtraction below negative.
  if (srcSize < 6 || destSize < 0) return false;
  const unsigned cmf = in[0], flg = in[1];
  // The two head bytes, read as one number, must be divisible by 31: 0x78 0x9C is 30876, or 31
  // times 996. Bit 0x20 announces a preset dictionary, which is not supported.
  if ((cmf & 0x0F) != Z_DEFLATED || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20)) return false;
  if (!inflater_) inflater_ = std::make_unique<Inflater>();
  z_stream& zs = inflater_->zs;
  if (!inflater_->ready) {
    // A negative window size makes zlib expect raw deflate data without head or trailer.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
    inflater_->ready = true;
  } else if (inflateReset(&zs) != Z_OK) {
    return false;
  }
  zs.next_in = const_cast<Bytef*>(in + 2);
  zs.avail_in = static_cast<uInt>(srcSize - 6);
  zs.next_out = static_cast<Bytef*>(dest);
  zs.avail_out = static_cast<uInt>(destSize);
  // Everything must expand in one call: an output that does not fit, a stream that stops early and
  // input left over are all refused.
  if (inflate(&zs, Z_FINISH) != Z_STREAM_END || zs.avail_in != 0) return false;
  destSize = static_cast<int>(zs.total_out);
  return true;
}
