// The sample is entered as an estimator enters a document: rows typed into level sheets bound to
// the tables, reference rows linked, total and rate rows set, each level's total passed up to
// the row that owns it, and the side files written as a save writes them.
#include "document/SampleDocument.h"

#include "data/DBSheet.h"
#include "data/LevelTables.h"
#include "data/VelaInfoCtrl.h"
#include "document/DocumentPack.h"
#include "document/EstimateLayout.h"
#include "document/LevelTotals.h"
#include "foundation/GridCtrl.h"
#include "foundation/LayoutCtrl.h"
#include "foundation/SheetCtrl.h"
#include "platform/Sjis.h"
#include "platform/Table.h"
#include "sheet/SSheet.h"
#include "foundation/WorkFolderNames.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {


// A row of the unit-price list (reference area, top level).
struct TPriceRow {
  const char* Name;
  const char* Standard;
  const char* Unit;
  const char* Price;
};

// Linked rows name these by their place in the list (0-based).
const TPriceRow kPrices[] = {
    {"普通作業員", "", "人", "22000"},
    {"大工", "", "人", "28000"},
    {"内装工", "", "人", "26000"},
    {"石膏ボード", "12.5mm 910×1820", "枚", "680"},
    {"ビニルクロス", "量産品", "㎡", "1100"},
    {"複合フローリング", "t12 303×1818", "㎡", "6800"},
    {"LED照明器具", "ダウンライト φ100", "台", "8500"},
    {"VVFケーブル", "2.0mm-3C", "ｍ", "180"},
    {"産業廃棄物処分費", "混合廃棄物", "m3", "15000"},
};
enum : int { prLabourer, prCarpenter, prFitter, prBoard, prCloth, prFlooring, prLight, prCable, prWaste };

enum class TRowKind { Item, Link, Owner, Total };

struct TSampleRow {
  TRowKind Kind = TRowKind::Item;
  const char* Name = "";
  const char* Standard = "";
  const char* Quantity = "";
  const char* Unit = "";
  const char* Price = "";
  const char* Note = "";
  int PriceRow = -1;  // Link: index into kPrices
  int TotalType = 0;
  bool Added = true;
  double Factor = 0;
  std::vector<TSampleRow> Lower;  // Owner: the level it owns
};

TSampleRow Item(const char* name, const char* standard, const char* qty, const char* unit, const char* price,
                const char* note = "") {
  TSampleRow r;
  r.Name = name, r.Standard = standard, r.Quantity = qty, r.Unit = unit, r.Price = price, r.Note = note;
  return r;
}
TSampleRow Link(int price, const char* qty, const char* note = "") {
  TSampleRow r;
  r.Kind = TRowKind::Link, r.PriceRow = price, r.Quantity = qty, r.Note = note;
  return r;
}
TSampleRow Owner(const char* name, std::vector<TSampleRow> lower) {
  TSampleRow r;
  r.Kind = TRowKind::Owner, r.Name = name, r.Quantity = "1", r.Unit = "式", r.Lower = std::move(lower);
  return r;
}
// Totals that only show a sum are non-added rows, so that nothing is counted twice.
TSampleRow Total(const char* name, int type, bool added = false, double factor = 0) {
  TSampleRow r;
  r.Kind = TRowKind::Total, r.Name = name, r.TotalType = type, r.Added = added, r.Factor = factor;
  return r;
}

// 種目 / 科目 / 細目.
std::vector<TSampleRow> SampleRows() {
  return {
      Owner("建築工事",
            {
                Owner("仮設工事", {Item("養生", "床・壁", "45", "㎡", "350"), Item("清掃片付け", "", "1", "式", "15000"),
                                   Link(prLabourer, "2", "搬入・養生"), Total("計", rtSubTotal)}),
                Owner("内装工事", {Link(prBoard, "32"), Link(prCloth, "68", "壁・天井"), Link(prFlooring, "18.5"),
                                   Link(prFitter, "6"), Link(prCarpenter, "4"), Item("副資材", "", "1", "式", "12000"),
                                   Total("計", rtSubTotal)}),
                Owner("解体撤去工事", {Item("既存床撤去", "フローリング", "18.5", "㎡", "1800"), Link(prWaste, "2.5"),
                                       Link(prLabourer, "1"), Total("計", rtSubTotal)}),
                Total("計", rtSubTotal),
            }),
      Owner("電気設備工事",
            {
                Owner("電灯設備工事", {Link(prLight, "6"), Link(prCable, "45"), Item("電工", "", "2", "人", "27000"),
                                       Total("計", rtSubTotal)}),
                Total("計", rtSubTotal),
            }),
      Total("直接工事費　計", rtSubTotal),
      Total("諸経費", rtSubPercent, true, 0.10),
      Total("合計", rtAllTotal),
  };
}

TDBDefRecord Def(int kind, const char* name) {
  TDBDefRecord r;
  r.Kind = static_cast<std::int8_t>(kind);
  r.Name = vela::SjisFromUtf8(name);
  return r;
}

TDBDefRecord Linked(TDBDefRecord r, int refField) {
  r.RefField = static_cast<std::int16_t>(refField);
  r.RefMode = lmLink;
  return r;
}

constexpr int kSheetCols = 63;
constexpr int kSheetRows = 1003;
constexpr int kDepth = 3;

// The sample estimate, or only its settings: the standard template, whose title sheet keeps its
// headings without the sample's texts.
enum class TSampleContent { Estimate, Settings };

class TSampleBuilder {
 public:
  TSampleBuilder(fs::path folder, TSampleContent content) : folder_(std::move(folder)), content_(content) {}

  bool Build(std::string* errorText) {
    bool ok = false;
    try {
      ok = BuildAll();
    } catch (const std::exception& e) {  // a table or file that failed under the sheets
      Fail(e.what());
    }
    if (!ok && errorText) *errorText = error_;
    return ok;
  }

 private:
  bool Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
  }
  int Col(int field) const { return kFixedCols + field; }

  bool BuildAll();
  bool MakeTables();
  bool WriteDefinitions();
  bool WriteLayout();
  void SetUpSheet(TDBSheet& s, TSheetCtrl& defs, vela::TTable& table, vela::TTable& byId, int dbType, int level);
  void UseLayouts(TDBSheet& s, TLayoutCtrl& layout, int level);
  bool Type(TDBSheet& s, int row, int field, const char* text);
  bool FillPrices();
  bool EnterRow(TDBSheet& s, int row, const TSampleRow& item);
  bool FillLevel(int page, int ownerId, const std::vector<TSampleRow>& rows);
  bool WriteTitleSheet();
  bool WriteInfo();

  bool Estimate() const { return content_ == TSampleContent::Estimate; }

  fs::path folder_;
  TSampleContent content_;
  vela::TTable attrib_, mit_, mitById_, tan_, tanById_;
  TGridCtrl grid_;
  TSheetCtrl mitDefs_, tanDefs_, synDefs_;
  TVelaInfoCtrl info_;  // the layout catalogue and the default layout of each level
  std::vector<std::unique_ptr<TLayoutCtrl>> layouts_;
  // Declared after the tables and layouts: the sheets post what they hold before those close.
  std::vector<std::unique_ptr<TDBSheet>> pages_;
  std::unique_ptr<TDBSheet> tanSheet_;
  std::vector<int> priceIds_;
  int moneyStyle_ = 0;
  std::string error_;
};

bool TSampleBuilder::BuildAll() {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (!MakeTables() || !WriteDefinitions() || !WriteLayout()) return false;
  tanSheet_ = std::make_unique<TDBSheet>();
  SetUpSheet(*tanSheet_, tanDefs_, tan_, tanById_, 1, 1);
  for (int page = 1; page <= kDepth; ++page) {
    pages_.push_back(std::make_unique<TDBSheet>());
    layouts_.push_back(std::make_unique<TLayoutCtrl>());
    SetUpSheet(*pages_.back(), mitDefs_, mit_, mitById_, 0, page);
    UseLayouts(*pages_.back(), *layouts_.back(), page);
    pages_.back()->SetLinkTanTable(&tanById_);
  }
  if (Estimate() && (!FillPrices() || !FillLevel(1, 0, SampleRows()))) return false;
  if (!WriteTitleSheet()) return false;
  if (!pages_[0]->ShowLevel(-1)) return Fail("the top level could not be written");
  if (!WriteInfo()) return false;
  std::string why;
  if (!mitDefs_.SaveExtentFile(folder_ / kAreaFiles[arMit].Extent, &why) ||
      !tanDefs_.SaveExtentFile(folder_ / kAreaFiles[arTan].Extent, &why) ||
      !synDefs_.SaveExtentFile(folder_ / kAreaFiles[arSyn].Extent, &why))
    return Fail(why);
  return error_.empty();
}

bool TSampleBuilder::MakeTables() {
  std::string why;
  for (const TAreaFiles& area : kAreaFiles)
    if (!CreateSheetTable(folder_, area.Table, &why)) return Fail(why);
  if (!CreateAttribTable(folder_, kAttribTableFile, &why)) return Fail(why);
  try {
    attrib_.SetDatabaseName(folder_), attrib_.SetTableName(kAttribTableFile);
    attrib_.SetIndexFieldNames("INDEX");
    attrib_.Open();
    for (auto* t : {&mit_, &mitById_}) t->SetDatabaseName(folder_), t->SetTableName(kAreaFiles[arMit].Table);
    for (auto* t : {&tan_, &tanById_}) t->SetDatabaseName(folder_), t->SetTableName(kAreaFiles[arTan].Table);
    mit_.SetIndexName("I_PLINE"), tan_.SetIndexName("I_PLINE");
    mitById_.SetIndexFieldNames("ID"), tanById_.SetIndexFieldNames("ID");
    for (auto* t : {&mit_, &mitById_, &tan_, &tanById_}) t->Open();
  } catch (const vela::ETableError& e) {
    return Fail(e.what());
  }
  grid_.SetAttribTable(&attrib_);
  grid_.OnWriteError = [this](TGridCtrl&, const std::string& why) { Fail(why); };
  if (!grid_.LoadAll(true)) return Fail("the font and format files could not be written");
  grid_.Rates().AddRate(-1, vela::SjisFromUtf8("諸経費率"), 0.10);  // rates are factors: 10 %
  if (!grid_.SaveRates(&why)) return Fail(why);
  TAttribRecord money = InitAttribRecord();
  money.FormatIndex = static_cast<std::uint16_t>(std::max(0, grid_.FormatIndexOf("#,##0", false)));
  moneyStyle_ = grid_.AddAttrib(money);
  return error_.empty();
}

bool TSampleBuilder::WriteDefinitions() {
  TDBDefRecord amount = Def(ckSumNumber, "金額");
  amount.Formula = "=C0*E0";
  // A level's total is its owning row's amount, whatever that row's quantity and unit price.
  amount.UpperTotal = sfAmount;
  amount.LevelRound.fill(1);  // whole yen, halves up
  const TDBDefRecord mit[] = {Linked(Def(ckTreeText, "品名"), stName),   Linked(Def(ckText, "規格"), stStandard),
                              Def(ckNumber, "数量"),                      Linked(Def(ckText, "単位"), stUnit),
                              Linked(Def(ckNumber, "単価"), stUnitPrice), amount,
                              Def(ckText, "備考")};
  const TDBDefRecord tan[] = {Def(ckTreeText, "品名"), Def(ckText, "規格"), Def(ckText, "単位"), Def(ckNumber, "単価"),
                              Def(ckText, "備考")};
  const int mitWidths[] = {5200, 3800, 1800, 1200, 2400, 2800, 3600};
  const int tanWidths[] = {5200, 3800, 1200, 2400, 3600};
  for (int f = 0; f < 7; ++f) mitDefs_.Defines().SetRecord(f, mit[f]), mitDefs_.SetColExtent(Col(f), mitWidths[f]);
  for (int f = 0; f < 5; ++f) tanDefs_.Defines().SetRecord(f, tan[f]), tanDefs_.SetColExtent(Col(f), tanWidths[f]);
  std::string why;
  // Writing also sets the link state the level sheets ask.
  if (!mitDefs_.SaveDefineFile(folder_ / kAreaFiles[arMit].Define, &why) ||
      !tanDefs_.SaveDefineFile(folder_ / kAreaFiles[arTan].Define, &why) ||
      !synDefs_.SaveDefineFile(folder_ / kAreaFiles[arSyn].Define, &why))
    return Fail(why);
  return true;
}

// The 内訳書 layout for every document level and, in a template, the 単価表 for every reference
// level, catalogued as loading catalogues a work folder.
bool TSampleBuilder::WriteLayout() {
  std::string why;
  if (!WriteEstimateLayout(folder_, grid_, mitDefs_, &why)) return Fail(why);
  info_.ScanLayoutFiles(folder_);
  if (!info_.LayoutExists(kEstimateLayoutId)) return Fail("the estimate layout was not catalogued");
  for (int level = 1; level <= kLevelCount; ++level) info_.SetMitLevelLayout(level, kEstimateLayoutId);
  // The sample's price rows carry their format in their level's settings; a template has no rows.
  if (Estimate()) return true;
  if (!WritePriceListLayout(folder_, grid_, tanDefs_, &why)) return Fail(why);
  info_.ScanLayoutFiles(folder_);
  if (!info_.LayoutExists(kPriceListLayoutId)) return Fail("the price list layout was not catalogued");
  for (int level = 1; level <= kLevelCount; ++level) info_.SetTanLevelLayout(level, kPriceListLayoutId);
  return true;
}

void TSampleBuilder::SetUpSheet(TDBSheet& s, TSheetCtrl& defs, vela::TTable& table, vela::TTable& byId, int dbType,
                                int level) {
  s.SetSheetCtrl(&defs);
  s.SetGridCtrl(&grid_);
  s.SetColCount(kSheetCols);
  s.SetRowCount(kSheetRows);
  s.SetDataBaseType(dbType);
  s.SetSheetLevel(level);
  s.SetTable(&table);
  // As the document window answers: the table's highest ID + 1.
  s.OnGetNewID = [&byId](QObject*) {
    byId.Refresh();
    byId.Last();
    return byId.IsEmpty() ? 1 : byId.FieldByName("ID").AsInteger() + 1;
  };
  s.OnWriteError = [this](TCustumDBSheet*, const std::string& why) { Fail("level not written: " + why); };
}

// As the document window wires its document sheets: the level's default layout from the
// information file, the layout's file from its catalogue.
void TSampleBuilder::UseLayouts(TDBSheet& s, TLayoutCtrl& layout, int level) {
  s.SetLayoutCtrl(&layout);
  s.OnGetLayoutID = [this, level](QObject*) { return info_.GetMitLevelLayout(level); };
  layout.OnGetLayoutName = [this](TLayoutCtrl*, int id, int& revision) {
    std::string name;
    std::int32_t found = 0;
    if (!info_.FindLayout(id, found, name)) return fs::path();
    revision = found;
    return folder_ / name;
  };
}

bool TSampleBuilder::Type(TDBSheet& s, int row, int field, const char* text) {
  if (*text == 0) return true;
  if (!s.InputCellText(row, Col(field), vela::SjisFromUtf8(text), true))
    return Fail(std::string("input refused: ") + text);
  return true;
}

bool TSampleBuilder::FillPrices() {
  TDBSheet& s = *tanSheet_;
  if (!s.ShowLevel(0)) return Fail("the reference level could not be shown");
  s.ForceColumn(Col(stUnitPrice)).StyleIndex = moneyStyle_;
  int row = s.FixedRows();
  for (const TPriceRow& p : kPrices) {
    if (!Type(s, row, stName, p.Name) || !Type(s, row, stStandard, p.Standard) || !Type(s, row, stUnit, p.Unit) ||
        !Type(s, row, stUnitPrice, p.Price))
      return false;
    ++row;
  }
  if (!s.WriteLevel(false)) return Fail("the reference level could not be written");
  for (int r = s.FixedRows(); r < row; ++r) priceIds_.push_back(s.GetRowId(r));
  if (!s.ShowLevel(-1)) return Fail("the reference level could not be closed");
  return true;
}

bool TSampleBuilder::EnterRow(TDBSheet& s, int row, const TSampleRow& item) {
  switch (item.Kind) {
    case TRowKind::Item:
    case TRowKind::Owner:
      if (!Type(s, row, sfName, item.Name) || !Type(s, row, sfStandard, item.Standard) ||
          !Type(s, row, sfQuantity, item.Quantity) || !Type(s, row, sfUnit, item.Unit) ||
          !Type(s, row, sfUnitPrice, item.Price) || !Type(s, row, sfNote, item.Note))
        return false;
      if (item.Kind == TRowKind::Owner) {
        s.SetRowType(row, rtLowerEmpty);
        s.GetRow(row)->Changed |= rcWriteBack;
      }
      return true;
    case TRowKind::Link: {
      // As a row dragged from the reference sheet: its values are taken, then the row links.
      const TPriceRow& p = kPrices[item.PriceRow];
      if (!Type(s, row, sfName, p.Name) || !Type(s, row, sfStandard, p.Standard) || !Type(s, row, sfUnit, p.Unit) ||
          !Type(s, row, sfUnitPrice, p.Price) || !Type(s, row, sfQuantity, item.Quantity) ||
          !Type(s, row, sfNote, item.Note))
        return false;
      s.SetRowType(row, rtLinkTan);
      s.SetRowLinkId(row, priceIds_.at(static_cast<std::size_t>(item.PriceRow)));
      s.GetRow(row)->Changed |= rcWriteBack;
      return true;
    }
    case TRowKind::Total:
      if (!Type(s, row, sfName, item.Name)) return false;
      s.ApplyRowType(row, 1, item.TotalType, item.Factor, false, item.Added);
      return s.GetRowType(row) == item.TotalType || Fail(std::string("row type not set: ") + item.Name);
  }
  return false;
}

// Enters a level on its page, then each owned level on the next page, whose totals reach the
// owning row as closing a level passes them up.
bool TSampleBuilder::FillLevel(int page, int ownerId, const std::vector<TSampleRow>& rows) {
  TDBSheet& s = *pages_.at(static_cast<std::size_t>(page - 1));
  // The columns' formats and rules are the layout's.
  if (!s.ShowLevel(ownerId)) return Fail("a level could not be shown");
  const int first = s.FixedRows();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (!EnterRow(s, first + static_cast<int>(i), rows[i])) return false;
  if (!s.WriteLevel(false)) return Fail("a level could not be written");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].Kind != TRowKind::Owner) continue;
    const int row = first + static_cast<int>(i);
    if (!FillLevel(page + 1, s.GetRowId(row), rows[i].Lower)) return false;
    TDBSheet& lower = *pages_.at(static_cast<std::size_t>(page));
    PassLevelTotals(lower, s, true);
    if (!lower.ShowLevel(-1)) return Fail("a level could not be closed");
  }
  s.RecalcAll();
  if (!s.WriteLevel(false)) return Fail("a level could not be written");
  return error_.empty();
}

bool TSampleBuilder::WriteTitleSheet() {
  TSpreadSheet title;
  title.SetGridDrawMode(2);
  title.SetColCount(kSheetCols);
  title.SetRowCount(kSheetRows);
  title.SetSheetReference(2);
  title.SetShowZeroValues(true);
  title.SetGridCtrl(&grid_);
  title.SetTabSheet(pages_[0].get());
  title.StoreColMmmWidth(3, 3200, false);
  title.StoreColMmmWidth(4, 9000, false);
  title.StoreRowMmmHeight(3, 1100, false);  // the 18 pt heading and its double rule
  struct TTitleCell {
    int Row, Col;
    const char* Text;
  };
  // The headings every estimate has; "=!F0": the amount column's total of the top level.
  const TTitleCell headings[] = {
      {3, 4, "御　見　積　書"}, {5, 3, "工事名称"}, {6, 3, "工事場所"}, {7, 3, "見積金額"},
      {7, 4, "=!F0"},           {8, 3, "見積日"},   {9, 3, "有効期限"},
  };
  // What the sample's estimator filled in.
  const TTitleCell sample[] = {
      {5, 4, "○○様邸　内装改修工事"}, {6, 4, "東京都世田谷区"},  {8, 4, "2026/12/16"},
      {9, 4, "見積提出後30日"},         {11, 4, "株式会社ベラ建設"}, {12, 4, "東京都千代田区丸の内1-1-1"},
  };
  TAttribRecord heading = InitAttribRecord();
  heading.FontSize = 18;
  heading.FontStyle = 1;     // bold
  heading.Justify = 0x22;    // centred
  heading.BottomLine = 138;  // double
  TAttribRecord sum = grid_.GetAttrib(moneyStyle_);
  sum.FontSize = 12;
  sum.FontStyle = 1;
  sum.BottomLine = 18;  // thin
  title.SetCellStyle(3, 4, true, grid_.AddAttrib(heading));
  title.SetCellStyle(7, 4, true, grid_.AddAttrib(sum));
  auto enter = [&](const TTitleCell& c) {
    return title.InputCellText(c.Row, c.Col, vela::SjisFromUtf8(c.Text), true) || Fail(std::string("title input refused: ") + c.Text);
  };
  for (const TTitleCell& c : headings)
    if (!enter(c)) return false;
  if (Estimate())
    for (const TTitleCell& c : sample)
      if (!enter(c)) return false;
  title.RecalcAll();
  std::string why;
  if (!title.SaveToFile(folder_ / kTitleSheetFile, &why)) return Fail(why);
  return true;
}

// The template's estimate is not named yet, as a document whose title nobody has given.
bool TSampleBuilder::WriteInfo() {
  info_.SetVelaSysVers(20000);
  info_.SetVelaSysProg(600);
  info_.SetMitTitle(vela::SjisFromUtf8(Estimate() ? "内装改修工事" : "(未定)"));
  info_.SetTanTitle(vela::SjisFromUtf8("単価表"));
  info_.SetDataFlag(viMitArea, Estimate() ? 1 : 0);
  info_.SetDataFlag(viTanArea, Estimate() ? 1 : 0);
  info_.SetDataFlag(viSynArea, 0);
  std::string why;
  if (!info_.SaveToFile(folder_ / kInfoFile, &why)) return Fail(why);
  return true;
}

}  // namespace

bool BuildSampleWorkFolder(const fs::path& workFolder, std::string* errorText) {
  TSampleBuilder builder(workFolder, TSampleContent::Estimate);
  return builder.Build(errorText);
}

bool BuildStandardTemplateFolder(const fs::path& workFolder, std::string* errorText) {
  TSampleBuilder builder(workFolder, TSampleContent::Settings);
  return builder.Build(errorText);
}

namespace {

// Builds a work folder beside target with build, packs it as kind into target and removes it.
bool PackBuiltFolder(const fs::path& target, TPackKind kind,
                     const std::function<bool(const fs::path&, std::string*)>& build, std::string* errorText) {
  const fs::path absolute = fs::absolute(target);
  std::string work = (absolute.parent_path() / ("." + absolute.filename().string() + ".VDR.XXXXXX")).string();
  if (!::mkdtemp(work.data())) {
    if (errorText) *errorText = "cannot make a work folder beside " + absolute.string() + ": " + std::strerror(errno);
    return false;
  }
  bool ok = build(work, errorText);
  if (ok) {
    TPackOptions options;
    options.Kind = kind;
    options.AskOnFileError = false;
    ok = PackWorkFolder(work, absolute, options, errorText) == TPackResult::Saved;
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  return ok;
}

// A document with no columns yet: File > New from it goes on to the database definition.
bool BuildBlankWorkFolder(const fs::path& work, std::string* errorText) {
  TVelaInfoCtrl info;
  const std::string undecided = vela::SjisFromUtf8("(未定)");
  info.SetMitTitle(undecided);
  info.SetTanTitle(undecided);
  return info.SaveToFile(work / kInfoFile, errorText) && CreateAttribTable(work, kAttribTableFile, errorText);
}

}  // namespace

bool MakeSampleDocument(const fs::path& target, std::string* errorText) {
  return PackBuiltFolder(target, TPackKind::Document, BuildSampleWorkFolder, errorText);
}

bool MakeSampleTemplates(const fs::path& folder, std::string* errorText) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  return PackBuiltFolder(folder / kStandardTemplateName, TPackKind::Template, BuildStandardTemplateFolder, errorText) &&
         PackBuiltFolder(folder / kBlankTemplateName, TPackKind::Template, BuildBlankWorkFolder, errorText);
}
