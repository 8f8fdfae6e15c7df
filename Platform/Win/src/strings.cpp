// UTF-16 string helpers, the locale-aware compare (ICU collation standing in for the
// Windows word sort; the rule is documented with CompareStringW in windows.h) and the text
// hash that agrees with it.
#include "internal.h"

#include <kywin/collation.h>
#include <kywin/testing.h>

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/unorm2.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kywin::detail {

std::size_t Length(const char16_t* text) {
  if (!text)
    return 0;
  std::size_t n = 0;
  while (text[n])
    ++n;
  return n;
}

namespace {
std::mutex gDriveMutex;
// Upper-case drive letter -> the folder it stands for.
std::vector<std::pair<char16_t, std::string>> gDrives;

char16_t DriveLetter(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }
} // namespace

std::string PosixPath(std::u16string_view path) {
  std::string out = Utf16ToUtf8(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  if (path.size() >= 2 && path[1] == u':') {
    const char16_t letter = DriveLetter(path[0]);
    std::lock_guard lock(gDriveMutex);
    for (const auto& [drive, folder] : gDrives)
      if (drive == letter) {
        // "C:" and "C:/x" are inside the folder; the letter is one byte in UTF-8.
        std::string rest = out.substr(2);
        if (!rest.empty() && rest[0] != '/')
          rest.insert(rest.begin(), '/');
        return folder + rest;
      }
  }
  return out;
}

bool HasRefusedCharacter(std::u16string_view path) {
  for (const char16_t c : path)
    if (c < 32 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*')
      return true;
  return false;
}

void ResetDrives() {
  std::lock_guard lock(gDriveMutex);
  gDrives.clear();
}

std::u16string FoldCase(std::u16string_view text) {
  if (text.empty())
    return {};
  std::u16string out(text.size() * 3, u'\0'); // folding grows a character to at most three units
  UErrorCode err = U_ZERO_ERROR;
  const int32_t n = u_strFoldCase(out.data(), static_cast<int32_t>(out.size()), text.data(),
                                  static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &err);
  if (U_FAILURE(err))
    return std::u16string(text);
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
struct ElementsClose {
  void operator()(UCollationElements* e) const { ucol_closeElements(e); }
};
using ElementsPtr = std::unique_ptr<UCollationElements, ElementsClose>;

// The user's collation locale. Every change raises the generation; a thread copies the
// locale when it sees a new generation, so a compare reads one atomic and takes no lock.
std::mutex gMutex;
std::string gUserLocale = kDefaultLocale;
std::atomic<unsigned> gLocaleGeneration{1};
std::atomic<bool> gPlainPath{true};

// The order of plain text: characters of printable ASCII and basic Cyrillic that make one
// collation element each, with the accent weight all of them share, and that take part in
// no contraction among themselves. Between texts made only of these, the collation compare
// is a compare of per-character ranks: the primary ranks first (a text that runs out first
// sorts first), then, under tertiary strength, the tertiary ranks. The ranks are the
// collator's own order of the single characters (its script reordering included), and two
// plain characters never compare equal, so equal plain texts are the same code units.
// Hyphen and apostrophe are never plain: the word sort treats them specially.
struct PlainOrder {
  static constexpr char16_t kFirst = 0x20;
  static constexpr char16_t kEnd = 0x460;
  uint16_t primary[kEnd] = {}; // 0: not plain
  uint16_t tertiary[kEnd] = {};
  bool Plain(char16_t c) const { return c < kEnd && primary[c] != 0; }
};

bool IsCandidate(char16_t c) {
  return (c >= PlainOrder::kFirst && c < 0x7F && c != u'-' && c != u'\'') || (c >= 0x400 && c < PlainOrder::kEnd);
}

// A collator of one thread for one locale and flag set.
struct ThreadCollator {
  std::string locale;
  DWORD flags = 0;
  CollatorPtr collator;
  std::unique_ptr<PlainOrder> plain; // made at first use; null when no character qualifies
  bool plainTried = false;
};

struct ThreadState {
  unsigned generation = 0;
  std::string userLocale;
  std::vector<std::unique_ptr<ThreadCollator>> collators;
  ThreadCollator* user[16] = {}; // the user locale's, by FlagSlot; valid for this generation
};
thread_local ThreadState tState;

// The known flags as a small index.
unsigned FlagSlot(DWORD flags) { return (flags & 7u) | ((flags & SORT_STRINGSORT) ? 8u : 0u); }

ThreadState& State() {
  ThreadState& t = tState;
  if (t.generation != gLocaleGeneration.load(std::memory_order_acquire)) {
    std::lock_guard lock(gMutex);
    t.userLocale = gUserLocale;
    t.generation = gLocaleGeneration.load(std::memory_order_relaxed);
    std::fill(std::begin(t.user), std::end(t.user), nullptr);
  }
  return t;
}

std::string_view UserLocale() { return State().userLocale; }

std::optional<std::string_view> LocaleOf(LCID lcid) {
  switch (lcid) {
  case 0:
  case LOCALE_USER_DEFAULT:
  case LOCALE_SYSTEM_DEFAULT: return UserLocale();
  case LOCALE_INVARIANT: return std::string_view("und");
  case 0x0409: return std::string_view("en_US");
  case 0x0419: return std::string_view("ru_RU");
  case 0x0C0A: return std::string_view("es_ES");
  default: return std::nullopt;
  }
}

CollatorPtr Open(const std::string& locale, DWORD flags) {
  UErrorCode err = U_ZERO_ERROR;
  CollatorPtr c(ucol_open(locale.c_str(), &err));
  if (U_FAILURE(err))
    return nullptr;
  UColAttributeValue strength = UCOL_TERTIARY;
  if (flags & NORM_IGNORENONSPACE) {
    strength = UCOL_PRIMARY;
    if (!(flags & NORM_IGNORECASE))
      ucol_setAttribute(c.get(), UCOL_CASE_LEVEL, UCOL_ON, &err);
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
  if (U_FAILURE(err))
    return nullptr;
  return c;
}

ThreadCollator* Collator(std::string_view locale, DWORD flags);

// This thread's collator of the locale and flags of a call (flags known), or null.
ThreadCollator* CollatorOf(LCID lcid, DWORD flags) {
  if (lcid == 0 || lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT) {
    ThreadState& t = State();
    ThreadCollator*& slot = t.user[FlagSlot(flags)];
    if (!slot)
      slot = Collator(t.userLocale, flags);
    return slot;
  }
  const std::optional<std::string_view> locale = LocaleOf(lcid);
  return locale ? Collator(*locale, flags) : nullptr;
}

// This thread's collator, opened at first use and kept for the thread's life.
ThreadCollator* Collator(std::string_view locale, DWORD flags) {
  for (auto& c : tState.collators)
    if (c->flags == flags && c->locale == locale)
      return c->collator ? c.get() : nullptr;
  auto made = std::make_unique<ThreadCollator>();
  made->locale = std::string(locale);
  made->flags = flags;
  made->collator = Open(made->locale, flags);
  tState.collators.push_back(std::move(made));
  ThreadCollator* c = tState.collators.back().get();
  return c->collator ? c : nullptr;
}

// The collation elements of a text as (first half, continuation) pairs of ICU's 32-bit form.
std::vector<std::pair<uint32_t, uint32_t>> Elements(const UCollator* c, std::u16string_view text) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  UErrorCode err = U_ZERO_ERROR;
  ElementsPtr e(ucol_openElements(c, text.data(), static_cast<int32_t>(text.size()), &err));
  if (U_FAILURE(err))
    return out;
  for (;;) {
    const int32_t v = ucol_next(e.get(), &err);
    if (v == UCOL_NULLORDER || U_FAILURE(err))
      break;
    const auto u = static_cast<uint32_t>(v);
    if ((u & 0xC0) == 0xC0 && !out.empty())
      out.back().second = u; // continuation of the element before
    else
      out.emplace_back(u, 0);
  }
  return out;
}

// Builds the plain order of a collator of tertiary or secondary strength (see PlainOrder).
std::unique_ptr<PlainOrder> BuildPlainOrder(const ThreadCollator& tc) {
  const UCollator* c = tc.collator.get();
  std::vector<char16_t> chars;
  uint32_t commonAccent = 0;
  {
    const auto a = Elements(c, u"a");
    if (a.size() != 1)
      return nullptr;
    commonAccent = (a[0].first >> 8) & 0xFF;
  }
  std::vector<bool> excluded(PlainOrder::kEnd, false);
  // Contractions and context-dependent mappings made only of candidates take their
  // characters out: such text would not be one element per character.
  UErrorCode err = U_ZERO_ERROR;
  USet* contractions = uset_openEmpty();
  ucol_getContractionsAndExpansions(c, contractions, nullptr, true, &err);
  if (U_FAILURE(err)) {
    uset_close(contractions);
    return nullptr;
  }
  for (int32_t i = 0, n = uset_getItemCount(contractions); i < n; ++i) {
    UChar32 start, end;
    UChar buffer[64];
    UErrorCode itemErr = U_ZERO_ERROR;
    const int32_t length = uset_getItem(contractions, i, &start, &end, buffer, 64, &itemErr);
    if (length <= 0 || U_FAILURE(itemErr))
      continue;
    bool allCandidates = true;
    for (int32_t k = 0; k < length; ++k)
      allCandidates = allCandidates && IsCandidate(buffer[k]);
    if (allCandidates)
      for (int32_t k = 0; k < length; ++k)
        excluded[buffer[k]] = true;
  }
  uset_close(contractions);
  for (char16_t ch = PlainOrder::kFirst; ch < PlainOrder::kEnd; ++ch) {
    if (!IsCandidate(ch) || excluded[ch])
      continue;
    const auto e = Elements(c, std::u16string_view(&ch, 1));
    if (e.size() != 1 || (e[0].first >> 16) == 0 || ((e[0].first >> 8) & 0xFF) != commonAccent)
      continue;
    if (e[0].second != 0 && ((e[0].second >> 8) & 0xFF) != 0)
      continue; // a longer accent weight
    chars.push_back(ch);
  }
  // Ranks by the collator's own order: primary strength for the primary rank, the
  // collator itself within one primary.
  CollatorPtr primary = Open(tc.locale, tc.flags);
  if (!primary)
    return nullptr;
  err = U_ZERO_ERROR;
  ucol_setAttribute(primary.get(), UCOL_STRENGTH, UCOL_PRIMARY, &err);
  if (U_FAILURE(err))
    return nullptr;
  auto coll = [](const UCollator* k, char16_t x, char16_t y) { return ucol_strcoll(k, &x, 1, &y, 1); };
  std::stable_sort(chars.begin(), chars.end(), [&](char16_t x, char16_t y) { return coll(primary.get(), x, y) < 0; });
  auto order = std::make_unique<PlainOrder>();
  uint16_t rank = 0;
  for (size_t i = 0; i < chars.size();) {
    size_t j = i + 1;
    while (j < chars.size() && coll(primary.get(), chars[i], chars[j]) == 0)
      ++j;
    ++rank;
    std::vector<char16_t> group(chars.begin() + static_cast<std::ptrdiff_t>(i),
                                chars.begin() + static_cast<std::ptrdiff_t>(j));
    std::stable_sort(group.begin(), group.end(), [&](char16_t x, char16_t y) { return coll(c, x, y) < 0; });
    uint16_t tertiary = 0;
    for (size_t k = 0; k < group.size(); ++k) {
      // Two characters the collator calls equal cannot be told apart by rank: neither is plain.
      const bool tiedBefore = k > 0 && coll(c, group[k - 1], group[k]) == 0;
      const bool tiedAfter = k + 1 < group.size() && coll(c, group[k], group[k + 1]) == 0;
      ++tertiary;
      if (tiedBefore || tiedAfter)
        continue;
      order->primary[group[k]] = rank;
      order->tertiary[group[k]] = tertiary;
    }
    i = j;
  }
  return order;
}

const PlainOrder* PlainOrderOf(ThreadCollator& tc) {
  if (!tc.plainTried) {
    tc.plainTried = true;
    tc.plain = BuildPlainOrder(tc);
  }
  return tc.plain.get();
}

// Identical texts are equal under every rule. Otherwise, texts made only of plain
// characters compare by rank (secondary or tertiary strength); the answer is in result.
// False sends the compare to ICU.
bool ComparePlain(ThreadCollator& tc, std::u16string_view a, std::u16string_view b, int& result) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  while (i < n && a[i] == b[i])
    ++i;
  if (i == a.size() && i == b.size()) {
    result = 0;
    return true;
  }
  if (!gPlainPath.load(std::memory_order_relaxed) || (tc.flags & ~DWORD(NORM_IGNORECASE)) != 0)
    return false;
  const PlainOrder* order = PlainOrderOf(tc);
  if (!order)
    return false;
  for (char16_t ch : a)
    if (!order->Plain(ch))
      return false;
  for (char16_t ch : b)
    if (!order->Plain(ch))
      return false;
  // The common prefix weighs the same on both sides at every level.
  for (size_t k = i; k < n; ++k)
    if (order->primary[a[k]] != order->primary[b[k]]) {
      result = order->primary[a[k]] < order->primary[b[k]] ? -1 : 1;
      return true;
    }
  if (a.size() != b.size()) {
    result = a.size() < b.size() ? -1 : 1;
    return true;
  }
  result = 0;
  if (tc.flags & NORM_IGNORECASE)
    return true;
  for (size_t k = i; k < n; ++k)
    if (order->tertiary[a[k]] != order->tertiary[b[k]]) {
      result = order->tertiary[a[k]] < order->tertiary[b[k]] ? -1 : 1;
      return true;
    }
  return true;
}

// The word sort leaves hyphen and apostrophe out of the main compare.
bool IsWordSortSpecial(char16_t c) { return c == u'-' || c == u'\''; }
bool HasWordSortSpecial(std::u16string_view text) { return std::any_of(text.begin(), text.end(), IsWordSortSpecial); }

struct Split {
  std::u16string rest;
  std::vector<std::pair<size_t, char16_t>> specials; // position in the text, character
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
int Compare(ThreadCollator& tc, std::u16string_view a, std::u16string_view b) {
  int plain = 0;
  if (ComparePlain(tc, a, b, plain))
    return plain;
  const UCollator* c = tc.collator.get();
  if ((tc.flags & SORT_STRINGSORT) || (!HasWordSortSpecial(a) && !HasWordSortSpecial(b)))
    return Collate(c, a, b);
  const Split sa = SplitSpecials(a), sb = SplitSpecials(b);
  if (const int r = Collate(c, sa.rest, sb.rest))
    return r;
  if (tc.flags & NORM_IGNORESYMBOLS)
    return 0;
  // Only now do hyphens and apostrophes count: none sorts first, then by where they stand.
  if (sa.specials < sb.specials)
    return -1;
  if (sb.specials < sa.specials)
    return 1;
  return 0;
}

// lstrcmp: -1, 0 or 1; a NULL text sorts before any other.
int CompareNullable(LPCWSTR a, LPCWSTR b, DWORD flags) {
  if (!a || !b)
    return (a ? 1 : 0) - (b ? 1 : 0);
  const int r = CompareStringW(LOCALE_USER_DEFAULT, flags, a, -1, b, -1);
  return r ? r - CSTR_EQUAL : 0;
}

// Characters whose units hash as they stand: no compare ignores them, none composes with
// a neighbour, and none has a canonical equivalent made of other such characters.
bool HashesAsItStands(char16_t c) { return (c >= 0x20 && c < 0x7F) || (c >= 0x400 && c < 0x460); }

// Whether the collator gives the code point no weight at any level.
bool Ignorable(const UCollator* c, UChar32 cp) {
  char16_t units[2];
  int32_t length = 0;
  UBool error = false;
  U16_APPEND(units, length, 2, cp, error);
  if (error)
    return false;
  for (const auto& [first, continuation] : Elements(c, std::u16string_view(units, static_cast<size_t>(length))))
    if (first != 0 || continuation != 0)
      return false;
  return true;
}

} // namespace

void ResetCollation() {
  std::lock_guard lock(gMutex);
  gUserLocale = kDefaultLocale;
  gLocaleGeneration.fetch_add(1, std::memory_order_release);
  gPlainPath.store(true, std::memory_order_relaxed);
}

} // namespace kywin::detail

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
  ThreadCollator* c = CollatorOf(Locale, dwCmpFlags);
  if (!c) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string_view a(lpString1, cchCount1 < 0 ? Length(lpString1) : static_cast<size_t>(cchCount1));
  const std::u16string_view b(lpString2, cchCount2 < 0 ? Length(lpString2) : static_cast<size_t>(cchCount2));
  const int r = Compare(*c, a, b);
  return r < 0 ? CSTR_LESS_THAN : r > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL;
}

int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) { return CompareNullable(lpString1, lpString2, 0); }

int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) {
  return CompareNullable(lpString1, lpString2, NORM_IGNORECASE);
}

int WINAPI lstrlenW(LPCWSTR lpString) { return static_cast<int>(Length(lpString)); }

LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength) {
  if (!lpString1 || iMaxLength <= 0)
    return lpString1;
  int i = 0;
  if (lpString2)
    for (; i < iMaxLength - 1 && lpString2[i]; ++i)
      lpString1[i] = lpString2[i];
  lpString1[i] = u'\0';
  return lpString1;
}

} // extern "C"

namespace kywin {

UINT CollationHash(LPCWSTR text) {
  UINT hash = 0;
  if (!text)
    return hash;
  size_t length = 0;
  bool asItStands = true;
  bool specials = false;
  // Printable ASCII without hyphen or apostrophe, two units a step: h * 33^2 + (c0 * 33 + c1)
  // is the same hash with half the chain of multiplications.
  auto simple = [](char16_t c) { return static_cast<unsigned>(c) - 0x20u < 0x5Fu && !IsWordSortSpecial(c); };
  for (;;) {
    const char16_t c0 = text[length];
    if (!simple(c0))
      break;
    const char16_t c1 = text[length + 1];
    if (!simple(c1)) {
      hash = hash * 33u + c0;
      ++length;
      break;
    }
    hash = hash * 1089u + (c0 * 33u + c1);
    length += 2;
  }
  for (char16_t c; (c = text[length]) != 0; ++length) {
    // Printable ASCII first: nearly every key is made of it.
    if (static_cast<unsigned>(c) - 0x20u < 0x5Fu) {
      if (IsWordSortSpecial(c))
        specials = true;
      else
        hash = hash * 33u + c;
    } else if (HashesAsItStands(c)) {
      hash = hash * 33u + c;
    } else {
      asItStands = false;
    }
  }
  if (!asItStands) {
    // Leave out what the compare ignores, then compose canonical equivalents.
    ThreadCollator* tc = CollatorOf(LOCALE_USER_DEFAULT, 0);
    std::u16string kept;
    for (size_t i = 0; i < length;) {
      UChar32 cp;
      U16_NEXT(text, i, length, cp);
      if (cp < 0x10000 && IsWordSortSpecial(static_cast<char16_t>(cp)))
        continue;
      if (cp < 0x10000 && HashesAsItStands(static_cast<char16_t>(cp))) {
        kept.push_back(static_cast<char16_t>(cp));
        continue;
      }
      if (tc && Ignorable(tc->collator.get(), cp))
        continue;
      char16_t units[2];
      int32_t n = 0;
      UBool error = false;
      U16_APPEND(units, n, 2, cp, error);
      if (!error)
        kept.append(units, static_cast<size_t>(n));
    }
    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&err);
    std::u16string composed(kept.size() + 16, u'\0');
    int32_t n = U_SUCCESS(err) ? unorm2_normalize(nfc, kept.data(), static_cast<int32_t>(kept.size()), composed.data(),
                                                  static_cast<int32_t>(composed.size()), &err)
                               : 0;
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      composed.assign(static_cast<size_t>(n), u'\0');
      err = U_ZERO_ERROR;
      n = unorm2_normalize(nfc, kept.data(), static_cast<int32_t>(kept.size()), composed.data(), n, &err);
    }
    if (U_FAILURE(err))
      composed = kept; // not seen with valid ICU data: hash what was kept
    else
      composed.resize(static_cast<size_t>(n));
    hash = 0;
    for (char16_t c : composed)
      hash = hash * 33u + c;
  }
  // Hyphens and apostrophes count by where they stand in the text.
  if (specials)
    for (size_t i = 0; i < length; ++i)
      if (IsWordSortSpecial(text[i]))
        hash = (hash * 33u + text[i]) * 33u + static_cast<UINT>(i);
  return hash;
}

void SetCollationPlainPath(bool on) { gPlainPath.store(on, std::memory_order_relaxed); }

bool SetCollationLocale(std::string_view icuLocale) {
  const std::string locale(icuLocale);
  UErrorCode err = U_ZERO_ERROR;
  CollatorPtr probe(ucol_open(locale.c_str(), &err));
  if (U_FAILURE(err))
    return false;
  std::lock_guard lock(gMutex);
  gUserLocale = locale;
  gLocaleGeneration.fetch_add(1, std::memory_order_release);
  return true;
}

bool SetDrive(char16_t letter, std::u16string_view folder) {
  letter = detail::DriveLetter(letter);
  if (letter < u'A' || letter > u'Z')
    return false;
  std::lock_guard lock(detail::gDriveMutex);
  auto& drives = detail::gDrives;
  drives.erase(std::remove_if(drives.begin(), drives.end(), [&](const auto& d) { return d.first == letter; }),
               drives.end());
  if (!folder.empty()) {
    std::string posix = detail::Utf16ToUtf8(folder);
    while (posix.size() > 1 && posix.back() == '/')
      posix.pop_back();
    drives.emplace_back(letter, posix);
  }
  return true;
}

} // namespace kywin
