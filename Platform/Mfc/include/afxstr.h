// CString: MFC's string of UTF-16 text (CStringW; TCHAR is WCHAR, so CString is CStringW).
//
// A plain value: copies are independent. Lengths and indexes are int, as in MFC. An index
// outside the text throws CInvalidArgException*; the piece and search functions clamp instead,
// as MFC's do. The text is zero-terminated; GetString and the conversion to LPCWSTR stay valid
// until the string next changes.
#pragma once

#include <afxver_.h>

#include <cstdarg>
#include <string>

class KYMFC_API CStringW {
public:
  CStringW() noexcept = default;
  CStringW(const CStringW& src) = default;
  CStringW(CStringW&& src) noexcept = default;
  CStringW(LPCWSTR psz);              // null gives the empty string
  CStringW(LPCWSTR pch, int nLength); // nLength characters (stops at none); null or <= 0: empty
  CStringW(LPCSTR psz);               // narrow text in the system code page (CP_ACP)
  explicit CStringW(WCHAR ch, int nRepeat = 1);
  ~CStringW() = default;

  CStringW& operator=(const CStringW& src) = default;
  CStringW& operator=(CStringW&& src) noexcept = default;
  CStringW& operator=(LPCWSTR psz);
  CStringW& operator=(LPCSTR psz);
  CStringW& operator=(WCHAR ch);

  CStringW& operator+=(const CStringW& str);
  CStringW& operator+=(LPCWSTR psz);
  CStringW& operator+=(WCHAR ch);

  operator LPCWSTR() const noexcept { return m_str.c_str(); }
  LPCWSTR GetString() const noexcept { return m_str.c_str(); }
  int GetLength() const noexcept { return static_cast<int>(m_str.size()); }
  bool IsEmpty() const noexcept { return m_str.empty(); }
  void Empty() noexcept { m_str.clear(); }

  // GetAt accepts 0..GetLength() (the terminator reads as 0); SetAt 0..GetLength()-1.
  WCHAR GetAt(int iChar) const;
  void SetAt(int iChar, WCHAR ch);
  WCHAR operator[](int iChar) const { return GetAt(iChar); }

  // Pieces: counts below 0 count as 0, positions are clamped to the text.
  CStringW Left(int nCount) const;
  CStringW Mid(int iFirst) const;
  CStringW Mid(int iFirst, int nCount) const;
  CStringW Right(int nCount) const;

  // Searches answer an index or -1; a start outside the text answers -1.
  int Find(WCHAR ch, int iStart = 0) const noexcept;
  int Find(LPCWSTR pszSub, int iStart = 0) const noexcept;
  int FindOneOf(LPCWSTR pszCharSet) const noexcept;
  int ReverseFind(WCHAR ch) const noexcept;

  // Edits answer how many replacements or removals were made, or the new length.
  int Replace(WCHAR chOld, WCHAR chNew);
  int Replace(LPCWSTR pszOld, LPCWSTR pszNew); // an empty or null old text replaces nothing
  int Remove(WCHAR chRemove);
  int Insert(int iIndex, WCHAR ch); // the index is clamped to 0..GetLength()
  int Insert(int iIndex, LPCWSTR psz);
  int Delete(int iIndex, int nCount = 1);

  // Without an argument, white space (Unicode White_Space: blank, tab, CR, LF...) is trimmed.
  CStringW& Trim();
  CStringW& Trim(WCHAR chTarget);
  CStringW& Trim(LPCWSTR pszTargets);
  CStringW& TrimLeft();
  CStringW& TrimLeft(WCHAR chTarget);
  CStringW& TrimLeft(LPCWSTR pszTargets);
  CStringW& TrimRight();
  CStringW& TrimRight(WCHAR chTarget);
  CStringW& TrimRight(LPCWSTR pszTargets);

  // Simple Unicode case mapping per character (Latin, Cyrillic, Greek...); the length stays.
  CStringW& MakeUpper();
  CStringW& MakeLower();

  // printf-style through the C runtime's _vsnwprintf, wide meanings (listed in wchar_crt.h):
  // %s UTF-16 text, %S and %hs narrow text (CP_ACP), %c a UTF-16 character, %d %i %u %o %x %X
  // (l: 32 bits, ll or I64: 64 bits, I: pointer-sized, h: short), %f %e %g %E %G (l, L
  // accepted), %p, %%; flags - + blank # 0, width, precision, '*'. An unknown conversion (also
  // %n) is copied as it stands. A zero character (a %c of 0) is left out.
  void __cdecl Format(LPCWSTR pszFormat, ...);
  void __cdecl AppendFormat(LPCWSTR pszFormat, ...);
  void FormatV(LPCWSTR pszFormat, va_list args);
  void AppendFormatV(LPCWSTR pszFormat, va_list args);

  // Compare: by UTF-16 code units (negative, 0, positive). CompareNoCase: the same after
  // lower-casing both. Collate and CollateNoCase: the user's locale order (lstrcmpW, lstrcmpiW).
  int Compare(LPCWSTR psz) const noexcept;
  int CompareNoCase(LPCWSTR psz) const noexcept;
  int Collate(LPCWSTR psz) const noexcept;
  int CollateNoCase(LPCWSTR psz) const noexcept;

  // A writable buffer of at least nMinBufferLength characters and a terminator, holding the
  // text. ReleaseBuffer ends the writing: -1 takes the text up to the first zero, another
  // length cuts the buffer there. Nothing else may be called on the string in between.
  LPWSTR GetBuffer();
  LPWSTR GetBuffer(int nMinBufferLength);
  LPWSTR GetBufferSetLength(int nLength);
  void ReleaseBuffer(int nNewLength = -1);

  // Text nID of the resource module (AfxGetResourceHandle) or of hInstance, in the UI
  // language; FALSE, with the string unchanged, when there is no such text.
  BOOL LoadString(UINT nID);
  BOOL LoadString(HINSTANCE hInstance, UINT nID);

private:
  std::u16string m_str;
};

typedef CStringW CString;

KYMFC_API CStringW operator+(const CStringW& str1, const CStringW& str2);
KYMFC_API CStringW operator+(const CStringW& str1, LPCWSTR psz2);
KYMFC_API CStringW operator+(LPCWSTR psz1, const CStringW& str2);
KYMFC_API CStringW operator+(const CStringW& str1, WCHAR ch2);
KYMFC_API CStringW operator+(WCHAR ch1, const CStringW& str2);

// Comparisons by Compare (code units), as MFC's.
inline bool operator==(const CStringW& a, const CStringW& b) noexcept { return a.Compare(b) == 0; }
inline bool operator==(const CStringW& a, LPCWSTR b) noexcept { return a.Compare(b) == 0; }
inline bool operator==(LPCWSTR a, const CStringW& b) noexcept { return b.Compare(a) == 0; }
inline bool operator!=(const CStringW& a, const CStringW& b) noexcept { return a.Compare(b) != 0; }
inline bool operator!=(const CStringW& a, LPCWSTR b) noexcept { return a.Compare(b) != 0; }
inline bool operator!=(LPCWSTR a, const CStringW& b) noexcept { return b.Compare(a) != 0; }
inline bool operator<(const CStringW& a, const CStringW& b) noexcept { return a.Compare(b) < 0; }
inline bool operator<(const CStringW& a, LPCWSTR b) noexcept { return a.Compare(b) < 0; }
inline bool operator<(LPCWSTR a, const CStringW& b) noexcept { return b.Compare(a) > 0; }
inline bool operator>(const CStringW& a, const CStringW& b) noexcept { return a.Compare(b) > 0; }
inline bool operator>(const CStringW& a, LPCWSTR b) noexcept { return a.Compare(b) > 0; }
inline bool operator>(LPCWSTR a, const CStringW& b) noexcept { return b.Compare(a) < 0; }
inline bool operator<=(const CStringW& a, const CStringW& b) noexcept { return a.Compare(b) <= 0; }
inline bool operator<=(const CStringW& a, LPCWSTR b) noexcept { return a.Compare(b) <= 0; }
inline bool operator<=(LPCWSTR a, const CStringW& b) noexcept { return b.Compare(a) >= 0; }
inline bool operator>=(const CStringW& a, const CStringW& b) noexcept { return a.Compare(b) >= 0; }
inline bool operator>=(const CStringW& a, LPCWSTR b) noexcept { return a.Compare(b) >= 0; }
inline bool operator>=(LPCWSTR a, const CStringW& b) noexcept { return b.Compare(a) <= 0; }
