#pragma once
// The font-name box (screen faces with a TrueType mark) and the font-size box (the point
// sizes of one face, re-listed when the face changes).
#include "controls/FlatComboBox.h"

#include <QPixmap>
#include <utility>
#include <vector>

struct TFontRecord {
  std::string Name;  // Shift-JIS, at most 32 bytes
  bool TrueType = false;
};

class TFontComboBoxRx : public TCustomComboBox97 {
 public:
  explicit TFontComboBoxRx(QWidget* parent = nullptr);

  const std::string& FontName() const { return fontName_; }
  void SetFontName(const std::string& name);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool on);

  virtual void RebuildList();
  // Appends (or, while Sorted, inserts in order) one face with its glyph.
  void AddFace(const TFontRecord& face);

  static const QPixmap& TrueTypeGlyph();  // 12 x 12: two overlapping letters T
  static const QPixmap& OtherGlyph();     // 12 x 12 blank

  void DrawItem(QPainter* p, const QStyleOptionViewItem& option, int index) const override;

 protected:
  // The screen's faces in enumeration order.
  virtual std::vector<TFontRecord> EnumerateFaces() const;
  void Click() override;
  void changeEvent(QEvent* e) override;

 private:
  std::string fontName_;
  bool sorted_ = true;
};

class TFontComboBoxEx : public TFontComboBoxRx {
 public:
  explicit TFontComboBoxEx(QWidget* parent = nullptr) : TFontComboBoxRx(parent) { SetItemHeight(13); }
};

class TFontSizeComboBoxRx : public TCustomComboBox97 {
 public:
  explicit TFontSizeComboBoxRx(QWidget* parent = nullptr);

  const std::string& FontName() const { return fontName_; }
  const std::string& RequestedFontName() const { return requestedFontName_; }
  int PixelsPerInchY() const { return pixelsPerInchY_; }

  void ListSizes();
  int GetFontSize() const;
  void SetFontSize(int size);
  void SetFontName(const std::string& name);
  void SetNameAndSize(const std::string& name, int size);
  // Inserts a size in ascending order; an equal size already listed is kept once.
  void AddSize(int size);

  // What one face offers: TrueType (the standard sizes) or a list of
  // (cell height, internal leading) pairs in pixels at the screen's resolution.
  struct FaceSizes {
    bool trueType = false;
    std::vector<std::pair<int, int>> cells;
  };
  // Point size of a bitmap face's cell: (cell height - internal leading) * 72 / ppi, halves to even.
  static int CellPointSize(int cellHeight, int internalLeading, int pixelsPerInch);

 protected:
  virtual FaceSizes EnumerateSizes(const std::string& face) const;
  void focusInEvent(QFocusEvent* e) override;

 private:
  std::string fontName_;
  std::string requestedFontName_;
  int pixelsPerInchY_ = 96;
};

class TFontSizeComboBoxEx : public TFontSizeComboBoxRx {
 public:
  explicit TFontSizeComboBoxEx(QWidget* parent = nullptr) : TFontSizeComboBoxRx(parent) { SetItemHeight(13); }
};

// "ＭＳ Ｐゴシック" in Shift-JIS: the face both boxes start with.
const std::string& DefaultFontFace();
