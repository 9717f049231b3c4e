// The settings a document's sheets share, read from and written to their side files.
#include "foundation/GridCtrl.h"

#include "foundation/SideFiles.h"
#include "platform/Files.h"
#include "platform/Sjis.h"
#include "platform/Table.h"

#include <limits>

namespace {

// Font and format indexes are 16 bits in a format.
constexpr int kNameIndexLimit = 65535;

}  // namespace

// Converted from UTF-8 on the first call and kept for the whole run, so the reference stays valid
// for callers.
const std::string& DefaultFontName() {
  static const std::string s = vela::SjisFromUtf8("ＭＳ Ｐゴシック");
  return s;
}

const std::string& DefaultFormatName() {
  static const std::string s = vela::SjisFromUtf8("標準");
  return s;
}

TGridCtrl::TGridCtrl() { (void)LoadAll(false); }  // no table yet: only the defaults, nothing to read

std::filesystem::path TGridCtrl::Folder() const {
  if (!attribTable_) return {};
  return attribTable_->DatabaseName();
}

// An empty result means there is no document folder: LoadNames then uses the defaults and
// SaveNames reports success without writing.
std::filesystem::path TGridCtrl::SideFilePath(const char* fileName) const {
  const std::filesystem::path folder = Folder();
  if (folder.empty()) return {};
  return vela::NativePath(folder, fileName);
}

bool TGridCtrl::LoadAll(bool writeBack) {
  LoadAttribTable(writeBack);
  // Both loads run before their results are joined, so a failed font list does not keep the
  // formats from loading.
  const bool fonts = LoadFontList(writeBack);
  const bool formats = LoadFormatList(writeBack);
  return fonts && formats;
}

void TGridCtrl::ReportWriteError(const std::string& message) {
  if (OnWriteError) OnWriteError(*this, message);
}

// --- fonts and number formats ---

void TGridCtrl::SetDefaultNames(TNameList& list) const {
  // The list is told apart by its address, so this works on the member itself and not on a copy.
  if (&list == &fonts_)
    list.Names = {DefaultFontName()};
  else
    list.Names = DefaultFormats();
}

bool TGridCtrl::LoadNames(TNameList& list, bool writeBack) {
  list.Names.clear();
  list.FileStale = false;
  list.Unreadable = false;
  const std::filesystem::path path = SideFilePath(list.FileName);
  std::error_code ec;
  if (!path.empty() && std::filesystem::exists(path, ec)) {
    auto lines = ReadLineFile(path);
    if (!lines) {
      // Keep the file: it may hold entries that formats refer to.
      SetDefaultNames(list);
      list.Unreadable = true;
      return false;
    }
    list.Names = std::move(*lines);
  }
  // An existing but empty file ends up here like a missing one and gets the defaults; index -1
  // below makes SaveNames write the whole file.
  if (!list.Names.empty()) return true;
  SetDefaultNames(list);
  if (writeBack && !path.empty()) return SaveNames(list, -1, {});
  return true;
}

bool TGridCtrl::SaveNames(TNameList& list, int index, const std::string& name) {
  const std::filesystem::path path = SideFilePath(list.FileName);
  if (path.empty()) return true;
  if (list.Unreadable) return false;
  std::error_code ec;
  // Appending is right only for the last entry of a file that has all the earlier ones. With 3
  // names, index 2 is appended, while index 1 or -1 rewrites everything.
  const bool appendOnly = index >= 0 && static_cast<std::size_t>(index) + 1 == list.Names.size() &&
                          !list.FileStale && std::filesystem::exists(path, ec);
  std::string error;
  // An empty entry still gets its line, so the file keeps every later entry at its position.
  const bool ok = appendOnly ? AppendLineToFile(path, name, &error) : WriteLineFile(path, list.Names, &error);
  list.FileStale = !ok;
  return ok;
}

int TGridCtrl::NameIndexOf(TNameList& list, const std::string& name, bool add) {
  int i = -1;
  // With duplicate names the lowest position wins.
  for (std::size_t k = 0; k < list.Names.size(); ++k) {
    if (vela::SjisSameText(list.Names[k], name)) {
      i = static_cast<int>(k);
      break;
    }
  }
  if (add) {
    if (i < 0 && list.Unreadable) {
      ReportWriteError(std::string("cannot read ") + list.FileName + ": nothing is added to it");
      return 0;
    }
    // The list stops growing at 65535 names, so the highest position given to a new one is 65534.
    if (i < 0 && list.Names.size() < static_cast<std::size_t>(kNameIndexLimit)) {
      list.Names.push_back(name);
      i = static_cast<int>(list.Names.size()) - 1;
      // A failed save is only reported: the name stays in memory, its index is returned, and
      // FileStale makes the next save rewrite the file.
      if (!SaveNames(list, i, name)) ReportWriteError(std::string("cannot write ") + list.FileName);
    }
    return (i < 0 || i > kNameIndexLimit) ? 0 : i;
  }
  // A file may hold more lines than 16 bits can number; a match beyond the limit counts as absent.
  return (i < 0 || i > kNameIndexLimit) ? -1 : i;
}

std::string TGridCtrl::GetFontName(int poolIndex) const {
  const std::size_t i = GetAttrib(poolIndex).FontIndex;
  return i < fonts_.Names.size() ? fonts_.Names[i] : DefaultFontName();
}

const std::string& TGridCtrl::GetFormatText(int poolIndex) const {
  const std::size_t i = GetAttrib(poolIndex).FormatIndex;
  return i < formats_.Names.size() ? formats_.Names[i] : DefaultFormatName();
}
