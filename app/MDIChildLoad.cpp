// Loading a document window from its work folder.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "controls/StatusProgressBar.h"
#include "foundation/FileHelpers.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Sjis.h"

#include <QTabWidget>
#include <algorithm>
#include <cstdio>

namespace fs = std::filesystem;

namespace {

const char* const kDataDamaged = "データファイルに異常があります。\r\n\r\n当データはロードできません。";

void LoadError(const std::string& why) {
  if (!why.empty()) qCWarning(lcApp) << "document not loaded:" << why.c_str();
  ShowMessageDialog(vela::SjisFromUtf8(kDataDamaged), vela::mtError, vela::mbOK);
}

// A file of the work folder, found ignoring case as the system names it.
fs::path InFolder(const fs::path& folder, const char* name) { return vela::NativePath(folder, name); }

std::string VersionText(const TVelaInfoCtrl& info, const char* second) {
  char head[160];
  std::snprintf(head, sizeof head, "当データは、ファイルバージョン %d.%d.%d で作成されています。",
                static_cast<int>(info.MajorVersion()), static_cast<int>(info.MinorVersion()),
                static_cast<int>(info.Release()));
  return vela::SjisFromUtf8(std::string(head) + "\r\n\r\n" + second);
}

struct TAreaFiles {
  const char* Define;
  const char* Extent;
  const char* Data;
  const char* Undo;
};
constexpr TAreaFiles kAreaFiles[kAreaCount] = {
    {"MITDEFINE.VQV", "MITEXTENT.VQV", "MITDATA.DB", "MITUNDO.UND"},
    {"TANDEFINE.VQV", "TANEXTENT.VQV", "TANDATA.DB", "TANUNDO.UND"},
    {"SYNDEFINE.VQV", "SYNEXTENT.VQV", "SYNDATA.DB", "SYNUNDO.UND"},
};

// The version rule: true when the document may be loaded (after its question, if any).
bool VersionAllows(const TVelaInfoCtrl& info, TOpenMode openMode) {
  const int major = info.MajorVersion(), minor = info.MinorVersion(), release = info.Release();
  if (major < 2) {
    ShowMessageDialog(VersionText(info, "データコンバート処理を行ってください。"), vela::mtError, vela::mbOK);
    return false;
  }
  if (major > 2 || minor > 0) {
    ShowMessageDialog(VersionText(info, "このプログラムではロードできません。\r\n\r\nプログラムのバージョンアップを行ってください。"),
                      vela::mtError, vela::mbOK);
    return false;
  }
  if (openMode != TOpenMode::NewDocument && release > 1) {
    const int answer = ShowMessageDialog(
        VersionText(info, "当プログラムのバージョンでは追加情報が失われる場合があります。\r\n\r\nこのままデータをロードしますか？"),
        vela::mtConfirmation, vela::mbYes | vela::mbNo);
    return answer == vela::mrYes;
  }
  return true;
}

}  // namespace

bool TMDIChild::LoadDocument(const fs::path& workFolder, TOpenMode openMode) {
  doc_->WorkFolder = workFolder;
  doc_->OpenMode = openMode;
  doc_->VelaInfo.ScanLayoutFiles(doc_->WorkFolder);
  std::string why;
  if (!doc_->VelaInfo.LoadFromFile(InFolder(doc_->WorkFolder, "VELAINFO.VLZ"), &why)) {
    LoadError(why);
    return false;
  }
  if (openMode == TOpenMode::NewDocument)
    for (int area = 0; area < kAreaCount; ++area) doc_->VelaInfo.SetDataFlag(area, 0);
  if (!VersionAllows(doc_->VelaInfo, openMode)) return false;

  for (int area = 0; area < kAreaCount; ++area)
    // Damaged: no definitions, so the area cannot be edited (missing: none to begin with).
    (void)SheetCtrlOf(area).LoadDefineFile(InFolder(doc_->WorkFolder, kAreaFiles[area].Define));
  doc_->TreeTitles = {doc_->VelaInfo.MitTitle(), doc_->VelaInfo.TanTitle(), vela::SjisFromUtf8("(拡張シート)")};
  for (int area = 0; area < kAreaCount; ++area) {
    const std::string field = SheetCtrlOf(area).GetTreeFieldName();
    if (!field.empty()) doc_->TreeTextFields[static_cast<std::size_t>(area)] = field;
  }
  if (!OpenTables(&why)) {
    LoadError(why);
    return false;
  }
  for (int area = 0; area < kAreaCount; ++area)
    (void)SheetCtrlOf(area).LoadExtentFile(InFolder(doc_->WorkFolder, kAreaFiles[area].Extent));  // else the defaults
  for (int area = 0; area < kAreaCount; ++area) ApplySystemSettings(area);

  const int base = openMode == TOpenMode::DocumentFile ? 100 : 0;
  main_->SetProgress(base + 20);
  // An unreadable list keeps its file and stands in with the defaults; a list not written back
  // is written whole with its next entry.
  if (!doc_->GridCtrl.LoadAll(true)) qCWarning(lcApp) << "font or format list not read or not written back";
  (void)doc_->GridCtrl.LoadRates();  // missing: no rates; damaged: none either
  main_->SetProgress(base + 30);
  try {
    for (int area = 0; area < kAreaCount; ++area) {
      RebuildAreaTree(area);
      main_->SetProgress(base + 40 + 10 * area);
    }
    for (int area = 0; area < kAreaCount; ++area) {
      LoadRootSheet(area, false);
      main_->SetProgress(base + 70 + 10 * area);
    }
    const TSpreadSheet::TSheetLoadResult title = MitTitleSheet->LoadFromFile(InFolder(doc_->WorkFolder, "MITTITLE.VQV"));
    // A damaged title sheet would be saved back empty: the document is not loaded.
    if (title == TSpreadSheet::TSheetLoadResult::Damaged) throw EReadError("MITTITLE.VQV is damaged");
  } catch (const vela::ETableError& e) {
    CloseTables();
    LoadError(e.what());
    return false;
  } catch (const EReadError& e) {
    CloseTables();
    LoadError(e.what());
    return false;
  }
  MitTitleSheet->SetTracking(true);

  currentArea_ = 0;
  focusKind_ = fkTree;
  cxTreePageCtrl->setCurrentIndex(0);
  doc_->TitleUndoCtrl.SetUndoFileName(InFolder(doc_->WorkFolder, "TITLUNDO.UND"));
  for (int area = 0; area < kAreaCount; ++area)
    UndoCtrlOf(area).SetUndoFileName(InFolder(doc_->WorkFolder, kAreaFiles[area].Undo));
  DecideRecalculation(openMode);

  MitTitleSheet->setFocus();
  currentArea_ = 0;
  focusKind_ = fkMit;
  return true;
}

void TMDIChild::DecideRecalculation(TOpenMode openMode) {
  if (openMode == TOpenMode::NewDocument) {
    doc_->NoteChange(TDocChange::NewDocument);
    return;
  }
  doc_->NoteStored();
  bool recalc = (doc_->VelaInfo.Flags() & kVelaInfoRecalcOnOpen) != 0;
  const int program = doc_->VelaInfo.ProgNumber();
  if (!recalc && program != kVelaProgram && program >= 1000) {
    main_->SetProgress(main_->ProgressBar()->maximum());  // the question shows without the bar
    recalc = ShowMessageDialog(vela::SjisFromUtf8("データファイルは当アプリケーション以外で作成されています。\r\n\r\n"
                                                  "全データの再計算を行いますか？"),
                               vela::mtInformation, vela::mbYes | vela::mbNo) == vela::mrYes;
  }
  if (!recalc) return;
  doc_->VelaInfo.SetFlags(0);
  std::string why;
  if (!doc_->VelaInfo.SaveToFile(InFolder(doc_->WorkFolder, "VELAINFO.VLZ"), &why))
    qCWarning(lcApp) << "information file not rewritten:" << why.c_str();  // the next save writes it
  Recalculate(0);
  doc_->NoteChange(TDocChange::RecalculatedOnOpen);
}

void TMDIChild::LoadRootSheet(int area, bool force) {
  TDBSheet* root = LevelSheet(area, 1);
  if (!root || (root->LevelShown() && !force)) return;
  if (root->LevelShown() && !root->ShowLevel(-1)) return;  // a level that could not be written stays
  (void)root->ShowLevel(0);  // nothing is shown now, so nothing can fail to be written back
}

void TMDIChild::RebuildAreaTree(int area) {
  TLevelTree* tree = Tree(area);
  // Each setter rebuilds only when its value changes; the last rebuild is the one that counts.
  tree->SetTableTextField(doc_->TreeTextFields[static_cast<std::size_t>(area)]);
  tree->SetRootTitle(doc_->TreeTitles[static_cast<std::size_t>(area)]);
  tree->RebuildTree();
}
