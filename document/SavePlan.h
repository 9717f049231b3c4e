#pragma once
// What a document window asks before it saves, and where the save goes: the question by save
// kind, open mode and version, and the save dialog's name rule. No window is needed.
#include <filesystem>
#include <optional>
#include <string>

enum TSaveKind { skSave = 0, skSaveAs = 1, skClose = 2, skOptimise = 3 };

// How a document window came by its work folder: unpacked from a document file, made for a new
// document, or a work folder left by an abnormal end opened again (untitled).
enum class TOpenMode { DocumentFile = 0, NewDocument = 1, ReopenedFolder = 2 };

struct TDocVersion {
  int Major = 2;
  int Minor = 0;
  int Release = 1;
};

// A save may lose what a newer release of the program stored: true when the document is not new and the version is 2.0.x with x above 1.
bool IsOldVersion(TOpenMode openMode, const TDocVersion& version);

struct TSaveQuestion {
  std::string Text;  // UTF-8: it names the document's path
  int DialogType = 3;
  unsigned Buttons = 0;  // vela::TMsgDlgBtn
};

// The question a save asks first; nullopt when it asks none (caption: the window's caption,
// the document's path as UTF-8).
std::optional<TSaveQuestion> SaveQuestion(TSaveKind kind, TOpenMode openMode, bool modified, const TDocVersion& version,
                                          const std::string& caption, bool mayCancel);

enum class TSaveTarget {
  Stop,               // the save ends with false
  None,               // nothing is saved; the save goes on without a target (true)
  Caption,            // the window's caption is the target
  Dialog,             // the save dialog runs once
  DialogUntilChosen,  // the save dialog runs until a name passes the check or is cancelled
};

// Where the save goes after `answer` (a vela::TModalResult; mrNone when no question was asked).
TSaveTarget SaveTargetFor(TSaveKind kind, TOpenMode openMode, bool modified, bool oldVersion, int answer);

// The name the save dialog starts with: the current one when it ends in ".VLQ" (any case),
// else none.
std::filesystem::path SaveDialogStartName(const std::filesystem::path& current);
// The chosen name with ".VLQ" in place of its extension.
std::filesystem::path WithVlqExtension(const std::filesystem::path& chosen);
