// Bytes as text, two upper-case hex digits a byte: the text form of a variant's byte array
// and of the host stream (library-internal).
#pragma once

#include <windows.h>

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

namespace kytyp::detail {

inline void AppendHex(std::u16string& out, const BYTE* bytes, size_t count) {
  static const char kHex[] = "0123456789ABCDEF";
  out.reserve(out.size() + 2 * count);
  for (size_t k = 0; k < count; ++k) {
    out += static_cast<char16_t>(kHex[bytes[k] >> 4]);
    out += static_cast<char16_t>(kHex[bytes[k] & 15]);
  }
}

inline int HexDigit(WCHAR c) {
  if (c >= u'0' && c <= u'9')
    return c - u'0';
  if (c >= u'A' && c <= u'F')
    return c - u'A' + 10;
  if (c >= u'a' && c <= u'f')
    return c - u'a' + 10;
  return -1;
}

// The bytes of length hex digits (either case) into out; false (out unspecified) for an odd
// length, more than INT_MAX bytes or a character that is no hex digit.
inline bool ReadHex(const WCHAR* text, size_t length, std::vector<BYTE>& out) {
  if (length % 2 != 0 || length / 2 > static_cast<size_t>(INT_MAX))
    return false;
  out.resize(length / 2);
  for (size_t k = 0; k < out.size(); ++k) {
    const int high = HexDigit(text[2 * k]);
    const int low = HexDigit(text[2 * k + 1]);
    if (high < 0 || low < 0)
      return false;
    out[k] = static_cast<BYTE>(high << 4 | low);
  }
  return true;
}

} // namespace kytyp::detail
