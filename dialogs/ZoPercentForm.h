#pragma once
// "シミュレーション設定": the document's named rates edited in percent, at most 100.
#include <QDialog>

#include <memory>
#include <string>

class TGridCtrl;
class TPercentList;
class TSpreadSheet;
class TClipboardCtrl;

class TZoPercentForm : public QDialog {
  Q_OBJECT

 public:
  // gridCtrl: the program's common format pool (the sheet's styles); may be null in tests.
  explicit TZoPercentForm(TGridCtrl* gridCtrl, TClipboardCtrl* clipboard = nullptr, QWidget* parent = nullptr);
  ~TZoPercentForm() override;

  // True when the extended area holds records and defines a simulation column: every change
  // then recalculates, after a question at OK.
  bool ExtendedSimulation = false;
  // Set by OK when an existing rate was emptied.
  bool RateRemoved = false;

  // Row k + 1 takes the k-th rate, its value shown times 100; the sheet counts as unchanged.
  void LoadRates(const TPercentList& rates);
  // The list as the sheet holds it: named rows in order, each keeping its id (a new row gets
  // the next free one), values divided by 100.
  void StoreRates(TPercentList& rates) const;
  bool Modified() const;

  void OKBtnClick();
  TSpreadSheet& Sheet() const { return *sheet_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  int LastUsedRow() const;
  std::unique_ptr<TSpreadSheet> sheet_;
  int nameStyle_ = 0;
  int rateStyle_ = 0;
};
