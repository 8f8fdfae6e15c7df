// UTF-16 string helpers and the locale-aware compare (ICU collation standing in for the
// Windows word sort; the rule is documented with CompareStringW in windows.h).
#include "internal.h"

#include <kywin/testing.h>

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kywin::detail {

std::size_t Length(const char16_t* text) {
  if (!text) return 0;
  std::size_t n = 0;
  while (text[n]) ++n;
  return n;
}

std::string PosixPath(std::u16string_view path) {
  std::string out = WideToUtf8(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::u16string FoldCase(std::u16string_view text) {
  if (text.empty()) return {};
  std::u16string out(text.size() * 3, u'\0');  // folding grows a character to at most three units
  UErrorCode err = U_ZERO_ERROR;
  const int32_t n = u_strFoldCase(out.data(), static_cast<int32_t>(out.size()), text.data(),
                                  static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &err);
  if (U_FAILURE(err)) return std::u16string(text);
  out.resize(static_cast<size_t>(n));
  return out;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  UErrorCode err = U_ZERO_ERROR;
  return u_strCaseCompare(a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()),
                          U_FOLD_CASE_DEFAULT, &err) == 0 &&
         U_SUCCESS(err);
}

namespace {

constexpr DWORD kKnownFlags = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | SORT_STRINGSORT;
constexpr const char* kDefaultLocale = "ru";

struct CollatorClose {
  void operator()(UCollator* c) const { ucol_close(c); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorClose>;

std::mutex gMutex;
std::string gUserLocale = kDefaultLocale;
std::map<std::pair<std::string, DWORD>, CollatorPtr> gCollators;  // kept for the process's life

std::optional<std::string> LocaleOf(LCID lcid) {
  switch (lcid) {
    case 0:
    case LOCALE_USER_DEFAULT:
    case LOCALE_SYSTEM_DEFAULT: {
      std::lock_guard lock(gMutex);
      return gUserLocale;
    }
    case LOCALE_INVARIANT: return std::string("und");
    case 0x0409: return std::string("en_US");
    case 0x0419: return std::string("ru_RU");
    case 0x0C0A: return std::string("es_ES");
    default: return std::nullopt;
  }
}

CollatorPtr Open(const std::string& locale, DWORD flags) {
  UErrorCode err = U_ZERO_ERROR;
  CollatorPtr c(ucol_open(locale.c_str(), &err));
  if (U_FAILURE(err)) return nullptr;
  UColAttributeValue strength = UCOL_TERTIARY;
  if (flags & NORM_IGNORENONSPACE) {
    strength = UCOL_PRIMARY;
    if (!(flags & NORM_IGNORECASE)) ucol_setAttribute(c.get(), UCOL_CASE_LEVEL, UCOL_ON, &err);
  } else if (flags & NORM_IGNORECASE) {
    strength = UCOL_SECONDARY;
  }
  ucol_setAttribute(c.get(), UCOL_STRENGTH, strength, &err);
  ucol_setAttribute(c.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &err);
  if (flags & NORM_IGNORESYMBOLS) {
    ucol_setAttribute(c.get(), UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, &err);
    ucol_setMaxVariable(c.get(), UCOL_REORDER_CODE_SYMBOL, &err);
  } else {
    ucol_setAttribute(c.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &err);
  }
  if (U_FAILURE(err)) return nullptr;
  return c;
}

const UCollator* Collator(const std::string& locale, DWORD flags) {
  std::lock_guard lock(gMutex);
  auto& slot = gCollators[{locale, flags}];
  if (!slot) slot = Open(locale, flags);
  return slot.get();
}

// The word sort leaves hyphen and apostrophe out of the main compare.
bool IsWordSortSpecial(char16_t c) { return c == u'-' || c == u'\''; }

struct Split {
  std::u16string rest;
  std::vector<std::pair<size_t, char16_t>> specials;  // position in the text, character
};

Split SplitSpecials(std::u16string_view text) {
  Split s;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsWordSortSpecial(text[i]))
      s.specials.emplace_back(i, text[i]);
    else
      s.rest.push_back(text[i]);
  }
  return s;
}

int Collate(const UCollator* c, std::u16string_view a, std::u16string_view b) {
  return ucol_strcoll(c, a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()));
}

// Negative, 0 or positive.
int Compare(const UCollator* c, DWORD flags, std::u16string_view a, std::u16string_view b) {
  if (flags & SORT_STRINGSORT) return Collate(c, a, b);
  const Split sa = SplitSpecials(a), sb = SplitSpecials(b);
  if (const int r = Collate(c, sa.rest, sb.rest)) return r;
  if (flags & NORM_IGNORESYMBOLS) return 0;
  // Only now do hyphens and apostrophes count: none sorts first, then by where they stand.
  if (sa.specials < sb.specials) return -1;
  if (sb.specials < sa.specials) return 1;
  return 0;
}

// lstrcmp: -1, 0 or 1; a NULL text sorts before any other.
int CompareNullable(LPCWSTR a, LPCWSTR b, DWORD flags) {
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  const int r = CompareStringW(LOCALE_USER_DEFAULT, flags, a, -1, b, -1);
  return r ? r - CSTR_EQUAL : 0;
}

}  // namespace

void ResetCollation() {
  std::lock_guard lock(gMutex);
  gUserLocale = kDefaultLocale;
}

}  // namespace kywin::detail

using namespace kywin::detail;

extern "C" {

int WINAPI CompareStringW(LCID Locale, DWORD dwCmpFlags, PCWSTR lpString1, int cchCount1, PCWSTR lpString2,
                          int cchCount2) {
  if (!lpString1 || !lpString2 || cchCount1 < -1 || cchCount2 < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (dwCmpFlags & ~kKnownFlags) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  const std::optional<std::string> locale = LocaleOf(Locale);
  const UCollator* c = locale ? Collator(*locale, dwCmpFlags) : nullptr;
  if (!c) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string_view a(lpString1, cchCount1 < 0 ? Length(lpString1) : static_cast<size_t>(cchCount1));
  const std::u16string_view b(lpString2, cchCount2 < 0 ? Length(lpString2) : static_cast<size_t>(cchCount2));
  const int r = Compare(c, dwCmpFlags, a, b);
  return r < 0 ? CSTR_LESS_THAN : r > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL;
}

int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) { return CompareNullable(lpString1, lpString2, 0); }

int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) {
  return CompareNullable(lpString1, lpString2, NORM_IGNORECASE);
}

int WINAPI lstrlenW(LPCWSTR lpString) { return static_cast<int>(Length(lpString)); }

LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength) {
  if (!lpString1 || iMaxLength <= 0) return lpString1;
  int i = 0;
  if (lpString2)
    for (; i < iMaxLength - 1 && lpString2[i]; ++i) lpString1[i] = lpString2[i];
  lpString1[i] = u'\0';
  return lpString1;
}

}  // extern "C"

namespace kywin {

bool SetCollationLocale(std::string_view icuLocale) {
  const std::string locale(icuLocale);
  UErrorCode err = U_ZERO_ERROR;
  CollatorPtr probe(ucol_open(locale.c_str(), &err));
  if (U_FAILURE(err)) return false;
  std::lock_guard lock(gMutex);
  gUserLocale = locale;
  return true;
}

}  // namespace kywin
