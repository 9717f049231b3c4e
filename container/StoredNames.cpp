// Stored entry names checked and turned into paths on disk, and back.
#include "container/StoredNames.h"

#include "platform/Sjis.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace fs = std::filesystem;

// Translates between stored names, which are Shift-JIS with backslashes, and relative paths on
// disk. StoredNameToRelative refuses whatever could lead out of the destination, and
// RelativeToStoredName refuses names it would not accept back. FitsFileSystem and LiesInside then
// test the finished target path, and PathText makes paths fit for messages.
std::optional<fs::path> StoredNameToRelative(std::string_view storedName, bool folderEntry) {
  // Decoded first, so that a trail byte 0x5C is never taken for a separator.
  auto utf8 = vela::SjisToUtf8Checked(storedName);
  if (!utf8 || utf8->empty()) return std::nullopt;
  const std::string& s = *utf8;
  if (s.find('/') != std::string::npos || s.find('\0') != std::string::npos ||
      s.find(':') != std::string::npos)
    return std::nullopt;
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t sep = s.find('\\', start);
    parts.push_back(s.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
    if (sep == std::string::npos) break;
    start = sep + 1;
  }
  if (folderEntry) {
    // A folder is stored with "." as last part: a\b\. gives a/b, and "." alone gives an empty
    // path, the destination itself.
    if (parts.back() != ".") return std::nullopt;
    parts.pop_back();
  }
  fs::path rel;
  for (const std::string& p : parts) {
    // An empty part comes from a leading, trailing or doubled backslash.
    if (p.empty() || p == "." || p == "..") return std::nullopt;
    for (unsigned char c : p)
      if (c < 0x20) return std::nullopt;
    rel /= p;
  }
  return rel;
}

std::optional<std::string> RelativeToStoredName(const fs::path& relative) {
  std::string out;
  for (const fs::path& part : relative) {
    // A name the reader would split or refuse is not written either.
    const std::string text = part.string();
    if (text.find_first_of("\\:") != std::string::npos ||
        std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20; }))
      return std::nullopt;
    auto sjis = vela::Utf8ToSjisChecked(part.string());
    if (!sjis) return std::nullopt;
    if (!out.empty()) out.push_back('\\');
    out += *sjis;
  }
  return out;
}

bool FitsFileSystem(const fs::path& target) {
  // PATH_MAX includes the closing zero byte, NAME_MAX does not; hence the different comparisons.
  if (target.native().size() >= PATH_MAX) return false;
  for (const fs::path& part : target)
    if (part.native().size() > NAME_MAX) return false;
  return true;
}

bool LiesInside(const fs::path& target, const fs::path& root) {
  std::error_code ec;
  // Links in the existing part of the path are resolved, so a link that leads outside is noticed.
  fs::path t = fs::weakly_canonical(target, ec);
  if (ec) return false;
  fs::path r = fs::weakly_canonical(root, ec);
  if (ec) return false;
  auto ti = t.begin();
  for (auto ri = r.begin(); ri != r.end(); ++ri, ++ti) {
    if (ri->empty() && std::next(ri) == r.end()) break;  // trailing separator of root
    // Compared part by part, so /outer does not count as inside /out.
    if (ti == t.end() || *ti != *ri) return false;
  }
  return true;
}

std::string PathText(const fs::path& path) {
  std::string utf8 = path.string();
  if (auto s = vela::Utf8ToSjisChecked(utf8)) return *s;
  std::string out;
  // Each character outside ASCII becomes one "?", however many bytes it has, because continuation
  // bytes are dropped.
  for (unsigned char c : utf8)
    if (c < 0x80) out.push_back(static_cast<char>(c));
    else if ((c & 0xC0) != 0x80) out.push_back('?');
  return out;
}
