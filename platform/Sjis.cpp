// Shift-JIS conversions and their meeting points with Qt.
#include "platform/Sjis.h"

#include <QList>
#include <QString>

#include <cerrno>
#include <iconv.h>
#include <mutex>

namespace vela {

// Converts between Shift-JIS, UTF-8 and Qt strings, and counts, cuts and folds Shift-JIS text
// without breaking double-byte characters. The counting, cutting and folding functions walk from
// the start with SjisCharLen, because a byte alone does not show whether it leads, trails or
// stands by itself. Conversions run through Convert over two shared iconv descriptors: the checked
// forms refuse what does not fit, the others put in a replacement.
bool IsSjisTrailAt(std::string_view s, std::size_t pos) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t n = SjisCharLen(s, i);
    if (pos < i + n) return pos != i;
    i += n;
  }
  return false;
}

std::size_t SjisCharCount(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); i += SjisCharLen(s, i)) ++count;
  return count;
}

std::string SjisTruncate(std::string_view s, std::size_t maxBytes) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t n = SjisCharLen(s, i);
    // With "A" followed by one double-byte character and maxBytes 2, the second step would reach
    // 3, so only "A" is kept.
    if (i + n > maxBytes) break;
    i += n;
  }
  return std::string(s.substr(0, i));
}

void DropControlChars(std::string& sjis) {
  std::erase_if(sjis, [](char c) { return IsControlChar(static_cast<unsigned char>(c)); });
}

void DropControlChars(QString& text, int* cursor) {
  // Runs from the end, so a removal shifts only characters already looked at. With "a", tab, "b"
  // and the cursor at 2, the tab at 1 goes and the cursor becomes 1; a cursor standing right
  // before the tab does not move.
  for (qsizetype i = text.size(); i-- > 0;) {
    if (!IsControlChar(text.at(i).unicode())) continue;
    text.remove(i, 1);
    if (cursor && *cursor > i) --*cursor;
  }
}

namespace {

// iconv descriptors are not thread-safe; one per direction, guarded.
struct Converter {
  iconv_t cd;
  std::mutex lock;
  Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
  ~Converter() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

Converter& ToSjis() {
  static Converter c("CP932", "UTF-8");
  return c;
}
Converter& FromSjis() {
  static Converter c("UTF-8", "CP932");
  return c;
}

// strict: fail on any unconvertible or invalid input; otherwise replace the bad byte.
std::optional<std::string> Convert(Converter& c, std::string_view in, bool strict,
                                   std::string_view replacement) {
  if (c.cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::lock_guard guard(c.lock);
  // Puts the shared descriptor back into its initial state, since an earlier call may have stopped
  // in the middle of its input.
  iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  out.reserve(in.size() * 2 + 4);
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char buf[1024];
  while (srcLeft > 0) {
    char* dst = buf;
    std::size_t dstLeft = sizeof buf;
    std::size_t r = iconv(c.cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, static_cast<std::size_t>(dst - buf));
    if (r == static_cast<std::size_t>(-1)) {
      // The output buffer is full, which is no error: iconv has already moved the source on, so
      // the loop goes on with an empty buffer.
      if (errno == E2BIG) continue;
      if (strict) return std::nullopt;
      out.append(replacement);
      // Exactly one byte is skipped for each replacement, which also guarantees that the loop
      // ends.
      ++src;
      --srcLeft;
      iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    } else if (r > 0 && strict) {
      return std::nullopt;  // irreversible (substituted) conversions are refused too
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> Utf8ToSjisChecked(std::string_view utf8) {
  return Convert(ToSjis(), utf8, true, {});
}

std::optional<std::string> SjisToUtf8Checked(std::string_view sjis) {
  return Convert(FromSjis(), sjis, true, {});
}

std::optional<std::string> QStringToSjisChecked(const QString& s) {
  QByteArray u = s.toUtf8();
  return Utf8ToSjisChecked(std::string_view(u.constData(), static_cast<std::size_t>(u.size())));
}

std::string SjisToUtf8(std::string_view sjis) {
  // Plain ASCII is the same in both encodings and returns without taking the converter's lock.
  bool ascii = true;
  for (unsigned char c : sjis) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) return std::string(sjis);
  // A non-strict conversion fails only when iconv could not open the descriptor; the result is
  // then empty.
  return Convert(FromSjis(), sjis, false, "\xEF\xBF\xBD").value_or(std::string());
}

QString SjisToQString(std::string_view sjis) {
  std::string u = SjisToUtf8(sjis);
  return QString::fromUtf8(u.data(), static_cast<qsizetype>(u.size()));
}

std::string NearestSjis(const QString& text) {
  std::string out;
  // Works on whole code points, so a surrogate pair is judged as one character.
  for (const uint code : text.toUcs4()) {
    const char32_t c = code;
    const QString one = QString::fromUcs4(&c, 1);
    if (auto held = QStringToSjisChecked(one)) {
      out += *held;
      continue;
    }
    QString base;
    // Compatibility decomposition splits accents off and also opens up ligatures: U+FB01 becomes
    // "fi". The marks are dropped and the remaining letters tried again.
    for (const QChar part : one.normalized(QString::NormalizationForm_KD))
      if (part.category() != QChar::Mark_NonSpacing && part.category() != QChar::Mark_SpacingCombining &&
          part.category() != QChar::Mark_Enclosing)
        base += part;
    // A lone combining mark leaves nothing behind; the empty check makes it '?' instead of letting
    // it vanish.
    const auto near = base.isEmpty() ? std::nullopt : QStringToSjisChecked(base);
    out += near ? *near : std::string("?");
  }
  return out;
}

std::string SjisFromUtf8(std::string_view utf8) {
  return Convert(ToSjis(), utf8, false, "?").value_or(std::string());
}

std::string Utf8OrSjisToUtf8(std::string_view text) {
  const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  // Invalid bytes decode to U+FFFD and so do not survive the round trip. Bytes valid in both
  // encodings count as UTF-8.
  if (QString::fromUtf8(bytes).toUtf8() == bytes) return std::string(text);
  return SjisToUtf8(text);
}

char FullWidthToAscii(unsigned char lead, unsigned char trail) {
  // The digits are contiguous: trail 0x53 is 4 past 0x4F and gives '4'.
  if (lead == 0x82 && trail >= 0x4F && trail <= 0x58) return static_cast<char>('0' + (trail - 0x4F));
  if (lead == 0x81) {
    switch (trail) {
      case 0x7C: return '-';
      case 0x44: return '.';
      case 0x43: return ',';
      default: break;
    }
  }
  return 0;
}

namespace {
// Applies the function to single-byte characters only. Trail bytes can look like letters: 0x83
// 0x41 is one katakana character, and lowering its 0x41 would make it another.
template <typename F>
std::string MapSingleBytes(std::string_view s, F f) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size();) {
    std::size_t n = SjisCharLen(out, i);
    if (n == 1) out[i] = f(out[i]);
    i += n;
  }
  return out;
}
}  // namespace

std::string SjisUpper(std::string_view s) {
  return MapSingleBytes(s, [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
}

std::string SjisLower(std::string_view s) {
  return MapSingleBytes(s, [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
}

bool SjisSameText(std::string_view a, std::string_view b) {
  // Folding keeps the length, so texts of different sizes cannot match and are not folded at all.
  return a.size() == b.size() && SjisUpper(a) == SjisUpper(b);
}

}  // namespace vela
