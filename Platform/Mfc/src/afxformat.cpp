// CStringW::Format and AppendFormat: printf-style formatting over UTF-16 through the C runtime's
// wide formatting, as MFC does (the meanings are listed in wchar_crt.h).

#include <afx.h>
#include <wchar_crt.h>

#include <cstdarg>
#include <string>

namespace {

// The text of the format; false (and nothing) for a NULL format.
bool FormatText(std::u16string& out, LPCWSTR format, va_list args) {
  if (!format)
    return false;
  // The length first, then the text: the arguments are read twice.
  va_list counting;
  va_copy(counting, args);
  int length = -1;
  try {
    length = _vscwprintf(format, counting);
  } catch (...) {
    va_end(counting);
    throw;
  }
  va_end(counting);
  if (length < 0)
    AfxThrowMemoryException(); // longer than a string can hold
  out.assign(static_cast<size_t>(length) + 1, u'\0');
  _vsnwprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<size_t>(length));
  // A zero character would cut the text short wherever it is read as a C string.
  std::erase(out, u'\0');
  return true;
}

} // namespace

void CStringW::FormatV(LPCWSTR pszFormat, va_list args) {
  std::u16string out;
  FormatText(out, pszFormat, args);
  m_str.swap(out);
}

void CStringW::AppendFormatV(LPCWSTR pszFormat, va_list args) {
  std::u16string out;
  if (FormatText(out, pszFormat, args))
    m_str += out;
}

void CStringW::Format(LPCWSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  FormatV(pszFormat, args);
  va_end(args);
}

void CStringW::AppendFormat(LPCWSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  AppendFormatV(pszFormat, args);
  va_end(args);
}
