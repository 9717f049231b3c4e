#pragma once
// The clipboard that all sheets of the program share: the private format, the source of the
// last copy or cut, and the layout positions a paste checks. The platform clipboard is
// QClipboard; a format name becomes a MIME type of our own beside text/plain.
#include "foundation/OwningLists.h"
#include "foundation/Rects.h"
#include "foundation/SheetLink.h"
#include "platform/BinStream.h"

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QMimeData;

namespace vela {

// The plain-text format. Its bytes are Shift-JIS; on the platform clipboard they are UTF-8.
constexpr std::uint32_t cfText = 1;

// Registers a named format for the run and gives its id (0xC000 and above); the same name,
// ignoring the case of single-byte letters, gives the same id. 0 for an empty name.
std::uint32_t RegisterClipboardFormat(std::string_view name);
// MIME type of a registered format ("application/x-vela-private-object" for
// "Vela Private Object"), "text/plain" for cfText, "" for an unknown id.
std::string ClipboardFormatMimeType(std::uint32_t format);

// Platform clipboard text (UTF-8) as the system holds text: Shift-JIS, a lone LF of another
// program as CR LF; nullopt when code page 932 cannot hold it.
std::optional<std::string> ClipboardTextToSjis(std::string_view utf8);

// Whether the clipboard holds data of the format (for cfText: any text).
bool IsClipboardFormatAvailable(std::uint32_t format);
// The data of the format; nullopt when absent. Text comes through ClipboardTextToSjis,
// without terminator; text that code page 932 cannot hold is refused, never changed.
std::optional<std::string> GetClipboardData(std::uint32_t format);

// The clipboard opened for one content: the formats put in go to the clipboard together when
// it is closed (at the latest by the destructor). The first PutData replaces the old content;
// nothing put leaves it as it was.
class TClipboardOpen {
 public:
  TClipboardOpen();
  ~TClipboardOpen();
  TClipboardOpen(const TClipboardOpen&) = delete;
  TClipboardOpen& operator=(const TClipboardOpen&) = delete;

  // False for an unknown format, or text that is not valid code page 932 (text: the bytes
  // up to the first NUL).
  [[nodiscard]] bool PutData(std::uint32_t format, std::string_view bytes);
  void Close();

 private:
  std::unique_ptr<QMimeData> content_;
  bool closed_ = false;
};

}  // namespace vela

// What the clipboard controller reads of a sheet that was copied or cut from. The spreadsheet
// implements it; destroying it releases it from the controller.
class TClipboardSource : public TLinkTarget {
 public:
  virtual ~TClipboardSource() = default;
  virtual std::int32_t GetSheetKey() const = 0;
  virtual int GridDrawMode() const = 0;
  virtual std::int8_t DataBaseType() const = 0;
  virtual int RowsPerRecord() const = 0;
  virtual bool IsLayoutView() const = 0;
  // Repaint, so that the sheet draws or drops the mark of the copied range.
  virtual void InvalidateGrid() = 0;
};

enum TClipMode : std::uint8_t {
  cmNone = 0,
  cmCut = 1,
  cmCopy = 2,
};

struct TClipLayoutItem {
  std::int32_t GridCol = 0;
  std::int32_t DataCol = 0;
  std::int16_t BandRow = 0;
};

class TClipLayoutList : public TOwningList<TClipLayoutItem> {
 public:
  void AddItem(std::int32_t gridCol, std::int32_t dataCol, std::int16_t bandRow);
};

// The bytes of one format on their way into and out of the clipboard.
class TClipboardStream : public vela::TMemoryStream {
 public:
  // The whole content from position 0 under the format; an empty stream puts nothing.
  // False when nothing was put.
  [[nodiscard]] bool CopyToClipboard(vela::TClipboardOpen& clipboard, std::uint32_t format) const;
  // False, the stream unchanged, when the clipboard holds no data of the format or it is
  // empty; otherwise the stream holds the data at position 0.
  [[nodiscard]] bool LoadFromClipboard(std::uint32_t format);
};

class TClipboardCtrl {
 public:
  TClipboardCtrl();
  ~TClipboardCtrl();
  TClipboardCtrl(const TClipboardCtrl&) = delete;
  TClipboardCtrl& operator=(const TClipboardCtrl&) = delete;

  const std::string& ClipFormatName() const { return clipFormatName_; }
  // A name that is not empty is registered; the empty name leaves no private format.
  void SetClipFormatName(const std::string& name);
  std::uint32_t FormatId() const { return formatId_; }

  // mode cmCut or cmCopy; the range in grid coordinates; form: the document window of the
  // source. A null source only clears the old one.
  void SetSource(std::uint8_t mode, const TRect& range, TClipboardSource* source, QObject* sourceForm);
  void ClearSource(bool repaint);
  // Clears the source when the sheet is null or is the source. A destroyed source clears
  // itself (without repaint).
  void ReleaseSheet(TClipboardSource* sheet, bool repaint);
  // Ends the pending copy or cut of that control (any control when null); range and state
  // stay.
  void EndCutMode(TClipboardSource* control, bool repaint);
  // 2 the private format, 1 plain text, 0 nothing to paste.
  std::uint8_t AvailableFormat() const;

  TClipboardSource* SourceControl() const { return source_.Get(); }
  QObject* SourceForm() const { return sourceForm_.data(); }
  std::uint8_t Mode() const { return mode_; }
  std::int32_t SourceKey() const { return sourceKey_; }
  const TRect& SourceRange() const { return sourceRange_; }

  // The state of the source sheet, or of the clipboard copy a paste examines.
  std::uint8_t SourceGridMode() const { return gridMode_; }
  void SetSourceGridMode(std::uint8_t value) { gridMode_ = value; }
  std::int8_t SourceArea() const { return area_; }
  void SetSourceArea(std::int8_t value) { area_ = value; }
  std::uint8_t RowsPerRecord() const { return rowsPerRecord_; }
  void SetRowsPerRecord(std::uint8_t value) { rowsPerRecord_ = value; }
  bool LayoutView() const { return layoutView_; }
  void SetLayoutView(bool value) { layoutView_ = value; }

  TClipLayoutList& LayoutList() { return layoutList_; }
  const TClipLayoutList& LayoutList() const { return layoutList_; }

 private:
  void ResetState();

  std::uint32_t formatId_ = 0;
  std::string clipFormatName_;
  TLinkPtr<TClipboardSource> source_;
  QPointer<QObject> sourceForm_;
  std::uint8_t mode_ = cmNone;
  std::int32_t sourceKey_ = -1;
  TRect sourceRange_{-1, -1, -1, -1};
  TClipLayoutList layoutList_;
  std::uint8_t gridMode_ = 0;
  std::int8_t area_ = -1;
  std::uint8_t rowsPerRecord_ = 1;
  bool layoutView_ = false;
};
