#pragma once
// Colour picker (named, extended and custom colours, and an entry that opens the colour
// dialog) and fill-pattern picker.
#include "controls/OwnerDrawComboBox.h"

#include <QStringList>
#include <optional>
#include <vector>

enum TColorSelectionItem { csSystem, csSystemJ, csCustom, csDefault, csExtended };
using TColorSelection = unsigned;  // bits 1 << TColorSelectionItem
constexpr TColorSelection ColorSet(std::initializer_list<TColorSelectionItem> items) {
  TColorSelection s = 0;
  for (auto i : items) s |= 1u << i;
  return s;
}

class TColorComboBoxEx : public TOwnerDrawComboBox {
 public:
  explicit TColorComboBoxEx(QWidget* parent = nullptr);

  TColorSelection Selection() const { return selection_; }
  void SetSelection(TColorSelection s);
  bool Has(TColorSelectionItem i) const { return selection_ & (1u << i); }
  bool ShowName() const { return showName_; }
  void SetShowName(bool on);
  int MaxCustomCount() const { return maxCustomCount_; }
  void SetMaxCustomCount(std::uint8_t n);
  int CustomCount() const { return customCount_; }
  TColor DefaultColor() const { return defaultColor_; }
  void SetDefaultColor(TColor c);
  // Lines "name=value" (Shift-JIS), value decimal or "$" hexadecimal.
  const std::vector<std::string>& ExtendedColors() const { return extendedColors_; }
  void SetExtendedColors(const std::vector<std::string>& lines);
  std::function<void(TColorComboBoxEx*)> OnLoadExtendedColors;

  void BuildItems();
  TColor GetColorValue() const;
  void SetColorValue(TColor c);
  void AddCustomColor(const std::string& name, TColor c);

  void DrawItem(QPainter* p, const QStyleOptionViewItem& option, int index) const override;

  // "$%.6X" of the colour value.
  static std::string ColorName(TColor c);
  // An extended colour's value; clNone when it is not a number.
  static TColor ParseColorValue(std::string_view text);

 protected:
  // Runs the colour dialog from c; the chosen colour, or nothing when cancelled.
  virtual std::optional<TColor> ExecuteColorDialog(TColor c);
  void Change() override;
  void DropDown() override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  TColorSelection selection_ = ColorSet({csSystemJ});
  bool showName_ = true;
  std::uint8_t maxCustomCount_ = 3;
  int customCount_ = 0;
  TColor defaultColor_ = clNone;
  bool chosenFromList_ = true;
  std::vector<std::string> extendedColors_;
};

class TColorStyleComboBoxEx : public TOwnerDrawComboBox {
 public:
  explicit TColorStyleComboBoxEx(QWidget* parent = nullptr);

  TColor GroundColor() const { return groundColor_; }
  void SetGroundColor(TColor c);
  TColor LineColor() const { return lineColor_; }
  void SetLineColor(TColor c);

  int GetPattern() const;
  void SetPattern(int pattern);
  void FillPatternItems();

  // Qt's brush for pattern 0 (solid) to 6; NoBrush beyond.
  static Qt::BrushStyle PatternBrush(int pattern);
  void DrawItem(QPainter* p, const QStyleOptionViewItem& option, int index) const override;

 private:
  TColor groundColor_ = clWhite;
  TColor lineColor_ = clGray;
};
