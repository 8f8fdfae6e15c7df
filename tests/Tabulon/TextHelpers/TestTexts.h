// UTF-16 texts in test messages.
#pragma once

#include <string>
#include <string_view>

// Encodes UTF-16 code units as one, two or three UTF-8 bytes, chosen by range; the pointer
// overload handles null itself and forwards the rest here.
inline std::string Utf8(std::u16string_view s) {
  std::string out;
  for (const char16_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // For example, 0x2116 becomes E2 84 96.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}
inline std::string Utf8(const char16_t* s) { return s ? Utf8(std::u16string_view(s)) : std::string("(null)"); }
