// CStringW: the text operations.

#include <afx.h>

#include <unicode/uchar.h>

#include <algorithm>
#include <climits>
#include <string_view>

namespace {

using View = std::u16string_view;

// A null pointer reads as empty text, so the members that go through here take null without a
// check of their own. The view only borrows the caller's characters.
View Text(LPCWSTR psz) { return psz ? View(psz) : View(); }

// Goes by the Unicode White_Space property, so a no-break space (U+00A0) is trimmed as well as
// blanks, tabs and line ends.
bool IsWhiteSpace(WCHAR c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

// Simple one-to-one mapping of one UTF-16 unit; surrogates and characters whose mapping
// leaves the basic plane stay as they are, so the length never changes.
WCHAR MapCase(WCHAR c, bool upper) {
  if (c >= 0xD800 && c <= 0xDFFF)
    return c;
  const UChar32 m = upper ? u_toupper(static_cast<UChar32>(c)) : u_tolower(static_cast<UChar32>(c));
  return m >= 0 && m <= 0xFFFF ? static_cast<WCHAR>(m) : c;
}

int Sign(int v) { return (v > 0) - (v < 0); }

// Trims the characters `in` accepts from either end.
template <class In> void TrimWith(std::u16string& s, bool left, bool right, In in) {
  // Both bounds are found before anything is erased. Text that is trimmed away completely stops
  // the first loop at end 0, and begin then stays 0.
  size_t end = s.size();
  if (right)
    while (end > 0 && in(s[end - 1]))
      --end;
  size_t begin = 0;
  if (left)
    while (begin < end && in(s[begin]))
      ++begin;
  // The tail goes first: erasing the head would shift the characters and make `end` wrong.
  s.erase(end);
  s.erase(0, begin);
}

// A null or empty set accepts no character, so nothing is trimmed. The view may even point into
// the string being trimmed, since TrimWith asks its last question before its first erase.
auto InSet(LPCWSTR set) {
  return [set = Text(set)](WCHAR c) { return c != 0 && set.find(c) != View::npos; };
}

} // namespace

CStringW::CStringW(LPCWSTR psz) : m_str(Text(psz)) {}

CStringW::CStringW(LPCWSTR pch, int nLength) {
  if (!pch || nLength <= 0)
    return;
  // Never past the terminator, whatever length was given.
  size_t n = 0;
  while (n < static_cast<size_t>(nLength) && pch[n])
    ++n;
  m_str.assign(pch, n);
}

// m_str starts out empty and the narrow assignment does the conversion.
CStringW::CStringW(LPCSTR psz) { *this = psz; }

CStringW::CStringW(WCHAR ch, int nRepeat) {
  if (nRepeat > 0)
    m_str.assign(static_cast<size_t>(nRepeat), ch);
}

CStringW& CStringW::operator=(LPCWSTR psz) {
  // assign keeps the buffer (a string refilled row after row allocates once) and copes with a
  // text that lies inside this string's own buffer.
  const View text = Text(psz);
  // The length is measured before the call, so assign does not look for a terminator while it
  // moves overlapping text.
  m_str.assign(text.data(), text.size());
  return *this;
}

// Converts from the ANSI code page into a separate buffer and swaps it in at the end, so null,
// empty or unconvertible text leaves this string empty.
CStringW& CStringW::operator=(LPCSTR psz) {
  std::u16string wide;
  if (psz && *psz) {
    // With length -1 the count includes the terminator: "abc" gives n = 4, the buffer takes four
    // units, and the last resize cuts it to 3. An n of 1 would be the terminator alone.
    const int n = ::MultiByteToWideChar(CP_ACP, 0, psz, -1, nullptr, 0);
    if (n > 1) {
      wide.resize(static_cast<size_t>(n));
      const int written = ::MultiByteToWideChar(CP_ACP, 0, psz, -1, wide.data(), n);
      wide.resize(written > 0 ? static_cast<size_t>(written - 1) : 0);
    }
  }
  m_str.swap(wide);
  return *this;
}

CStringW& CStringW::operator=(WCHAR ch) {
  m_str.assign(1, ch);
  return *this;
}

CStringW& CStringW::operator+=(const CStringW& str) {
  m_str += str.m_str;
  return *this;
}

CStringW& CStringW::operator+=(LPCWSTR psz) {
  // Copied first, because psz may point into this string, whose buffer the append can move.
  std::u16string copy(Text(psz));
  m_str += copy;
  return *this;
}

CStringW& CStringW::operator+=(WCHAR ch) {
  m_str += ch;
  return *this;
}

// An index equal to the length is allowed and reads the terminator; SetAt refuses it, since it may
// not overwrite that zero.
WCHAR CStringW::GetAt(int iChar) const {
  if (iChar < 0 || iChar > GetLength())
    AfxThrowInvalidArgException();
  return m_str.c_str()[iChar];
}

void CStringW::SetAt(int iChar, WCHAR ch) {
  if (iChar < 0 || iChar >= GetLength())
    AfxThrowInvalidArgException();
  m_str[static_cast<size_t>(iChar)] = ch;
}

CStringW CStringW::Left(int nCount) const { return Mid(0, nCount); }

CStringW CStringW::Mid(int iFirst) const { return Mid(iFirst, INT_MAX); }

// Out-of-range arguments are clamped, not refused. With "abcdef", Mid(4, 10) has 2 characters left
// and gives "ef"; Mid(-2, 3) starts at 0 and still takes 3, giving "abc".
CStringW CStringW::Mid(int iFirst, int nCount) const {
  const int length = GetLength();
  iFirst = std::clamp(iFirst, 0, length);
  // Clamping against what is left, instead of adding iFirst and nCount, keeps the INT_MAX of the
  // one-argument Mid from overflowing.
  nCount = std::clamp(nCount, 0, length - iFirst);
  CStringW out;
  out.m_str.assign(m_str, static_cast<size_t>(iFirst), static_cast<size_t>(nCount));
  return out;
}

CStringW CStringW::Right(int nCount) const {
  const int length = GetLength();
  // Must be clamped before the subtraction: Right(10) of a 6-character text would otherwise start
  // at -4.
  nCount = std::clamp(nCount, 0, length);
  return Mid(length - nCount, nCount);
}

int CStringW::Find(WCHAR ch, int iStart) const noexcept {
  if (iStart < 0 || iStart >= GetLength())
    return -1;
  const size_t at = m_str.find(ch, static_cast<size_t>(iStart));
  return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CStringW::Find(LPCWSTR pszSub, int iStart) const noexcept {
  // A start equal to the length is accepted here, unlike in the character search: an empty pszSub
  // is found there, so searching "abc" for "" from 3 answers 3.
  if (!pszSub || iStart < 0 || iStart > GetLength())
    return -1;
  const size_t at = m_str.find(View(pszSub), static_cast<size_t>(iStart));
  return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CStringW::FindOneOf(LPCWSTR pszCharSet) const noexcept {
  const View set = Text(pszCharSet);
  if (set.empty())
    return -1;
  const size_t at = m_str.find_first_of(set);
  return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CStringW::ReverseFind(WCHAR ch) const noexcept {
  const size_t at = m_str.rfind(ch);
  return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CStringW::Replace(WCHAR chOld, WCHAR chNew) {
  int count = 0;
  // Nothing would change, so the matches are only counted; the result is the same as if each had
  // been written.
  if (chOld == chNew)
    return static_cast<int>(std::count(m_str.begin(), m_str.end(), chOld));
  for (WCHAR& c : m_str)
    if (c == chOld) {
      c = chNew;
      ++count;
    }
  return count;
}

// Builds the result in one pass from left to right, without overlaps and without searching
// inserted text again. Replacing "aa" by "b" in "aaa" matches at 0, goes on from 2, and gives "ba"
// with a count of 1. A null pszNew deletes the matches.
int CStringW::Replace(LPCWSTR pszOld, LPCWSTR pszNew) {
  const std::u16string oldText(Text(pszOld));
  const std::u16string newText(Text(pszNew));
  // An empty search text would match at `from` for ever, as the loop would advance by 0.
  if (oldText.empty())
    return 0;
  std::u16string out;
  int count = 0;
  size_t from = 0;
  for (size_t at; (at = m_str.find(oldText, from)) != std::u16string::npos; from = at + oldText.size()) {
    out.append(m_str, from, at - from);
    out += newText;
    ++count;
  }
  if (count == 0)
    return 0;
  // The rest after the last match.
  out.append(m_str, from, std::u16string::npos);
  m_str.swap(out);
  return count;
}

int CStringW::Remove(WCHAR chRemove) {
  const size_t before = m_str.size();
  // remove only moves the kept characters forward; erase then cuts off the leftover tail, whose
  // length is the count returned.
  m_str.erase(std::remove(m_str.begin(), m_str.end(), chRemove), m_str.end());
  return static_cast<int>(before - m_str.size());
}

int CStringW::Insert(int iIndex, WCHAR ch) {
  // A position outside the text means its nearest end, so a large index appends.
  iIndex = std::clamp(iIndex, 0, GetLength());
  m_str.insert(static_cast<size_t>(iIndex), 1, ch);
  return GetLength();
}

int CStringW::Insert(int iIndex, LPCWSTR psz) {
  iIndex = std::clamp(iIndex, 0, GetLength());
  // Copied so that psz may lie inside this string while the insertion shifts it.
  const std::u16string copy(Text(psz));
  m_str.insert(static_cast<size_t>(iIndex), copy);
  return GetLength();
}

int CStringW::Delete(int iIndex, int nCount) {
  const int length = GetLength();
  // A negative index becomes 0 without shortening the count: Delete(-2, 3) on "abcdef" leaves
  // "def". A count past the end is cut to what is there.
  iIndex = std::max(iIndex, 0);
  if (iIndex < length && nCount > 0)
    m_str.erase(static_cast<size_t>(iIndex), static_cast<size_t>(std::min(nCount, length - iIndex)));
  return GetLength();
}

CStringW& CStringW::Trim() {
  TrimWith(m_str, true, true, IsWhiteSpace);
  return *this;
}
CStringW& CStringW::Trim(WCHAR chTarget) {
  TrimWith(m_str, true, true, [chTarget](WCHAR c) { return c == chTarget; });
  return *this;
}
CStringW& CStringW::Trim(LPCWSTR pszTargets) {
  TrimWith(m_str, true, true, InSet(pszTargets));
  return *this;
}
CStringW& CStringW::TrimLeft() {
  TrimWith(m_str, true, false, IsWhiteSpace);
  return *this;
}
CStringW& CStringW::TrimLeft(WCHAR chTarget) {
  TrimWith(m_str, true, false, [chTarget](WCHAR c) { return c == chTarget; });
  return *this;
}
CStringW& CStringW::TrimLeft(LPCWSTR pszTargets) {
  TrimWith(m_str, true, false, InSet(pszTargets));
  return *this;
}
CStringW& CStringW::TrimRight() {
  TrimWith(m_str, false, true, IsWhiteSpace);
  return *this;
}
CStringW& CStringW::TrimRight(WCHAR chTarget) {
  TrimWith(m_str, false, true, [chTarget](WCHAR c) { return c == chTarget; });
  return *this;
}
CStringW& CStringW::TrimRight(LPCWSTR pszTargets) {
  TrimWith(m_str, false, true, InSet(pszTargets));
  return *this;
}

CStringW& CStringW::MakeUpper() {
  for (WCHAR& c : m_str)
    c = MapCase(c, true);
  return *this;
}

CStringW& CStringW::MakeLower() {
  for (WCHAR& c : m_str)
    c = MapCase(c, false);
  return *this;
}

int CStringW::Compare(LPCWSTR psz) const noexcept {
  const View other = Text(psz);
  // Up to this string's first zero, as the C library's compare reads it.
  const View self = View(m_str.c_str());
  // Compares by UTF-16 unit value, not by language. Sign brings the library's result of any size
  // down to -1, 0 or 1.
  return Sign(self.compare(other));
}

// Compares the lower-case forms unit by unit; when the common part is equal, the shorter text
// comes first, so "AB" against "abc" gives -1. Folding to lower case also decides the place of
// signs between the cases: '_' (0x5F) sorts before 'A', which counts as 'a' (0x61).
int CStringW::CompareNoCase(LPCWSTR psz) const noexcept {
  const View self = View(m_str.c_str());
  const View other = Text(psz);
  const size_t n = std::min(self.size(), other.size());
  for (size_t i = 0; i < n; ++i) {
    const WCHAR a = MapCase(self[i], false);
    const WCHAR b = MapCase(other[i], false);
    if (a != b)
      return a < b ? -1 : 1;
  }
  return self.size() == other.size() ? 0 : (self.size() < other.size() ? -1 : 1);
}

// Ordered by the locale's rules, so the result can differ from Compare's.
int CStringW::Collate(LPCWSTR psz) const noexcept { return ::lstrcmpW(m_str.c_str(), psz ? psz : u""); }

int CStringW::CollateNoCase(LPCWSTR psz) const noexcept { return ::lstrcmpiW(m_str.c_str(), psz ? psz : u""); }

LPWSTR CStringW::GetBuffer() { return m_str.data(); }

// Grows the string itself, so until ReleaseBuffer its length includes the zero filling. A request
// no larger than the present text changes nothing.
LPWSTR CStringW::GetBuffer(int nMinBufferLength) {
  if (nMinBufferLength < 0)
    AfxThrowInvalidArgException();
  // The unused part is zero-filled, so ReleaseBuffer(-1) finds the end of an unwritten text.
  if (static_cast<size_t>(nMinBufferLength) > m_str.size()) {
    try {
      m_str.resize(static_cast<size_t>(nMinBufferLength));
    } catch (const std::exception&) {
      AfxThrowMemoryException();
    }
  }
  return m_str.data();
}

LPWSTR CStringW::GetBufferSetLength(int nLength) {
  // Growing and then cutting gives exactly nLength characters, whether the text was shorter or
  // longer before.
  GetBuffer(nLength);
  ReleaseBuffer(nLength);
  return m_str.data();
}

// Can only shorten: the string's present size is the size of the buffer that was handed out. A
// negative length means up to the first zero, or the whole buffer if there is none.
void CStringW::ReleaseBuffer(int nNewLength) {
  const size_t capacity = m_str.size();
  size_t length = capacity;
  if (nNewLength < 0) {
    const size_t zero = m_str.find(u'\0');
    length = zero == std::u16string::npos ? capacity : zero;
  } else {
    length = std::min(static_cast<size_t>(nNewLength), capacity);
  }
  m_str.resize(length);
}

BOOL CStringW::LoadString(UINT nID) { return LoadString(AfxGetResourceHandle(), nID); }

BOOL CStringW::LoadString(HINSTANCE hInstance, UINT nID) {
  // Asked with no buffer size, the layer answers a read-only pointer to the whole text.
  LPCWSTR text = nullptr;
  const int length = ::LoadStringW(hInstance, nID, reinterpret_cast<LPWSTR>(&text), 0);
  // The old text is kept when the resource is not found.
  if (!text)
    return FALSE;
  // The length has to be passed on, because string resources are stored with a count and not with
  // a terminator.
  m_str.assign(text, static_cast<size_t>(std::max(length, 0)));
  return TRUE;
}

CStringW operator+(const CStringW& str1, const CStringW& str2) {
  // Each variant copies the left operand and appends to the copy, so neither operand changes.
  CStringW out(str1);
  out += str2;
  return out;
}
CStringW operator+(const CStringW& str1, LPCWSTR psz2) {
  CStringW out(str1);
  out += psz2;
  return out;
}
CStringW operator+(LPCWSTR psz1, const CStringW& str2) {
  CStringW out(psz1);
  out += str2;
  return out;
}
CStringW operator+(const CStringW& str1, WCHAR ch2) {
  CStringW out(str1);
  out += ch2;
  return out;
}
CStringW operator+(WCHAR ch1, const CStringW& str2) {
  CStringW out(ch1);
  out += str2;
  return out;
}
