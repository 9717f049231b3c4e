#pragma once
// The version box.
#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QUrl;

// Bytes as whole kilobytes with thousands separators: "16,318,504 KB".
std::string MemoryKbText(std::uint64_t bytes);
// The machine's physical memory in bytes (0 when it cannot be read).
std::uint64_t PhysicalMemoryBytes();

class TZoVelaAboutForm : public QDialog {
 public:
  explicit TZoVelaAboutForm(QWidget* parent = nullptr);

  void URLLabelClick();
  void reject() override;
  void EmailLabelClick();
  // How an address is opened; unset: the desktop's handler.
  std::function<void(const QUrl& url)> OnOpenUrl;

  QLabel* ProgramIcon;
  QLabel* ProductName;
  QLabel* Version;
  QLabel* Copyright;
  QLabel* URLLabel;
  QLabel* EmailLabel;
  QLabel* MemoryTitle;
  QLabel* PhysMem;
  QPushButton* OKBtn;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Open(const QUrl& url);
};
