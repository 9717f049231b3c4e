// The layout designer's editing commands on its layout sheet: band counts, sizes, hiding,
// inserting and deleting rows and columns; the input-order clear (dialogs/ZoLayoutForm.h).
#include "dialogs/ZoLayoutForm.h"

#include "controls/QeNumEdit.h"
#include "dialogs/ZoValueForm.h"
#include "foundation/FileHelpers.h"
#include "foundation/LengthUnits.h"
#include "foundation/SheetCtrl.h"
#include "grid/InplaceEdit.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <QLabel>

#include <algorithm>
#include <set>

namespace {

enum TSelectionKind { skCells, skRows, skColumns, skSheet };

TSelectionKind SelectionKind(const TGridRect& r, const TReportSheet& s) {
  if (r.Top == 0 && r.Left == 0) return skSheet;
  if (r.Left == 0 && r.Top >= s.FixedRows()) return skRows;
  if (r.Top == 0 && r.Left >= s.FixedCols()) return skColumns;
  return skCells;
}

const char* const kBandCaptions[3][3] = {
    {"ページヘッダ設定", " ヘッダ行数 ", " 行"},
    {"データ段数設定", " データ段数 ", " 段"},
    {"ページフッタ設定", " フッタ行数 ", " 行"},
};

}  // namespace

void TZoLayoutForm::EditBandCount(int band) {
  if (state_ < 0 || band < 0 || band > 2) return;
  const int current = band == 0 ? sheet_->HeaderCount() : band == 1 ? sheet_->DetailCount() : sheet_->FooterCount();
  std::optional<long double> value;
  if (AskNumber) {
    value = AskNumber(band, current);
  } else {
    TZoValueForm form(this);
    form.setWindowTitle(QString::fromUtf8(kBandCaptions[band][0]));
    form.Title->setText(QString::fromUtf8(kBandCaptions[band][1]));
    form.ValueEdit->SetIntegerLength(1);
    form.ValueEdit->SetDecimalLength(0);
    form.ValueEdit->SetRightMark(kBandCaptions[band][2]);
    form.SetRange(band != 1, band == 1 ? 1 : 0, 9);
    form.SetValue(current);
    if (form.exec() == QDialog::Accepted && form.ValueIsValid()) value = form.Value();
  }
  if (value) ApplyBandCount(band, static_cast<int>(*value));
}

bool TZoLayoutForm::ApplyBandCount(int band, int count) {
  if (state_ < 0 || count < (band == 1 ? 1 : 0) || count > 9) return false;
  const int current = band == 0 ? sheet_->HeaderCount() : band == 1 ? sheet_->DetailCount() : sheet_->FooterCount();
  if (count == current) return false;
  sheet_->HideEditor(true, false);
  // The whole sheet, so the step carries the band counts too.
  sheet_->BeginSnapshotUndo(3, {0, 0, sheet_->ColCount() - 1, sheet_->RowCount() - 1}, true, false, true);
  if (band == 0) sheet_->SetHeaderCount(count);
  else if (band == 1) sheet_->SetDetailCount(count);
  else sheet_->SetFooterCount(count);
  sheet_->EndUndo(false);
  sheet_->SetModified(true);
  return true;
}

void TZoLayoutForm::EditRowsColumns(bool insert) {
  if (state_ < 0) return;
  const TGridRect r = sheet_->GetRecordSelection();
  switch (SelectionKind(r, *sheet_)) {
    case skRows: {
      const int count = r.Bottom - r.Top + 1;
      if (insert ? sheet_->InsertBandRows(r.Top, count) : sheet_->DeleteBandRows(r.Top, count)) sheet_->SetModified(true);
      break;
    }
    case skColumns: {
      const int count = r.Right - r.Left + 1;
      if (insert) sheet_->InsertColumns(r.Left, count);
      else sheet_->DeleteColumns(r.Left, count);
      sheet_->SetModified(true);
      break;
    }
    default:
      break;
  }
}

bool TZoLayoutForm::CanHideRows(int top, int bottom) {
  // A band without shown rows (a count of 0) is no reason to refuse: a layout with no header
  // or footer may still hide detail rows. Only a band that would lose its last shown row is.
  for (int band = 0; band < 3; ++band) {
    const int first = sheet_->GetBandFirstRow(band);
    const int last = sheet_->GetBandLastRow(band);
    if (first < 0 || last < 0) continue;
    if (top <= first && bottom >= last) return false;
  }
  return true;
}

bool TZoLayoutForm::ApplyRowHeight(int mmm) {
  const TGridRect r = sheet_->GetRecordSelection();
  if (MmmToPixel(mmm, sheet_->ZoomedPixelsPerInchY()) < 2) return false;
  bool changed = false, detail = false;
  for (int row = std::max(r.Top, sheet_->FixedRows()); row <= r.Bottom; ++row) {
    if (row % 10 == 0 || sheet_->GetRowMmmHeight(row) <= 0 || sheet_->GetRowMmmHeight(row) == mmm) continue;
    sheet_->SetRowMmmHeight(row, mmm);
    changed = true;
    if (row / 10 == 1) detail = true;
  }
  if (!changed) return false;
  if (detail) sheet_->DetailBandChanged = true;
  sheet_->ApplyFixedRowHeights();
  sheet_->viewport()->update();
  sheet_->SetModified(true);
  return true;
}

bool TZoLayoutForm::ApplyColWidth(int mmm) {
  const TGridRect r = sheet_->GetRecordSelection();
  if (MmmToPixel(mmm, sheet_->ZoomedPixelsPerInchX()) < 2) return false;
  bool changed = false;
  for (int col = std::max(r.Left, sheet_->FixedCols()); col <= r.Right; ++col) {
    if (sheet_->GetColMmmWidth(col) == mmm) continue;
    sheet_->SetColMmmWidth(col, mmm);
    changed = true;
  }
  if (changed) sheet_->SetModified(true);
  return changed;
}

void TZoLayoutForm::EditRowColSize(int mode) {
  if (state_ < 0) return;
  const TGridRect r = sheet_->GetRecordSelection();
  const TSelectionKind kind = SelectionKind(r, *sheet_);
  const bool rows = mode <= 4;
  if ((rows && kind != skRows) || (!rows && kind != skColumns)) return;
  switch (mode) {
    case 1:
    case 5: {
      const int current = rows ? sheet_->GetRowMmmHeight(r.Top) : sheet_->GetColMmmWidth(r.Left);
      std::optional<long double> value;
      if (AskNumber) {
        value = AskNumber(rows ? 10 : 11, current / 100.0L);
      } else {
        TZoValueForm form(this);
        form.setWindowTitle(QString::fromUtf8(rows ? "行の高さ" : "列の幅"));
        form.Title->setText(QString::fromUtf8(rows ? " 高さ(ミリ) " : " 幅(ミリ) "));
        form.SetRange(false, 0, 300);
        form.SetValue(current / 100.0L);
        if (form.exec() == QDialog::Accepted && form.ValueIsValid()) value = form.Value();
      }
      if (!value || *value <= 0 || *value > 300) return;
      const int mmm = static_cast<int>(*value * 100 + 0.5L);
      rows ? ApplyRowHeight(mmm) : ApplyColWidth(mmm);
      break;
    }
    case 2: ApplyRowHeight(sheet_->DefaultMmmHeight()); break;
    case 6: ApplyColWidth(sheet_->DefaultMmmWidth()); break;
    case 3:
      if (!CanHideRows(r.Top, r.Bottom)) return;
      sheet_->HideRows(r);
      sheet_->SetModified(true);
      break;
    case 4: {
      TGridRect show = r;
      const int lastFooter = sheet_->GetBandLastRow(2);
      if (show.Bottom == lastFooter && lastFooter >= 0 && lastFooter < 20 + sheet_->FooterCount())
        show.Bottom = 20 + sheet_->FooterCount();
      sheet_->ShowRows(show);
      sheet_->SetModified(true);
      break;
    }
    case 7: sheet_->HideColumns(r); sheet_->SetModified(true); break;
    case 8: sheet_->ShowColumns(r); sheet_->SetModified(true); break;
    default: break;
  }
}

void TZoLayoutForm::ClearInputOrderCommand() {
  if (state_ < 0 || sheet_->InputOrders.empty()) return;
  sheet_->InputOrders.clear();
  sheet_->SetModified(true);
  sheet_->ResetUndo(nullptr);
}

std::vector<std::string> TZoLayoutForm::DetailItemList(int row, int col) const {
  std::vector<std::string> list;
  const TSheetCtrl* area = sheet_->DetailSheetCtrl;
  if (!area || !IsDetailRow(row)) return list;
  // Each item is placed once: what another detail cell shows is not offered.
  std::set<std::string> taken;
  for (int r = kDetailFirstRow; r <= kDetailLastRow; ++r)
    for (int c = sheet_->FixedCols(); c < sheet_->ColCount(); ++c)
      if (r != row || c != col) taken.insert(sheet_->GetCellText(r, c));
  for (int f = 0; f < kDataFieldCount; ++f) {
    if (!area->IsFieldDefined(f)) continue;
    std::string item = "[" + area->GetFieldTitle(f) + "]";
    if (!taken.count(item)) list.push_back(std::move(item));
  }
  return list;
}

bool TZoLayoutForm::MergeSelection() {
  if (state_ < 0) return false;
  TGridRect r = sheet_->GetRecordSelection();
  if (r.Left < sheet_->FixedCols() || r.Top < sheet_->FixedRows()) return false;
  const int band = LayoutBandOf(r.Top);
  if (band != LayoutBandOf(r.Bottom) || IsSeparatorRow(r.Top)) return false;
  // A merge never reaches past the last row its band shows.
  const int last = band * 10 + (band == 0 ? sheet_->HeaderCount() : band == 1 ? sheet_->DetailCount() : sheet_->FooterCount());
  r.Bottom = std::min(r.Bottom, last);
  if (r.Bottom < r.Top || !sheet_->MergeCells(r)) return false;
  sheet_->SetModified(true);
  return true;
}

void TZoLayoutForm::UndoCommand() {
  if (state_ < 0) return;
  if (TInplaceEdit* editor = sheet_->InplaceEditor(); editor && editor->isVisible()) {
    editor->undo();
    return;
  }
  if (sheet_->Undo()) sheet_->SetModified(true);
}
