// The program-wide settings and name masters, read and written.
#include "foundation/SystemCtrl.h"

#include "foundation/RecordStream.h"
#include "foundation/SideFiles.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace {

// The same numbers mean other things in the column-definition file (737 is the column kind there),
// so a stream has to go to the reader of its own kind.
enum : std::uint16_t {
  tagDataFolder = 737,
  tagSizeChange = 738,
  tagInchInput = 739,
  tagTreeTextList = 740,
  tagCellCycle = 741,
  tagReserved = 742,
};

constexpr int kNoKind = 255;

}  // namespace

// These defaults repeat the member initialisers in the class and have to change with them. Root
// folder and name cache are left alone.
void TSystemCtrl::ResetEnv() {
  useDataFolder_ = 0;
  dataFolder_.clear();
  colWidthChange_ = rowHeightChange_ = cellCycle_ = layoutLines_ = reserved_ = 1;
  inchInput_ = treeTextList_ = 0;
}

bool TSystemCtrl::ReadEnv(TStream& stream) {
  // Resetting first gives a setting without a record in the stream its default, not the value of
  // an earlier load.
  ResetEnv();
  try {
    ReadFramedRecords(stream, [&](TStream& in, const TRecordHeader& h) {
      switch (h.Tag) {
        case tagDataFolder: {
          const std::uint8_t flag = in.ReadU8();
          std::string folder = in.ReadStr16(vela::kNameLimit);
          // The flag counts only with a folder.
          if (!folder.empty()) {
            useDataFolder_ = flag;
            dataFolder_ = std::move(folder);
          }
          return true;
        }
        case tagSizeChange:
          colWidthChange_ = in.ReadU8();
          rowHeightChange_ = in.ReadU8();
          return true;
        case tagInchInput:
          inchInput_ = in.ReadU8();
          return true;
        case tagTreeTextList:
          treeTextList_ = in.ReadU8();
          return true;
        case tagCellCycle:
          cellCycle_ = in.ReadU8();
          layoutLines_ = in.ReadU8();
          return true;
        case tagReserved:
          reserved_ = in.ReadU8();
          return true;
        default:
          return false;
      }
    });
    return true;
  } catch (const EReadError&) {
    vela::LogCaught(lcFoundation(), "environment settings not read");
    return false;
  }
}

bool TSystemCtrl::WriteEnv(TStream& stream) {
  try {
    WriteFrameBegin(stream);
    WriteRecord(stream, tagDataFolder, [&](TStream& p) {
      // Flag 1 with an empty folder reads back as 0, because ReadEnv takes the flag only along
      // with a folder.
      p.WriteU8(useDataFolder_);
      p.WriteStr16(dataFolder_);
    });
    WriteRecord(stream, tagSizeChange, [&](TStream& p) {
      p.WriteU8(colWidthChange_);
      p.WriteU8(rowHeightChange_);
    });
    WriteRecord(stream, tagInchInput, [&](TStream& p) { p.WriteU8(inchInput_); });
    WriteRecord(stream, tagTreeTextList, [&](TStream& p) { p.WriteU8(treeTextList_); });
    WriteRecord(stream, tagCellCycle, [&](TStream& p) {
      p.WriteU8(cellCycle_);
      p.WriteU8(layoutLines_);
    });
    WriteRecord(stream, tagReserved, [&](TStream& p) { p.WriteU8(reserved_); });
    WriteFrameEnd(stream);
    return true;
  } catch (const EWriteError&) {
    vela::LogCaught(lcFoundation(), "environment settings not written");
    return false;
  }
}

// ResetEnv runs inside ReadEnv, so a missing file leaves the current settings as they are.
bool TSystemCtrl::LoadEnvFile(const std::filesystem::path& path) {
  return LoadStreamFile(path, [&](TStream& s) { return ReadEnv(s); });
}

bool TSystemCtrl::SaveEnvFile(const std::filesystem::path& path, std::string* errorText) {
  return SaveCheckedStreamFile(path, [&](TStream& s) { return WriteEnv(s); }, errorText);
}

// Kind 0 gives NAME00.TXT, 2 gives NAME01.TXT, and 12 to 19 give NAME02.TXT to NAME09.TXT. The
// number stays a single digit, which the fixed prefix relies on.
std::string TSystemCtrl::NameMasterFile(int kind) {
  int n = -1;
  if (kind == 0) n = 0;
  else if (kind == 2) n = 1;
  else if (kind >= 12 && kind <= 19) n = kind - 10;
  if (n < 0) return {};
  return "NAME0" + std::to_string(n) + ".TXT";
}

std::filesystem::path TSystemCtrl::NameMasterPath(int kind) const {
  const std::string file = NameMasterFile(kind);
  if (rootFolder_.empty() || file.empty()) return {};
  return vela::NativePath(rootFolder_, "MASTER\\" + file);
}

// The cache is keyed by kind alone. After SaveNameMaster or a new root folder, ResetNameMaster has
// to come first, or the same kind gives the earlier names again.
void TSystemCtrl::LoadNameMaster(int kind, std::vector<std::string>* box) {
  if (box) box->clear();
  if (rootFolder_.empty()) return;
  if (kind != cachedKind_) {
    const std::filesystem::path path = NameMasterPath(kind);
    // A kind without a file leaves the box empty and the cache of the previous kind in place.
    if (path.empty()) return;
    // Set before the read, so a missing or unreadable file is remembered as an empty list and not
    // tried again while this kind stays cached.
    cachedKind_ = kind;
    nameCache_.clear();
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) nameCache_ = ReadLineFile(path).value_or(std::vector<std::string>());
  }
  if (box) *box = nameCache_;
}

bool TSystemCtrl::SaveNameMaster(int kind, const std::vector<std::string>& names, std::string* errorText) {
  const std::filesystem::path path = NameMasterPath(kind);
  if (path.empty()) {
    if (errorText) *errorText = "no name master for this kind";
    return false;
  }
  // An emptied list is saved too, so the old names do not come back.
  return WriteLineFile(path, names, errorText);
}

// No name master has kind 255, so the next LoadNameMaster for a kind with a file goes back to the
// disk.
void TSystemCtrl::ResetNameMaster() {
  cachedKind_ = kNoKind;
  nameCache_.clear();
}
