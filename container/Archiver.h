#pragma once
// The archive component: every document and template file is an archive of a work folder.
//
//   TArchiver a;                          TArchiver a;
//   a.SetFileName(archivePath);           a.SetFileName(documentPath);
//   a.Open();   // or Reset()             a.SetExtractPath(workFolder);
//   bool ok = a.AddDirectory(folder);     a.Open();
//   a.Close();                            a.ExtractAll();
//                                         a.Close();
//
// Failures end as exceptions (EArchiver and kin, or EArchiverAbort for an abort the user
// chose); a false AddDirectory means the archive does not hold the whole folder.
#include "container/ArchMessages.h"
#include "container/ArchiveFormat.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class TArchiveFile;

class EArchiver : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EArchiverCompress : public EArchiver {
 public:
  using EArchiver::EArchiver;
};
class EArchiverUncompress : public EArchiver {
 public:
  using EArchiver::EArchiver;
};
class EArchiverBadCRC : public EArchiver {
 public:
  using EArchiver::EArchiver;
};
class EArchiverBadKey : public EArchiver {
 public:
  using EArchiver::EArchiver;
};
// The archive's one segment takes nothing more: too little space where it lies, or its
// largest size reached. Not a fault of one file: the run ends, as any further file would need
// room too, and no question is asked.
class EArchiverFull : public EArchiver {
 public:
  using EArchiver::EArchiver;
};
// The silent abort: the user has already been asked, callers only note the failure.
class EArchiverAbort : public std::runtime_error {
 public:
  EArchiverAbort() : std::runtime_error("Operation aborted") {}
};

enum TErrorAction { eaContinue, eaAbort, eaAsk };
enum TRestoreAction { raOverwrite, raSkip, raUpdate, raAsk, raExistingOnly, raUpdateExisting };
enum TPathStorage { psNone, psWhole, psRelative };
enum TCompressionLevel { clMaximum, clNormal, clFast, clSuperFast, clNone };
enum TAddMode { amAdd, amAddAndReplace, amUpdate, amFreshen };

enum TOption {
  oStoreEmptyFolders,
  oShowEmptyFolders,
  oCreateReadOnly,
  oCreateSolidArchives,
  oCompress,
  oCrypt,
  oEraseFirstDisk,
  oEraseNewDisk,
  oConfirmFileDeletion,
  oEnumerateAfterOpen,
  oIncludeStartingDirectory,
  oRecurseFolders,
  oOpenSingleSegment,
  oRestorePath,
  oSecureAccess,
  oWriteSFXCode,
  oEncryptFiles,
  oMaintainFileDirectory,
  oNoSpanning,
  oShowBusyMessage,
  oDoNotUpdateFirstSegment
};

class TOptions {
 public:
  constexpr TOptions() = default;
  constexpr explicit TOptions(std::uint32_t bits) : bits_(bits) {}
  static constexpr TOptions Defaults() { return TOptions(0x86991); }
  constexpr bool Has(TOption o) const { return (bits_ >> o) & 1u; }
  constexpr TOptions With(TOption o) const { return TOptions(bits_ | (1u << o)); }
  constexpr TOptions Without(TOption o) const { return TOptions(bits_ & ~(1u << o)); }
  constexpr std::uint32_t Bits() const { return bits_; }
  constexpr bool operator==(const TOptions&) const = default;

 private:
  std::uint32_t bits_ = 0;
};

enum TOperation { opNone, opOpening, opAdding, opExtracting, opEnumerating };

class TArchiverRoot {
 public:
  using Path = std::filesystem::path;

  TArchiverRoot();
  virtual ~TArchiverRoot();
  TArchiverRoot(const TArchiverRoot&) = delete;
  TArchiverRoot& operator=(const TArchiverRoot&) = delete;

  // Copies the settings (not the events, not the archive state).
  virtual void Assign(const TArchiverRoot& source);

  int BlockSize() const { return blockSize_; }
  void SetBlockSize(int value);  // outside 1024 .. 1 MiB: ignored
  TErrorAction ErrorAction() const { return errorAction_; }
  void SetErrorAction(TErrorAction v) { errorAction_ = v; }
  const Path& FileName() const { return fileName_; }
  void SetFileName(const Path& name);  // another name closes the archive first
  const std::string& Filter() const { return filter_; }
  void SetFilter(const std::string& v) { filter_ = v; }
  TLanguage Language() const { return messages_->Language(); }
  void SetLanguage(TLanguage v) { messages_->SetLanguage(v); }
  const TMessages& Messages() const { return *messages_; }
  void SetMessages(const TMessages& v) { messages_->Assign(v); }
  TOptions Options() const { return options_; }
  void SetOptions(TOptions v) { options_ = v; }

  const TArchiveHeader& Header() const { return header_; }
  bool IsOpen() const { return open_; }
  bool IsBusy() const { return nesting_ > 0; }
  TOperation Operation() const { return operation_; }
  const std::vector<TFileEntry>& FileList() const { return fileList_; }

  void Open();
  void Close();
  // Deletes the archive and opens it anew (empty). False when there was no file; a file
  // that cannot be deleted is an error, so new entries never land behind old ones.
  bool Reset();
  // Opens a new, empty archive over an existing regular file, which is written in place: it
  // keeps its inode, and a lock held on it holds on. False when there is no such file.
  bool ResetInPlace();
  // Closes and deletes the archive file; true when a file was deleted.
  bool DeleteArchive();
  // Only while the archive holds no entry.
  void SetComment(const std::string& comment);

  std::function<void(TArchiverRoot* Sender, const TArchiveHeader& Header, bool& Accept)> OnAcceptArchive;
  std::function<void(TArchiverRoot* Sender, TUserData& UserData)> OnWriteUserData;
  std::function<void(TArchiverRoot* Sender, const std::exception& E, const TFileEntry& FileEntry,
                     TErrorAction& ErrorAction)>
      OnError;
  std::function<void(TArchiverRoot* Sender, int Percent)> OnFileProgress;
  std::function<void(TArchiverRoot* Sender)> OnStartOperation, OnFinishOperation, OnBeforeOpen,
      OnAfterOpen, OnBeforeClose, OnAfterClose, OnAfterHeaderUpdate, OnClearFileList;
  std::function<void(TArchiverRoot* Sender, std::uint32_t& Signature)> OnGetSignature;
  std::function<void(TArchiverRoot* Sender, const std::string& Comment)> OnShowComment;
  // Elapsed and estimated remaining time as fractions of a day.
  std::function<void(TArchiverRoot* Sender, double ElapsedTime, double RemainingTime)> OnShowTiming;
  std::function<void(TArchiverRoot* Sender, const std::string& Msg)> OnDisplayMessage, OnAddToLog;

 protected:
  enum class ErrorOutcome { Continue, SilentAbort, Rethrow };

  // One operation bracket; nested brackets count.
  class Operation_ {
   public:
    Operation_(TArchiverRoot& owner, TOperation kind);
    ~Operation_();
    Operation_(const Operation_&) = delete;
    Operation_& operator=(const Operation_&) = delete;

   private:
    TArchiverRoot& owner_;
  };

  virtual const char* ClassName() const { return "TArchiverRoot"; }
  virtual std::uint32_t GetSignature();
  virtual void StartOperation(TOperation kind);
  virtual void FinishOperation();
  virtual std::size_t BufferSize() const { return header_.BlockSize; }
  // A missing archive at opening: the base component cannot make one.
  virtual void NewArchive();
  // Writes the archive prepared by NewArchive to disk.
  virtual void CreateArchiveFile();
  virtual void PrepareTotals() {}
  virtual void AfterOpen();

  bool ShowBusyIfRunning();
  void DoOpen();
  void ReleaseFile();
  void CheckHeader();
  void WriteHeader();
  TFileEntry ReadEntry();
  void EnsureBuffers();
  void ReportProgress();
  ErrorOutcome HandleFileError(const std::exception& e, const TFileEntry& entry);
  [[noreturn]] void Damaged(const std::string& what) const;
  std::string NameText(const Path& p) const;

  std::unique_ptr<TMessages> messages_;
  int blockSize_ = static_cast<int>(kDefaultBlockSize);
  TErrorAction errorAction_ = eaAsk;
  Path fileName_;
  std::string filter_ = "*.*";
  TOptions options_ = TOptions::Defaults();

  std::unique_ptr<TArchiveFile> file_;
  TArchiveHeader header_;
  bool open_ = false;
  bool pendingNew_ = false;  // opened on a missing file, not yet written
  bool newInPlace_ = false;  // the next open starts a new archive over the file there
  bool changed_ = false;
  int nesting_ = 0;
  TOperation operation_ = opNone;
  std::vector<unsigned char> buf1_, buf2_;  // block head room + BufferSize() each
  long double progressTotal_ = 0;
  long double processed_ = 0;
  int filesProcessed_ = 0;
  bool yesToAllErrors_ = false;
  std::chrono::steady_clock::time_point started_;
  std::vector<TFileEntry> fileList_;
};

class TCustomExtractor : public TArchiverRoot {
 public:
  TCustomExtractor();
  void Assign(const TArchiverRoot& source) override;

  const Path& ExtractPath() const { return extractPath_; }
  void SetExtractPath(const Path& v) { extractPath_ = v; }
  TRestoreAction RestoreAction() const { return restoreAction_; }
  void SetRestoreAction(TRestoreAction v) { restoreAction_ = v; }
  const TExtrMessages& Messages() const { return static_cast<const TExtrMessages&>(*messages_); }

  void ExtractAll();
  void Enumerate();

  std::function<void(TArchiverRoot* Sender, const TFileEntry& FileEntry)> OnEnumeration;
  std::function<void(TArchiverRoot* Sender, const TFileEntry& FileEntry, Path& DestPath, bool& Accept)>
      OnExtractFile;
  std::function<void(TArchiverRoot* Sender, int Index, Path& DestPath, bool& Accept)> OnExtractFileByIndex;
  std::function<void(TArchiverRoot* Sender, const TFileEntry& FileEntry, const Path& DestPath)>
      OnFileExtracted;
  std::function<bool(TArchiverRoot* Sender, void* DestBlock, int& DestSize, const void* SrcBlock, int SrcSize)>
      OnUncompressBlock;

 protected:
  const char* ClassName() const override { return "TCustomExtractor"; }
  void StartOperation(TOperation kind) override;
  void PrepareTotals() override;
  void AfterOpen() override;
  // Expands src into dest (room destSize on entry); false when it does not expand.
  [[nodiscard]] virtual bool UncompressBlock(void* dest, int& destSize, const void* src, int srcSize);

  const TExtrMessages& Texts() const { return static_cast<const TExtrMessages&>(*messages_); }
  void DoEnumerate();
  void ExtractEntry(const TFileEntry& entry, std::int64_t dataStart, const Path& root, int index);
  void ReadBlocks(const TFileEntry& entry, TArchiveFile& target);
  void SkipEntry(const TFileEntry& entry, std::int64_t dataStart);
  // False when the existing target is to be kept.
  bool MayReplace(const TFileEntry& entry, const Path& target);

  Path extractPath_;
  TRestoreAction restoreAction_ = raAsk;
  bool overwriteAll_ = false;
};

class TCustomArchiver : public TCustomExtractor {
 public:
  TCustomArchiver();
  ~TCustomArchiver() override;
  void Assign(const TArchiverRoot& source) override;

  TAddMode AddMode() const { return addMode_; }
  void SetAddMode(TAddMode v) { addMode_ = v; }
  TCompressionLevel CompressionLevel() const { return compressionLevel_; }
  void SetCompressionLevel(TCompressionLevel v) { compressionLevel_ = v; }
  int MaxSegmentSize() const { return maxSegmentSize_; }
  void SetMaxSegmentSize(int v);
  int MinFreeSpace() const { return minFreeSpace_; }
  void SetMinFreeSpace(int v) { minFreeSpace_ = v; }
  TPathStorage PathStorage() const { return pathStorage_; }
  void SetPathStorage(TPathStorage v) { pathStorage_ = v; }
  const TArchMessages& Messages() const { return static_cast<const TArchMessages&>(*messages_); }

  // Adds the folder's files (through OnAddFile). False when the folder is missing, a file
  // vanished, or a file could not be added: the archive then lacks part of the folder.
  [[nodiscard]] bool AddDirectory(const Path& folder);
  // One file, or a folder entry for a path whose name is ".".
  [[nodiscard]] bool AddFile(const Path& path);

  std::function<void(TArchiverRoot* Sender, TFileEntry& FileEntry, bool& Accept)> OnAddFile;
  std::function<void(TArchiverRoot* Sender, const TFileEntry& FileEntry)> OnFileAdded;
  std::function<bool(TArchiverRoot* Sender, void* DestBlock, int& DestSize, const void* SrcBlock, int SrcSize,
                     TCompressionLevel Level)>
      OnCompressBlock;

 protected:
  const char* ClassName() const override { return "TCustomArchiver"; }
  void NewArchive() override;
  void CreateArchiveFile() override;
  // Compresses src into dest (room destSize on entry); false when it does not fit.
  [[nodiscard]] virtual bool CompressBlock(void* dest, int& destSize, const void* src, int srcSize);
  virtual int CompressionLevelValue() const { return static_cast<int>(compressionLevel_); }
  // Bytes free where the archive lies; -1 when unknown.
  virtual std::int64_t FreeSpace() const;

  const TArchMessages& Texts() const { return static_cast<const TArchMessages&>(*messages_); }
  void EnsureWritable();
  [[nodiscard]] bool DoAddFile(const Path& path);
  [[nodiscard]] bool Walk(const Path& sub);
  long double WalkSize(const Path& dir) const;
  bool Matches(const std::string& name) const;
  std::string StoredName(const Path& path, bool folderEntry) const;
  void WriteFolderEntry(TFileEntry& entry);
  void WriteFile(TFileEntry& entry, TArchiveFile& source);
  void WriteBlocks(TFileEntry& entry, TArchiveFile& source);
  void CheckSpace(std::int64_t bytes);

  TAddMode addMode_ = amAdd;
  TCompressionLevel compressionLevel_ = clNormal;
  int maxSegmentSize_ = 0;
  int minFreeSpace_ = 1048576;
  TPathStorage pathStorage_ = psRelative;
  Path baseFolder_;
  bool runFailed_ = false;
};

class TArchiver : public TCustomArchiver {
 public:
  TArchiver();
  ~TArchiver() override;

 protected:
  const char* ClassName() const override { return "TArchiver"; }
  [[nodiscard]] bool CompressBlock(void* dest, int& destSize, const void* src, int srcSize) override;
  [[nodiscard]] bool UncompressBlock(void* dest, int& destSize, const void* src, int srcSize) override;
  int CompressionLevelValue() const override;
  std::size_t BufferSize() const override { return header_.BlockSize + header_.BlockSize / 100; }

 private:
  struct Inflater;
  std::unique_ptr<Inflater> inflater_;
};
