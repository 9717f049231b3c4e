// The shared clipboard: its private format, source and paste checks.
#include "foundation/ClipboardCtrl.h"

#include "platform/Sjis.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <cstdio>
#include <map>

namespace vela {

namespace {

// Moves data between the sheets and the clipboard, and remembers which sheet the last copy or cut
// came from. Format names become ids and MIME types in one process-wide registry; reading and
// writing both look the type up there, so a name must be registered before its id works. A writer
// gathers its formats in one content object that is handed over in a single step on closing.
// Readers ask the platform clipboard or, without a GUI application, the content held in the
// process. The controller keeps a link to the source sheet beside a copy of its state taken when
// the source is set.
constexpr std::uint32_t kFirstNamedFormat = 0xC000;

struct TFormatRegistry {
  std::map<std::string, std::uint32_t> ids;  // by folded name
  std::map<std::uint32_t, std::string> mimeTypes;
};

TFormatRegistry& Registry() {
  static TFormatRegistry registry;
  return registry;
}

// The name as a MIME subtype: single-byte letters folded (names compare ignoring case),
// blanks as '-', any byte outside the subtype characters as "_xx".
std::string MimeTypeForName(std::string_view folded) {
  std::string mime = "application/x-";
  for (unsigned char c : folded) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '+') {
      mime += static_cast<char>(c);
    } else if (c == ' ') {
      mime += '-';
    } else {
      // One underscore, two hex digits and the NUL fill the four bytes exactly. As c is unsigned,
      // byte 0x83 gives "_83" and not a sign-extended value.
      char hex[4];
      std::snprintf(hex, sizeof hex, "_%02x", c);
      mime += hex;
    }
  }
  return mime;
}

// Without a QGuiApplication there is no platform clipboard; the content then lives in the
// process.
std::unique_ptr<QMimeData>& ProcessContent() {
  static std::unique_ptr<QMimeData> content;
  return content;
}

QClipboard* PlatformClipboard() {
  // The cast gives null both when no application exists and when it is a plain QCoreApplication,
  // so clipboard() is never asked for without a GUI.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

const QMimeData* CurrentContent() {
  if (QClipboard* clipboard = PlatformClipboard()) return clipboard->mimeData(QClipboard::Clipboard);
  return ProcessContent().get();
}

}  // namespace

std::optional<std::string> ClipboardTextToSjis(std::string_view utf8) {
  std::string text;
  text.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // A CR is added only where the input has none before the LF: "a\nb" gains one, "a\r\nb" passes
    // unchanged.
    if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r')) text += '\r';
    text += utf8[i];
  }
  return Utf8ToSjisChecked(text);
}

std::uint32_t RegisterClipboardFormat(std::string_view name) {
  if (name.empty()) return 0;
  TFormatRegistry& reg = Registry();
  std::string folded = SjisLower(name);
  auto it = reg.ids.find(folded);
  if (it != reg.ids.end()) return it->second;
  // Ids follow the number of names so far: the first is 0xC000, the second 0xC001. They stay
  // unique only as long as no entry is ever removed from the map.
  auto id = static_cast<std::uint32_t>(kFirstNamedFormat + reg.ids.size());
  reg.ids.emplace(folded, id);
  reg.mimeTypes.emplace(id, MimeTypeForName(folded));
  return id;
}

std::string ClipboardFormatMimeType(std::uint32_t format) {
  if (format == cfText) return "text/plain";
  const TFormatRegistry& reg = Registry();
  auto it = reg.mimeTypes.find(format);
  return it == reg.mimeTypes.end() ? std::string() : it->second;
}

bool IsClipboardFormatAvailable(std::uint32_t format) {
  const QMimeData* content = CurrentContent();
  if (!content) return false;
  if (format == cfText) return content->hasText();
  std::string mime = ClipboardFormatMimeType(format);
  return !mime.empty() && content->hasFormat(QString::fromStdString(mime));
}

std::optional<std::string> GetClipboardData(std::uint32_t format) {
  const QMimeData* content = CurrentContent();
  if (!content) return std::nullopt;
  if (format == cfText) {
    if (!content->hasText()) return std::nullopt;
    return ClipboardTextToSjis(content->text().toStdString());
  }
  std::string mime = ClipboardFormatMimeType(format);
  if (mime.empty()) return std::nullopt;
  QString type = QString::fromStdString(mime);
  // data() returns an empty array for a missing type too, so presence is checked first. A format
  // that is there without bytes gives an empty string, not nullopt.
  if (!content->hasFormat(type)) return std::nullopt;
  QByteArray bytes = content->data(type);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

TClipboardOpen::TClipboardOpen() = default;

TClipboardOpen::~TClipboardOpen() { Close(); }

bool TClipboardOpen::PutData(std::uint32_t format, std::string_view bytes) {
  if (closed_) return false;
  if (format == cfText) {
    // Without a NUL, find gives npos and substr takes the whole text.
    std::string_view text = bytes.substr(0, bytes.find('\0'));
    std::optional<std::string> utf8 = SjisToUtf8Checked(text);
    if (!utf8) return false;
    // Created only once the text has converted, so a refused first put leaves content_ null and
    // Close keeps the old clipboard.
    if (!content_) content_ = std::make_unique<QMimeData>();
    content_->setText(QString::fromStdString(*utf8));
    return true;
  }
  std::string mime = ClipboardFormatMimeType(format);
  if (mime.empty()) return false;
  if (!content_) content_ = std::make_unique<QMimeData>();
  content_->setData(QString::fromStdString(mime),
                    QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return true;
}

void TClipboardOpen::Close() {
  if (closed_) return;
  // Set before the test for content, so closing with nothing put also ends the object: later puts
  // fail and the destructor's Close does nothing.
  closed_ = true;
  if (!content_) return;
  if (QClipboard* clipboard = PlatformClipboard()) {
    // The clipboard takes ownership, hence release(). It replaces its whole content, which is why
    // all formats must sit in this one object.
    clipboard->setMimeData(content_.release(), QClipboard::Clipboard);
  } else {
    ProcessContent() = std::move(content_);
  }
}

}  // namespace vela

void TClipLayoutList::AddItem(std::int32_t gridCol, std::int32_t dataCol, std::int16_t bandRow) {
  Add(std::make_unique<TClipLayoutItem>(TClipLayoutItem{gridCol, dataCol, bandRow}));
}

bool TClipboardStream::CopyToClipboard(vela::TClipboardOpen& clipboard, std::uint32_t format) const {
  if (Size() == 0) return false;
  return clipboard.PutData(format, Data());
}

bool TClipboardStream::LoadFromClipboard(std::uint32_t format) {
  std::optional<std::string> data = vela::GetClipboardData(format);
  // Tested before Clear, so a failed load does not cost the stream its old bytes.
  if (!data || data->empty()) return false;
  Clear();
  WriteBytes(data->data(), data->size());
  Seek(0);
  return true;
}

// The callback holds a bare this pointer; it stays right because the controller cannot be copied.
TClipboardCtrl::TClipboardCtrl() {
  // The source goes with its sheet; what it left behind must not outlive it.
  source_.OnTargetGone = [this] { ClearSource(false); };
}

TClipboardCtrl::~TClipboardCtrl() = default;

void TClipboardCtrl::SetClipFormatName(const std::string& name) {
  formatId_ = 0;
  clipFormatName_ = name;
  if (!name.empty()) formatId_ = vela::RegisterClipboardFormat(name);
}

// Leaves out source_, which ClearSource drops itself, and the private format's name and id, which
// outlast a single copy.
void TClipboardCtrl::ResetState() {
  sourceForm_ = nullptr;
  mode_ = cmNone;
  sourceKey_ = -1;
  sourceRange_ = TRect{-1, -1, -1, -1};
  gridMode_ = 0;
  area_ = -1;
  rowsPerRecord_ = 1;
  layoutView_ = false;
  layoutList_.Clear();
}

void TClipboardCtrl::ClearSource(bool repaint) {
  ResetState();
  // The link is dropped before the repaint, so a grid that asks the controller while it draws no
  // longer finds itself as the source.
  TClipboardSource* old = source_.Get();
  source_ = nullptr;
  if (old && repaint) old->InvalidateGrid();
}

void TClipboardCtrl::SetSource(std::uint8_t mode, const TRect& range, TClipboardSource* source,
                               QObject* sourceForm) {
  // This also empties the layout list, so layout items for a new copy have to be added after
  // SetSource, not before.
  ClearSource(true);
  if (!source) return;
  source_ = source;
  sourceForm_ = sourceForm;
  mode_ = mode;
  sourceRange_ = range;
  sourceKey_ = source->GetSheetKey();
  gridMode_ = static_cast<std::uint8_t>(source->GridDrawMode());
  area_ = source->DataBaseType();
  // Clamped before narrowing: 300 rows are kept as 255, where a bare cast would give 44.
  rowsPerRecord_ = static_cast<std::uint8_t>(std::clamp(source->RowsPerRecord(), 0, 255));
  layoutView_ = source->IsLayoutView();
  // Repainted last, when range and mode already hold their new values.
  source->InvalidateGrid();
}

void TClipboardCtrl::ReleaseSheet(TClipboardSource* sheet, bool repaint) {
  if (!sheet || sheet == source_.Get()) ClearSource(repaint);
}

void TClipboardCtrl::EndCutMode(TClipboardSource* control, bool repaint) {
  if (mode_ == cmNone) return;
  if (control && control != source_.Get()) return;
  mode_ = cmNone;
  if (repaint && source_) source_->InvalidateGrid();
}

std::uint8_t TClipboardCtrl::AvailableFormat() const {
  // The private format is asked for first, so it wins when the clipboard holds both. Id 0 means
  // that none is registered.
  if (formatId_ != 0 && vela::IsClipboardFormatAvailable(formatId_)) return 2;
  return vela::IsClipboardFormatAvailable(vela::cfText) ? 1 : 0;
}
