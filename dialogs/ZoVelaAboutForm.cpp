// The version box.
#include "dialogs/ZoVelaAboutForm.h"

#include "platform/FileAssociation.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <sys/sysinfo.h>

// Shows the program's name, version, contact addresses and the machine's memory. The memory text
// is computed once, when the box is built: PhysicalMemoryBytes asks the system and this function
// formats the result. Clicks on the two address labels arrive through the event filter and go on
// to Open, which uses the caller's OnOpenUrl or else the desktop.
std::string MemoryKbText(std::uint64_t bytes) {
  // The division drops the remainder: 2047 bytes count as 1 KB.
  const std::string digits = std::to_string(bytes / 1024);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the number of digits still to come is a multiple of three. For 1234567
    // that is at i = 1 (six left) and i = 4 (three left), giving 1,234,567; i > 0 prevents a
    // leading comma, as in 123.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text + " KB";
}

std::uint64_t PhysicalMemoryBytes() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  // totalram counts units of mem_unit bytes, not bytes. The cast comes before the multiplication
  // so that it is done in 64 bits even where unsigned long has 32.
  return static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
}

TZoVelaAboutForm::TZoVelaAboutForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("バージョン情報"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  ProgramIcon = new QLabel(this);
  const QIcon icon = QApplication::windowIcon();
  if (!icon.isNull()) ProgramIcon->setPixmap(icon.pixmap(32, 32));
  // The fixed size keeps the texts in place when the application has no icon and the label stays
  // empty.
  ProgramIcon->setFixedSize(36, 36);
  ProductName = new QLabel(QStringLiteral("Qs Vela Tallyo"), this);
  QFont bold = ProductName->font();
  bold.setBold(true);
  bold.setPointSize(bold.pointSize() + 2);
  ProductName->setFont(bold);
  Version = new QLabel(QStringLiteral("Version 3.12.04"), this);
  Copyright = new QLabel(QStringLiteral("Copyright (C) The Vela KT3 developers"), this);
  URLLabel = new QLabel(QStringLiteral("http://www.vela-kt3.example/"), this);
  EmailLabel = new QLabel(QStringLiteral("support@vela-kt3.example"), this);
  for (QLabel* l : {URLLabel, EmailLabel}) {
    l->setCursor(Qt::PointingHandCursor);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    l->setPalette(pal);
    // A plain-text QLabel has no click signal, so the dialog watches the label's mouse events
    // itself.
    l->installEventFilter(this);
  }
  MemoryTitle = new QLabel(QStringLiteral("Memory available to Windows:"), this);
  PhysMem = new QLabel(QString::fromStdString(MemoryKbText(PhysicalMemoryBytes())), this);
  PhysMem->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  OKBtn = new QPushButton(QString::fromUtf8("　ＯＫ　"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

  auto* texts = new QVBoxLayout;
  for (QLabel* l : {ProductName, Version, Copyright, URLLabel, EmailLabel}) texts->addWidget(l);
  auto* top = new QHBoxLayout;
  top->addWidget(ProgramIcon, 0, Qt::AlignTop);
  top->addLayout(texts, 1);
  auto* memory = new QHBoxLayout;
  memory->addWidget(MemoryTitle);
  memory->addWidget(PhysMem, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addStretch(1);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addLayout(memory);
  all->addLayout(buttons);
}

// Esc closes the box with OK as well: the OK button is also its cancel button.
void TZoVelaAboutForm::reject() { QDialog::accept(); }

void TZoVelaAboutForm::Open(const QUrl& url) {
  // Both labels pass through here, so setting OnOpenUrl replaces the desktop handler for the web
  // page and the mail address alike.
  if (OnOpenUrl) {
    OnOpenUrl(url);
  } else {
    vela::OpenUrl(url);
  }
}

void TZoVelaAboutForm::URLLabelClick() { Open(QUrl(URLLabel->text())); }

// The label shows the bare address; the mailto: scheme is added so that it opens as mail and not
// as a relative path.
void TZoVelaAboutForm::EmailLabelClick() { Open(QUrl(QStringLiteral("mailto:") + EmailLabel->text())); }

bool TZoVelaAboutForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == URLLabel) URLLabelClick();
    if (watched == EmailLabel) EmailLabelClick();
  }
  // The release is not swallowed: the label still receives it after the address was opened.
  return QDialog::eventFilter(watched, event);
}
