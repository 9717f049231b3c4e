#pragma once
// The user's answers to the layout designer's small dialogs, for ScriptedDialogs::On.
#include "dialogs/ZoLayoutFileForm.h"
#include "dialogs/ZoLayoutForm.h"
#include "dialogs/ZoValueForm.h"
#include "platform/Sjis.h"

#include <QLineEdit>
#include <QListWidget>
#include <optional>

namespace testsupport {

// The layout file dialog answered with the choice: when Deleted, the named layout (else the
// first listed) deleted from the list first; when Accepted, the name typed on the kind's tab
// and OK pressed, else Cancel.
inline int ChooseLayout(TZoLayoutFileForm& d, const TLayoutFileChoice& choice) {
  d.SetKind(choice.Kind);
  if (choice.Deleted) {
    const auto named = d.LayoutFileList->findItems(vela::SjisToQString(choice.Name), Qt::MatchExactly);
    d.LayoutFileList->setCurrentRow(named.isEmpty() ? 0 : d.LayoutFileList->row(named.first()));
    d.DeleteSelected();
  }
  if (!choice.Accepted) return QDialog::Rejected;
  d.LayoutFileEdit->setText(vela::SjisToQString(choice.Name));
  d.accept();
  return d.result();
}

// The value dialog: the number entered and OK pressed; Cancel without one.
inline int EnterValue(TZoValueForm& d, std::optional<long double> value) {
  if (!value) return QDialog::Rejected;
  d.SetValue(*value);
  d.accept();
  return d.result();
}

}  // namespace testsupport
