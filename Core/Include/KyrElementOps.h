// The element operations of the containers, the debug switches that act on element
// storage, and the type in which an element is handed to a container.
//
// Contract: KyrArray, KyrMapEx and KyrIndexedMap create, copy, destroy, compare, address
// and exchange elements only through the templates here; a type may bring its own
// specialisations (the core library does for its types, KyrElements.h). Element storage
// of the containers comes from the core library's tracked allocator, recorded under the
// header library's path (KYRTEMPL_PATH) and the line of each request. Out of memory
// traces "E_CHECK_OUT_OF_MEMORY" and throws E_OUTOFMEMORY as a plain 32-bit value; the
// containers catch only to undo what they began, and throw on.
#pragma once

#include <windows.h>

#include <KyCore.h>
#include <KyrAlloc.h>
#include <KyrDebug.h>

#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

// The path under which the array, the indexed map and their element storage record
// their allocator requests and traces: the header library's one name, whichever of its
// headers holds the code.
#define KYRTEMPL_PATH "Core/Include/kyrtempl.h"

// The debug switches of this source unit, set by its static initialisation from the
// plug-in's flag word, so they are fixed before the host first calls the plug-in.
// DefecateMem fills fresh and destroyed element storage with 0xFC; JumpArrOnAdd and
// JumpArrOnRemove move an array's elements to a new block before every growth and
// every removal. Both expose code that still holds element addresses.
static const bool DefecateMem = (GetKyrMemDebugFlags() & KYRMEM_DEFECATE_MEM) != 0;
static const bool JumpArrOnAdd = (GetKyrMemDebugFlags() & KYRMEM_JUMP_ARR_ON_ADD) != 0;
static const bool JumpArrOnRemove = (GetKyrMemDebugFlags() & KYRMEM_JUMP_ARR_ON_REMOVE) != 0;

// The byte of DefecateMem.
#define KYR_DEFECATE_BYTE 0xFC

// ---------------------------------------------------------------------------------
// Element operations
//
// The containers create, copy, destroy, compare, address and exchange elements only
// through these. An element type must be default-constructible (new elements are
// zero-filled first, then default-constructed), assignable, and must stay valid when
// its bytes are moved; Find, AddUnique, BinarySearch and map keys need operator==,
// Sort and BinarySearch operator< and operator>. The core library supplies its own
// instances for int, unsigned int, BYTE, double, the 64-bit integers, kyrWorkID and
// KyrStringW (KyrElements.h).

// Zero-fills count slots, then default-constructs an element in each, in ascending
// order. A constructor that throws leaves at once: the elements before it stay
// constructed and the rest of the slots stay zero.
template <class TYPE> void KyrConstructElements(TYPE* elements, LONGLONG count) {
  if (count < 1)
    return;
  std::memset(static_cast<void*>(elements), 0, static_cast<size_t>(count) * sizeof(TYPE));
  if constexpr (!std::is_trivially_default_constructible_v<TYPE>) {
    // The zeros are part of the result: keep the optimiser from treating them as
    // dead stores before the constructors.
    __asm__ __volatile__("" : : "r"(elements) : "memory");
    for (LONGLONG i = 0; i < count; ++i)
      ::new (static_cast<void*>(elements + i)) TYPE;
  }
}

// Assigns source element i to destination element i; the ranges do not overlap.
template <class TYPE> void KyrCopyElements(TYPE* destination, const TYPE* source, LONGLONG count) {
  for (LONGLONG i = 0; i < count; ++i)
    destination[i] = source[i];
}

// Destroys count elements in ascending order, then, under DefecateMem, fills their
// bytes with 0xFC. A destructor that throws does not stop the others: its exception
// is dropped and the rest are still destroyed.
template <class TYPE> void KyrDestructElements(TYPE* elements, LONGLONG count) {
  if (count <= 0)
    return;
  if constexpr (!std::is_trivially_destructible_v<TYPE>) {
    for (LONGLONG i = 0; i < count; ++i) {
      try {
        elements[i].~TYPE();
      } catch (...) {
      }
    }
  }
  if (DefecateMem)
    std::memset(static_cast<void*>(elements), KYR_DEFECATE_BYTE, static_cast<size_t>(count) * sizeof(TYPE));
}

// A stored key against a handed-in key, by the key type's operator==.
template <class TYPE, class ARG_TYPE> bool KyrCompareElements(const TYPE* stored, const ARG_TYPE* key) {
  return *stored == *key;
}

// The address of the argument itself.
template <class TYPE> TYPE* KyrAddressOf(TYPE& element) noexcept { return std::addressof(element); }

// Exchanges two elements; nothing when they are the same element. Plain types
// exchange their values; others go through a default-constructed temporary.
template <class TYPE> void KyrSwapElements(TYPE& a, TYPE& b) {
  if (std::addressof(a) == std::addressof(b))
    return;
  if constexpr (std::is_trivially_copyable_v<TYPE>) {
    const TYPE held = a;
    a = b;
    b = held;
  } else {
    TYPE held;
    held = a;
    a = b;
    b = held;
  }
}

// One element of storage for a temporary copy: made and destroyed through the element
// operations, like any element of a container.
template <class TYPE> class KyrElementSlot {
public:
  KyrElementSlot() { KyrConstructElements(Get(), 1); }
  ~KyrElementSlot() { KyrDestructElements(Get(), 1); }
  KyrElementSlot(const KyrElementSlot&) = delete;
  KyrElementSlot& operator=(const KyrElementSlot&) = delete;
  TYPE& operator*() noexcept { return *Get(); }

private:
  TYPE* Get() noexcept { return std::launder(reinterpret_cast<TYPE*>(m_bytes)); }
  alignas(TYPE) unsigned char m_bytes[sizeof(TYPE)];
};

// The type in which an element is handed to an array when none is named: by value
// for numbers and pointers, by const reference for records, and as a wide C string
// for KyrStringW.
template <class TYPE> struct KyrArgType { using type = std::conditional_t<std::is_scalar_v<TYPE>, TYPE, const TYPE&>; };
template <> struct KyrArgType<KyrStringW> { using type = const WCHAR*; };
