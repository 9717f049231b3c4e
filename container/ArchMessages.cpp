// The archive component's message texts by language and the windows that show them.
#include "container/ArchMessages.h"

#include "container/ArchiveFormat.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

// Holds the archive component's English texts, fills arguments into them and shows them in message
// boxes. Each set class loads its texts level by level: its LoadTexts runs the one of its base and
// then its own private loader. The texts are plain strings that a reload or an Assign overwrites.
// The question functions further down join fields of such a set with shortened names and a line of
// size and date, hand the request to vela::RunMessage and reduce its answer to the results their
// callers expect.
TLanguage AutomaticLanguage() {
  // Only the English sets exist; every locale gets them, as Japanese always did.
  return lgEnglish;
}

// LoadTexts is virtual, so on a TArchMessages this one call refills the texts of all three levels.
// A text the caller had changed by hand is lost. The language is only recorded; the same texts are
// loaded for each value.
void TMessages::SetLanguage(TLanguage language) {
  language_ = language;
  LoadTexts();
}

// Copies the TMessages part alone. When a derived Assign falls back to this, the texts that the
// derived class adds keep their present values.
void TMessages::Assign(const TMessages& source) {
  *this = source;
}

// The constructor of TMessages runs this very version even for a derived object, because a virtual
// call made during construction does not reach the derived class. That is why each derived
// constructor calls its own loader.
void TMessages::LoadTexts() {
  BadSignature = "Bad signature: file \"%s\" is not a valid archive";
  FileNameNeeded = "\"Archiver\" needs property \"FileName\"";
  SystemMessage = "System Message";
  AcceptArchiveFailed = "This archive can not be used";
  EnterCryptKey = "Enter the encrypt key:";
  EnterDecryptKey = "Enter the decrypt key:";
  KeyTooShort = "The key is too short. It must contain %d chars at least.";
  ConfirmCryptKey = "Confirm the encrypt key:";
  KeyNotConfirmed = "The key could not be confirmed. Enter it again.";
  ArchiveIsReadOnly = "Archive is ReadOnly";
  CanNotCreateArchive = "This component can not create an archive";
  CannotCreateDir = "Can not create directory";
  SelectADirectory = "Select a directory:";
  Ok = "OK";
  Cancel = "Cancel";
  Information = "Information";
  Warning = "Warning";
  Confirmation = "Confirmation";
  Error = "Error";
  CanNotBuildTempFileName = "Can not build a temporary FileName";
  Yes = "&Yes";
  YesToAll = "Yes to &All";
  No = "&No";
  AFile = "File";
  CanContinue = "Do you want to continue ?";
  UnknownVersion = "Unknown version";
  CannotCreateFile = "Can not create %s";
  CannotOpenFile = "Can not open %s";
  ArchiverBusy = "Component %s is busy. Abort current operation and try again";
  CantUseSolidArchiveWithExternalStream = "Can't use a solid Archive with an external stream";
  CannotDeleteArchive = "Can not delete %s";
  SegmentsNotSupported = "Archives of several segments are not supported";
  SolidNotSupported = "Solid archives are not supported";
  CryptNotSupported = "Enciphered archives are not supported";
  ArchiveDamaged = "The archive is damaged: %s";
  FileTooLarge = "The file %s is too large for an archive";
  FileNameNotConvertible = "The file name %s can not be stored in an archive";
}

// The cast looks at the real type of the source: a TExtrMessages or a class derived from it gives
// both levels, a plain TMessages only the base texts and the language.
void TExtrMessages::Assign(const TMessages& source) {
  if (auto* s = dynamic_cast<const TExtrMessages*>(&source))
    static_cast<TExtrMessages&>(*this) = *s;
  else
    TMessages::Assign(source);
}

// Reached through SetLanguage, when the object is complete; the constructor calls LoadExtrTexts
// directly, as the base texts are already loaded by then.
void TExtrMessages::LoadTexts() {
  TMessages::LoadTexts();
  LoadExtrTexts();
}

void TExtrMessages::LoadExtrTexts() {
  CouldNotUncompressBlock = "Could not uncompress Block";
  NeedExtractPath = "I need a path for the extraction (property ExtractPath)";
  InsertDisk = "Insert disk for segment #%d in drive %s";
  LocateSegment = "Locate segment #%d of Archive %s";
  WrongSegment = "This was not the segment #%d of Archive %s !";
  InsertLastSegment = "Insert disk containing the last segment in drive %s";
  LocateLastSegment = "Locate last segment of Archive %s";
  WrongLastSegment = "This is not the last segment !";
  WrongNextSegment = "This segment is not the next in the sequence";
  BadCRC = "Bad CRC: data stored in the archive is corrupted";
  BadKey = "The file could not be decrypted. You entered a bad key";
  AskOverwrite = "";
  ReplaceFile = "Replace File :";
  WithFile = "With File :";
  ConfirmFileOverwrite = "Confirm File Overwrite";
  ExtractingFile = "Extracting %s (%d)";
  LoadingArchiveContnent = "Loading archive content...";
  UncompressingSolidArchive = "Uncompressing solid archive...";
  CheckingFile = "Checking %s (%d)";
  UnsafeName = "The name %s in the archive leads outside the extraction folder";
  NameTooLong = "The name %s in the archive is too long for a file name";
  SizeMismatch = "The data of %s in the archive does not match its size";
}

// Steps down by the type of the source: a TArchMessages copies everything, a TExtrMessages the two
// lower levels, a plain TMessages the lowest one.
void TArchMessages::Assign(const TMessages& source) {
  if (auto* s = dynamic_cast<const TArchMessages*>(&source))
    static_cast<TArchMessages&>(*this) = *s;
  else
    TExtrMessages::Assign(source);
}

void TArchMessages::LoadTexts() {
  TExtrMessages::LoadTexts();
  LoadArchTexts();
}

void TArchMessages::LoadArchTexts() {
  CouldNotCompressBlock = "Could not compress Block";
  DeleteFileEventNeeded =
      "You must define the event OnDeleteFile in order to filter the files that must be deleted.";
  CouldNotRenameArchive = "Could not rename archive from \"%s\" to \"%s\"";
  InsertNewDisk = "Insert new disk for segment #%d in drive %s";
  SelectNewPlace = "Select a new place for storing the segment #%d of Archive %s";
  NotEnoughFreeSpaceOn = "There's not enough free space on drive %s";
  UnableToDeleteFiles = "Unable to delete files from a segmented archive";
  ConfirmFileDeletion = "Drive %s contains files. Do you want to delete them ?";
  MaxSegmentSizeTooSmall = "Maximum size of a Segment is too small (property MaxSegmentSize)";
  CantPerformThisOp = "Can't perform this operation on a segmented archive";
  // FormatText does no number formatting of its own, so the size has to arrive as finished text:
  // "a.txt" and "1,234" give "Adding a.txt (1,234)".
  AddingFile = "Adding %s (%.0n)";
  DeletingFiles = "Deleting files...";
  DeleteFile = "Delete file %s";
  MakingSFXArchive = "Making a SFX archive...";
  CompressingSolidArchive = "Compressing solid archive";
  CopyingArchive = "Copying archive...";
  CouldNotCopyArchive = "Could not copy archive";
  UpdatingFile = "Updating %s (%.0n)";
  ReplacingFile = "Replacing %s (%.0n)";
  CantDeleteInExtStr = "";
}

namespace {

// Replaces the conversions ("%s", "%d", "%.0n") of the pattern by the arguments in turn;
// conversions beyond the arguments stay. Arguments are never scanned, so a name holding
// "%d" stays as it is.
std::string ReplaceConversions(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  auto arg = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (arg != args.end() && pattern[i] == '%' && i + 1 < pattern.size()) {
      // Skips digits and dots to find the letter that ends the conversion: in "%.0n" j passes ".0"
      // and stops at "n". With any other letter the "%" is copied as ordinary text.
      std::size_t j = i + 1;
      while (j < pattern.size() && (pattern[j] == '.' || (pattern[j] >= '0' && pattern[j] <= '9'))) ++j;
      if (j < pattern.size() && (pattern[j] == 's' || pattern[j] == 'd' || pattern[j] == 'n')) {
        out.append(*arg++);
        // Leaves i on the conversion letter; the loop's own increment then steps past it.
        i = j;
        continue;
      }
    }
    out.push_back(pattern[i]);
  }
  return out;
}

}  // namespace

std::string FormatText(std::string_view pattern, std::string_view arg) {
  return ReplaceConversions(pattern, {arg});
}

std::string FormatText(std::string_view pattern, long long arg) {
  // The temporary string lives until the whole return expression is done, so the view of it in the
  // list stays valid during the call.
  return ReplaceConversions(pattern, {std::to_string(arg)});
}

std::string FormatText(std::string_view pattern, std::string_view first, std::string_view second) {
  return ReplaceConversions(pattern, {first, second});
}

std::string ThousandsText(long double value) {
  char buf[64];
  // The sign is taken off first so that the grouping below counts digits only.
  std::snprintf(buf, sizeof buf, "%.0Lf", std::fabs(value));
  std::string digits = buf;
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: 1234567 has six left
    // at i = 1 and three left at i = 4, giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  // The bound keeps a small negative value from showing as minus zero: -0.3 gives "0".
  if (value <= -0.5L) out.insert(out.begin(), '-');
  return out;
}

namespace {

std::size_t Chars(std::string_view s) { return vela::SjisCharCount(s); }

// Separator positions that are real separators, not trail bytes.
std::vector<std::string> SplitPath(std::string_view s, char& sep) {
  // A plain byte search will do for "/", whose code is below the range of Shift-JIS trail bytes.
  // The backslash can be a trail byte, hence the walk by whole characters below.
  sep = s.find('/') != std::string_view::npos ? '/' : '\\';
  std::vector<std::string> parts;
  std::string cur;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = vela::SjisCharLen(s, i);
    if (n == 1 && s[i] == sep) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur.append(s.substr(i, n));
    }
    i += n;
  }
  // The last part is added even when empty, so the result has at least one element and back() is
  // valid: "a\" gives "a" and "".
  parts.push_back(cur);
  return parts;
}

}  // namespace

std::string ShortenFileName(std::string_view shown) {
  // Control bytes are never trail bytes of a double-byte character.
  std::string printable(shown);
  // The questions put each name on a line of its own; a line feed inside a name would otherwise
  // break that layout.
  for (char& c : printable)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  const std::string_view name = printable;
  constexpr std::size_t kLimit = 50;
  if (Chars(name) < kLimit) return std::string(name);
  char sep;
  std::vector<std::string> parts = SplitPath(name, sep);
  std::string file = parts.back();
  if (Chars(file) > kLimit) {
    std::string cut;
    // i moves by bytes and n by characters, so a double-byte character is not cut in half. 47
    // characters and the three dots make 50.
    for (std::size_t i = 0, n = 0; i < file.size() && n < 47; i += vela::SjisCharLen(file, i), ++n)
      cut.append(file.substr(i, vela::SjisCharLen(file, i)));
    return cut + "...";
  }
  // A bare name of 50 characters has no folder to drop.
  if (parts.size() < 2) return file;
  const std::string s(1, sep);
  // For a path that starts with the separator the first part is empty, and the drive is then the
  // separator alone.
  std::string drive = parts.front() + s;
  // Needs at least two parts, which the check above ensures; with exactly two the range is empty.
  std::vector<std::string> folders(parts.begin() + 1, parts.end() - 1);
  if (folders.size() <= 1) return drive + "..." + s + file;
  const std::string& first = folders.front();
  const std::string& last = folders.back();
  // Tried from the most telling form to the shorter ones, and the first that fits wins.
  // C:\A\B\D\f.txt would be offered as C:\A\...\D\f.txt, then C:\...\D\f.txt, then C:\A\...\f.txt.
  for (const std::string& candidate :
       {drive + first + s + "..." + s + last + s + file, drive + "..." + s + last + s + file,
        drive + first + s + "..." + s + file}) {
    if (Chars(candidate) < kLimit) return candidate;
  }
  return drive + "..." + s + file;
}

int ArchiverMessageBox(const TMessages& texts, std::string_view text, TArchiveMessageKind kind,
                       unsigned buttons) {
  vela::MessageRequest r;
  r.text = std::string(text);
  r.buttons = buttons;
  // Only the caption comes from the message set; the icon follows from the type.
  switch (kind) {
    case amkWarning: r.type = vela::mtWarning; r.caption = texts.Warning; break;
    case amkError: r.type = vela::mtError; r.caption = texts.Error; break;
    case amkInformation: r.type = vela::mtInformation; r.caption = texts.Information; break;
    case amkConfirmation: r.type = vela::mtConfirmation; r.caption = texts.Confirmation; break;
  }
  return vela::RunMessage(r);
}

namespace {

// A date that DateTimeText can't show gives an empty text, so the line then ends after "bytes" and
// two spaces.
std::string FactsLine(const TFileFacts& f) {
  return ThousandsText(f.Size) + " bytes  " + DateTimeText(f.Date);
}

}  // namespace

int AskOverwriteFile(const TExtrMessages& texts, const TFileFacts& existing, const TFileFacts& entry) {
  vela::MessageRequest r;
  r.type = vela::mtConfirmation;
  r.caption = texts.ConfirmFileOverwrite;
  r.text = texts.ReplaceFile + "\n" + ShortenFileName(existing.Name) + "\n" + FactsLine(existing) +
           "\n\n" + texts.WithFile + "\n" + ShortenFileName(entry.Name) + "\n" + FactsLine(entry);
  r.buttons = vela::mbYes | vela::mbYesToAll | vela::mbNo | vela::mbCancel;
  r.closeResult = vela::mrNo;  // Esc ends the extraction; closing the window skips this file
  int result = vela::RunMessage(r);
  // Any answer not listed here counts as mrNo, so an unexpected result never turns into a consent
  // to overwrite.
  if (result == vela::mrYes || result == vela::mrYesToAll || result == vela::mrCancel) return result;
  return vela::mrNo;
}

// There is no Cancel button here: closing the window, or any answer other than the two kinds of
// yes, comes back as mrNo. The error text is shown as given; only the entry's name is shortened.
int AskContinueAfterError(const TMessages& texts, std::string_view error, const TFileFacts& entry) {
  vela::MessageRequest r;
  r.type = vela::mtConfirmation;
  r.caption = texts.Confirmation;
  r.text = texts.Error + " :\n" + std::string(error) + "\n\n" + texts.AFile + " :\n" +
           ShortenFileName(entry.Name) + "\n" + FactsLine(entry) + "\n\n" + texts.CanContinue;
  r.buttons = vela::mbYes | vela::mbYesToAll | vela::mbNo;
  r.closeResult = vela::mrNo;
  int result = vela::RunMessage(r);
  if (result == vela::mrYes || result == vela::mrYesToAll) return result;
  return vela::mrNo;
}
