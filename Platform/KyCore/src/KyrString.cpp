// KyrStringW and KyrStringA.

#include "KyrStringBuffer.h"

#include <KyrString.h>

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <unicode/uchar.h>

using kycore_detail::Buffer;
using kycore_detail::TextLength;

namespace kycore_detail {

constinit EmptyBuffer gEmptyBuffer = {{-1, 0, 0}, {0}};

void ThrowOutOfMemory() {
  // The containers' convention for out of memory: the result code as a plain integer.
  throw static_cast<HRESULT>(E_OUTOFMEMORY);
}

} // namespace kycore_detail

namespace {

using WBuf = Buffer<WCHAR>;
using ABuf = Buffer<char>;

constexpr const WCHAR kWhiteSpace[] = u" \t\n\v\f\r";

bool InSet(WCHAR ch, const WCHAR* set) noexcept {
  if (!set)
    return false;
  for (const WCHAR* p = set; *p; ++p)
    if (*p == ch)
      return true;
  return false;
}

// The white space before a number that the number readers skip and TrimLeft trims: one pass,
// so that a caller who looks at a text trimmed sees it as the readers read it.
const WCHAR* SkipWhiteSpace(const WCHAR* p) noexcept {
  while (*p && InSet(*p, kWhiteSpace))
    ++p;
  return p;
}

std::u16string_view View(const KyrStringW& s) noexcept {
  return std::u16string_view(static_cast<const WCHAR*>(s), static_cast<size_t>(s.GetLength()));
}

KyrStringW FromRange(const WCHAR* text, long long length) {
  KyrStringW out;
  WBuf::Assign(KyrStringAccess::Text(out), text, length);
  return out;
}

int CompareOrdinal(const WCHAR* a, const WCHAR* b) noexcept {
  if (!a)
    a = u"";
  if (!b)
    b = u"";
  if (a == b)
    return 0;
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return static_cast<int>(*a) - static_cast<int>(*b);
}

// Trims characters of set (or white space) from the chosen ends.
void TrimWith(KyrStringW& s, bool left, bool right, const WCHAR* set, bool single, WCHAR ch) {
  const WCHAR* text = s;
  const long long length = s.GetLength();
  auto trimmed = [&](WCHAR c) { return single ? c == ch && ch != 0 : InSet(c, set); };
  long long first = 0;
  long long last = length;
  if (left)
    while (first < last && trimmed(text[first]))
      ++first;
  if (right)
    while (last > first && trimmed(text[last - 1]))
      --last;
  if (first == 0 && last == length)
    return;
  WBuf::Assign(KyrStringAccess::Text(s), text + first, last - first);
}

// Text as narrow ASCII from the first non-blank character up to the first character
// that cannot belong to a number, with the separators read as the locale's decimal point.
std::string NumberText(const KyrStringW& s, const WCHAR* separators) {
  const WCHAR* p = SkipWhiteSpace(s);
  const char* point = std::localeconv()->decimal_point;
  std::string out;
  for (; *p; ++p) {
    if (separators && InSet(*p, separators)) {
      out += (point && *point) ? point : ".";
      continue;
    }
    if (*p >= 0x80)
      break;
    out += static_cast<char>(*p);
  }
  return out;
}

// A plain decimal, [-]digits[separator digits][e[+-]digits] after leading blanks and nothing
// after it, read straight from the text: what NumberText and strtod make of it (both round
// correctly), without the narrow copy. False for anything else, which goes that longer way.
bool PlainDecimal(const WCHAR* p, const WCHAR* separators, double& value) noexcept {
  for (const WCHAR* s = separators; s && *s; ++s)
    if (*s == u'-' || *s == u'+' || *s == u'e' || *s == u'E' || (*s >= u'0' && *s <= u'9'))
      return false;
  p = SkipWhiteSpace(p);
  char buffer[64];
  size_t n = 0;
  const auto digits = [&] {
    const size_t start = n;
    while (*p >= u'0' && *p <= u'9' && n < sizeof buffer - 2)
      buffer[n++] = static_cast<char>(*p++);
    return n > start;
  };
  if (*p == u'-')
    buffer[n++] = '-', ++p;
  if (!digits())
    return false;
  if (*p && InSet(*p, separators)) {
    buffer[n++] = '.';
    ++p;
    if (!digits())
      return false;
  }
  if (*p == u'e' || *p == u'E') {
    buffer[n++] = 'e';
    ++p;
    if ((*p == u'+' || *p == u'-') && n < sizeof buffer - 2)
      buffer[n++] = static_cast<char>(*p++);
    if (!digits())
      return false;
  }
  if (*p)
    return false;
  const auto [end, error] = std::from_chars(buffer, buffer + n, value);
  return error == std::errc() && end == buffer + n;
}

double ParseDouble(const std::string& text) noexcept {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return end == text.c_str() ? 0.0 : value;
}

bool IsDigit(WCHAR c) noexcept { return c >= u'0' && c <= u'9'; }

} // namespace

// ---------------------------------------------------------------------------------
// KyrStringW

const KyrStringW& KyrStringW::GetEmptyString() noexcept {
  static constinit const KyrStringW empty(kycore_detail::gEmptyBuffer.text, EmptyTag{});
  return empty;
}

KyrStringW::KyrStringW(const KyrStringW& src) noexcept : m_pchData(src.m_pchData) { WBuf::AddRef(m_pchData); }

KyrStringW::KyrStringW(const WCHAR* text, int length) : m_pchData(WBuf::Empty()) {
  const long long n = length > 0 ? TextLength(text, length) : TextLength(text);
  if (n > 0)
    m_pchData = WBuf::Copy(text, n);
}

KyrStringW::~KyrStringW() { WBuf::Release(m_pchData); }

KyrStringW& KyrStringW::operator=(const KyrStringW& src) noexcept {
  if (m_pchData != src.m_pchData) {
    WBuf::AddRef(src.m_pchData);
    WBuf::Replace(m_pchData, src.m_pchData);
  }
  return *this;
}

KyrStringW& KyrStringW::operator=(const WCHAR* text) {
  WBuf::Assign(m_pchData, text, TextLength(text));
  return *this;
}

void KyrStringW::Empty() noexcept { WBuf::Replace(m_pchData, WBuf::Empty()); }

bool KyrStringW::LoadString(HMODULE module, UINT id) {
  // A string-table entry holds at most 65535 characters; grow until it fits.
  for (int size = 256; size <= 65536 * 2; size *= 2) {
    std::u16string buffer(static_cast<size_t>(size), u'\0');
    const int n = ::LoadStringW(module, id, buffer.data(), size);
    if (n <= 0) {
      Empty();
      return false;
    }
    if (n < size - 1) {
      WBuf::Assign(m_pchData, buffer.data(), n);
      return true;
    }
  }
  Empty();
  return false;
}

KyrStringW& KyrStringW::operator+=(const KyrStringW& text) {
  if (GetLength() == 0)
    return *this = text;
  WBuf::Append(m_pchData, text.m_pchData, text.GetLength());
  return *this;
}

KyrStringW& KyrStringW::operator+=(const WCHAR* text) {
  WBuf::Append(m_pchData, text, TextLength(text));
  return *this;
}

KyrStringW& KyrStringW::operator+=(WCHAR ch) {
  if (ch != 0)
    WBuf::Append(m_pchData, &ch, 1);
  return *this;
}

KyrStringW operator+(const KyrStringW& a, const KyrStringW& b) {
  KyrStringW out(a);
  out += b;
  return out;
}

KyrStringW operator+(const KyrStringW& a, const WCHAR* b) {
  KyrStringW out(a);
  out += b;
  return out;
}

KyrStringW operator+(const WCHAR* a, const KyrStringW& b) {
  KyrStringW out(a);
  out += b;
  return out;
}

KyrStringW operator+(const KyrStringW& a, WCHAR b) {
  KyrStringW out(a);
  out += b;
  return out;
}

KyrStringW operator+(WCHAR a, const KyrStringW& b) {
  const WCHAR text[2] = {a, 0};
  KyrStringW out(text);
  out += b;
  return out;
}

int KyrStringW::Find(WCHAR ch, int start) const noexcept {
  if (ch == 0)
    return -1;
  const size_t at = View(*this).find(ch, static_cast<size_t>(start < 0 ? 0 : start));
  return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

int KyrStringW::Find(const WCHAR* sub, int start) const noexcept {
  if (!sub)
    return -1;
  if (start < 0)
    start = 0;
  if (start > GetLength())
    return -1;
  const size_t at = View(*this).find(sub, static_cast<size_t>(start));
  return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

int KyrStringW::FindOneOf(const WCHAR* charSet) const noexcept {
  if (!charSet || !*charSet)
    return -1;
  const size_t at = View(*this).find_first_of(charSet);
  return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

int KyrStringW::ReverseFind(WCHAR ch) const noexcept {
  if (ch == 0)
    return -1;
  const size_t at = View(*this).rfind(ch);
  return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

KyrStringW KyrStringW::Left(int count) const {
  if (count >= GetLength())
    return *this;
  return FromRange(m_pchData, count);
}

KyrStringW KyrStringW::Mid(int first) const { return Mid(first, GetLength()); }

KyrStringW KyrStringW::Mid(int first, int count) const {
  const long long length = GetLength();
  long long from = first < 0 ? 0 : first;
  long long n = count < 0 ? 0 : count;
  if (from > length)
    from = length;
  if (from + n > length)
    n = length - from;
  if (from == 0 && n == length)
    return *this;
  return FromRange(m_pchData + from, n);
}

KyrStringW KyrStringW::Right(int count) const {
  const int length = GetLength();
  if (count >= length)
    return *this;
  if (count <= 0)
    return KyrStringW();
  return FromRange(m_pchData + (length - count), count);
}

int KyrStringW::Delete(int index, int count) {
  const long long length = GetLength();
  long long from = index < 0 ? 0 : index;
  long long n = count < 0 ? 0 : count;
  if (from >= length || n == 0)
    return static_cast<int>(length);
  if (from + n > length)
    n = length - from;
  WBuf::MakeWritable(m_pchData, length);
  std::memmove(m_pchData + from, m_pchData + from + n, static_cast<size_t>(length - from - n) * sizeof(WCHAR));
  WBuf::Truncate(m_pchData, length - n);
  return GetLength();
}

int KyrStringW::Remove(WCHAR ch) {
  if (ch == 0 || Find(ch) < 0)
    return 0;
  const long long length = GetLength();
  WBuf::MakeWritable(m_pchData, length);
  long long kept = 0;
  for (long long i = 0; i < length; ++i)
    if (m_pchData[i] != ch)
      m_pchData[kept++] = m_pchData[i];
  WBuf::Truncate(m_pchData, kept);
  return static_cast<int>(length - kept);
}

int KyrStringW::RemoveRight(int count) {
  const int length = GetLength();
  if (count <= 0)
    return length;
  if (count >= length) {
    Empty();
    return 0;
  }
  WBuf::MakeWritable(m_pchData, length);
  WBuf::Truncate(m_pchData, length - count);
  return GetLength();
}

KyrStringW& KyrStringW::Trim() {
  TrimWith(*this, true, true, kWhiteSpace, false, 0);
  return *this;
}
KyrStringW& KyrStringW::Trim(WCHAR ch) {
  TrimWith(*this, true, true, nullptr, true, ch);
  return *this;
}
KyrStringW& KyrStringW::Trim(const WCHAR* charSet) {
  TrimWith(*this, true, true, charSet, false, 0);
  return *this;
}
KyrStringW& KyrStringW::TrimLeft() {
  const WCHAR* first = SkipWhiteSpace(m_pchData);
  if (first != m_pchData)
    WBuf::Assign(KyrStringAccess::Text(*this), first, GetLength() - (first - m_pchData));
  return *this;
}
KyrStringW& KyrStringW::TrimLeft(WCHAR ch) {
  TrimWith(*this, true, false, nullptr, true, ch);
  return *this;
}
KyrStringW& KyrStringW::TrimLeft(const WCHAR* charSet) {
  TrimWith(*this, true, false, charSet, false, 0);
  return *this;
}
KyrStringW& KyrStringW::TrimRight() {
  TrimWith(*this, false, true, kWhiteSpace, false, 0);
  return *this;
}
KyrStringW& KyrStringW::TrimRight(WCHAR ch) {
  TrimWith(*this, false, true, nullptr, true, ch);
  return *this;
}
KyrStringW& KyrStringW::TrimRight(const WCHAR* charSet) {
  TrimWith(*this, false, true, charSet, false, 0);
  return *this;
}

KyrStringW& KyrStringW::MakeLower() {
  const long long length = GetLength();
  // Simple (one-to-one) Unicode case mapping per UTF-16 unit; surrogates stay as they are.
  auto lower = [](WCHAR c) -> WCHAR {
    if (c >= 0xD800 && c <= 0xDFFF)
      return c;
    const UChar32 l = u_tolower(static_cast<UChar32>(c));
    return l >= 0 && l <= 0xFFFF ? static_cast<WCHAR>(l) : c;
  };
  long long i = 0;
  while (i < length && lower(m_pchData[i]) == m_pchData[i])
    ++i;
  if (i == length)
    return *this;
  WBuf::MakeWritable(m_pchData, length);
  for (; i < length; ++i)
    m_pchData[i] = lower(m_pchData[i]);
  return *this;
}

int KyrStringW::ToInt() const noexcept {
  const WCHAR* p = SkipWhiteSpace(m_pchData);
  bool negative = false;
  if (*p == u'+' || *p == u'-')
    negative = *p++ == u'-';
  // Saturates like the C library's conversion instead of wrapping.
  long long value = 0;
  for (; IsDigit(*p); ++p) {
    value = value * 10 + (*p - u'0');
    if (value > static_cast<long long>(INT_MAX) + 1) {
      value = static_cast<long long>(INT_MAX) + 1;
    }
  }
  if (negative)
    value = -value;
  if (value > INT_MAX)
    return INT_MAX;
  if (value < INT_MIN)
    return INT_MIN;
  return static_cast<int>(value);
}

double KyrStringW::ToDouble() const noexcept {
  try {
    return ParseDouble(NumberText(*this, nullptr));
  } catch (...) {
    return 0.0;
  }
}

double KyrStringW::ToDoubleAnySeparator(const WCHAR* separators) const {
  double value = 0;
  if (PlainDecimal(*this, separators, value))
    return value;
  return ParseDouble(NumberText(*this, separators));
}

KyrStringA KyrStringW::ToMultiByte() const {
  KyrStringA out;
  const int length = GetLength();
  if (length == 0)
    return out;
  const int n = ::WideCharToMultiByte(CP_ACP, 0, m_pchData, length, nullptr, 0, nullptr, nullptr);
  if (n <= 0)
    return out;
  std::string narrow(static_cast<size_t>(n), '\0');
  const int written = ::WideCharToMultiByte(CP_ACP, 0, m_pchData, length, narrow.data(), n, nullptr, nullptr);
  if (written <= 0)
    return out;
  ABuf::Assign(KyrStringAccess::Text(out), narrow.data(), TextLength(narrow.data(), written));
  return out;
}

int KyrStringW::CompareNumeric(const WCHAR* other) const noexcept {
  const WCHAR* a = m_pchData;
  const WCHAR* b = other ? other : u"";
  while (*a && *b) {
    if (IsDigit(*a) && IsDigit(*b)) {
      // Compare the runs by value: skip leading zeros, then the longer run is larger,
      // then the first differing digit decides.
      while (*a == u'0' && IsDigit(a[1]))
        ++a;
      while (*b == u'0' && IsDigit(b[1]))
        ++b;
      const WCHAR* ea = a;
      const WCHAR* eb = b;
      while (IsDigit(*ea))
        ++ea;
      while (IsDigit(*eb))
        ++eb;
      if (ea - a != eb - b)
        return ea - a < eb - b ? -1 : 1;
      for (; a < ea; ++a, ++b)
        if (*a != *b)
          return *a < *b ? -1 : 1;
      continue;
    }
    if (*a != *b)
      return *a < *b ? -1 : 1;
    ++a;
    ++b;
  }
  if (*a || *b)
    return *a ? 1 : -1;
  // Equal by value ("a01" and "a1"): the plain order of the texts decides, so that
  // only equal texts compare equal.
  const int plain = CompareOrdinal(m_pchData, other);
  return plain < 0 ? -1 : (plain > 0 ? 1 : 0);
}

int KyrStringW::Compare(const WCHAR* text) const noexcept {
  if (text == m_pchData)
    return 0;
  return ::lstrcmpW(m_pchData, text ? text : u"");
}

namespace {
// Text against string, in that order.
int CompareText(const WCHAR* a, const KyrStringW& b) noexcept {
  if (a == static_cast<const WCHAR*>(b))
    return 0;
  return ::lstrcmpW(a ? a : u"", b);
}

// The one equality of strings and texts: the same buffer, or equal lengths and lstrcmpW 0.
// Texts of the same code units are equal without asking lstrcmpW, which would answer 0.
bool EqualsText(const KyrStringW& a, const WCHAR* b) noexcept {
  const WCHAR* x = a;
  const WCHAR* y = b ? b : u"";
  if (x == y)
    return true;
  size_t i = 0;
  while (x[i] && x[i] == y[i])
    ++i;
  const auto length = static_cast<size_t>(a.GetLength());
  if (!x[i] && !y[i])
    return length == i;
  size_t yLength = i;
  while (y[yLength])
    ++yLength;
  return length == yLength && ::lstrcmpW(x, y) == 0;
}
} // namespace

bool operator==(const KyrStringW& a, const KyrStringW& b) noexcept {
  const WCHAR* x = a;
  const WCHAR* y = b;
  if (x == y)
    return true;
  const int length = a.GetLength();
  if (length != b.GetLength())
    return false;
  if (std::memcmp(x, y, static_cast<size_t>(length) * sizeof(WCHAR)) == 0)
    return true;
  return ::lstrcmpW(x, y) == 0;
}
bool operator==(const KyrStringW& a, const WCHAR* b) noexcept { return EqualsText(a, b); }
bool operator==(const WCHAR* a, const KyrStringW& b) noexcept { return EqualsText(b, a); }
bool operator!=(const KyrStringW& a, const KyrStringW& b) noexcept { return !(a == b); }
bool operator!=(const KyrStringW& a, const WCHAR* b) noexcept { return !EqualsText(a, b); }
bool operator!=(const WCHAR* a, const KyrStringW& b) noexcept { return !EqualsText(b, a); }
bool operator<(const KyrStringW& a, const KyrStringW& b) noexcept { return a.Compare(b) < 0; }
bool operator<(const KyrStringW& a, const WCHAR* b) noexcept { return a.Compare(b) < 0; }
bool operator<(const WCHAR* a, const KyrStringW& b) noexcept { return CompareText(a, b) < 0; }
bool operator>(const KyrStringW& a, const KyrStringW& b) noexcept { return a.Compare(b) > 0; }
bool operator>(const KyrStringW& a, const WCHAR* b) noexcept { return a.Compare(b) > 0; }
bool operator>(const WCHAR* a, const KyrStringW& b) noexcept { return CompareText(a, b) > 0; }
bool operator<=(const KyrStringW& a, const KyrStringW& b) noexcept { return a.Compare(b) <= 0; }
bool operator<=(const KyrStringW& a, const WCHAR* b) noexcept { return a.Compare(b) <= 0; }
bool operator<=(const WCHAR* a, const KyrStringW& b) noexcept { return CompareText(a, b) <= 0; }
bool operator>=(const KyrStringW& a, const KyrStringW& b) noexcept { return a.Compare(b) >= 0; }
bool operator>=(const KyrStringW& a, const WCHAR* b) noexcept { return a.Compare(b) >= 0; }
bool operator>=(const WCHAR* a, const KyrStringW& b) noexcept { return CompareText(a, b) >= 0; }

// ---------------------------------------------------------------------------------
// KyrStringA

KyrStringA::KyrStringA() noexcept : m_pchData(ABuf::Empty()) {}

KyrStringA::KyrStringA(const KyrStringA& src) noexcept : m_pchData(src.m_pchData) { ABuf::AddRef(m_pchData); }

KyrStringA::KyrStringA(const char* text) : m_pchData(ABuf::Empty()) {
  const long long n = TextLength(text);
  if (n > 0)
    m_pchData = ABuf::Copy(text, n);
}

KyrStringA::~KyrStringA() { ABuf::Release(m_pchData); }

KyrStringA& KyrStringA::operator=(const KyrStringA& src) noexcept {
  if (m_pchData != src.m_pchData) {
    ABuf::AddRef(src.m_pchData);
    ABuf::Replace(m_pchData, src.m_pchData);
  }
  return *this;
}

KyrStringA& KyrStringA::operator+=(char ch) {
  if (ch != 0)
    ABuf::Append(m_pchData, &ch, 1);
  return *this;
}
