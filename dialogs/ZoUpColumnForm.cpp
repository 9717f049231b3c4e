// The upper-column dialog (dialogs/ZoUpColumnForm.h).
#include "dialogs/ZoUpColumnForm.h"

#include "dialogs/DialogButtons.h"
#include "dialogs/PairSheet.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"

#include <QVBoxLayout>

namespace {
// Lets the user choose an upper column for each entry in a two-column sheet. SetColumns copies the
// entries into rows and keeps the row heads and the pick list, which the sheet's callbacks read
// while it is shown; StoreColumns later copies the choices back by row ID. The 21 rows are one
// heading and 20 entries.
constexpr int kRows = 21;
}  // namespace

TZoUpColumnForm::TZoUpColumnForm(QWidget* parent) : QDialog(parent), sheet_(std::make_unique<TSpreadSheet>()) {
  setWindowTitle(QString::fromUtf8("未転送列の上位列設定"));
  TSpreadSheet& s = *sheet_;
  ShapePairSheet(s, kRows, 4000);
  s.SetColGuideDrawing(3);  // the row heads name the untransferred items: as wide as the data
  s.SetFixedColWidth(0, 4000);
  s.SetOptions({goRangeSelect, goColSizing, goEditing});
  s.OnGuideText = [this](TSpreadSheet*, int row, int col, std::uint8_t&) -> std::string {
    if (row == 0) return vela::SjisFromUtf8(col == 0 ? "未転送列 " : "上位列 ");
    if (col != 0) return {};
    // Rows beyond the entries carry no number.
    return row - 1 < static_cast<int>(rowHeads_.size()) ? rowHeads_[static_cast<std::size_t>(row - 1)] : std::string(" ");
  };
  s.OnInplaceKind = [](TSpreadSheet*, int, int) -> std::uint8_t { return 1; };
  s.OnListAssign = [this](TSpreadSheet*, std::vector<std::string>& list, int, int) { list = items_; };
  auto* layout = new QVBoxLayout(this);
  // The layout makes the dialog the sheet's Qt parent, yet sheet_ owns it. The member is destroyed
  // before the QDialog base and the sheet then leaves its parent, so it is deleted once.
  layout->addWidget(&s, 1);
  AddOkCancelButtons(*this, *layout, [this] { accept(); });
  resize(360, 420);
}

// Defined here because the unique_ptr needs the complete TSpreadSheet type, which the header only
// declares.
TZoUpColumnForm::~TZoUpColumnForm() = default;

void TZoUpColumnForm::SetColumns(const std::vector<TUntransferredColumn>& columns,
                                 const std::vector<std::string>& items) {
  TSpreadSheet& s = *sheet_;
  items_ = items;
  rowHeads_.clear();
  s.SetTracking(false);
  // Entry 0 goes to row 1 and entry 19 to row 20; later entries get no row.
  for (std::size_t i = 0; i < columns.size() && static_cast<int>(i) + 1 < kRows; ++i) {
    const int row = static_cast<int>(i) + 1;
    rowHeads_.push_back(" " + columns[i].Reference);
    s.SetRowId(row, columns[i].DetailCol);
    s.SetCellString(row, 1, columns[i].Upper);
  }
  s.SetTracking(true);
  s.SetModified(false);
}

void TZoUpColumnForm::StoreColumns(std::vector<TUntransferredColumn>& columns) const {
  // Matching by ID and not by position lets the caller pass the entries in another order. An entry
  // without a matching row keeps its Upper.
  for (TUntransferredColumn& c : columns)
    for (int row = 1; row < kRows; ++row)
      if (sheet_->GetRowId(row) == c.DetailCol) {
        c.Upper = sheet_->GetCellText(row, 1);
        break;
      }
}

bool TZoUpColumnForm::Modified() const { return sheet_->Modified(); }

void TZoUpColumnForm::accept() {
  // The open editor's text must reach the cell first, or Modified and StoreColumns would miss the
  // last choice.
  if (sheet_->EditorMode()) sheet_->CloseEditor(true);
  QDialog::accept();
}
