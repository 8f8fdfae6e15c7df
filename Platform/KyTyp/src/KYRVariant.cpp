// KYRVariant: value ownership, conversions and the text form.

#include <KYRVariant.h>

#include "HexText.h"

#include <charconv>
#include <climits>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

// The id of a variant that holds no work id: Free puts it back, and GetWorkId answers it when
// there is nothing to convert.
constexpr kyrWorkID kNullId{};

// Throws an HRESULT rather than std::bad_alloc, so a caller that guards an array copy has to catch
// that type.
[[noreturn]] void ThrowOutOfMemory() { throw static_cast<HRESULT>(E_OUTOFMEMORY); }

// The list SetType checks against. A type missing here leaves the variant empty, so a new kind of
// value has to be entered here as well as in the switches below.
bool IsKnownType(int type) {
  switch (type) {
  case KYRVT_EMPTY:
  case KYRVT_INT:
  case KYRVT_DOUBLE:
  case KYRVT_INT_ARRAY:
  case KYRVT_DOUBLE_ARRAY:
  case KYRVT_STRING_ARRAY:
  case KYRVT_BOOL:
  case KYRVT_STRING:
  case KYRVT_BYTE_ARRAY:
  case KYRVT_WORKID:
  case KYRVT_INT64: return true;
  default: return false;
  }
}

// Decides which member of the union counts: for these types m_value.block is a heap block the
// variant owns, with m_count elements. Copying, freeing and GetCount all depend on this answer.
bool IsArrayType(int type) {
  return type == KYRVT_INT_ARRAY || type == KYRVT_DOUBLE_ARRAY || type == KYRVT_STRING_ARRAY ||
         type == KYRVT_BYTE_ARRAY;
}

// The types that operator== may compare with one another by value.
bool IsNumberType(int type) {
  return type == KYRVT_INT || type == KYRVT_DOUBLE || type == KYRVT_BOOL || type == KYRVT_INT64;
}

// The size must match the element type that CopyElements and the array getters cast the block to.
// The default of 1 serves the byte array.
size_t ElementSize(int type) {
  switch (type) {
  case KYRVT_INT_ARRAY: return sizeof(LONG);
  case KYRVT_DOUBLE_ARRAY: return sizeof(double);
  case KYRVT_STRING_ARRAY: return sizeof(KyrStringW);
  default: return 1;
  }
}

// A block for count elements of type's kind; null for none.
void* AllocateElements(int type, int count) {
  // An empty array has no block at all, so a null block with a count of 0 is a valid array value.
  if (count <= 0)
    return nullptr;
  // The memory is raw: string elements still have to be constructed in it, and the block has to go
  // back through std::free, as FreeElements does.
  void* block = std::malloc(ElementSize(type) * static_cast<size_t>(count));
  if (!block)
    ThrowOutOfMemory();
  return block;
}

// A new block holding copies of count elements of type's kind.
void* CopyElements(int type, const void* source, int count) {
  void* block = AllocateElements(type, count);
  if (!block)
    return nullptr;
  // Strings own a buffer, so each one is copy-constructed in place. Copying their bytes would
  // leave two owners of one buffer with a single reference between them.
  if (type == KYRVT_STRING_ARRAY) {
    const auto* from = static_cast<const KyrStringW*>(source);
    auto* to = static_cast<KyrStringW*>(block);
    for (int n = 0; n < count; ++n)
      new (to + n) KyrStringW(from[n]); // shares the buffer; cannot fail
  } else {
    std::memcpy(block, source, ElementSize(type) * static_cast<size_t>(count));
  }
  return block;
}

// Takes the type and count the block was made with: the type tells whether destructors have to
// run, and the count how many. A null block, as an empty array has, is accepted.
void FreeElements(int type, void* block, int count) noexcept {
  if (!block)
    return;
  if (type == KYRVT_STRING_ARRAY) {
    auto* strings = static_cast<KyrStringW*>(block);
    for (int n = 0; n < count; ++n)
      strings[n].~KyrStringW();
  }
  std::free(block);
}

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x0B || c == 0x0C; }

size_t TextLength(const WCHAR* text) { return text ? std::char_traits<char16_t>::length(text) : 0; }

// Reads the whole of [first, last) as a number: blanks around it, one optional
// sign, a decimal point or comma.
bool ReadNumber(const WCHAR* first, const WCHAR* last, double& out) {
  while (first < last && IsBlank(*first))
    ++first;
  while (last > first && IsBlank(last[-1]))
    --last;
  bool negative = false;
  // The sign is taken off by hand because std::from_chars does not accept a leading plus.
  if (first < last && (*first == u'+' || *first == u'-')) {
    negative = *first == u'-';
    ++first;
  }
  // With one sign already removed, from_chars would still accept a minus, so "+-5" would read as
  // -5 without this test.
  if (first == last || *first == u'+' || *first == u'-')
    return false;
  std::string ascii;
  ascii.reserve(static_cast<size_t>(last - first));
  for (const WCHAR* p = first; p < last; ++p) {
    // Checked before the narrowing below, which would turn some other characters into digits:
    // U+0131 would be cut to 0x31, the digit 1.
    if (*p == 0 || *p > 0x7F)
      return false;
    ascii += *p == u',' ? '.' : static_cast<char>(*p);
  }
  double value = 0.0;
  const char* end = ascii.data() + ascii.size();
  // from_chars ignores the locale, so the point is the decimal separator on every machine. It may
  // stop early, hence the test that it reached the end.
  const auto result = std::from_chars(ascii.data(), end, value, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != end)
    return false;
  out = negative ? -value : value;
  return true;
}

bool ReadNumber(const KyrStringW& text, double& out) {
  const WCHAR* p = text;
  return ReadNumber(p, p + text.GetLength(), out);
}

// Rounds to nearest, halves away from zero; false for NaN and values outside 32 bits.
bool RoundToInt(double value, LONG& out) {
  // NaN has to go first: both range comparisons below are false for it, so it would reach the
  // cast, whose result is undefined for NaN.
  if (std::isnan(value))
    return false;
  const double rounded = std::round(value);
  // The range is tested after rounding: 2147483647.4 is accepted as 2147483647, while 2147483647.5
  // rounds to 2147483648 and is refused.
  if (rounded < static_cast<double>(INT_MIN) || rounded > static_cast<double>(INT_MAX))
    return false;
  out = static_cast<LONG>(rounded);
  return true;
}

// The getters' form of RoundToInt, which has to give some answer: 1e10 becomes INT_MAX, -1e10
// becomes INT_MIN and NaN becomes 0.
LONG ClampToInt(double value) {
  LONG out = 0;
  if (RoundToInt(value, out))
    return out;
  if (std::isnan(value))
    return 0;
  return value < 0 ? INT_MIN : INT_MAX;
}

// Goes through a double, so "2.5" reads as 3 and "1e3" as 1000. A number outside 32 bits is
// refused here, not clamped as in GetInt.
bool ReadInt(const WCHAR* first, const WCHAR* last, LONG& out) {
  double value = 0.0;
  return ReadNumber(first, last, value) && RoundToInt(value, out);
}

bool ReadBool(const WCHAR* first, const WCHAR* last, bool& out) {
  while (first < last && IsBlank(*first))
    ++first;
  while (last > first && IsBlank(last[-1]))
    --last;
  // Compares the trimmed text with a lower-case word, ignoring ASCII case. The lengths are
  // compared first, which keeps first[k] inside the text.
  auto is = [&](const char* word) {
    const size_t n = std::strlen(word);
    if (static_cast<size_t>(last - first) != n)
      return false;
    for (size_t k = 0; k < n; ++k) {
      WCHAR c = first[k];
      if (c >= u'A' && c <= u'Z')
        c = static_cast<WCHAR>(c - u'A' + u'a');
      if (c != static_cast<WCHAR>(word[k]))
        return false;
    }
    return true;
  };
  if (is("true")) {
    out = true;
    return true;
  }
  if (is("false")) {
    out = false;
    return true;
  }
  // Text that is neither word may still be a number: "0,0" is false and "2" is true. Anything else
  // fails and leaves out unchanged.
  double value = 0.0;
  if (!ReadNumber(first, last, value))
    return false;
  out = value != 0.0;
  return true;
}

bool ReadWorkId(const WCHAR* text, kyrWorkID& out) {
  if (!text || !*text)
    return false;
  // Parsed into a local so that out stays as it was when the text is no GUID.
  GUID guid{};
  if (FAILED(CLSIDFromString(text, &guid)))
    return false;
  out.id = guid;
  // The text form carries the GUID alone, so a work id read from text gets the sub-identifier -1
  // whatever it had when ToString wrote it.
  out.subId = -1;
  return true;
}

void AppendAscii(std::u16string& out, const char* text, size_t n) {
  // The step through unsigned char keeps a negative char from being sign-extended into a different
  // UTF-16 unit.
  for (size_t k = 0; k < n; ++k)
    out += static_cast<char16_t>(static_cast<unsigned char>(text[k]));
}

void AppendInt(std::u16string& out, LONG value) {
  // The longest value, -2147483648, takes 11 characters, so to_chars cannot run out of room.
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  AppendAscii(out, buffer, static_cast<size_t>(result.ptr - buffer));
}

void AppendDouble(std::u16string& out, double value) {
  char buffer[64];
  // Without a precision to_chars writes the shortest text that reads back as the same double, so
  // 0.1 becomes "0.1" and FromString restores the exact value. The separator is a point in any
  // locale.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  AppendAscii(out, buffer, static_cast<size_t>(result.ptr - buffer));
}

// The ';'-separated pieces of [first, last); an empty text has none.
std::vector<std::pair<const WCHAR*, const WCHAR*>> SplitList(const WCHAR* first, const WCHAR* last) {
  std::vector<std::pair<const WCHAR*, const WCHAR*>> pieces;
  if (first == last)
    return pieces;
  const WCHAR* start = first;
  // The loop runs up to and including last, so that the end of the text closes the final piece.
  // "1;;2" gives "1", "" and "2", and "a;" gives "a" and "".
  for (const WCHAR* p = first; p <= last; ++p) {
    // The end is tested first, so the character at last is not read.
    if (p == last || *p == u';') {
      pieces.emplace_back(start, p);
      start = p + 1;
    }
  }
  return pieces;
}

KyrStringW MakeString(const WCHAR* first, const WCHAR* last) {
  // A positive length copies at most that many characters; 0 would take the whole text.
  return first == last ? KyrStringW() : KyrStringW(first, static_cast<int>(last - first));
}

} // namespace

// The union is cleared as a whole: a zero of its first member need not clear the double.
KYRVariant::KYRVariant() noexcept : m_type(KYRVT_EMPTY), m_count(0), m_id() {
  std::memset(&m_value, 0, sizeof m_value);
}

// This and the other value constructors delegate to the empty one, so the members their type does
// not use keep their empty state.
KYRVariant::KYRVariant(LONG value) noexcept : KYRVariant() {
  m_type = KYRVT_INT;
  m_value.i = value;
}

KYRVariant::KYRVariant(LONGLONG value) noexcept : KYRVariant() {
  m_type = KYRVT_INT64;
  m_value.ll = value;
}

KYRVariant::KYRVariant(double value) noexcept : KYRVariant() {
  m_type = KYRVT_DOUBLE;
  m_value.d = value;
}

KYRVariant::KYRVariant(bool value) noexcept : KYRVariant() {
  m_type = KYRVT_BOOL;
  m_value.b = value;
}

KYRVariant::KYRVariant(const WCHAR* text) : KYRVariant() {
  m_string = text;
  m_type = KYRVT_STRING;
}

KYRVariant::KYRVariant(const KyrStringW& text) noexcept : KYRVariant() {
  m_string = text;
  m_type = KYRVT_STRING;
}

KYRVariant::KYRVariant(const kyrWorkID& id) noexcept : KYRVariant() {
  m_type = KYRVT_WORKID;
  m_id = id;
}

KYRVariant::KYRVariant(const KYRVariant& src) : KYRVariant() {
  // The copy may throw while m_type is still empty. The destructor then runs, because the
  // delegated constructor has finished, and finds no block to free. That is why the type is set
  // last.
  if (IsArrayType(src.m_type)) {
    m_value.block = CopyElements(src.m_type, src.m_value.block, src.m_count);
    m_count = src.m_count;
  } else {
    m_value = src.m_value;
  }
  m_id = src.m_id;
  m_string = src.m_string;
  m_type = src.m_type;
}

// Swapping with a fresh empty value hands the block over without copying it and leaves src empty.
KYRVariant::KYRVariant(KYRVariant&& src) noexcept : KYRVariant() { Swap(src); }

KYRVariant::~KYRVariant() { Free(); }

// The copy is made before anything changes, so a failed allocation leaves this value as it was.
// The old content goes with the local copy.
KYRVariant& KYRVariant::operator=(const KYRVariant& src) {
  if (this != &src) {
    KYRVariant copy(src);
    Swap(copy);
  }
  return *this;
}

KYRVariant& KYRVariant::operator=(KYRVariant&& src) noexcept {
  // Without this test, moving a value onto itself would clear it.
  if (this != &src) {
    Clear();
    Swap(src);
  }
  return *this;
}

// Returns the variant to the empty state whatever it held. The block has to be released while
// m_type and m_count still describe it, so the resets come after.
void KYRVariant::Free() noexcept {
  if (IsArrayType(m_type))
    FreeElements(m_type, m_value.block, m_count);
  m_type = KYRVT_EMPTY;
  m_count = 0;
  std::memset(&m_value, 0, sizeof m_value);
  m_id = kNullId;
  m_string.Empty();
}

void KYRVariant::Swap(KYRVariant& other) noexcept {
  std::swap(m_type, other.m_type);
  std::swap(m_count, other.m_count);
  std::swap(m_value, other.m_value);
  std::swap(m_id, other.m_id);
  // The strings change places through a third one, by assignment.
  KyrStringW text(m_string);
  m_string = other.m_string;
  other.m_string = text;
}

void KYRVariant::Clear() noexcept { Free(); }

// Drops the old value even when the type is unknown; the variant is then empty and the answer is
// false. For a known type the new value is zero, false, the null id, an empty text or an empty
// array.
bool KYRVariant::SetType(int type) {
  Free();
  if (!IsKnownType(type))
    return false;
  m_type = type;
  return true;
}

void KYRVariant::SetInt(LONG value) noexcept {
  Free();
  m_type = KYRVT_INT;
  m_value.i = value;
}

void KYRVariant::SetInt64(LONGLONG value) noexcept {
  Free();
  m_type = KYRVT_INT64;
  m_value.ll = value;
}

// Converts from the two integer types only; a double, bool or text gives 0, unlike in GetInt.
LONGLONG KYRVariant::GetInt64() const noexcept {
  if (m_type == KYRVT_INT64)
    return m_value.ll;
  return m_type == KYRVT_INT ? m_value.i : 0;
}

void KYRVariant::SetDouble(double value) noexcept {
  Free();
  m_type = KYRVT_DOUBLE;
  m_value.d = value;
}

void KYRVariant::SetBool(bool value) noexcept {
  Free();
  m_type = KYRVT_BOOL;
  m_value.b = value;
}

void KYRVariant::SetString(const WCHAR* text) {
  // The text is copied before the old value is freed, since the pointer may lead into this
  // variant's own string.
  const KyrStringW copy(text);
  SetString(copy);
}

void KYRVariant::SetString(const KyrStringW& text) noexcept {
  const KyrStringW keep(text); // text may be this variant's own string
  Free();
  m_string = keep;
  m_type = KYRVT_STRING;
}

void KYRVariant::SetWorkId(const kyrWorkID& id) noexcept {
  // The reference may be to this variant's own m_id, which Free resets.
  const kyrWorkID keep = id;
  Free();
  m_type = KYRVT_WORKID;
  m_id = keep;
}

// The common path of the four array setters. A negative count, or a null pointer with a positive
// count, is refused and keeps the old value; a count of 0 stores an empty array of the type,
// whatever the pointer.
bool KYRVariant::AssignArray(int type, const void* values, int count) {
  if (count < 0 || (count > 0 && !values))
    return false;
  void* block = CopyElements(type, values, count); // copy first: values may be our own
  Free();
  m_type = type;
  m_value.block = block;
  m_count = count;
  return true;
}

bool KYRVariant::SetIntArray(const LONG* values, int count) { return AssignArray(KYRVT_INT_ARRAY, values, count); }

bool KYRVariant::SetDoubleArray(const double* values, int count) {
  return AssignArray(KYRVT_DOUBLE_ARRAY, values, count);
}

bool KYRVariant::SetStringArray(const KyrStringW* values, int count) {
  return AssignArray(KYRVT_STRING_ARRAY, values, count);
}

bool KYRVariant::SetByteArray(const void* bytes, int count) { return AssignArray(KYRVT_BYTE_ARRAY, bytes, count); }

// Tells an empty array from a filled one. The array getters below cannot tell an empty array from
// a value of another type, as both give null.
int KYRVariant::GetCount() const noexcept { return IsArrayType(m_type) ? m_count : 0; }

// The pointer leads into the variant's own block, so it becomes invalid when the variant is
// changed, moved from or destroyed. The same holds for the other array getters.
const LONG* KYRVariant::GetIntArray() const noexcept {
  return m_type == KYRVT_INT_ARRAY ? static_cast<const LONG*>(m_value.block) : nullptr;
}

const double* KYRVariant::GetDoubleArray() const noexcept {
  return m_type == KYRVT_DOUBLE_ARRAY ? static_cast<const double*>(m_value.block) : nullptr;
}

const KyrStringW* KYRVariant::GetStringArray() const noexcept {
  return m_type == KYRVT_STRING_ARRAY ? static_cast<const KyrStringW*>(m_value.block) : nullptr;
}

const BYTE* KYRVariant::GetByteArray() const noexcept {
  return m_type == KYRVT_BYTE_ARRAY ? static_cast<const BYTE*>(m_value.block) : nullptr;
}

LONG KYRVariant::GetInt() const noexcept {
  switch (m_type) {
  case KYRVT_INT: return m_value.i;
  case KYRVT_INT64:
    // Clamped like a double: 5000000000 gives 2147483647.
    return static_cast<LONG>(m_value.ll < INT32_MIN ? INT32_MIN : m_value.ll > INT32_MAX ? INT32_MAX : m_value.ll);
  case KYRVT_DOUBLE: return ClampToInt(m_value.d);
  case KYRVT_BOOL: return m_value.b ? 1 : 0;
  case KYRVT_STRING: {
    double value = 0.0;
    // ReadNumber builds a std::string, which may throw, and an exception leaving this noexcept
    // method would end the program. Failure therefore counts as unreadable text, as it does in
    // GetDouble and GetBool.
    try {
      // The text "2,5" gives 3, "1e10" gives INT_MAX and "abc" gives 0.
      return ReadNumber(m_string, value) ? ClampToInt(value) : 0;
    } catch (...) {
      return 0;
    }
  }
  default: return 0;
  }
}

double KYRVariant::GetDouble() const noexcept {
  switch (m_type) {
  case KYRVT_INT: return m_value.i;
  case KYRVT_INT64: return static_cast<double>(m_value.ll);
  case KYRVT_DOUBLE: return m_value.d;
  case KYRVT_BOOL: return m_value.b ? 1.0 : 0.0;
  case KYRVT_STRING: {
    double value = 0.0;
    try {
      return ReadNumber(m_string, value) ? value : 0.0;
    } catch (...) {
      return 0.0;
    }
  }
  default: return 0.0;
  }
}

bool KYRVariant::GetBool() const noexcept {
  switch (m_type) {
  case KYRVT_INT: return m_value.i != 0;
  case KYRVT_INT64: return m_value.ll != 0;
  case KYRVT_DOUBLE: return m_value.d != 0.0;
  case KYRVT_BOOL: return m_value.b;
  case KYRVT_STRING: {
    bool value = false;
    const WCHAR* p = m_string;
    try {
      // Text that cannot be read counts as false, so "abc" and "false" give the same answer;
      // FromString is the way to tell them apart.
      return ReadBool(p, p + m_string.GetLength(), value) && value;
    } catch (...) {
      return false;
    }
  }
  default: return false;
  }
}

// A text is parsed anew on each call, and one that is no GUID gives the null id.
kyrWorkID KYRVariant::GetWorkId() const noexcept {
  if (m_type == KYRVT_WORKID)
    return m_id;
  kyrWorkID id = kNullId;
  if (m_type == KYRVT_STRING && !ReadWorkId(m_string, id))
    id = kNullId;
  return id;
}

// Writes the form that FromString reads when given the same type. An empty variant gives an empty
// text.
KyrStringW KYRVariant::ToString() const {
  std::u16string text;
  switch (m_type) {
  case KYRVT_INT: AppendInt(text, m_value.i); break;
  case KYRVT_INT64: {
    const std::string digits = std::to_string(m_value.ll);
    text.append(digits.begin(), digits.end());
    break;
  }
  case KYRVT_DOUBLE: AppendDouble(text, m_value.d); break;
  case KYRVT_BOOL: text = m_value.b ? u"1" : u"0"; break;
  case KYRVT_STRING: return m_string;
  case KYRVT_WORKID: {
    // A GUID in braces takes 38 characters and the terminating zero, so 40 are enough.
    WCHAR buffer[40];
    if (StringFromGUID2(m_id.id, buffer, 40) > 0)
      text = buffer;
    break;
  }
  case KYRVT_INT_ARRAY:
  case KYRVT_DOUBLE_ARRAY:
  case KYRVT_STRING_ARRAY:
    // The items are joined as SplitList takes them apart: 1, 2 and 3 become "1;2;3", and an empty
    // array becomes an empty text.
    for (int n = 0; n < m_count; ++n) {
      if (n > 0)
        text += u';';
      if (m_type == KYRVT_INT_ARRAY)
        AppendInt(text, static_cast<const LONG*>(m_value.block)[n]);
      else if (m_type == KYRVT_DOUBLE_ARRAY)
        AppendDouble(text, static_cast<const double*>(m_value.block)[n]);
      else
        text += static_cast<const WCHAR*>(static_cast<const KyrStringW*>(m_value.block)[n]);
    }
    break;
  case KYRVT_BYTE_ARRAY:
    kytyp::detail::AppendHex(text, static_cast<const BYTE*>(m_value.block), static_cast<size_t>(m_count));
    break;
  default: break;
  }
  return KyrStringW(text.c_str());
}

// Parses into a local value that replaces this one at the very end, so a false answer leaves the
// variant unchanged, and text may point into its own string. A null text counts as empty: it is
// refused for numbers, bools and ids, and gives an empty text or array for the other types.
bool KYRVariant::FromString(int type, const WCHAR* text) {
  const WCHAR* first = text ? text : u"";
  const WCHAR* last = first + TextLength(first);
  KYRVariant value;
  switch (type) {
  case KYRVT_EMPTY: break;
  case KYRVT_INT: {
    LONG n = 0;
    if (!ReadInt(first, last, n))
      return false;
    value.SetInt(n);
    break;
  }
  case KYRVT_INT64: {
    // Whole decimal numbers only, blanks around allowed: a handle must not be rounded.
    std::string digits;
    for (const WCHAR* p = first; p != last; ++p) {
      // Refused before the cast to char could turn the character into a digit.
      if (*p > 0x7F)
        return false;
      digits += static_cast<char>(*p);
    }
    const size_t begin = digits.find_first_not_of(" \t");
    const size_t end = digits.find_last_not_of(" \t");
    if (begin == std::string::npos)
      return false;
    digits = digits.substr(begin, end - begin + 1);
    // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would
    // otherwise be taken for its own.
    errno = 0;
    char* stop = nullptr;
    // Read directly as an integer: through a double, 9007199254740993 would come out as
    // 9007199254740992.
    const long long n = std::strtoll(digits.c_str(), &stop, 10);
    // The whole text has to be used up, so "12 3" fails, as does 9223372036854775808, which is one
    // past the largest value.
    if (errno == ERANGE || stop != digits.c_str() + digits.size() ||
        digits.find_first_of("xX.eE,") != std::string::npos)
      return false;
    value.SetInt64(n);
    break;
  }
  case KYRVT_DOUBLE: {
    double d = 0.0;
    if (!ReadNumber(first, last, d))
      return false;
    value.SetDouble(d);
    break;
  }
  case KYRVT_BOOL: {
    bool b = false;
    if (!ReadBool(first, last, b))
      return false;
    value.SetBool(b);
    break;
  }
  case KYRVT_STRING: value.SetString(first); break;
  case KYRVT_WORKID: {
    kyrWorkID id = kNullId;
    if (!ReadWorkId(first, id))
      return false;
    value.SetWorkId(id);
    break;
  }
  case KYRVT_INT_ARRAY: {
    std::vector<LONG> items;
    // A single bad item fails the whole list; "1;;2" is refused because its middle piece is blank.
    for (const auto& piece : SplitList(first, last)) {
      LONG n = 0;
      if (!ReadInt(piece.first, piece.second, n))
        return false;
      items.push_back(n);
    }
    // For an empty list data() may be null, which the setter accepts together with a count of 0.
    value.SetIntArray(items.data(), static_cast<int>(items.size()));
    break;
  }
  case KYRVT_DOUBLE_ARRAY: {
    std::vector<double> items;
    for (const auto& piece : SplitList(first, last)) {
      double d = 0.0;
      if (!ReadNumber(piece.first, piece.second, d))
        return false;
      items.push_back(d);
    }
    value.SetDoubleArray(items.data(), static_cast<int>(items.size()));
    break;
  }
  case KYRVT_STRING_ARRAY: {
    std::vector<KyrStringW> items;
    // An empty piece is a valid string here, so "a;;b" gives three items, the middle one empty.
    for (const auto& piece : SplitList(first, last))
      items.push_back(MakeString(piece.first, piece.second));
    value.SetStringArray(items.data(), static_cast<int>(items.size()));
    break;
  }
  case KYRVT_BYTE_ARRAY: {
    std::vector<BYTE> bytes;
    if (!kytyp::detail::ReadHex(first, static_cast<size_t>(last - first), bytes))
      return false;
    value.SetByteArray(bytes.data(), static_cast<int>(bytes.size()));
    break;
  }
  default: return false;
  }
  *this = std::move(value);
  return true;
}

bool KYRVariant::operator==(const KYRVariant& other) const noexcept {
  // Values of two different number types compare as doubles, so the integer 1 equals 1.0 and true.
  // A text is not converted: "1" does not equal 1.
  if (m_type != other.m_type)
    return IsNumberType(m_type) && IsNumberType(other.m_type) && GetDouble() == other.GetDouble();
  switch (m_type) {
  case KYRVT_EMPTY: return true;
  case KYRVT_INT: return m_value.i == other.m_value.i;
  case KYRVT_INT64: return m_value.ll == other.m_value.ll;
  // By the rule for doubles, a value that holds NaN is not equal even to itself.
  case KYRVT_DOUBLE: return m_value.d == other.m_value.d;
  case KYRVT_BOOL: return m_value.b == other.m_value.b;
  case KYRVT_STRING: return m_string == other.m_string;
  case KYRVT_WORKID: return m_id == other.m_id;
  default: break;
  }
  // Just the array types get this far. Two empty arrays of one type are equal, and the loop then
  // does not touch their null blocks.
  if (m_count != other.m_count)
    return false;
  for (int n = 0; n < m_count; ++n) {
    switch (m_type) {
    case KYRVT_INT_ARRAY:
      if (static_cast<const LONG*>(m_value.block)[n] != static_cast<const LONG*>(other.m_value.block)[n])
        return false;
      break;
    case KYRVT_DOUBLE_ARRAY:
      if (static_cast<const double*>(m_value.block)[n] != static_cast<const double*>(other.m_value.block)[n])
        return false;
      break;
    case KYRVT_STRING_ARRAY:
      if (static_cast<const KyrStringW*>(m_value.block)[n] != static_cast<const KyrStringW*>(other.m_value.block)[n])
        return false;
      break;
    default:
      if (static_cast<const BYTE*>(m_value.block)[n] != static_cast<const BYTE*>(other.m_value.block)[n])
        return false;
      break;
    }
  }
  return true;
}
