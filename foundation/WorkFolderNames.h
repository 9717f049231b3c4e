#pragma once
// The words every layer shares about a document: its three areas and the order a
// recalculation takes them in, the levels and level pages of an area, and the names of the
// files of its work folder, as the system writes them.
#include <array>

// Areas, numbered as everywhere in the system.
enum : int { arMit = 0, arTan = 1, arSyn = 2, kAreaCount = 3 };
// The extended sheets first, then the reference sheets, the document sheets last: each area
// reads the totals of the areas it links into.
inline constexpr std::array<int, kAreaCount> kRecalcOrder = {arSyn, arTan, arMit};

// Levels of an area, 1 the top level.
inline constexpr int kLevelCount = 10;
// Pages of an area's page control: 0 the title page (a hidden placeholder outside the
// document area), then one page a level.
inline constexpr int kLevelPages = kLevelCount + 1;

// The files of an area.
struct TAreaFiles {
  const char* Table;
  const char* Define;
  const char* Extent;
  const char* Undo;
};
inline constexpr TAreaFiles kAreaFiles[kAreaCount] = {
    {"MITDATA.DB", "MITDEFINE.VQV", "MITEXTENT.VQV", "MITUNDO.UND"},
    {"TANDATA.DB", "TANDEFINE.VQV", "TANEXTENT.VQV", "TANUNDO.UND"},
    {"SYNDATA.DB", "SYNDEFINE.VQV", "SYNEXTENT.VQV", "SYNUNDO.UND"},
};
// The cell-format table and the font, number-format and rate lists of the format pool.
inline constexpr const char* kAttribTableFile = "ATTRIB.DB";
inline constexpr const char* kFontListFile = "FONT.VQV";
inline constexpr const char* kFormatListFile = "FORMAT.VQV";
inline constexpr const char* kRateFile = "PERCENT.VQV";
// The document information file with its layout catalogue.
inline constexpr const char* kInfoFile = "VELAINFO.VLZ";
// The title sheet and its undo file; the layout designer's undo file.
inline constexpr const char* kTitleSheetFile = "MITTITLE.VQV";
inline constexpr const char* kTitleUndoFile = "TITLUNDO.UND";
inline constexpr const char* kLayoutUndoFile = "LAYUNDO.UND";
// Layout files: of document sheets (kind 0) and of reference sheets (kind 1).
inline constexpr const char* kMitLayoutExtension = ".VQM";
inline constexpr const char* kTanLayoutExtension = ".VQT";
// A work folder's own extension. Inside it, never archived: the lock (the lock file
// "VELAOPEN.lock"), the marks it carries when closed cleanly or kept, and the document file
// it was opened from or is to be saved as.
inline constexpr const char* kWorkFolderExtension = ".VDR";
inline constexpr const char* kWorkFolderLockName = "VELAOPEN";
inline constexpr const char* kCleanCloseMarkName = "VELACLOSE.MRK";
inline constexpr const char* kKeptMarkName = "VELAKEEP.MRK";
inline constexpr const char* kSourceMarkName = "VELAFROM.MRK";
// Inside it while a database definition puts its tables and side files down as one step.
inline constexpr const char* kDefineMarkName = "VELADEFINE.MRK";
// Beside the work folders: the archives this program wrote with tables it had checked.
inline constexpr const char* kCheckedArchivesFile = "CHECKED.LST";
