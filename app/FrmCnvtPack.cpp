// The optimise's progress window and the run it shows.
#include "app/FrmCnvtPack.h"

#include "controls/TexturedPanel.h"
#include "controls/WindowPlacement.h"
#include "document/DocumentOptimise.h"
#include "foundation/FileHelpers.h"
#include "platform/Log.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QFont>
#include <QProgressBar>
#include <QVBoxLayout>

namespace fs = std::filesystem;

namespace {

// Runs a document's optimise from inside a small progress dialog. The caller sets the three paths
// before showing it; the first show posts an event to the window itself, and handling that event
// runs the pack. The optimiser reports its position through a callback that redraws the window at
// once, and its result picks the closing message and whether the dialog is accepted or rejected.
constexpr int kStartMessage = 0x1400;

}  // namespace

// ---- the window ----

TFrmCnvtPack::TFrmCnvtPack(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
  setFixedSize(300, 54);
  // The client area: a circular gradient from light blue at the top left to white, framed in
  // grey; the two children are recorded without shades.
  EZTPanelClient = new TEZTexturePanel(this);
  EZTPanelClient->setObjectName(QStringLiteral("EZTPanelClient"));
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(EZTPanelClient);
  QFont font(QString::fromUtf8("ＭＳ Ｐゴシック"));
  font.setPixelSize(13);
  EZTPanelClient->setFont(font);
  constexpr TColor kLightBlue = 16113353;
  EZTPanelClient->SetColor(kLightBlue);
  EZTPanelClient->SetBevelInner(bvNone);
  EZTPanelClient->SetBevelOuter(bvNone);
  EZTPanelClient->SetCtl3D(false);
  TEZTextureSettings& look = EZTPanelClient->Settings();
  look.SetTextureType(ttGradient);
  look.SetGradientType(gtCircle);
  look.SetGradientColor1(clWhite);
  look.SetGradientColor2(kLightBlue);
  look.SetGradientX0(0);
  look.SetGradientY0(0);
  look.SetBorderColor(clGray);
  look.SetTextureScale(1.0);
  look.SetTextureSmooth(false);
  look.SetMoveable(false);
  look.SetSizeable(false);
  look.SetAlphaBlendColor(clBlack);
  look.SetAlphaBlend(128);
  look.SetShadeShow(true);
  look.SetShadeAngle(315);
  look.SetShadeColor(clGray);
  look.SetShadeDiffusion(3);
  look.SetShadeHeight(5);
  cxProgressBar = new QProgressBar(EZTPanelClient);
  cxProgressBar->setObjectName(QStringLiteral("cxProgressBar"));
  cxProgressBar->setGeometry(26, 14, 263, 28);
  cxProgressBar->setRange(0, kProgressMax);
  cxProgressBar->setTextVisible(false);
  cxProgressBar->setEnabled(false);
  LabelMessage = new QLabel(QString::fromUtf8("最適化中..."), EZTPanelClient);
  LabelMessage->setObjectName(QStringLiteral("LabelMessage"));
  // Created after the bar under the same parent, the label stacks above it: its 36..108 by 19..36
  // lies inside the bar's 26..289 by 14..42.
  LabelMessage->setGeometry(36, 19, 72, 17);
  // These strings repeat the object names set above, so a renamed child has to change in both
  // places.
  for (const char* child : {"cxProgressBar", "LabelMessage"}) EZTPanelClient->SetShadeKind(child, 0);
  vela::CentreOnScreen(*this);
}

void TFrmCnvtPack::SetPackParams(const fs::path& documentFile, const fs::path& sourceFolder, const fs::path& newFolder) {
  document_ = documentFile;
  source_ = sourceFolder;
  target_ = newFolder;
}

void TFrmCnvtPack::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window hidden and shown again gets another show event; the flag keeps it to one run per
  // dialog object.
  if (shown_) return;
  shown_ = true;
  // Posted rather than called, so the show event finishes before the long run starts. QEvent::User
  // is 1000, so the type is 1000 + 5120 = 6120, within Qt's range for application events.
  QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(QEvent::User + kStartMessage)));
}

void TFrmCnvtPack::customEvent(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(QEvent::User + kStartMessage)) RunPack();
}

void TFrmCnvtPack::SetProgress(int position) {
  // A position past the end is dropped, not clamped: 180 fills the bar, 181 leaves it where it
  // was.
  if (position > kProgressMax) return;
  cxProgressBar->setValue(position);
  // The run keeps the event loop from turning, so a queued update would not be drawn in time;
  // repaint draws immediately.
  LabelMessage->repaint();
  repaint();
}

void TFrmCnvtPack::RunPack() {
  SetProgress(0);
  const int result = PackDocument();
  // The bar is filled after a failure as well; only the result tells the two apart.
  SetProgress(kProgressMax);
  // The result stands on its own: the progress box is not left drawn behind it.
  hide();
  if (result == 1) {
    ShowMessageDialog(vela::SjisFromUtf8("データファイルを最適化しました。"), vela::mtConfirmation, vela::mbOK);
    accept();
  } else {
    qCWarning(lcApp) << "document not optimised:" << why_.c_str();
    ShowMessageDialog(vela::SjisFromUtf8("データファイルの最適化が行なえません。"), vela::mtError, vela::mbOK);
    reject();
  }
}

int TFrmCnvtPack::PackDocument() {
  TDocumentOptimiser run(document_, source_, target_);
  run.OnProgress = [this](int position) { SetProgress(position); };
  const int result = run.PackDocument();
  // The optimiser is local to this call, so its reason is copied out for RunPack to log.
  why_ = run.FailReason();
  return result;
}
