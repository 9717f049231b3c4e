// The database definition dialog: validation of a sheet, the OK questions, the field remap log,
// the value strokes and reading the definitions back.
#include "dialogs/ZoDBDefineForm.h"

#include <QTabBar>

#include "foundation/FileHelpers.h"
#include "foundation/WorkFolderNames.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"
#include "sheet/SSheetFormula.h"

namespace {

// Checks the definition sheets, asks the questions that follow from the changes, and reads the
// sheets back into records. OKBtnClick recalculates the sheets and then runs CheckDefineSheet on
// them; the first failure puts the cursor on the faulty cell and ends OK with the dialog still
// open. A passing check also refreshes ChangeFlags and the field log, which is why the questions
// come afterwards. CollectValueStrokes turns such flags into per-column log entries.
// ReadDefinitions reports no errors and skips a link it cannot resolve, so problems have to be
// caught by the check.
std::string S(const char* utf8) { return vela::SjisFromUtf8(utf8); }

// Definition columns run from 1 to 60 on the sheet, while the definition lists count from 0; hence
// the many conversions by one below.
constexpr int kColumns = 60;

bool IsErrorKind(int kind) { return kind >= 13 && kind <= 15; }

}  // namespace

// Its false becomes 0, the failure result of CheckDefineSheet, so the check can return the call
// directly. Note that the row comes first here but the column comes first in SetCurrentCell.
bool TZoDBDefineForm::Fail(int area, int row, int col, const char* message) {
  ShowMessageDialog(S(message), vela::mtWarning, vela::mbOK);
  Sheet(area).SetCurrentCell(col, row, true, true);
  return false;
}

// Returns 0 after a failure that has already been shown, 1 when the sheet is valid and unchanged,
// and 2 when it is valid and modified.
int TZoDBDefineForm::CheckDefineSheet(int area, bool computeChanges, bool hasData) {
  TSpreadSheet& s = Sheet(area);
  const int n = LastNamedColumn(area);
  auto named = [&](int c) { return !s.GetCellText(drName, c).empty(); };
  // A sheet without named columns passes with no checks at all. Within a used sheet, unnamed
  // columns are skipped.
  if (n > 0) {
    int tree = 0;
    for (int c = 1; c <= n; ++c) {
      if (!named(c) || ColumnKind(area, c) != ckTreeText) continue;
      // Exactly one such column is required. With two, the cursor goes to the second; with none,
      // to column 1.
      if (++tree == 2) return Fail(area, drKind, c, "属性(ﾂﾘｰ表示)が重複しています。");
    }
    if (tree == 0) return Fail(area, drKind, 1, "属性(ﾂﾘｰ表示)が設定されていません。");
    // Unlike the tree column, the external code is optional, but at most one column may have it.
    if (area != arMit) {
      int external = 0;
      for (int c = 1; c <= n; ++c) {
        if (!named(c) || ColumnKind(area, c) != ckExternalCode) continue;
        if (++external == 2) return Fail(area, drKind, c, "属性(外部ｺｰﾄﾞ)が重複しています。");
        // A registered column's stored rows hold other data than codes.
        const TDBDefRecord* stored = Stored(area, c);
        // Once there is data, only a new column, or one stored with this kind already, may take
        // it.
        if (hasData && stored && stored->Kind != ckExternalCode)
          return Fail(area, drKind, c, "属性(外部ｺｰﾄﾞ)は既に登録されている列に対して設定できません。");
      }
    }
    for (int c = 1; c <= n; ++c) {
      if (!named(c)) continue;
      if (s.GetCell(drName, c)->Kind != cvText) return Fail(area, drName, c, "項目名には文字列のみが指定可能です。");
      const int kind = ColumnKind(area, c);
      if (kind < 0) return Fail(area, drKind, c, "属性が設定されていません。");
      const auto formula = s.GetCell(drFormula, c);
      // An error cell that displays !NUM/0 is let through; the other errors stop OK.
      if (IsErrorKind(formula->Kind) && s.GetCellDisplayText(drFormula, c) != "!NUM/0")
        return Fail(area, drFormula, c, "計算式に誤りがあります。");
      const std::string upper = s.GetCellInputText(drUpper, c);
      const bool noTransfer = upper == S("(転送しない)");
      if (!upper.empty()) {
        const int target = UpperColumnIndex(area, c);
        const int targetKind = target >= 0 ? ColumnKind(area, target) : -1;
        // Only a sum column may have an entry here, even the no-transfer text. Any other entry
        // must name an existing number or sum column; an unknown name gives a target kind of -1
        // and fails.
        if (kind != ckSumNumber ||
            (!noTransfer && (IsErrorKind(s.GetCell(drUpper, c)->Kind) || target < 0 ||
                             (targetKind != ckNumber && targetKind != ckSumNumber))))
          return Fail(area, drUpper, c, "上位集計列が正しくありません。");
      } else if (kind == ckSumNumber) {
        // An empty cell is not read as no transfer; that has to be chosen explicitly.
        return Fail(area, drUpper, c, "上位集計列が設定されていません。");
      }
      auto checkLink = [&](int linkRow, int target, const char* message) {
        // A link takes two rows, the column name and its mode beneath. Without a name there is no
        // link, and the mode is not looked at.
        if (s.GetCellInputText(linkRow, c).empty()) return true;
        const std::string name = s.GetCellDisplayText(linkRow, c);
        if (IsErrorKind(s.GetCell(linkRow, c)->Kind) || FindNamedColumn(target, name) < 0)
          return Fail(area, linkRow, c, message);
        const std::string mode = s.GetCellText(linkRow + 1, c);
        // ReadDefinitions takes whatever is not the link text as a copy, so a mistyped mode has to
        // be stopped here.
        if (mode != S("(ﾃﾞｰﾀｺﾋﾟｰ)") && mode != S("(ﾃﾞｰﾀﾘﾝｸ)")) return Fail(area, linkRow + 1, c, message);
        return true;
      };
      if (area == arMit && !checkLink(drRefLink, arTan, "参照シートのリンク情報が正しくありません。"))
        return 0;
      if (area != arSyn && !checkLink(drExtLink, arSyn, "拡張シートのリンク情報が正しくありません。"))
        return 0;
    }
    // A second pass, made once every entry is known to be valid: no two columns may total into the
    // same one. Repeated no-transfer entries are fine.
    std::vector<std::string> targets;
    for (int c = 1; c <= n; ++c) {
      if (!named(c)) continue;
      const std::string t = s.GetCellDisplayText(drUpper, c);
      if (t.empty() || t == S("(転送しない)") || s.GetCellInputText(drUpper, c) == S("(転送しない)")) continue;
      if (std::find(targets.begin(), targets.end(), t) != targets.end())
        return Fail(area, drUpper, c, "上位集計列が重複しています！");
      targets.push_back(t);
    }
  }
  std::uint8_t& flags = ChangeFlags[static_cast<std::size_t>(area)];
  // Without recomputing, the flags of an earlier call stay and still count towards the result.
  if (computeChanges) {
    flags = ComputeChanges(area, n);
    RebuildFieldStrokes(area);
  }
  bool& modified = modified_[static_cast<std::size_t>(area)];
  // Once set, the mark stays set through later checks, even if the sheet itself no longer reports
  // a change.
  modified = modified || s.Modified() || ColumnStrokes[static_cast<std::size_t>(area)].GetCount() > 0 || flags != 0;
  return modified ? 2 : 1;
}

bool TZoDBDefineForm::SheetModified(int area) const {
  return modified_[static_cast<std::size_t>(area)] || Sheet(area).Modified();
}

std::uint8_t TZoDBDefineForm::ComputeChanges(int area, int last) const {
  const TSpreadSheet& s = Sheet(area);
  std::uint8_t flags = 0;
  for (int c = 1; c <= last && flags != 7; ++c) {
    if (s.GetCellText(drName, c).empty()) continue;
    const std::string formula = s.Cells().GetCellInputText(drFormula, c);
    const TDBDefRecord* stored = Stored(area, c);
    if (!stored) {
      // A column without a stored record has nothing to compare with, so any formula counts as
      // added and any filled rounding cell as a change.
      if (!formula.empty()) flags |= dcFormulaAdded;
      for (int r = drRoundFirst; r <= drRoundLast; ++r)
        if (!s.GetCellText(r, c).empty()) flags |= dcRoundChanged;
      continue;
    }
    // Only going from empty to filled, or back, counts. Replacing one formula with another raises
    // neither flag.
    if (stored->Formula.empty() && !formula.empty()) flags |= dcFormulaAdded;
    if (!stored->Formula.empty() && formula.empty()) flags |= dcFormulaRemoved;
    // Compared as codes, so different texts with the same meaning do not count as a change.
    for (int level = 0; level < kLevelCount; ++level)
      if (RoundTextToCode(s.GetCellText(drRoundFirst + level, c)) != stored->LevelRound[static_cast<std::size_t>(level)])
        flags |= dcRoundChanged;
  }
  return flags;
}

void TZoDBDefineForm::RebuildFieldStrokes(int area) {
  TStrokeList& log = FieldStrokes[static_cast<std::size_t>(area)];
  log.Clear();
  const TDBDefineList* list = Defines[static_cast<std::size_t>(area)];
  if (!list) return;
  const TSpreadSheet& s = Sheet(area);
  for (int l = 0; l < static_cast<int>(list->GetCount()); ++l) {
    const TDBDefineItem* item = list->GetItem(l);
    if (!item || item->Rec.Name.empty()) continue;
    int now = -1;
    // Source indexes count from 1. If the item at index 2 now sits in sheet column 5, the match is
    // on source index 3, now becomes 4, and a move from 2 to 4 is logged. Items still in place are
    // not logged.
    for (int c = 1; c <= kColumns; ++c)
      if (s.GetColumnSourceIndex(c) == l + 1) now = c - 1;
    if (now < 0)
      log.Add(saColsCleared, l, -1, 0);
    else if (now != l)
      log.Add(saColsMoved, l, now, 0);
  }
}

void TZoDBDefineForm::CollectValueStrokes(int area, std::uint8_t flags) {
  TStrokeList& log = ColumnStrokes[static_cast<std::size_t>(area)];
  log.Clear();
  // The log was cleared first, so a call with no flags leaves it empty instead of keeping old
  // entries.
  if (flags == 0) return;
  const TSpreadSheet& s = Sheet(area);
  for (int c = 1; c <= kColumns; ++c) {
    if (ColumnKind(area, c) < 0) continue;
    // The log numbers columns two higher than the definition sheet: column 1 is logged as 3.
    const int g = c + 2;
    const std::string formula = s.Cells().GetCellInputText(drFormula, c);
    const TDBDefRecord* stored = Stored(area, c);
    if (!stored) {
      // Formula entries need their own flag bit, while rounding entries depend only on the codes
      // differing.
      if ((flags & dcFormulaAdded) && !formula.empty()) log.Add(saColFormulaSet, g, g, 1);
      // Levels count from 1 in the log but from 0 in the sheet rows and in LevelRound, so level 1
      // reads the row drRoundFirst.
      for (int level = 1; level <= kLevelCount; ++level)
        if (RoundTextToCode(s.GetCellText(drRoundFirst + level - 1, c)) != 0) log.Add(saRoundingApplied, g, g, level);
      continue;
    }
    if ((flags & dcFormulaAdded) && stored->Formula.empty() && !formula.empty()) log.Add(saColFormulaSet, g, g, 1);
    if ((flags & dcFormulaRemoved) && !stored->Formula.empty() && formula.empty()) log.Add(saColFormulaRemoved, g, g, 1);
    for (int level = 1; level <= kLevelCount; ++level)
      if (RoundTextToCode(s.GetCellText(drRoundFirst + level - 1, c)) !=
          stored->LevelRound[static_cast<std::size_t>(level - 1)])
        log.Add(saRoundingApplied, g, g, level);
  }
}

void TZoDBDefineForm::ReadDefinitions(int area, TDBDefineList& out) const {
  out.Clear();
  const TSpreadSheet& s = Sheet(area);
  for (int c = 1; c <= kColumns; ++c) {
    const int kind = ColumnKind(area, c);
    if (kind < 0) continue;
    TDBDefRecord d;
    d.Name = s.GetCellText(drName, c);
    d.Kind = static_cast<std::int8_t>(kind);
    d.Formula = s.Cells().GetCellInputText(drFormula, c);
    d.UpperTotal = static_cast<std::int16_t>(kind == ckSumNumber ? UpperColumnIndex(area, c) - 1 : -1);
    // Subtracting one turns a failed lookup of -1 into -2. This brings it back to -1, the value
    // for no total column.
    if (d.UpperTotal < -1) d.UpperTotal = -1;
    auto link = [&](int row, int target, std::int16_t& field, std::uint8_t& mode) {
      if (s.GetCellInputText(row, c).empty()) return;
      const int found = FindNamedColumn(target, s.GetCellDisplayText(row, c));
      // Leaves the field and the mode at the record's defaults, as an empty link cell does.
      if (found < 0) return;
      field = static_cast<std::int16_t>(found - 1);
      mode = s.GetCellText(row + 1, c) == S("(ﾃﾞｰﾀﾘﾝｸ)") ? lmLink : lmCopy;
    };
    if (area == arMit) link(drRefLink, arTan, d.RefField, d.RefMode);
    if (area != arSyn) link(drExtLink, arSyn, d.ExtField, d.ExtMode);
    for (int level = 0; level < kLevelCount; ++level)
      d.LevelRound[static_cast<std::size_t>(level)] =
          static_cast<std::int16_t>(RoundTextToCode(s.GetCellText(drRoundFirst + level, c)));
    // Stored by sheet position, not packed, so a skipped column does not shift the ones after it.
    out.SetRecord(c - 1, d);
  }
}

void TZoDBDefineForm::OKBtnClick() {
  // The checks may stop at the first bad sheet, so flags from an earlier press of OK must not
  // linger for the others.
  ChangeFlags = {};
  // Finished for all sheets before any check, because the checks of one sheet look up column names
  // in another.
  for (int area : {arSyn, arTan, arMit}) {
    TSpreadSheet& s = Sheet(area);
    if (s.EditorMode()) s.CloseEditor(true);
    s.RecalcAll();
  }
  for (int area : {arMit, arTan, arSyn}) {
    if (CheckDefineSheet(area, true, HasData[static_cast<std::size_t>(area)]) != 0) continue;
    if (tab_ != 0) SetDefineTab(0);
    return;
  }
  // The questions concern values in stored rows, so they are skipped when no sheet has data.
  const bool anyData = HasData[0] || HasData[1] || HasData[2];
  auto any = [&](std::uint8_t bit) {
    return ((ChangeFlags[0] | ChangeFlags[1] | ChangeFlags[2]) & bit) != 0;
  };
  if (anyData) {
    const std::pair<std::uint8_t, const char*> questions[] = {
        {dcFormulaAdded,
         "計算式が追加されました。\r\n\r\n空白セルに計算式（ピリオド）を追加しますか？\r\n\r\n※計算エラーとなった場合、ピリオドはセットされません。"},
        {dcFormulaRemoved, "計算式が削除されました。\r\n\r\n計算式（ピリオド）を削除しますか？"},
    };
    for (const auto& [bit, text] : questions) {
      if (!any(bit)) continue;
      const int answer = ShowMessageDialog(S(text), vela::mtConfirmation, vela::mbYes | vela::mbNo | vela::mbCancel);
      // Cancelling or closing the question returns to the dialog, which stays open with the edits
      // intact.
      if (answer == vela::mrCancel || answer == vela::mrNone) return;
      // No drops this kind of change for all the sheets but goes on with OK.
      if (answer == vela::mrNo)
        for (std::uint8_t& f : ChangeFlags) f = static_cast<std::uint8_t>(f & ~bit);
    }
    // There is no way to decline only this change: the user accepts it or goes back to the dialog.
    if (any(dcRoundChanged) &&
        ShowMessageDialog(S("有効桁数・端数処理の値が変更されました。\r\n\r\n数値が変わる可能性があります。よろしいですか？"),
                          vela::mtConfirmation, vela::mbYes | vela::mbCancel) != vela::mrYes)
      return;
  }
  bool strokes = false, modified = false;
  for (int a = 0; a < kAreaCount; ++a) {
    strokes = strokes || ColumnStrokes[static_cast<std::size_t>(a)].GetCount() > 0;
    modified = modified || SheetModified(a);
  }
  if (strokes || modified) {
    const char* text = strokes ? "データベースが再編成されます。実行しますか？" : "データベース設定の変更を登録します。よろしいですか？";
    // Unlike the cancels above, No here closes the dialog as rejected.
    if (ShowMessageDialog(S(text), vela::mtConfirmation, vela::mbYes | vela::mbNo) == vela::mrYes)
      done(QDialog::Accepted);
    else
      done(QDialog::Rejected);
    return;
  }
  // Nothing was changed, so the dialog closes as accepted without asking.
  done(QDialog::Accepted);
}
