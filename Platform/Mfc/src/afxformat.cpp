// CStringW::Format and AppendFormat: printf-style formatting over UTF-16 with the meanings of
// the wide printf family the plug-ins were written for (%s is UTF-16 text, %S narrow text,
// long is 32 bits). Numbers go through the C library's narrow printf, one conversion at a time.

#include <afx.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// Widths and precisions beyond this are cut to it, so a stray number in a format cannot ask
// for gigabytes.
constexpr int kMaxField = 1 << 20;

enum class Size { Default, Char, Short, Long, LongLong, Pointer, LongDouble, Wide };

struct Directive {
  bool left = false;
  bool plus = false;
  bool blank = false;
  bool alternate = false;
  bool zero = false;
  int width = 0;
  int precision = -1;  // -1: none
  Size size = Size::Default;
};

int ReadNumber(const WCHAR*& p) {
  int value = 0;
  while (*p >= u'0' && *p <= u'9') {
    value = value * 10 + (*p - u'0');
    if (value > kMaxField) value = kMaxField;
    ++p;
  }
  return value;
}

void Pad(std::u16string& out, std::u16string_view body, const Directive& d) {
  const size_t width = static_cast<size_t>(d.width);
  if (!d.left && body.size() < width) out.append(width - body.size(), u' ');
  out += body;
  if (d.left && body.size() < width) out.append(width - body.size(), u' ');
}

std::u16string Widen(const char* text, int length) {
  std::u16string out;
  if (!text || length <= 0) return out;
  const int n = ::MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  const int written = ::MultiByteToWideChar(CP_ACP, 0, text, length, out.data(), n);
  out.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return out;
}

// One numeric conversion through the narrow printf, rebuilt from the parsed directive.
template <class T>
void PrintNumber(std::u16string& out, const Directive& d, const char* lengthModifier, char conversion, T value) {
  std::string format = "%";
  if (d.left) format += '-';
  if (d.plus) format += '+';
  if (d.blank) format += ' ';
  if (d.alternate) format += '#';
  if (d.zero) format += '0';
  if (d.width > 0) format += std::to_string(d.width);
  if (d.precision >= 0) format += "." + std::to_string(d.precision);
  format += lengthModifier;
  format += conversion;
  const int n = std::snprintf(nullptr, 0, format.c_str(), value);
  if (n <= 0) return;
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), format.c_str(), value);
  for (int i = 0; i < n; ++i) out += static_cast<char16_t>(static_cast<unsigned char>(text[static_cast<size_t>(i)]));
}

void PrintText(std::u16string& out, const Directive& d, std::u16string_view text) {
  if (d.precision >= 0 && text.size() > static_cast<size_t>(d.precision)) text = text.substr(0, static_cast<size_t>(d.precision));
  Pad(out, text, d);
}

void FormatInto(std::u16string& out, LPCWSTR format, va_list args) {
  if (!format) return;
  va_list ap;
  va_copy(ap, args);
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
    for (;; ++p) {
      if (*p == u'-') d.left = true;
      else if (*p == u'+') d.plus = true;
      else if (*p == u' ') d.blank = true;
      else if (*p == u'#') d.alternate = true;
      else if (*p == u'0') d.zero = true;
      else break;
    }
    if (*p == u'*') {
      ++p;
      const int w = va_arg(ap, int);
      if (w < 0) d.left = true;
      d.width = w < 0 ? (w < -kMaxField ? kMaxField : -w) : (w > kMaxField ? kMaxField : w);
    } else {
      d.width = ReadNumber(p);
    }
    if (*p == u'.') {
      ++p;
      if (*p == u'*') {
        ++p;
        const int prec = va_arg(ap, int);
        d.precision = prec < 0 ? -1 : (prec > kMaxField ? kMaxField : prec);
      } else {
        d.precision = ReadNumber(p);
      }
    }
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
    const WCHAR conversion = *p;
    if (!conversion) {
      out.append(start, p);  // an unfinished directive at the end stays as it stands
      break;
    }
    ++p;
    switch (conversion) {
      case u'd':
      case u'i': {
        long long v = 0;
        switch (d.size) {
          case Size::Char: v = static_cast<signed char>(va_arg(ap, int)); break;
          case Size::Short: v = static_cast<short>(va_arg(ap, int)); break;
          case Size::LongLong: v = va_arg(ap, long long); break;
          case Size::Pointer: v = static_cast<long long>(va_arg(ap, intptr_t)); break;
          default: v = va_arg(ap, int); break;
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
          case Size::Char: v = static_cast<unsigned char>(va_arg(ap, unsigned int)); break;
          case Size::Short: v = static_cast<unsigned short>(va_arg(ap, unsigned int)); break;
          case Size::LongLong: v = va_arg(ap, unsigned long long); break;
          case Size::Pointer: v = static_cast<unsigned long long>(va_arg(ap, uintptr_t)); break;
          default: v = va_arg(ap, unsigned int); break;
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
      case u'A':
        PrintNumber(out, d, "", static_cast<char>(conversion), va_arg(ap, double));
        break;
      case u'c':
      case u'C': {
        const bool narrow = conversion == u'c' ? d.size == Size::Short : (d.size != Size::Long && d.size != Size::Wide);
        const unsigned int v = va_arg(ap, unsigned int);
        std::u16string ch;
        if (narrow) {
          const char c = static_cast<char>(v);
          ch = Widen(&c, 1);
        } else {
          ch.assign(1, static_cast<char16_t>(v));
        }
        // A zero character would cut the text short wherever it is read as a C string.
        if (!ch.empty() && ch[0] == 0) ch.clear();
        d.precision = -1;
        PrintText(out, d, ch);
        break;
      }
      case u's':
      case u'S': {
        const bool narrow = conversion == u's' ? d.size == Size::Short : (d.size != Size::Long && d.size != Size::Wide);
        if (narrow) {
          const char* s = va_arg(ap, const char*);
          if (!s) {
            PrintText(out, d, u"(null)");
            break;
          }
          // Only the characters the precision lets through are read.
          size_t n = 0;
          while (s[n] && (d.precision < 0 || n < static_cast<size_t>(d.precision))) ++n;
          Directive whole = d;
          whole.precision = -1;
          PrintText(out, whole, Widen(s, static_cast<int>(n)));
        } else {
          const WCHAR* s = va_arg(ap, const WCHAR*);
          if (!s) {
            PrintText(out, d, u"(null)");
            break;
          }
          size_t n = 0;
          while (s[n] && (d.precision < 0 || n < static_cast<size_t>(d.precision))) ++n;
          PrintText(out, d, std::u16string_view(s, n));
        }
        break;
      }
      case u'p': {
        char text[17];
        std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(va_arg(ap, void*))));
        std::u16string wide(text, text + 16);
        d.precision = -1;
        PrintText(out, d, wide);
        break;
      }
      default:
        out.append(start, p);  // unknown (and %n): copied as it stands
        break;
    }
  }
  va_end(ap);
}

}  // namespace

void CStringW::FormatV(LPCWSTR pszFormat, va_list args) {
  std::u16string out;
  FormatInto(out, pszFormat, args);
  m_str.swap(out);
}

void CStringW::AppendFormatV(LPCWSTR pszFormat, va_list args) {
  std::u16string out;
  FormatInto(out, pszFormat, args);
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
