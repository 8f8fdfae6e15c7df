// The host's object identifier.
#pragma once

#include <cstring>

#include <windows.h>

// A 16-byte id (a GUID) followed by a signed 32-bit sub-identifier.
// The null id has 16 zero bytes and the sub-identifier -1.
struct kyrWorkID {
  GUID id;
  LONG subId;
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
