// Code page conversions. The single-byte code pages are tables read once from iconv; UTF-8 goes
// through the tree's one conversion (kywin/utf8.h), whose replacement of bad sequences by U+FFFD
// is what Windows does too.
#include "internal.h"

#include <kywin/testing.h>

#include <iconv.h>
#include <kywin/utf8.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace kywin::detail {
namespace {

constexpr UINT kDefaultAcp = 1251;
constexpr UINT kDefaultOemcp = 866;

std::atomic<UINT> gAcp{kDefaultAcp};
std::atomic<UINT> gOemcp{kDefaultOemcp};

struct SingleByteTable {
  std::array<char16_t, 256> toWide{};
  // For each character the byte that reads as it (the first one), -1 when none does: looked
  // up by index, as text is converted one character at a time.
  std::vector<int16_t> fromWide = std::vector<int16_t>(0x10000, -1);
};

// A code page as iconv names it: single-byte ones as tables, the others (932, 936...) converted
// one character at a time.
struct CodePage {
  bool singleByte = false;
  SingleByteTable table;
};

std::optional<CodePage> ReadCodePage(UINT codePage) {
  if (codePage == 0 || codePage == CP_UTF8 || codePage > 0xFFFF)
    return std::nullopt;
  const std::string name = "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open("UTF-16LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1))
    return std::nullopt;
  CodePage page;
  page.singleByte = true;
  SingleByteTable& table = page.table;
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    char out[8];
    char* inPtr = &in;
    char* outPtr = out;
    size_t inLeft = 1, outLeft = sizeof out;
    // A byte the code page leaves undefined reads as the C1 control of the same value, as on Windows.
    char16_t c = static_cast<char16_t>(b);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && sizeof out - outLeft == 2)
      c = static_cast<char16_t>(static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8);
    else if (errno == EINVAL)
      page.singleByte = false; // a lead byte waiting for its trail byte
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    table.toWide[static_cast<size_t>(b)] = c;
    if (table.fromWide[c] < 0)
      table.fromWide[c] = static_cast<int16_t>(b);
  }
  iconv_close(cd);
  return page;
}

const CodePage* FindCodePage(UINT codePage) {
  static std::mutex mutex;
  static std::map<UINT, std::optional<CodePage>> pages;
  std::lock_guard lock(mutex);
  auto it = pages.find(codePage);
  if (it == pages.end())
    it = pages.emplace(codePage, ReadCodePage(codePage)).first;
  return it->second ? &*it->second : nullptr;
}

const SingleByteTable* Table(UINT codePage) {
  const CodePage* page = FindCodePage(codePage);
  return page && page->singleByte ? &page->table : nullptr;
}

// Multi-byte code pages through iconv. Bytes that do not convert become U+FFFD one by one;
// characters the code page lacks become the default character.
bool MultiToWide(UINT codePage, std::string_view in, std::u16string& out) {
  const std::string name = "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open("UTF-16LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1))
    return false;
  out.clear();
  char* inPtr = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  while (inLeft > 0) {
    char buf[512];
    char* outPtr = buf;
    size_t outLeft = sizeof buf;
    const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    for (char* p = buf; p + 1 < outPtr; p += 2)
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      out.push_back(u'\uFFFD');
      ++inPtr;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return true;
}

bool WideToMulti(UINT codePage, std::u16string_view in, char fallback, bool& used, std::string& out) {
  const std::string name = "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open(name.c_str(), "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1))
    return false;
  out.clear();
  for (size_t i = 0; i < in.size();) {
    // One character: a surrogate pair is one.
    const size_t n =
        in[i] >= 0xD800 && in[i] < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] < 0xE000 ? 2 : 1;
    char bytes[4];
    for (size_t k = 0; k < n; ++k) {
      bytes[2 * k] = static_cast<char>(in[i + k] & 0xFF);
      bytes[2 * k + 1] = static_cast<char>(in[i + k] >> 8);
    }
    char* inPtr = bytes;
    size_t inLeft = 2 * n;
    char buf[16];
    char* outPtr = buf;
    size_t outLeft = sizeof buf;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) {
      out.push_back(fallback);
      used = true;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    } else {
      out.append(buf, static_cast<size_t>(outPtr - buf));
    }
    i += n;
  }
  iconv_close(cd);
  return true;
}

UINT Resolve(UINT codePage) {
  if (codePage == CP_ACP)
    return gAcp;
  if (codePage == CP_OEMCP)
    return gOemcp;
  return codePage;
}

// Each answers 0 or the Windows error code.
DWORD ToWideChecked(UINT codePage, DWORD flags, std::string_view in, std::u16string& out) {
  codePage = Resolve(codePage);
  if (codePage == CP_UTF8) {
    if (flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS))
      return ERROR_INVALID_FLAGS;
    if (in.size() > INT32_MAX)
      return ERROR_INVALID_PARAMETER;
    if ((flags & MB_ERR_INVALID_CHARS) && !IsWellFormedUtf8(in))
      return ERROR_NO_UNICODE_TRANSLATION;
    out = Utf8ToUtf16(in);
    return 0;
  }
  const SingleByteTable* table = Table(codePage);
  if (!table)
    return FindCodePage(codePage) && MultiToWide(codePage, in, out) ? 0 : ERROR_INVALID_PARAMETER;
  out.resize(in.size());
  for (size_t i = 0; i < in.size(); ++i)
    out[i] = table->toWide[static_cast<unsigned char>(in[i])];
  return 0;
}

DWORD FromWideChecked(UINT codePage, DWORD flags, std::u16string_view in, LPCSTR defaultChar, LPBOOL usedDefault,
                      std::string& out) {
  codePage = Resolve(codePage);
  if (codePage == CP_UTF8) {
    if (flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS))
      return ERROR_INVALID_FLAGS;
    if (defaultChar || usedDefault)
      return ERROR_INVALID_PARAMETER;
    if (in.size() > INT32_MAX)
      return ERROR_INVALID_PARAMETER;
    if ((flags & WC_ERR_INVALID_CHARS) && HasLoneSurrogate(in))
      return ERROR_NO_UNICODE_TRANSLATION;
    out = Utf16ToUtf8(in);
    return 0;
  }
  const char fallback = defaultChar ? *defaultChar : '?';
  bool used = false;
  const SingleByteTable* table = Table(codePage);
  if (!table) {
    if (!FindCodePage(codePage) || !WideToMulti(codePage, in, fallback, used, out))
      return ERROR_INVALID_PARAMETER;
    if (usedDefault)
      *usedDefault = used ? TRUE : FALSE;
    return 0;
  }
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const char16_t c = in[i];
    if (const int16_t byte = table->fromWide[c]; byte >= 0) {
      out.push_back(static_cast<char>(byte));
      continue;
    }
    // A surrogate pair is one character, and one default character.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] < 0xE000)
      ++i;
    out.push_back(fallback);
    used = true;
  }
  if (usedDefault)
    *usedDefault = used ? TRUE : FALSE;
  return 0;
}

// Windows hands over the result with its length rules: size 0 asks, too small fails.
template <class Char> int Deliver(const std::basic_string<Char>& out, Char* dest, int capacity) {
  if (out.size() > static_cast<size_t>(INT_MAX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int size = static_cast<int>(out.size());
  if (capacity == 0)
    return size;
  if (size > capacity) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dest, out.data(), out.size() * sizeof(Char));
  return size;
}

} // namespace

std::u16string ToWide(UINT codePage, std::string_view bytes) {
  std::u16string out;
  if (ToWideChecked(codePage, 0, bytes, out) != 0)
    out.clear();
  return out;
}

std::string FromWide(UINT codePage, std::u16string_view text) {
  std::string out;
  if (FromWideChecked(codePage, 0, text, nullptr, nullptr, out) != 0)
    out.clear();
  return out;
}

AnsiArg::AnsiArg(LPCSTR text) : isNull(text == nullptr) {
  if (text)
    wide = ToWide(CP_ACP, text);
}

void ResetCodePages() {
  gAcp = kDefaultAcp;
  gOemcp = kDefaultOemcp;
}

} // namespace kywin::detail

using namespace kywin::detail;

extern "C" {

UINT WINAPI GetACP() { return gAcp; }
UINT WINAPI GetOEMCP() { return gOemcp; }

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
  if (!lpMultiByteStr || cbMultiByte == 0 || cchWideChar < 0 || (cchWideChar > 0 && !lpWideCharStr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const size_t length = cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  std::u16string out;
  if (DWORD error = ToWideChecked(CodePage, dwFlags, {lpMultiByteStr, length}, out)) {
    SetLastError(error);
    return 0;
  }
  return Deliver(out, lpWideCharStr, cchWideChar);
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  if (!lpWideCharStr || cchWideChar == 0 || cbMultiByte < 0 || (cbMultiByte > 0 && !lpMultiByteStr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const size_t length = cchWideChar < 0 ? Length(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
  std::string out;
  if (DWORD error =
          FromWideChecked(CodePage, dwFlags, {lpWideCharStr, length}, lpDefaultChar, lpUsedDefaultChar, out)) {
    SetLastError(error);
    return 0;
  }
  return Deliver(out, lpMultiByteStr, cbMultiByte);
}

BOOL WINAPI CharToOemBuffA(LPCSTR lpszSrc, LPSTR lpszDst, DWORD cchDstLength) {
  if (!lpszSrc || !lpszDst)
    return FALSE;
  if (cchDstLength == 0)
    return TRUE;
  // Through UTF-16 as a whole; a byte of a single-byte ANSI page always reads, so the length
  // stays (a multi-byte page may shorten it: the rest of the output is left as it was).
  std::u16string wide;
  if (ToWideChecked(CP_ACP, 0, {lpszSrc, cchDstLength}, wide) != 0)
    return FALSE;
  std::string oem;
  bool used = false;
  const SingleByteTable* table = Table(GetOEMCP());
  if (table) {
    oem.reserve(wide.size());
    for (const char16_t c : wide) {
      const int16_t byte = table->fromWide[c];
      oem += byte < 0 ? '?' : static_cast<char>(byte);
    }
  } else if (!WideToMulti(GetOEMCP(), wide, '?', used, oem)) {
    return FALSE;
  }
  std::memcpy(lpszDst, oem.data(), std::min<size_t>(oem.size(), cchDstLength));
  return TRUE;
}

} // extern "C"

namespace kywin {

bool SetCodePages(UINT acp, UINT oemcp) {
  if (!FindCodePage(acp) || !FindCodePage(oemcp))
    return false;
  gAcp = acp;
  gOemcp = oemcp;
  return true;
}

} // namespace kywin
