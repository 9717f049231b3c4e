// Opening documents: work folders under EXTRACT, the three open modes, the open dialog and the
// recent files.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "document/DefineMark.h"
#include "document/DocumentExtract.h"
#include "document/TreeReadsAhead.h"
#include "document/WorkFolders.h"
#include "controls/RecentFilesMenu.h"
#include "controls/StatusProgressBar.h"
#include "foundation/FileHelpers.h"
#include "foundation/WorkFolderNames.h"
#include "platform/BackgroundTask.h"
#include "platform/DialogService.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Sjis.h"
#include "platform/TablePrefetch.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <new>
#include <optional>

namespace fs = std::filesystem;

namespace {

QString QPathText(const fs::path& p) { return QString::fromStdString(p.string()); }
bool Upper(const fs::path& p, const char* extension) { return vela::SjisUpper(p.extension().string()) == extension; }

void Warn(const char* utf8) { ShowMessageDialog(vela::SjisFromUtf8(utf8), vela::mtWarning, vela::mbOK); }

const char* const kCannotExtract = "ファイルを展開できません。ディスクを確認してください。";

}  // namespace

std::vector<TMDIChild*> TMainForm::DocumentWindows() const {
  std::vector<TMDIChild*> list;
  for (QMdiSubWindow* sub : mdiArea_->subWindowList())
    if (auto* child = qobject_cast<TMDIChild*>(sub->widget())) list.push_back(child);
  return list;
}

bool TMainForm::FindOpenDocument(const fs::path& path, bool byCaption, bool show) {
  const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList();
  for (int i = static_cast<int>(windows.size()) - 1; i >= 0; --i) {
    auto* child = qobject_cast<TMDIChild*>(windows[i]->widget());
    if (!child) continue;
    // By the file, not the text: a relative path, a link or a second name of an open file
    // opened again would be saved over by whichever window saves last.
    if (!byCaption) {
      if (NamesSameFile(child->Document().WorkFolder(), path)) return true;
      continue;
    }
    if (child->Document().OpenMode() == TOpenMode::ReopenedFolder) continue;
    if (!NamesSameFile(fs::path(child->windowTitle().toStdString()), path)) continue;
    if (show) {
      if (windows[i]->isMinimized()) windows[i]->showNormal();
      mdiArea_->setActiveSubWindow(windows[i]);
    }
    return true;
  }
  return false;
}

fs::path TMainForm::NewWorkFolderName(const fs::path& documentName) {
  const fs::path extract = vela::NativePath(paths_.RootPath, "EXTRACT");
  std::error_code ec;
  fs::path folder;
  do {
    ++WorkFolderCounter;
    folder = extract / (documentName.string() + std::to_string(WorkFolderCounter) + kWorkFolderExtension);
  } while (fs::exists(fs::symlink_status(folder, ec)));
  return folder;
}

void TMainForm::RemoveStaleWorkFolders() {
  TStaleSweep sweep = SweepStaleWorkFolders(vela::NativePath(paths_.RootPath, "EXTRACT"));
  leftOvers_ = std::move(sweep.LeftOver);
}

namespace {

// A left-over folder by its name, and the document it holds when the folder knows it.
std::string FolderText(const fs::path& folder, const fs::path& document) {
  return folder.filename().string() + (document.empty() ? std::string() : "（" + document.string() + "）");
}
std::string FolderText(const fs::path& folder) { return FolderText(folder, SourceDocumentOf(folder)); }

// One line per folder, for the questions about left-over folders.
std::string FolderLines(const std::vector<fs::path>& folders) {
  std::string lines;
  for (const fs::path& folder : folders) lines += "\r\n　・" + FolderText(folder);
  return lines;
}

// The caption of a window on a reopened work folder: "(無題)", and the folder's name with its
// document when the folder knows it.
QString RecoveredCaption(const fs::path& folder) {
  const QString untitled = QString::fromUtf8("(無題)");
  const fs::path document = SourceDocumentOf(folder);
  if (document.empty()) return untitled;
  return untitled + " " + QString::fromStdString(FolderText(folder, document));
}

}  // namespace

// Kept at once: a crash must not lose the files opened before it.
void TMainForm::AddRecentFile(const fs::path& file) {
  historyMenu_->AddHistory(file.string());
  if (historyMenu_->Active()) historyMenu_->SaveToIniFile();
}

void TMainForm::RemoveRecentFile(const fs::path& file) {
  historyMenu_->RemoveHistory(file.string());
  historyMenu_->RemoveHistory(FullFilePath(file).string());
  if (historyMenu_->Active()) historyMenu_->SaveToIniFile();
}

// The folders an abnormal end left: one question for all of them. Those not reopened are
// removed after a second confirmation, or marked kept so that no later start asks again until
// the folder is opened and ends abnormally once more.
void TMainForm::OfferLeftOverWorkFolders() {
  std::vector<fs::path> folders;
  for (const fs::path& folder : leftOvers_)
    if (!WorkFolderOwned(folder) && vela::FindIgnoringCase(folder, kInfoFile)) folders.push_back(folder);
  if (folders.empty()) return;
  const std::string lines = FolderLines(folders);
  if (ShowMessageDialogUtf8("前回、プログラムが異常終了したため、編集中のデータが残っています。\r\n" + lines +
                                "\r\n\r\nデータを開きますか？",
                            vela::mtConfirmation, vela::mbYes | vela::mbNo) == vela::mrYes) {
    for (const fs::path& folder : folders)
      if (auto info = vela::FindIgnoringCase(folder, kInfoFile); info && !WorkFolderOwned(folder))
        (void)OpenDocumentAs(*info, {}, true);  // each shows its own failure
    return;
  }
  const bool remove =
      ShowMessageDialogUtf8("開かなかった次のデータを削除しますか？\r\n" + lines +
                                "\r\n\r\n削除したデータは元に戻せません。\r\n"
                                "「いいえ」を選ぶとデータは残り、次に異常終了するまで確認しません。",
                            vela::mtWarning, vela::mbYes | vela::mbNo) == vela::mrYes;
  for (const fs::path& folder : folders) {
    if (WorkFolderOwned(folder)) continue;
    if (remove)
      DiscardFolder(folder);
    else if (!MarkKept(folder))
      qCWarning(lcApp) << "kept mark not written:" << folder.c_str();
  }
}

void TMainForm::ExtractProgress(int percent) {
  if (percent > 0 && percent < progressBar_->maximum()) SetProgress(percent);
}

// A folder of a document that will not open.
void TMainForm::DiscardFolder(const fs::path& folder) {
  DiscardWorkFolder(folder, vela::NativePath(paths_.RootPath, "EXTRACT"));
}

bool TMainForm::OpenDocument(const fs::path& file, const fs::path& preparedFolder) {
  return OpenDocumentAs(file, preparedFolder, false);
}

namespace {

// The folder a window opens on, taken: locked, no longer kept (an abnormal end from now on is
// offered at the next start), told its document, a definition left part way settled before its
// tables are read ahead (else the load does), and those read ahead.
std::unique_ptr<TWorkFolderLock> TakeWorkFolder(const fs::path& folder, const fs::path& path, TOpenMode mode,
                                                std::unique_ptr<vela::TTablePrefetch>& prefetch) {
  auto lock = std::make_unique<TWorkFolderLock>(folder);
  if (!lock->Take()) qCWarning(lcApp) << "work folder lock not taken:" << folder.c_str();
  ClearKeptMark(folder);
  if (mode != TOpenMode::ReopenedFolder && !MarkSourceDocument(folder, path))
    qCWarning(lcApp) << "document name not kept in its work folder:" << folder.c_str();
  if (mode == TOpenMode::ReopenedFolder) (void)SettleDefineMark(folder, false);
  if (mode != TOpenMode::DocumentFile && !HasDefineMark(folder))
    prefetch = vela::TTablePrefetch::Start(TDocument::TableFiles(folder));
  return lock;
}

}  // namespace

// reopenConfirmed: the user has answered the start's question for a left-over folder already.
bool TMainForm::OpenDocumentAs(const fs::path& given, const fs::path& preparedFolder, bool reopenConfirmed) {
  std::error_code ec;
  if (preparedFolder.empty() && (given.empty() || !fs::is_regular_file(given, ec))) {
    RemoveRecentFile(given);
    return false;
  }
  // A file is captioned and remembered by its full path, whatever the folder it was named from.
  const fs::path path = preparedFolder.empty() ? FullFilePath(given) : given;
  TOpenMode mode = TOpenMode::DocumentFile;
  fs::path folder;
  if (!preparedFolder.empty()) {
    mode = TOpenMode::NewDocument;
    folder = preparedFolder;
  } else if (Upper(path, ".VLZ")) {
    folder = path.parent_path();
    // A folder another running program holds is as open as one of our own windows.
    if (FindOpenDocument(folder, false, false) || !IsWorkFolderName(folder) || WorkFolderOwned(folder)) {
      Warn("指定されたファイルは編集できません！");
      return false;
    }
    if (!reopenConfirmed &&
        ShowMessageDialog(vela::SjisFromUtf8("指定されたファイルは展開ファイルです。\r\n\r\n異常終了した場合にのみ指定してください！"
                                             "\r\n\r\n　　　　データを開きますか？"),
                          vela::mtError, vela::mbYes | vela::mbNo) != vela::mrYes)
      return false;
    mode = TOpenMode::ReopenedFolder;
  } else {
    if (IsWorkFolderName(path.parent_path())) {
      Warn("指定されたフォルダには作成できません！");
      return false;
    }
    if (FindOpenDocument(path, true, true)) {
      Warn("指定されたファイルは編集中です！");
      return false;
    }
    // What a killed save left beside the document goes with this opening.
    const fs::path real = fs::is_symlink(path, ec) ? fs::weakly_canonical(path, ec) : path;
    vela::RemoveStaleTempFiles(ec ? path : real);
    folder = NewWorkFolderName(path.stem());
  }

  progressBar_->setMaximum(mode == TOpenMode::DocumentFile ? 200 : 100);
  SetProgressSteps(0);
  SetProgress(0);
  auto finish = [this] { SetProgress(progressBar_->maximum()); };
  // The window is built while the archive is extracted, and the tables' definitions are read
  // and checked as the extraction writes them.
  std::unique_ptr<vela::TTablePrefetch> prefetch;
  std::shared_ptr<TTreeReadsAhead> treeReads;
  std::optional<vela::TBackgroundTask> extraction;
  bool extracted = true;
  if (mode == TOpenMode::DocumentFile) {
    prefetch = vela::TTablePrefetch::Start(TDocument::TableFiles(folder), vela::TTablePrefetch::TStart::ByCaller);
    if (prefetch) {
      // Each tree is read as its table is, by the thread that reads the table.
      treeReads = std::make_shared<TTreeReadsAhead>(folder);
      prefetch->SetAfterRead([reads = treeReads](const fs::path& file, const vela::TTable& table) {
        reads->ReadFrom(file, table);
      });
    }
    extraction.emplace([this, &extracted, path, folder, ahead = prefetch.get()](vela::TBackgroundTask& task) {
      // The main window's part (progress) is handed to its own thread.
      auto progress = [this, &task](int percent) { task.Post([this, percent] { ExtractProgress(percent); }); };
      extracted = ExtractDocumentFile(path, folder, progress, &task, ahead);
      if (!extracted || !ahead) return;
      // The window goes on with its load, which opens the first files itself; what nobody has
      // begun is read here meanwhile, the largest first. The load's end lets the prefetch go, and
      // that waits for this.
      try {
        ahead->TakeRest(TDocument::TableFiles(folder), [&task] { task.Release(); });
      } catch (const std::exception&) {
        // Nothing read ahead: the load reads the tables itself, and the extraction stands.
      }
    });
  }
  TMDIChild* child = nullptr;
  QMdiSubWindow* sub = nullptr;
  try {
    child = new TMDIChild(this);
    // Placed, not shown: a window that is not loaded goes again unseen.
    sub = mdiArea_->addSubWindow(child);
    child->setWindowTitle(mode == TOpenMode::ReopenedFolder ? RecoveredCaption(folder) : QPathText(path));
    sub->setAttribute(Qt::WA_DeleteOnClose);
  } catch (const std::bad_alloc&) {
    // Said once the extraction is over, as it would be without it.
  }
  auto dropWindow = [&] {
    if (sub) delete sub;
    else delete child;
    sub = nullptr;
    child = nullptr;
  };
  if (extraction) {
    try {
      extraction->Wait();
    } catch (const std::exception& e) {  // out of memory handing over its progress
      vela::LogCaught(lcApp(), std::string("document not extracted: ") + e.what());
      extracted = false;
    }
    ExtractFailed = !extracted;
    std::error_code dirError;
    if (!extracted || !fs::is_directory(folder, dirError)) {
      dropWindow();
      prefetch.reset();
      finish();
      ShowMessageDialog(vela::SjisFromUtf8(kCannotExtract), vela::mtError, vela::mbOK);
      RemoveRecentFile(given);  // it would fail the same way when chosen again
      if (!extracted) DiscardFolder(folder);
      return false;
    }
  }
  auto lock = TakeWorkFolder(folder, path, mode, prefetch);

  if (!sub) {
    dropWindow();
    prefetch.reset();
    finish();
    ShowMessageDialog(vela::SjisFromUtf8("メモリが足りません。プログラムを終了してください。"), vela::mtError, vela::mbOK);
    if (mode != TOpenMode::ReopenedFolder) DiscardFolder(folder);
    return false;
  }
  child->Document().AdoptWorkFolderLock(std::move(lock));
  child->Document().AdoptTablePrefetch(std::move(prefetch));
  child->Document().AdoptTreeReads(std::move(treeReads));
  SetProgress((mode == TOpenMode::DocumentFile ? 100 : 0) + 10);
  if (!child->LoadDocument(folder, mode)) {
    finish();
    RemoveRecentFile(given);
    if (mode == TOpenMode::ReopenedFolder) child->Document().KeepWorkFolder();
    child->Document().SetWorkFolder(folder);  // the window removes the folder it goes with
    delete sub;
    return false;
  }
  finish();
  if (mode == TOpenMode::DocumentFile) AddRecentFile(path);
  // The first document fills the frame; the area opens the next ones as the active one is.
  if (mdiArea_->subWindowList().size() == 1)
    sub->showMaximized();
  else
    sub->show();
  mdiArea_->setActiveSubWindow(sub);
  return true;
}

void TMainForm::AcFileOpenExecute() {
  if (DocumentWindows().size() >= static_cast<std::size_t>(kMaxDocuments)) {
    ShowMessageDialog(vela::SjisFromUtf8("データファイルは最大５物件まで表示可能です。"), vela::mtInformation, vela::mbOK);
    return;
  }
  if (!Upper(openDialogFile_, ".VLQ")) openDialogFile_.clear();
  const fs::path start = openDialogFile_.empty() ? DialogFolder() : DialogFolder() / openDialogFile_.filename();
  const QString filter = QString::fromUtf8("Vela ﾌｧｲﾙ(*.vlq)");
  const QString chosen = vela::TDialogService::ChooseOpenFile(this, QPathText(start), filter);
  if (chosen.isEmpty()) return;
  const fs::path file = chosen.toStdString();
  openDialogFile_ = file;
  (void)OpenDocument(file);  // shows its own failure
  SetDialogFolder(file.parent_path());
}
