// Identifiers: the database element id DbId and GUID text. (The work id kyrWorkID is
// the host's; the module's null id gNullWorkId lives with the shared types.)
#pragma once

#include <windows.h>

#include <KyCore.h>
#include <kyrWorkID.h>

#include <cstring>

// The 8-byte id of an element of the host database, held as a double. As a key it is
// compared by its 64-bit pattern, so ids that are equal as numbers but differ in
// their bits (0.0 and -0.0) are different ids.
class DbId {
public:
  constexpr DbId() noexcept : m_value(0.0) {}
  constexpr DbId(double value) noexcept : m_value(value) {}
  constexpr DbId(int value) noexcept : m_value(static_cast<double>(value)) {}

  // Takes the 8 bytes of a double that the host hands over, bit for bit.
  void SetFromDouble(double value) noexcept { std::memcpy(&m_value, &value, sizeof(m_value)); }

  // The id as the host passes it, and as the callers compare it (IsNotEqualTol, 1e-4).
  double AsDouble() const noexcept { return m_value; }
  // The 64-bit pattern that keys and hashes use.
  ULONGLONG AsBits() const noexcept {
    ULONGLONG bits;
    std::memcpy(&bits, &m_value, sizeof(bits));
    return bits;
  }

  bool operator==(const DbId& other) const noexcept { return AsBits() == other.AsBits(); }
  bool operator!=(const DbId& other) const noexcept { return AsBits() != other.AsBits(); }

private:
  double m_value;
};
static_assert(sizeof(DbId) == 8, "a database id is 8 bytes");

// The braced upper-case text of a GUID ("{6B29FC40-CA47-1067-B31D-00DD010662DA}").
// The string is emptied first and stays empty when the conversion fails (false).
inline bool GuidToText(const GUID& guid, KyrStringW& text) {
  text.Empty();
  LPOLESTR converted = nullptr;
  if (StringFromCLSID(guid, &converted) != S_OK || !converted)
    return false;
  // The buffer goes back to COM memory even when the assignment throws.
  struct TaskMemory {
    LPOLESTR p;
    ~TaskMemory() { CoTaskMemFree(p); }
  } guard{converted};
  text = converted;
  return true;
}
