// The Excel driver reads the statements and the connection string a caller hands the ADO
// connection. The input's first byte chooses which, the rest is the text: UTF-16LE, or with
// the first byte odd each byte as one character (so plain seeds stay readable). The reader
// must take or refuse it without reading outside; what it takes, written back with the
// doubling rules, reads back the same.
#include <kyado/excel_driver.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_ado_excel {

namespace {

#define Check(ok)                                                          \
  do {                                                                     \
    if (!(ok)) {                                                           \
      std::fprintf(stderr, "check failed (line %d): %s\n", __LINE__, #ok); \
      std::abort();                                                        \
    }                                                                      \
  } while (0)

std::u16string Doubled(const std::u16string& text, char16_t open, char16_t close) {
  std::u16string out(1, open);
  for (char16_t c : text) {
    out += c;
    if (c == close)
      out += close;
  }
  out += close;
  return out;
}

std::u16string Write(const kyado::Statement& s) {
  std::u16string text =
      (s.kind == kyado::StatementKind::CreateTable ? u"CREATE TABLE " : u"INSERT INTO ") + Doubled(s.table, u'[', u']');
  text += u'(';
  for (size_t i = 0; i < s.columns.size(); ++i) {
    text += (i ? u"," : u"") + Doubled(s.columns[i], u'[', u']');
    if (s.kind == kyado::StatementKind::CreateTable)
      text += u" TEXT";
  }
  text += u')';
  if (s.kind == kyado::StatementKind::Insert) {
    text += u" VALUES(";
    for (size_t i = 0; i < s.values.size(); ++i)
      text += (i ? u"," : u"") + Doubled(s.values[i], u'\'', u'\'');
    text += u')';
  }
  return text;
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_ado_excel, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  if (size < 1)
    return 0;
  const uint8_t mode = data[0];
  std::u16string text;
  if (mode & 1) {
    for (size_t i = 1; i < size; ++i)
      text += static_cast<char16_t>(data[i]);
  } else {
    for (size_t i = 1; i + 1 < size; i += 2)
      text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  }
  if (mode & 2) {
    kyado::ConnectionSpec spec;
    if (kyado::ParseConnectionString(text, spec)) {
      Check(!spec.driver.empty() && !spec.path.empty());
      const std::u16string again = u"DRIVER=" + Doubled(spec.driver, u'{', u'}') +
                                   u";DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB=\"" + spec.path + u"\";DBQ=" +
                                   spec.path;
      Check(again == text);
    }
  } else {
    kyado::Statement s;
    if (kyado::ParseStatement(text, s)) {
      Check(!s.table.empty() && !s.columns.empty() && s.columns.size() <= kyado::kMaxColumns);
      Check(s.kind == kyado::StatementKind::CreateTable ? s.values.empty() : s.values.size() == s.columns.size());
      Check(Write(s) == text);
    }
    kyado::IsValidSheetName(text);
  }
  return 0;
}

} // namespace fuzz_ado_excel
