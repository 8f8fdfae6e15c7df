// GUIDs as text, new GUIDs and the COM task memory that carries the texts.
#include "internal.h"

#include <sys/random.h>

#include <cstdlib>
#include <cstring>

namespace {

// Converts GUIDs between their binary form and the braced text of 38 characters, and makes random
// ones. WriteGuid and ReadHex do the digit work for the exported functions, which check arguments
// and lengths first. Text from StringFromCLSID lives in memory from CoTaskMemAlloc and belongs to
// the caller, who frees it with CoTaskMemFree.
constexpr int kGuidTextLength = 38; // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9')
    return c - u'0';
  if (c >= u'a' && c <= u'f')
    return c - u'a' + 10;
  if (c >= u'A' && c <= u'F')
    return c - u'A' + 10;
  return -1;
}

// Reads `digits` hex digits at text[pos]; false on anything else.
bool ReadHex(const char16_t* text, int pos, int digits, uint32_t& value) {
  value = 0;
  for (int i = 0; i < digits; ++i) {
    const int v = HexValue(text[pos + i]);
    if (v < 0)
      return false;
    value = value << 4 | static_cast<uint32_t>(v);
  }
  return true;
}

// The buffer must hold 39 characters, the terminator included; callers make sure of that.
void WriteGuid(const GUID& g, char16_t* out) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  int pos = 0;
  auto put = [&](uint32_t value, int digits) {
    // Starts at the highest digit, so leading zeros are kept: 0x0A with two digits gives "0A".
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
      out[pos++] = kHex[(value >> shift) & 0xF];
  };
  out[pos++] = u'{';
  put(g.Data1, 8);
  out[pos++] = u'-';
  put(g.Data2, 4);
  out[pos++] = u'-';
  put(g.Data3, 4);
  out[pos++] = u'-';
  // The first two bytes of Data4 form their own group; the other six follow the last dash.
  put(g.Data4[0], 2);
  put(g.Data4[1], 2);
  out[pos++] = u'-';
  for (int i = 2; i < 8; ++i)
    put(g.Data4[i], 2);
  out[pos++] = u'}';
  out[pos] = u'\0';
}

} // namespace

extern "C" {

HRESULT WINAPI CoCreateGuid(GUID* pguid) {
  if (!pguid)
    return E_INVALIDARG;
  unsigned char bytes[16];
  size_t filled = 0;
  // getrandom may deliver fewer bytes than asked, so the rest is requested until all 16 are there.
  while (filled < sizeof bytes) {
    const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0)
      return E_FAIL;
    filled += static_cast<size_t>(n);
  }
  // A random (version 4) GUID of the standard variant, like Windows makes.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  GUID g;
  // Bytes are joined high byte first, which puts the version nibble of bytes[6] at the start of
  // the third group: "-4XXX-".
  g.Data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
            static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  g.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  g.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  std::memcpy(g.Data4, bytes + 8, 8);
  *pguid = g;
  return S_OK;
}

HRESULT WINAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
  if (!pclsid)
    return E_INVALIDARG;
  // A null text is not an error: it gives the GUID of all zeros.
  if (!lpsz) {
    *pclsid = GUID{};
    return S_OK;
  }
  // Length first, so that nothing past the terminator of a short text is read.
  if (kywin::detail::Length(lpsz) != kGuidTextLength)
    return CO_E_CLASSSTRING;
  if (lpsz[0] != u'{' || lpsz[9] != u'-' || lpsz[14] != u'-' || lpsz[19] != u'-' || lpsz[24] != u'-' ||
      lpsz[37] != u'}')
    return CO_E_CLASSSTRING;
  // Parsed into a local, so the caller's GUID is unchanged if a later digit turns out bad.
  GUID g;
  uint32_t v;
  if (!ReadHex(lpsz, 1, 8, v))
    return CO_E_CLASSSTRING;
  g.Data1 = v;
  if (!ReadHex(lpsz, 10, 4, v))
    return CO_E_CLASSSTRING;
  g.Data2 = static_cast<uint16_t>(v);
  if (!ReadHex(lpsz, 15, 4, v))
    return CO_E_CLASSSTRING;
  g.Data3 = static_cast<uint16_t>(v);
  // Where each byte's two digits start in the text. The step from 22 to 25 skips the dash at 24.
  static const int kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(lpsz, kBytePos[i], 2, v))
      return CO_E_CLASSSTRING;
    g.Data4[i] = static_cast<uint8_t>(v);
  }
  *pclsid = g;
  return S_OK;
}

HRESULT WINAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
  if (!lplpsz)
    return E_INVALIDARG;
  auto* text = static_cast<LPOLESTR>(CoTaskMemAlloc((kGuidTextLength + 1) * sizeof(OLECHAR)));
  // The output is set to null on failure, so the caller never holds an undefined pointer.
  if (!text) {
    *lplpsz = nullptr;
    return E_OUTOFMEMORY;
  }
  WriteGuid(rclsid, text);
  *lplpsz = text;
  return S_OK;
}

// Returns the characters written with the terminator, 39, or 0 with nothing written if the buffer
// is too small.
int WINAPI StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  if (!lpsz || cchMax < kGuidTextLength + 1)
    return 0;
  WriteGuid(rguid, lpsz);
  return kGuidTextLength + 1;
}

// malloc(0) may return null, which callers would take for lack of memory, so at least one byte is
// requested.
LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb ? cb : 1); }
void WINAPI CoTaskMemFree(LPVOID pv) { std::free(pv); }

} // extern "C"
