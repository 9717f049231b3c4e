#pragma once
// The layout designer: creates, opens, edits, saves, deletes and prints the layout files
// (".VQM" document sheets, ".VQT" reference sheets) of a document's work folder on a layout
// sheet. The document window creates it, hands it the folder, the highest layout id and the
// area definitions, shows it modally and reads ResultFlags() afterwards.
#include "foundation/UndoRedoCtrl.h"
#include "foundation/WorkFolderNames.h"
#include "sheet/ReportSheet.h"

#include <QDialog>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QPagedPaintDevice;
class QToolBar;
class TCellFormatBars;
class TZoCellAttribForm;
class TZoPasteForm;
class TSheetCtrl;
class TPrinterObject;
class TVelaInfoCtrl;
class TZoPageSetupForm;
class TZoPreviewForm;
class TZoPrintEasySetForm;
class TZoInputOrderForm;
class TZoLayoutSumForm;
namespace vela {
struct TPageMetrics;
}

// Result flags, combined over the designer's life.
enum : std::uint8_t {
  lrSavedUnchanged = 1,
  lrSavedChanged = 2,
  lrDetailChanged = 4,  // the detail band of an older layout changed, or a layout file was deleted
};

// What the layout file dialog answered.
struct TLayoutFileChoice {
  bool Accepted = false;
  std::string Name;  // Shift-JIS, without extension
  int Kind = 0;      // 0 ".VQM", 1 ".VQT"
  bool Deleted = false;
};

class TZoLayoutForm : public QDialog {
 public:
  explicit TZoLayoutForm(QWidget* parent = nullptr);
  ~TZoLayoutForm() override;

  // The work folder and the catalogue's highest id; sets both id counters and the undo file.
  void SetLayoutFolder(const std::filesystem::path& folder, std::int32_t highestId);
  // The column definitions of the document (kind 0) and the reference area (kind 1); not owned.
  void SetAreaDefinitions(TSheetCtrl* mit, TSheetCtrl* tan);
  // The document's catalogue; refreshed from the folder after every save and delete. Not owned.
  void SetVelaInfo(TVelaInfoCtrl* info) { info_ = info; }

  // mode 0 open, 1 new: true when a layout is now open.
  [[nodiscard]] bool OpenLayoutFile(int mode);
  // mode 0 save, 1 save as, 2 ask before closing: true when the caller may go on.
  [[nodiscard]] bool SaveLayoutFile(int mode);
  // The checks before every save; on a failure the offending cell becomes current.
  bool CheckLayoutItems();
  void CloseLayout();
  // The printer object of page setup and preview (not owned); unset: one of the designer's own.
  void SetPrinter(TPrinterObject* printer) { printer_ = printer; }
  TPrinterObject& Printer();
  // Margins, and paper and orientation when the paper-save box is checked; true on OK.
  bool EditPageSetup();
  // The preview; its print button runs the print command.
  void PreviewCommand();
  // The print command: the printer choice with the layout's paper (or the stored one), then
  // the printing window runs the job.
  void PrintCommand();
  // The page loop of one job titled "Vela Layout" while the printing flag stays set; false
  // with the user's message (UTF-8), when there is one. showPage gets every page's counter.
  bool PrintLayoutJob(TPrinterObject& printer, std::string* errorText = nullptr,
                      const std::function<void(int)>& showPage = {});
  // Draws the layout's pages onto a device; the number of pages.
  int PrintLayoutPages(QPagedPaintDevice& device, const vela::TPageMetrics& metrics);
  // The sample print written as a PDF file; false with the reason.
  [[nodiscard]] bool PrintToPdf(const std::filesystem::path& file, std::string* errorText = nullptr);

  // 0 header, 1 detail, 2 footer: the count dialog, then ApplyBandCount.
  void EditBandCount(int band);
  bool ApplyBandCount(int band, int count);
  // Merges the selection inside one band, cut at the band's last row; false when refused.
  bool MergeSelection();
  // Undo of the editor that has the focus, else of the layout sheet's last step.
  void UndoCommand();
  // The cell edit box when it has the focus and is writable, else the sheet's open in-place
  // editor, else the layout sheet when it has the focus; null otherwise.
  QWidget* FocusedEditor() const;
  void CutCommand();
  void CopyCommand();
  void PasteCommand();
  void PasteSpecialCommand();
  // 7 all, 8 values, 9 formats on the selection.
  void ClearCommand(int mode);
  // The cell properties dialog on the selection; true when it was confirmed.
  bool CellAttribCommand();
  // The Edit, Settings and pop-up menus set as they are when they open.
  void MenuEditClick();
  void MenuSetClick();
  void PopupLayoutPopup();
  // Both menus' states at once, after every command and change of selection or undo step.
  void RefreshCommands();
  // Paste and paste special by what the clipboard holds.
  void UpdatePasteCommands();
  // The format and edit toolbars from the current cell.
  void UpdateCellToolbars();
  // Shows or hides a toolbar, refreshing it first when it is shown.
  void ToggleToolbar(QToolBar* bar);
  TCellFormatBars& CellBars() { return *bars_; }
  // Insert (true) or delete rows or columns by selection kind.
  void EditRowsColumns(bool insert);
  // 1 height, 2 default height, 3 hide rows, 4 show rows, 5 width, 6 default width,
  // 7 hide columns, 8 show columns.
  void EditRowColSize(int mode);
  // Whether rows top..bottom may be hidden: each band keeps a shown row.
  bool CanHideRows(int top, int bottom);
  // Row heights or column widths in 0.01 mm on the selection; false when nothing changed.
  bool ApplyRowHeight(int mmm);
  bool ApplyColWidth(int mmm);

  // What the list of a detail cell offers: every item of the layout's area that no other
  // detail cell shows, in definition order.
  std::vector<std::string> DetailItemList(int row, int col) const;
  // The sheet-total dialog (detail mode: upper columns too); true when the layout changed.
  bool EditSheetTotals(bool detailMode);
  // The detail items not input-protected, ordered ones first in their order, then scan order.
  std::vector<std::string> CollectInputItems();

  std::uint8_t ResultFlags() const { return resultFlags_; }
  int State() const { return state_; }
  int Kind() const { return kind_; }
  const std::string& FileName() const { return fileName_; }
  std::int32_t NextLayoutId() const { return nextId_; }
  TReportSheet& ReportSheet() { return *sheet_; }
  std::filesystem::path UndoFileName() const { return folder_ / kLayoutUndoFile; }


  QAction* AcFileNew;
  QAction* AcFileOpen;
  QAction* VMFileClose;
  QAction* AcFileSave;
  QAction* VMFileSaveAs;
  QAction* VMPageSetup;
  QAction* AcPreview;
  QAction* AcPrint;
  QAction* VMFileExit;
  QAction* AcUndo;
  QAction* AcRedo;
  QAction* AcEditCut;
  QAction* AcEditCopy;
  QAction* AcEditPaste;
  QAction* VMSelPaste;
  QAction* VMRCInsert;
  QAction* VMRCDelete;
  QAction* VMClear;  // the submenu
  QAction* VMClearAll;
  QAction* VMClearAttrib;
  QAction* VMClearValue;
  QAction* VMCellAttrib;
  QAction* VMRowInfo;  // 行高の設定 submenu
  QAction* VMColInfo;  // 列幅の設定 submenu
  QAction* VTMain;
  QAction* VTCell;
  QAction* VTEdit;
  QAction* VMMergeON;
  QAction* VMMergeOFF;
  QAction* VMHeaderCount;
  QAction* VMDetailCount;
  QAction* VMFooterCount;
  QAction* VMSheetTotal;
  QAction* VMSetInpOrder;
  QAction* VMClearInpOrder;
  QAction* VMShowFormulas;
  QToolBar* MainBar;
  QToolBar* EditBar;  // "ﾃﾞｰﾀ編集"
  QMenu* EditMenu;
  QMenu* SetMenu;
  QMenu* PopupLayout;
  QMenu* PopupSizeMenu;  // "行高・列幅(W)"
  // The palette target (0 text, 1 background, 2 lines) and each target's colour index.
  std::int32_t PaletteTarget = 0;
  std::int32_t PaletteColours[3] = {0, 1, 0};

  void reject() override;

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void BuildMenus();
  void BuildBars();
  void BuildPopup();
  void WireSheet();
  // Whether the selection widened by its merged cells stays inside the sheet.
  bool SelectionInsideSheet() const;
  void EnableLayoutCommands();
  void SetCaption();
  TSheetCtrl* AreaOfKind(int kind) const { return kind == 1 ? tan_ : mit_; }
  std::string Extension() const { return kind_ == 1 ? kTanLayoutExtension : kMitLayoutExtension; }
  void RefreshCatalogue();
  [[nodiscard]] bool WriteLayout(bool saveAs);
  TLayoutFileChoice RunFileDialog(int mode, int kind);
  bool CanPrintLayout();
  void SheetTotalCommand();
  void InputOrderCommand();
  void ClearInputOrderCommand();

  // The layout's change marks as they were when the pending range or structure step, and the
  // pending one-cell step, began: an undo gives them back, so that an undone edit leaves the
  // layout file as it was.
  struct TChangeMarks {
    bool Modified = false, ColWidths = false, DetailBand = false, DetailDropped = false;
  };
  void UndoStepChanged();
  TChangeMarks Marks() const;
  std::optional<TChangeMarks> rangeMarks_, cellMarks_;
  bool undoing_ = false;
  bool refreshPending_ = false;

  TReportSheet* sheet_;
  QMainWindow* frame_;  // holds the toolbars and palettes around the sheet
  TCellFormatBars* bars_;
  TUndoRedoCtrl ReportUndoCtrl;  // the designer's own undo step, in LAYUNDO.UND
  QLabel* status_;
  std::filesystem::path folder_;
  std::int32_t nextId_ = -1;
  std::int32_t firstNewId_ = -1;
  std::string fileName_;  // on disk, as the catalogue names it
  std::string shownName_;
  int kind_ = 0;
  int state_ = -1;
  std::uint8_t resultFlags_ = 0;
  TVelaInfoCtrl* info_ = nullptr;
  TSheetCtrl* mit_ = nullptr;
  TSheetCtrl* tan_ = nullptr;
  TPrinterObject* printer_ = nullptr;
  std::unique_ptr<TPrinterObject> ownPrinter_;
};
