#pragma once
// The sheet's in-place editor: the grid's editor in the font of the edit cell, with an aid at
// its right edge chosen per cell each time it is placed (GetInplaceKind): a drop-down choice
// list or an ellipsis button that asks the application for a value.
#include "grid/InplaceEdit.h"

#include <cstdint>

class TInplaceListBox;
class TSpreadSheet;

// Editor kinds: the aid and whether the text may be typed. Other values act as ikNone.
enum TInplaceKind : std::uint8_t {
  ikNone = 0,
  ikList = 1,           // drop-down list, editable
  ikListOnly = 2,       // drop-down list, only its choices
  ikEllipsis = 3,       // ellipsis button, editable
  ikEllipsisOnly = 4,   // ellipsis button, read-only
};

class TSheetInplaceEdit : public TInplaceEdit {
  Q_OBJECT

 public:
  explicit TSheetInplaceEdit(TSpreadSheet* ASheet);

  TSpreadSheet* Sheet() const;
  int Kind() const { return fKind; }
  // Stores the kind; a list kind makes the list on first use and fills it for the edit cell.
  void SetKind(int AKind);
  // Ends the sheet's cut mark, takes the cell's font, the grid editor's contents and the kind.
  void UpdateContents() override;
  // The text stops short of the button.
  void BoundsChanged() override;

  // Shows the list below the editor (above it when the screen ends first), or hides it.
  void DropDown();
  void HideList();
  bool ListVisible() const;
  TInplaceListBox* ChoiceList() const { return fList; }
  // The sheet's OnGridBtnClick for the edit cell.
  void ListClick();
  // The sheet's OnEllipsisClick: a value it supplies is stored as if typed and Enter pressed.
  void EllipsisClick();
  bool EllipsisPressed() const { return fEllipsisPressed; }

  // The width of the button: the arrow of a horizontal scroll bar.
  static int ButtonWidth();
  QRect ButtonRect() const;  // empty without a button

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  bool HasList() const { return fKind == ikList || fKind == ikListOnly; }
  bool HasEllipsis() const { return fKind == ikEllipsis || fKind == ikEllipsisOnly; }
  bool HasButton() const { return HasList() || HasEllipsis(); }
  bool TextReadOnly() const { return fKind == ikListOnly || fKind == ikEllipsisOnly; }
  void ApplyCellFont(int row, int col);
  void PaintButton(QPainter& APainter);
  void SendToList(QKeyEvent* event);

  TInplaceListBox* fList = nullptr;  // made on the first list cell; a child window of the editor
  std::uint8_t fKind = ikNone;
  bool fEllipsisPressed = false;
  bool fButtonDown = false;
};
