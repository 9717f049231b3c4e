#pragma once
// The painter of one screen paint or one printed block of a sheet: it walks the areas of the
// view (frozen and scrolled, data and fixed), draws each covering cell once, lets texts run into
// empty neighbours and draws the border lines. Internal to the sheet's painting files.
#include "sheet/SSheet.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QStaticText>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Colours of the painting (0x00BBGGRR).
enum : TColor {
  kPaintWhite = 0xFFFFFF,
  kPaintSilver = 0xC0C0C0,
  kLayoutGridColor = 0xE0E0E0,
  kHeaderLineColor = 0x606060,
  kFrozenEdgeColor = 0xBBBB00,
  kSelectedGuideColor = 0x70C0FF,
  kFixedCellColor = 0xF8F4F4,
  kPointingSelectedColor = 0xFFE8EF,
  kSelectedColor = 0xEFE8E8,
  kNoSumColor = 0xCFFFFF,
  kClipRangeColor = 0xF0F4E4,
  kHiddenCellColor = 0xD8FFD8,
  kBreakLineColor = 0x8080FF,
  kPageBreakLineColor = 0x80FF80,
};

// Line codes that are never drawn: 255 yields to the other side (inner edges of covering
// cells), 254 a line given up for spilled text.
enum : std::uint8_t { lcNoDraw = 240, lcSpilled = 254, lcInner = 255 };

// Shift-JIS to a string to draw; texts of single-byte characters skip the code-page table.
QString PaintText(std::string_view sjis);

// The part of a Shift-JIS text that can show in `room` pixels of a font whose narrowest
// character is `minAdvance` wide, from the front (keepEnd false) or the back; cut only between
// characters, so a double-byte character is never split.
std::string VisibleTextPart(std::string_view sjis, int room, int minAdvance, bool keepEnd);

// A style as painting uses it, looked up once per paint.
struct TPaintStyle {
  TAttribRecord Attrib;
  QFont Font;
  QFontMetrics Metrics{QFont()};
  int MinAdvance = 1;  // narrowest character, for cutting long texts
  std::string FormatText;
  int FontId = 0;  // the font's number in the text cache
  int Width(const QString& text) const;
};

// A text laid out once in one font, kept across paints: repaints draw the same texts again.
struct TCachedText {
  QStaticText Layout;
  int Width = 0;
};
const TCachedText& CachedText(const TPaintStyle& style, const QString& text);

// What a cell shows: the text, its font and where it goes.
struct TCellText {
  QString Text;
  const TPaintStyle* Style = nullptr;
  QColor Color;
  int Kind = 0;
  int HAlign = 0;  // 0 left, 1 centre, 2 right, 3 repeated from the left
  int VAlign = 2;  // 0 top, 1 middle, 2 bottom
  bool Wrap = false;
  int Width = 0;   // pixel width of one copy of the text
  int Repeat = 1;
  int X = 0;       // left end of the text
  int Bottom = 0;  // bottom of the text line
  bool CanSpill = false;  // a text wider than its cell that may run into neighbours
};

// One visible column or grid row of an area.
struct TTrack {
  int Index = 0;
  int Start = 0;
  int Size = 0;
};

// A rectangle of cells of one kind (fixed or data on each axis).
struct TPaintArea {
  std::vector<TTrack> Cols;
  std::vector<TTrack> Rows;
  QRect Rect;
  TColor RightEdge = kPaintSilver;   // separator colour of a cell ending at the area's right
  TColor BottomEdge = kPaintSilver;  // and bottom edge
  int BandRight = 0;   // pixel ends of the area's bands, before clipping
  int BandBottom = 0;
  bool Data = true;
  bool Abs = false;  // a far-edge side strip: hidden sizes count by magnitude
};

// A cell drawn in a row pass: its cover, pixels and what spilling needs of it.
struct TRowCell {
  TGridRect Cover;
  QRect Pixels;
  bool Target = false;  // an empty cell that takes a neighbour's text
  bool Single = false;  // covers one grid row
  bool Painted = true;  // false: a cover painted in a row above, in the way of spilled text
  TCellText Text;
  bool HasText = false;
};

class TSheetPainter {
 public:
  TSheetPainter(TSpreadSheet& sheet, QPainter& canvas, bool printing);
  void PaintScreen(const QRect& clip);
  void PrintBlock(int firstCol, int firstRecord, const TPixelRect& area, const TPixelRect& clip);

  // Text geometry and drawing (SSheetPaintText.cpp).
  const TPaintStyle& Style(int index);
  const TPaintStyle& FixedStyle(int points, bool bold, bool italic);
  // False when the cell shows nothing.
  bool PrepareCellText(const TCellBox& box, const QRect& cell, TCellText& out);
  // Draws over the cell's background (transparent, so a hatch shows), clipped to clip.
  void DrawCellText(const TCellText& text, const QRect& cell, const QRect& clip);
  void DrawGuideText(const TCellBox& box, const QRect& cell);
  // A one-line black text in the cell, clipped to it: horizontal 0 left after the margin,
  // 1 centre, 2 right before the margin; bottom the bottom of the text line.
  void DrawFixedText(const TPaintStyle& st, const QString& text, const QRect& cell, int hAlign, int bottom);
  void UseFont(const TPaintStyle& st, const QColor& color);
  void DrawSideText(const TCellBox& box, const QRect& cell);
  void DrawTitleText(const TCellBox& box, const QRect& cell);
  void DrawRowImages(const TCellBox& box, const QRect& cell);
  void SpillRow(const TPaintArea& area, std::vector<TRowCell>& cells, int gridRow);
  // The cells of the row beyond `from` up to the first one that is no empty target.
  void ScanBeyond(const TRowCell& from, bool forward, int gridRow, std::vector<TRowCell>& out);

  // Lines (SSheetPaintLines.cpp).
  void DrawAreaLines(const TPaintArea& area);
  // The two passes of a printed block: backgrounds with the horizontal lines row by row, then
  // contents with the vertical lines column by column.
  void PrintPasses(const TPaintArea& block);
  bool Printing() const { return printing_; }
  int LineUnitX() const { return lineUnitX_; }
  int LineUnitY() const { return lineUnitY_; }
  bool SpilledEdge(int gridRow, int colRightOfEdge) const;

 private:
  struct TBand {
    int First = 0, Last = -1;  // cells of the band
    int Start = 0, End = 0;    // pixels
    TColor Edge = kPaintSilver;
    bool Fixed = false;
    bool Abs = false;
  };
  void MakeBands(const TGridAxisInfo& ax, bool rows, TColor header, std::vector<TBand>& out) const;
  void PaintArea(const TBand& cols, const TBand& rows, bool data);
  std::vector<TTrack> Tracks(const TBand& band, bool rows, int clipFrom, int clipTo) const;
  void PaintCell(const TPaintArea& area, const TCellBox& box, TRowCell& cell);
  // Calls fn once for each cover met in rows r0..r1-1 and columns c0..c1-1 of the block.
  void ForCovers(const TPaintArea& block, std::size_t r0, std::size_t r1, std::size_t c0, std::size_t c1,
                 const std::function<void(const TCellBox&, const QRect&, std::size_t)>& fn);
  void PrintCellBackgrounds(const TPaintArea& block, std::size_t ri);
  void PrintCellContents(const TPaintArea& block, std::size_t ci);
  void PaintFixedCell(const TPaintArea& area, const TCellBox& box, const QRect& px, int flags);
  void FillBackground(const QRect& px, const TCellColors& c);
  void DrawSeparators(const TPaintArea& area, const TGridRect& cover, const QRect& px);
  int CellFlags(const TCellBox& box, bool fixed) const;
  QRect CoverPixels(const TPaintArea& area, const TCellBox& box, const TTrack& col, const TTrack& row) const;
  TColor BandBottomColor(const TGridRect& cover, TColor normal) const;
  bool SpillTarget(const TCellBox& box) const;
  int GridColor() const;

  TSpreadSheet& sheet_;
  QPainter& p_;
  bool printing_;
  TGridViewInfo info_;
  QRect clip_;
  QRect areaClip_;  // the clip of the area being painted
  const TPaintStyle* font_ = nullptr;  // what the canvas is set to
  QRgb pen_ = 0;
  TGridRect selection_;
  int marginX_ = 0;
  int marginY_ = 0;
  int lineUnitX_ = 1;  // width of a one-unit vertical line
  int lineUnitY_ = 1;
  bool linesShown_ = true;
  std::unordered_map<int, std::unique_ptr<TPaintStyle>> styles_;
  std::unordered_map<int, std::unique_ptr<TPaintStyle>> fixedStyles_;
  // Vertical edges (grid row, column left of the edge) whose border gives way to spilled text.
  std::vector<std::pair<int, int>> spilledEdges_;

  friend class TLineGrid;
};
