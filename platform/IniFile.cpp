// The ini syntax read and written.
#include "platform/IniFile.h"

#include "platform/Files.h"
#include "platform/Sjis.h"

#include <charconv>
#include <system_error>

namespace vela {

namespace {

// Strips spaces and tabs at both ends, but a carriage return only at the back. The result is a
// view into s, so it lasts no longer than the text it came from.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A value written as "..." or '...' as a whole is read without its quotes, as Windows does.
std::string_view Unquote(std::string_view v) {
  // Without the size test a value that is one lone quote would match itself and the length below
  // would wrap around. Only the outer pair goes: ""a"" is read as "a" with its quotes.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// A value that reading would unquote is written inside quotes, so it reads back as it was.
std::string Quoted(const std::string& v) {
  // These are the characters that Trim would take off the end of a value on the next read.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  const bool padded = !v.empty() && (blank(v.front()) || blank(v.back()));
  // The added quotes are double ones even around single ones: 'a' is written as "'a'", and reading
  // strips only the outer pair.
  return (padded || Unquote(v).size() != v.size()) ? "\"" + v + "\"" : v;
}

}  // namespace

TIniFile::TIniFile(std::filesystem::path path) : path_(std::move(path)) {
  if (auto text = ReadWholeFile(path_)) SetText(*text);
}

bool TIniFile::Exists() const {
  std::error_code ec;
  return std::filesystem::is_regular_file(path_, ec);
}

void TIniFile::SetText(std::string_view text) {
  // Both lists are emptied first, so a second call replaces the earlier text instead of adding to
  // it.
  preamble_.clear();
  sections_.clear();
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    // A last line without a line break is still handled: find gives npos, raw takes the rest and
    // text becomes empty, which ends the loop.
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::string_view t = Trim(raw);
    if (!t.empty() && t.front() == '[') {
      // Text after the "]" is dropped. A line with no "]" opens no section and falls through to
      // the tests below.
      const auto close = t.find(']');
      if (close != std::string_view::npos) {
        sections_.push_back({std::string(Trim(t.substr(1, close - 1))), {}});
        continue;
      }
    }
    // The first "=" divides the line, so a=b=c has the key a and the value b=c.
    const auto eq = t.find('=');
    const bool entry = !t.empty() && t.front() != ';' && eq != std::string_view::npos &&
                       !Trim(t.substr(0, eq)).empty() && !sections_.empty();
    // Before the first section even key=value lines are kept only as raw text, so no lookup finds
    // them, yet Text writes them back at the top.
    if (sections_.empty()) {
      preamble_.emplace_back(raw);
    } else if (entry) {
      sections_.back().lines.push_back(
          {std::string(Trim(t.substr(0, eq))), std::string(Unquote(Trim(t.substr(eq + 1)))), {}});
    } else {
      sections_.back().lines.push_back({{}, {}, std::string(raw)});
    }
  }
}

std::string TIniFile::Text() const {
  std::string out;
  for (const auto& l : preamble_) out += l + "\r\n";
  for (const auto& s : sections_) {
    out += "[" + s.name + "]\r\n";
    // Entries are rebuilt from key and value, so "a = 1" comes out as "a=1"; comments and blank
    // lines keep their own spacing.
    for (const auto& l : s.lines) out += (l.key.empty() ? l.raw : l.key + "=" + Quoted(l.value)) + "\r\n";
  }
  return out;
}

TIniFile::Section* TIniFile::Find(std::string_view section) {
  // The first section of that name wins. A later one with the same name stays in the text, but
  // reads and writes do not reach it.
  for (auto& s : sections_)
    if (SjisSameText(s.name, section)) return &s;
  return nullptr;
}

const TIniFile::Section* TIniFile::Find(std::string_view section) const {
  // The other overload only searches, so casting const away here modifies nothing.
  return const_cast<TIniFile*>(this)->Find(section);
}

// The pointer leads into the section's line vector, so inserting or erasing lines can invalidate
// it.
const TIniFile::Line* TIniFile::FindKey(const Section& s, std::string_view key) {
  for (const auto& l : s.lines)
    if (!l.key.empty() && SjisSameText(l.key, key)) return &l;
  return nullptr;
}

bool TIniFile::SectionExists(std::string_view section) const { return Find(section) != nullptr; }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  const Section* s = Find(section);
  return s && FindKey(*s, key);
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  const Section* s = Find(section);
  const Line* l = s ? FindKey(*s, key) : nullptr;
  // A key that is present with an empty value gives the empty text, not def.
  return l ? l->value : std::string(def);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  const std::string v = ReadString(section, key);
  int n = 0;
  const char* first = v.data();
  const char* last = v.data() + v.size();
  // from_chars takes a leading "-" but no "+", so the plus is skipped by hand.
  if (first != last && *first == '+') ++first;
  const auto [p, ec] = std::from_chars(first, last, n);
  // The whole value must be used up: "12px", an empty value and a number too large for int all
  // give def.
  return (ec == std::errc() && p == last && first != last) ? n : def;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  if (const Section* s = Find(section))
    for (const auto& l : s->lines)
      if (!l.key.empty()) keys.push_back(l.key);
  return keys;
}

bool TIniFile::CanWrite(std::string_view section, std::string_view key, std::string_view value) {
  const auto breaks = [](std::string_view t) { return t.find_first_of("\r\n") != std::string_view::npos; };
  if (breaks(section) || breaks(key) || breaks(value)) return false;
  if (section.empty() || section.find(']') != std::string_view::npos || Trim(section) != section) return false;
  if (key.empty() || key.find('=') != std::string_view::npos || Trim(key) != key) return false;
  // On reading, a leading ";" would turn the entry into a comment and a leading "[" could turn it
  // into a section header.
  return key.front() != ';' && key.front() != '[';
}

bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  if (!CanWrite(section, key, value)) return false;
  Section* s = Find(section);
  if (!s) s = &sections_.emplace_back(Section{std::string(section), {}});
  for (auto& l : s->lines)
    if (!l.key.empty() && SjisSameText(l.key, key)) {
      // Only the value changes; the key keeps its place and its stored spelling. With duplicate
      // keys this is the first one, the same one that FindKey reads.
      l.value = std::string(value);
      return true;
    }
  // After the last entry, so blank lines that close the section stay at its end.
  auto at = s->lines.end();
  while (at != s->lines.begin() && std::prev(at)->key.empty()) --at;
  s->lines.insert(at, Line{std::string(key), std::string(value), {}});
  return true;
}

bool TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  return WriteString(section, key, std::to_string(value));
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  // Removes each line with this key, since a duplicate left behind would become the value that
  // reads find.
  if (Section* s = Find(section))
    std::erase_if(s->lines, [&](const Line& l) { return !l.key.empty() && SjisSameText(l.key, key); });
}

void TIniFile::EraseSection(std::string_view section) {
  // Takes out every section of this name, duplicates included, along with the comments inside
  // them.
  std::erase_if(sections_, [&](const Section& s) { return SjisSameText(s.name, section); });
}

bool TIniFile::UpdateFile(std::string* errorText) { return AtomicReplace(path_, Text(), errorText); }

}  // namespace vela
