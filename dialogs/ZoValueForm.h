#pragma once
// The small dialog that asks for one number within limits (row heights, column widths, rate
// factors). The caller sets the caption, the label Title and, when needed, the edit's digits
// and unit mark.
#include <QDialog>
#include <string>

class QLabel;
class QPushButton;
class TQeNumEdit;

// Whether a value may be confirmed: not 0 unless zero is allowed, and within minimum and
// maximum (inclusive) once a range is set.
bool ValueFormValueValid(long double value, bool allowZero, bool rangeSet, long double minimum, long double maximum);

class TZoValueForm : public QDialog {
 public:
  explicit TZoValueForm(QWidget* parent = nullptr);

  // The edit's number; 0 while it is empty or holds no number.
  long double Value() const;
  void SetValue(long double value);
  // Also sets the range flag.
  void SetRange(bool allowZero, long double minimum, long double maximum);
  bool AllowZero() const { return allowZero_; }
  bool RangeSet() const { return rangeSet_; }
  long double Minimum() const { return minimum_; }
  long double Maximum() const { return maximum_; }

  // What the edit holds checked against the limits: an empty text when it may be confirmed,
  // else the warning (Shift-JIS) that refuses it.
  std::string CheckValue() const;
  bool ValueIsValid() const { return CheckValue().empty(); }

  // OK and Enter: close with OK only for a valid value; otherwise the warning and the dialog
  // stays open with the value in the edit.
  void accept() override;

  QLabel* Title;
  TQeNumEdit* ValueEdit;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

 private:
  bool allowZero_ = false;
  bool rangeSet_ = false;
  long double minimum_ = 0;
  long double maximum_ = 0;
};
