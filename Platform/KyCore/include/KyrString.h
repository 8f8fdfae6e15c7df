// The host's strings: KyrStringW (UTF-16) and KyrStringA (narrow).
//
// A string is one pointer to zero-terminated text that is never null. A 12-byte
// header precedes the text; the headers of the plug-ins read its length field
// inline, so the header layout below is fixed. Copies share the buffer through
// the reference count and a string copies its buffer before it changes it.
#pragma once

#include <windows.h>

#include <KyCoreApi.h>

// Header in front of every string buffer.
struct KyrStringData {
  LONG nRefs;        // holders of the buffer; -1 marks the shared static empty buffer
  LONG nDataLength;  // length in characters, without the terminating zero
  LONG nAllocLength; // characters the buffer can hold, without the terminating zero
};
static_assert(sizeof(KyrStringData) == 12, "the string header is 12 bytes");

class KyrStringA;
// The growable array of the plug-ins' header library (Core/Include/kyrtempl.h).
template <class TYPE, class ARG_TYPE> class KyrArray;

class KYCORE_API KyrStringW {
public:
  // Takes the static empty buffer; no call besides GetEmptyString, no count change.
  KyrStringW() noexcept : m_pchData(GetEmptyString().m_pchData) {}
  KyrStringW(const KyrStringW& src) noexcept;
  // Copies text; a null text gives the empty string. length 0 (or less) takes the
  // whole text, a positive length at most that many characters (never past the zero).
  KyrStringW(const WCHAR* text, int length = 0);
  ~KyrStringW();

  KyrStringW& operator=(const KyrStringW& src) noexcept;
  KyrStringW& operator=(const WCHAR* text); // null gives the empty string

  operator const WCHAR*() const noexcept { return m_pchData; }
  int GetLength() const noexcept { return GetData()->nDataLength; }
  bool IsEmpty() const noexcept { return GetData()->nDataLength == 0; }
  void Empty() noexcept;

  static const KyrStringW& GetEmptyString() noexcept;

  // printf-style formatting over UTF-16 through the C runtime's _vsnwprintf, with the
  // wide-printf meanings (listed in wchar_crt.h): %s %ls UTF-16 text, %S %hs narrow text
  // (system code page), %c, %d %i %u %x %X (l: 32 bits, ll or I64: 64 bits), %f %e %g
  // (l accepted), %p, %%; flags - + blank # 0, width, precision and '*'. Unknown
  // conversions (also %n) are copied as they stand. A zero character ends the text.
  void Format(const WCHAR* format, ...);
  // Text of string-table entry id of module; false (and empty) when there is none.
  bool LoadString(HMODULE module, UINT id);

  KyrStringW& operator+=(const KyrStringW& text);
  KyrStringW& operator+=(const WCHAR* text);
  KyrStringW& operator+=(WCHAR ch); // appending a zero changes nothing

  // Searches answer an index or -1. A negative start counts as 0.
  int Find(WCHAR ch, int start = 0) const noexcept;
  int Find(const WCHAR* sub, int start = 0) const noexcept;
  int FindOneOf(const WCHAR* charSet) const noexcept;
  int ReverseFind(WCHAR ch) const noexcept;

  // Pieces; counts and positions are clamped to the text.
  KyrStringW Left(int count) const;
  KyrStringW Mid(int first) const;
  KyrStringW Mid(int first, int count) const;
  KyrStringW Right(int count) const;

  int Delete(int index, int count = 1); // returns the new length
  int Remove(WCHAR ch);                 // returns how many were removed
  int RemoveRight(int count);           // drops count characters at the end; returns the new length

  // Without an argument white space (blank, tab, CR, LF, VT, FF) is trimmed.
  KyrStringW& Trim();
  KyrStringW& Trim(WCHAR ch);
  KyrStringW& Trim(const WCHAR* charSet);
  KyrStringW& TrimLeft();
  KyrStringW& TrimLeft(WCHAR ch);
  KyrStringW& TrimLeft(const WCHAR* charSet);
  KyrStringW& TrimRight();
  KyrStringW& TrimRight(WCHAR ch);
  KyrStringW& TrimRight(const WCHAR* charSet);

  KyrStringW& MakeLower();

  int ToInt() const noexcept;
  double ToDouble() const noexcept;
  // Like ToDouble, with every character of separators read as the decimal separator.
  double ToDoubleAnySeparator(const WCHAR* separators) const;
  KyrStringA ToMultiByte() const; // system code page (CP_ACP)

  // Natural order: runs of digits compare by value, other characters by their UTF-16
  // units. Negative when this string sorts first; 0 only for equal texts.
  int CompareNumeric(const WCHAR* other) const noexcept;

  // The pieces between occurrences of any character of chars, empty pieces left out,
  // into out (emptied first); answers their count. Defined with the array (KyrArray.h of
  // the core header library), whose operations it calls.
  int Split(const WCHAR* chars, KyrArray<KyrStringW, const WCHAR*>& out) const;

  // 0 when text is this string's own buffer, else lstrcmpW of the two texts (a null
  // text compares as the empty text). The comparison operators below answer by it.
  int Compare(const WCHAR* text) const noexcept;

  // The inline comparisons and accessors the plug-ins compile in.

  // KyrStringEquals (below): the same buffer, or equal lengths and lstrcmpW 0.
  bool Equals(const KyrStringW& other) const noexcept;
  // As Compare, with lstrcmpiW.
  int CompareNoCase(const WCHAR* text) const noexcept {
    if (text == m_pchData)
      return 0;
    return ::lstrcmpiW(m_pchData, text ? text : u"");
  }
  // The header 12 bytes before the text; null when the text pointer is null.
  KyrStringData* GetData() const noexcept {
    if (!m_pchData)
      return nullptr;
    return reinterpret_cast<KyrStringData*>(reinterpret_cast<BYTE*>(m_pchData) - sizeof(KyrStringData));
  }
  // The character at index, for index up to the length (the length itself gives the
  // terminating zero); null above it, or when index does not fit 32 bits. The pointer
  // is valid until the string next changes.
  const WCHAR* CharAt(ULONGLONG index) const noexcept {
    if (index > 0xFFFFFFFFull || index > static_cast<ULONGLONG>(static_cast<DWORD>(GetLength())))
      return nullptr;
    return m_pchData + index;
  }
  // The character through CharAt. An index above the length reads as 0 rather than
  // through a null pointer.
  WCHAR operator[](ULONGLONG index) const noexcept {
    const WCHAR* p = CharAt(index);
    return p ? *p : WCHAR(0);
  }
  // The character, or 0 above the length.
  WCHAR GetAt(ULONGLONG index) const noexcept {
    const WCHAR* p = CharAt(index);
    return p ? *p : WCHAR(0);
  }
  // Assigns the text of an MFC wide string (anything with GetString, such as CString),
  // so the core library itself needs no MFC.
  template <class CSTRING> KyrStringW& AssignFromCString(const CSTRING& text) {
    return *this = static_cast<const WCHAR*>(text.GetString());
  }

private:
  struct EmptyTag {};
  constexpr KyrStringW(WCHAR* text, EmptyTag) noexcept : m_pchData(text) {}

  friend struct KyrStringAccess;
  WCHAR* m_pchData;
};
static_assert(sizeof(KyrStringW) == sizeof(void*), "a string is one pointer");

// Concatenation; a null text counts as empty.
KYCORE_API KyrStringW operator+(const KyrStringW& a, const KyrStringW& b);
KYCORE_API KyrStringW operator+(const KyrStringW& a, const WCHAR* b);
KYCORE_API KyrStringW operator+(const WCHAR* a, const KyrStringW& b);
KYCORE_API KyrStringW operator+(const KyrStringW& a, WCHAR b);
KYCORE_API KyrStringW operator+(WCHAR a, const KyrStringW& b);

// Comparisons by Compare (the system's lstrcmpW). Two strings are equal when they
// hold the same buffer, or when their lengths are equal and lstrcmpW answers 0; a string
// and a text by the same rule, the text's length counted to its terminator.
KYCORE_API bool operator==(const KyrStringW& a, const KyrStringW& b) noexcept;
KYCORE_API bool operator==(const KyrStringW& a, const WCHAR* b) noexcept;
KYCORE_API bool operator==(const WCHAR* a, const KyrStringW& b) noexcept;
KYCORE_API bool operator!=(const KyrStringW& a, const KyrStringW& b) noexcept;
KYCORE_API bool operator!=(const KyrStringW& a, const WCHAR* b) noexcept;
KYCORE_API bool operator!=(const WCHAR* a, const KyrStringW& b) noexcept;
KYCORE_API bool operator<(const KyrStringW& a, const KyrStringW& b) noexcept;
KYCORE_API bool operator<(const KyrStringW& a, const WCHAR* b) noexcept;
KYCORE_API bool operator<(const WCHAR* a, const KyrStringW& b) noexcept;
KYCORE_API bool operator>(const KyrStringW& a, const KyrStringW& b) noexcept;
KYCORE_API bool operator>(const KyrStringW& a, const WCHAR* b) noexcept;
KYCORE_API bool operator>(const WCHAR* a, const KyrStringW& b) noexcept;
KYCORE_API bool operator<=(const KyrStringW& a, const KyrStringW& b) noexcept;
KYCORE_API bool operator<=(const KyrStringW& a, const WCHAR* b) noexcept;
KYCORE_API bool operator<=(const WCHAR* a, const KyrStringW& b) noexcept;
KYCORE_API bool operator>=(const KyrStringW& a, const KyrStringW& b) noexcept;
KYCORE_API bool operator>=(const KyrStringW& a, const WCHAR* b) noexcept;
KYCORE_API bool operator>=(const WCHAR* a, const KyrStringW& b) noexcept;

// True when both strings hold the same buffer, or their lengths are equal and lstrcmpW
// of the texts is 0 (so two empty strings are equal whatever their buffers).
inline bool KyrStringEquals(const KyrStringW& a, const KyrStringW& b) noexcept {
  const WCHAR* ta = a;
  const WCHAR* tb = b;
  if (ta == tb)
    return true;
  return a.GetLength() == b.GetLength() && ::lstrcmpW(ta, tb) == 0;
}
inline bool KyrStringW::Equals(const KyrStringW& other) const noexcept { return KyrStringEquals(*this, other); }

// A KyrStringW against an MFC wide string (anything with GetString and GetLength, such as
// CString): equal lengths and lstrcmpW 0.
template <class CSTRING> inline bool KyrStringEqualsCString(const KyrStringW& a, const CSTRING& b) {
  return a.GetLength() == b.GetLength() && ::lstrcmpW(a, b.GetString()) == 0;
}

// Narrow text with the same buffer scheme (12-byte header, shared copies).
class KYCORE_API KyrStringA {
public:
  KyrStringA() noexcept;
  KyrStringA(const KyrStringA& src) noexcept;
  KyrStringA(const char* text); // null gives the empty string
  ~KyrStringA();
  KyrStringA& operator=(const KyrStringA& src) noexcept;

  operator const char*() const noexcept { return m_pchData; }
  int GetLength() const noexcept { return GetData()->nDataLength; }

  KyrStringA& operator+=(char ch); // appending a zero changes nothing

private:
  KyrStringData* GetData() const noexcept {
    return reinterpret_cast<KyrStringData*>(reinterpret_cast<BYTE*>(m_pchData) - sizeof(KyrStringData));
  }

  friend struct KyrStringAccess;
  char* m_pchData;
};
static_assert(sizeof(KyrStringA) == sizeof(void*), "a string is one pointer");
