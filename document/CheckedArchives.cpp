// The list of archives written after a passed damage check, read, kept and trimmed.
#include "document/CheckedArchives.h"

#include "document/DocumentLog.h"
#include "document/DocumentPack.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Sjis.h"
#include "platform/TableCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Enough for the documents of a working week; the oldest go first.
constexpr std::size_t kMaxRecords = 64;
constexpr std::size_t kListBytesBeforeRewrite = 64 * 1024;

struct TRecord {
  std::string Identity;  // device, inode, size and both times, as one line's first part
  std::string Path;
};

std::optional<std::string> IdentityOf(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::ostringstream s;
  s << st.st_dev << ' ' << st.st_ino << ' ' << st.st_size << ' ' << st.st_mtim.tv_sec << ' ' << st.st_mtim.tv_nsec
    << ' ' << st.st_ctim.tv_sec << ' ' << st.st_ctim.tv_nsec;
  return s.str();
}

std::vector<TRecord> ReadList(const fs::path& list) {
  std::vector<TRecord> records;
  const std::optional<std::string> text = vela::ReadWholeFile(list);
  if (!text) return records;
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) continue;  // a damaged line is no record
    records.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return records;
}

}  // namespace

void NoteCheckedArchive(const fs::path& listFolder, const fs::path& archive) {
  const std::optional<std::string> identity = IdentityOf(archive);
  if (!identity) return;
  const std::string path = vela::TableFileKey(archive);
  if (path.find_first_of("\t\n") != std::string::npos) return;
  const fs::path list = listFolder / kCheckedArchivesFile;
  // One line appended, as every save does; the list is written anew, the oldest and the
  // earlier saves of each file gone, only once it has grown long. Not synced: a list lost
  // with a crash only brings the checks back.
  std::string line = *identity + '\t' + path + '\n';
  const int fd = ::open(list.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  struct stat st {};
  char lastByte = '\n';
  // Behind a line that a crash cut short, not glued to it.
  if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size > 0 && ::pread(fd, &lastByte, 1, st.st_size - 1) == 1 &&
      lastByte != '\n')
    line.insert(line.begin(), '\n');
  const bool appended = fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                        ::fstat(fd, &st) == 0;
  if (fd >= 0) ::close(fd);
  if (!appended) {
    qCDebug(lcDocument).noquote() << "list of checked archives not written:" << vela::LogText(list.string());
    return;
  }
  if (static_cast<std::size_t>(st.st_size) <= kListBytesBeforeRewrite) return;
  std::vector<TRecord> records = ReadList(list), kept;
  for (auto it = records.rbegin(); it != records.rend() && kept.size() < kMaxRecords; ++it)
    if (std::none_of(kept.begin(), kept.end(), [&](const TRecord& k) { return k.Path == it->Path; })) kept.push_back(*it);
  std::string text;
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) text += it->Identity + '\t' + it->Path + '\n';
  vela::TUnsyncedReplaces unsynced(listFolder);
  std::string error;
  if (!vela::AtomicReplace(list, text, &error))
    qCDebug(lcDocument).noquote() << "list of checked archives not rewritten:" << vela::LogText(error);
}

bool IsCheckedArchive(const fs::path& listFolder, const fs::path& archive) {
  const std::optional<std::string> identity = IdentityOf(archive);
  if (!identity) return false;
  const std::string path = vela::TableFileKey(archive);
  for (const TRecord& r : ReadList(listFolder / kCheckedArchivesFile))
    if (r.Path == path && r.Identity == *identity) return true;
  return false;
}

bool WorkFolderTablesSound(const fs::path& workFolder, std::vector<std::string>* damaged) {
  std::error_code ec;
  bool sound = true;
  for (fs::directory_iterator it(workFolder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsDocumentTableName(vela::SjisFromUtf8(it->path().filename().string()))) continue;
    std::string error;
    if (!vela::CheckTableFile(it->path(), &error)) {
      qCWarning(lcDocument).noquote() << "table fails the damage check:" << vela::LogText(error);
      sound = false;
      if (damaged) damaged->push_back(it->path().filename().string());
    }
  }
  return sound && !ec;
}
