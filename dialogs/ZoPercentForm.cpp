// The rates dialog, in percent.
#include "dialogs/ZoPercentForm.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "dialogs/DialogButtons.h"
#include "foundation/FileHelpers.h"
#include "foundation/GridCtrl.h"
#include "foundation/NumberText.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"

namespace {

// Edits a list of named rates in a small spreadsheet, one rate to a row. LoadRates fills the rows
// and StoreRates writes them back; in between the sheet holds percents, while the list holds
// fractions. Each row also carries the id of its rate, or -1 for none, which lets OKBtnClick
// notice that a loaded rate has been emptied. OKBtnClick checks the names before it accepts, and
// StoreRates relies on that, as it does not check for duplicates itself.
constexpr int kNameCol = 1;
constexpr int kRateCol = 2;
// Row 0 holds the headings, which leaves rows 1 to 100 for rates.
constexpr int kRows = 101;

std::string S(const char* utf8) { return vela::SjisFromUtf8(utf8); }

// Names compare without regard to case (the letters of both alphabets).
std::string Folded(const std::string& sjis) { return vela::SjisToQString(sjis).toCaseFolded().toStdString(); }

}  // namespace

TZoPercentForm::TZoPercentForm(TGridCtrl* gridCtrl, TClipboardCtrl* clipboard, QWidget* parent)
    : QDialog(parent), sheet_(std::make_unique<TSpreadSheet>()) {
  setWindowTitle(QString::fromUtf8("シミュレーション設定"));
  TSpreadSheet& s = *sheet_;
  s.SetGridCtrl(gridCtrl);
  s.SetClipboardCtrl(clipboard);
  s.SetGridDrawMode(0);
  s.SetPercentView(false);  // the values are percents already
  s.SetColCount(3);
  s.SetRowCount(kRows);
  s.SetFixedCols(1);
  s.SetFixedRows(1);
  s.SetDefaultMmmWidth(4000);
  s.SetColMmmWidth(kRateCol, 2650);
  s.SetOptions({goRangeSelect, goColSizing, goRowMoving, goEditing});
  // Without a grid control no attributes are added, and both style members keep their initial
  // values.
  if (gridCtrl) {
    TAttribRecord name = InitAttribRecord();
    name.Justify = 0x11;
    nameStyle_ = gridCtrl->AddAttrib(name);
    TAttribRecord rate = InitAttribRecord();
    rate.FormatIndex = static_cast<std::uint16_t>(gridCtrl->FormatIndexOf("0.00%", true));
    rateStyle_ = gridCtrl->AddAttrib(rate);
  }
  s.OnGuideText = [](TSpreadSheet*, int row, int col, std::uint8_t&) -> std::string {
    if (row != 0) return {};
    static const char* const heads[] = {"№", "掛率名称", "掛率"};
    return col >= 0 && col <= 2 ? S(heads[col]) : std::string();
  };
  s.OnUpdateCells = [](TSpreadSheet*, int, int col, const std::string& value, int key, bool& status) {
    // Moves and deletions pass their contents through unchanged; only other updates are checked.
    if (key == ucMoveCols || key == ucMoveRecords || key == ucDelete) return value;
    const std::string text = FlattenLineBreaks(value);
    if (text.empty()) return text;
    const bool number = ParseNumberText(text).IsNumber;
    // A name must not read as a number and a rate must. "5" as a name or "abc" as a rate clears
    // status, while empty text was already let through above so that a cell can be emptied.
    if (col == kNameCol ? number : !number) status = false;
    return text;
  };
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(&s, 1);
  AddOkCancelButtons(*this, *layout, [this] { OKBtnClick(); });
  resize(420, 480);
}

// A child deleted first leaves its parent's list; the dialog then deletes what remains.
TZoPercentForm::~TZoPercentForm() = default;

// Fills the sheet from the list, at most 100 items, turning a stored 0.05 into 5. Tracking is off
// meanwhile and the modified mark is cleared at the end, so that Modified tells of the user's
// changes only.
void TZoPercentForm::LoadRates(const TPercentList& rates) {
  TSpreadSheet& s = *sheet_;
  s.SetTracking(false);
  for (int k = 0; k < std::min(static_cast<int>(rates.GetCount()), kRows - 1); ++k) {
    const TPercentItem* r = rates.GetItem(k);
    if (!r) continue;
    s.SetRowId(k + 1, r->Id);
    s.SetCellString(k + 1, kNameCol, r->Name);
    s.SetCellValue(k + 1, kRateCol, static_cast<long double>(r->Value) * 100);
  }
  // Styles go to every rate row, filled or not, so that rates typed in later look the same.
  for (int row = 1; row < kRows; ++row) {
    s.SetCellStyle(row, kNameCol, true, nameStyle_);
    s.SetCellStyle(row, kRateCol, true, rateStyle_);
    if (TssCell* c = s.Cells().FindCell(row, kRateCol)) c->SetRoundCode(row, kRateCol, 21);
  }
  s.SetTracking(true);
  s.SetModified(false);
}

// A row counts as used if it has a name, a rate other than 0 or an id. The id matters because a
// loaded rate whose cells were emptied must still be found by OKBtnClick. With nothing used the
// result is 0 and the callers' loops do not run.
int TZoPercentForm::LastUsedRow() const {
  for (int row = kRows - 1; row >= 1; --row)
    if (!sheet_->GetCellText(row, kNameCol).empty() || sheet_->GetCell(row, kRateCol)->Value != 0 ||
        sheet_->GetRowId(row) != -1)
      return row;
  return 0;
}

bool TZoPercentForm::Modified() const { return sheet_->Modified(); }

void TZoPercentForm::StoreRates(TPercentList& rates) const {
  rates.Clear();
  for (int row = 1; row <= LastUsedRow(); ++row) {
    const std::string name = sheet_->GetCellText(row, kNameCol);
    // Rows without a name are dropped, which removes emptied rates from the list. The others keep
    // their id, and 5 goes back as 0.05.
    if (name.empty()) continue;
    rates.AddRate(sheet_->GetRowId(row), name, static_cast<double>(sheet_->GetCell(row, kRateCol)->Value / 100));
  }
}

void TZoPercentForm::OKBtnClick() {
  TSpreadSheet& s = *sheet_;
  // Reset on each attempt, since an earlier OK may have set it and then stopped at a faulty row.
  RateRemoved = false;
  if (s.EditorMode()) s.CloseEditor(true);
  std::vector<std::string> seen;
  for (int row = 1; row <= LastUsedRow(); ++row) {
    const std::string name = s.GetCellText(row, kNameCol);
    if (!name.empty()) {
      const std::string key = Folded(name);
      // Names are compared in folded form, so "abc" in row 1 and "ABC" in row 3 clash. The cursor
      // then goes to row 3, the later of the two.
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
        ShowMessageDialog(S("掛率名称が重複しています。"), vela::mtWarning, vela::mbOK);
        s.SetCurrentCell(kNameCol, row, true, true);
        return;
      }
      seen.push_back(key);
      continue;
    }
    // A row with neither name nor rate is allowed. If it still has an id, it held a loaded rate
    // that the user emptied, and RateRemoved reports this to the caller.
    if (s.GetCell(row, kRateCol)->Value == 0) {
      if (s.GetRowId(row) != -1) RateRemoved = true;
      continue;
    }
    ShowMessageDialog(S("掛率名称が入力されていません。"), vela::mtWarning, vela::mbOK);
    s.SetCurrentCell(kNameCol, row, true, true);
    return;
  }
  // The question comes only after all rows have passed, and only if something was changed. Any
  // answer but Yes closes the dialog as cancelled.
  if (ExtendedSimulation && s.Modified() &&
      ShowMessageDialog(S("拡張シートにシミュレーション情報が設定されています。\r\n\r\n        データを登録しますか？"),
                        vela::mtConfirmation, vela::mbYes | vela::mbNo) != vela::mrYes) {
    reject();
    return;
  }
  accept();
}

void TZoPercentForm::closeEvent(QCloseEvent* event) {
  // Closing the window ends an open editor with false, where OK passes true, before the base class
  // handles the event.
  if (sheet_->EditorMode()) sheet_->CloseEditor(false);
  QDialog::closeEvent(event);
}
