// The import's format choice.
#include "dialogs/ZoImportSelectForm.h"

#include "data/AreaText.h"

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

TZoImportSelectForm::TZoImportSelectForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("データ入力選択（インポート）"));
  setModal(true);
  auto* group = new QGroupBox(QString::fromUtf8(" データ形式の選択 "), this);
  auto* inner = new QVBoxLayout(group);
  velaBtn_ = new QPushButton(QString::fromUtf8("　Ｖｅｌａ テキストデータ（CSV・TXT）"), group);
  otherBtn_ = new QPushButton(QString::fromUtf8("　その他のテキストデータ"), group);
  cancelBtn_ = new QPushButton(QString::fromUtf8("　キャンセル"), group);
  for (QPushButton* b : {velaBtn_, otherBtn_, cancelBtn_}) {
    b->setFlat(true);
    b->setAutoDefault(false);
    b->setStyleSheet("text-align: left; padding: 6px;");
    inner->addWidget(b);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  connect(velaBtn_, &QPushButton::clicked, this, &TZoImportSelectForm::VelaTextBtnClick);
  connect(otherBtn_, &QPushButton::clicked, this, &TZoImportSelectForm::OtherTextBtnClick);
  connect(cancelBtn_, &QPushButton::clicked, this, &TZoImportSelectForm::CancelTextBtnClick);
}

void TZoImportSelectForm::VelaTextBtnClick() {
  format_ = kImportFormatArea;
  accept();
}

void TZoImportSelectForm::OtherTextBtnClick() {
  format_ = kImportFormatOther;
  accept();
}

void TZoImportSelectForm::CancelTextBtnClick() {
  format_ = -1;
  reject();
}
