// The C runtime's wide formatting (_vscwprintf, _vsnwprintf); the meanings are listed in
// wchar_crt.h. Numbers go through the C library's narrow printf, one conversion at a time.
#include "internal.h"

#include <wchar_crt.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// Widths and precisions beyond this are cut to it.
constexpr int kMaxField = 1 << 20;

enum class Size { Default, Char, Short, Long, LongLong, Pointer, LongDouble, Wide };

struct Directive {
  bool left = false;
  bool plus = false;
  bool blank = false;
  bool alternate = false;
  bool zero = false;
  int width = 0;
  int precision = -1; // -1: none
  Size size = Size::Default;
};

int ReadNumber(const WCHAR*& p) {
  int value = 0;
  while (*p >= u'0' && *p <= u'9') {
    value = value * 10 + (*p - u'0');
    if (value > kMaxField)
      value = kMaxField;
    ++p;
  }
  return value;
}

// The body padded with blanks to the width, and cut to the precision first when it has one.
void PrintText(std::u16string& out, const Directive& d, std::u16string_view body) {
  if (d.precision >= 0 && body.size() > static_cast<size_t>(d.precision))
    body = body.substr(0, static_cast<size_t>(d.precision));
  const size_t width = static_cast<size_t>(d.width);
  if (!d.left && body.size() < width)
    out.append(width - body.size(), u' ');
  out += body;
  if (d.left && body.size() < width)
    out.append(width - body.size(), u' ');
}

// One numeric conversion through the narrow printf, rebuilt from the parsed directive.
template <class T>
void PrintNumber(std::u16string& out, const Directive& d, const char* lengthModifier, char conversion, T value) {
  std::string format = "%";
  if (d.left)
    format += '-';
  if (d.plus)
    format += '+';
  if (d.blank)
    format += ' ';
  if (d.alternate)
    format += '#';
  if (d.zero)
    format += '0';
  if (d.width > 0)
    format += std::to_string(d.width);
  if (d.precision >= 0)
    format += "." + std::to_string(d.precision);
  format += lengthModifier;
  format += conversion;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int n = std::snprintf(nullptr, 0, format.c_str(), value);
  if (n <= 0)
    return;
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), format.c_str(), value);
#pragma GCC diagnostic pop
  // Digits, signs, letters: ASCII.
  for (int i = 0; i < n; ++i)
    out += static_cast<char16_t>(static_cast<unsigned char>(text[static_cast<size_t>(i)]));
}

// Up to limit characters (all with a negative limit) of a terminated text.
template <class CH> size_t TextLength(const CH* text, int limit) {
  size_t n = 0;
  while (text[n] && (limit < 0 || n < static_cast<size_t>(limit)))
    ++n;
  return n;
}

// The flags of a directive.
void ReadFlags(const WCHAR*& p, Directive& d) {
  for (;; ++p) {
    if (*p == u'-')
      d.left = true;
    else if (*p == u'+')
      d.plus = true;
    else if (*p == u' ')
      d.blank = true;
    else if (*p == u'#')
      d.alternate = true;
    else if (*p == u'0')
      d.zero = true;
    else
      break;
  }
}

// The width and the precision of a directive, each a number or * (an argument).
void ReadWidthAndPrecision(const WCHAR*& p, Directive& d, va_list* ap) {
  if (*p == u'*') {
    ++p;
    const int w = va_arg(*ap, int);
    if (w < 0)
      d.left = true;
    d.width = w < 0 ? (w < -kMaxField ? kMaxField : -w) : (w > kMaxField ? kMaxField : w);
  } else {
    d.width = ReadNumber(p);
  }
  if (*p == u'.') {
    ++p;
    if (*p == u'*') {
      ++p;
      const int prec = va_arg(*ap, int);
      d.precision = prec < 0 ? -1 : (prec > kMaxField ? kMaxField : prec);
    } else {
      d.precision = ReadNumber(p);
    }
  }
}

// The size of a directive's argument.
void ReadSize(const WCHAR*& p, Directive& d) {
  if (p[0] == u'h' && p[1] == u'h') {
    d.size = Size::Char;
    p += 2;
  } else if (p[0] == u'h') {
    d.size = Size::Short;
    ++p;
  } else if (p[0] == u'l' && p[1] == u'l') {
    d.size = Size::LongLong;
    p += 2;
  } else if (p[0] == u'l') {
    d.size = Size::Long;
    ++p;
  } else if (p[0] == u'w') {
    d.size = Size::Wide;
    ++p;
  } else if (p[0] == u'L') {
    d.size = Size::LongDouble;
    ++p;
  } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
    d.size = Size::LongLong;
    p += 3;
  } else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') {
    d.size = Size::Long;
    p += 3;
  } else if (p[0] == u'I' || p[0] == u'z' || p[0] == u't' || p[0] == u'j') {
    d.size = Size::Pointer;
    ++p;
  }
}

// The argument of a directive, converted; an unknown conversion (and %n) copies the directive,
// start to p, as it stands.
void PrintArgument(std::u16string& out, Directive& d, WCHAR conversion, bool narrow, const WCHAR* start, const WCHAR* p,
                   va_list* ap) {
  switch (conversion) {
  case u'd':
  case u'i': {
    long long v = 0;
    switch (d.size) {
    case Size::Char: v = static_cast<signed char>(va_arg(*ap, int)); break;
    case Size::Short: v = static_cast<short>(va_arg(*ap, int)); break;
    case Size::LongLong: v = va_arg(*ap, long long); break;
    case Size::Pointer: v = static_cast<long long>(va_arg(*ap, intptr_t)); break;
    default: v = va_arg(*ap, int); break;
    }
    PrintNumber(out, d, "ll", 'd', v);
    break;
  }
  case u'u':
  case u'o':
  case u'x':
  case u'X': {
    unsigned long long v = 0;
    switch (d.size) {
    case Size::Char: v = static_cast<unsigned char>(va_arg(*ap, unsigned int)); break;
    case Size::Short: v = static_cast<unsigned short>(va_arg(*ap, unsigned int)); break;
    case Size::LongLong: v = va_arg(*ap, unsigned long long); break;
    case Size::Pointer: v = static_cast<unsigned long long>(va_arg(*ap, uintptr_t)); break;
    default: v = va_arg(*ap, unsigned int); break;
    }
    PrintNumber(out, d, "ll", static_cast<char>(conversion), v);
    break;
  }
  case u'f':
  case u'F':
  case u'e':
  case u'E':
  case u'g':
  case u'G':
  case u'a':
  case u'A': PrintNumber(out, d, "", static_cast<char>(conversion), va_arg(*ap, double)); break;
  case u'c':
  case u'C': {
    const unsigned int v = va_arg(*ap, unsigned int);
    const char c = static_cast<char>(v);
    d.precision = -1;
    PrintText(out, d, narrow ? kywin::detail::ToWide(CP_ACP, {&c, 1}) : std::u16string(1, static_cast<char16_t>(v)));
    break;
  }
  case u's':
  case u'S': {
    if (narrow) {
      const char* s = va_arg(*ap, const char*);
      // Only the bytes the precision lets through are read.
      PrintText(out, d, s ? kywin::detail::ToWide(CP_ACP, {s, TextLength(s, d.precision)}) : u"(null)");
    } else {
      const WCHAR* s = va_arg(*ap, const WCHAR*);
      PrintText(out, d, s ? std::u16string_view(s, TextLength(s, d.precision)) : u"(null)");
    }
    break;
  }
  case u'p': {
    Directive hex;
    hex.width = 16;
    hex.zero = true;
    std::u16string text;
    PrintNumber(text, hex, "ll", 'X', static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(va_arg(*ap, void*))));
    d.precision = -1;
    PrintText(out, d, text);
    break;
  }
  default:
    out.append(start, p); // unknown (and %n): copied as it stands
    break;
  }
}

void FormatInto(std::u16string& out, const WCHAR* format, va_list args) {
  va_list ap;
  va_copy(ap, args);
  try {
    const WCHAR* p = format;
    while (*p) {
      if (*p != u'%') {
        out += *p++;
        continue;
      }
      const WCHAR* start = p++;
      if (*p == u'%') {
        out += u'%';
        ++p;
        continue;
      }
      Directive d;
      ReadFlags(p, d);
      ReadWidthAndPrecision(p, d, &ap);
      ReadSize(p, d);
      const WCHAR conversion = *p;
      if (!conversion) {
        out.append(start, p); // an unfinished directive at the end stays as it stands
        break;
      }
      ++p;
      // h and hh make %c and %s narrow; %C and %S are narrow unless l or w makes them wide.
      const bool narrow = (conversion == u'c' || conversion == u's') ? (d.size == Size::Short || d.size == Size::Char)
                                                                     : (d.size != Size::Long && d.size != Size::Wide);
      PrintArgument(out, d, conversion, narrow, start, p, &ap);
    }
  } catch (...) {
    va_end(ap);
    throw;
  }
  va_end(ap);
}

// The text of a format; false for a NULL format or a text longer than an int can count.
bool Format(std::u16string& out, const WCHAR* format, va_list args) {
  if (!format)
    return false;
  FormatInto(out, format, args);
  return out.size() <= static_cast<size_t>(INT_MAX);
}

} // namespace

extern "C" {

int __cdecl _vscwprintf(const WCHAR* format, va_list argptr) {
  std::u16string text;
  if (!Format(text, format, argptr))
    return -1;
  return static_cast<int>(text.size());
}

int __cdecl _vsnwprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list argptr) {
  if (!buffer && count > 0)
    return -1;
  std::u16string text;
  if (!Format(text, format, argptr))
    return -1;
  if (count == 0)
    return static_cast<int>(text.size());
  std::copy_n(text.data(), std::min(text.size(), count), buffer);
  if (text.size() < count)
    buffer[text.size()] = 0;
  return text.size() <= count ? static_cast<int>(text.size()) : -1;
}

} // extern "C"

extern "C" int __cdecl _wtoi(const WCHAR* text) {
  if (!text)
    return 0;
  const WCHAR* p = text;
  while (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r' || *p == u'\v' || *p == u'\f')
    ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-')
    negative = *p++ == u'-';
  long long value = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    value = value * 10 + (*p - u'0');
    if (value > 2147483648LL)
      return negative ? INT_MIN : INT_MAX;
  }
  if (negative)
    return value >= 2147483648LL ? INT_MIN : static_cast<int>(-value);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}
