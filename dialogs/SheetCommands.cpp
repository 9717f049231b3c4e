// The structural and format commands run on the active sheet.
#include "dialogs/SheetCommands.h"

#include "controls/QeNumEdit.h"
#include "data/DBSheet.h"
#include "dialogs/ZoCellAttribForm.h"
#include "dialogs/ZoValueForm.h"
#include "foundation/LengthUnits.h"
#include "platform/DialogService.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"

#include <QLabel>

#include <algorithm>
#include <vector>

// Runs row, column, merge and cell property commands on the sheet it is given and reports through
// the return value whether they took effect. Most size and merge commands follow one path: get a
// usable selection or give up, take a snapshot of the sizes or merged blocks, let the sheet do the
// work, then compare with a second snapshot, so that the document is marked modified when
// something really differs. No state is kept between calls; the sheet and the callbacks come from
// the caller. A cast to the database sheet class finds level sheets, which some commands refuse
// and others follow with extra refreshing.
bool IsLevelSheet(const TSpreadSheet& sheet) { return dynamic_cast<const TCustumDBSheet*>(&sheet) != nullptr; }

int SelectionKindOf(const TSpreadSheet* sheet, int focusKind, bool levelSheetWithoutColumns) {
  if (!sheet || focusKind == -1 || levelSheetWithoutColumns) return skNone;
  const TGridRect r = sheet->GetRecordSelection();
  // This test must come first: on a sheet without fixed rows, a selection of everything would also
  // pass the row test below.
  if (r.Top == 0 && r.Left == 0) return skAll;
  if (r.Top >= sheet->FixedRows() && r.Left == 0) return skRows;
  if (r.Top == 0 && r.Left >= sheet->FixedCols()) return skColumns;
  return skCells;
}

// Both ends of the rectangle are included and the order is fixed, so two results for the same
// rectangle can be compared with ==. A reversed range gives an empty list.
std::vector<int> SheetExtents(const TSpreadSheet& sheet, bool rows, const TGridRect& rect) {
  std::vector<int> v;
  if (rows) {
    for (int r = rect.Top; r <= rect.Bottom; ++r) v.push_back(sheet.GetRowMmmHeight(r));
  } else {
    for (int c = rect.Left; c <= rect.Right; ++c) v.push_back(sheet.GetColMmmWidth(c));
  }
  return v;
}

// The rectangle is overwritten even when the result is false, so a caller may use it only after
// true.
bool WholeRowSelection(const TSpreadSheet& sheet, TGridRect& rect) {
  rect = sheet.GetRecordSelection();
  if (rect.Left != 0 || rect.Top <= 0) return false;
  // With 2 fixed rows and 10 rows in all, a selection of rows 1 to 12 becomes 2 to 9. A selection
  // of row 1 alone becomes 2 to 1 and is refused by the last test.
  rect.Top = std::max(rect.Top, sheet.FixedRows());
  rect.Bottom = std::min(rect.Bottom, sheet.RowCount() - 1);
  return rect.Top <= rect.Bottom;
}

// Mirrors WholeRowSelection. A selection starting at row 0 and column 0 fails both, so selecting
// the whole sheet counts neither as rows nor as columns.
bool WholeColumnSelection(const TSpreadSheet& sheet, TGridRect& rect) {
  rect = sheet.GetRecordSelection();
  if (rect.Top != 0 || rect.Left <= 0) return false;
  rect.Left = std::max(rect.Left, sheet.FixedCols());
  rect.Right = std::min(rect.Right, sheet.ColCount() - 1);
  return rect.Left <= rect.Right;
}

// Expects a freshly made form: digits and right mark are set for inches only, and the millimetre
// case keeps what the form starts with.
void PrepareSizeForm(TZoValueForm& form, bool rows, bool inch, int current) {
  form.setWindowTitle(QString::fromUtf8(rows ? "行の高さ" : "列の幅"));
  if (inch) {
    form.Title->setText(QString::fromUtf8(rows ? " 高さ(インチ) " : " 幅(インチ) "));
    form.ValueEdit->SetIntegerLength(2);
    form.ValueEdit->SetDecimalLength(2);
    form.ValueEdit->SetRightMark(" in");
    // 11.81 inches is the 300 mm limit of the other branch, 300 / 25.4, cut to the two decimals
    // the field takes.
    form.SetRange(false, 0, 11.81L);
  } else {
    form.Title->setText(QString::fromUtf8(rows ? " 高さ(ミリ) " : " 幅(ミリ) "));
    form.SetRange(false, 0, 300);
  }
  form.ValueEdit->SetText(MmmToText(current, inch));
}


namespace {

void Modified(const TSheetCommandEnv& env) {
  if (env.MarkModified) env.MarkModified();
}

// After a level sheet's column widths changed, unless it shows a chosen layout's widths.
void AfterWidthsChanged(TSpreadSheet& sheet, const TSheetCommandEnv& env) {
  Modified(env);
  if (IsLevelSheet(sheet) && !sheet.IsLayoutView() && env.RefreshUpperLevelExtents)
    env.RefreshUpperLevelExtents(sheet.SheetLevel());
}

// The dialog starts with the height of the top selected row, and the confirmed value goes to the
// whole selection, even if the rows differed before.
bool RowHeight(TSpreadSheet& sheet, const TSheetCommandEnv& env) {
  TGridRect rect;
  if (!WholeRowSelection(sheet, rect)) return false;
  TZoValueForm form(env.Parent);
  PrepareSizeForm(form, true, env.InchInput, sheet.GetRowMmmHeight(rect.Top));
  if (vela::TDialogService::RunDialog(form) != QDialog::Accepted || !form.ValueIsValid()) return false;
  const int height = UnitToMmm(env.InchInput, form.Value());
  // The limit is in pixels at the current zoom, not in millimetres. At 96 pixels per inch a pixel
  // is about 0.26 mm, so an entry of 0.2 mm changes nothing.
  if (MmmToPixel(height, sheet.ZoomedPixelsPerInchY()) < 2) return false;
  const std::vector<int> before = SheetExtents(sheet, true, rect);
  sheet.SetRowsHeight(rect, height);
  if (SheetExtents(sheet, true, rect) == before) return false;
  Modified(env);
  return true;
}

// Works like RowHeight but checks the horizontal resolution and ends in AfterWidthsChanged,
// because the widths of a level sheet also concern the levels above it.
bool ColWidth(TSpreadSheet& sheet, const TSheetCommandEnv& env) {
  TGridRect rect;
  if (!WholeColumnSelection(sheet, rect)) return false;
  TZoValueForm form(env.Parent);
  PrepareSizeForm(form, false, env.InchInput, sheet.GetColMmmWidth(rect.Left));
  if (vela::TDialogService::RunDialog(form) != QDialog::Accepted || !form.ValueIsValid()) return false;
  const int width = UnitToMmm(env.InchInput, form.Value());
  if (MmmToPixel(width, sheet.ZoomedPixelsPerInchX()) < 2) return false;
  const std::vector<int> before = SheetExtents(sheet, false, rect);
  // One undo step over the shown columns whose width differs; none when nothing changed.
  sheet.SetColsWidth(rect, width);
  if (SheetExtents(sheet, false, rect) == before) return false;
  AfterWidthsChanged(sheet, env);
  return true;
}

// Rows share one default height, so a single call covers the range; columns have a default each
// and need the loop in DefaultColWidth.
bool DefaultRowHeight(TSpreadSheet& sheet, const TSheetCommandEnv& env) {
  TGridRect rect;
  if (!WholeRowSelection(sheet, rect)) return false;
  const std::vector<int> before = SheetExtents(sheet, true, rect);
  sheet.SetRowsHeight(rect, sheet.DefaultMmmHeight());
  if (SheetExtents(sheet, true, rect) == before) return false;
  Modified(env);
  return true;
}

bool DefaultColWidth(TSpreadSheet& sheet, const TSheetCommandEnv& env) {
  TGridRect rect;
  if (!WholeColumnSelection(sheet, rect)) return false;
  bool changed = false;
  for (int c = rect.Left; c <= rect.Right; ++c) {
    const int width = sheet.GetColMmmWidth(c), standard = sheet.GetDefaultColMmmWidth(c);
    // With a standard width of 2000, columns of 0, 2000 and 2500 lead to one write, for the third.
    if (width <= 0 || width == standard) continue;  // hidden columns stay hidden
    sheet.StoreColMmmWidth(c, standard, false);
    changed = true;
  }
  if (!changed) return false;
  // The steps for the sheet as a whole run once, after the last width is stored, and are skipped
  // when no column differed.
  sheet.InvalidateGrid();
  sheet.ColExtentsChanged();
  sheet.SetModified(true);
  AfterWidthsChanged(sheet, env);
  return true;
}

bool HideOrShow(TSpreadSheet& sheet, bool rows, bool hide, const TSheetCommandEnv& env) {
  TGridRect rect;
  if (!(rows ? WholeRowSelection(sheet, rect) : WholeColumnSelection(sheet, rect))) return false;
  // The sizes decide whether anything happened, so a command that leaves them all equal returns
  // false and does not mark the document.
  const std::vector<int> before = SheetExtents(sheet, rows, rect);
  if (rows) {
    hide ? sheet.HideRows(rect) : sheet.ShowRows(rect);
  } else {
    hide ? sheet.HideColumns(rect) : sheet.ShowColumns(rect);
  }
  if (SheetExtents(sheet, rows, rect) == before) return false;
  if (rows) {
    Modified(env);
  } else {
    AfterWidthsChanged(sheet, env);
  }
  return true;
}

// Copies the items by value, so the snapshot stays as it was while the sheet changes its own list.
std::vector<TCellMergeItem> MergeItems(const TSpreadSheet& sheet) {
  std::vector<TCellMergeItem> v;
  for (int i = 0; i < sheet.Merges().Count(); ++i) v.push_back(*sheet.Merges().GetItem(i));
  return v;
}

// Lists of different length are unequal, and the order counts; of each item only the rectangle is
// compared.
bool SameMerges(const std::vector<TCellMergeItem>& a, const std::vector<TCellMergeItem>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const TCellMergeItem& x, const TCellMergeItem& y) { return x.SameRect(y); });
}

}  // namespace

bool SizeRowsCols(TSpreadSheet& sheet, int code, const TSheetCommandEnv& env) {
  if (code >= 11 && code <= 14) {
    // Only the left column is looked at here; the chosen command still checks the full shape. Code
    // 13 with left column 3 becomes 5 + 2 = 7, hide columns, and with left column 0 it becomes 3,
    // hide rows.
    const bool columns = sheet.GetRecordSelection().Left > 0;
    code = (columns ? 5 : 1) + (code - 11);
  }
  switch (code) {
    case 1: return RowHeight(sheet, env);
    case 2: return DefaultRowHeight(sheet, env);
    case 3: return HideOrShow(sheet, true, true, env);
    case 4: return HideOrShow(sheet, true, false, env);
    case 5: return ColWidth(sheet, env);
    case 6: return DefaultColWidth(sheet, env);
    case 7: return HideOrShow(sheet, false, true, env);
    case 8: return HideOrShow(sheet, false, false, env);
    default: return false;
  }
}

bool RowColCommand(TSpreadSheet& sheet, int code, const TSheetCommandEnv& env) {
  TGridRect rect;
  bool ran = false;
  if (code == 10 || code == 11) {
    const bool insert = code == 10;
    // Rows need left column 0 and columns a left column above 0, so at most one branch can match,
    // and the second call may reuse the rectangle.
    if (WholeRowSelection(sheet, rect)) {
      const int count = rect.Bottom - rect.Top + 1;
      if (insert) {
        // An insertion reports whether it took place, and that answer decides if the document is
        // marked; a deletion counts as run once called.
        ran = sheet.InsertRows(rect.Top, count, true, true);
      } else {
        sheet.DeleteRows(rect.Top, count);
        ran = true;
      }
    } else if (WholeColumnSelection(sheet, rect) && !IsLevelSheet(sheet)) {
      const int count = rect.Right - rect.Left + 1;
      insert ? sheet.InsertColumns(rect.Left, count) : sheet.DeleteColumns(rect.Left, count);
      ran = true;
    }
  } else if (code >= 7 && code <= 9) {
    if (env.Range.ClearRange) {
      // The command code doubles as the clearing mode, so codes 7 to 9 must keep the same meaning
      // in both. Clearing takes the plain selection and needs no whole rows or columns.
      env.Range.ClearRange(sheet, sheet.GetSelection(), code, true, true);
      ran = true;
    }
  }
  if (ran) Modified(env);
  return ran;
}

bool EditCellAttributes(TSpreadSheet& sheet, const TSheetCommandEnv& env) {
  if (!sheet.GridCtrl()) return false;
  TZoCellAttribForm form(env.Parent);
  form.LoadCellAttributes(&sheet, sheet.GridDrawMode(), sheet.GridLinesShown(), env.InchInput, env.Range);
  const int result = vela::TDialogService::RunDialog(form);
  if (result != QDialog::Accepted) return false;
  // The range operation marks the sheet modified when a cell changed.
  if (IsLevelSheet(sheet) && env.UpdateCellStatus) env.UpdateCellStatus();
  return true;
}

bool MergeSelection(TSpreadSheet& sheet, bool on, const TSheetCommandEnv& env) {
  if (IsLevelSheet(sheet)) return false;
  const auto& op = on ? env.Range.MergeCells : env.Range.UnmergeCells;
  if (!op) return false;
  const std::vector<TCellMergeItem> before = MergeItems(sheet);
  op(sheet, sheet.GetSelection(), true, true);
  // Unmerging a selection without merged blocks leaves the list equal, so the document is not
  // marked.
  if (SameMerges(MergeItems(sheet), before)) return false;
  Modified(env);
  return true;
}
