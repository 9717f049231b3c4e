// The command glyphs, drawn in code.
#include "dialogs/CommandIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <map>

namespace {

using TDraw = std::function<void(QPainter&)>;

// A one-pixel outline makes drawRect cover w+1 by h+1 pixels, so Page(p, 3, 1, 10, 13) fills x 3
// to 13 and y 1 to 14. The black pen and white brush stay set on return, and several glyphs go on
// drawing with them.
void Page(QPainter& p, int x, int y, int w, int h) {
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(x, y, w, h);
}

// The down arrow is the up arrow mirrored by y -> 16 - y: the tip (8, 2) becomes (8, 14) and the
// shoulder (14, 9) becomes (14, 7). Change both point lists together.
void Arrow(QPainter& p, bool up, QColor colour) {
  QPainterPath path;
  if (up) {
    path.moveTo(8, 2), path.lineTo(14, 9), path.lineTo(10, 9), path.lineTo(10, 14), path.lineTo(6, 14),
        path.lineTo(6, 9), path.lineTo(2, 9);
  } else {
    path.moveTo(8, 14), path.lineTo(14, 7), path.lineTo(10, 7), path.lineTo(10, 2), path.lineTo(6, 2),
        path.lineTo(6, 7), path.lineTo(2, 7);
  }
  // Adds the last edge back to the tip; without it the fill would still close but the outline
  // would have a gap there.
  path.closeSubpath();
  p.setPen(Qt::black);
  p.setBrush(colour);
  p.drawPath(path);
}

// A row glyph: three sheet lines with the middle one marked by a letter.
void RowMark(QPainter& p, const QString& letter, QColor colour) {
  p.setPen(Qt::gray);
  for (int y : {3, 8, 13}) p.drawLine(1, y, 14, y);
  // Painted after the lines, the band covers y 4 to 11 and hides the one at y = 8, leaving those
  // at 3 and 13 as its borders.
  p.fillRect(1, 4, 14, 8, colour);
  QFont f(QStringLiteral("Sans"));
  // Sized in pixels, not points, so the letter fits the band whatever the screen resolution.
  f.setPixelSize(9);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::black);
  // The text box shares the band's centre, y = 8, and takes the full 16 pixels of width because
  // some marks have two characters, such as "S%".
  p.drawText(QRect(0, 3, 16, 10), Qt::AlignCenter, letter);
}

const std::map<std::string, TDraw>& Pictures() {
  // Built on the first call and kept until the program ends, so references and iterators into it
  // stay valid.
  static const std::map<std::string, TDraw> pictures = {
      {"AcFileNew", [](QPainter& p) { Page(p, 3, 1, 10, 13); }},
      {"AcFileOpen",
       [](QPainter& p) {
         p.setPen(Qt::black);
         p.setBrush(QColor(240, 200, 80));
         p.drawRect(1, 4, 13, 9);
         p.drawRect(1, 2, 5, 2);
       }},
      {"AcFileSave",
       [](QPainter& p) {
         p.setPen(Qt::black);
         p.setBrush(QColor(60, 90, 160));
         p.drawRect(1, 1, 13, 13);
         p.fillRect(4, 2, 8, 5, Qt::white);
         p.fillRect(5, 10, 6, 4, QColor(200, 200, 200));
       }},
      {"AcPreview",
       [](QPainter& p) {
         Page(p, 2, 1, 9, 12);
         // Page left a white brush, which would blot out the page corner under the lens.
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(7, 7, 5, 5);
         p.drawLine(12, 12, 14, 14);
       }},
      {"AcPrint",
       [](QPainter& p) {
         Page(p, 4, 1, 8, 5);
         p.setBrush(QColor(180, 180, 180));
         p.drawRect(1, 6, 14, 6);
         // Drawn last so that the sheet coming out overlaps the printer body.
         Page(p, 4, 10, 8, 4);
       }},
      {"AcEditCut",
       [](QPainter& p) {
         p.setPen(QPen(Qt::black, 1));
         p.drawLine(5, 1, 10, 10);
         p.drawLine(10, 1, 5, 10);
         p.drawEllipse(2, 10, 4, 4);
         p.drawEllipse(9, 10, 4, 4);
       }},
      {"AcEditCopy",
       [](QPainter& p) {
         Page(p, 1, 1, 8, 10);
         Page(p, 6, 5, 8, 10);
       }},
      {"AcEditPaste",
       [](QPainter& p) {
         p.setPen(Qt::black);
         p.setBrush(QColor(190, 140, 70));
         p.drawRect(1, 2, 10, 12);
         Page(p, 6, 6, 8, 9);
       }},
      {"AcUndo",
       [](QPainter& p) {
         p.setPen(QPen(QColor(30, 60, 160), 2));
         // Qt counts arcs in sixteenths of a degree, negative being clockwise: from 12 o'clock
         // through 3 and 6 to 9, leaving the upper left quarter open for the stroke below.
         p.drawArc(3, 4, 10, 9, 90 * 16, -270 * 16);
         p.drawLine(3, 4, 7, 4);
       }},
      {"AcFind",
       [](QPainter& p) {
         p.setPen(QPen(Qt::black, 2));
         p.drawEllipse(2, 2, 8, 8);
         p.drawLine(9, 9, 14, 14);
       }},
      {"AcLevelUp", [](QPainter& p) { Arrow(p, true, QColor(80, 160, 80)); }},
      {"AcLevelDown", [](QPainter& p) { Arrow(p, false, QColor(80, 120, 200)); }},
      {"AcTreeView",
       [](QPainter& p) {
         p.setPen(Qt::black);
         p.drawLine(3, 3, 3, 13);
         p.drawLine(3, 8, 8, 8);
         p.drawLine(3, 13, 8, 13);
         // The boxes come after the lines to cover their ends.
         p.fillRect(1, 1, 5, 4, QColor(240, 200, 80));
         p.fillRect(8, 6, 6, 4, QColor(240, 200, 80));
         p.fillRect(8, 11, 6, 4, QColor(240, 200, 80));
       }},
      {"AcShowAllData",
       [](QPainter& p) {
         Page(p, 1, 1, 13, 6);
         Page(p, 1, 8, 13, 6);
         p.fillRect(2, 9, 12, 2, QColor(80, 120, 200));
       }},
      {"AcShowLayout",
       [](QPainter& p) {
         Page(p, 1, 1, 13, 13);
         p.fillRect(3, 3, 10, 3, QColor(200, 80, 80));
         p.drawLine(3, 9, 12, 9);
         p.drawLine(3, 11, 12, 11);
       }},
      {"AcShowLines",
       [](QPainter& p) {
         p.setPen(Qt::black);
         p.drawRect(1, 1, 13, 13);
         p.drawLine(1, 6, 14, 6);
         p.drawLine(1, 10, 14, 10);
         p.drawLine(7, 1, 7, 14);
       }},
      {"AcCalculate",
       [](QPainter& p) {
         p.setPen(Qt::black);
         p.setBrush(QColor(220, 220, 220));
         p.drawRect(2, 1, 11, 13);
         p.fillRect(4, 3, 7, 3, QColor(120, 200, 120));
         for (int y : {8, 11})
           for (int x : {4, 7, 10}) p.fillRect(x, y, 2, 2, Qt::black);
       }},
      {"AcNormalRow", [](QPainter& p) { RowMark(p, QStringLiteral("N"), QColor(255, 255, 255)); }},
      {"AcSubTotalRow", [](QPainter& p) { RowMark(p, QStringLiteral("S"), QColor(210, 235, 255)); }},
      {"AcSubPercentRow", [](QPainter& p) { RowMark(p, QStringLiteral("S%"), QColor(210, 235, 255)); }},
      {"AcTotalRow", [](QPainter& p) { RowMark(p, QStringLiteral("T"), QColor(215, 245, 215)); }},
      {"AcPercentRow", [](QPainter& p) { RowMark(p, QStringLiteral("T%"), QColor(215, 245, 215)); }},
      {"AcAllTotalRow", [](QPainter& p) { RowMark(p, QStringLiteral("G"), QColor(255, 230, 200)); }},
      {"AcAllPercentRow", [](QPainter& p) { RowMark(p, QStringLiteral("G%"), QColor(255, 230, 200)); }},
      {"AcAddDefaultRow", [](QPainter& p) { RowMark(p, QStringLiteral("-"), QColor(240, 240, 240)); }},
      {"AcAddBreakRow", [](QPainter& p) { RowMark(p, QStringLiteral("R"), QColor(255, 250, 200)); }},
      {"AcAddNoSumRow", [](QPainter& p) { RowMark(p, QStringLiteral("U"), QColor(255, 250, 200)); }},
      {"AcAddLFRow", [](QPainter& p) { RowMark(p, QStringLiteral("P"), QColor(255, 250, 200)); }},
  };
  return pictures;
}

}  // namespace

QImage CommandIconPicture(const std::string& name) {
  const auto it = Pictures().find(name);
  // An unknown name gives a null image; the match is exact, including case.
  if (it == Pictures().end()) return {};
  QImage image(16, 16, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so it must be cleared before drawing.
  image.fill(Qt::transparent);
  QPainter p(&image);
  // Every glyph gets a fresh painter, so pens and brushes cannot leak from one to the next and a
  // picture may rely on the default empty brush.
  it->second(p);
  return image;
}

QIcon CommandIcon(const std::string& name) {
  // The picture is drawn anew on each call, and the QPixmap made from it needs an existing
  // QGuiApplication.
  const QImage picture = CommandIconPicture(name);
  return picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture));
}
