#pragma once
// The document window as its document's host: the open's and the save's progress on the main
// window's bar, the top levels on the first pages, the questions through the message service.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "controls/StatusProgressBar.h"
#include "document/DocumentHost.h"

class TWindowDocumentHost : public TDocumentHost {
 public:
  explicit TWindowDocumentHost(TMDIChild& w) : w_(w), main_(*w.MainForm()) {}

  int Ask(const TDocNotice& notice) override {
    // The recalculation question shows without the open's bar.
    if (notice.Id == TDocText::ForeignProgram) main_.SetProgress(main_.ProgressBar()->maximum());
    return TDocumentHost::Ask(notice);
  }
  void LoadProgress(int percent) override { main_.SetProgress(percent); }
  void ShowTopLevel(int area) override {
    if (w_.AreaPending(area)) return;  // read when first wanted
    w_.ApplySystemSettings(area);
    w_.LoadRootSheet(area, false);
  }
  bool ReadsAreaLater(int area) override { return w_.AreaPending(area); }
  void SaveProgress(int percent) override {
    if (percent == 0) {
      main_.ProgressBar()->setMaximum(100);
      main_.SetProgressSteps(0);
      main_.SetProgress(0);
    } else if (percent >= 100) {
      main_.SetProgress(100);
    } else {
      w_.ArchiveProgress(percent);
    }
  }

 private:
  TMDIChild& w_;
  TMainForm& main_;
};
