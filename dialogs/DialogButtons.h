#pragma once
// The OK and キャンセル row at the foot of a dialog: OK runs the dialog's own check, which
// closes it when it passes; キャンセル closes with nothing changed.
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include <functional>

inline void AddOkCancelButtons(QDialog& dialog, QBoxLayout& layout, std::function<void()> onOk,
                               const char* okCaption = "OK") {
  auto* buttons = new QDialogButtonBox(&dialog);
  QPushButton* ok = buttons->addButton(QString::fromUtf8(okCaption), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(QString::fromUtf8("キャンセル"), QDialogButtonBox::RejectRole);
  QObject::connect(ok, &QPushButton::clicked, &dialog, std::move(onOk));
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  layout.addWidget(buttons);
}
