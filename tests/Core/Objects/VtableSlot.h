// The table slot of a virtual operation, read from its member pointer: in the Itanium
// C++ ABI (gcc and clang on Linux) a pointer to a virtual member function holds 1 plus
// the byte offset of the operation's entry in its class's table.
#pragma once

#include <cstddef>
#include <cstring>

template <class M> std::ptrdiff_t VirtualSlot(M member) {
  static_assert(sizeof(M) == 2 * sizeof(std::ptrdiff_t), "Itanium member function pointer");
  std::ptrdiff_t raw[2];
  std::memcpy(raw, &member, sizeof(raw));
  if ((raw[0] & 1) == 0)
    return -1; // not virtual
  return (raw[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}
