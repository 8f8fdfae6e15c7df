// The workbook model and its dump.
#include "Text.h"

#include <kywin/utf8.h>

#include <kyexcel/excel.h>

#include <charconv>
#include <cstdio>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>

namespace kyexcel {

// Never freed: cells anywhere in the process may point to them. A workbook has a few fonts and
// formats; a template with many distinct ones keeps them until the process ends.
const std::u16string* SharedText::Intern(std::u16string_view text) {
  // Made once and never destroyed, not even at exit, where cells held to the end still point in.
  static std::mutex& lock = *new std::mutex;
  static std::set<std::u16string, std::less<>>& texts = *new std::set<std::u16string, std::less<>>;
  const std::lock_guard<std::mutex> held(lock);
  auto it = texts.find(text);
  if (it == texts.end())
    it = texts.emplace(text).first;
  return &*it;
}

const std::u16string& SharedText::Empty() {
  static const std::u16string empty;
  return empty;
}

const Cell* Sheet::Find(int row, int column) const {
  const auto it = cells.find({row, column});
  return it == cells.end() ? nullptr : &it->second;
}

Cell& Sheet::At(int row, int column) {
  // One search: the cell found, or the place where it is made.
  const auto [it, made] = cells.try_emplace({row, column});
  if (made)
    it->second.font = defaultFont;
  return it->second;
}

const Merge* Sheet::MergeAt(int row, int column) const {
  for (const Merge& m : merges)
    if (m.Holds(row, column))
      return &m;
  return nullptr;
}

double Sheet::ColumnWidth(int column) const {
  const auto it = columnWidths.find(column);
  return it == columnWidths.end() ? defaultColumnWidth : it->second;
}

double TextWidthPoints(const std::u16string& text, const Font& font) {
  return static_cast<double>(text.size()) * font.size * kCharacterWidthPerSize;
}

std::u16string CellName(int row, int column) {
  if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
    return {};
  std::u16string letters;
  for (int c = column; c > 0; c = (c - 1) / 26)
    letters.insert(letters.begin(), static_cast<char16_t>(u'A' + (c - 1) % 26));
  return letters + kywin::Utf8ToUtf16(std::to_string(row));
}

bool ParseCellName(const std::u16string& text, int& row, int& column) {
  size_t i = 0;
  long c = 0;
  while (i < text.size() && i < 3 && ((text[i] >= u'A' && text[i] <= u'Z') || (text[i] >= u'a' && text[i] <= u'z'))) {
    const char16_t up = text[i] >= u'a' ? static_cast<char16_t>(text[i] - 32) : text[i];
    c = c * 26 + (up - u'A' + 1);
    ++i;
  }
  if (i == 0 || i == text.size())
    return false;
  long r = 0;
  for (size_t j = i; j < text.size(); ++j) {
    if (text[j] < u'0' || text[j] > u'9' || j - i >= 7)
      return false;
    r = r * 10 + (text[j] - u'0');
  }
  if (r < 1 || r > kMaxRows || c < 1 || c > kMaxColumns)
    return false;
  row = static_cast<int>(r);
  column = static_cast<int>(c);
  return true;
}

std::string PrintWorkbook(const Workbook& workbook) {
  std::ostringstream out;
  out << "workbook: " << workbook.sheets.size() << " sheet(s), active " << workbook.activeSheet + 1 << '\n';
  for (size_t s = 0; s < workbook.sheets.size(); ++s) {
    const Sheet& sheet = *workbook.sheets[s];
    out << "sheet " << s + 1 << " '" << kywin::Utf16ToUtf8(sheet.name) << "'\n";
    for (const auto& [at, cell] : sheet.cells) {
      const Merge* merge = sheet.MergeAt(at.first, at.second);
      if (merge && (merge->firstRow != at.first || merge->firstColumn != at.second))
        continue; // under a merge: never shown
      if (cell.kind == Cell::Empty && cell.numberFormat.empty() && cell.horizontalAlignment == 0 &&
          cell.topBorder == 0 && cell.font.underline == 0)
        continue;
      out << "  " << kywin::Utf16ToUtf8(CellName(at.first, at.second)) << ' ';
      if (cell.kind == Cell::Text)
        out << '\'' << kywin::Utf16ToUtf8(cell.text) << '\'';
      else if (cell.kind == Cell::Number) {
        // The shortest text that reads back as the stored double: the print shows the value itself.
        char buffer[32];
        out << std::string_view(buffer, std::to_chars(buffer, buffer + sizeof buffer, cell.number).ptr);
      } else
        out << "empty";
      if (!cell.numberFormat.empty())
        out << " format " << kywin::Utf16ToUtf8(cell.numberFormat);
      if (cell.horizontalAlignment)
        out << " align " << cell.horizontalAlignment;
      if (cell.font.underline)
        out << " underline " << cell.font.underline;
      for (const CharacterRun& run : cell.runs)
        out << (run.superscript ? " super " : " sub ") << run.start << '+' << run.length;
      if (cell.topBorder)
        out << " top " << cell.topBorder;
      out << '\n';
    }
    // The merges of the form's line cells are many: only those over a written or bordered cell.
    out << "  " << sheet.merges.size() << " merged range(s)\n";
    for (const Merge& m : sheet.merges) {
      const Cell* first = sheet.Find(m.firstRow, m.firstColumn);
      if (!first || (first->kind == Cell::Empty && first->topBorder == 0))
        continue;
      out << "  merge " << kywin::Utf16ToUtf8(CellName(m.firstRow, m.firstColumn)) << ':'
          << kywin::Utf16ToUtf8(CellName(m.lastRow, m.lastColumn)) << '\n';
    }
  }
  return out.str();
}

} // namespace kyexcel
