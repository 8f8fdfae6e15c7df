#include "Dialogs/DialogValues.h"

#include <KyrGeometry.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cmath>
#include <string>
#include <string_view>

NumberGText FormatNumberGText(double x) {
  // to_chars gives what "%g" gives in the C locale, without the cost of a formatted print: a
  // list of a few thousand steels shows nine numbers a line.
  NumberGText out{};
  char buffer[32];
  if (x > -1e6 && x < 1e6 && x == std::trunc(x) && !(x == 0 && std::signbit(x))) {
    // Whole numbers of up to six digits, as most stored values are, are their digits under "%g".
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long>(x)).ptr;
    std::copy(static_cast<const char*>(buffer), end, out.text);
    out.text[end - buffer] = u'\0';
    return out;
  }
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 6);
  if (error != std::errc()) {
    KyrStringW text;
    text.Format(u"%g", x);
    const std::u16string_view view(static_cast<const WCHAR*>(text));
    const size_t n = std::min(view.size(), std::size(out.text) - 1);
    std::copy_n(view.data(), n, out.text);
    out.text[n] = u'\0';
    return out;
  }
  size_t n = 0;
  for (const char* c = buffer; c != end; ++c)
    out.text[n++] = static_cast<char16_t>(*c);
  out.text[n] = u'\0';
  return out;
}

KyrStringW FormatNumberG(double x) { return KyrStringW(FormatNumberGText(x).text); }

double ParseReal(const WCHAR* text) { return KyrStringW(text ? text : u"").ToDoubleAnySeparator(u".,"); }

bool IsRealText(const WCHAR* text) {
  std::u16string_view view(text ? text : u"");
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (!view.empty() && blank(view.front()))
    view.remove_prefix(1);
  while (!view.empty() && blank(view.back()))
    view.remove_suffix(1);
  std::string narrow;
  for (char16_t c : view) {
    // Digits, signs, the separators and the exponent only: no "inf", "nan" or hexadecimal.
    if (!((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u',' || c == u'e' || c == u'E'))
      return false;
    narrow += c == u',' ? '.' : static_cast<char>(c);
  }
  const char* first = narrow.data();
  const char* last = first + narrow.size();
  if (first != last && *first == '+')
    ++first;
  double value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last && first != last && std::isfinite(value);
}

int ParseInteger(const WCHAR* text) { return KyrStringW(text ? text : u"").ToInt(); }

void StringToParserValue(const WCHAR* text, EntityParam& value) {
  switch (value.m_nType) {
  case KYRPARAM_NUMBER: value.m_dValue = ParseReal(text); break;
  case KYRPARAM_TEXT: value.m_strText = text ? text : u""; break;
  default: value.SetDouble(KYRPARAM_UNSET); break;
  }
}

KyrStringW ParserValueToString(const EntityParam& value) {
  switch (value.m_nType) {
  case KYRPARAM_NUMBER: return FormatNumberG(value.m_dValue);
  case KYRPARAM_TEXT: return value.m_strText;
  default: return KyrStringW();
  }
}
