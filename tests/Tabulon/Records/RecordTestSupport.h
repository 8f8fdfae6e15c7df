// Shared set-up of the record and specification tests: the plug-in's string table in this
// program, English texts, a 2D drafting host (type 4096) without special modes.
#pragma once

#include <KyTypHost.h>
#include <KyrMemTesting.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <afx.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

inline std::u16string S(const KyrStringW& s) { return std::u16string(static_cast<const WCHAR*>(s)); }
inline std::u16string S(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(u"(null)"); }

// UTF-16 texts in test messages.
inline std::string Utf8(std::u16string_view s) {
  std::string out;
  for (const char16_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

class RecordTest : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    kytyp::SetHostType(4096);
    AfxSetResourceHandle(::GetModuleHandleW(nullptr));
  }
  void TearDown() override {
    kycore::MemFailFromRequest(0);
    kytyp::ResetHost();
    kywin::ResetAll();
  }
};

// The table slot of a virtual operation: in the Itanium ABI a pointer to a virtual member holds
// 1 plus the byte offset of its slot.
template <class M> std::ptrdiff_t VirtualSlot(M member) {
  std::ptrdiff_t raw[2];
  std::memcpy(raw, &member, sizeof(raw));
  return (raw[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}
