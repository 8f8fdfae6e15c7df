// The container header: the element operations, the growable array KyrArray and the
// typed arrays built on it.
//
// Element storage comes from the core library's tracked allocator with this header's
// path and the line of each request. Out of memory traces "E_CHECK_OUT_OF_MEMORY" and
// throws E_OUTOFMEMORY as a plain 32-bit value; the containers catch nothing.
#pragma once

#include <windows.h>

#include <KyCore.h>
#include <KyrAlloc.h>
#include <KyrDebug.h>

#include <climits>
#include <utility>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

// What a bad index to an element access throws (a plain 32-bit value, like E_OUTOFMEMORY).
#ifndef E_BOUNDS
#define E_BOUNDS (static_cast<HRESULT>(0x8000000Bu))
#endif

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
template <class TYPE> struct KyrArgType {
  using type = std::conditional_t<std::is_scalar_v<TYPE>, TYPE, const TYPE&>;
};
template <> struct KyrArgType<KyrStringW> {
  using type = const WCHAR*;
};

// ---------------------------------------------------------------------------------
// The growable array
//
// Elements lie in one block of the tracked allocator. They move BITWISE: growth
// reallocates the block (which may move it) and insertion and removal shift the tail
// with a plain memory move. TYPE must therefore stay valid when its bytes are moved:
// no pointers into itself, and no outside pointers to its address that must stay
// valid. An element's address is valid only until the array next grows, inserts or
// removes (with JumpArrOnAdd or JumpArrOnRemove on, at every growth or removal).
//
// Counts and indexes are taken as signed 64-bit values and kept in 32-bit fields. A
// negative one, or one of 2^32 or more, makes an operation do nothing; one that passes
// that test but does not fit the fields (2^31 and more) is traced and refused too.
// The layout (block, size, capacity, grow-by) and the allocator are the host's: arrays
// of some types are filled by the host's libraries and grown or freed by the plug-in.
template <class TYPE, class ARG_TYPE = typename KyrArgType<TYPE>::type> class KyrArray {
public:
  DECLARE_KYRMEM_OPERATORS()

  using ArgValue = std::remove_cv_t<std::remove_reference_t<ARG_TYPE>>;
  // Tells Find whether an element matches the value: (element, value).
  typedef bool (*FindPredicate)(const TYPE* element, const ArgValue* value);

  KyrArray() noexcept : m_pData(nullptr), m_nSize(0), m_nMaxSize(0), m_nGrowBy(0) {}
  KyrArray(const KyrArray& src) : m_pData(nullptr), m_nSize(0), m_nMaxSize(0), m_nGrowBy(0) { Copy(src); }
  ~KyrArray() {
    if (!m_pData)
      return;
    KyrDestructElements(m_pData, m_nSize);
    GetKyrMemAllocator()->Free(m_pData, __FILE__, __LINE__, false);
    m_pData = nullptr;
    m_nSize = 0;
    m_nMaxSize = 0;
    m_nGrowBy = 0;
  }
  KyrArray& operator=(const KyrArray& src) { return Copy(src); }

  int GetSize() const noexcept { return m_nSize; }
  TYPE* GetData() noexcept { return m_pData; }
  const TYPE* GetData() const noexcept { return m_pData; }

  // Element access for 0 <= index < size. A bad index is a programming error of the
  // caller: it is traced, and E_BOUNDS is thrown instead of touching memory.
  const TYPE& GetAt(LONGLONG index) const {
    CheckIndex(index, __LINE__);
    return m_pData[index];
  }
  TYPE& GetAt(LONGLONG index) {
    CheckIndex(index, __LINE__);
    return m_pData[index];
  }
  TYPE& ElementAt(LONGLONG index) {
    CheckIndex(index, __LINE__);
    return m_pData[index];
  }
  const TYPE& operator[](LONGLONG index) const { return GetAt(index); }
  TYPE& operator[](LONGLONG index) { return GetAt(index); }

  // Assigns the element at an index below the size; nothing otherwise, or when the
  // element is that very slot.
  void SetAt(LONGLONG index, ARG_TYPE element) {
    if (static_cast<ULONGLONG>(index) >= static_cast<ULONGLONG>(m_nSize))
      return;
    if (SameAddress(KyrAddressOf(element), m_pData + index))
      return;
    m_pData[index] = element;
  }

  // Assigns the element at the index, growing the array to index + 1 first when the
  // index is at or past the size.
  void SetAtGrow(LONGLONG index, ARG_TYPE element) {
    if (static_cast<ULONGLONG>(index) > 0xFFFFFFFFull)
      return;
    if (index >= INT_MAX) {
      RangeError("KyrArray::SetAtGrow --- Index out of range !", __LINE__);
      return;
    }
    if (m_pData && m_nSize != 0 && index >= m_nSize && IsElement(KyrAddressOf(element))) {
      // The element may move with the block: work from a copy.
      KyrTraceA("KyrArray::SetAtGrow --- Self-insert, can cause problems !", KYR_TRACE_LIBRARY_FLAGS,
                KYR_TRACE_WARNING_COLOR, __FILE__, __LINE__);
      KyrElementSlot<TYPE> held;
      *held = element;
      SetSize(index + 1, -1);
      m_pData[index] = *held;
      return;
    }
    if (index >= m_nSize)
      SetSize(index + 1, -1);
    m_pData[index] = element;
  }

  // Appends the element; answers its index (the old size).
  int Add(ARG_TYPE element) {
    const int index = m_nSize;
    SetAtGrow(index, element);
    return index;
  }

  void Append(const KyrArray& src) { InsertAt(m_nSize, &src, 0, src.m_nSize); }
  void Append(LONGLONG count, const TYPE* elements) { InsertAt(m_nSize, count, elements); }

  // Inserts count copies of the element before the index; an index at or past the
  // size grows the array, leaving default elements in between.
  void InsertAt(LONGLONG index, ARG_TYPE element, LONGLONG count = 1) {
    if (index > 0xFFFFFFFFll || count > 0xFFFFFFFFll || count <= 0 || index < 0)
      return;
    const LONGLONG newSize = (index < m_nSize ? m_nSize : index) + count;
    if (newSize > INT_MAX) {
      RangeError("KyrArray::InsertAt --- Size out of range !", __LINE__);
      return;
    }
    const void* source = KyrAddressOf(element);
    // An element of this array moves when the block grows, and so does one at or
    // after the insertion point when the tail shifts.
    if (m_pData && IsElement(source) &&
        (newSize > m_nMaxSize || reinterpret_cast<uintptr_t>(source) >= reinterpret_cast<uintptr_t>(m_pData + index))) {
      KyrTraceA("KyrArray::InsertAt --- Self-insert, can cause problems !", KYR_TRACE_LIBRARY_FLAGS,
                KYR_TRACE_WARNING_COLOR, __FILE__, __LINE__);
      KyrElementSlot<TYPE> held;
      *held = element;
      OpenGap(index, count);
      for (LONGLONG i = 0; i < count; ++i)
        m_pData[index + i] = *held;
      return;
    }
    OpenGap(index, count);
    for (LONGLONG i = 0; i < count; ++i)
      m_pData[index + i] = element;
  }

  // Inserts count elements read from a pointer, before an index not past the size.
  void InsertAt(LONGLONG index, LONGLONG count, const TYPE* elements) {
    if (index > 0xFFFFFFFFll || count > 0xFFFFFFFFll || count <= 0 || index < 0 || index > m_nSize || !elements)
      return;
    if (m_nSize + count > INT_MAX) {
      RangeError("KyrArray::InsertAt --- Size out of range !", __LINE__);
      return;
    }
    if (m_pData) {
      const uintptr_t first = reinterpret_cast<uintptr_t>(elements);
      const uintptr_t end = first + static_cast<uintptr_t>(count) * sizeof(TYPE);
      const uintptr_t block = reinterpret_cast<uintptr_t>(m_pData);
      const uintptr_t blockEnd = reinterpret_cast<uintptr_t>(m_pData + m_nMaxSize);
      if (first < blockEnd && end > block) {
        // A range in this array's block must lie within its elements: the slots past
        // the size hold none.
        if (first < block || end > reinterpret_cast<uintptr_t>(m_pData + m_nSize))
          return;
        if (m_nSize + count > m_nMaxSize || end > reinterpret_cast<uintptr_t>(m_pData + index)) {
          KyrTraceA("KyrArray::InsertAt --- Self-append, can cause problems !", KYR_TRACE_LIBRARY_FLAGS,
                    KYR_TRACE_WARNING_COLOR, __FILE__, __LINE__);
          KyrArray held;
          held.Append(count, elements);
          InsertAt(index, count, held.m_pData);
          return;
        }
      }
    }
    OpenGap(index, count);
    for (LONGLONG i = 0; i < count; ++i)
      m_pData[index + i] = elements[i];
  }

  // Inserts count elements of another array, from its element start, before the
  // index; an index past the size grows the array as the one-element form does.
  void InsertAt(LONGLONG index, const KyrArray* other, LONGLONG start, LONGLONG count) {
    if (index > 0xFFFFFFFFll || start > 0xFFFFFFFFll || count > 0xFFFFFFFFll || count <= 0 || index < 0 ||
        start < 0 || !other || start + count > other->m_nSize)
      return;
    if ((index < m_nSize ? m_nSize : index) + count > INT_MAX) {
      RangeError("KyrArray::InsertAt --- Size out of range !", __LINE__);
      return;
    }
    if (m_pData && other == this) {
      KyrTraceA("KyrArray::InsertAt --- Self-insert, can cause problems !", KYR_TRACE_LIBRARY_FLAGS,
                KYR_TRACE_WARNING_COLOR, __FILE__, __LINE__);
      KyrArray held;
      held.Append(count, m_pData + start);
      InsertAt(index, &held, 0, count);
      return;
    }
    OpenGap(index, count);
    for (LONGLONG i = count - 1; i >= 0; --i)
      m_pData[index + i] = other->GetAt(start + i);
  }
  void InsertAt(LONGLONG index, const KyrArray& other) { InsertAt(index, &other, 0, other.m_nSize); }

  // Removes count elements from the index; nothing unless all of them exist.
  void RemoveAt(LONGLONG index, LONGLONG count = 1) {
    if (index > 0xFFFFFFFFll || count > 0xFFFFFFFFll || count <= 0 || index < 0 || index + count > m_nSize)
      return;
    if (JumpArrOnRemove)
      Relocate();
    KyrDestructElements(m_pData + index, count);
    const LONGLONG tail = m_nSize - (index + count);
    if (tail > 0)
      std::memmove(static_cast<void*>(m_pData + index), static_cast<const void*>(m_pData + index + count),
                   static_cast<size_t>(tail) * sizeof(TYPE));
    m_nSize -= static_cast<int>(count);
  }

  // Destroys all elements and gives the block back.
  void RemoveAll() {
    SetSize(0, -1);
    FreeExtra();
  }

  // Exchanges the contents of two arrays: nothing is allocated, copied or moved.
  void Swap(KyrArray& other) noexcept {
    std::swap(m_pData, other.m_pData);
    std::swap(m_nSize, other.m_nSize);
    std::swap(m_nMaxSize, other.m_nMaxSize);
    std::swap(m_nGrowBy, other.m_nGrowBy);
  }

  // Constructs or destroys elements at the end, growing the block as needed. growBy -1
  // keeps the current grow-by; 0 restores automatic growth.
  void SetSize(LONGLONG newSize, LONGLONG growBy = -1) {
    if (newSize < 0 || newSize > 0xFFFFFFFFll || growBy > 0xFFFFFFFFll)
      return;
    if (newSize > INT_MAX || growBy > INT_MAX || growBy < INT_MIN) {
      RangeError("KyrArray::SetSize --- Size out of range !", __LINE__);
      return;
    }
    if (growBy != -1)
      m_nGrowBy = static_cast<int>(growBy);
    if (JumpArrOnAdd && newSize > m_nMaxSize)
      Relocate();

    if (newSize == 0) {
      KyrDestructElements(m_pData, m_nSize);
      m_nSize = 0;
      return;
    }
    if (!m_pData) {
      const LONGLONG slots = newSize > m_nGrowBy ? newSize : m_nGrowBy;
      void* block = Checked(GetKyrMemAllocator()->Allocate(Bytes(slots), __FILE__, __LINE__, false), __LINE__);
      if (DefecateMem)
        std::memset(block, KYR_DEFECATE_BYTE, Bytes(slots));
      m_pData = static_cast<TYPE*>(block);
      m_nMaxSize = static_cast<int>(slots);
      KyrConstructElements(m_pData, newSize);
      m_nSize = static_cast<int>(newSize);
      return;
    }
    if (newSize <= m_nMaxSize) {
      if (newSize > m_nSize)
        KyrConstructElements(m_pData + m_nSize, newSize - m_nSize);
      else if (newSize < m_nSize)
        KyrDestructElements(m_pData + newSize, m_nSize - newSize);
      m_nSize = static_cast<int>(newSize);
      return;
    }

    // Growth: by grow-by, or by half the size (at least 10, at most 1 MiB of slots).
    LONGLONG step = m_nGrowBy;
    if (step == 0) {
      step = m_nSize / 2 > 10 ? m_nSize / 2 : 10;
      const LONGLONG limit = static_cast<LONGLONG>(1048576 / sizeof(TYPE));
      if (step > limit)
        step = limit;
    }
    LONGLONG newMax = static_cast<LONGLONG>(m_nMaxSize) + step;
    if (newSize > newMax)
      newMax = newSize;
    if (newMax > INT_MAX) // the step, not the size, ran past the field: stop at its limit
      newMax = INT_MAX;
    void* block = Checked(GetKyrMemAllocator()->Reallocate(m_pData, Bytes(newMax), __FILE__, __LINE__), __LINE__);
    if (DefecateMem)
      std::memset(static_cast<void*>(static_cast<TYPE*>(block) + m_nSize), KYR_DEFECATE_BYTE,
                  Bytes(newMax - m_nSize));
    m_pData = static_cast<TYPE*>(block);
    m_nMaxSize = static_cast<int>(newMax);
    KyrConstructElements(m_pData + m_nSize, newSize - m_nSize);
    m_nSize = static_cast<int>(newSize);
  }

  // Shrinks the block to the size; an empty array gives its block back.
  void FreeExtra() {
    if (m_nMaxSize == m_nSize)
      return;
    const int line = __LINE__ + 1;
    void* block = GetKyrMemAllocator()->Reallocate(m_pData, Bytes(m_nSize), __FILE__, line);
    if (!block && m_nSize != 0)
      KyrThrowOutOfMemory(__FILE__, line);
    m_pData = static_cast<TYPE*>(block);
    m_nMaxSize = m_nSize;
  }

  // Makes this array an element-by-element copy of the other, its grow-by included.
  KyrArray& Copy(const KyrArray& src) {
    if (&src == this)
      return *this;
    SetSize(src.m_nSize, -1);
    m_nGrowBy = src.m_nGrowBy;
    KyrCopyElements(m_pData, src.m_pData, src.m_nSize);
    return *this;
  }

  // Linear search from the start: the first element that the predicate (or, without
  // one, operator==) matches. The out index is -1 when none does; a start of 2^32 or
  // more leaves it alone.
  bool Find(ARG_TYPE value, int& index, LONGLONG start = 0, FindPredicate predicate = nullptr) const {
    if (start > 0xFFFFFFFFll)
      return false;
    index = -1;
    if (start < 0) {
      RangeError("KyrArray::Find --- Start out of range !", __LINE__);
      return false;
    }
    const ArgValue* valueAddress = KyrAddressOf(value);
    for (LONGLONG i = start; i < m_nSize; ++i) {
      const bool match = predicate ? predicate(m_pData + i, valueAddress) : m_pData[i] == value;
      if (match) {
        index = static_cast<int>(i);
        return true;
      }
    }
    return false;
  }

  // Adds the element unless an equal one is present (or it is one of this array's).
  bool AddUnique(ARG_TYPE element, FindPredicate predicate = nullptr) {
    if (m_pData && IsElement(KyrAddressOf(element)))
      return false;
    int found;
    if (Find(element, found, 0, predicate))
      return false;
    Add(element);
    return true;
  }

  // The index of the value in an array sorted in the flag's order, or -1. Up to four
  // elements are searched linearly, sorted or not.
  int BinarySearch(ARG_TYPE value, bool ascending = true) const {
    if (m_nSize <= 0)
      return -1;
    if (m_nSize <= 4) {
      int index;
      Find(value, index, 0);
      return index;
    }
    int lo = 0;
    int hi = m_nSize - 1;
    int mid = m_nSize / 2;
    while (lo < hi) {
      if (m_pData[mid] == value)
        return mid;
      const bool less = m_pData[mid] < value;
      if (ascending ? less : !less)
        lo = mid + 1;
      else
        hi = mid - 1;
      mid = (lo + hi) / 2;
    }
    return m_pData[lo] == value ? lo : -1;
  }

  // Quicksort of count elements from start (count 0: to the end) with the elements' own
  // operator< and operator>. Not stable.
  void Sort(bool ascending = true, LONGLONG start = 0, LONGLONG count = 0) {
    LONGLONG first, last;
    if (!SortRange(start, count, first, last, __LINE__))
      return;
    if (ascending)
      QuickSort(first, last, [](const TYPE& e, const TYPE& p) { return e < p; },
                [](const TYPE& e, const TYPE& p) { return e > p; });
    else
      QuickSort(first, last, [](const TYPE& e, const TYPE& p) { return e > p; },
                [](const TYPE& e, const TYPE& p) { return e < p; });
  }

  // The same quicksort with a comparison object: less(a, b) answers whether a sorts
  // before b.
  template <class LESS> void Sort(LESS less, bool ascending, LONGLONG start = 0, LONGLONG count = 0) {
    LONGLONG first, last;
    if (!SortRange(start, count, first, last, __LINE__))
      return;
    if (ascending)
      QuickSort(first, last, [&less](const TYPE& e, const TYPE& p) { return less(e, p); },
                [&less](const TYPE& e, const TYPE& p) { return less(p, e); });
    else
      QuickSort(first, last, [&less](const TYPE& e, const TYPE& p) { return less(p, e); },
                [&less](const TYPE& e, const TYPE& p) { return less(e, p); });
  }

  // Reverses the element order. The bytes move to a new block; no element is made or
  // destroyed, as ownership moves with them.
  KyrArray& Reverse() {
    if (m_nSize <= 0)
      return *this;
    void* raw = Checked(GetKyrMemAllocator()->Allocate(Bytes(m_nMaxSize), __FILE__, __LINE__, false), __LINE__);
    TYPE* block = static_cast<TYPE*>(raw);
    if (DefecateMem)
      std::memset(static_cast<void*>(block + m_nSize), KYR_DEFECATE_BYTE, Bytes(m_nMaxSize - m_nSize));
    for (int i = 0; i < m_nSize; ++i)
      std::memcpy(static_cast<void*>(block + i), static_cast<const void*>(m_pData + (m_nSize - 1 - i)), sizeof(TYPE));
    GetKyrMemAllocator()->Free(m_pData, __FILE__, __LINE__, false);
    m_pData = block;
    return *this;
  }

  // Moves all elements into a new block by assignment, so that every old element
  // address becomes invalid (the debug switches).
  void Relocate() {
    if (m_nSize == 0 || m_nSize > m_nMaxSize)
      return;
    void* raw = Checked(GetKyrMemAllocator()->Allocate(Bytes(m_nMaxSize), __FILE__, __LINE__, false), __LINE__);
    TYPE* block = static_cast<TYPE*>(raw);
    if (DefecateMem)
      std::memset(raw, KYR_DEFECATE_BYTE, Bytes(m_nMaxSize));
    try {
      KyrConstructElements(block, m_nSize);
      KyrCopyElements(block, m_pData, m_nSize);
    } catch (...) {
      // The array stays in its old block; the new one goes back.
      KyrDestructElements(block, m_nSize);
      GetKyrMemAllocator()->Free(raw, __FILE__, __LINE__, false);
      throw;
    }
    KyrDestructElements(m_pData, m_nSize);
    GetKyrMemAllocator()->Free(m_pData, __FILE__, __LINE__, false);
    m_pData = block;
  }

private:
  static constexpr ULONGLONG Bytes(LONGLONG slots) noexcept { return static_cast<ULONGLONG>(slots) * sizeof(TYPE); }

  // The allocator's answer, or the out-of-memory path with the line of the request.
  static void* Checked(void* block, int line) {
    if (!block)
      KyrThrowOutOfMemory(__FILE__, line);
    return block;
  }

  static void RangeError(const char* text, int line) {
    KyrTraceA(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, __FILE__, line);
  }

  void CheckIndex(LONGLONG index, int line) const {
    if (index < 0 || index >= m_nSize) {
      RangeError("KyrArray::GetAt --- Index out of range !", line);
      throw static_cast<HRESULT>(E_BOUNDS);
    }
  }

  static bool SameAddress(const void* a, const void* b) noexcept { return a == b; }

  // Whether the address lies within the constructed elements.
  bool IsElement(const void* address) const noexcept {
    const auto p = reinterpret_cast<uintptr_t>(address);
    return m_pData && p >= reinterpret_cast<uintptr_t>(m_pData) && p < reinterpret_cast<uintptr_t>(m_pData + m_nSize);
  }

  // Makes room for count fresh default elements at the index: below the size the tail
  // moves up bytewise; at or past the size the array grows to index + count.
  void OpenGap(LONGLONG index, LONGLONG count) {
    if (index < m_nSize) {
      const LONGLONG oldSize = m_nSize;
      SetSize(oldSize + count, -1);
      KyrDestructElements(m_pData + oldSize, count);
      std::memmove(static_cast<void*>(m_pData + index + count), static_cast<const void*>(m_pData + index),
                   static_cast<size_t>(oldSize - index) * sizeof(TYPE));
      KyrConstructElements(m_pData + index, count);
    } else {
      SetSize(index + count, -1);
    }
  }

  // The inclusive range a sort works on; false when there is nothing to sort.
  bool SortRange(LONGLONG start, LONGLONG count, LONGLONG& first, LONGLONG& last, int line) const {
    if (start > 0xFFFFFFFFll || count > 0xFFFFFFFFll || m_nSize <= 0 || !m_pData || start < 0 || start >= m_nSize ||
        count < 0 || count > m_nSize)
      return false;
    const LONGLONG n = count != 0 ? count : m_nSize - start;
    if (start + n > m_nSize) {
      RangeError("KyrArray::Sort --- Range out of bounds !", line);
      return false;
    }
    first = start;
    last = start + n - 1;
    return first < last;
  }

  // Partitions around a copy of the middle element: i advances while before(element,
  // pivot), j goes back while after(element, pivot). The smaller part recurses and the
  // larger one loops, which gives the same result with a bounded depth.
  template <class BEFORE, class AFTER> void QuickSort(LONGLONG first, LONGLONG last, BEFORE before, AFTER after) {
    while (first < last) {
      LONGLONG i = first;
      LONGLONG j = last;
      const TYPE pivot = m_pData[(first + last) / 2];
      while (i <= j) {
        // The bounds only matter for comparisons that are no ordering.
        while (i < last && before(m_pData[i], pivot))
          ++i;
        while (j > first && after(m_pData[j], pivot))
          --j;
        if (i <= j) {
          KyrSwapElements(m_pData[i], m_pData[j]);
          ++i;
          --j;
        }
      }
      if (j - first < last - i) {
        if (first < j)
          QuickSort(first, j, before, after);
        first = i;
      } else {
        if (i < last)
          QuickSort(i, last, before, after);
        last = j;
      }
    }
  }

  TYPE* m_pData;   // the block of m_nMaxSize slots, or null
  int m_nSize;     // constructed elements
  int m_nMaxSize;  // slots in the block
  int m_nGrowBy;   // slots per growth; 0: automatic
};

// ---------------------------------------------------------------------------------
// Hashing and bucket counts of the hash maps (KyrIndexedMap below, KyrMapEx in KyrMap.h)

namespace kyrmap_detail {

template <class T> inline constexpr bool kAlwaysFalse = false;

// (key * 4096 + 150889) mod 714025 in signed 64-bit arithmetic: the product wraps and
// the remainder takes the sign of the dividend; the result is taken as 32 bits.
constexpr UINT Hash64(LONGLONG key) noexcept {
  const auto mixed = static_cast<LONGLONG>(static_cast<ULONGLONG>(key) * 4096u + 150889u);
  return static_cast<UINT>(mixed % 714025);
}

// The bucket count for a request: below 10^6 the largest prime under the request's
// leading digit plus one, at its power of ten (at least 10); 1000003 from 10^6 on.
// 0 and requests of 2^32 or more count as 11. The result can be smaller than asked.
constexpr UINT RoundToPrime(ULONGLONG requested) noexcept {
  constexpr UINT kPrimes[5][10] = {
      {7, 19, 29, 37, 47, 59, 67, 79, 89, 97},
      {97, 199, 293, 397, 499, 599, 691, 797, 887, 997},
      {997, 1999, 2999, 3989, 4999, 5987, 6997, 7993, 8999, 9973},
      {9973, 19997, 29989, 39989, 49999, 59999, 69997, 79999, 89989, 99991},
      {99991, 199999, 299993, 399989, 499979, 599999, 699967, 799999, 899981, 999983},
  };
  if (requested == 0 || requested > 0xFFFFFFFFull)
    requested = 11;
  if (requested >= 1000000)
    return 1000003;
  ULONGLONG divisor = 10;
  int row = 0;
  while (row < 4 && divisor * 10 <= requested) {
    divisor *= 10;
    ++row;
  }
  return kPrimes[row][requested / divisor];
}

// Hash chains longer than this are grown away where the table can grow.
constexpr int kLongChain = 5;

} // namespace kyrmap_detail

// The key's hash: 32-bit integers are their own hash; 64-bit integers and pointers go
// through the 64-bit mix; texts use the core library's hash (KyrElements.h). A key type
// of its own brings its own KyrHashKey, equal for equal keys.
template <class ARG_KEY> UINT KyrHashKey(ARG_KEY key) {
  using K = std::remove_cv_t<std::remove_reference_t<ARG_KEY>>;
  if constexpr (std::is_pointer_v<K>)
    return kyrmap_detail::Hash64(static_cast<LONGLONG>(reinterpret_cast<intptr_t>(key)));
  else if constexpr ((std::is_integral_v<K> || std::is_enum_v<K>) && sizeof(K) <= 4)
    return static_cast<UINT>(key);
  else if constexpr (std::is_integral_v<K> || std::is_enum_v<K>)
    return kyrmap_detail::Hash64(static_cast<LONGLONG>(key));
  else
    static_assert(kyrmap_detail::kAlwaysFalse<K>, "this key type needs a KyrHashKey of its own");
}

// A work id hashes its 16-byte id (the four 32-bit words, exclusive or); the trailing
// integer is not used, as it is not compared.
template <> inline UINT KyrHashKey<const kyrWorkID&>(const kyrWorkID& key) {
  UINT words[4];
  std::memcpy(words, &key.id, sizeof(words));
  return words[0] ^ words[1] ^ words[2] ^ words[3];
}
template <> inline UINT KyrHashKey<kyrWorkID>(kyrWorkID key) { return KyrHashKey<const kyrWorkID&>(key); }

// ---------------------------------------------------------------------------------
// The bucket table and node pool of the two chained maps, KyrMapEx (KyrMap.h) and
// KyrIndexedMap (below). Their layouts differ (KyrMapEx is byte-packed, as the host shares
// it), so these work on a map's own fields by name: m_pHashTable, m_nHashTableSize,
// m_nCount, m_pFreeList, m_pBlocks, m_nBlockSize, m_bWarned and m_bValuesNotOwned. The
// allocator and the trace record the path and line that the map hands in.

namespace kyrmap_detail {

struct ChainedMap {
  template <class MAP> using Assoc = std::remove_pointer_t<decltype(MAP::m_pFreeList)>;

  // Sets the bucket count and, when asked, makes the table now. A request equal to the
  // current count is taken as it is, any other is rounded (RoundToPrime); a map that
  // holds entries is left alone.
  template <class MAP>
  static void InitHashTable(MAP& map, ULONGLONG requested, bool allocNow, const char* path, int line) {
    UINT count = static_cast<UINT>(map.m_nHashTableSize);
    if (static_cast<UINT>(requested) != count) {
      if (map.m_nCount != 0)
        return;
      count = RoundToPrime(requested);
      if (count == static_cast<UINT>(map.m_nHashTableSize) && (!allocNow || map.m_pHashTable))
        return;
    } else if (!allocNow || map.m_pHashTable) {
      return;
    }
    map.m_nHashTableSize = static_cast<int>(count);
    if (map.m_pHashTable) {
      KyrMemFreeArray(map.m_pHashTable, path, line);
      map.m_pHashTable = nullptr;
    }
    if (!allocNow)
      return;
    map.m_pHashTable = NewTable<Assoc<MAP>>(count, path, line);
  }

  // The key's node, or null; the bucket goes to the out argument. With autoGrow, a walk
  // past the fifth node of a chain grows the table (the map's Rehash) and starts again;
  // where it cannot grow, it traces the warning once per map and goes on.
  template <class ARG_KEY, class MAP>
  static Assoc<MAP>* GetAssocAt(MAP& map, ARG_KEY key, UINT& bucket, bool autoGrow, const char* warning,
                                const char* path, int line) {
    for (;;) {
      bucket = KyrHashKey<ARG_KEY>(key) % static_cast<UINT>(map.m_nHashTableSize);
      if (!map.m_pHashTable)
        return nullptr;
      int compared = 0;
      bool grown = false;
      for (Assoc<MAP>* assoc = map.m_pHashTable[bucket]; assoc; assoc = assoc->pNext) {
        if (autoGrow && compared >= kLongChain) {
          if (map.Rehash()) {
            grown = true;
            break;
          }
          if (!map.m_bWarned) {
            map.m_bWarned = 1;
            KyrTraceA(warning, KYR_TRACE_LIBRARY_FLAGS, KYR_TRACE_LIBRARY_COLOR, path, line);
          }
        }
        if (KyrCompareElements(KyrAddressOf(assoc->key), KyrAddressOf(key)))
          return assoc;
        ++compared;
      }
      if (!grown)
        return nullptr;
    }
  }

  // Moves every node into a table of newSize buckets: old buckets from the first, each
  // chain from its head, each node onto the front of its new chain. The new table is made
  // before anything changes, so running out of memory leaves the map whole.
  template <class ARG_KEY, class MAP> static void Rehash(MAP& map, UINT newSize, const char* path, int line) {
    Assoc<MAP>** table = NewTable<Assoc<MAP>>(newSize, path, line);
    const UINT oldSize = static_cast<UINT>(map.m_nHashTableSize);
    for (UINT b = 0; b < oldSize; ++b) {
      Assoc<MAP>* assoc = map.m_pHashTable[b];
      while (assoc) {
        Assoc<MAP>* next = assoc->pNext;
        const UINT nb = KyrHashKey<ARG_KEY>(assoc->key) % newSize;
        assoc->nHashValue = nb;
        assoc->pNext = table[nb];
        table[nb] = assoc;
        assoc = next;
      }
    }
    KyrMemFreeArray(map.m_pHashTable, path, line);
    map.m_pHashTable = table;
    map.m_nHashTableSize = static_cast<int>(newSize);
  }

  // A counted node with a default key (and value, unless values are not owned), from
  // the free list; an empty free list gets a new block, its first node handed out first.
  template <class MAP> static Assoc<MAP>* NewAssoc(MAP& map) {
    if (!map.m_pFreeList) {
      KyrPlex* head = map.m_pBlocks;
      KyrPlex* block = KyrPlex::Create(head, static_cast<UINT_PTR>(map.m_nBlockSize), sizeof(Assoc<MAP>));
      map.m_pBlocks = head;
      auto* nodes = static_cast<Assoc<MAP>*>(block->data());
      Assoc<MAP>* freeList = nullptr;
      for (int i = map.m_nBlockSize - 1; i >= 0; --i) {
        nodes[i].pNext = freeList;
        freeList = nodes + i;
      }
      map.m_pFreeList = freeList;
    }
    Assoc<MAP>* assoc = map.m_pFreeList;
    KyrConstructElements(KyrAddressOf(assoc->key), 1);
    if (!map.m_bValuesNotOwned) {
      try {
        KyrConstructElements(KyrAddressOf(assoc->value), 1);
      } catch (...) {
        KyrDestructElements(KyrAddressOf(assoc->key), 1);
        throw;
      }
    }
    map.m_pFreeList = assoc->pNext;
    ++map.m_nCount;
    return assoc;
  }

  template <class MAP> static void DestroyEntry(const MAP& map, Assoc<MAP>* assoc) noexcept {
    if (!map.m_bValuesNotOwned)
      KyrDestructElements(KyrAddressOf(assoc->value), 1);
    KyrDestructElements(KyrAddressOf(assoc->key), 1);
  }

private:
  // A zeroed bucket table from the tracked allocator (array form).
  template <class ASSOC> static ASSOC** NewTable(UINT count, const char* path, int line) {
    void* raw = KyrMemAlloc(KyrMemArraySize<ASSOC*>(count), path, line);
    if (!raw)
      KyrThrowOutOfMemory(path, line);
    std::memset(raw, 0, KyrMemArraySize<ASSOC*>(count));
    return static_cast<ASSOC**>(raw);
  }
};

} // namespace kyrmap_detail

// ---------------------------------------------------------------------------------
// The indexed hash map
//
// A chained hash map of the same design as KyrMapEx (KyrMap.h) that grows by doubling
// and can list its entries in insertion order through two arrays of pointers (entry i:
// key pointer i, value pointer i), which positions walk. It has no removal of single
// entries. Its layout is its own (it does not cross the host's interfaces).

// Lives as long as the map or the last position that refers to it, whichever is later.
struct KyrIndexedMapToken {
  LONG holders; // positions that refer to it
  BYTE alive;   // 1 while the map exists
};

namespace kyrmap_detail {
// Out of line: positions share one record, which the compiler cannot tell when it
// inlines one release after another.
__attribute__((noinline)) inline void ReleaseToken(KyrIndexedMapToken* token) noexcept {
  if (token && --token->holders == 0 && !token->alive)
    delete token;
}
} // namespace kyrmap_detail

// A place in the insertion order of a KyrIndexedMap.
class KyrIndexedMapPos {
public:
  KyrIndexedMapPos() noexcept : m_nVisited(-1), m_nIndex(-1), m_nDirection(0), m_pToken(nullptr) {}
  KyrIndexedMapPos(int visited, int index, int direction, KyrIndexedMapToken* token) noexcept
      : m_nVisited(visited), m_nIndex(index), m_nDirection(direction), m_pToken(token) {
    if (m_pToken)
      ++m_pToken->holders;
  }
  KyrIndexedMapPos(const KyrIndexedMapPos& other) noexcept
      : m_nVisited(other.m_nVisited), m_nIndex(other.m_nIndex), m_nDirection(other.m_nDirection),
        m_pToken(other.m_pToken) {
    if (m_pToken)
      ++m_pToken->holders;
  }
  KyrIndexedMapPos& operator=(const KyrIndexedMapPos& other) noexcept {
    m_nVisited = other.m_nVisited;
    m_nIndex = other.m_nIndex;
    m_nDirection = other.m_nDirection;
    if (m_pToken != other.m_pToken) {
      if (other.m_pToken)
        ++other.m_pToken->holders;
      kyrmap_detail::ReleaseToken(m_pToken);
      m_pToken = other.m_pToken;
    }
    return *this;
  }
  ~KyrIndexedMapPos() { kyrmap_detail::ReleaseToken(m_pToken); }

  void Next() noexcept {
    ++m_nVisited;
    ++m_nIndex;
    m_nDirection = 1;
  }
  // True while fewer than count entries were stepped over.
  bool IsBefore(int count) const noexcept { return m_nVisited < count; }

  int m_nVisited;   // entries stepped over
  int m_nIndex;     // place in the pointer arrays
  int m_nDirection; // greater than 0: forward
  KyrIndexedMapToken* m_pToken;
};

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE> class KyrIndexedMap {
public:
  struct KyrIndexedMapAssoc {
    KyrIndexedMapAssoc* pNext;
    UINT nHashValue; // bucket when linked; all bits set once freed
    KEY key;
    VALUE value;
    int nIndex; // place in the pointer arrays, or -1
  };

  // A block size below 1 (or of 2^32 and more) is taken as 10, the size every map of the
  // system uses, so that the map is always fully made.
  explicit KyrIndexedMap(LONGLONG blockSize = 10, bool indexed = true)
      : m_pHashTable(nullptr), m_nHashTableSize(11), m_nCount(0), m_pFreeList(nullptr), m_pBlocks(nullptr),
        m_nBlockSize(blockSize >= 1 && blockSize <= INT_MAX ? static_cast<int>(blockSize) : 10),
        m_bIndexed(indexed ? 1 : 0), m_pToken(new KyrIndexedMapToken{0, 1}), m_bWarned(0), m_bValuesNotOwned(0) {}
  KyrIndexedMap(const KyrIndexedMap&) = delete;
  KyrIndexedMap& operator=(const KyrIndexedMap&) = delete;
  ~KyrIndexedMap() {
    if (m_pToken->holders == 0)
      delete m_pToken;
    else
      m_pToken->alive = 0; // the last position frees it
    m_pToken = nullptr;
    RemoveAll();
  }

  int GetCount() const noexcept { return m_nCount; }
  bool IsEmpty() const noexcept { return m_nCount == 0; }

  // Entry i in insertion order: key pointer i and value pointer i.
  const KyrArray<KEY*, KEY*>& GetKeyPointers() const noexcept { return m_keyPointers; }
  const KyrArray<VALUE*, VALUE*>& GetValuePointers() const noexcept { return m_valuePointers; }

  // Sets the bucket count (see kyrmap_detail::ChainedMap) and, when asked, makes the table.
  void InitHashTable(ULONGLONG requested, bool allocNow = true) {
    kyrmap_detail::ChainedMap::InitHashTable(*this, requested, allocNow, __FILE__, __LINE__);
  }

  // The key's value, a new default one when the key is absent; the key's and value's
  // addresses go to the out pointers.
  VALUE* FindOrAdd(ARG_KEY key, const KEY*& outKey, VALUE*& outValue) {
    outKey = nullptr;
    outValue = nullptr;
    UINT bucket;
    KyrIndexedMapAssoc* assoc = GetAssocAt(key, bucket);
    if (!assoc) {
      if (!m_pHashTable)
        InitHashTable(static_cast<UINT>(m_nHashTableSize), true);
      assoc = NewAssoc();
      assoc->nHashValue = bucket;
      try {
        assoc->key = key;
      } catch (...) {
        DropNewAssoc(assoc);
        throw;
      }
      assoc->pNext = m_pHashTable[bucket];
      m_pHashTable[bucket] = assoc;
    }
    outKey = KyrAddressOf(assoc->key);
    outValue = KyrAddressOf(assoc->value);
    return outValue;
  }
  VALUE& operator[](ARG_KEY key) {
    const KEY* k;
    VALUE* v;
    return *FindOrAdd(key, k, v);
  }
  void SetAt(ARG_KEY key, ARG_VALUE value) { (*this)[key] = value; }

  // Destroys every entry and gives the table, the blocks and the pointer arrays back.
  void RemoveAll() {
    if (!m_pHashTable && !m_pBlocks)
      return;
    KyrIndexedMapAssoc** table = m_pHashTable;
    KyrPlex* blocks = m_pBlocks;
    const UINT size = static_cast<UINT>(m_nHashTableSize);
    m_nCount = 0;
    m_pFreeList = nullptr;
    m_pHashTable = nullptr;
    m_pBlocks = nullptr;
    m_keyPointers.RemoveAll();
    m_valuePointers.RemoveAll();
    if (table) {
      for (UINT b = 0; b < size; ++b)
        for (KyrIndexedMapAssoc* a = table[b]; a; a = a->pNext) {
          DestroyEntry(a);
          a->nIndex = -1;
        }
      KyrMemFreeArray(table, __FILE__, __LINE__);
    }
    if (blocks)
      blocks->FreeDataChain();
  }

  // The first entry in insertion order (maps that are not indexed: a position before
  // nothing).
  KyrIndexedMapPos GetStartPosition() const {
    if (!m_bIndexed)
      return KyrIndexedMapPos();
    return KyrIndexedMapPos(0, 0, 1, m_pToken);
  }

  // The key at the position; an empty slot moves the position on in its direction.
  const KEY* GetKeyAt(KyrIndexedMapPos& pos) const {
    const int size = m_keyPointers.GetSize();
    if (!m_bIndexed || pos.m_nIndex < 0 || pos.m_nIndex >= size)
      return nullptr;
    const KEY* const* keys = m_keyPointers.GetData();
    while (!keys[pos.m_nIndex]) {
      if (pos.m_nDirection > 0 ? pos.m_nIndex >= size - 1 : pos.m_nIndex <= 0)
        return nullptr;
      pos.m_nIndex += pos.m_nDirection > 0 ? 1 : -1;
    }
    return keys[pos.m_nIndex];
  }

  // The keys in insertion order into keys (emptied first, room made for all); answers
  // the count.
  template <class ARG> int GetKeys(KyrArray<KEY, ARG>& keys) const {
    keys.SetSize(m_nCount, -1);
    keys.SetSize(0, -1);
    for (KyrIndexedMapPos pos = GetStartPosition(); pos.IsBefore(m_nCount); pos.Next())
      if (const KEY* key = GetKeyAt(pos))
        keys.Add(*key);
    return m_nCount;
  }

  static UINT RoundToPrime(ULONGLONG requested) noexcept { return kyrmap_detail::RoundToPrime(requested); }

protected:
  friend struct kyrmap_detail::ChainedMap;

  // The node of the key, or null; long chains grow the table first.
  KyrIndexedMapAssoc* GetAssocAt(ARG_KEY key, UINT& bucket) {
    return kyrmap_detail::ChainedMap::GetAssocAt<ARG_KEY>(
        *this, key, bucket, true, "Increase the size of a hash table or optimize an KyrHashKey function", __FILE__,
        __LINE__);
  }

  // Grows the table to about twice the buckets; false at the largest table.
  bool Rehash() {
    if (!m_pHashTable)
      return false;
    const UINT oldSize = static_cast<UINT>(m_nHashTableSize);
    const UINT newSize = kyrmap_detail::RoundToPrime(static_cast<ULONGLONG>(2.0 * oldSize));
    if (newSize == oldSize)
      return false;
    kyrmap_detail::ChainedMap::Rehash<ARG_KEY>(*this, newSize, __FILE__, __LINE__);
    return true;
  }

  // A fresh node with a default key and value, counted and listed (indexed maps).
  KyrIndexedMapAssoc* NewAssoc() {
    KyrIndexedMapAssoc* assoc = kyrmap_detail::ChainedMap::NewAssoc(*this);
    assoc->nIndex = -1;
    if (m_bIndexed) {
      try {
        const int index = m_keyPointers.GetSize();
        m_keyPointers.Add(KyrAddressOf(assoc->key));
        if (!m_bValuesNotOwned)
          m_valuePointers.Add(KyrAddressOf(assoc->value));
        assoc->nIndex = index;
      } catch (...) {
        DropNewAssoc(assoc);
        throw;
      }
    }
    return assoc;
  }

  // Takes back a node that NewAssoc made but that never got linked, with its entries in
  // the pointer arrays (shrinking them never allocates).
  void DropNewAssoc(KyrIndexedMapAssoc* assoc) noexcept {
    const int keys = m_keyPointers.GetSize();
    if (keys > 0 && m_keyPointers.GetData()[keys - 1] == KyrAddressOf(assoc->key))
      m_keyPointers.SetSize(keys - 1, -1);
    if (!m_bValuesNotOwned && m_valuePointers.GetSize() > m_keyPointers.GetSize())
      m_valuePointers.SetSize(m_keyPointers.GetSize(), -1);
    DestroyEntry(assoc);
    assoc->nHashValue = 0xFFFFFFFFu;
    assoc->nIndex = -1;
    assoc->pNext = m_pFreeList;
    m_pFreeList = assoc;
    --m_nCount;
  }

  void DestroyEntry(KyrIndexedMapAssoc* assoc) noexcept { kyrmap_detail::ChainedMap::DestroyEntry(*this, assoc); }

  KyrIndexedMapAssoc** m_pHashTable;
  int m_nHashTableSize;
  int m_nCount;
  KyrIndexedMapAssoc* m_pFreeList;
  KyrPlex* m_pBlocks;
  int m_nBlockSize;
  BYTE m_bIndexed;
  KyrIndexedMapToken* m_pToken;
  KyrArray<KEY*, KEY*> m_keyPointers;
  KyrArray<VALUE*, VALUE*> m_valuePointers;
  BYTE m_bWarned;
  BYTE m_bValuesNotOwned;
};

// ---------------------------------------------------------------------------------
// Typed arrays: no fields of their own; their constructors and destructors are the
// array's.

class KyrIntArray : public KyrArray<int, int> {};

// The host's array of work ids, which its entity dependency interface fills.
class kyrWorkIDArray : public KyrArray<kyrWorkID, const kyrWorkID&> {};
