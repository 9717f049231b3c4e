#pragma once
// The window of a document's optimise ("最適化", document/DocumentOptimise.h): small and
// borderless, it shows the progress while the run holds the user-interface thread.
#include <QDialog>

#include <filesystem>
#include <string>

class QLabel;
class QProgressBar;
class TEZTexturePanel;

class TFrmCnvtPack : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kProgressMax = 180;

  explicit TFrmCnvtPack(QWidget* parent = nullptr);

  void SetPackParams(const std::filesystem::path& documentFile, const std::filesystem::path& sourceFolder,
                     const std::filesystem::path& newFolder);
  // The run of the posted start message: the pack, its message, then the dialog closes with
  // OK (packed) or Cancel.
  void RunPack();
  // The optimise with this window's progress: 1 packed and written over the document file, -1 a
  // failure (the document file then holds what it held before; FailReason says why).
  int PackDocument();
  void SetProgress(int position);
  // Why the last run failed (for the log).
  const std::string& FailReason() const { return why_; }

  TEZTexturePanel* EZTPanelClient = nullptr;
  QProgressBar* cxProgressBar = nullptr;
  QLabel* LabelMessage = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void customEvent(QEvent* event) override;

 private:
  std::filesystem::path document_, source_, target_;
  std::string why_;
  bool shown_ = false;
};
