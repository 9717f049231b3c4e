#pragma once
// "印刷プレビュー": the print pages of one sheet drawn as the printer would, one page at a time,
// with page stepping and zoom from 60 % to 160 %. " 印刷 " closes with OK so that the caller
// runs its print command.
#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;
class TPrinterObject;
class TSpreadSheet;

// Printer pixels: resolution, the physical page, its offsets and the printable area.
struct TPreviewMetrics {
  int ResolutionX = 0, ResolutionY = 0;
  int PhysicalWidth = 0, PhysicalHeight = 0;
  int OffsetX = 0, OffsetY = 0;
  int PrintableWidth = 0, PrintableHeight = 0;
};

class TZoPreviewForm : public QDialog {
  Q_OBJECT

 public:
  explicit TZoPreviewForm(TPrinterObject& printer, QWidget* parent = nullptr);
  ~TZoPreviewForm() override;

  QPushButton *CloseBtn, *PrintBtn, *PagePriorBtn, *PageNextBtn, *ZoomInBtn, *ZoomOutBtn;
  QLabel* PageNumberLabel;
  QScrollArea* ScrollBox;
  QWidget* PagePanel;
  QWidget* PreviewImage;

  // Puts the sheet into print mode on the printer's paper (orientation 0: the stored paper);
  // false when there is no sheet or the printer gives no page.
  bool StartPreview(TSpreadSheet* sheet, int paperCode, int orientation);
  void LayoutPreviewImage(bool fit = true);
  void PreviewImagePaint(QPainter& painter);
  void PrintBtnClick();
  void PagePriorBtnClick();
  void PageNextBtnClick();
  void ZoomInBtnClick();
  void ZoomOutBtnClick();

  int Zoom() const { return zoom_; }
  long double Scale() const { return scale_; }
  const TPreviewMetrics& PreviewMetrics() const { return metrics_; }
  // The current page as the paint box shows it.
  QImage PageImage();
  // The page number label's text, "n/m".
  QString PageText() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void done(int result) override;  // ends the sheet's print mode

 private:
  int ToScreen(int printerPixels) const;
  void UpdatePageButtons();
  TPrinterObject& printer_;
  TSpreadSheet* sheet_ = nullptr;
  TPreviewMetrics metrics_;
  int imageWidth_ = 0, imageHeight_ = 0;
  int zoom_ = 100;
  long double scale_ = 1.0L;
  long double screenFactor_ = 1.0L;
  int screenDpi_ = 96;
};
