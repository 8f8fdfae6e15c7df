// The host's object identifier.
#pragma once

#include <cstring>

#include <windows.h>

// A 16-byte id (a GUID) followed by a signed 32-bit sub-identifier.
// The null id has 16 zero bytes and the sub-identifier -1.
struct kyrWorkID {
  GUID id;
  LONG subId;

  // The null id. Copies take the 16 bytes and the sub-identifier.
  constexpr kyrWorkID() noexcept : id{}, subId(-1) {}
  // The GUID's 16 bytes with the sub-identifier -1.
  constexpr kyrWorkID(const GUID& guid) noexcept : id(guid), subId(-1) {}

  void setNull() noexcept {
    id = GUID{};
    subId = -1;
  }

  // Reads the braced GUID text ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"). A null text
  // gives the null id and true. Otherwise the sub-identifier becomes -1 and the answer
  // is whether the text parsed; a text that does not parse leaves the null id.
  bool fromString(const WCHAR* text) noexcept {
    setNull();
    if (!text)
      return true;
    GUID parsed{};
    if (CLSIDFromString(text, &parsed) != S_OK)
      return false;
    id = parsed;
    return true;
  }
};
static_assert(sizeof(kyrWorkID) == 20, "kyrWorkID is a GUID and a 32-bit integer");

// Equality looks at the 16 bytes only, as two 64-bit halves; the sub-identifier is ignored.
inline bool operator==(const kyrWorkID& a, const kyrWorkID& b) noexcept {
  ULONGLONG ha[2];
  ULONGLONG hb[2];
  std::memcpy(ha, &a.id, sizeof(ha));
  std::memcpy(hb, &b.id, sizeof(hb));
  return ha[0] == hb[0] && ha[1] == hb[1];
}
inline bool operator!=(const kyrWorkID& a, const kyrWorkID& b) noexcept { return !(a == b); }
