#pragma once
// The archive component's message sets and the small windows it shows itself. Texts are
// Shift-JIS bytes (the English sets are plain ASCII); windows go through the shared
// message-box service, so tests script them.
#include <cstdint>
#include <string>
#include <string_view>

enum TLanguage {
  lgAutomatic,
  lgEnglish,
  lgFrench,
  lgChinese,
  lgChineseGB,
  lgPortuguese,
  lgGerman,
  lgItalian,
  lgRussian,
  lgSpanish,
  lgDanish,
  lgDutch,
  lgCzech
};

// The language lgAutomatic stands for: the user's locale, English for every language
// without a set of its own (Japanese included).
TLanguage AutomaticLanguage();

class TMessages {
 public:
  TMessages() { LoadTexts(); }
  virtual ~TMessages() = default;
  TMessages(const TMessages&) = default;
  TMessages& operator=(const TMessages&) = default;

  TLanguage Language() const { return language_; }
  // Reloads the texts of the language.
  void SetLanguage(TLanguage language);
  // Copies every text of the kinds both sets have, and the language.
  virtual void Assign(const TMessages& source);

  std::string BadSignature, FileNameNeeded, SystemMessage, AcceptArchiveFailed, EnterCryptKey,
      EnterDecryptKey, KeyTooShort, ConfirmCryptKey, KeyNotConfirmed, ArchiveIsReadOnly,
      CanNotCreateArchive, CannotCreateDir, SelectADirectory, Ok, Cancel, Information, Warning,
      Confirmation, Error, CanNotBuildTempFileName, Yes, YesToAll, No, AFile, CanContinue,
      UnknownVersion, CannotCreateFile, CannotOpenFile, ArchiverBusy,
      CantUseSolidArchiveWithExternalStream;
  // Texts of this implementation's own refusals.
  std::string CannotDeleteArchive, SegmentsNotSupported, SolidNotSupported, CryptNotSupported,
      ArchiveDamaged, FileTooLarge, FileNameNotConvertible;

 protected:
  virtual void LoadTexts();

 private:
  TLanguage language_ = lgAutomatic;
};

class TExtrMessages : public TMessages {
 public:
  TExtrMessages() { LoadExtrTexts(); }
  void Assign(const TMessages& source) override;

  std::string CouldNotUncompressBlock, NeedExtractPath, InsertDisk, LocateSegment, WrongSegment,
      InsertLastSegment, LocateLastSegment, WrongLastSegment, WrongNextSegment, BadCRC, BadKey,
      AskOverwrite, ReplaceFile, WithFile, ConfirmFileOverwrite, ExtractingFile,
      LoadingArchiveContnent, UncompressingSolidArchive, CheckingFile;
  std::string UnsafeName, NameTooLong, SizeMismatch;

 protected:
  void LoadTexts() override;

 private:
  void LoadExtrTexts();
};

class TArchMessages : public TExtrMessages {
 public:
  TArchMessages() { LoadArchTexts(); }
  void Assign(const TMessages& source) override;

  std::string CouldNotCompressBlock, DeleteFileEventNeeded, CouldNotRenameArchive, InsertNewDisk,
      SelectNewPlace, NotEnoughFreeSpaceOn, UnableToDeleteFiles, ConfirmFileDeletion,
      MaxSegmentSizeTooSmall, CantPerformThisOp, AddingFile, DeletingFiles, DeleteFile,
      MakingSFXArchive, CompressingSolidArchive, CopyingArchive, CouldNotCopyArchive, UpdatingFile,
      ReplacingFile, CantDeleteInExtStr;

 protected:
  void LoadTexts() override;

 private:
  void LoadArchTexts();
};

// printf-like filling of one %s or %d in a message text.
std::string FormatText(std::string_view pattern, std::string_view arg);
std::string FormatText(std::string_view pattern, long long arg);
// Two conversions filled in order ("Adding %s (%.0n)").
std::string FormatText(std::string_view pattern, std::string_view first, std::string_view second);
// "%.0n": thousands separators, no decimals.
std::string ThousandsText(long double value);
// A name fit for the windows: control characters shown as "?", cut to fewer than 50
// characters.
std::string ShortenFileName(std::string_view name);

enum TArchiveMessageKind { amkWarning, amkError, amkInformation, amkConfirmation };

// The component's message box: caption and icon of its kind, the given buttons.
int ArchiverMessageBox(const TMessages& texts, std::string_view text, TArchiveMessageKind kind,
                       unsigned buttons);

struct TFileFacts {
  std::string Name;  // Shift-JIS
  long double Size = 0;
  double Date = 0;
};

// The overwrite question: mrYes, mrYesToAll, mrNo or mrCancel.
int AskOverwriteFile(const TExtrMessages& texts, const TFileFacts& existing, const TFileFacts& entry);
// The question after a per-file error: mrYes, mrYesToAll or mrNo.
int AskContinueAfterError(const TMessages& texts, std::string_view error, const TFileFacts& entry);
