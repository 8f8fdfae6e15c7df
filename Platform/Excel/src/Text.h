// UTF-8 and UTF-16 for the workbook files and the dump.
#pragma once

#include <kyexcel/excel.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace kyexcel {

// The merges of a sheet by row, for telling quickly whether a cell lies under one.
class MergeIndex {
public:
  explicit MergeIndex(const Sheet& sheet) {
    for (const Merge& m : sheet.merges) {
      if (static_cast<long long>(m.lastRow - m.firstRow) > 4096)
        m_tall.push_back(&m);
      else
        for (int r = m.firstRow; r <= m.lastRow; ++r)
          m_rows[r].push_back(&m);
    }
  }
  // A cell inside a merge that is not the merge's first cell.
  bool Hidden(int row, int column) const {
    const Merge* m = Find(row, column);
    return m && (m->firstRow != row || m->firstColumn != column);
  }
  const Merge* Find(int row, int column) const {
    const auto it = m_rows.find(row);
    if (it != m_rows.end())
      for (const Merge* m : it->second)
        if (m->Holds(row, column))
          return m;
    for (const Merge* m : m_tall)
      if (m->Holds(row, column))
        return m;
    return nullptr;
  }

private:
  std::unordered_map<int, std::vector<const Merge*>> m_rows;
  std::vector<const Merge*> m_tall;
};

inline std::string Utf16To8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Malformed sequences become U+FFFD.
inline std::u16string Utf8To16(const std::string& text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const unsigned char n = static_cast<unsigned char>(text[i + k]);
      if ((n & 0xC0) != 0x80)
        ok = false;
      else
        c = (c << 6) | (n & 0x3F);
    }
    if (!ok || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += extra + 1;
  }
  return out;
}

} // namespace kyexcel
