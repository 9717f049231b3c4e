// The document information file read and written, and the folder's layout catalogue.
#include "data/VelaInfoCtrl.h"

#include "foundation/LayoutFile.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Log.h"
#include "platform/Sjis.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

// Level records are checked against the layout catalogue while an information stream is read, so
// ScanLayoutFiles has to run before LoadFromFile or the default layouts are dropped. Reading
// resets the file values and then hands each framed record, by its tag, to the matching member.
// Writing puts the records out in a fixed order and then stamps the version members with what was
// written; SaveToFile takes that stamp back when the save fails. The lookups walk the catalogue
// from the front, so the first match wins.
void TLayoutInfoList::AddItem(std::int32_t id, std::int32_t revision, std::uint8_t kind,
                              const std::string& fileName) {
  // Each item is its own heap object, so a pointer from GetItem stays good while items_ grows;
  // Clear, and with it a new scan, ends it. Ids are not checked for duplicates.
  auto item = std::make_unique<TLayoutInfoItem>();
  item->LayoutId = id;
  item->Revision = revision;
  item->FileName = fileName;
  item->Kind = kind;
  items_.push_back(std::move(item));
}

const TLayoutInfoItem* TLayoutInfoList::GetItem(int index) const {
  // The range is tested while index is still signed; a negative value cast to size_t would turn
  // into a huge one.
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<std::size_t>(index)].get();
}

TVelaInfoCtrl::TVelaInfoCtrl() { ResetFileValues(); }

void TVelaInfoCtrl::ResetFileValues() {
  // velaSysVers_, velaSysProg_ and the catalogue are left alone on purpose: a load calls this
  // first and then still needs the catalogue to check layout ids, and the next save needs the
  // other two.
  sysVersion_ = 0;
  progNumber_ = 0;
  major_ = 0;
  minor_ = 0;
  release_ = 0;
  flags_ = 0;
  dataFlags_.fill(0);
  mitTitle_.clear();
  tanTitle_.clear();
  mitLevels_.fill(-1);
  tanLevels_.fill(-1);
}

std::uint8_t TVelaInfoCtrl::DataFlag(int area) const {
  // Areas count from 0 here (viMitArea), so the valid range is that of the array itself.
  if (area < 0 || area >= static_cast<int>(dataFlags_.size())) return 0;
  return dataFlags_[static_cast<std::size_t>(area)];
}

void TVelaInfoCtrl::SetDataFlag(int area, std::uint8_t v) {
  if (area < 0 || area >= static_cast<int>(dataFlags_.size())) return;
  dataFlags_[static_cast<std::size_t>(area)] = v;
}

// Levels are numbered from 1 while the arrays start at 0. Callers test here first and then use
// level - 1, so level 1 is slot 0 and level 0 never reaches an array.
static bool ValidLevel(int level) { return level >= 1 && level <= kLevelCount; }

std::int32_t TVelaInfoCtrl::GetMitLevelLayout(int level) const {
  return ValidLevel(level) ? mitLevels_[static_cast<std::size_t>(level - 1)] : -1;
}

std::int32_t TVelaInfoCtrl::GetTanLevelLayout(int level) const {
  return ValidLevel(level) ? tanLevels_[static_cast<std::size_t>(level - 1)] : -1;
}

void TVelaInfoCtrl::SetMitLevelLayout(int level, std::int32_t id) {
  // The id is stored as given, without a look at the catalogue. One that is not catalogued is
  // still saved, but is dropped when the file is read back.
  if (ValidLevel(level)) mitLevels_[static_cast<std::size_t>(level - 1)] = id;
}

void TVelaInfoCtrl::SetTanLevelLayout(int level, std::int32_t id) {
  if (ValidLevel(level)) tanLevels_[static_cast<std::size_t>(level - 1)] = id;
}

bool TVelaInfoCtrl::LoadFromFile(const fs::path& path, std::string* errorText) {
  std::error_code ec;
  // This overload reports trouble through ec instead of throwing; a path that cannot be queried
  // also gives false and is reported as not found.
  if (!fs::exists(path, ec)) {
    if (errorText) *errorText = "information file not found: " + path.string();
    return false;
  }
  try {
    vela::TFileStream f(path, vela::TFileStream::Mode::Read);
    // A stream that ends early comes back as false and gets the "damaged" text; other exceptions,
    // such as a failed open, land in the catch below with their own text.
    if (ReadFromStream(f)) return true;
    if (errorText) *errorText = "information file damaged: " + path.string();
  } catch (const std::exception& e) {
    if (errorText) *errorText = e.what();
  }
  return false;
}

bool TVelaInfoCtrl::ReadFromStream(TStream& stream) {
  // Records missing from the stream leave these defaults standing, so nothing of a file read
  // earlier mixes with this one.
  ResetFileValues();
  const auto readTitle = [&](std::string& title) {
    title = stream.ReadStr16(kVelaInfoTitleLimit);
  };
  const auto readLevel = [&](std::array<std::int32_t, kLevelCount>& levels) {
    const int level = stream.ReadI16();
    const std::int32_t id = stream.ReadI32();
    // Both values are read before the test, so a rejected record is consumed like a good one.
    // Level 3 with catalogued id 12 sets slot 2 to 12; level 0 leaves the array as it was. A
    // repeated level overwrites the earlier one.
    if (ValidLevel(level) && LayoutExists(id)) levels[static_cast<std::size_t>(level - 1)] = id;
  };
  try {
    // Known tags are read by their own layout whatever length the header gives.
    ReadFramedRecords(stream, [&](TStream& s, const TRecordHeader& h) {
      switch (h.Tag) {
        case vtSystem:
          sysVersion_ = s.ReadU32();
          progNumber_ = s.ReadI16();
          return true;
        case vtFormat:
          major_ = s.ReadI32();
          minor_ = s.ReadI16();
          flags_ = s.ReadU16();
          return true;
        case vtDataFlags:
          for (auto& f : dataFlags_) f = s.ReadU8();
          return true;
        case vtMitTitle: readTitle(mitTitle_); return true;
        case vtTanTitle: readTitle(tanTitle_); return true;
        case vtRelease:
          // The two words after the release are read and thrown away, which keeps the stream at
          // the end of the record.
          release_ = s.ReadU16();
          (void)s.ReadU16();
          (void)s.ReadU16();
          return true;
        case vtMitLevelLayout: readLevel(mitLevels_); return true;
        case vtTanLevelLayout: readLevel(tanLevels_); return true;
        // Nothing has been read from the record at this point; false tells ReadFramedRecords that
        // the tag was not handled.
        default: return false;
      }
    });
    return true;
  } catch (const EReadError&) {
    vela::LogCaught(lcData(), "information stream not read");
    return false;
  }
}

void TVelaInfoCtrl::WriteToStream(TStream& stream) {
  WriteFrameBegin(stream);
  WriteRecord(stream, vtSystem, [&](TStream& s) {
    // The writer's own identity goes out, not the sysVersion_ and progNumber_ that were read, so
    // saving restamps a file from elsewhere. The flags word below is carried over.
    s.WriteU32(static_cast<std::uint32_t>(velaSysVers_));
    s.WriteI16(velaSysProg_);
  });
  WriteRecord(stream, vtFormat, [&](TStream& s) {
    s.WriteI32(kVelaInfoMajor);
    s.WriteI16(kVelaInfoMinor);
    s.WriteU16(flags_);
  });
  WriteRecord(stream, vtDataFlags, [&](TStream& s) {
    for (auto f : dataFlags_) s.WriteU8(f);
  });
  const auto writeTitle = [&](std::uint16_t tag, const std::string& title) {
    // A title too long for one record could never be read back (over the read limit anyway),
    // so it is left out rather than failing the whole file.
    if (title.empty() || title.size() > 0xFFFF - 2) return;
    WriteRecord(stream, tag, [&](TStream& s) {
      s.WriteU16(static_cast<std::uint16_t>(title.size()));
      s.WriteString(title);
    });
  };
  writeTitle(vtMitTitle, mitTitle_);
  writeTitle(vtTanTitle, tanTitle_);
  const auto writeLevels = [&](std::uint16_t tag, const std::array<std::int32_t, kLevelCount>& levels) {
    for (int level = 1; level <= kLevelCount; ++level) {
      const std::int32_t id = levels[static_cast<std::size_t>(level - 1)];
      // Negative means no default layout. No record is needed, since a read starts with -1 in
      // every slot; id 0 is a real id and is written.
      if (id < 0) continue;
      WriteRecord(stream, tag, [&](TStream& s) {
        s.WriteI16(static_cast<std::int16_t>(level));
        s.WriteI32(id);
      });
    }
  };
  writeLevels(vtMitLevelLayout, mitLevels_);
  writeLevels(vtTanLevelLayout, tanLevels_);
  WriteRecord(stream, vtRelease, [&](TStream& s) {
    s.WriteU16(kVelaInfoRelease);
    s.WriteU16(0);
    s.WriteU16(0);
  });
  WriteFrameEnd(stream);

  // Reached only when all records went out without an exception.
  sysVersion_ = static_cast<std::uint32_t>(velaSysVers_);
  progNumber_ = velaSysProg_;
  major_ = kVelaInfoMajor;
  minor_ = kVelaInfoMinor;
  release_ = kVelaInfoRelease;
}

bool TVelaInfoCtrl::SaveToFile(const fs::path& path, std::string* errorText) {
  // WriteToStream changes these five members before it is known whether the file could be
  // replaced. Flags, titles and levels are not copied because writing leaves them as they are.
  const auto sysVersion = sysVersion_;
  const auto progNumber = progNumber_;
  const auto major = major_;
  const auto minor = minor_;
  const auto release = release_;
  if (SaveStreamFile(path, [&](TStream& s) { WriteToStream(s); }, errorText)) return true;
  // Nothing was written: the values stay those of the file on disk.
  sysVersion_ = sysVersion;
  progNumber_ = progNumber;
  major_ = major;
  minor_ = minor;
  release_ = release;
  return false;
}

std::vector<std::string> TVelaInfoCtrl::ScanLayoutFiles(const fs::path& folder) {
  layouts_.Clear();
  std::vector<std::string> leftOut;
  std::vector<std::string> names[2];
  std::error_code ec;
  // Errors end the loop instead of throwing: a missing folder gives an empty catalogue, and a
  // failure midway keeps the names found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    // A separate error code, so that one entry whose type cannot be read is skipped without ending
    // the loop through ec.
    if (!it->is_regular_file(typeEc)) continue;
    const std::string name = it->path().filename().string();
    // Protects the size() - 4 below from wrapping around. For "A.vqm" the last four characters are
    // ".vqm", compared as ".VQM".
    if (name.size() < 4) continue;
    const std::string ext = vela::SjisUpper(std::string_view(name).substr(name.size() - 4));
    if (ext == kMitLayoutExtension) names[lkMitLayout].push_back(name);
    else if (ext == kTanLayoutExtension) names[lkTanLayout].push_back(name);
  }
  for (std::uint8_t kind : {lkMitLayout, lkTanLayout}) {
    auto& list = names[kind];
    // Directory order is not defined; sorting by byte value makes the catalogue order, and so the
    // first match of a lookup, repeatable.
    std::sort(list.begin(), list.end());
    for (const auto& name : list) {
      std::optional<TLayoutCatalogueInfo> info;
      bool readable = true;
      // The try block covers a single file, so one that fails does not stop the others from being
      // catalogued.
      try {
        vela::TFileStream f(folder / name, vela::TFileStream::Mode::Read);
        info = ReadLayoutCatalogueInfo(f);
        // A cut file is damage; a file that simply is no catalogued layout is not.
        if (!info && f.AtEnd()) readable = false;
      } catch (const std::exception&) {
        vela::LogCaught(lcData(), "cannot read layout file " + (folder / name).string());
        readable = false;
      }
      if (info) layouts_.AddItem(info->LayoutId, info->Revision, kind, name);
      else if (!readable) leftOut.push_back(name);
    }
  }
  return leftOut;
}

bool TVelaInfoCtrl::LayoutExists(std::int32_t id) const {
  if (id < 0) return false;
  for (int i = 0; i < layouts_.Count(); ++i)
    if (layouts_.GetItem(i)->LayoutId == id) return true;
  return false;
}

bool TVelaInfoCtrl::FindLayout(std::int32_t id, std::int32_t& revision, std::string& fileName) const {
  // Both outputs are cleared first, so a failed search never leaves the caller's old values in
  // them.
  revision = 0;
  fileName.clear();
  if (id < 0) return false;
  for (int i = 0; i < layouts_.Count(); ++i) {
    const auto* item = layouts_.GetItem(i);
    if (item->LayoutId != id) continue;
    revision = item->Revision;
    fileName = item->FileName;
    return true;
  }
  return false;
}

// The result points into the catalogue and must not be kept across a new scan.
const TLayoutInfoItem* TVelaInfoCtrl::FindFile(const std::string& fileName) const {
  for (int i = 0; i < layouts_.Count(); ++i) {
    const auto* item = layouts_.GetItem(i);
    if (vela::SjisSameText(item->FileName, fileName)) return item;
  }
  return nullptr;
}

std::int32_t TVelaInfoCtrl::LayoutIdOfFile(const std::string& fileName) const {
  const auto* item = FindFile(fileName);
  return item ? item->LayoutId : -1;
}

std::int32_t TVelaInfoCtrl::LayoutRevisionOfFile(const std::string& fileName) const {
  const auto* item = FindFile(fileName);
  return item ? item->Revision : 0;
}

std::int32_t TVelaInfoCtrl::MaxLayoutId() const {
  std::int32_t best = -1;
  for (int i = 0; i < layouts_.Count(); ++i) best = std::max(best, layouts_.GetItem(i)->LayoutId);
  return best;
}
