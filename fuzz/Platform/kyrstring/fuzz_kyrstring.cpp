// Typed texts reach KyrStringW's readers from dialogs and files, and the strings are shared
// and changed in place everywhere. The input is a program: it chooses operations and their
// arguments over four strings, some of which share buffers. After every step each string's
// header matches its text and equals the plain std::u16string model kept beside it, the
// shared copies are untouched by changes to the others, and the comparisons agree.
//
// Texts are drawn from an alphabet of the characters the readers care about (digits, signs,
// blanks, separators, letters of both cases and scripts, surrogates, a zero) or taken raw.

#include <KyrString.h>
#include <kyrtempl.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_kyrstring {

namespace {

// A failed check names itself, so that a finding says which property broke.
#define Check(ok)                                                          \
  do {                                                                     \
    if (!(ok)) {                                                           \
      std::fprintf(stderr, "check failed (line %d): %s\n", __LINE__, #ok); \
      std::abort();                                                        \
    }                                                                      \
  } while (false)

// The header's length must always match the text.
void CheckHeader(const KyrStringW& s) {
  const WCHAR* text = s;
  Check(text && std::char_traits<char16_t>::length(text) == static_cast<size_t>(s.GetLength()));
  Check(s.IsEmpty() == (s.GetLength() == 0));
}

constexpr char16_t kAlphabet[] = {u'0', u'1', u'5', u'9',   u' ',   u'\t',  u'\n',     u'\r', u'\v', u'.', u',',
                                  u'-', u'+', u'e', u'E',   u'a',   u'B',   u'z',      u'x',  u';',  u'%', u'Ж',
                                  u'ж', u'İ', u'Σ', 0xD83D, 0xDE00, 0xDC00, u'\u00A0', u'0',  u'0',  0};

std::u16string Text(FuzzedDataProvider& in, size_t most = 24) {
  std::u16string text;
  const size_t length = in.ConsumeIntegralInRange<size_t>(0, most);
  for (size_t i = 0; i < length && in.remaining_bytes() > 0; ++i) {
    const uint8_t pick = in.ConsumeIntegral<uint8_t>();
    if (pick < 0xF0)
      text += kAlphabet[pick % (sizeof kAlphabet / sizeof kAlphabet[0])];
    else
      text += static_cast<char16_t>(in.ConsumeIntegral<uint16_t>());
  }
  return text;
}

// Counts and positions: mostly around the texts' lengths, sometimes the extremes.
int Number(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 7)) {
  case 0: return INT_MIN;
  case 1: return INT_MAX;
  default: return in.ConsumeIntegralInRange(-3, 30);
  }
}

// What a text pointer holds: up to its zero.
std::u16string Upto0(const std::u16string& text) { return std::u16string(text.c_str()); }

int Sign(int v) { return (v > 0) - (v < 0); }

bool IsWhite(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r'; }

// An MFC-like wide string for the template helpers.
struct CString {
  std::u16string text;
  const WCHAR* GetString() const { return text.c_str(); }
  int GetLength() const { return static_cast<int>(text.size()); }
};

template <class Pred> void TrimModel(std::u16string& m, bool left, bool right, Pred in) {
  size_t b = 0, e = m.size();
  if (left)
    while (b < e && in(m[b]))
      ++b;
  if (right)
    while (e > b && in(m[e - 1]))
      --e;
  m = m.substr(b, e - b);
}

constexpr int kRegisters = 4;

struct Machine {
  KyrStringW s[kRegisters];
  std::u16string m[kRegisters];

  void CheckAll() {
    for (int i = 0; i < kRegisters; ++i) {
      CheckHeader(s[i]);
      Check(std::u16string_view(static_cast<const WCHAR*>(s[i]), static_cast<size_t>(s[i].GetLength())) == m[i]);
    }
  }
};

// The comparisons of a and b agree with each other and with their reverse.
void CheckComparisons(const KyrStringW& a, const KyrStringW& b) {
  const WCHAR* bt = b;
  const int c = a.Compare(b);
  Check(Sign(c) == -Sign(b.Compare(a)));
  // Two strings are equal by their buffer, or by equal lengths and the system comparison.
  const bool same = static_cast<const WCHAR*>(a) == bt || (a.GetLength() == b.GetLength() && c == 0);
  Check((a == b) == same && (a != b) == !same);
  // Against a text the same rule holds, with the text's length up to its terminator.
  const bool sameText = static_cast<const WCHAR*>(a) == bt ||
                        (static_cast<size_t>(a.GetLength()) == std::char_traits<WCHAR>::length(bt) && c == 0);
  Check((a == bt) == sameText && (bt == a) == sameText && (a != bt) == !sameText && (bt != a) == !sameText);
  Check((a < b) == (c < 0) && (a > b) == (c > 0) && (a <= b) == (c <= 0) && (a >= b) == (c >= 0));
  Check((a < bt) == (c < 0) && (a > bt) == (c > 0) && (a <= bt) == (c <= 0) && (a >= bt) == (c >= 0));
  Check((bt < a) == (c > 0) && (bt > a) == (c < 0) && (bt <= a) == (c >= 0) && (bt >= a) == (c <= 0));
  Check(a.Equals(b) == KyrStringEquals(a, b));
  Check(Sign(a.CompareNoCase(b)) == -Sign(b.CompareNoCase(a)));
  const int n = a.CompareNumeric(b);
  Check(Sign(n) == -Sign(b.CompareNumeric(a)) && (n == 0) == (std::u16string_view(a) == std::u16string_view(b)));
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_kyrstring, data, size) {
  FuzzedDataProvider in(data, size);
  Machine vm;
  for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step) {
    // Appending a string to itself doubles it: long ones are emptied before they grow further.
    for (int i = 0; i < kRegisters; ++i)
      if (vm.m[i].size() > 4096) {
        vm.s[i].Empty();
        vm.m[i].clear();
      }
    const int op = in.ConsumeIntegralInRange(0, 47);
    const int a = in.ConsumeIntegralInRange(0, kRegisters - 1);
    const int b = in.ConsumeIntegralInRange(0, kRegisters - 1);
    KyrStringW& s = vm.s[a];
    std::u16string& m = vm.m[a];
    const int len = static_cast<int>(m.size());
    switch (op) {
    case 0: { // construct from a text, whole or a count of it
      const std::u16string t = Text(in);
      const int count = Number(in);
      s = KyrStringW(t.c_str(), count);
      const std::u16string whole = Upto0(t);
      m = count > 0 ? whole.substr(0, static_cast<size_t>(count)) : whole;
      break;
    }
    case 1: { // assign a text
      const std::u16string t = Text(in);
      s = t.c_str();
      m = Upto0(t);
      break;
    }
    case 2: // share
      s = vm.s[b];
      m = vm.m[b];
      break;
    case 3: { // copy construct
      KyrStringW copy(vm.s[b]);
      s = copy;
      m = vm.m[b];
      break;
    }
    case 4:
      s.Empty();
      m.clear();
      break;
    case 5:
      s = KyrStringW::GetEmptyString();
      m.clear();
      break;
    case 6:
      s += vm.s[b];
      m += vm.m[b];
      break;
    case 7: {
      const std::u16string t = Text(in);
      s += t.c_str();
      m += Upto0(t);
      break;
    }
    case 8: {
      const char16_t ch = kAlphabet[in.ConsumeIntegral<uint8_t>() % (sizeof kAlphabet / sizeof kAlphabet[0])];
      s += ch;
      if (ch)
        m += ch;
      break;
    }
    case 9:
      s = vm.s[a] + vm.s[b];
      m = vm.m[a] + vm.m[b];
      break;
    case 10: {
      const std::u16string t = Text(in);
      s = s + t.c_str();
      m += Upto0(t);
      break;
    }
    case 11: {
      const std::u16string t = Text(in);
      s = t.c_str() + s;
      m = Upto0(t) + m;
      break;
    }
    case 12: {
      const char16_t ch = kAlphabet[in.ConsumeIntegral<uint8_t>() % (sizeof kAlphabet / sizeof kAlphabet[0])];
      s = s + ch;
      if (ch)
        m += ch;
      break;
    }
    case 13: {
      const char16_t ch = kAlphabet[in.ConsumeIntegral<uint8_t>() % (sizeof kAlphabet / sizeof kAlphabet[0])];
      s = ch + s;
      m = (ch ? std::u16string(1, ch) : std::u16string()) + m;
      break;
    }
    case 14: { // searches
      const char16_t ch = kAlphabet[in.ConsumeIntegral<uint8_t>() % (sizeof kAlphabet / sizeof kAlphabet[0])];
      const int start = Number(in);
      const size_t from = static_cast<size_t>(start < 0 ? 0 : start);
      const size_t at = ch ? m.find(ch, from) : std::u16string::npos;
      Check(s.Find(ch, start) == (at == std::u16string::npos ? -1 : static_cast<int>(at)));
      const size_t back = ch ? m.rfind(ch) : std::u16string::npos;
      Check(s.ReverseFind(ch) == (back == std::u16string::npos ? -1 : static_cast<int>(back)));
      break;
    }
    case 15: {
      const std::u16string sub = Upto0(Text(in, 4));
      const int start = Number(in);
      const size_t from = static_cast<size_t>(start < 0 ? 0 : start);
      const size_t at = from > m.size() ? std::u16string::npos : m.find(sub, from);
      Check(s.Find(sub.c_str(), start) == (at == std::u16string::npos ? -1 : static_cast<int>(at)));
      Check(s.Find(static_cast<const WCHAR*>(nullptr), start) == -1);
      const size_t any = sub.empty() ? std::u16string::npos : m.find_first_of(sub);
      Check(s.FindOneOf(sub.c_str()) == (any == std::u16string::npos ? -1 : static_cast<int>(any)));
      break;
    }
    case 16: { // pieces
      const int count = Number(in);
      const KyrStringW left = vm.s[b].Left(count);
      s = left;
      const std::u16string& mb = vm.m[b];
      m = count <= 0 ? std::u16string() : mb.substr(0, static_cast<size_t>(count));
      break;
    }
    case 17: {
      const int first = Number(in);
      const int count = Number(in);
      const std::u16string& mb = vm.m[b];
      const long long lb = static_cast<long long>(mb.size());
      long long from = first < 0 ? 0 : first, n = count < 0 ? 0 : count;
      if (from > lb)
        from = lb;
      if (from + n > lb)
        n = lb - from;
      s = vm.s[b].Mid(first, count);
      m = mb.substr(static_cast<size_t>(from), static_cast<size_t>(n));
      break;
    }
    case 18: {
      const int first = Number(in);
      const std::u16string& mb = vm.m[b];
      const size_t from =
          static_cast<size_t>(first < 0 ? 0 : std::min<long long>(first, static_cast<long long>(mb.size())));
      s = vm.s[b].Mid(first);
      m = mb.substr(from);
      break;
    }
    case 19: {
      const int count = Number(in);
      const std::u16string& mb = vm.m[b];
      const std::u16string right = count <= 0
                                       ? std::u16string()
                                       : mb.substr(mb.size() - std::min<size_t>(mb.size(), static_cast<size_t>(count)));
      s = vm.s[b].Right(count);
      m = right;
      break;
    }
    case 20: { // changes in place
      const int index = Number(in);
      const int count = Number(in);
      const long long from = index < 0 ? 0 : index;
      const long long n = count < 0 ? 0 : count;
      if (from < len && n > 0)
        m.erase(static_cast<size_t>(from), static_cast<size_t>(std::min<long long>(n, len - from)));
      Check(s.Delete(index, count) == static_cast<int>(m.size()));
      break;
    }
    case 21: {
      const int index = Number(in); // a negative position counts as 0
      const int from = index < 0 ? 0 : index;
      if (from < len)
        m.erase(static_cast<size_t>(from), 1);
      Check(s.Delete(index) == static_cast<int>(m.size()));
      break;
    }
    case 22: {
      const char16_t ch = kAlphabet[in.ConsumeIntegral<uint8_t>() % (sizeof kAlphabet / sizeof kAlphabet[0])];
      const size_t before = m.size();
      if (ch)
        std::erase(m, ch);
      Check(s.Remove(ch) == static_cast<int>(before - m.size()));
      break;
    }
    case 23: {
      const int count = Number(in);
      if (count > 0)
        m.resize(count >= len ? 0 : static_cast<size_t>(len - count));
      Check(s.RemoveRight(count) == static_cast<int>(m.size()));
      break;
    }
    case 24:
    case 25:
    case 26: { // trims: white space, one character, a set
      const bool left = op != 26 || in.ConsumeBool();
      const bool right = op != 25 || in.ConsumeBool();
      const int kind = in.ConsumeIntegralInRange(0, 2);
      const char16_t ch = kAlphabet[in.ConsumeIntegral<uint8_t>() % (sizeof kAlphabet / sizeof kAlphabet[0])];
      const std::u16string set = Upto0(Text(in, 3));
      if (kind == 0) {
        TrimModel(m, left, right, IsWhite);
        left&& right ? s.Trim() : left ? s.TrimLeft() : right ? s.TrimRight() : s;
      } else if (kind == 1) {
        TrimModel(m, left, right, [&](char16_t c) { return ch != 0 && c == ch; });
        left&& right ? s.Trim(ch) : left ? s.TrimLeft(ch) : right ? s.TrimRight(ch) : s;
      } else {
        TrimModel(m, left, right, [&](char16_t c) { return set.find(c) != std::u16string::npos; });
        left&& right ? s.Trim(set.c_str()) : left ? s.TrimLeft(set.c_str()) : right ? s.TrimRight(set.c_str()) : s;
      }
      break;
    }
    case 27: { // lower case: one unit for one unit, surrogates kept
      s.MakeLower();
      Check(s.GetLength() == len);
      for (int i = 0; i < len; ++i)
        if (m[static_cast<size_t>(i)] >= 0xD800 && m[static_cast<size_t>(i)] <= 0xDFFF)
          Check(s[static_cast<ULONGLONG>(i)] == m[static_cast<size_t>(i)]);
      m.assign(static_cast<const WCHAR*>(s), static_cast<size_t>(s.GetLength()));
      break;
    }
    case 28: { // numbers
      const long long value = s.ToInt();
      Check(value >= INT_MIN && value <= INT_MAX);
      (void)s.ToDouble();
      const std::u16string separators = Upto0(Text(in, 3));
      (void)s.ToDoubleAnySeparator(separators.c_str());
      (void)s.ToDoubleAnySeparator(nullptr);
      break;
    }
    case 29: { // narrow text and its strings
      const KyrStringA narrow = s.ToMultiByte();
      Check(std::strlen(narrow) == static_cast<size_t>(narrow.GetLength()));
      KyrStringA copy(narrow);
      KyrStringA other(static_cast<const char*>(nullptr));
      Check(other.GetLength() == 0);
      other = copy;
      const KyrStringA& same = other;
      other = same;
      const char c = static_cast<char>(in.ConsumeIntegral<uint8_t>());
      other += c;
      Check(other.GetLength() == narrow.GetLength() + (c != 0) && copy.GetLength() == narrow.GetLength());
      KyrStringA fresh;
      fresh = KyrStringA("abc");
      Check(fresh.GetLength() == 3);
      break;
    }
    case 30: CheckComparisons(s, vm.s[b]); break;
    case 31: { // comparisons against texts, null included
      const std::u16string t = Upto0(Text(in));
      const KyrStringW other(t.c_str());
      CheckComparisons(s, other);
      Check(s.Compare(nullptr) == s.Compare(u""));
      Check((s == static_cast<const WCHAR*>(s)) && s.Compare(s) == 0);
      break;
    }
    case 32: { // split into an array that may hold the string itself
      const std::u16string chars = Upto0(Text(in, 3));
      KyrArray<KyrStringW, const WCHAR*> pieces;
      if (in.ConsumeBool())
        pieces.Add(s);
      const KyrStringW& source = pieces.GetSize() ? pieces[0] : s;
      const std::u16string text = m;
      const int count = source.Split(chars.c_str(), pieces);
      std::u16string expected;
      int n = 0;
      size_t start = 0;
      for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || chars.find(text[i]) != std::u16string::npos) {
          if (i > start) {
            Check(n < pieces.GetSize() &&
                  std::u16string_view(pieces[n]) == std::u16string_view(text).substr(start, i - start));
            ++n;
          }
          start = i + 1;
        }
      Check(count == n && pieces.GetSize() == n);
      break;
    }
    case 33: { // characters by index
      const ULONGLONG index = in.ConsumeBool()
                                  ? in.ConsumeIntegralInRange<ULONGLONG>(0, static_cast<ULONGLONG>(len) + 2)
                                  : in.ConsumeIntegral<ULONGLONG>();
      const WCHAR* p = s.CharAt(index);
      Check((p != nullptr) == (index <= static_cast<ULONGLONG>(len)));
      const WCHAR expected = index < static_cast<ULONGLONG>(len) ? m[static_cast<size_t>(index)] : 0;
      Check(s[index] == expected && s.GetAt(index) == expected && (!p || *p == expected));
      break;
    }
    case 34: { // the MFC string helpers
      CString other{Upto0(Text(in))};
      Check(KyrStringEqualsCString(s, other) == (m == other.text));
      s.AssignFromCString(other);
      m = other.text;
      break;
    }
    case 35: { // a string-table entry, from a module that has none and a null one
      const UINT id = in.ConsumeIntegral<uint16_t>();
      Check(!s.LoadString(::GetModuleHandleW(nullptr), id) && s.IsEmpty());
      m.clear();
      break;
    }
    case 36: { // formatting with the texts as arguments
      const int precision = Number(in);
      const int width = in.ConsumeIntegralInRange(-40, 40);
      const KyrStringW first(vm.s[b]);
      s.Format(u"%s|%.*s|%*s|%d|%c", static_cast<const WCHAR*>(first), precision, static_cast<const WCHAR*>(vm.s[b]),
               width, static_cast<const WCHAR*>(first), precision, static_cast<int>(u'Ж'));
      m.assign(static_cast<const WCHAR*>(s), static_cast<size_t>(s.GetLength()));
      break;
    }
    case 37: { // assignment of its own buffer and of itself
      s = static_cast<const WCHAR*>(s);
      KyrStringW& self = s;
      s = self;
      break;
    }
    case 38: { // a copy is not changed by changes to the original
      const KyrStringW copy(s);
      const std::u16string was = m;
      s += u"!";
      s.Delete(0);
      m = was.empty() ? std::u16string() : was.substr(1) + u"!";
      Check(std::u16string_view(copy) == was);
      break;
    }
    default: { // a text built through a sequence of appends, then trimmed from both ends
      const std::u16string t = Upto0(Text(in));
      KyrStringW built;
      for (char16_t c : t)
        built += c;
      Check(std::u16string_view(built) == t);
      s = built;
      m = t;
      break;
    }
    }
    vm.CheckAll();
  }
  return 0;
}

} // namespace fuzz_kyrstring
