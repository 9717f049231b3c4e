// The cell properties dialog: its rules, the change handlers and OK.
#include "dialogs/ZoCellAttribForm.h"

#include "controls/ColorPicker.h"
#include "controls/FlatButtonEx.h"
#include "controls/FontComboBox.h"
#include "controls/LinePicker.h"
#include "controls/QeNumEdit.h"
#include "controls/RoundComboBox.h"
#include "foundation/FileHelpers.h"
#include "foundation/GridCtrl.h"
#include "foundation/LengthUnits.h"
#include "foundation/NumberText.h"
#include "platform/Sjis.h"
#include "sheet/SSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <stdexcept>

// Holds the dialog's conversion and checking rules, records what the user touches, and turns that
// into one result for the range operation. The handlers installed by Connect mark changes in
// mask_, while the border buttons, the bulk buttons and clicks in the preview end in SetLine,
// which keeps lines_, the button state and the mask in step. On OK, ValidateInput runs before
// BuildResult, which has no way to report a bad format or indent. BuildResult works on a copy of
// the mask and trims it, so attributes left out of it stay as each cell has them.
bool FormatQuotesBalanced(std::string_view sjis) {
  int quotes = 0;
  for (std::size_t i = 0; i < sjis.size(); i += vela::SjisCharLen(sjis, i))
    if (sjis[i] == '"') ++quotes;
  // No quotes at all counts as balanced. A format with one quoted literal has two quotes and
  // passes; an unclosed literal leaves an odd count and fails.
  return quotes % 2 == 0;
}

// The upper limit is 99.99 mm. The lower one also catches the -1 that IndentMmm returns for text
// it cannot read.
bool IndentInRange(int mmm) { return mmm >= 0 && mmm <= 9999; }

int HorzChoiceOf(int justify) {
  // Only the low four bits are horizontal. For 0x25 they are 5, which gives choice 4; values
  // without a case, such as 4, fall back to 0.
  switch (justify & 0x0F) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 5: return 4;
    default: return 0;
  }
}

int HorzNibbleOf(int choice) {
  // Inverse of HorzChoiceOf: the index is the combo position, and only the last entry differs from
  // it. An index of -1, which a combo box has when nothing is selected, yields 0.
  static const int nibbles[5] = {0, 1, 2, 3, 5};
  return choice >= 0 && choice < 5 ? nibbles[choice] : 0;
}

int VertChoiceOf(int justify) {
  // Up to 15 the high nibble is empty, so the text sits at the top. 0x13 shifts down to 1 and is
  // centred; any larger high nibble counts as bottom.
  if (justify <= 15) return 0;
  return (justify >> 4) == 1 ? 1 : 2;
}

// The values are already shifted into the high nibble, so they can be combined with HorzNibbleOf
// by a plain OR: 0x20 and 3 make 0x23.
int VertNibbleOf(int choice) { return choice == 1 ? 0x10 : choice == 2 ? 0x20 : 0x00; }

std::uint8_t LinePositionBits(int position) {
  // The entries share no bit and together fill 0xFF, so each position can be marked on its own in
  // one byte. An invalid position gives 0, which marks nothing.
  static const std::uint8_t bits[6] = {0x20, 0x0A, 0x80, 0x10, 0x05, 0x40};
  return position >= 0 && position < 6 ? bits[position] : 0;
}

TPreviewHit PreviewHitAt(int x, int y, int w, int h, bool innerHorzEnabled, bool innerVertEnabled) {
  // The two axes are decided independently, so one click can hit two lines. In a 150 x 110 box,
  // (5, 5) gives top and left, while (75, 55) gives both inner lines if they are enabled. The
  // outer edges are tested first and win where zones overlap in a very small box.
  TPreviewHit hit;
  if (y < 12) {
    hit.Horz = lpTop;
  } else if (y > h - 12) {
    hit.Horz = lpBottom;
  } else if (innerHorzEnabled && std::abs(y - h / 2) < 6) {
    hit.Horz = lpInnerHorz;
  }
  if (x < 12) {
    hit.Vert = lpLeft;
  } else if (x > w - 12) {
    hit.Vert = lpRight;
  } else if (innerVertEnabled && std::abs(x - w / 2) < 6) {
    hit.Vert = lpInnerVert;
  }
  return hit;
}

// ---- change handlers ----

void TZoCellAttribForm::Connect() {
  connect(OKBtn, &QPushButton::clicked, this, &TZoCellAttribForm::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TZoCellAttribForm::reject);

  RoundComboBox->OnChange = [this](TOwnerDrawComboBox*) {
    mask_.RoundCode = 1;
    // With code 99 the method buttons have nothing to act on, since BuildResult then writes a
    // rounding code of 0 whichever is checked.
    SetRoundMethodEnabled(RoundComboBox->GetRoundCode() != 99);
  };
  // Qt emits clicked for the user's action but not for setChecked, so setting a button from code
  // does not mark the attribute as changed.
  for (QRadioButton* b : {RoundBtn, RoundUpBtn, RoundDownBtn})
    connect(b, &QRadioButton::clicked, this, [this] { mask_.RoundCode = 1; });

  // Loading fills the box too; the mask is cleared after it.
  connect(FormatComboBox, &QComboBox::editTextChanged, this, [this] { mask_.FormatIndex = 1; });
  // Needed beside the text signal, because picking the entry that is already shown leaves the text
  // as it was.
  connect(FormatComboBox, &QComboBox::activated, this, [this] { mask_.FormatIndex = 1; });
  connect(HorzComboBox, &QComboBox::activated, this, [this](int choice) {
    // Bit 1 stands for horizontal and bit 2 for vertical. A mask of 2 becomes 3 here, so an
    // earlier vertical change is kept.
    mask_.Justify = mask_.Justify == 2 || mask_.Justify == 3 ? 3 : 1;
    IndentEdit->setEnabled(IndentAllowed(choice));
  });
  connect(VertComboBox, &QComboBox::activated, this,
          [this] { mask_.Justify = mask_.Justify == 1 || mask_.Justify == 3 ? 3 : 2; });
  IndentEdit->OnChange = [this](TQeNumEdit*) { mask_.Indent = 1; };

  // The box and the bit have opposite senses: BuildResult sets biNoFormatCheck when the box is
  // unchecked. The mask only records that the bit was touched.
  connect(CalcCheckBox, &QCheckBox::clicked, this, [this] { mask_.BitInfo |= biNoFormatCheck; });
  connect(HideCheckBox, &QCheckBox::clicked, this, [this](bool on) {
    mask_.BitInfo |= biHidden;
    if (on) ZeroHideCheckBox->setChecked(true);
    ZeroHideCheckBox->setEnabled(!on);
  });
  connect(ZeroHideCheckBox, &QCheckBox::clicked, this, [this] { mask_.BitInfo |= biZeroHidden; });
  connect(InCellCheckBox, &QCheckBox::clicked, this, [this](bool on) {
    mask_.BitInfo |= biShrink;
    if (!on) SpinCheckBox->setChecked(false);
    SpinCheckBox->setEnabled(on);
  });
  connect(SpinCheckBox, &QCheckBox::clicked, this, [this] { mask_.BitInfo |= biWordBreak; });
  connect(LockCheckBox, &QCheckBox::clicked, this, [this] { mask_.BitInfo |= biProtected; });

  // The flat boxes report no change for keys on a closed list; a dialog counts those too.
  const auto fontChanged = [this] {
    mask_.FontIndex = 1;
    // Must be read before SetFontName, which may alter the size in effect. The size is marked as
    // changed only if it really moved with the font.
    const int before = FontSizeComboBox->GetFontSize();
    const int i = FontComboBox->ItemIndex();
    FontSizeComboBox->SetFontName(i >= 0 ? FontComboBox->ItemText(i) : FontComboBox->FontName());
    if (FontSizeComboBox->GetFontSize() != before) mask_.FontSize = 1;
    UpdateFontSample();
  };
  const auto sizeChanged = [this] {
    mask_.FontSize = 1;
    UpdateFontSample();
  };
  // One choice may arrive through both routes. A second run does no harm to the mask, because the
  // handlers only set marks and never clear them.
  FontComboBox->OnChange = [fontChanged](TOwnerDrawComboBox*) { fontChanged(); };
  connect(FontComboBox, &QComboBox::activated, this, fontChanged);
  FontSizeComboBox->OnChange = [sizeChanged](TOwnerDrawComboBox*) { sizeChanged(); };
  connect(FontSizeComboBox, &QComboBox::activated, this, sizeChanged);
  FontColorComboBox->OnChange = [this](TOwnerDrawComboBox*) {
    mask_.TextColor = 1;
    UpdateFontSample();
  };
  for (QCheckBox* b : {BoldCheckBox, ItalicCheckBox, UnderCheckBox, StrikeOutCheckBox})
    connect(b, &QCheckBox::clicked, this, [this] {
      mask_.FontStyle = 1;
      UpdateFontSample();
    });

  connect(LinesNoBtn, &QPushButton::clicked, this, &TZoCellAttribForm::LinesNoBtnClick);
  connect(LinesOutBtn, &QPushButton::clicked, this, &TZoCellAttribForm::LinesOutBtnClick);
  connect(LinesInBtn, &QPushButton::clicked, this, &TZoCellAttribForm::LinesInBtnClick);
  connect(LinesAllBtn, &QPushButton::clicked, this, &TZoCellAttribForm::LinesAllBtnClick);
  // The index is captured by value and doubles as the TLinePosition, so lineButtons_ must be
  // filled in that order before Connect runs.
  for (int i = 0; i < 6; ++i)
    lineButtons_[static_cast<std::size_t>(i)]->OnClick = [this, i](TFlatButtonEx*) { LinesButtonClick(i); };
  // Affects only the line that later clicks will draw. Positions already set keep their colour,
  // and the mask is not touched.
  LineColorComboBox->OnChange = [this](TOwnerDrawComboBox*) {
    StyleLineBox->SetLineColor(LineColorComboBox->GetColorValue());
  };

  BackColorComboBox->OnChange = [this](TOwnerDrawComboBox*) {
    mask_.BackColor = 1;
    BackStyleComboBox->SetGroundColor(BackColorComboBox->GetColorValue());
  };
  BackStyleComboBox->OnChange = [this](TOwnerDrawComboBox*) { mask_.BackStyle = 1; };
  BackStyleColorComboBox->OnChange = [this](TOwnerDrawComboBox*) {
    mask_.StyleColor = 1;
    BackStyleComboBox->SetLineColor(BackStyleColorComboBox->GetColorValue());
  };

  // These bit values must match the ones BuildResult assembles, where this mask is ANDed with the
  // state of the boxes.
  connect(PrSumHideCheckBox, &QCheckBox::clicked, this, [this] { mask_.Options |= 0x02; });
  connect(PrRoundHideCheckBox, &QCheckBox::clicked, this, [this] { mask_.Options |= 0x04; });
  connect(InpImeCheckBox, &QCheckBox::clicked, this, [this] { mask_.Options |= 0x01; });
}

void TZoCellAttribForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TZoCellAttribForm::UpdateFontSample() {
  QFont font(vela::SjisToQString(FontComboBox->FontName()));
  // Qt does not accept a point size of zero or less, so a missing size is shown as 1.
  font.setPointSize(std::max(1, FontSizeComboBox->GetFontSize()));
  font.setBold(BoldCheckBox->isChecked());
  font.setItalic(ItalicCheckBox->isChecked());
  font.setUnderline(UnderCheckBox->isChecked());
  font.setStrikeOut(StrikeOutCheckBox->isChecked());
  FontSamplePanel->setFont(font);
  QPalette pal = FontSamplePanel->palette();
  pal.setColor(QPalette::WindowText, ToQColor(FontColorComboBox->GetColorValue()));
  FontSamplePanel->setPalette(pal);
}

// ---- borders ----

void TZoCellAttribForm::SetLine(int position, int code, TColor color) {
  if (position < 0 || position > 5) return;
  TFlatButtonEx* button = lineButtons_[static_cast<std::size_t>(position)];
  // The bulk buttons loop over positions without checking them and rely on this test to skip the
  // disabled ones.
  if (!button->isEnabled()) return;
  button->SetDown(code != 0);
  // The bit is set for code 0 too. That is how removing a line is recorded: a marked position
  // whose button is up.
  mask_.Lines |= LinePositionBits(position);
  // An empty position gets colour 0 whatever was passed, so that all empty positions compare
  // equal.
  lines_[static_cast<std::size_t>(position)] = {static_cast<std::uint8_t>(code), code == 0 ? 0 : color};
  LinesPaintBox->update();
}

TBorderLine TZoCellAttribForm::ChosenLine() const {
  return {static_cast<std::uint8_t>(StyleLineBox->GetLineCode()), LineColorComboBox->GetColorValue()};
}

void TZoCellAttribForm::LinesButtonClick(int position) {
  if (position < 0 || position > 5 || !lineButtons_[static_cast<std::size_t>(position)]->isEnabled()) return;
  const TBorderLine chosen = ChosenLine();
  // Code and colour must both match. Clicking a red line while black is chosen recolours it; the
  // next click with the same choice removes it.
  if (lines_[static_cast<std::size_t>(position)] == chosen) {
    SetLine(position, 0, 0);
  } else {
    SetLine(position, chosen.Code, chosen.Color);
  }
}

void TZoCellAttribForm::ToggleLine(int position) { LinesButtonClick(position); }

void TZoCellAttribForm::LinesNoBtnClick() {
  for (int i = 0; i < 6; ++i) SetLine(i, 0, 0);
}

void TZoCellAttribForm::LinesOutBtnClick() {
  // Sets the lines instead of toggling them, so pressing the button twice leaves the outline in
  // place.
  const TBorderLine c = ChosenLine();
  for (int i : {lpTop, lpBottom, lpLeft, lpRight}) SetLine(i, c.Code, c.Color);
}

void TZoCellAttribForm::LinesInBtnClick() {
  const TBorderLine c = ChosenLine();
  for (int i : {lpInnerHorz, lpInnerVert}) SetLine(i, c.Code, c.Color);
}

void TZoCellAttribForm::LinesAllBtnClick() {
  const TBorderLine c = ChosenLine();
  for (int i = 0; i < 6; ++i) SetLine(i, c.Code, c.Color);
}

void TZoCellAttribForm::LinesPaintBoxMouseDown(int x, int y) {
  const TPreviewHit hit = PreviewHitAt(x, y, LinesPaintBox->width(), LinesPaintBox->height(),
                                       LinesHorzMid->isEnabled(), LinesVertMid->isEnabled());
  // Each hit is toggled by its own state. If the top already holds the chosen line and the left is
  // empty, a corner click removes the top and draws the left.
  if (hit.Horz >= 0) ToggleLine(hit.Horz);
  if (hit.Vert >= 0) ToggleLine(hit.Vert);
}

// ---- validation and OK ----

std::string TZoCellAttribForm::FormatText() const {
  return vela::QStringToSjisChecked(FormatComboBox->currentText()).value_or(std::string());
}

int TZoCellAttribForm::IndentMmm() const {
  try {
    return UnitToMmm(inch_, IndentEdit->GetTextExtended());
  } catch (const std::invalid_argument&) {
    // Lies outside the accepted range, so unreadable text fails the same test in ValidateInput as
    // a negative number.
    return -1;
  }
}

int TZoCellAttribForm::FontStyleBits() const {
  // One bit per style, so bold with underline gives 1 + 4 = 5.
  return (BoldCheckBox->isChecked() ? 1 : 0) | (ItalicCheckBox->isChecked() ? 2 : 0) |
         (UnderCheckBox->isChecked() ? 4 : 0) | (StrikeOutCheckBox->isChecked() ? 8 : 0);
}

void TZoCellAttribForm::ShowPageWith(QWidget* page, QWidget* focus) {
  // The page has to come to the front first, because a control on a hidden page cannot show the
  // focus.
  cxCellAttrControl->setCurrentWidget(page);
  focus->setFocus();
}

bool TZoCellAttribForm::ValidateInput() {
  // Converted here instead of through FormatText, which returns an empty string both for an empty
  // box and for text CP932 cannot hold. Only the second is an error.
  const auto format = vela::QStringToSjisChecked(FormatComboBox->currentText());
  if (!format || !FormatQuotesBalanced(*format)) {
    ShowMessageDialog(vela::SjisFromUtf8("表示形式の設定が正しくありません。"), vela::mtWarning, vela::mbOK);
    ShowPageWith(DisplayPage, FormatComboBox);
    return false;
  }
  if (!IndentInRange(IndentMmm())) {
    if (IndentEdit->isEnabled()) {
      ShowMessageDialog(vela::SjisFromUtf8("インデントの値が正しくありません。"), vela::mtWarning, vela::mbOK);
      ShowPageWith(DisplayPage, IndentEdit);
      return false;
    }
    // The user cannot correct a disabled box, so a bad value is replaced and OK goes on.
    // BuildResult drops the indent from the mask in that case.
    IndentEdit->SetText("0");
  }
  return true;
}

bool TZoCellAttribForm::BuildResult(TCellAttribResult& r) {
  if (!sheet_ || !sheet_->GridCtrl()) return false;
  TGridCtrl& pool = *sheet_->GridCtrl();
  r = {};
  r.Rect = sheet_->GetSelection();
  r.Mask = mask_;
  r.Attrib = InitAttribRecord();
  InitRangeLines(r.Lines);
  // Refers to the copy in the result. Trimming it below leaves mask_ as the handlers set it.
  TAttribMask& m = r.Mask;
  TAttribRecord& a = r.Attrib;
  if (m.FormatIndex) {
    const std::string text = FlattenLineBreaks(FormatText());
    if (text.empty()) {
      // An emptied format box means no change, not a cleared format: the cells keep theirs.
      m.FormatIndex = 0;
    } else {
      a.FormatIndex = static_cast<std::uint16_t>(pool.FormatIndexOf(text, true));
    }
  }
  // A half that was not changed contributes 0, and the mask tells which half counts. With both
  // marked, right-aligned and vertically centred gives 3 | 0x10 = 0x13.
  a.Justify = static_cast<std::uint8_t>(((m.Justify & 1) ? HorzNibbleOf(HorzComboBox->currentIndex()) : 0) |
                                        ((m.Justify & 2) ? VertNibbleOf(VertComboBox->currentIndex()) : 0));
  if (!IndentEdit->isEnabled()) {
    // Drops an indent typed before the text was centred.
    m.Indent = 0;
  } else if (m.Indent) {
    a.Indent = static_cast<std::uint16_t>(std::max(0, IndentMmm()));
  }
  // The byte is built from all the boxes, then the final AND keeps only the bits the user touched.
  a.BitInfo = static_cast<std::uint8_t>((HideCheckBox->isChecked() ? biHidden : 0) |
                                        (ZeroHideCheckBox->isChecked() ? biZeroHidden : 0) |
                                        (InCellCheckBox->isChecked() ? biShrink : 0) |
                                        (SpinCheckBox->isChecked() ? biWordBreak : 0) |
                                        (LockCheckBox->isChecked() ? biProtected : 0) |
                                        (CalcCheckBox->isChecked() ? 0 : biNoFormatCheck)) &
              m.BitInfo;
  if (m.FontIndex) a.FontIndex = static_cast<std::uint16_t>(pool.FontIndexOf(FontComboBox->FontName(), true));
  // Size, colours and style are filled in whether changed or not, and the mask decides what
  // applies. Only the format and font need a pool lookup, which is made just for a change.
  a.FontSize = static_cast<std::uint8_t>(FontSizeComboBox->GetFontSize());
  a.TextColor = FontColorComboBox->GetColorValue();
  a.FontStyle = static_cast<std::uint8_t>(FontStyleBits());
  if (linesShown_) {
    auto take = [&](int position, std::uint8_t& code, std::int32_t& color) {
      // A skipped position keeps its value from InitRangeLines. One that is marked but not pressed
      // still has its bit in the mask, which sets a removed line apart from an untouched one.
      if (!(m.Lines & LinePositionBits(position)) || !LineButton(position)->Down()) return;
      code = Line(position).Code;
      color = static_cast<std::int32_t>(Line(position).Color);
    };
    take(lpLeft, r.Lines.left, r.Lines.leftColor);
    take(lpTop, r.Lines.top, r.Lines.topColor);
    take(lpRight, r.Lines.right, r.Lines.rightColor);
    take(lpBottom, r.Lines.bottom, r.Lines.bottomColor);
    take(lpInnerHorz, r.Lines.innerHorz, r.Lines.innerHorzColor);
    take(lpInnerVert, r.Lines.innerVert, r.Lines.innerVertColor);
  }
  a.BackColor = BackColorComboBox->GetColorValue();
  a.BackStyle = static_cast<std::uint8_t>(BackStyleComboBox->GetPattern());
  a.StyleColor = BackStyleColorComboBox->GetColorValue();
  if (drawMode_ == 1 && m.RoundCode) {
    const int position = RoundComboBox->GetRoundCode();
    const int method = RoundBtn->isChecked() ? 1 : RoundUpBtn->isChecked() ? 2 : RoundDownBtn->isChecked() ? 3 : 0;
    // Both a position and a method are needed; if either is absent the code is 0, while the mask
    // still says that rounding was changed.
    r.RoundCode = static_cast<std::int8_t>(position != 99 && method != 0 ? MakeRoundCode(position, method) : 0);
  }
  if (drawMode_ == 3)
    r.Options = static_cast<std::uint8_t>(((PrSumHideCheckBox->isChecked() ? 0x02 : 0) |
                                           (PrRoundHideCheckBox->isChecked() ? 0x04 : 0) |
                                           (InpImeCheckBox->isChecked() ? 0x01 : 0)) &
                                          m.Options);
  return true;
}

void TZoCellAttribForm::OKBtnClick() {
  // Tested before validation, so no warning appears when there is nothing to apply to.
  if (!sheet_ || !sheet_->GridCtrl()) {
    reject();
    return;
  }
  if (!ValidateInput()) return;
  TCellAttribResult r;
  // The result can be ignored, since its only causes of failure were ruled out at the top.
  BuildResult(r);
  if (ops_.ChangeRangeStyle) ops_.ChangeRangeStyle(*sheet_, r.Rect, r.Mask, r.Attrib, r.Lines, r.RoundCode, r.Options);
  // The base class must be named: this class's own accept calls OKBtnClick and would recurse
  // without end.
  QDialog::accept();
}
