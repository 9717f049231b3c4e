// The format toolbar and zoom box tied to the sheet of the active document window.
#include "app/FormatToolBar.h"

#include "app/CalcMain.h"
#include "app/MDIChild.h"
#include "app/MainCommands.h"
#include "controls/ZoomScaleBox.h"
#include "sheet/SSheet.h"

#include <QApplication>

// Hands the base format bars callbacks that look up the active document window at each call, so no
// sheet or window pointer is kept between calls. Formatting goes to FormatTargetSheet, which wants
// a data cell, while editing takes whichever sheet the commands report as active. The zoom box
// works on that active sheet too. Without a commands object or an active window the callbacks give
// null or do nothing.
TFormatToolBar::TFormatToolBar(TMainForm* form)
    : TCellFormatBars(form, form->ColorTarget, form->ColorIndex), form_(form) {
  TargetSheet = [this] { return FormatTargetSheet(); };
  EditingSheet = [this]() -> TSpreadSheet* {
    TMainCommands* commands = form_->Commands();
    return commands ? commands->ActiveSheet() : nullptr;
  };
  EditKey = [this](int key) {
    TMainCommands* commands = form_->Commands();
    if (TMDIChild* child = commands ? commands->ActiveChild() : nullptr) child->RouteEditKey(key, true, true);
  };
  ZoomScaleBox = new TZoomScaleBoxEx(form_);
  ZoomScaleBox->setObjectName(QStringLiteral("ZoomScaleBox"));
  ZoomScaleBox->setToolTip(QString::fromUtf8("ズーム"));
  ZoomScaleBox->SetScale(100);
  ZoomScaleBox->OnChange = [this](TOwnerDrawComboBox*) { ZoomScaleBoxChange(); };
  // Entering the zoom box closes the sheet's editor, as the font boxes do.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // The new focus widget is null when the focus leaves the application, hence the first test.
    if (now && now == ZoomScaleBox) HasFocusedEnter();
  });
}

TSpreadSheet* TFormatToolBar::FormatTargetSheet() const {
  TMainCommands* commands = form_->Commands();
  TMDIChild* child = commands ? commands->ActiveChild() : nullptr;
  if (!child || !child->CurrentCellIsData()) return nullptr;
  return child->ActiveAreaSheet(child->CurrentArea(), true);
}

void TFormatToolBar::ZoomScaleBoxChange() {
  TMainCommands* commands = form_->Commands();
  TSpreadSheet* sheet = commands ? commands->ActiveSheet() : nullptr;
  if (!sheet) return;
  sheet->setFocus();
  ZoomScaleBox->ResetMouseInControl();
  // The editor closes before the scale changes, so the new zoom does not meet a cell still being
  // edited.
  sheet->CloseEditor(true);
  // The cast makes this a floating division: 75 becomes 0.75 and 150 becomes 1.5.
  sheet->SetZoomScale(static_cast<long double>(ZoomScaleBox->GetScale()) / 100);
}
