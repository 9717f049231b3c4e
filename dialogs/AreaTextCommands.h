#pragma once
// The import and export commands of a document window, over a small seam that the document
// window fills: its areas' sheets and tables, the file dialogs, the tree synchronisation and
// what follows an import (tree rebuild, recalculation, undo steps cleared).
#include "data/AreaText.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class QDialog;
class TGridCtrl;
class TSpreadSheet;
class TSheetCtrl;
namespace vela {
class TTable;
}

// An area as the commands see it: the level sheet shown in it (for the document area the
// root sheet while the title sheet is shown) and its level table in PARENT;LINE order.
struct TAreaSheetInfo {
  bool IsLevelSheet = false;
  TSheetCtrl* Defs = nullptr;
  vela::TTable* Table = nullptr;
  bool HasData = false;            // the tree has rows, or the root sheet a data row
  int ShownParentID = 0;           // owner of the shown level (0 the top)
  int ShownLevel = 1;
  int ShownLastRow = 0;            // last used grid row of the shown sheet
  int RootLastRow = 0;             // ... of the area's root sheet
  bool ShownHasOwnerRows = false;  // a row of the shown sheet owns a level with data
};

class TAreaTextHost {
 public:
  virtual ~TAreaTextHost() = default;
  virtual std::filesystem::path Root() const = 0;
  virtual void EndEditing() = 0;
  // 1..3 when the current area shows a level sheet, else 0.
  virtual int CurrentArea() const = 0;
  virtual TAreaSheetInfo AreaSheet(int area) = 0;  // area 1..3
  virtual TSpreadSheet* TitleSheet() = 0;
  virtual const TGridCtrl* GridCtrl() const { return nullptr; }
  // The tree's record list of an area in tree order, or null to read it from the table.
  virtual const std::vector<TTreeOrderItem>* TreeOrder(int area) {
    (void)area;
    return nullptr;
  }
  virtual std::optional<std::filesystem::path> AskImportFile() = 0;
  virtual std::optional<std::filesystem::path> AskExportFile(bool tabSeparated) = 0;
  virtual void SetDialogFolder(const std::filesystem::path& folder) = 0;
  // The export target's check (a document file, a work folder ...); false refuses.
  virtual bool CheckTargetPath(const std::filesystem::path& path) { return !path.empty(); }
  virtual void SuspendSync(bool suspend) = 0;
  // The import's rows written into the area's (1..3) level table as options place them; step
  // after each line.
  virtual TImportRunResult ImportRows(int area, const TAreaTextSource& source, const TImportOptions& options,
                                      const TImportMapping& mapping, const std::function<void()>& step) = 0;
  // Before rows come into an area (1..3): its shown levels written back and closed.
  virtual void BeforeImport(int area) { (void)area; }
  // After rows came in: rebuild the area's tree, recalculate, repaint, mark modified (-1: the
  // title sheet).
  virtual void AfterImport(int area) = 0;
  virtual bool Recalculate() = 0;
  virtual void ClearUndo() = 0;
  virtual void OpenWithAssociation(const std::filesystem::path& path) = 0;
  // The status bar's progress: a total of steps, one step, done.
  virtual void SetProgressSteps(int total) { (void)total; }
  virtual void StepProgress() {}
  virtual void EndProgress() {}
};

// Opens LOG\IMPORT.TXT under the root with the program registered for its kind of file.
void ShowImportLog(TAreaTextHost& host);
// The import command. True when rows or cells came in.
[[nodiscard]] bool ImportData(TAreaTextHost& host);
// The export command. True when the chosen file was written.
[[nodiscard]] bool ExportData(TAreaTextHost& host);
