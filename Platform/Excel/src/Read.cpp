// Reading .xlsx files: the zip container through libzip, the parts through libxml2.
#include "Text.h"

#include <kywin/utf8.h>

#include <kyexcel/excel.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kyexcel {
namespace {

// Limits that keep a hostile file from taking the machine: the size of one part unpacked, the
// cells of a workbook, the sheets.
constexpr zip_uint64_t kMaxPartSize = 16u << 20;
// 1,048,576. ReadSheet counts cells against it across the whole workbook; the same figure also
// bounds the shared strings and the merged ranges of one sheet.
constexpr size_t kMaxCells = 1u << 20;
constexpr size_t kMaxSheets = 1024;

// Thrown by the helpers below at any depth and caught only in ReadWorkbook, which hands the reason
// to its caller and returns false.
struct Failure {
  std::string reason;
};

// Owns the libzip handle, so copying is deleted: two owners would discard it twice. The
// constructor does not throw on a bad container; Open() must be asked before Part().
class Archive {
public:
  Archive(const void* data, size_t size) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the data. It reads from the caller's buffer, which therefore
    // has to outlive the Archive.
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    if (source) {
      m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
      // An opened archive takes over the source. Only when opening fails does the source still
      // belong to this code and need freeing.
      if (!m_zip)
        zip_source_free(source);
    }
    zip_error_fini(&error);
  }
  ~Archive() {
    if (m_zip)
      zip_discard(m_zip);
  }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;
  bool Open() const { return m_zip != nullptr; }

  // The part's bytes; false when it is not there, throws when it cannot be read.
  bool Part(const std::string& name, std::string& out) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(m_zip, name.c_str(), 0, &stat) != 0)
      return false;
    // The size in the zip directory is tested before anything is allocated, so a small file that
    // declares a huge part costs no memory.
    if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > kMaxPartSize)
      throw Failure{"part " + name + " is too large"};
    zip_file_t* file = zip_fopen(m_zip, name.c_str(), 0);
    if (!file)
      throw Failure{"part " + name + " cannot be opened"};
    out.assign(static_cast<size_t>(stat.size), '\0');
    zip_int64_t got = 0;
    // One zip_fread may give fewer bytes than asked for, so reading goes on until the declared
    // size is reached. An early end or an error leaves got short, which is reported after the file
    // is closed.
    while (static_cast<zip_uint64_t>(got) < stat.size) {
      const zip_int64_t n = zip_fread(file, &out[static_cast<size_t>(got)], stat.size - got);
      if (n <= 0)
        break;
      got += n;
    }
    zip_fclose(file);
    if (static_cast<zip_uint64_t>(got) != stat.size)
      throw Failure{"part " + name + " is damaged"};
    return true;
  }

private:
  zip_t* m_zip = nullptr;
};

// Owns the parsed tree. Every xmlNode pointer taken from it is valid only while the Document
// lives, so the readers copy what they need into strings.
class Document {
public:
  explicit Document(const std::string& bytes, const std::string& name) {
    // xmlReadMemory takes the length as an int; a larger size would not survive the cast.
    if (bytes.size() > static_cast<size_t>(INT32_MAX))
      throw Failure{name + " is too large"};
    // NONET keeps the parser from fetching anything over the network; the other two flags stop
    // libxml2 from printing its messages, as a failure is reported through Failure.
    m_doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), name.c_str(), nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // Past this test a root element exists, which is why callers use Root() without checking for
    // null.
    if (!m_doc || !xmlDocGetRootElement(m_doc))
      throw Failure{name + " is not XML"};
  }
  ~Document() { xmlFreeDoc(m_doc); }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  xmlNode* Root() const { return xmlDocGetRootElement(m_doc); }

private:
  xmlDoc* m_doc = nullptr;
};

// Accepts null and rejects text nodes, such as the white space between elements. libxml2 keeps a
// namespace prefix apart from the name, so a prefixed element matches by its local name.
bool Is(const xmlNode* node, const char* name) {
  return node && node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Looks at direct children only and gives the first match. A null parent gives null.
xmlNode* Child(const xmlNode* node, const char* name) {
  for (xmlNode* c = node ? node->children : nullptr; c; c = c->next)
    if (Is(c, name))
      return c;
  return nullptr;
}

// The node must be an element, not null. An absent attribute and an empty one both give an empty
// string, which Number and Index then refuse.
std::string Attribute(const xmlNode* node, const char* name) {
  for (xmlAttr* a = node->properties; a; a = a->next)
    if (std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0) {
      xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
      std::string out = value ? reinterpret_cast<const char*>(value) : "";
      xmlFree(value);
      return out;
    }
  return {};
}

std::string Content(const xmlNode* node) {
  xmlChar* value = xmlNodeGetContent(node);
  std::string out = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return out;
}

// The text of a string item: its <t>, or its runs' <t> joined.
std::string ItemText(const xmlNode* item) {
  std::string out;
  for (xmlNode* c = item->children; c; c = c->next) {
    // Only <t> and <r> count, so other children, such as phonetic hints, add no text. Two runs
    // holding "ab" and "c" give "abc"; their formatting is not kept.
    if (Is(c, "t"))
      out += Content(c);
    else if (Is(c, "r"))
      if (xmlNode* t = Child(c, "t"))
        out += Content(t);
  }
  return out;
}

bool Number(const std::string& text, double& out) {
  if (text.empty())
    return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  // The whole text must be used up: "12" passes, "12px" does not.
  return end && *end == 0;
}

// Reads a position from 0 to limit - 1, or gives -1 for missing text, a non-number or a value out
// of range. With limit 12, "11" gives 11 and "12" gives -1. The range is tested on the double,
// before the cast, because a value too large for a long could not be converted.
long Index(const std::string& text, long limit) {
  double value = 0;
  if (!Number(text, value) || value < 0 || value >= static_cast<double>(limit))
    return -1;
  return static_cast<long>(value);
}

// A file keeps a column's width with the cell padding (five pixels of seven a unit) added; the
// width the application shows and takes is without it.
double ShownWidth(double stored) {
  // Rounds to whole pixels first. A stored 9.140625 is 63.98, so 64 pixels, and the shown width is
  // (64 - 5) / 7, about 8.43.
  const double pixels = std::floor(stored * 7 + 0.5);
  // Below 12 pixels the scale is linear down to zero, so the result cannot turn negative: 6 pixels
  // give 0.5. Both branches meet at 12 pixels, which is width 1.
  return pixels >= 12 ? (pixels - 5) / 7 : pixels / 12;
}

struct Style {
  // A position in Styles::fonts, not a font of its own.
  int font = 0;
  SharedText numberFormat;
  int alignment = 0;
  int indent = 0;
};

// Both lists keep the file's order, because the file refers to their entries by position: a cell's
// "s" picks a format, and the format's fontId picks a font.
struct Styles {
  std::vector<Font> fonts;
  std::vector<Style> formats;
};

Styles ReadStyles(const std::string& bytes) {
  Styles styles;
  const Document doc(bytes, "styles");
  // Id 49 is the built-in text format, which files use without declaring it. An id with no entry
  // here leaves the style's number format empty.
  std::map<long, std::u16string> numberFormats{{49, u"@"}};
  if (xmlNode* list = Child(doc.Root(), "numFmts"))
    for (xmlNode* f = list->children; f; f = f->next)
      if (Is(f, "numFmt"))
        numberFormats[Index(Attribute(f, "numFmtId"), 100000)] = kywin::Utf8ToUtf16(Attribute(f, "formatCode"));
  if (xmlNode* list = Child(doc.Root(), "fonts"))
    for (xmlNode* f = list->children; f; f = f->next) {
      if (!Is(f, "font"))
        continue;
      Font font;
      if (xmlNode* n = Child(f, "name"))
        font.name = kywin::Utf8ToUtf16(Attribute(n, "val"));
      if (xmlNode* n = Child(f, "sz")) {
        double size = 0;
        // A size outside 1 to 409 is ignored and the Font keeps its default.
        if (Number(Attribute(n, "val"), size) && size >= 1 && size <= 409)
          font.size = size;
      }
      font.bold = Child(f, "b") != nullptr;
      font.italic = Child(f, "i") != nullptr;
      font.underline = Child(f, "u") ? 2 : 0;
      styles.fonts.push_back(font);
      if (styles.fonts.size() > 65536)
        throw Failure{"too many fonts"};
    }
  if (xmlNode* list = Child(doc.Root(), "cellXfs"))
    for (xmlNode* x = list->children; x; x = x->next) {
      if (!Is(x, "xf"))
        continue;
      Style style;
      // The limit is the number of fonts already read, so the fonts have to be read before the
      // cell formats. A missing or bad id falls back to font 0.
      const long font = Index(Attribute(x, "fontId"), static_cast<long>(styles.fonts.size()));
      style.font = font < 0 ? 0 : static_cast<int>(font);
      const auto format = numberFormats.find(Index(Attribute(x, "numFmtId"), 100000));
      if (format != numberFormats.end())
        style.numberFormat = format->second;
      if (xmlNode* a = Child(x, "alignment")) {
        const std::string h = Attribute(a, "horizontal");
        // The codes Formats::Make switches on when saving, so a change here needs the same change
        // there. Any other alignment becomes 0, which sets none.
        style.alignment = h == "center" ? -4108 : h == "left" ? -4131 : h == "right" ? -4152 : 0;
        const long indent = Index(Attribute(a, "indent"), 256);
        style.indent = indent < 0 ? 0 : static_cast<int>(indent);
      }
      styles.formats.push_back(style);
      if (styles.formats.size() > 65536)
        throw Failure{"too many cell formats"};
    }
  return styles;
}

std::vector<std::u16string> ReadSharedStrings(const std::string& bytes) {
  std::vector<std::u16string> strings;
  const Document doc(bytes, "sharedStrings");
  for (xmlNode* si = doc.Root()->children; si; si = si->next)
    if (Is(si, "si")) {
      // Empty items are stored too: cells refer to strings by position, and skipping one would
      // shift all that follow.
      strings.push_back(kywin::Utf8ToUtf16(ItemText(si)));
      if (strings.size() > kMaxCells)
        throw Failure{"too many strings"};
    }
  return strings;
}

// "A1:B2" or "A1".
bool ParseRange(const std::string& text, Merge& out) {
  // Without a colon the single cell is both corners. With one, the corners may come in any order:
  // "B2:A1" comes out as rows 1 to 2 and columns 1 to 2.
  const size_t colon = text.find(':');
  const std::u16string first = kywin::Utf8ToUtf16(text.substr(0, colon));
  const std::u16string last = colon == std::string::npos ? first : kywin::Utf8ToUtf16(text.substr(colon + 1));
  if (!ParseCellName(first, out.firstRow, out.firstColumn) || !ParseCellName(last, out.lastRow, out.lastColumn))
    return false;
  if (out.firstRow > out.lastRow)
    std::swap(out.firstRow, out.lastRow);
  if (out.firstColumn > out.lastColumn)
    std::swap(out.firstColumn, out.lastColumn);
  return true;
}

// Fills one sheet from its part. cellCount belongs to the caller and runs on from sheet to sheet,
// so the limit holds for the workbook and not for each sheet.
void ReadSheet(const std::string& bytes, const Styles& styles, const std::vector<std::u16string>& strings, Sheet& sheet,
               size_t& cellCount) {
  const Document doc(bytes, "sheet");
  xmlNode* root = doc.Root();
  if (!styles.fonts.empty())
    sheet.defaultFont = styles.fonts[0];
  if (xmlNode* format = Child(root, "sheetFormatPr")) {
    double width = 0;
    if (Number(Attribute(format, "defaultColWidth"), width) && width >= 0 && width <= 255)
      sheet.defaultColumnWidth = width;
  }
  if (xmlNode* cols = Child(root, "cols"))
    for (xmlNode* col = cols->children; col; col = col->next) {
      if (!Is(col, "col"))
        continue;
      // Columns count from 1, and Index excludes its limit, hence the + 1 to let the last column
      // through. A missing bound gives -1 and the entry is skipped below.
      const long min = Index(Attribute(col, "min"), kMaxColumns + 1);
      const long max = Index(Attribute(col, "max"), kMaxColumns + 1);
      double width = 0;
      if (min < 1 || max < min || !Number(Attribute(col, "width"), width) || width < 0 || width > 255)
        continue;
      // One entry covers a span: min 2 and max 4 set columns 2, 3 and 4. Where spans overlap, the
      // later one wins.
      for (long c = min; c <= max; ++c)
        sheet.columnWidths[static_cast<int>(c)] = ShownWidth(width);
    }
  if (xmlNode* data = Child(root, "sheetData"))
    for (xmlNode* row = data->children; row; row = row->next) {
      if (!Is(row, "row"))
        continue;
      for (xmlNode* c = row->children; c; c = c->next) {
        if (!Is(c, "c"))
          continue;
        int r = 0, k = 0;
        if (!ParseCellName(kywin::Utf8ToUtf16(Attribute(c, "r")), r, k))
          throw Failure{"a cell without a valid address"};
        // Counted before the cell is stored, and blank cells count as well.
        if (++cellCount > kMaxCells)
          throw Failure{"too many cells"};
        Cell& cell = sheet.At(r, k);
        // The style is applied before the value is looked at, so a blank cell with a style keeps
        // its look.
        const std::string s = Attribute(c, "s");
        if (!s.empty()) {
          const long index = Index(s, static_cast<long>(styles.formats.size()));
          if (index >= 0) {
            const Style& style = styles.formats[static_cast<size_t>(index)];
            // Needed although ReadStyles checks the ids: its fallback to font 0 points at nothing
            // when the file lists no fonts.
            if (static_cast<size_t>(style.font) < styles.fonts.size())
              cell.font = styles.fonts[static_cast<size_t>(style.font)];
            cell.numberFormat = style.numberFormat;
            cell.horizontalAlignment = style.alignment;
            cell.indent = style.indent;
          }
        }
        const std::string type = Attribute(c, "t");
        xmlNode* v = Child(c, "v");
        // Tested before the missing <v>, because an inline string keeps its text in <is> and has
        // no <v>.
        if (type == "inlineStr") {
          if (xmlNode* is = Child(c, "is")) {
            cell.kind = Cell::Text;
            cell.text = kywin::Utf8ToUtf16(ItemText(is));
          }
        } else if (!v) {
          continue;
        } else if (type == "s") {
          const long index = Index(Content(v), static_cast<long>(strings.size()));
          // Unlike a bad style index, which only loses the look, a bad string index would lose
          // content, so the whole read fails.
          if (index < 0)
            throw Failure{"a shared string index outside the table"};
          cell.kind = Cell::Text;
          cell.text = strings[static_cast<size_t>(index)];
        } else if (type == "str" || type == "e") {
          // The text result of a formula, or an error such as "#N/A" kept as plain text. The
          // formula itself is not read.
          cell.kind = Cell::Text;
          cell.text = kywin::Utf8ToUtf16(Content(v));
        } else {
          // Any other type is taken as a number, including cells with no type. A boolean arrives
          // as 1 or 0 and becomes that number.
          double number = 0;
          if (!Number(Content(v), number))
            throw Failure{"a number cell without a number"};
          cell.kind = Cell::Number;
          cell.number = number;
        }
      }
    }
  if (xmlNode* merges = Child(root, "mergeCells"))
    for (xmlNode* m = merges->children; m; m = m->next) {
      Merge merge;
      if (!Is(m, "mergeCell"))
        continue;
      if (!ParseRange(Attribute(m, "ref"), merge))
        throw Failure{"a merged range without a valid address"};
      if (sheet.merges.size() >= kMaxCells)
        throw Failure{"too many merged ranges"};
      sheet.merges.push_back(merge);
    }
  // Blank cells under a merge (not its first) carry nothing the sheet shows: not kept.
  const MergeIndex index(sheet);
  // Erasing gives the next iterator, so only the other branch advances. A covered cell that has a
  // value stays in the model, though SaveWorkbook does not write it.
  for (auto it = sheet.cells.begin(); it != sheet.cells.end();)
    if (it->second.kind == Cell::Empty && index.Hidden(it->first.first, it->first.second))
      it = sheet.cells.erase(it);
    else
      ++it;
}

// "worksheets/sheet1.xml" or "/xl/worksheets/sheet1.xml" as the archive names it.
std::string PartName(const std::string& target) {
  // Zip entry names have no leading slash. A relative target is taken from the workbook's folder,
  // so "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
  if (!target.empty() && target[0] == '/')
    return target.substr(1);
  return "xl/" + target;
}

} // namespace

// Reads the container, then the sheet list, relations, styles and strings, and last the sheets,
// which need all of those. On failure out is untouched; error may be null.
bool ReadWorkbook(const void* data, size_t size, Workbook& out, std::string* error) {
  // A static's initialiser runs once even when threads arrive together, so libxml2 is set up
  // before any of them parses.
  static const bool initialised = [] {
    xmlInitParser();
    return true;
  }();
  (void)initialised;
  Workbook made;
  try {
    if (!data || size == 0)
      throw Failure{"empty file"};
    Archive archive(data, size);
    if (!archive.Open())
      throw Failure{"not a zip archive"};
    std::string bytes;
    if (!archive.Part("xl/workbook.xml", bytes))
      throw Failure{"no workbook part"};
    std::vector<std::pair<std::string, std::string>> sheets; // name, relation id
    {
      const Document doc(bytes, "workbook");
      if (xmlNode* list = Child(doc.Root(), "sheets"))
        for (xmlNode* s = list->children; s; s = s->next)
          if (Is(s, "sheet")) {
            // Attribute compares local names, so "id" finds the r:id that links to the relations;
            // sheetId is a different name and does not match.
            sheets.emplace_back(Attribute(s, "name"), Attribute(s, "id"));
            if (sheets.size() > kMaxSheets)
              throw Failure{"too many sheets"};
          }
    }
    if (sheets.empty())
      throw Failure{"a workbook without sheets"};
    std::map<std::string, std::string> targets;
    if (!archive.Part("xl/_rels/workbook.xml.rels", bytes))
      throw Failure{"no workbook relations"};
    {
      const Document doc(bytes, "relations");
      for (xmlNode* r = doc.Root()->children; r; r = r->next)
        if (Is(r, "Relationship"))
          targets[Attribute(r, "Id")] = Attribute(r, "Target");
    }
    Styles styles;
    // Styles and shared strings are optional parts. Without them the tables stay empty: cells keep
    // their default look, while a cell that refers to a shared string fails.
    if (archive.Part("xl/styles.xml", bytes))
      styles = ReadStyles(bytes);
    std::vector<std::u16string> strings;
    if (archive.Part("xl/sharedStrings.xml", bytes))
      strings = ReadSharedStrings(bytes);
    size_t cellCount = 0;
    for (const auto& [name, id] : sheets) {
      // A sheet is found in two steps: its relation id gives a target, and the target gives the
      // part's name. The sheets keep the order of the workbook's list.
      const auto target = targets.find(id);
      if (target == targets.end())
        throw Failure{"sheet '" + name + "' has no part"};
      if (!archive.Part(PartName(target->second), bytes))
        throw Failure{"sheet '" + name + "' part is missing"};
      auto sheet = std::make_shared<Sheet>();
      sheet->name = kywin::Utf8ToUtf16(name);
      ReadSheet(bytes, styles, strings, *sheet, cellCount);
      made.sheets.push_back(sheet);
    }
  } catch (const Failure& failure) {
    if (error)
      *error = failure.reason;
    return false;
  }
  // Reached only when every sheet was read, so the caller never sees a half-filled workbook.
  out = std::move(made);
  return true;
}

bool ReadWorkbookFile(const std::string& path, Workbook& out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error)
      *error = "cannot open " + path;
    return false;
  }
  // The whole file is held in memory until ReadWorkbook returns, as the Archive reads from it. A
  // file of no bytes opens here and is refused there as "empty file".
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ReadWorkbook(bytes.data(), bytes.size(), out, error);
}

} // namespace kyexcel
