// Reading and writing the column-definition and extent files of an area.
#include "foundation/RecordStream.h"
#include "foundation/SheetCtrl.h"
#include "foundation/SideFiles.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Log.h"

namespace {

// These numbers are stored in saved files, so an existing value must not change; ReadDefines also
// tests 736 to 743 as one range.
enum : std::uint16_t {
  tagDefName = 736,
  tagDefKind = 737,
  tagDefFormula = 738,
  tagDefUpperTotal = 739,
  tagDefRefField = 740,
  tagDefRefMode = 741,
  tagDefExtField = 742,
  tagDefExtMode = 743,
  tagDefLevelRound = 766,
  tagDefUnused = 993,
};

enum : std::uint16_t {
  tagExtWidth = 554,
  tagExtRowHeight = 555,
  tagExtMargins = 673,
  tagExtPrintArea = 674,
};

void WriteFieldI16(TStream& s, std::uint16_t tag, std::uint16_t field, std::int16_t value) {
  WriteRecord(s, tag, [&](TStream& p) {
    p.WriteU16(field);
    p.WriteI16(value);
  });
}

TRect ReadRect16(TStream& s) {
  TRect r;
  r.Left = s.ReadI16();
  r.Top = s.ReadI16();
  r.Right = s.ReadI16();
  r.Bottom = s.ReadI16();
  return r;
}

// Each side is cut to 16 bits and has to lie within -32768..32767, so a margin in 0.01 mm can
// reach 327.67 mm.
void WriteRect16(TStream& s, std::uint16_t tag, const TRect& r) {
  WriteRecord(s, tag, [&](TStream& p) {
    p.WriteI16(static_cast<std::int16_t>(r.Left));
    p.WriteI16(static_cast<std::int16_t>(r.Top));
    p.WriteI16(static_cast<std::int16_t>(r.Right));
    p.WriteI16(static_cast<std::int16_t>(r.Bottom));
  });
}

}  // namespace

// The Note methods only raise flags, so each pass over the definitions has to start from zero, or
// links of removed columns would linger.
void TSheetCtrl::ResetLinkState() {
  hasRefDataLink_ = hasExtDataLink_ = hasRefLink_ = hasExtLink_ = 0;
}

// A negative RefField means no link, whatever the mode. Field 4 in copy mode raises hasRefLink_
// alone; in link mode it raises hasRefDataLink_ as well.
void TSheetCtrl::NoteRefMode(const TDBDefRecord& rec) {
  if (rec.RefField < 0) return;
  hasRefLink_ = 1;
  if (rec.RefMode == lmLink) hasRefDataLink_ = 1;
}

void TSheetCtrl::NoteExtMode(const TDBDefRecord& rec) {
  if (rec.ExtField < 0) return;
  hasExtLink_ = 1;
  if (rec.ExtMode == lmLink) hasExtDataLink_ = 1;
}

// A name record creates the definition at its data field, and later records for that field fill it
// in. Tree column and link flags are worked out along the way.
bool TSheetCtrl::ReadDefines(TStream& stream) {
  treeCol_ = -1;
  ResetLinkState();
  defines_.Clear();
  try {
    ReadFramedRecords(stream, [&](TStream& in, const TRecordHeader& h) {
      if (h.Tag == tagDefUnused) {
        (void)in.ReadU16();
        return true;
      }
      if (h.Tag != tagDefLevelRound && (h.Tag < tagDefName || h.Tag > tagDefExtMode)) return false;
      const int d = in.ReadU16();
      if (h.Tag == tagDefName) {
        std::string name = in.ReadStr16(vela::kNameLimit);
        // A second name record for the same field only renames it; the kind, formula and links
        // read so far stay.
        if (TDBDefineItem* item = defines_.GetItem(d)) {
          item->Rec.Name = std::move(name);
        } else {
          TDBDefRecord rec;
          rec.Name = std::move(name);
          defines_.SetRecord(d, rec);
        }
        return true;
      }
      // Null when no name record came before for this field. The cases below still read their
      // values, then drop them, so such records create no column.
      TDBDefineItem* item = defines_.GetItem(d);
      switch (h.Tag) {
        case tagDefKind: {
          std::int16_t kind = in.ReadI16();
          if (item) {
            item->Rec.Kind = static_cast<std::int8_t>(kind & 0xFF);
            // Field 5 as tree text gives grid column 8, since three fixed columns come first. With
            // several tree columns the last one read wins.
            if (kind == 0) treeCol_ = d + kFixedCols;
          }
          break;
        }
        case tagDefFormula: {
          std::string formula = in.ReadStr16(vela::kFormulaLimit);
          if (item) item->Rec.Formula = std::move(formula);
          break;
        }
        case tagDefUpperTotal: {
          std::int16_t v = in.ReadI16();
          if (item) item->Rec.UpperTotal = v;
          break;
        }
        case tagDefRefField: {
          std::int16_t v = in.ReadI16();
          if (item) item->Rec.RefField = v;
          break;
        }
        case tagDefExtField: {
          std::int16_t v = in.ReadI16();
          if (item) item->Rec.ExtField = v;
          break;
        }
        case tagDefRefMode: {
          std::int16_t v = in.ReadI16();
          if (item) {
            item->Rec.RefMode = static_cast<std::uint8_t>(v & 0xFF);
            // Needs RefField already set: a mode record ahead of its field record would still see
            // -1 and raise no flag. WriteDefines therefore has to keep the order field, then mode;
            // the same goes for ExtField and ExtMode.
            NoteRefMode(item->Rec);
          }
          break;
        }
        case tagDefExtMode: {
          std::int16_t v = in.ReadI16();
          if (item) {
            item->Rec.ExtMode = static_cast<std::uint8_t>(v & 0xFF);
            NoteExtMode(item->Rec);
          }
          break;
        }
        case tagDefLevelRound: {
          int level = in.ReadU8();
          std::int16_t code = in.ReadI16();
          // Level 1 is kept at index 0 and level 10 at index 9; a level outside the range is read
          // and ignored.
          if (item && level >= 1 && level <= kLevelCount)
            item->Rec.LevelRound[static_cast<std::size_t>(level - 1)] = code;
          break;
        }
      }
      return true;
    });
    return true;
  } catch (const EReadError&) {
    vela::LogCaught(lcFoundation(), "column definitions not read");
    defines_.Clear();
    treeCol_ = -1;
    // No definitions, so no links either.
    ResetLinkState();
    return false;
  }
}

// Saving also recomputes the tree column and link flags from the columns it writes. A definition
// changed through Defines() does not by itself touch them.
bool TSheetCtrl::WriteDefines(TStream& stream) {
  treeCol_ = -1;
  ResetLinkState();
  try {
    WriteFrameBegin(stream);
    for (int d = 0; d < defines_.GetCount() && d < kDataFieldCount; ++d) {
      const TDBDefineItem* item = defines_.GetItem(d);
      if (!item) continue;
      const TDBDefRecord& rec = item->Rec;
      // A name over the limit counts as empty. A column with an empty name or a negative kind is
      // left out whole, with its formula, links and rounding, and counts neither as tree column
      // nor as link.
      const std::size_t n = rec.Name.size() > vela::kNameLimit ? 0 : rec.Name.size();
      if (n == 0 || rec.Kind < 0) continue;
      const auto field = static_cast<std::uint16_t>(d);
      // The name has to be the field's first record, because ReadDefines ignores the others until
      // the definition exists.
      WriteRecord(stream, tagDefName, [&](TStream& p) {
        p.WriteU16(field);
        p.WriteStr16(rec.Name, vela::kNameLimit);
      });
      WriteFieldI16(stream, tagDefKind, field, rec.Kind);
      if (rec.Kind == ckTreeText) treeCol_ = d + kFixedCols;
      WriteRecord(stream, tagDefFormula, [&](TStream& p) {
        p.WriteU16(field);
        p.WriteStr16(rec.Formula, vela::kFormulaLimit);
      });
      WriteFieldI16(stream, tagDefUpperTotal, field, rec.UpperTotal);
      WriteFieldI16(stream, tagDefRefField, field, rec.RefField);
      // The mode byte goes out sign-extended: 255 (none) is written as -1.
      WriteFieldI16(stream, tagDefRefMode, field, static_cast<std::int8_t>(rec.RefMode));
      NoteRefMode(rec);
      WriteFieldI16(stream, tagDefExtField, field, rec.ExtField);
      WriteFieldI16(stream, tagDefExtMode, field, static_cast<std::int8_t>(rec.ExtMode));
      NoteExtMode(rec);
      for (int level = 1; level <= kLevelCount; ++level) {
        const std::int16_t code = rec.LevelRound[static_cast<std::size_t>(level - 1)];
        if (code == 0) continue;
        WriteRecord(stream, tagDefLevelRound, [&](TStream& p) {
          p.WriteU16(field);
          p.WriteU8(static_cast<std::uint8_t>(level));
          p.WriteI16(code);
        });
      }
    }
    WriteFrameEnd(stream);
    return true;
  } catch (const EWriteError&) {
    vela::LogCaught(lcFoundation(), "column definitions not written");
    return false;
  }
}

void TSheetCtrl::ResetExtents() {
  margins_ = TRect{kDefaultMargin, kDefaultMargin, kDefaultMargin, kDefaultMargin};
  printArea_ = TRect{};
  widths_.Clear();
}

bool TSheetCtrl::ReadExtents(TStream& stream) {
  // Clearing first matters because WriteExtents leaves out default margins and an empty print
  // area; without it the previous file's values would survive.
  ResetExtents();
  try {
    ReadFramedRecords(stream, [&](TStream& in, const TRecordHeader& h) {
      switch (h.Tag) {
        case tagExtWidth: {
          int col = in.ReadU16();
          std::int32_t width = in.ReadI32();
          if (col != 0) widths_.SetExtent(col, width);
          return true;
        }
        case tagExtRowHeight:
          defaultRowHeight_ = in.ReadI32();
          return true;
        case tagExtMargins:
          margins_ = ReadRect16(in);
          return true;
        case tagExtPrintArea:
          printArea_ = ReadRect16(in);
          return true;
        default:
          return false;
      }
    });
    return true;
  } catch (const EReadError&) {
    vela::LogCaught(lcFoundation(), "extents not read");
    ResetExtents();
    return false;
  }
}

bool TSheetCtrl::WriteExtents(TStream& stream) {
  try {
    WriteFrameBegin(stream);
    // Starts at grid column 3, the first data column, so widths set for columns 0 to 2 do not
    // reach the file.
    for (int col = kFixedCols; col < widths_.GetCount(); ++col) {
      const TExtentsItem* item = widths_.GetItem(col);
      if (!item) continue;
      WriteRecord(stream, tagExtWidth, [&](TStream& p) {
        p.WriteU16(static_cast<std::uint16_t>(col));
        p.WriteI32(item->Value);
      });
    }
    if (defaultRowHeight_ != kDefaultRowHeight)
      WriteRecord(stream, tagExtRowHeight, [&](TStream& p) { p.WriteI32(defaultRowHeight_); });
    const TRect defaultMargins{kDefaultMargin, kDefaultMargin, kDefaultMargin, kDefaultMargin};
    if (margins_ != defaultMargins) WriteRect16(stream, tagExtMargins, margins_);
    // Without this record the reader keeps the empty rectangle set by ResetExtents, which stands
    // for no print area.
    if (printArea_.Right > 0 && printArea_.Bottom > 0) WriteRect16(stream, tagExtPrintArea, printArea_);
    WriteFrameEnd(stream);
    return true;
  } catch (const EWriteError&) {
    vela::LogCaught(lcFoundation(), "extents not written");
    return false;
  }
}

// The old definitions are cleared inside ReadDefines, which is not called for a missing file, so
// they stay in that case.
bool TSheetCtrl::LoadDefineFile(const std::filesystem::path& path) {
  return LoadStreamFile(path, [&](TStream& s) { return ReadDefines(s); });
}

bool TSheetCtrl::SaveDefineFile(const std::filesystem::path& path, std::string* errorText) {
  return SaveCheckedStreamFile(path, [&](TStream& s) { return WriteDefines(s); }, errorText);
}

bool TSheetCtrl::LoadExtentFile(const std::filesystem::path& path) {
  return LoadStreamFile(path, [&](TStream& s) { return ReadExtents(s); });
}

bool TSheetCtrl::SaveExtentFile(const std::filesystem::path& path, std::string* errorText) {
  return SaveCheckedStreamFile(path, [&](TStream& s) { return WriteExtents(s); }, errorText);
}
