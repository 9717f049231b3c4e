#pragma once
// The area-text dialogs answered as a user answers them, and an export and an import from the
// File menu.
#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "app/MainCommands.h"
#include "dialogs/ImportSheet.h"
#include "dialogs/ZoExportForm.h"
#include "dialogs/ZoImportForm.h"
#include "dialogs/ZoImportSelectForm.h"
#include "platform/MessageService.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace areatext {

// The user's side of the dialogs: area text, the export target given, the rest as offered.
inline void AnswerDialogs(testsupport::ScriptedDialogs& dialogs, int exportTarget = 0, int importTarget = -1) {
  dialogs.On<QDialog>([exportTarget, importTarget](QDialog& d) {
    if (auto* select = dynamic_cast<TZoImportSelectForm*>(&d)) {
      select->VelaTextBtnClick();
    } else if (auto* import = dynamic_cast<TZoImportForm*>(&d)) {
      if (importTarget >= 0) {
        EXPECT_TRUE(import->TargetButton(importTarget)->isEnabled()) << importTarget;
        import->TargetButton(importTarget)->click();
      }
      import->OKBtnClick();
    } else if (auto* out = dynamic_cast<TZoExportForm*>(&d)) {
      EXPECT_TRUE(out->TargetButton(exportTarget)->isEnabled()) << exportTarget;
      out->TargetButton(exportTarget)->click();
      out->HeaderBox()->setChecked(true);  // the import maps the columns by their names
      out->OKBtnClick();
    }
    return d.result();
  });
}

inline void Trigger(TMainForm& form, const char* command) {
  QAction* a = form.Commands()->Action(command);
  ASSERT_NE(a, nullptr) << command;
  a->trigger();
}

// Exports an area (1 document, 2 reference) from the File menu, without recalculating.
inline std::string ExportFromMenu(TMainForm& form, testsupport::ScriptedDialogs& dialogs, vela::ScriptedMessages& msgs,
                                  int area, const std::filesystem::path& file) {
  AnswerDialogs(dialogs, area);
  dialogs.OnSaveFile([file](const vela::TFileRequest&) { return QString::fromStdString(file.string()); });
  msgs.Clear();
  msgs.Answer(vela::mrYes);  // "...の全データをエクスポートします。"
  msgs.Answer(vela::mrNo);   // "再計算しますか？"
  Trigger(form, "VMDataExport");
  EXPECT_EQ(msgs.Texts().size(), 2u);
  // A name without extension gets the comma file's.
  std::filesystem::path written = file;
  if (!written.has_extension()) written += ".CSV";
  return testsupport::ReadFile(written);
}

// Imports the file into the window's document through the menu: area text into the area given,
// or other text into the document area with the given item names for its first fields.
inline void ImportFromMenu(TMainForm& form, testsupport::ScriptedDialogs& dialogs, vela::ScriptedMessages& msgs,
                           const std::filesystem::path& file, const std::vector<std::string>& otherTextItems = {}) {
  dialogs.OnOpenFile([file](const vela::TFileRequest&) { return QString::fromStdString(file.string()); });
  if (otherTextItems.empty()) {
    AnswerDialogs(dialogs);
  } else {
    dialogs.On<QDialog>([otherTextItems](QDialog& d) {
      if (auto* select = dynamic_cast<TZoImportSelectForm*>(&d)) {
        select->OtherTextBtnClick();
      } else if (auto* import = dynamic_cast<TZoImportForm*>(&d)) {
        import->TargetButton(1)->click();
        for (std::size_t i = 0; i < otherTextItems.size(); ++i)
          import->Preview().SetCellString(TImportSheet::kMappingRow, static_cast<int>(i) + 1,
                                          testsupport::SJ("[" + otherTextItems[i] + "]"));
        import->OKBtnClick();
      }
      return d.result();
    });
  }
  msgs.Clear();
  msgs.Answer(vela::mrYes);  // "...にデータを追加します。\r\n\r\nよろしいですか？"
  Trigger(form, "VMDataImport");
  EXPECT_EQ(msgs.Texts().size(), 1u) << ::testing::PrintToString(msgs.Texts());
}

}  // namespace areatext
