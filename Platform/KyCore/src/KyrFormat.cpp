// KyrStringW::Format: printf-style formatting over UTF-16, with the meanings the
// plug-ins were written for (those of the wide printf family of their platform):
//
//   %s %ls %ws   UTF-16 text (null prints "(null)")      %S %hs  narrow text (system code page)
//   %c %lc       UTF-16 character                         %hc     narrow character
//   %d %i %u %x %X   int; with l also 32 bits (long is 32-bit there); with ll or I64 64 bits;
//                    with I, z, t, j pointer-sized; with h short, hh char
//   %f %e %g     double (l and L accepted); the decimal point of the C locale, as printf
//   %p           pointer as 16 upper-case hex digits       %%      a percent sign
// Flags - + blank # 0, width and precision (also '*') as in printf. An unknown or
// unfinished conversion is copied as it stands; %n is not supported and copied too.

#include "KyrStringBuffer.h"

#include <KyrString.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

// Widths and precisions beyond this are cut to it, so that a stray number in a
// format cannot ask for gigabytes.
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

void Pad(std::u16string& out, const std::u16string& body, const Directive& directive) {
  const size_t width = static_cast<size_t>(directive.width);
  if (body.size() >= width) {
    out += body;
    return;
  }
  const std::u16string fill(width - body.size(), u' ');
  if (directive.left) {
    out += body;
    out += fill;
  } else {
    out += fill;
    out += body;
  }
}

std::u16string Widen(const char* text, int length) {
  std::u16string out;
  if (length <= 0)
    return out;
  const int n = ::MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
  if (n <= 0)
    return out;
  out.resize(static_cast<size_t>(n));
  const int written = ::MultiByteToWideChar(CP_ACP, 0, text, length, out.data(), n);
  out.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return out;
}

// Narrow printf of one numeric conversion, rebuilt from the parsed directive.
template <class T> std::u16string PrintNumber(const Directive& directive, const char* lengthModifier, char conversion, T value) {
  std::string format = "%";
  if (directive.left)
    format += '-';
  if (directive.plus)
    format += '+';
  if (directive.blank)
    format += ' ';
  if (directive.alternate)
    format += '#';
  if (directive.zero)
    format += '0';
  format += std::to_string(directive.width);
  if (directive.precision >= 0)
    format += '.' + std::to_string(directive.precision);
  format += lengthModifier;
  format += conversion;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int n = std::snprintf(nullptr, 0, format.c_str(), value);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0)
    std::snprintf(text.data(), text.size() + 1, format.c_str(), value);
#pragma GCC diagnostic pop
  return std::u16string(text.begin(), text.end()); // digits, signs, letters: ASCII
}

} // namespace

namespace kycore_detail {

std::u16string FormatText(const WCHAR* format, va_list args) {
  std::u16string out;
  if (!format)
    return out;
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
    Directive directive;
    for (;; ++p) {
      if (*p == u'-')
        directive.left = true;
      else if (*p == u'+')
        directive.plus = true;
      else if (*p == u' ')
        directive.blank = true;
      else if (*p == u'#')
        directive.alternate = true;
      else if (*p == u'0')
        directive.zero = true;
      else
        break;
    }
    if (*p == u'*') {
      ++p;
      const int w = va_arg(args, int);
      if (w < 0) {
        directive.left = true;
        directive.width = w == INT_MIN ? kMaxField : (-w > kMaxField ? kMaxField : -w);
      } else {
        directive.width = w > kMaxField ? kMaxField : w;
      }
    } else {
      directive.width = ReadNumber(p);
    }
    if (*p == u'.') {
      ++p;
      if (*p == u'*') {
        ++p;
        const int prec = va_arg(args, int);
        directive.precision = prec < 0 ? -1 : (prec > kMaxField ? kMaxField : prec);
      } else {
        directive.precision = ReadNumber(p);
      }
    }
    if (p[0] == u'h' && p[1] == u'h') {
      directive.size = Size::Char;
      p += 2;
    } else if (p[0] == u'h') {
      directive.size = Size::Short;
      ++p;
    } else if (p[0] == u'l' && p[1] == u'l') {
      directive.size = Size::LongLong;
      p += 2;
    } else if (p[0] == u'l') {
      directive.size = Size::Long;
      ++p;
    } else if (p[0] == u'w') {
      directive.size = Size::Wide;
      ++p;
    } else if (p[0] == u'L') {
      directive.size = Size::LongDouble;
      ++p;
    } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
      directive.size = Size::LongLong;
      p += 3;
    } else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') {
      directive.size = Size::Long;
      p += 3;
    } else if (p[0] == u'I' || p[0] == u'z' || p[0] == u't' || p[0] == u'j') {
      directive.size = Size::Pointer;
      ++p;
    }
    const WCHAR conversion = *p;
    if (conversion == 0) {
      out.append(start, p);
      break;
    }
    ++p;
    switch (conversion) {
      case u'd':
      case u'i': {
        long long v;
        if (directive.size == Size::LongLong || directive.size == Size::Pointer)
          v = va_arg(args, long long);
        else if (directive.size == Size::Short)
          v = static_cast<short>(va_arg(args, int));
        else if (directive.size == Size::Char)
          v = static_cast<signed char>(va_arg(args, int));
        else
          v = va_arg(args, int);
        out += PrintNumber(directive, "ll", 'd', v);
        break;
      }
      case u'u':
      case u'x':
      case u'X': {
        unsigned long long v;
        if (directive.size == Size::LongLong || directive.size == Size::Pointer)
          v = va_arg(args, unsigned long long);
        else if (directive.size == Size::Short)
          v = static_cast<unsigned short>(va_arg(args, unsigned int));
        else if (directive.size == Size::Char)
          v = static_cast<unsigned char>(va_arg(args, unsigned int));
        else
          v = va_arg(args, unsigned int);
        out += PrintNumber(directive, "ll", static_cast<char>(conversion), v);
        break;
      }
      case u'f':
      case u'e':
      case u'g': {
        const double v = va_arg(args, double);
        out += PrintNumber(directive, "", static_cast<char>(conversion), v);
        break;
      }
      case u'c': {
        const int v = va_arg(args, int);
        std::u16string body;
        if (directive.size == Size::Short || directive.size == Size::Char) {
          const char narrow = static_cast<char>(v);
          body = Widen(&narrow, 1);
        } else {
          body.assign(1, static_cast<WCHAR>(v));
        }
        Pad(out, body, directive);
        break;
      }
      case u's':
      case u'S': {
        const bool narrow = conversion == u'S' ? (directive.size != Size::Long && directive.size != Size::Wide)
                                               : (directive.size == Size::Short || directive.size == Size::Char);
        const long long limit = directive.precision >= 0 ? directive.precision : -1;
        std::u16string body;
        if (narrow) {
          const char* text = va_arg(args, const char*);
          if (!text)
            body = u"(null)";
          else
            body = Widen(text, static_cast<int>(limit >= 0 ? TextLength(text, limit) : TextLength(text, kMaxLength)));
        } else {
          const WCHAR* text = va_arg(args, const WCHAR*);
          if (!text)
            body = u"(null)";
          else
            body.assign(text, static_cast<size_t>(limit >= 0 ? TextLength(text, limit) : TextLength(text, kMaxLength)));
        }
        if (limit >= 0 && body.size() > static_cast<size_t>(limit))
          body.resize(static_cast<size_t>(limit));
        Pad(out, body, directive);
        break;
      }
      case u'p': {
        const void* v = va_arg(args, const void*);
        Directive hex;
        hex.width = 16;
        hex.zero = true;
        std::u16string body = PrintNumber(hex, "ll", 'X', static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(v)));
        Pad(out, body, directive);
        break;
      }
      default:
        out.append(start, p);
        break;
    }
  }
  // The text of a string ends at its first zero (a %c of 0 ends it there).
  const size_t zero = out.find(u'\0');
  if (zero != std::u16string::npos)
    out.resize(zero);
  return out;
}

} // namespace kycore_detail

void KyrStringW::Format(const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string text;
  try {
    text = kycore_detail::FormatText(format, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
  kycore_detail::Buffer<WCHAR>::Assign(KyrStringAccess::Text(*this), text.data(), static_cast<long long>(text.size()));
}
