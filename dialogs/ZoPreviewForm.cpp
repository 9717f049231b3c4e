// The print preview: pages drawn as printed, stepping and zoom.
#include "dialogs/ZoPreviewForm.h"

#include "dialogs/PrinterObject.h"
#include "foundation/LengthUnits.h"
#include "sheet/SSheet.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Shows the print pages of one sheet on screen in the printer's proportions. StartPreview has to
// succeed first: it turns the printer object's paper metrics into printer pixels and puts the
// sheet into print mode. Showing, resizing and zooming then go through LayoutPreviewImage, which
// picks the scale and places the grey page with the paint box inside it; the box paints through
// PreviewImagePaint, where the sheet draws itself. The methods share sheet_, which is null when no
// preview is active, and done or the destructor takes the sheet out of print mode.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr int kZoomStep = 20;
constexpr int kZoomMax = 160;
constexpr int kZoomMin = 60;

// The printable area of the page; it paints through the form.
class TPreviewPaintBox : public QWidget {
 public:
  TPreviewPaintBox(TZoPreviewForm* form, QWidget* parent) : QWidget(parent), form_(form) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    form_->PreviewImagePaint(p);
  }

 private:
  // Not owned: the form is an ancestor of this box and deletes it with its other children.
  TZoPreviewForm* form_;
};

QPushButton* BarButton(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(U(caption), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setFixedSize(80, 24);
  return b;
}

}  // namespace

TZoPreviewForm::TZoPreviewForm(TPrinterObject& printer, QWidget* parent) : QDialog(parent), printer_(printer) {
  setWindowTitle(U("印刷プレビュー"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* bar = new QWidget(this);
  bar->setFixedHeight(32);
  CloseBtn = BarButton(bar, "CloseBtn", " 閉じる ");
  PrintBtn = BarButton(bar, "PrintBtn", " 印刷 ");
  PagePriorBtn = BarButton(bar, "PagePriorBtn", "前ページ ");
  PageNextBtn = BarButton(bar, "PageNextBtn", "次ページ ");
  ZoomInBtn = BarButton(bar, "ZoomInBtn", " 拡大 ");
  ZoomOutBtn = BarButton(bar, "ZoomOutBtn", " 縮小 ");
  PagePriorBtn->setEnabled(false);
  PageNumberLabel = new QLabel(bar);
  PageNumberLabel->setObjectName(QStringLiteral("PageNumberLabel"));
  PageNumberLabel->setFixedWidth(100);
  PageNumberLabel->setAlignment(Qt::AlignCenter);
  auto* bl = new QHBoxLayout(bar);
  bl->setContentsMargins(4, 4, 4, 4);
  for (QPushButton* b : {CloseBtn, PrintBtn, PagePriorBtn, PageNextBtn, ZoomInBtn, ZoomOutBtn}) bl->addWidget(b);
  bl->addStretch(1);
  bl->addWidget(PageNumberLabel);
  bl->addSpacing(20);

  ScrollBox = new QScrollArea(this);
  ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
  // The scroll area leaves the canvas size alone, so LayoutPreviewImage has to resize it itself.
  ScrollBox->setWidgetResizable(false);
  auto* canvas = new QWidget;
  PagePanel = new QWidget(canvas);
  PagePanel->setObjectName(QStringLiteral("PagePanel"));
  PagePanel->setAutoFillBackground(true);
  QPalette pal = PagePanel->palette();
  pal.setColor(QPalette::Window, QColor(216, 216, 216));
  PagePanel->setPalette(pal);
  // A child of PagePanel, so its position is relative to the page corner and the grey border
  // around it is the unprintable margin.
  PreviewImage = new TPreviewPaintBox(this, PagePanel);
  PreviewImage->setObjectName(QStringLiteral("PreviewImage"));
  ScrollBox->setWidget(canvas);

  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(0, 0, 0, 0);
  all->setSpacing(0);
  all->addWidget(bar);
  all->addWidget(ScrollBox, 1);

  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(PrintBtn, &QPushButton::clicked, this, &TZoPreviewForm::PrintBtnClick);
  connect(PagePriorBtn, &QPushButton::clicked, this, &TZoPreviewForm::PagePriorBtnClick);
  connect(PageNextBtn, &QPushButton::clicked, this, &TZoPreviewForm::PageNextBtnClick);
  connect(ZoomInBtn, &QPushButton::clicked, this, &TZoPreviewForm::ZoomInBtnClick);
  connect(ZoomOutBtn, &QPushButton::clicked, this, &TZoPreviewForm::ZoomOutBtnClick);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
}

// Covers a form destroyed without passing through done, which would otherwise leave the sheet in
// print mode.
TZoPreviewForm::~TZoPreviewForm() {
  if (sheet_) sheet_->EndPrint();
}

// Paper settings go to the printer before its metrics are read. The early failures return before
// sheet_ is assigned.
bool TZoPreviewForm::StartPreview(TSpreadSheet* sheet, int paperCode, int orientation) {
  if (!sheet) return false;
  if (orientation != 0)
    printer_.ApplyPaperSettings(paperCode, orientation);
  else
    printer_.RestorePrinterSettings();
  const vela::TPageMetrics m = printer_.Metrics();
  const int dpi = m.DpiY;
  if (dpi <= 0) return false;
  // Metrics come in hundredths of a millimetre, 2540 to the inch: a width of 21000 at 600 dpi
  // gives 4961 pixels.
  const auto px = [dpi](long double mmm) { return static_cast<int>(std::lround(mmm * dpi / 2540.0L)); };
  metrics_ = {dpi, dpi, px(m.PaperWidth), px(m.PaperHeight), px(m.OffsetX), px(m.OffsetY),
              px(m.PrintableWidth), px(m.PrintableHeight)};
  // Page size in screen pixels at scale 1: 4961 printer pixels at 600 dpi become 794 at 96 dpi.
  // LayoutPreviewImage divides by both sizes, so zero is refused below.
  imageWidth_ = static_cast<int>(std::lround(static_cast<long double>(screenDpi_) * metrics_.PhysicalWidth / dpi));
  imageHeight_ = static_cast<int>(std::lround(static_cast<long double>(screenDpi_) * metrics_.PhysicalHeight / dpi));
  if (imageWidth_ == 0 || imageHeight_ == 0) return false;
  screenFactor_ = static_cast<long double>(screenDpi_) / dpi;
  zoom_ = 100;
  scale_ = 1.0L;
  sheet_ = sheet;
  // The sheet gets the vertical resolution for both axes, the same square pixels that metrics_
  // uses.
  vela::TPageMetrics sheetMetrics = m;
  sheetMetrics.DpiX = sheetMetrics.DpiY = dpi;
  // If BeginPrint fails, the comma expression clears sheet_ and yields false, so EndPrint is not
  // called later for this sheet.
  return sheet->BeginPrint(sheetMetrics) || (sheet_ = nullptr, false);
}

int TZoPreviewForm::ToScreen(int printerPixels) const {
  return static_cast<int>(
      std::lround(static_cast<long double>(screenDpi_) * printerPixels * scale_ / metrics_.ResolutionY));
}

void TZoPreviewForm::LayoutPreviewImage(bool) {
  if (!sheet_) return;
  const int boxW = ScrollBox->viewport()->width(), boxH = ScrollBox->viewport()->height();
  // Zoom is relative to the fit, not to real size: 100 fits the whole page with 20 pixels to
  // spare. In a 1000 x 800 viewport a 794 x 1123 page gets min(980/794, 780/1123), about 0.69.
  scale_ = std::min(static_cast<long double>(boxW - 20) / imageWidth_, static_cast<long double>(boxH - 20) / imageHeight_) *
           zoom_ / 100.0L;
  // A viewport of 20 pixels or less makes the scale zero or negative; the floor keeps the sizes
  // from turning negative.
  if (scale_ <= 0) scale_ = 0.01L;
  const int w = ToScreen(metrics_.PhysicalWidth), h = ToScreen(metrics_.PhysicalHeight);
  // Centres the page but keeps it at least 8 pixels from the edge, so an enlarged page starts
  // inside the scrollable canvas.
  const int left = std::max((boxW - w) / 2 - 4, 8), top = std::max((boxH - h) / 2 - 4, 8);
  PagePanel->setGeometry(left, top, w, h);
  ScrollBox->widget()->resize(std::max(boxW, left + w + 8), std::max(boxH, top + h + 8));
  PreviewImage->setGeometry(ToScreen(metrics_.OffsetX), ToScreen(metrics_.OffsetY), ToScreen(metrics_.PrintableWidth),
                            ToScreen(metrics_.PrintableHeight));
  PreviewImage->update();
  UpdatePageButtons();
}

QString TZoPreviewForm::PageText() const {
  if (!sheet_) return {};
  return QStringLiteral("%1/%2").arg(sheet_->PageNumber()).arg(sheet_->PageCount());
}

void TZoPreviewForm::UpdatePageButtons() {
  PageNumberLabel->setText(PageText());
  PagePriorBtn->setEnabled(sheet_ && sheet_->HasMorePages(false));
  PageNextBtn->setEnabled(sheet_ && sheet_->HasMorePages(true));
}

void TZoPreviewForm::PreviewImagePaint(QPainter& painter) {
  if (!sheet_) return;
  // Takes the sheet from printer pixels to screen pixels: at 600 dpi the factor is 0.16 times
  // scale_.
  sheet_->SetPrintScale(scale_ * screenFactor_);
  sheet_->DrawToCanvas(painter, QRect(0, 0, PreviewImage->width(), PreviewImage->height()));
  UpdatePageButtons();
}

// Uses the paint box's current size, so the layout has to be done beforehand. A new QImage holds
// undefined pixels, hence the white fill.
QImage TZoPreviewForm::PageImage() {
  QImage image(PreviewImage->size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  PreviewImagePaint(p);
  return image;
}

void TZoPreviewForm::PagePriorBtnClick() {
  // Repaints only when the sheet really moved; at the first page the call just refreshes the
  // buttons.
  if (sheet_ && sheet_->PriorPage()) PreviewImage->update();
  UpdatePageButtons();
}

void TZoPreviewForm::PageNextBtnClick() {
  if (sheet_ && sheet_->NextPage()) PreviewImage->update();
  UpdatePageButtons();
}

void TZoPreviewForm::ZoomInBtnClick() {
  // Steps of 20 from 100 reach 160 after three clicks, where the button goes grey; zooming out
  // enables it again.
  zoom_ = std::min(zoom_ + kZoomStep, kZoomMax);
  ZoomInBtn->setEnabled(zoom_ < kZoomMax);
  ZoomOutBtn->setEnabled(true);
  LayoutPreviewImage(true);
}

void TZoPreviewForm::ZoomOutBtnClick() {
  zoom_ = std::max(zoom_ - kZoomStep, kZoomMin);
  ZoomOutBtn->setEnabled(zoom_ > kZoomMin);
  ZoomInBtn->setEnabled(true);
  LayoutPreviewImage(true);
}

void TZoPreviewForm::PrintBtnClick() { accept(); }

// Layout needs the viewport's size, which is settled only once the dialog is shown.
void TZoPreviewForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  LayoutPreviewImage(true);
}

void TZoPreviewForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayoutPreviewImage(true);
}

// Closing by any button ends here, so the sheet has left print mode before the caller gets the
// result. Clearing sheet_ keeps the destructor from ending it twice.
void TZoPreviewForm::done(int result) {
  if (sheet_) sheet_->EndPrint();
  sheet_ = nullptr;
  QDialog::done(result);
}
