// The database definition dialog: its sheets, loading, the entry rules and the column commands.
// Validation, OK and the value strokes are in ZoDBDefineCheck.cpp.
#include "dialogs/ZoDBDefineForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dialogs/DialogButtons.h"
#include "dialogs/ZoRoundForm.h"
#include "foundation/FileHelpers.h"
#include "foundation/NumberText.h"
#include "foundation/WorkFolderNames.h"
#include "platform/BinStream.h"
#include "platform/NumText.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"
#include "sheet/SSheetFormula.h"

namespace {

// Cell texts are Shift-JIS byte strings while the source literals are UTF-8, so a literal must
// pass through S before it is compared with a cell or stored in one. Q is for the texts handed
// straight to Qt.
std::string S(const char* utf8) { return vela::SjisFromUtf8(utf8); }
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Pairs the text shown in a kind cell with the code kept in the definition record. DefineKindCode
// and DefineKindText search the table in the two directions, so a text or a code may stand in it
// only once.
struct TKindEntry {
  const char* text;
  int code;
};
// Display order of the kind lists.
const TKindEntry kKinds[] = {
    {"<ﾂﾘｰ表示>", ckTreeText}, {"<外部ｺｰﾄﾞ>", ckExternalCode}, {"<ﾃｷｽﾄ>", ckText},
    {"<数値>", ckNumber},      {"<集計数値>", ckSumNumber},     {"<ｼﾐｭﾚｰｼｮﾝ>", ckSimulation},
    {"<名称ﾘｽﾄ1>", 2},         {"<名称ﾘｽﾄ2>", 12},              {"<名称ﾘｽﾄ3>", 13},
    {"<名称ﾘｽﾄ4>", 14},        {"<名称ﾘｽﾄ5>", 15},              {"<名称ﾘｽﾄ6>", 16},
    {"<名称ﾘｽﾄ7>", 17},        {"<名称ﾘｽﾄ8>", 18},              {"<名称ﾘｽﾄ9>", 19},
};

// Indexed by the sheet row, so the order must match the dr... row constants and the count must be
// kRows. Row 0 is the fixed header row and its text is not used.
const char* const kGuides[] = {
    "",           " 項 目 名",  " 属 性",     " 計 算 式",  " 上位集計列", "",
    " 参照シート", " (リンク内容)", " 拡張シート", " (リンク内容)", "   階層  1",  "   階層  2",
    "   階層  3", "   階層  4", "   階層  5", "   階層  6", "   階層  7",  "   階層  8",
    "   階層  9", "   階層 10",
};

const char* const kNoTransfer = "(転送しない)";
// Starts with the bracket that closes "[C", so the list entry reads "[C]列に転送". UpdateCells cuts
// the column letters out between the two brackets.
const char* const kTransferSuffix = "]列に転送";
const char* const kModeCopy = "(ﾃﾞｰﾀｺﾋﾟｰ)";
const char* const kModeLink = "(ﾃﾞｰﾀﾘﾝｸ)";
const char* const kUndecided = "(未定)";

// The number of definition columns without the guide column; the sheets get kColumns + 1 so that
// definition columns run from 1 to 60. kRows does include the fixed row 0.
constexpr int kColumns = 60;
constexpr int kRows = 20;

// Pointing names a column only (its formulas are column formulas, row 0 the own row), but a
// typed reference to another row keeps that row: "=D1" must not come back as "=D0", which
// names the own row once compiled again.
class TDefineSheet : public TSpreadSheet {
 public:
  // Handles just unmarked references from a cell to a different, non-fixed row; the base class
  // writes the others. With one fixed row, grid row 1 is written as 1.
  std::string CellReferenceText(int row, int col, int ownRow, int mark) override {
    if (ownRow > 0 && mark == 0 && row != ownRow && row >= FixedRows() && row <= 1002)
      return GetColumnLetters(col) + std::to_string(row - FixedRows() + 1);
    return TSpreadSheet::CellReferenceText(row, col, ownRow, mark);
  }
};


// The definition file holds a name of up to 1023 bytes and a formula of up to 2047; a longer
// one would be dropped at the next load, so it is refused while the user can still shorten it.
bool TooLong(const std::string& value, std::size_t limit, const char* message) {
  // The limit is counted in bytes of the Shift-JIS text, not in characters, and a text of exactly
  // the limit still passes. The message is shown here, so the caller only has to refuse the value.
  if (value.size() <= limit) return false;
  ShowMessageDialog(S(message), vela::mtWarning, vela::mbOK);
  return true;
}

}  // namespace

// ---- kinds and rounding texts ----

int DefineKindCode(const std::string& text) {
  // Returns -1 for a text outside the table, the empty text included. Callers use that as "no
  // kind".
  for (const TKindEntry& k : kKinds)
    if (text == S(k.text)) return k.code;
  return -1;
}

std::string DefineKindText(int code) {
  for (const TKindEntry& k : kKinds)
    if (k.code == code) return S(k.text);
  return {};
}

// Splits a text of the form position/method. Position 99 and method 0 mean "not recognised" and
// are set first, so the two halves fail independently: a known position with an unknown method
// still returns that position.
void ParseRoundText(const std::string& text, int& position, int& method) {
  position = 99;
  method = 0;
  // A byte search is enough here, since "/" cannot be the second byte of a Shift-JIS character. A
  // text without a slash or with nothing before it has no position.
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos || slash == 0) return;
  const std::string pos = text.substr(0, slash), how = text.substr(slash + 1);
  // The names past "標準(浮動小数点)", which is no position of a definition.
  for (std::size_t i = 1; i < RoundPositionCodes.size(); ++i)
    if (RoundPositionNames()[i] == pos) position = RoundPositionCodes[i];
  // A method number alone is also the code for position 0, so RoundMethodName can be asked with it
  // just as RoundCodeToText asks with a full code.
  for (int m = 1; m <= 3; ++m)
    if (RoundMethodName(m) == how) method = m;
}

// Packs both values into one number whose last digit is the method and whose sign follows the
// position: position 2 with method 1 gives 21, position -2 with method 3 gives -23. The method is
// at least 1, so 0 is free to mean "no rounding set".
int RoundTextToCode(const std::string& text) {
  int position = 99, method = 0;
  ParseRoundText(text, position, method);
  if (position == 99 || method == 0) return 0;
  return position >= 0 ? position * 10 + method : position * 10 - method;
}

// The way back from RoundTextToCode. Code 0 and a code with an unknown half both give an empty
// text, which leaves the cell blank instead of showing half a setting.
std::string RoundCodeToText(int code) {
  if (code == 0) return {};
  const std::string pos = RoundPositionName(code), how = RoundMethodName(code);
  if (pos.empty() || how.empty()) return {};
  return pos + "/" + how;
}

// ---- the form ----

TZoDBDefineForm::TZoDBDefineForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Q("データベース設定"));
  auto* layout = new QVBoxLayout(this);
  tabBar_ = new QTabBar(this);
  tabBar_->addTab(Q("　【データベース設定】　"));
  tabBar_->addTab(Q("　【有効桁数・端数処理設定】　"));
  layout->addWidget(tabBar_);
  showAll_ = new QCheckBox(Q("全て表示"), this);
  showAll_->setVisible(false);
  layout->addWidget(showAll_);
  pages_ = new QTabWidget(this);
  const char* const captions[] = {"　書類シート　", "　参照シート　", "　拡張シート　"};
  for (int a = 0; a < kAreaCount; ++a) {
    // The tab widget becomes the Qt parent of the sheet, but sheets_ owns it. That works because
    // members are destroyed before the QDialog base deletes its children, and a deleted sheet
    // takes itself out of its parent.
    sheets_[static_cast<std::size_t>(a)] = std::make_unique<TDefineSheet>();
    SetupSheet(a);
    pages_->addTab(sheets_[static_cast<std::size_t>(a)].get(), Q(captions[a]));
  }
  // The page is hidden but its sheet still exists, is loaded and can be the target of links, so
  // loops over the areas include it.
  pages_->setTabVisible(arSyn, false);
  layout->addWidget(pages_, 1);
  AddOkCancelButtons(*this, *layout, [this] { OKBtnClick(); });
  resize(900, 520);

  // A refused change goes back to the tab or page the user left.
  connect(tabBar_, &QTabBar::tabBarClicked, this, [this](int index) {
    // The index is -1 for a click beside the tabs. SetDefineTab changes tab_ only when it accepts
    // the change, so setting the bar from tab_ afterwards is right in both cases.
    if (index >= 0 && index != tab_) SetDefineTab(index);
    QSignalBlocker block(tabBar_);
    tabBar_->setCurrentIndex(tab_);
  });
  connect(pages_, &QTabWidget::tabBarClicked, this, [this](int index) {
    if (index >= 0 && index != page_) SetPage(index);
    QSignalBlocker block(pages_);
    pages_->setCurrentIndex(page_);
  });
  connect(showAll_, &QCheckBox::toggled, this, [this](bool on) { SetShowAllColumns(on); });

  popup_ = new QMenu(this);
  connect(popup_->addAction(Q("列の挿入(&I)")), &QAction::triggered, this, [this] { InsertColumnsCommand(); });
  connect(popup_->addAction(Q("列の削除(&D)")), &QAction::triggered, this, [this] { DeleteColumnsCommand(); });
  connect(popup_->addAction(Q("列のクリア(&C)")), &QAction::triggered, this, [this] { ClearColumnsCommand(); });
  // The separator counts as an action too. PopupMenu addresses the entries by position, 0 to 2 for
  // the column commands and 4 for the rounding, so a new entry here shifts those numbers.
  popup_->addSeparator();
  connect(popup_->addAction(Q("有効桁数・端数処理(&R)...")), &QAction::triggered, this, [this] { RoundCommand(); });
  // Needs the three sheets in place, as it sets up the rows of each one for the starting tab.
  UpdateRowVisibility();
}

TZoDBDefineForm::~TZoDBDefineForm() {
  // The sheets refer to each other; no event may reach a half-destroyed partner.
  for (auto& s : sheets_) {
    s->OnTabReferSheet = nullptr;
    s->OnAcceptTabAction = nullptr;
  }
}

// Gives a sheet its fixed shape and connects its events to the methods of the form. The handlers
// carry the area number and look up partner sheets only when they are called, so it does not
// matter that later sheets do not exist yet.
void TZoDBDefineForm::SetupSheet(int area) {
  TSpreadSheet& s = Sheet(area);
  s.SetGridDrawMode(0);
  s.SetColCount(kColumns + 1);
  s.SetRowCount(kRows);
  s.SetFixedCols(1);
  s.SetFixedRows(1);
  s.SetColGuideDrawing(3);  // the guide column keeps the width set here
  s.SetFixedColWidth(0, 2320);
  s.SetDefaultMmmWidth(3400);
  s.SetOptions({goRangeSelect, goColSizing, goColMoving, goEditing});
  s.SetDisplayFormulas(true);
  s.SetShowZeroValues(true);
  s.SetOnlyColRefer(true);
  s.SetEntryDrawing(true);
  s.SetEnterKeyDown(true);
  s.SetSheetReference(area == arSyn ? 1 : 2);
  s.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&s, &QWidget::customContextMenuRequested, this,
          [this, &s](const QPoint& at) { PopupMenu(s.mapToGlobal(at)); });

  s.OnGuideText = [](TSpreadSheet*, int row, int col, std::uint8_t& justify) -> std::string {
    if (col != 0 || row < 1 || row >= kRows) return {};
    justify = 17;
    return S(kGuides[row]);
  };
  s.OnInplaceKind = [](TSpreadSheet*, int row, int) -> std::uint8_t {
    if (row == drName || row == drFormula) return 0;
    return row >= drRoundFirst ? 4 : 2;
  };
  s.OnListAssign = [this, area](TSpreadSheet*, std::vector<std::string>& list, int row, int col) {
    ListAssign(area, list, row, col);
  };
  s.OnCanEditCell = [this, area](TSpreadSheet*, int row, int col) { return CanEditCell(area, row, col); };
  s.OnUpdateCells = [this, area](TSpreadSheet*, int row, int col, const std::string& value, int key,
                                 bool& status) { return UpdateCells(area, row, col, value, key, status); };
  s.OnInputEntry = [this, area](TSpreadSheet*, int row, int col, const std::string& value) {
    return InputEntry(area, row, col, value);
  };
  s.OnStrokeStore = [this, area](TSpreadSheet*, int action, int src, int des, int count) {
    // Inserts, deletes and clears are logged by the commands, which know what they touched.
    if (action == saColsMoved) ColumnStrokes[static_cast<std::size_t>(area)].Add(saColsMoved, src + 2, des + 2, count);
  };
  s.OnEllipsisClick = [this, area](TSpreadSheet*, int row, int col, bool& status) {
    return EllipsisClick(area, row, col, status);
  };
  // Tints the columns that can carry rounding, and only on the rounding tab. Returning false
  // leaves the sheet's own colour.
  s.OnBackedColor = [this, area](TSpreadSheet*, int row, int col, TColor& color) {
    if (tab_ != 1 || row < 1 || col < 1) return false;
    const int kind = ColumnKind(area, col);
    if (kind != ckNumber && kind != ckSumNumber) return false;
    color = 0xEFFFEF;
    return true;
  };
  s.OnCellLineItem = [](TSpreadSheet*, int row, int, bool& status) {
    TLineRecord lines{};
    status = row == drRefLink || row == drExtLink;
    if (status) {
      lines.Bottom = 12;
      lines.BottomColor = 0xC0C0C0;
    }
    return lines;
  };
  s.OnFormulaRange = [](TSpreadSheet*, int row, int, TssRangeRecord& range) {
    return row == drFormula && range.Mark == 1 ? -1 : 0;
  };
  // References run one way: arMit may point to arTan and arSyn, arTan to arSyn, and arSyn to
  // neither. Loading and recalculation follow this order.
  if (area == arMit)
    s.OnTabReferSheet = [this](TSpreadSheet*, int row, int) -> TSpreadSheet* {
      if (row == drRefLink) return &Sheet(arTan);
      if (row == drExtLink) return &Sheet(arSyn);
      return nullptr;
    };
  if (area == arTan) {
    s.OnTabReferSheet = [this](TSpreadSheet*, int row, int) -> TSpreadSheet* {
      return row == drExtLink ? &Sheet(arSyn) : nullptr;
    };
    s.OnAcceptTabAction = [this](TSpreadSheet*, int src, int des, int count, TRowColAction action) {
      AcceptTabAction(arMit, src, des, count, action);
    };
  }
  // Both other sheets can hold links into this one, so both must be told when its columns shift.
  if (area == arSyn)
    s.OnAcceptTabAction = [this](TSpreadSheet*, int src, int des, int count, TRowColAction action) {
      AcceptTabAction(arTan, src, des, count, action);
      AcceptTabAction(arMit, src, des, count, action);
    };
}

// Adjusts the formulas and reference lists of a referring sheet after columns were added, deleted
// or moved in the sheet it points to. Without it a link such as "=!C1" would afterwards name
// whichever column has come to stand at C. Row actions are ignored.
void TZoDBDefineForm::AcceptTabAction(int area, int src, int des, int count, int action) {
  if (action != acCOLADD && action != acCOLDEL && action != acCOLMOVE) return;
  TSpreadSheet& s = Sheet(area);
  s.AdjustFormulaTexts(1, src, action, count, des);
  s.AdjustReferenceLists(1, src, action, count, des);
}

int TZoDBDefineForm::CurrentArea() const { return page_; }

// Finds the loaded record behind a column, wherever the column has been moved since. The source
// index is the list position plus 1, so source 4 is item 3. Returns null for a column that came
// from no record; otherwise the pointer leads into the list in Defines and must not outlive it.
const TDBDefRecord* TZoDBDefineForm::Stored(int area, int col) const {
  const int source = Sheet(area).GetColumnSourceIndex(col);
  const TDBDefineList* list = Defines[static_cast<std::size_t>(area)];
  if (source < 1 || !list) return nullptr;
  const TDBDefineItem* item = list->GetItem(source - 1);
  return item ? &item->Rec : nullptr;
}

// A registered column is one that came from the loaded definition. Clearing sets its source index
// to -1, after which it counts as new.
bool TZoDBDefineForm::IsRegistered(int area, int col) const { return Sheet(area).GetColumnSourceIndex(col) >= 1; }

// Both ends are inclusive and are clamped to the definition columns; an empty range gives false.
bool TZoDBDefineForm::RegisteredFrom(int area, int first, int last) const {
  for (int c = std::max(first, 1); c <= std::min(last, kColumns); ++c)
    if (IsRegistered(area, c)) return true;
  return false;
}

// Returns -1 for an unnamed column even if its kind cell is filled, so the name decides whether a
// column exists at all.
int TZoDBDefineForm::ColumnKind(int area, int col) const {
  if (Sheet(area).GetCellText(drName, col).empty()) return -1;
  return DefineKindCode(Sheet(area).GetCellText(drKind, col));
}

// Searches from the right because unnamed columns may lie between named ones. The result is 0 when
// no column has a name, and it is not a count of the named columns.
int TZoDBDefineForm::LastNamedColumn(int area) const {
  for (int c = kColumns; c >= 1; --c)
    if (!Sheet(area).GetCellText(drName, c).empty()) return c;
  return 0;
}

// Compares the names byte for byte. It can stop at the first hit because UpdateCells refuses a
// name that another column already has.
int TZoDBDefineForm::FindNamedColumn(int area, const std::string& name) const {
  if (name.empty()) return -1;
  for (int c = 1; c <= kColumns; ++c)
    if (Sheet(area).GetCellText(drName, c) == name) return c;
  return -1;
}

// Reads the stored reference, not the shown text. "=C1" is cut to "C", and the column with these
// letters is returned. An empty cell or the "(転送しない)" text is no reference and gives -1.
int TZoDBDefineForm::UpperColumnIndex(int area, int col) const {
  const std::string text = Sheet(area).Cells().GetCellInputText(drUpper, col);
  if (text.size() < 3 || text[0] != '=' || text.back() != '1') return -1;
  const std::string letters = text.substr(1, text.size() - 2);
  for (int c = 1; c <= kColumns; ++c)
    if (ColumnLetters(c) == letters) return c;
  return -1;
}

// ---- loading ----

void TZoDBDefineForm::LoadDefinitions() {
  // The referred-to sheets come first: LoadArea looks up the linked column's name in the target
  // sheet, which must already be filled.
  for (int area : {arSyn, arTan, arMit}) LoadArea(area);
  Sheet(arMit).setFocus();
}

void TZoDBDefineForm::LoadArea(int area) {
  TSpreadSheet& s = Sheet(area);
  const TDBDefineList* list = Defines[static_cast<std::size_t>(area)];
  // With tracking off ClearDefinitionCells does nothing, so filling the cells can neither ask the
  // user nor log a stroke.
  s.SetTracking(false);
  for (int i = 0; list && i < std::min(static_cast<int>(list->GetCount()), kColumns); ++i) {
    const TDBDefineItem* item = list->GetItem(i);
    // A nameless item is skipped but its column stays empty, so later items keep their places. The
    // field numbers in UpperTotal, RefField and ExtField are list positions and would otherwise
    // point to the wrong column.
    if (!item || item->Rec.Name.empty()) continue;
    const TDBDefRecord& d = item->Rec;
    const int col = i + 1;
    s.SetColumnSourceIndex(col, i + 1);
    // The name goes in before the rest, since ColumnKind sees no kind in a column without a name.
    s.SetCellString(drName, col, d.Name);
    s.InputCellText(drKind, col, DefineKindText(d.Kind), false);
    if (!d.Formula.empty() && (area == arMit || d.Kind != ckExternalCode)) {
      s.InputCellText(drFormula, col, d.Formula, false);
      s.SetInputError(0);
    }
    // UpperTotal counts from 0 and a negative value means no transfer. Field 2 is therefore column
    // 3, entered in brackets, the form that UpdateCells turns into a reference.
    if (d.Kind == ckSumNumber)
      s.InputCellText(drUpper, col, d.UpperTotal < 0 ? S(kNoTransfer) : "[" + ColumnLetters(d.UpperTotal + 1) + "]",
                      false);
    // Enters a link by the target column's name and its mode in the row below. A negative field
    // number means that there is no link, and then the mode stays empty as well.
    auto link = [&](int linkRow, int target, int field, int mode) {
      if (field < 0) return;
      s.InputCellText(linkRow, col, "[" + Sheet(target).GetCellText(drName, field + 1) + "]", false);
      s.InputCellText(linkRow + 1, col, S(mode == lmLink ? kModeLink : kModeCopy), false);
    };
    if (area == arMit) link(drRefLink, arTan, d.RefField, d.RefMode);
    if (area != arSyn) link(drExtLink, arSyn, d.ExtField, d.ExtMode);
    for (int level = 0; level < kLevelCount; ++level)
      if (d.LevelRound[static_cast<std::size_t>(level)] != 0)
        s.SetCellString(drRoundFirst + level, col, RoundCodeToText(d.LevelRound[static_cast<std::size_t>(level)]));
  }
  // Recalculated once at the end, because a column may refer to one further right that was still
  // empty when its formula was entered.
  s.RecalcAll();
  s.SetTracking(true);
  // Filling the sheet is not a change by the user, so the marks are reset only after the last cell
  // has been written.
  s.SetModified(false);
  modified_[static_cast<std::size_t>(area)] = false;
}

// ---- the sheets' events ----

std::string TZoDBDefineForm::UpdateCells(int area, int row, int col, const std::string& value, int key,
                                         bool& status) {
  TSpreadSheet& s = Sheet(area);
  if (key == ucMoveCols || key == ucMoveRecords) return value;
  if (key == ucDelete) {
    status = ClearDefinitionCells(area, -1, -1);
    return value;
  }
  switch (row) {
    case drName:
      if (value.empty()) {
        // Emptying the name clears the column down to the last rounding row. If the user answers
        // No, status is false as well, so the old name stays.
        status = ClearDefinitionCells(area, row, col);
        // Cleared already; nothing more is to be stored.
        if (status) status = false;
        return value;
      }
      if (TooLong(value, vela::kNameLimit, "項目名が長すぎます。\r\n\r\n1023バイト以内で入力してください。")) {
        status = false;
        return value;
      }
      if (vela::ParseFloatText(value) || value.find(']') != std::string::npos || value.find(')') != std::string::npos) {
        status = false;
        return value;
      }
      // Links are entered by name, so a second column with the same name could never be chosen.
      for (int c = 1; c <= kColumns; ++c)
        if (c != col && s.GetCellText(drName, c) == value) status = false;
      return value;
    case drKind: {
      const int code = DefineKindCode(value);
      if (!value.empty() && code < 0) {
        status = false;
        return value;
      }
      // The cell still holds the old kind at this point, so ColumnKind tells whether the kind
      // changes. Only a sum column has a transfer target: going from <集計数値> to <数値> clears it,
      // while choosing the same kind again keeps it.
      if (value.empty() || (code != ColumnKind(area, col) && code != ckSumNumber)) s.ClearCell(drUpper, col, true, false);
      return value;
    }
    case drUpper: {
      if (value.empty()) return value;
      // Counted in characters, not bytes: the shortest valid entries, "[C]" and "=C1", have three.
      if (vela::SjisToQString(value).size() < 3) {
        status = false;
        return value;
      }
      if (value[0] == '[') {
        const std::size_t close = value.find(']');
        // "[C]列に転送" has its closing bracket at position 2, so one character is taken and "=C1" is
        // stored. A bracket at position 1 would leave no letters.
        if (close != std::string::npos && close >= 2) return "=" + value.substr(1, close - 1) + "1";
        return value;
      }
      // A reference to the own row ends in 0. It is stored with 1 instead, since UpperColumnIndex
      // and InputEntry recognise only that ending.
      if (value[0] == '=' && value.back() == '0') return value.substr(0, value.size() - 1) + "1";
      if (value[0] == '=') return value;
      if (value != S(kNoTransfer)) status = false;
      return value;
    }
    case drFormula:
      if (TooLong(value, vela::kFormulaLimit, "計算式が長すぎます。\r\n\r\n2047バイト以内で入力してください。"))
        status = false;
      return value;
    case drRefLink:
    case drExtLink: {
      if (row == drRefLink && area != arMit) return value;
      if (row == drExtLink && area == arSyn) return value;
      if (value.empty()) {
        // The row below holds the copy or link mode, which has no meaning without a link.
        s.ClearCell(row + 1, col, true, false);
        return value;
      }
      const int target = row == drRefLink ? arTan : arSyn;
      std::string name = value;
      // The brackets come from the list entries; a name typed without them is accepted too.
      if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
      const int found = FindNamedColumn(target, name);
      if (found < 0) {
        status = false;
        return value;
      }
      // A reference to the name cell is stored, not the name itself, so the link shows the new
      // name after the target column is renamed. OnTabReferSheet supplies the sheet that belongs
      // to the row.
      return "=!" + ColumnLetters(found) + "1";
    }
    default:
      return value;
  }
}

// Turns a stored reference back into the text offered for editing, the reverse of UpdateCells:
// "=C1" becomes "[C]列に転送", and a link becomes the target's name in brackets. A link whose target
// shows no name appears as "(未定)".
std::string TZoDBDefineForm::InputEntry(int area, int row, int col, const std::string& value) const {
  if (row == drUpper && value.size() > 2 && value[0] == '=' && value.back() == '1')
    return "[" + value.substr(1, value.size() - 2) + S(kTransferSuffix);
  if ((row == drRefLink || row == drExtLink) && !value.empty()) {
    const std::string shown = Sheet(area).GetCellDisplayText(row, col);
    return shown.empty() ? S(kUndecided) : "[" + shown + "]";
  }
  return value;
}

// The name can be changed only on the definition tab, and the other rows open up only once the
// column has a name. A mode cell follows its link: it can be edited only while the link shows a
// name.
bool TZoDBDefineForm::CanEditCell(int area, int row, int col) const {
  const TSpreadSheet& s = Sheet(area);
  if (row == drName) return tab_ == 0;
  if (s.GetCellText(drName, col).empty()) return false;
  const int kind = ColumnKind(area, col);
  switch (row) {
    case drFormula:
    case drRefLink:
    case drExtLink:
      return kind != ckExternalCode;
    case drUpper:
      return kind == ckSumNumber;
    case drRefMode:
      return !s.GetCellDisplayText(drRefLink, col).empty();
    case drExtMode:
      return !s.GetCellDisplayText(drExtLink, col).empty();
    default:
      return true;
  }
}

void TZoDBDefineForm::ListAssign(int area, std::vector<std::string>& list, int row, int col) const {
  list.clear();
  auto named = [&](int target) {
    for (int c = 1; c <= kColumns; ++c)
      if (const std::string n = Sheet(target).GetCellText(drName, c); !n.empty()) list.push_back("[" + n + "]");
  };
  switch (row) {
    case drKind: {
      // Only one column of a sheet may be offered the tree kind, so it is listed only if this
      // column has it already or no other column does. The external code kind is left out of the
      // list, though a loaded column can still show it.
      bool treeElsewhere = false;
      for (int c = 1; c <= kColumns; ++c)
        if (c != col && ColumnKind(area, c) == ckTreeText) treeElsewhere = true;
      if (ColumnKind(area, col) == ckTreeText || !treeElsewhere) list.push_back(S(kKinds[0].text));
      for (const TKindEntry& k : kKinds)
        if (k.code != ckTreeText && k.code != ckExternalCode) list.push_back(S(k.text));
      break;
    }
    case drUpper:
      list.push_back(S(kNoTransfer));
      for (int c = 1; c <= kColumns; ++c) {
        const int kind = ColumnKind(area, c);
        // Only number and sum columns can receive a total. The entry has the bracketed form that
        // UpdateCells reads back.
        if (kind == ckNumber || kind == ckSumNumber) list.push_back("[" + ColumnLetters(c) + S(kTransferSuffix));
      }
      break;
    case drRefLink:
      if (area == arMit) named(arTan);
      break;
    case drExtLink:
      if (area != arSyn) named(arSyn);
      break;
    case drRefMode:
    case drExtMode:
      list.push_back(S(kModeCopy));
      list.push_back(S(kModeLink));
      break;
    default:
      break;
  }
}

std::string TZoDBDefineForm::EllipsisClick(int area, int row, int col, bool& status) {
  std::string text = Sheet(area).GetCellText(row, col);
  // Ask changes the text in place, and its result becomes the status, so a cancelled dialog stores
  // nothing.
  status = TZoRoundForm::Ask(this, text);
  return text;
}

// ---- clearing and the column commands ----

bool TZoDBDefineForm::ClearDefinitionCells(int area, int row, int col) {
  TSpreadSheet& s = Sheet(area);
  if (!s.Tracking()) return false;
  TGridRect r = row < 0 || col < 0 ? s.GetSelection() : TGridRect{col, row, col, row};
  if (r.Left < 1) return false;
  // A column without a name may keep no other content, and without a kind its lower rows lose
  // their meaning. So a range starting at the name or kind runs to the last rounding row, and one
  // ending on a link row takes in the mode below it.
  if (r.Top <= drName) {
    r.Top = drName;
    r.Bottom = drRoundLast;
  } else if (r.Top == drKind) {
    r.Bottom = drRoundLast;
  } else if (r.Top <= drRefLink && r.Bottom == drRefLink) {
    r.Bottom = drRefMode;
  } else if (r.Top <= drExtLink && r.Bottom == drExtLink) {
    r.Bottom = drExtMode;
  }
  r.Right = std::min(r.Right, kColumns);
  if (r.Top == drName) {
    if (RegisteredFrom(area, r.Left, r.Right)) {
      if (ShowMessageDialog(S("登録されている列のデータがクリアされます。よろしいですか？"), vela::mtConfirmation,
                            vela::mbYes | vela::mbNo) != vela::mrYes)
        return false;
      // Only registered columns need a log entry, as new ones have no stored data. Clearing
      // columns 3 to 5 is logged as 5, 7 and a count of 3.
      ColumnStrokes[static_cast<std::size_t>(area)].Add(saColsCleared, r.Left + 2, r.Right + 2, r.Right - r.Left + 1);
    }
    for (int c = r.Left; c <= r.Right; ++c) {
      // Cuts the tie to the loaded record. Stored then returns null, and a new name typed here
      // starts a new column.
      s.SetColumnSourceIndex(c, -1);
      for (int rr = drName; rr <= drRoundLast; ++rr) s.ClearCell(rr, c, false, false);
    }
  } else {
    for (int c = r.Left; c <= r.Right; ++c)
      for (int rr = r.Top; rr <= r.Bottom; ++rr) s.ClearCell(rr, c, false, false);
  }
  s.RecalcAll();
  s.SetModified(true);
  s.InvalidateGrid();
  return true;
}

namespace {

// True if the selection reaches from the first definition row to the last and leaves out the guide
// column. The column commands need this, so that a partial selection never moves or clears whole
// columns.
bool WholeColumns(const TSpreadSheet& s) {
  const TGridRect r = s.GetSelection();
  return r.Left >= 1 && r.Top <= 1 && r.Bottom >= s.RowCount() - 1;
}

}  // namespace

void TZoDBDefineForm::InsertColumnsCommand() {
  TSpreadSheet& s = Sheet(page_);
  if (tab_ != 0 || !WholeColumns(s)) return;
  const TGridRect r = s.GetSelection();
  const int count = r.Right - r.Left + 1;
  // Must be found out before the insert, which shifts the columns. With no registered column at or
  // right of this place, no stored column changes its position and nothing is logged.
  const bool log = RegisteredFrom(page_, r.Left, kColumns);
  s.InsertColumns(r.Left, count);
  // Brings the sheet back to its fixed size, on which the loops over kColumns rely.
  s.SetColCount(kColumns + 1);
  for (int c = r.Left; c < r.Left + count; ++c) s.SetColumnSourceIndex(c, -1);
  if (log) ColumnStrokes[static_cast<std::size_t>(page_)].Add(saColsInserted, r.Left + 2, 0, count);
}

void TZoDBDefineForm::DeleteColumnsCommand() {
  TSpreadSheet& s = Sheet(page_);
  if (tab_ != 0 || !WholeColumns(s)) return;
  const TGridRect r = s.GetSelection();
  const int count = r.Right - r.Left + 1;
  // The question concerns only the columns being deleted, but the log below looks as far as the
  // last column: registered columns to the right move left even when the deleted ones were new.
  if (RegisteredFrom(page_, r.Left, r.Right) &&
      ShowMessageDialog(S("登録されている列のデータが削除されます。よろしいですか？"), vela::mtConfirmation,
                        vela::mbYes | vela::mbNo) != vela::mrYes)
    return;
  const bool log = RegisteredFrom(page_, r.Left, kColumns);
  s.DeleteColumns(r.Left, count);
  s.SetColCount(kColumns + 1);
  if (log) ColumnStrokes[static_cast<std::size_t>(page_)].Add(saColsDeleted, r.Left + 2, 0, count);
}

void TZoDBDefineForm::ClearColumnsCommand() {
  // Unlike inserting and deleting, this works on both tabs, since no column changes its place. The
  // question and the log entry are left to ClearDefinitionCells.
  if (WholeColumns(Sheet(page_))) ClearDefinitionCells(page_, -1, -1);
}

void TZoDBDefineForm::RoundCommand() {
  TSpreadSheet& s = Sheet(page_);
  if (tab_ != 1 || LastNamedColumn(page_) == 0) return;
  // Closed before the cell is read, so that a value still being typed is the one the dialog starts
  // from.
  if (s.EditorMode()) s.CloseEditor(true);
  TGridRect r = s.GetSelection();
  // The selection may include the guide column, the name row or columns past the last named one,
  // so it is cut down to the rounding cells. If nothing is left, the dialog is not opened.
  r.Left = std::max(r.Left, 1);
  r.Right = std::min(r.Right, LastNamedColumn(page_));
  r.Top = std::max(r.Top, static_cast<int>(drRoundFirst));
  r.Bottom = std::min(r.Bottom, static_cast<int>(drRoundLast));
  if (r.Left > r.Right || r.Top > r.Bottom) return;
  std::string text = s.GetCellText(r.Top, r.Left);
  if (!TZoRoundForm::Ask(this, text)) return;
  for (int c = r.Left; c <= r.Right; ++c) {
    // Unnamed columns can lie inside the range and must not receive a rounding.
    if (s.GetCellText(drName, c).empty()) continue;
    for (int row = r.Top; row <= r.Bottom; ++row) s.InputCellText(row, c, text, false);
  }
  s.InvalidateGrid();
}

void TZoDBDefineForm::PopupMenu(const QPoint& at) {
  const TSpreadSheet& s = Sheet(page_);
  const bool whole = WholeColumns(s);
  const QList<QAction*> actions = popup_->actions();
  actions[0]->setEnabled(whole && tab_ == 0);
  actions[1]->setEnabled(whole && tab_ == 0);
  actions[2]->setEnabled(whole);
  actions[4]->setEnabled(tab_ == 1 && LastNamedColumn(page_) > 0);
  popup_->popup(at);
}

// ---- tabs and pages ----

bool TZoDBDefineForm::LeaveSheetEditor(TSpreadSheet& s) {
  if (s.EditorMode()) s.CloseEditor(true);
  return !s.EditorMode();
}

bool TZoDBDefineForm::SetDefineTab(int tab) {
  if (tab == tab_) return true;
  TSpreadSheet& s = Sheet(page_);
  if (!LeaveSheetEditor(s)) return false;
  // Only leaving the definition tab needs the check, as names and kinds are not edited on the
  // rounding tab. A result of 0 keeps the user here.
  if (tab_ == 0 && CheckDefineSheet(page_, false, HasData[static_cast<std::size_t>(page_)]) == 0) return false;
  // Set before the two update calls, which read tab_ to decide what to show.
  tab_ = tab;
  {
    QSignalBlocker block(tabBar_);
    tabBar_->setCurrentIndex(tab);
  }
  showAll_->setVisible(tab == 1);
  UpdateRowVisibility();
  UpdateColumnVisibility();
  return true;
}

bool TZoDBDefineForm::SetPage(int area) {
  if (area == page_) return true;
  TSpreadSheet& s = Sheet(page_);
  if (!LeaveSheetEditor(s)) return false;
  if (CheckDefineSheet(page_, false, HasData[static_cast<std::size_t>(page_)]) == 0) return false;
  const int left = page_;
  page_ = area;
  {
    QSignalBlocker block(pages_);
    pages_->setCurrentIndex(area);
  }
  // The link rows show the names as they are now.
  if (left == arSyn) Sheet(arTan).RecalcAll();
  if (left != arMit) Sheet(arMit).RecalcAll();
  return true;
}

void TZoDBDefineForm::SetShowAllColumns(bool on) {
  {
    // The check box calls this method when toggled, so its signal is blocked here to keep it from
    // calling back.
    QSignalBlocker block(showAll_);
    showAll_->setChecked(on);
  }
  UpdateColumnVisibility();
}

void TZoDBDefineForm::UpdateRowVisibility() {
  for (int a = 0; a < kAreaCount; ++a) {
    TSpreadSheet& s = Sheet(a);
    // A row is hidden by giving it height 0. The name row is not in the list below and so stays
    // visible on both tabs.
    auto show = [&](int row, bool visible) { s.SetRowMmmHeight(row, visible ? s.DefaultMmmHeight() : 0); };
    const bool def = tab_ == 0;
    show(drKind, def);
    show(drFormula, def);
    show(drUpper, def);
    show(drUnused, false);
    show(drRefLink, def && a == arMit);
    show(drRefMode, def && a == arMit);
    show(drExtLink, false);
    show(drExtMode, false);
    for (int r = drRoundFirst; r <= drRoundLast; ++r) show(r, !def);
    // Columns may be dragged only on the definition tab, where the others may be hidden from view
    // on the rounding tab.
    s.SetOptions(def ? s.Options().With(goColMoving) : s.Options().Without(goColMoving));
    const TGridRect cur = s.CurrentCell();
    // The current cell could lie in a row that has just been hidden. The name row is visible on
    // both tabs, so the cell goes there, and never into the guide column.
    s.SetCurrentCell(std::max(cur.Left, 1), drName, false, true);
    s.InvalidateGrid();
  }
}

void TZoDBDefineForm::UpdateColumnVisibility() {
  for (int a = 0; a < kAreaCount; ++a) {
    TSpreadSheet& s = Sheet(a);
    for (int c = 1; c <= kColumns; ++c) {
      const int kind = ColumnKind(a, c);
      const bool visible = tab_ == 0 || showAll_->isChecked() || kind == ckNumber || kind == ckSumNumber;
      const int width = s.GetColMmmWidth(c);
      if (visible == (width >= 0)) continue;
      // A hidden column keeps its width as a negative number: 3400 becomes -3400, and the next
      // change of sign restores the width the user had set. Columns already in the right state are
      // skipped above, or they would flip.
      s.SetColMmmWidth(c, -width);
    }
    // Moves the current cell to the first visible column if its own was hidden. With no number
    // column at all, nothing is visible and it stays where it is.
    if (tab_ == 1 && !s.ColVisible(s.CurrentCell().Left))
      for (int c = 1; c <= kColumns; ++c)
        if (s.ColVisible(c)) {
          s.SetCurrentCell(c, drName, false, true);
          break;
        }
    s.InvalidateGrid();
  }
}

void TZoDBDefineForm::closeEvent(QCloseEvent* event) {
  // Open editors are closed with false, unlike in LeaveSheetEditor, so that unfinished input does
  // not hold up the closing of the dialog.
  for (auto& s : sheets_)
    if (s->EditorMode()) s->CloseEditor(false);
  QDialog::closeEvent(event);
}
