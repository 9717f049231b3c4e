// The import and export commands.
#include "dialogs/AreaTextCommands.h"

#include "dialogs/ImportSheet.h"
#include "dialogs/ZoExportForm.h"
#include "dialogs/ZoImportForm.h"
#include "dialogs/ZoImportSelectForm.h"
#include "foundation/FileHelpers.h"
#include "foundation/SheetCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "platform/DialogService.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <algorithm>
#include <fstream>

namespace {

// Both commands follow one path: end cell editing, ask through dialogs, check the chosen file,
// then do the work through TAreaTextHost while the tree synchronisation is suspended. Import scans
// the file into a preview, derives a target area from it and lets the user confirm the mapping
// before rows are written. Export writes a temporary file under the root and copies it to the
// chosen path only when it is complete. Areas are 1..3 with 0 for none or the title sheet, while
// the local arrays use area - 1.
int Say(const char* utf8, int type, unsigned buttons = vela::mbOK) {
  vela::MessageRequest r;
  r.text = vela::SjisFromUtf8(utf8);
  r.type = type;
  r.buttons = buttons;
  return vela::RunMessage(r);
}

// For text that is already Shift-JIS, such as the importmsg texts; Say would convert it from UTF-8
// once more and garble it.
int SaySj(const std::string& sjis, int type, unsigned buttons = vela::mbOK) {
  vela::MessageRequest r;
  r.text = sjis;
  r.type = type;
  r.buttons = buttons;
  return vela::RunMessage(r);
}

// An export that failed: the file and why when the file is what failed (always for the chosen
// file; the temporary file only when something about it is found), else the text alone.
void ReportExportFailure(const std::string& why, const char* headlineUtf8, const std::filesystem::path& file,
                         bool fileFailed) {
  // The detailed reason goes to the log only; the user sees the headline, with the file and its
  // error where that applies.
  qCWarning(lcApp).noquote() << "export not written:" << vela::LogText(why);
  const int error = FindWriteError(file);
  if (!fileFailed && error == 0) {
    Say(headlineUtf8, vela::mtError);
    return;
  }
  ShowMessageDialogUtf8(CannotWriteMessage(headlineUtf8, file, error), vela::mtError, vela::mbOK);
}

bool DefinesAny(const TSheetCtrl* defs) {
  // Null counts as nothing defined. An area without a defined field is offered neither for import
  // nor for export.
  if (!defs) return false;
  for (int f = 0; f < kAreaDataFields; ++f)
    if (defs->IsFieldDefined(f)) return true;
  return false;
}

bool CanOpenForReading(const std::filesystem::path& p) {
  // Existence says nothing about read access, so the file is really opened; the stream closes it
  // again on return.
  std::ifstream in(p, std::ios::binary);
  return in.good();
}

std::string UpperExtension(const std::filesystem::path& p) { return vela::SjisUpper(p.extension().string()); }

void ReportImport(TAreaTextHost& host, const TImportRunResult& r) {
  if (r.Ok) return;
  // One box at most, the gravest case first. A message is shown itself only when no lines were
  // logged: with a message, three logged lines and a written log, the user is asked whether to
  // open the log instead.
  if (!r.Message.empty() && r.TableFailed) {
    SaySj(r.Message, vela::mtError);
  } else if (!r.Message.empty() && r.LinesLogged == 0) {
    SaySj(r.Message, vela::mtWarning);
  } else if (r.LogWritten && !r.Log.empty()) {
    if (SaySj(importmsg::AskShowLog(), vela::mtConfirmation, vela::mbYes | vela::mbNo) == vela::mrYes)
      ShowImportLog(host);
  } else {
    SaySj(importmsg::PartlyFailed(), vela::mtWarning);
  }
}

}  // namespace

void ShowImportLog(TAreaTextHost& host) { host.OpenWithAssociation(ImportLogPath(host.Root())); }

bool ImportData(TAreaTextHost& host) {
  host.EndEditing();
  TZoImportSelectForm select;
  // An accepted dialog can still have no format chosen, which shows as a negative number.
  if (vela::TDialogService::RunDialog(select) != QDialog::Accepted || select.Format() < 0) return false;
  const std::optional<std::filesystem::path> file = host.AskImportFile();
  if (!file || file->empty()) return false;
  if (!std::filesystem::exists(*file)) {
    Say("指定されたファイルがありません。", vela::mtWarning);
    return false;
  }
  if (UpperExtension(*file) == ".VLQ") {
    SaySj(importmsg::NotImportable(), vela::mtWarning);
    return false;
  }
  if (!CanOpenForReading(*file)) {
    Say("指定されたファイルにはアクセスできません！", vela::mtWarning);
    return false;
  }
  host.SetDialogFolder(file->parent_path());

  bool imported = false;
  TZoImportForm form;
  TImportOptions o;
  o.Format = select.Format();
  // Only 1 is success, and -9 picks the message about level order. The scan has to come before the
  // target is worked out, which reads o after it.
  const int scanned = form.Preview().ScanImportFile(*file, o);
  if (scanned != 1) {
    SaySj(scanned == -9 ? importmsg::LevelOrder() : importmsg::NotImportable(), vela::mtWarning);
  } else {
    int current = host.CurrentArea();
    // Modes up to 3 name the target directly and higher ones fall back to 0, the title sheet: mode
    // 2 gives area 2, mode 5 gives 0.
    int target = o.Format == kImportFormatOther ? current : (o.Mode > 3 ? 0 : o.Mode);
    std::array<TAreaSheetInfo, kAreaCount> info;
    std::array<TSheetCtrl*, kAreaCount> defs{};
    for (int a = 1; a <= kAreaCount; ++a) {
      info[static_cast<std::size_t>(a - 1)] = host.AreaSheet(a);
      const TAreaSheetInfo& i = info[static_cast<std::size_t>(a - 1)];
      // An area that fails this test keeps a null entry in defs and cannot stay target or current
      // area: target 2 becomes 0 when area 2 has no table.
      if (i.IsLevelSheet && i.Table && DefinesAny(i.Defs)) {
        defs[static_cast<std::size_t>(a - 1)] = i.Defs;
      } else {
        if (target == a) target = 0;
        if (current == a) current = 0;
      }
    }
    const int level = current >= 1 ? info[static_cast<std::size_t>(current - 1)].ShownLevel : 1;
    form.SetupImport(target, current, o, *file, defs, level);
    if (vela::TDialogService::RunDialog(form) == QDialog::Accepted) {
      TImportOptions run = form.Options();
      const int last = form.Preview().LastPreviewRow();
      // A preview filled to its last row means the file may go on beyond it, so a flat 1000 is
      // assumed. Otherwise the count comes from the preview: last row 10 gives 7.
      run.LineEstimate = last >= TImportSheet::kLastPreviewRow ? 1000 : last - 3;
      const int area = run.Target == 4 ? current : run.Target;
      if (area >= 1 && area <= kAreaCount) {
        const TAreaSheetInfo& i = info[static_cast<std::size_t>(area - 1)];
        run.LastRow = i.RootLastRow;
        // Target 4 is the level now shown, so the rows go under its owner and after its own last
        // row instead of the root's. run.Area counts from 0, the host's areas from 1.
        if (run.Target == 4) {
          run.Area = area - 1;
          run.ParentID = i.ShownParentID;
          run.Level = i.ShownLevel;
          run.LastRow = i.ShownLastRow;
        }
      }
      host.SuspendSync(true);
      TImportRunResult r;
      if (run.Target == 0) {
        if (TSpreadSheet* title = host.TitleSheet()) r = ImportTitleText(host.Root(), *file, *title, run);
        host.AfterImport(-1);
      } else {
        host.BeforeImport(area);
        // The estimate can be zero or negative for a very short file (last row 2 gives -1), so at
        // least one step is set.
        host.SetProgressSteps(std::max(run.LineEstimate, 1));
        r = host.ImportRows(area, form.Preview().Source(), run, form.Mapping(), [&host] { host.StepProgress(); });
        host.EndProgress();
        host.AfterImport(area);
      }
      // Rows that came in count even if others failed; a title import is judged by its Ok alone.
      imported = r.RowsImported > 0 || (run.Target == 0 && r.Ok);
      ReportImport(host, r);
      host.SuspendSync(false);
    }
  }
  host.ClearUndo();
  return imported;
}

bool ExportData(TAreaTextHost& host) {
  host.EndEditing();
  const int current = host.CurrentArea();
  std::array<bool, kAreaCount> candidates{};
  std::array<TAreaSheetInfo, kAreaCount> info;
  for (int a = 1; a <= kAreaCount; ++a) {
    TAreaSheetInfo& i = info[static_cast<std::size_t>(a - 1)];
    i = host.AreaSheet(a);
    // Stricter than for import: the area must also have data.
    candidates[static_cast<std::size_t>(a - 1)] = i.HasData && i.IsLevelSheet && i.Table && DefinesAny(i.Defs);
  }
  const TAreaSheetInfo* shown = current >= 1 ? &info[static_cast<std::size_t>(current - 1)] : nullptr;
  TExportOptions o;
  {
    TZoExportForm form;
    form.SetupExport(current, candidates, shown && shown->ShownHasOwnerRows, shown ? shown->ShownLevel : 1);
    if (vela::TDialogService::RunDialog(form) != QDialog::Accepted) return false;
    o = form.Options();
  }
  // Targets 4 and 5 both start from the shown level, so they need its owner; o.Area counts from 0.
  if ((o.Target == 4 || o.Target == 5) && shown) {
    o.Area = current - 1;
    o.ParentID = shown->ShownParentID;
  }
  std::optional<std::filesystem::path> file = host.AskExportFile(o.TabSeparated != 0);
  if (!file || file->empty()) return false;
  // The extension is added before the target check, so that the name checked is the name written:
  // "list" becomes "list.TXT" for tab-separated output.
  if (!file->has_extension()) *file += o.TabSeparated ? ".TXT" : ".CSV";
  if (!host.CheckTargetPath(*file)) return false;
  host.SetDialogFolder(file->parent_path());
  host.SuspendSync(true);
  bool done = false;
  const int answer = Say("再計算しますか？", vela::mtConfirmation, vela::mbYes | vela::mbNo | vela::mbCancel);
  // No exports the values as they stand, Yes goes on only if the recalculation succeeds, and
  // Cancel writes nothing. All three reach SuspendSync(false) below.
  if (answer != vela::mrCancel && (answer != vela::mrYes || host.Recalculate())) {
    std::string why;
    bool written = false;
    if (o.Target == 0) {
      TSpreadSheet* title = host.TitleSheet();
      written = title && WriteTitleExportFile(host.Root(), *title, o, &why);
    } else {
      const int area = o.ExportArea() + 1;
      const TAreaSheetInfo& i = info[static_cast<std::size_t>(area - 1)];
      const std::vector<TTreeOrderItem>* order = host.TreeOrder(area);
      // Without a tree order the number of rows is not known here and 100 stands in; an empty
      // order still gives one step.
      host.SetProgressSteps(std::max<int>(order ? static_cast<int>(order->size()) : 100, 1));
      written = i.Table && i.Defs &&
                WriteExportFile(host.Root(), *i.Table, *i.Defs, host.GridCtrl(), o, order, &why,
                                [&host] { host.StepProgress(); });
      host.EndProgress();
    }
    if (!written) {
      ReportExportFailure(why, "データをエクスポートできません。", ExportTempPath(host.Root()), false);
    } else if (!CopyExportFile(host.Root(), *file, &why)) {
      ReportExportFailure(why, "データを書き込めません。ディスクを確認してください。", *file, true);
    } else {
      done = true;
    }
  }
  host.SuspendSync(false);
  return done;
}
