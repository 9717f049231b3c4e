#pragma once
// The ＯＫ and キャンセル row at the foot of a dialog: ＯＫ runs the dialog's own check, which
// closes it when it passes; キャンセル closes with nothing changed. Every dialog's own buttons
// take their captions from here, so they read alike.
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include <functional>

inline constexpr const char* kOkCaption = "ＯＫ";
inline constexpr const char* kCancelCaption = "キャンセル";

struct TOkCancelButtons {
  QPushButton* Ok;
  QPushButton* Cancel;
};

// The two buttons added to a button row.
inline TOkCancelButtons AddOkCancel(QDialogButtonBox& buttons, const char* okCaption = kOkCaption) {
  return {buttons.addButton(QString::fromUtf8(okCaption), QDialogButtonBox::AcceptRole),
          buttons.addButton(QString::fromUtf8(kCancelCaption), QDialogButtonBox::RejectRole)};
}

// A row of the two buttons wired to the dialog, for the caller to lay out.
inline QDialogButtonBox* MakeOkCancelButtons(QDialog& dialog, std::function<void()> onOk,
                                             const char* okCaption = kOkCaption) {
  auto* buttons = new QDialogButtonBox(&dialog);
  const TOkCancelButtons b = AddOkCancel(*buttons, okCaption);
  QObject::connect(b.Ok, &QPushButton::clicked, &dialog, std::move(onOk));
  QObject::connect(b.Cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  return buttons;
}

inline void AddOkCancelButtons(QDialog& dialog, QBoxLayout& layout, std::function<void()> onOk,
                               const char* okCaption = kOkCaption) {
  layout.addWidget(MakeOkCancelButtons(dialog, std::move(onOk), okCaption));
}
