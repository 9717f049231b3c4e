#pragma once
// Builds archive bytes by hand, for fixtures that no writer of ours would produce, and
// runs the component the way the tests need it.
#include "container/ArchiveFormat.h"
#include "container/Archiver.h"

#include <filesystem>

#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

namespace archivetest {

struct RawBlock {
  std::int32_t Length = 0;  // 0: take the data's length (compressed when compress is set)
  std::string Data;
  bool OverrideCheck = false;
  std::uint32_t Check = 0;
};

inline std::string Compressed(const std::string& bytes) {
  std::string out(compressBound(bytes.size()), '\0');
  uLongf n = out.size();
  compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(bytes.data()),
            bytes.size(), Z_DEFAULT_COMPRESSION);
  out.resize(n);
  return out;
}

inline std::string BlockBytes(const RawBlock& b) {
  std::int32_t length = b.Length;
  std::string s;
  std::uint32_t check = b.OverrideCheck ? b.Check : ArchiveCheckValue(b.Data.data(), b.Data.size());
  s.append(reinterpret_cast<const char*>(&length), 4);
  s.append(reinterpret_cast<const char*>(&check), 4);
  s += b.Data;
  return s;
}

// A stored block of the bytes.
inline RawBlock Stored(const std::string& bytes) {
  return RawBlock{-static_cast<std::int32_t>(bytes.size()), bytes};
}
inline RawBlock Packed(const std::string& bytes) {
  std::string c = Compressed(bytes);
  return RawBlock{static_cast<std::int32_t>(c.size()), c};
}

struct RawEntry {
  TFileEntry Entry;
  std::vector<RawBlock> Blocks;
  bool KeepSizes = false;  // take the entry's sizes as given
};

inline TFileEntry FileEntryNamed(const std::string& name, std::uint32_t size) {
  TFileEntry e;
  e.Name = name;
  e.Flags = efFile | efLastPart;
  e.Attributes = faArchive;
  e.Segment = 1;
  e.Size = size;
  return e;
}

inline TArchiveHeader NewHeader() {
  TArchiveHeader h;
  h.Signature = kArchiveSignature;
  h.Version = 1;
  h.BlockSize = kDefaultBlockSize;
  h.Segment = 1;
  h.Flags = afCompressed | afFinalSegment;
  return h;
}

// An archive of the entries; the header's counts and end of data follow them unless the
// caller has set EndOfData already.
inline std::string ArchiveBytes(TArchiveHeader h, std::vector<RawEntry> entries) {
  std::string body;
  std::size_t offset = h.Size();
  for (RawEntry& r : entries) {
    std::string blocks;
    for (const RawBlock& b : r.Blocks) blocks += BlockBytes(b);
    r.Entry.EntryOffset = static_cast<std::uint32_t>(offset);
    if (!r.KeepSizes) {
      r.Entry.StoredSize = r.Entry.PartStored = static_cast<std::uint32_t>(blocks.size());
      r.Entry.PartSize = r.Entry.Size;
    }
    std::string e = EntryBytes(r.Entry);
    body += e + blocks;
    offset += e.size() + blocks.size();
    ++h.EntryCount;
    h.TotalSize += r.Entry.Size;
    h.TotalStored += r.Entry.StoredSize;
  }
  if (h.EndOfData == 0) h.EndOfData = static_cast<std::uint32_t>(offset);
  h.SegmentEntryCount = h.EntryCount;
  return HeaderBytes(h) + body;
}

inline std::uint32_t U32At(const std::string& s, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

inline std::int32_t I32At(const std::string& s, std::size_t at) {
  std::int32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

// Extracts with errors aborting; the text of the failure, "" when there is none.
inline std::string ExtractError(const std::filesystem::path& archive, const std::filesystem::path& dest) {
  TArchiver a;
  a.SetFileName(archive);
  a.SetExtractPath(dest);
  a.SetErrorAction(eaAbort);
  try {
    a.Open();
    a.ExtractAll();
    a.Close();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Packs the folder into a new archive; the result of AddDirectory.
inline bool Pack(const std::filesystem::path& folder, const std::filesystem::path& archive) {
  TArchiver a;
  a.SetFileName(archive);
  a.Open();
  bool ok = a.AddDirectory(folder);
  a.Close();
  return ok;
}

struct PackRun {
  bool ok = false;
  std::vector<std::string> errors;
};

// Packs the folder with per-file errors recorded and passed over.
inline PackRun PackContinuing(TArchiver& a, const std::filesystem::path& folder,
                              const std::filesystem::path& archive) {
  PackRun run;
  a.SetFileName(archive);
  a.SetErrorAction(eaContinue);
  a.OnError = [&](TArchiverRoot*, const std::exception& e, const TFileEntry&, TErrorAction&) {
    run.errors.push_back(e.what());
  };
  a.Open();
  run.ok = a.AddDirectory(folder);
  a.Close();
  return run;
}

}  // namespace archivetest
