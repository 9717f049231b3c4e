// The input-order dialog (dialogs/ZoInputOrderForm.h).
#include "dialogs/ZoInputOrderForm.h"

#include "dialogs/DialogButtons.h"
#include "dialogs/PairSheet.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"

#include <QVBoxLayout>

namespace {
constexpr int kRows = 101;
}  // namespace

TZoInputOrderForm::TZoInputOrderForm(QWidget* parent) : QDialog(parent), sheet_(std::make_unique<TSpreadSheet>()) {
  setWindowTitle(QString::fromUtf8("入力順設定"));
  setSizeGripEnabled(true);
  TSpreadSheet& s = *sheet_;
  ShapePairSheet(s, kRows, 4500);
  s.SetColMmmWidth(0, 1200);
  s.SetOptions({goRowSelect, goRowMoving});
  s.OnGuideText = [](TSpreadSheet*, int row, int col, std::uint8_t&) -> std::string {
    if (row == 0) return vela::SjisFromUtf8(col == 0 ? "№" : "項  目 ");
    return col == 0 ? std::to_string(row) : std::string();
  };
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(&s, 1);
  AddOkCancelButtons(*this, *layout, [this] { accept(); });
  resize(320, 440);
}

TZoInputOrderForm::~TZoInputOrderForm() = default;

void TZoInputOrderForm::SetItems(const std::vector<std::string>& items) {
  TSpreadSheet& s = *sheet_;
  count_ = std::min(static_cast<int>(items.size()), kRows - 1);
  s.SetRowCount(count_ + 1);
  s.SetTracking(false);
  for (int i = 0; i < count_; ++i) s.SetCellString(i + 1, 1, items[static_cast<std::size_t>(i)]);
  s.SetTracking(true);
  s.SetModified(false);
}

std::vector<std::string> TZoInputOrderForm::Items() const {
  std::vector<std::string> items;
  for (int row = 1; row <= count_; ++row) items.push_back(sheet_->GetCellText(row, 1));
  return items;
}

void TZoInputOrderForm::accept() {
  if (sheet_->EditorMode()) sheet_->CloseEditor(true);
  QDialog::accept();
}
