// The Excel driver's reading of connection strings and statements: exact forms, quoted
// names and values read up to their closing mark with the doubled mark taken as one.
#include <kyado/excel_driver.h>

namespace kyado {
namespace {

// A reader over the text that only moves forward and never past its end.
class Reader {
public:
  explicit Reader(std::u16string_view text) : text_(text) {}
  bool Literal(std::u16string_view word) {
    // Near the end of the text substr returns a shorter view, so a word longer than what is left
    // compares unequal and nothing is consumed. The match is exact, case and spaces included.
    if (text_.substr(at_, word.size()) != word)
      return false;
    at_ += word.size();
    return true;
  }
  // open ... close, where close doubled stands for one close inside.
  bool Quoted(char16_t open, char16_t close, std::u16string& out) {
    out.clear();
    if (!Literal(std::u16string_view(&open, 1)))
      return false;
    while (at_ < text_.size()) {
      const char16_t c = text_[at_++];
      // A NUL inside the marks refuses the whole text, so no name or value read here carries one.
      if (c == u'\0')
        return false;
      if (c != close) {
        out += c;
        continue;
      }
      // A closing mark followed by another one stands for itself: [a]]b] gives a]b, and the lone ]
      // after b ends the name. An opening mark inside needs no doubling.
      if (at_ < text_.size() && text_[at_] == close) {
        out += close;
        ++at_;
        continue;
      }
      return true;
    }
    return false;
  }
  bool AtEnd() const { return at_ == text_.size(); }
  std::u16string_view Rest() {
    const std::u16string_view rest = text_.substr(at_);
    at_ = text_.size();
    return rest;
  }

private:
  std::u16string_view text_;
  size_t at_ = 0;
};

bool Name(Reader& r, std::u16string& out) { return r.Quoted(u'[', u']', out) && !out.empty(); }

bool ParseCreate(Reader& r, Statement& s) {
  s.kind = StatementKind::CreateTable;
  if (!Name(r, s.table) || !r.Literal(u"("))
    return false;
  // The body runs before a comma is looked for, so an empty column list is refused, and so is a
  // comma with no column after it.
  do {
    std::u16string column;
    if (!Name(r, column) || !r.Literal(u" TEXT"))
      return false;
    s.columns.push_back(std::move(column));
    if (s.columns.size() > kMaxColumns)
      return false;
  } while (r.Literal(u","));
  return r.Literal(u")") && r.AtEnd();
}

bool ParseInsert(Reader& r, Statement& s) {
  s.kind = StatementKind::Insert;
  if (!Name(r, s.table) || !r.Literal(u"("))
    return false;
  do {
    std::u16string column;
    if (!Name(r, column))
      return false;
    s.columns.push_back(std::move(column));
    if (s.columns.size() > kMaxColumns)
      return false;
  } while (r.Literal(u","));
  if (!r.Literal(u") VALUES("))
    return false;
  do {
    std::u16string value;
    if (!r.Quoted(u'\'', u'\'', value))
      return false;
    s.values.push_back(std::move(value));
    // Stopping once the values outnumber the columns keeps this list within the column limit too.
    // Too few values are caught by the size comparison at the end.
    if (s.values.size() > s.columns.size())
      return false;
  } while (r.Literal(u","));
  return r.Literal(u")") && r.AtEnd() && s.values.size() == s.columns.size();
}

} // namespace

bool ParseConnectionString(std::u16string_view text, ConnectionSpec& spec) {
  Reader r(text);
  std::u16string created;
  if (!r.Literal(u"DRIVER=") || !r.Quoted(u'{', u'}', spec.driver) || spec.driver.empty() ||
      !r.Literal(u";DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB=") || !r.Quoted(u'"', u'"', created) ||
      !r.Literal(u";DBQ="))
    return false;
  // The bare path runs to the end: a ';' would start another attribute.
  spec.path = std::u16string(r.Rest());
  if (spec.path.empty() || spec.path.find_first_of(u";\"\0") != std::u16string::npos ||
      created.find_first_of(u"\"\0") != std::u16string::npos)
    return false;
  // CREATE_DB and DBQ must give the same path, letter for letter, once the quotes are taken off.
  // Another spelling of the same file is refused.
  return created == spec.path;
}

bool ParseStatement(std::u16string_view text, Statement& statement) {
  // Clears what an earlier parse left in the caller's object. After a false return it can hold the
  // part read before the mismatch, so callers should use it only on true.
  statement = Statement();
  Reader r(text);
  if (r.Literal(u"CREATE TABLE "))
    return ParseCreate(r, statement);
  if (r.Literal(u"INSERT INTO "))
    return ParseInsert(r, statement);
  return false;
}

bool IsValidSheetName(std::u16string_view name) {
  if (name.empty() || name.size() > 31 || name.front() == u'\'' || name.back() == u'\'')
    return false;
  return name.find_first_of(u"[]:*?/\\") == std::u16string_view::npos;
}

} // namespace kyado
