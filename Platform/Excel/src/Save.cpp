// Saving the model as .xlsx through libxlsxwriter.
#include "Text.h"

#include <kywin/utf8.h>

#include <kyexcel/excel.h>
#include <kywin/testing.h>
#include <kywin/wholefile.h>

#include <xlsxwriter.h>
#include <zip.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <malloc.h>
#include <map>
#include <string_view>
#include <tuple>
#include <vector>

namespace kyexcel {
namespace {

// The library's formats, one per distinct look. Cells next to each other mostly look alike: the
// last look is compared first, then the table; its key is the look itself, not a text made of it.
class Formats {
public:
  explicit Formats(lxw_workbook* book) : m_book(book) {}

  lxw_format* Of(const Cell& cell, bool script = false, bool superscript = false) {
    const int scriptKind = script ? (superscript ? 1 : 2) : 0;
    if (m_last && m_lastKey.Matches(cell, scriptKind))
      return m_last;
    Key key{cell.font.name,    cell.font.size,           cell.font.bold, cell.font.italic, cell.font.underline,
            cell.numberFormat, cell.horizontalAlignment, cell.indent,    cell.topBorder,   scriptKind};
    auto it = m_formats.find(key);
    if (it == m_formats.end())
      it = m_formats.emplace(key, Make(cell, script, superscript)).first;
    m_lastKey = std::move(key);
    m_last = it->second;
    return m_last;
  }

private:
  struct Key {
    SharedText fontName;
    double size = 0;
    bool bold = false, italic = false;
    int underline = 0;
    SharedText numberFormat;
    int alignment = 0, indent = 0, topBorder = 0, script = 0;
    bool Matches(const Cell& cell, int scriptKind) const {
      return size == cell.font.size && bold == cell.font.bold && italic == cell.font.italic &&
             underline == cell.font.underline && alignment == cell.horizontalAlignment && indent == cell.indent &&
             topBorder == cell.topBorder && script == scriptKind && fontName == cell.font.name &&
             numberFormat == cell.numberFormat;
    }
    bool operator<(const Key& o) const {
      return std::tie(fontName, size, bold, italic, underline, numberFormat, alignment, indent, topBorder, script) <
             std::tie(o.fontName, o.size, o.bold, o.italic, o.underline, o.numberFormat, o.alignment, o.indent,
                      o.topBorder, o.script);
    }
  };

  lxw_format* Make(const Cell& cell, bool script, bool superscript) {
    lxw_format* f = workbook_add_format(m_book);
    const std::string name = kywin::Utf16ToUtf8(cell.font.name);
    if (!name.empty())
      format_set_font_name(f, name.c_str());
    format_set_font_size(f, cell.font.size);
    if (cell.font.bold)
      format_set_bold(f);
    if (cell.font.italic)
      format_set_italic(f);
    if (cell.font.underline)
      format_set_underline(f, LXW_UNDERLINE_SINGLE);
    if (script)
      format_set_font_script(f, superscript ? LXW_FONT_SUPERSCRIPT : LXW_FONT_SUBSCRIPT);
    if (!script) {
      if (!cell.numberFormat.empty())
        format_set_num_format(f, kywin::Utf16ToUtf8(cell.numberFormat).c_str());
      switch (cell.horizontalAlignment) {
      case -4108: format_set_align(f, LXW_ALIGN_CENTER); break;
      case -4131: format_set_align(f, LXW_ALIGN_LEFT); break;
      case -4152: format_set_align(f, LXW_ALIGN_RIGHT); break;
      default: break;
      }
      if (cell.indent > 0)
        format_set_indent(f, static_cast<uint8_t>(cell.indent));
      switch (cell.topBorder) {
      case 1: format_set_top(f, LXW_BORDER_HAIR); break;
      case 2: format_set_top(f, LXW_BORDER_THIN); break;
      case -4138: format_set_top(f, LXW_BORDER_MEDIUM); break;
      case 4: format_set_top(f, LXW_BORDER_THICK); break;
      default: break;
      }
    }
    return f;
  }

  lxw_workbook* m_book;
  std::map<Key, lxw_format*> m_formats;
  Key m_lastKey;
  lxw_format* m_last = nullptr;
};

// The text cut at the runs' edges: pieces with their script (0 plain, 1 up, 2 down). Runs that
// overlap or run past the text are dropped.
std::vector<std::pair<std::u16string, int>> Pieces(const Cell& cell) {
  std::vector<int> script(cell.text.size(), 0);
  for (const CharacterRun& run : cell.runs) {
    if (run.start < 1 || run.length < 1 || static_cast<size_t>(run.start - 1 + run.length) > cell.text.size())
      continue;
    for (int i = run.start - 1; i < run.start - 1 + run.length; ++i)
      script[static_cast<size_t>(i)] = run.superscript ? 1 : run.subscript ? 2 : 0;
  }
  std::vector<std::pair<std::u16string, int>> pieces;
  for (size_t i = 0; i < cell.text.size(); ++i) {
    if (pieces.empty() || pieces.back().second != script[i])
      pieces.push_back({std::u16string(), script[i]});
    pieces.back().first += cell.text[i];
  }
  return pieces;
}

lxw_error WriteCell(lxw_worksheet* ws, Formats& formats, int row, int column, const Cell& cell) {
  const lxw_row_t r = static_cast<lxw_row_t>(row - 1);
  const lxw_col_t c = static_cast<lxw_col_t>(column - 1);
  lxw_format* format = formats.Of(cell);
  if (cell.kind == Cell::Number)
    return worksheet_write_number(ws, r, c, cell.number, format);
  if (cell.kind == Cell::Empty || cell.text.empty())
    return worksheet_write_blank(ws, r, c, format);
  const auto pieces = Pieces(cell);
  bool rich = false;
  for (const auto& piece : pieces)
    rich = rich || piece.second != 0;
  if (rich) {
    std::vector<std::string> texts;
    std::vector<lxw_rich_string_tuple> tuples;
    for (const auto& piece : pieces)
      texts.push_back(kywin::Utf16ToUtf8(piece.first));
    for (size_t i = 0; i < pieces.size(); ++i)
      tuples.push_back({pieces[i].second == 0 ? nullptr : formats.Of(cell, true, pieces[i].second == 1),
                        const_cast<char*>(texts[i].c_str())});
    std::vector<lxw_rich_string_tuple*> list;
    for (lxw_rich_string_tuple& t : tuples)
      list.push_back(&t);
    list.push_back(nullptr);
    // One piece alone is no rich string to the library: the whole text then carries the script.
    if (pieces.size() >= 2)
      return worksheet_write_rich_string(ws, r, c, list.data(), format);
    return worksheet_write_string(ws, r, c, texts[0].c_str(), formats.Of(cell, true, pieces[0].second == 1));
  }
  return worksheet_write_string(ws, r, c, kywin::Utf16ToUtf8(cell.text).c_str(), format);
}

// Whether a part, seen by its first and last bytes (head, tail: the whole part when it is short),
// ends its root element: past the prolog (declaration, comments) the root's name, and at the end,
// after optional white space, the root's end tag, or the root's start tag closing itself with
// nothing after it. A part cut short is a beginning of what the library meant to write, and none
// of those ends so: no part the library writes holds an element named as its root.
bool EndsItsRoot(std::string_view head, std::string_view tail, bool whole) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t i = head.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  for (;;) {
    while (i < head.size() && space(head[i]))
      ++i;
    const bool declaration = head.substr(i, 2) == "<?";
    if (!declaration && head.substr(i, 4) != "<!--")
      break;
    const size_t close = head.find(declaration ? "?>" : "-->", i + 2);
    if (close == std::string_view::npos)
      return false;
    i = close + (declaration ? 2 : 3);
  }
  if (i >= head.size() || head[i] != '<')
    return false;
  const size_t rootStart = i++;
  while (i < head.size() && !space(head[i]) && head[i] != '/' && head[i] != '>')
    ++i;
  const std::string_view root = head.substr(rootStart + 1, i - rootStart - 1);
  if (root.empty() || i >= head.size())
    return false;
  while (!tail.empty() && space(tail.back()))
    tail.remove_suffix(1);
  if (tail.size() >= 2 && tail.substr(tail.size() - 2) == "/>" && whole &&
      head.find('<', rootStart + 1) == std::string_view::npos)
    return true; // the root alone, closing itself
  if (tail.empty() || tail.back() != '>')
    return false;
  tail.remove_suffix(1);
  while (!tail.empty() && space(tail.back()))
    tail.remove_suffix(1);
  return tail.size() >= root.size() + 2 && tail.substr(tail.size() - root.size()) == root &&
         tail.substr(tail.size() - root.size() - 2, 2) == "</";
}

// The first part of the saved file that is not whole; empty when every part is. The library
// does not check its writes of the parts into their temporary files, so a disk that fills up
// while it writes them gives a workbook of cut parts, answered as saved. Each part is read to its
// end once, which checks its size and checksum against the zip's directory, and must end its
// root element. No part is parsed: that cost as much as a quarter of a long save.
std::string CutPart(const std::string& path) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!zip)
    return "the zip container";
  constexpr size_t kEdge = 4096; // bytes kept of each end: more than any root start tag
  std::string cut, head, tail;
  std::vector<char> buffer(1 << 16);
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count && cut.empty(); ++i) {
    const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
    zip_stat_t stat;
    zip_stat_init(&stat);
    zip_file_t* part =
        name && zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)
            ? zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0)
            : nullptr;
    head.clear();
    tail.clear();
    zip_uint64_t total = 0;
    zip_int64_t n = part ? 0 : -1;
    while (part && (n = zip_fread(part, buffer.data(), buffer.size())) > 0) {
      const std::string_view chunk(buffer.data(), static_cast<size_t>(n));
      total += static_cast<zip_uint64_t>(n);
      if (head.size() < kEdge)
        head.append(chunk.substr(0, kEdge - head.size()));
      if (chunk.size() >= kEdge)
        tail.assign(chunk.substr(chunk.size() - kEdge));
      else {
        tail.append(chunk);
        if (tail.size() > kEdge)
          tail.erase(0, tail.size() - kEdge);
      }
    }
    // The end of the data (0) comes only after the checksum matched.
    if (part)
      zip_fclose(part);
    if (n != 0 || total != stat.size || !EndsItsRoot(head, tail, total <= kEdge))
      cut = name ? name : "a part";
  }
  zip_discard(zip);
  return cut;
}

// The library compresses every sheet as an entry of its own and frees the compressor after each:
// with glibc's default thresholds the heap then goes back to the system after every entry and is
// taken again, page by page, for the next, which cost about a third of a long save. The heap is
// kept instead, once for the process: freed memory stays for reuse up to 64 MiB at its top, and
// blocks below 4 MiB come from it.
void KeepHeapForSaves() {
  static const bool kept = [] {
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    return true;
  }();
  (void)kept;
}

} // namespace

bool SaveWorkbook(const Workbook& workbook, const std::string& path, std::string* error) {
  KeepHeapForSaves();
  auto fail = [&](const std::string& reason) {
    if (error)
      *error = reason;
    return false;
  };
  if (workbook.sheets.empty())
    return fail("a workbook without sheets");
  // Named as doc-save names a file it cannot write: the target the user chose and the system's
  // reason, not the temporary file nor the library's own words.
  const auto cannotWrite = [&](int reason, const char* otherwise) {
    return fail("cannot write '" + path + "': " + (reason ? std::strerror(reason) : otherwise));
  };
  // The library writes a file of the temporary name beside the target, which takes the target's
  // place only when whole: a full disk leaves the user's earlier workbook as it was.
  kywin::WholeFile file;
  if (!file.Open(path) || !file.Close())
    return cannotWrite(file.Error(), "it cannot be created");
  // Its parts go beside the target too, each removed as soon as it is made, so that a save needs
  // room only where it writes, and a full system temporary folder does not matter.
  const std::string& temporary = file.Temporary();
  std::string partsFolder = temporary.empty() ? std::string() : temporary.substr(0, temporary.rfind('/') + 1);
  if (!temporary.empty() && partsFolder.empty())
    partsFolder = "./";
  lxw_workbook_options options{};
  options.tmpdir = partsFolder.empty() ? nullptr : partsFolder.data();
  lxw_workbook* book = workbook_new_opt((temporary.empty() ? path : temporary).c_str(), &options);
  if (!book)
    return cannotWrite(errno, "the workbook cannot be made");
  Formats formats(book);
  lxw_error result = LXW_NO_ERROR;
  for (const auto& sheetPointer : workbook.sheets) {
    const Sheet& sheet = *sheetPointer;
    lxw_worksheet* ws = workbook_add_worksheet(book, kywin::Utf16ToUtf8(sheet.name).c_str());
    if (!ws) {
      workbook_close(book);
      return fail("the sheet name '" + kywin::Utf16ToUtf8(sheet.name) + "' is not allowed");
    }
    for (const auto& [column, width] : sheet.columnWidths)
      if (result == LXW_NO_ERROR)
        result = worksheet_set_column(ws, static_cast<lxw_col_t>(column - 1), static_cast<lxw_col_t>(column - 1), width,
                                      nullptr);
    for (const Merge& m : sheet.merges) {
      if (m.firstRow == m.lastRow && m.firstColumn == m.lastColumn)
        continue;
      const Cell* first = sheet.Find(m.firstRow, m.firstColumn);
      Cell plain;
      plain.font = sheet.defaultFont;
      if (result == LXW_NO_ERROR)
        result =
            worksheet_merge_range(ws, static_cast<lxw_row_t>(m.firstRow - 1), static_cast<lxw_col_t>(m.firstColumn - 1),
                                  static_cast<lxw_row_t>(m.lastRow - 1), static_cast<lxw_col_t>(m.lastColumn - 1), "",
                                  formats.Of(first ? *first : plain));
    }
    const MergeIndex index(sheet);
    for (const auto& [at, cell] : sheet.cells)
      if (result == LXW_NO_ERROR && !index.Hidden(at.first, at.second))
        result = WriteCell(ws, formats, at.first, at.second, cell);
  }
  errno = 0;
  const lxw_error closed = workbook_close(book);
  const int closeError = errno;
  if (result != LXW_NO_ERROR)
    return fail(std::string("the workbook could not be written: ") + lxw_strerror(result));
  if (closed != LXW_NO_ERROR)
    return cannotWrite(closeError, lxw_strerror(closed));
  if (const std::string cut = temporary.empty() ? std::string() : CutPart(temporary); !cut.empty())
    return cannotWrite(0, ("its part " + cut + " was cut short").c_str());
  if (!file.Commit())
    return cannotWrite(file.Error(), "it cannot be replaced");
  // Written by the library, not through the file functions of the Windows layer.
  kywin::RecordWrittenFile(path);
  return true;
}

} // namespace kyexcel
