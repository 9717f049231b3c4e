// File helpers and the shared message box.
#include "foundation/FileHelpers.h"

#include "platform/Files.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// Answers questions about files and folders around opening and saving, and shows the shared
// message box. FindWriteError looks for what keeps a target from being written and gives an errno
// value; WriteErrorText puts such a value into words, and CannotWriteMessage adds them to a
// headline and the file name. FullFilePath relies on NamesSameFile to tell whether a shortened
// path still names the same file. CanOpenFile gives true for a missing file as well, since it
// fails only on one that exists but cannot be opened for reading.
bool CanOpenFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return true;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

void ClearFolder(const std::filesystem::path& folder) { vela::ClearFolderFiles(folder); }

void RemoveFolder(const std::filesystem::path& folder) { vela::RemoveFolderIfEmpty(folder); }

namespace {

int RunMessageText(const std::string& message, bool utf8, int dialogType, unsigned buttons, int helpContext) {
  vela::MessageRequest r;
  r.text = message;
  r.utf8 = utf8;
  r.type = dialogType;
  r.buttons = buttons;
  r.helpContext = helpContext;
  return vela::RunMessage(r);
}

}  // namespace

int ShowMessageDialog(const std::string& message, int dialogType, unsigned buttons, int helpContext) {
  return RunMessageText(message, false, dialogType, buttons, helpContext);
}

int ShowMessageDialogUtf8(const std::string& message, int dialogType, unsigned buttons) {
  return RunMessageText(message, true, dialogType, buttons, 0);
}

namespace fs = std::filesystem;

bool NamesSameFile(const fs::path& a, const fs::path& b) {
  std::error_code ea, eb;
  const bool hasA = fs::exists(a, ea), hasB = fs::exists(b, eb);
  if (hasA && hasB) {
    std::error_code ec;
    // The file system decides here, so two names joined by a link count as the same file; an error
    // gives false.
    return fs::equivalent(a, b, ec);
  }
  if (hasA != hasB) return false;
  const auto resolved = [](const fs::path& p) {
    std::error_code ec;
    // Resolves links in the part of the path that exists and tidies the rest, so names of a file
    // not yet written can be compared.
    const fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
    return ec ? p.lexically_normal() : r;
  };
  return resolved(a) == resolved(b);
}

fs::path FullFilePath(const fs::path& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return path;
  // The folders as named where that names the file; ".." after a link needs the real folder.
  const fs::path normal = absolute.lexically_normal();
  if (normal == absolute || NamesSameFile(normal, absolute)) return normal;
  // Only the folder is resolved; the last name is added as written, so a link there stays a link.
  const fs::path folder = fs::weakly_canonical(absolute.parent_path(), ec);
  return ec ? normal : folder / absolute.filename();
}

int FindWriteError(const fs::path& target) {
  fs::path folder = target.parent_path();
  // A bare file name has no parent part, so the current folder is tested.
  if (folder.empty()) folder = ".";
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  // A failing stat is no error here, as the target need not exist yet.
  if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return EISDIR;
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return errno;
  struct statvfs disk {};
  // File slots count only where f_files is above 0, since some file systems report no such total.
  if (::statvfs(folder.c_str(), &disk) == 0 && (disk.f_bavail == 0 || (disk.f_files > 0 && disk.f_favail == 0)))
    return ENOSPC;
  // No obstacle found, which does not promise that a write succeeds; WriteErrorText answers 0 with
  // general advice.
  return 0;
}

std::string WriteErrorText(int errorNumber) {
  switch (errorNumber) {
    case 0:
      return "ディスクを確認してください。";
    case ENOENT:
    case ENOTDIR:
      return "保存先のフォルダがありません。";
    case EACCES:
    case EPERM:
      return "保存先に書き込む権限がありません。";
    case EROFS:
      return "保存先のディスクは読み取り専用です。";
    case ENOSPC:
    case EDQUOT:
      return "ディスクの空き容量が足りません。";
    case EISDIR:
      return "同じ名前のフォルダがあります。";
    case ENAMETOOLONG:
      return "ファイル名が長すぎます。";
    default:
      return std::string("ディスクを確認してください。（") + std::strerror(errorNumber) + "）";
  }
}

std::string CannotWriteMessage(const std::string& headlineUtf8, const fs::path& file, int errorNumber) {
  std::string text = headlineUtf8 + "\r\n\r\n[" + file.string() + "]";
  const std::string reason = WriteErrorText(errorNumber);
  if (headlineUtf8.find(reason) == std::string::npos) text += "\r\n\r\n" + reason;  // said already
  return text;
}
