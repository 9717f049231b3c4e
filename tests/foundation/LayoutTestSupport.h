/*
 * Builds layouts, turns them into bytes and takes those bytes apart again for the layout tests.
 * MakeFields and the Put helpers prepare the input, Written runs the real writer, and Records and
 * Tags split the result. Record, U16s, I32 and Framed go the other way and assemble files by hand,
 * including ones the writer would not produce.
 */
#pragma once
// Fixtures shared by the layout file and layout controller tests.
#include "foundation/LayoutFile.h"

#include "support/TestSupport.h"

#include <string>
#include <vector>

namespace layouttest {

// Column definitions of an area, by item name (Shift-JIS).
inline TLayoutFields MakeFields(std::vector<std::string> names) {
  TLayoutFields f;
  // Each function keeps its own copy of names, so the result outlives the argument. An empty name
  // is an undefined item and matches nothing; of equal names the first wins.
  f.FindByTitle = [names](const std::string& title) {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (!names[i].empty() && names[i] == title) return static_cast<int>(i);
    return -1;
  };
  f.TitleOf = [names](int field) -> std::optional<std::string> {
    if (field < 0 || field >= static_cast<int>(names.size()) || names[field].empty()) return std::nullopt;
    return names[field];
  };
  return f;
}

// Five items: 品名 (0), 規格 (1), 数量 (2), 単価 (3), 金額 (4).
inline const TLayoutFields& Items() {
  // Being static, the object stays valid for tests and default arguments that hold its address.
  static const TLayoutFields fields = MakeFields({testsupport::SJ("品名"), testsupport::SJ("規格"),
                                                  testsupport::SJ("数量"), testsupport::SJ("単価"),
                                                  testsupport::SJ("金額")});
  return fields;
}

inline void PutText(TLayoutContents& l, int row, int col, const std::string& text, int style = 0) {
  TLayoutCell& c = l.CellAt(row, col);
  c.ValueKind = 3;
  c.Text = text;
  c.DisplayText = text;
  c.Style = style;
}

inline void PutDetail(TLayoutContents& l, int row, int col, const std::string& utf8Item, int style = 0) {
  PutText(l, row, col, "[" + testsupport::SJ(utf8Item) + "]", style);
}

// Taking l by value keeps the writer's changes, such as a raised revision, away from the caller.
inline std::string Written(TLayoutContents l, const TLayoutFields* fields = &Items()) {
  TMemoryStream m;
  WriteLayoutStream(m, l, fields);
  return m.TakeData();
}

struct Rec {
  std::uint16_t Tag;
  std::string Payload;
};

inline std::vector<Rec> Records(const std::string& bytes) {
  std::vector<Rec> out;
  TMemoryStream m(bytes);
  while (!m.AtEnd()) {
    TRecordHeader h = ReadRecordHeader(m);
    std::string p(h.Length, '\0');
    // Records without payload, like the two frame records, have nothing to read.
    if (h.Length) m.ReadExact(p.data(), h.Length);
    out.push_back({h.Tag, p});
  }
  return out;
}

inline std::vector<std::uint16_t> Tags(const std::string& bytes) {
  std::vector<std::uint16_t> t;
  for (const auto& r : Records(bytes)) t.push_back(r.Tag);
  return t;
}

inline std::string Record(std::uint16_t tag, const std::string& payload) {
  TMemoryStream m;
  // The length field is 16 bits, so a payload must stay below 65536 bytes.
  WriteRecordHeader(m, tag, static_cast<std::uint16_t>(payload.size()));
  m.WriteString(payload);
  return m.Data();
}

inline std::string U16s(std::initializer_list<int> values) {
  TMemoryStream m;
  // Values wrap to 16 bits: 0xFFFF is what a signed reader sees as -1.
  for (int v : values) m.WriteU16(static_cast<std::uint16_t>(v));
  return m.Data();
}

inline std::string I32(std::int32_t v) {
  TMemoryStream m;
  m.WriteI32(v);
  return m.Data();
}

// A framed file from bare records.
inline std::string Framed(const std::string& records) { return Record(9, "") + records + Record(10, ""); }

}  // namespace layouttest
