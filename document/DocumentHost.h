#pragma once
// What a document asks and tells while it is loaded and saved, and how far it has come. The
// document window answers through its own progress bar and pages; the base class shows every
// question and message through the message service (platform/MessageService.h), so a test
// scripts a document with no window as it scripts the window.
#include <filesystem>
#include <string>

// The document's questions and messages; their texts are in document/DocumentMessages.cpp.
enum class TDocText {
  DataDamaged,         // the folder cannot be loaded
  ConvertFirst,        // a file version before 2: to be converted first
  ProgramTooOld,       // a file version after 2.0: a newer program is needed
  AdditionsMayBeLost,  // a later release of 2.0: load it anyway?
  ForeignProgram,      // written by another program: recalculate it?
  TablesNotReopened,   // the tables could not be opened again after a save
  SideFilesNotSaved,   // a side file could not be written: nothing was archived
  TableDamaged,        // a level table of the work folder was found damaged by an edit's write
  LevelsNotWritten,    // the work folder's disk refused an edit's write: the rows wait in the sheets
  RecordIdsSpent,      // a table's record IDs reached the largest there is: new rows wait in the sheets
  LevelNotSaved,       // a shown level could not be written back before a save: the save stops
};

struct TDocNotice {
  TDocText Id;
  std::string Text;  // Shift-JIS, as shown
  int DialogType;
  unsigned Buttons;
  bool Utf8 = false;  // Text is UTF-8: it names a path
};

// The notice with its text; the file version's numbers where the text names them.
TDocNotice DocNotice(TDocText id, int major = 0, int minor = 0, int release = 0);
// LevelsNotWritten, naming the work folder whose disk failed.
TDocNotice WriteFailureNotice(const std::filesystem::path& workFolder);
// TableDamaged, naming the table file ("MITDATA.DB") and its work folder.
TDocNotice DamagedTableNotice(const std::filesystem::path& workFolder, const std::string& table);
// LevelNotSaved, naming the level (UTF-8) and the table found damaged, when one was.
TDocNotice LevelNotSavedNotice(const std::string& level, const std::string& damagedTable);
// "データファイル「MITDATA.DB」に異常があります。" (UTF-8, without the name when none is given): the
// head of every message about a damaged table.
std::string DamagedTableText(const std::string& table);

class TDocumentHost {
 public:
  virtual ~TDocumentHost() = default;
  // Shows the notice; the answer (vela::mrYes ...).
  virtual int Ask(const TDocNotice& notice);
  // Loading: the open's progress in percent (100 more when the document's file was extracted).
  virtual void LoadProgress(int percent) { (void)percent; }
  // Loading: the area's top level is shown where the host shows levels (its column count and
  // the program's settings first). A table error or damaged record may throw.
  virtual void ShowTopLevel(int area) { (void)area; }
  // Loading: true when the host shows the area's top level only once it is wanted; its tree is
  // then read when first asked for too (TDocument::Tree), not by the load.
  virtual bool ReadsAreaLater(int area) { (void)area; return false; }
  // Saving: 0 when the archive is begun, 1..99 while it is written, 100 when it is done.
  virtual void SaveProgress(int percent) { (void)percent; }
};
