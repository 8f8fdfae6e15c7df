// The growable array KyrArray and the typed arrays built on it (KyrIntArray,
// kyrWorkIDArray).
//
// Contract: one block of the tracked allocator holds the elements, which move bitwise;
// counts and indexes are signed 64-bit values kept in 32-bit fields, and a bad one makes
// an operation do nothing (element access alone throws E_BOUNDS). The field layout (block,
// size, capacity, grow-by) is the host's. Out of memory throws E_OUTOFMEMORY. Elements are
// handled only through the element operations (KyrElementOps.h). When an element's
// constructor throws, SetSize, Add, the gap of an insertion and Relocate leave the array
// with the elements and size it had, and nothing made stays alive.
#pragma once

#include <KyrElementOps.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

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
  DECLARE_KYRMEM_OPERATORS_AT(KYRTEMPL_PATH)

  using ArgValue = std::remove_cv_t<std::remove_reference_t<ARG_TYPE>>;
  // Tells Find whether an element matches the value: (element, value).
  typedef bool (*FindPredicate)(const TYPE* element, const ArgValue* value);

  KyrArray() noexcept : m_pData(nullptr), m_nSize(0), m_nMaxSize(0), m_nGrowBy(0) {}
  KyrArray(const KyrArray& src) : m_pData(nullptr), m_nSize(0), m_nMaxSize(0), m_nGrowBy(0) { Copy(src); }
  ~KyrArray() {
    if (!m_pData)
      return;
    KyrDestructElements(m_pData, m_nSize);
    GetKyrMemAllocator()->Free(m_pData, KYRTEMPL_PATH, __LINE__, false);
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
                KYR_TRACE_WARNING_COLOR, KYRTEMPL_PATH, __LINE__);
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

  // Appends the element; answers its index (the old size). On a throw the array is as it
  // was (its block may have grown).
  int Add(ARG_TYPE element) {
    // The fields are read once: an element store of the fields' type may alias them, which
    // would make the compiler read them again after it.
    TYPE* const data = m_pData;
    const int index = m_nSize;
    // Room left and an element from outside: make the slot in place, no growth to check.
    if (index < m_nMaxSize && (!std::is_reference_v<ARG_TYPE> || !IsElementOf(data, index, KyrAddressOf(element)))) {
      TYPE* slot = data + index;
      if constexpr (kMadeFromSource) {
        ::new (static_cast<void*>(slot)) TYPE(element);
      } else {
        ConstructOne(slot);
        try {
          *slot = element;
        } catch (...) {
          KyrDestructElements(slot, 1);
          throw;
        }
      }
      m_nSize = index + 1;
      return index;
    }
    try {
      SetAtGrow(index, element);
    } catch (...) {
      if (m_nSize > index) // grown, then the assignment threw
        SetSize(index, -1);
      throw;
    }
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
                KYR_TRACE_WARNING_COLOR, KYRTEMPL_PATH, __LINE__);
      KyrElementSlot<TYPE> held;
      *held = element;
      OpenGap(index, count);
      for (LONGLONG i = 0; i < count; ++i)
        m_pData[index + i] = *held;
      return;
    }
    if constexpr (kPlain) {
      // Numbers and pointers: the gap is opened and filled without making
      // elements that are overwritten at once (they would be zeros, then the element).
      const int size = m_nSize;
      if (index < size && size + count <= m_nMaxSize) {
        TYPE* const data = m_pData;
        std::memmove(static_cast<void*>(data + index + count), static_cast<const void*>(data + index),
                     static_cast<size_t>(size - index) * sizeof(TYPE));
        const TYPE value = element;
        for (LONGLONG i = 0; i < count; ++i)
          data[index + i] = value;
        m_nSize = size + static_cast<int>(count);
        return;
      }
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
                    KYR_TRACE_WARNING_COLOR, KYRTEMPL_PATH, __LINE__);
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
    if (index > 0xFFFFFFFFll || start > 0xFFFFFFFFll || count > 0xFFFFFFFFll || count <= 0 || index < 0 || start < 0 ||
        !other || start + count > other->m_nSize)
      return;
    if ((index < m_nSize ? m_nSize : index) + count > INT_MAX) {
      RangeError("KyrArray::InsertAt --- Size out of range !", __LINE__);
      return;
    }
    if (m_pData && other == this) {
      KyrTraceA("KyrArray::InsertAt --- Self-insert, can cause problems !", KYR_TRACE_LIBRARY_FLAGS,
                KYR_TRACE_WARNING_COLOR, KYRTEMPL_PATH, __LINE__);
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
  // keeps the current grow-by; 0 restores automatic growth. When a constructor throws, the
  // elements made so far are destroyed and the array keeps its elements, size and grow-by
  // (a grown block stays grown; a block made for an empty array goes back).
  void SetSize(LONGLONG newSize, LONGLONG growBy = -1) {
    if (newSize < 0 || newSize > 0xFFFFFFFFll || growBy > 0xFFFFFFFFll)
      return;
    if (newSize > INT_MAX || growBy > INT_MAX || growBy < INT_MIN) {
      RangeError("KyrArray::SetSize --- Size out of range !", __LINE__);
      return;
    }
    const int oldGrowBy = m_nGrowBy;
    if (growBy != -1)
      m_nGrowBy = static_cast<int>(growBy);
    try {
      Resize(newSize);
    } catch (...) {
      m_nGrowBy = oldGrowBy;
      throw;
    }
  }

private:
  // SetSize after the checks.
  void Resize(LONGLONG newSize) {
    if (JumpArrOnAdd && newSize > m_nMaxSize)
      Relocate();
    if (newSize == 0) {
      KyrDestructElements(m_pData, m_nSize);
      m_nSize = 0;
      return;
    }
    if (!m_pData) {
      const LONGLONG slots = newSize > m_nGrowBy ? newSize : m_nGrowBy;
      void* block = Checked(GetKyrMemAllocator()->Allocate(Bytes(slots), KYRTEMPL_PATH, __LINE__, false), __LINE__);
      if (DefecateMem)
        std::memset(block, KYR_DEFECATE_BYTE, Bytes(slots));
      try {
        ConstructAll(static_cast<TYPE*>(block), newSize);
      } catch (...) {
        GetKyrMemAllocator()->Free(block, KYRTEMPL_PATH, __LINE__, false);
        throw;
      }
      m_pData = static_cast<TYPE*>(block);
      m_nMaxSize = static_cast<int>(slots);
      m_nSize = static_cast<int>(newSize);
      return;
    }
    if (newSize <= m_nMaxSize) {
      if (newSize > m_nSize)
        ConstructAll(m_pData + m_nSize, newSize - m_nSize);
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
    void* block = Checked(GetKyrMemAllocator()->Reallocate(m_pData, Bytes(newMax), KYRTEMPL_PATH, __LINE__), __LINE__);
    if (DefecateMem)
      std::memset(static_cast<void*>(static_cast<TYPE*>(block) + m_nSize), KYR_DEFECATE_BYTE, Bytes(newMax - m_nSize));
    m_pData = static_cast<TYPE*>(block);
    m_nMaxSize = static_cast<int>(newMax);
    ConstructAll(m_pData + m_nSize, newSize - m_nSize);
    m_nSize = static_cast<int>(newSize);
  }

public:
  // Shrinks the block to the size; an empty array gives its block back.
  void FreeExtra() {
    if (m_nMaxSize == m_nSize)
      return;
    const int line = __LINE__ + 1;
    void* block = GetKyrMemAllocator()->Reallocate(m_pData, Bytes(m_nSize), KYRTEMPL_PATH, line);
    if (!block && m_nSize != 0)
      KyrThrowOutOfMemory(KYRTEMPL_PATH, line);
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
    if constexpr (kOrdered) {
      // Integers and pointers that compare equal are the same value: any sort leaves the
      // range as the quicksort below would, so the library's own does it.
      if (ascending)
        std::sort(m_pData + first, m_pData + last + 1);
      else
        std::sort(m_pData + first, m_pData + last + 1, [](const TYPE& a, const TYPE& b) { return a > b; });
      return;
    }
    if (ascending)
      QuickSort(
          first, last, [](const TYPE& e, const TYPE& p) { return e < p; },
          [](const TYPE& e, const TYPE& p) { return e > p; });
    else
      QuickSort(
          first, last, [](const TYPE& e, const TYPE& p) { return e > p; },
          [](const TYPE& e, const TYPE& p) { return e < p; });
  }

  // The same quicksort with a comparison object: less(a, b) answers whether a sorts
  // before b.
  template <class LESS> void Sort(LESS less, bool ascending, LONGLONG start = 0, LONGLONG count = 0) {
    LONGLONG first, last;
    if (!SortRange(start, count, first, last, __LINE__))
      return;
    if (ascending)
      QuickSort(
          first, last, [&less](const TYPE& e, const TYPE& p) { return less(e, p); },
          [&less](const TYPE& e, const TYPE& p) { return less(p, e); });
    else
      QuickSort(
          first, last, [&less](const TYPE& e, const TYPE& p) { return less(p, e); },
          [&less](const TYPE& e, const TYPE& p) { return less(e, p); });
  }

  // Reverses the element order. The bytes move to a new block; no element is made or
  // destroyed, as ownership moves with them.
  KyrArray& Reverse() {
    if (m_nSize <= 0)
      return *this;
    void* raw = Checked(GetKyrMemAllocator()->Allocate(Bytes(m_nMaxSize), KYRTEMPL_PATH, __LINE__, false), __LINE__);
    TYPE* block = static_cast<TYPE*>(raw);
    if (DefecateMem)
      std::memset(static_cast<void*>(block + m_nSize), KYR_DEFECATE_BYTE, Bytes(m_nMaxSize - m_nSize));
    for (int i = 0; i < m_nSize; ++i)
      std::memcpy(static_cast<void*>(block + i), static_cast<const void*>(m_pData + (m_nSize - 1 - i)), sizeof(TYPE));
    GetKyrMemAllocator()->Free(m_pData, KYRTEMPL_PATH, __LINE__, false);
    m_pData = block;
    return *this;
  }

  // Moves all elements into a new block by assignment, so that every old element
  // address becomes invalid (the debug switches).
  void Relocate() {
    if (m_nSize == 0 || m_nSize > m_nMaxSize)
      return;
    void* raw = Checked(GetKyrMemAllocator()->Allocate(Bytes(m_nMaxSize), KYRTEMPL_PATH, __LINE__, false), __LINE__);
    TYPE* block = static_cast<TYPE*>(raw);
    if (DefecateMem)
      std::memset(raw, KYR_DEFECATE_BYTE, Bytes(m_nMaxSize));
    // On a throw the array stays in its old block; the new one goes back with exactly
    // the elements made in it destroyed.
    try {
      ConstructAll(block, m_nSize);
    } catch (...) {
      GetKyrMemAllocator()->Free(raw, KYRTEMPL_PATH, __LINE__, false);
      throw;
    }
    try {
      KyrCopyElements(block, m_pData, m_nSize);
    } catch (...) {
      KyrDestructElements(block, m_nSize);
      GetKyrMemAllocator()->Free(raw, KYRTEMPL_PATH, __LINE__, false);
      throw;
    }
    KyrDestructElements(m_pData, m_nSize);
    GetKyrMemAllocator()->Free(m_pData, KYRTEMPL_PATH, __LINE__, false);
    m_pData = block;
  }

private:
  static constexpr ULONGLONG Bytes(LONGLONG slots) noexcept { return static_cast<ULONGLONG>(slots) * sizeof(TYPE); }

  // The allocator's answer, or the out-of-memory path with the line of the request.
  static void* Checked(void* block, int line) {
    if (!block)
      KyrThrowOutOfMemory(KYRTEMPL_PATH, line);
    return block;
  }

  static void RangeError(const char* text, int line) {
    KyrTraceA(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, KYRTEMPL_PATH, line);
  }

  void CheckIndex(LONGLONG index, int line) const {
    if (index < 0 || index >= m_nSize) {
      RangeError("KyrArray::GetAt --- Index out of range !", line);
      throw static_cast<HRESULT>(E_BOUNDS);
    }
  }

  static bool SameAddress(const void* a, const void* b) noexcept { return a == b; }

  // Makes count elements at first. A constructor that throws leaves nothing made: the
  // elements before it are destroyed again. Types whose construction cannot throw are
  // made in one call.
  static void ConstructAll(TYPE* first, LONGLONG count) {
    if constexpr (std::is_nothrow_default_constructible_v<TYPE>) {
      KyrConstructElements(first, count);
    } else {
      LONGLONG made = 0;
      try {
        for (; made < count; ++made)
          KyrConstructElements(first + made, 1);
      } catch (...) {
        KyrDestructElements(first, made);
        throw;
      }
    }
  }

  // Makes one element. Numbers and pointers start as zero whichever library supplies their
  // element operations, so they need no call.
  static void ConstructOne(TYPE* slot) {
    if constexpr (std::is_arithmetic_v<TYPE> || std::is_pointer_v<TYPE>)
      *slot = TYPE();
    else
      KyrConstructElements(slot, 1);
  }

  // Elements whose making from their source has the effect of a new element assigned from it:
  // plain records handed in as themselves, and a string from a wide C string (which makes the
  // same text as the empty string assigned from it).
  static constexpr bool kMadeFromSource =
      (std::is_trivially_copyable_v<TYPE> && std::is_trivially_copy_assignable_v<TYPE> &&
       std::is_same_v<std::remove_cv_t<std::remove_reference_t<ARG_TYPE>>, TYPE>) ||
      (std::is_same_v<TYPE, KyrStringW> && std::is_same_v<ARG_TYPE, const WCHAR*>);

  // Numbers and pointers, whose new elements are zeros whichever library supplies their element
  // operations, and which nothing needs to destroy.
  static constexpr bool kPlain = std::is_arithmetic_v<TYPE> || std::is_pointer_v<TYPE> || std::is_enum_v<TYPE>;

  // Whether the address lies within size elements from data (the fields read by the caller).
  static bool IsElementOf(const TYPE* data, int size, const void* address) noexcept {
    const auto p = reinterpret_cast<uintptr_t>(address);
    return data && p >= reinterpret_cast<uintptr_t>(data) && p < reinterpret_cast<uintptr_t>(data + size);
  }

  // Whether the address lies within the constructed elements.
  bool IsElement(const void* address) const noexcept { return IsElementOf(m_pData, m_nSize, address); }

  // Makes room for count fresh default elements at the index: below the size the tail
  // moves up bytewise; at or past the size the array grows to index + count. On a throw
  // the array holds its elements, in their places, and its size.
  void OpenGap(LONGLONG index, LONGLONG count) {
    if (index < m_nSize) {
      const LONGLONG oldSize = m_nSize;
      SetSize(oldSize + count, -1);
      KyrDestructElements(m_pData + oldSize, count);
      const size_t tail = static_cast<size_t>(oldSize - index) * sizeof(TYPE);
      std::memmove(static_cast<void*>(m_pData + index + count), static_cast<const void*>(m_pData + index), tail);
      try {
        ConstructAll(m_pData + index, count);
      } catch (...) {
        // The gap goes again: the tail moves back and the slots past it count no more.
        std::memmove(static_cast<void*>(m_pData + index), static_cast<const void*>(m_pData + index + count), tail);
        m_nSize = static_cast<int>(oldSize);
        if (DefecateMem)
          std::memset(static_cast<void*>(m_pData + oldSize), KYR_DEFECATE_BYTE, Bytes(count));
        throw;
      }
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

  // Ranges up to this many elements are finished by insertion.
  static constexpr LONGLONG kSortSmall = 16;

  // Whether the elements' own < and > are an ordering for certain: integers and pointers.
  static constexpr bool kOrdered = std::is_integral_v<TYPE> || std::is_enum_v<TYPE> || std::is_pointer_v<TYPE>;

  // Quicksort: the median of the first, middle and last elements is the pivot; i advances
  // while before(element, pivot), j goes back while after(element, pivot). The smaller part
  // recurses and the larger one loops, which bounds the depth; small ranges are finished
  // by insertion. Every loop is bounded by the range, so that a comparison that is no
  // ordering cannot lead it outside (integers and pointers, whose comparison is one, are
  // sorted by the library's sort instead).
  template <class BEFORE, class AFTER> void QuickSort(LONGLONG first, LONGLONG last, BEFORE before, AFTER after) {
    TYPE* const d = m_pData;
    while (last - first >= kSortSmall) {
      const LONGLONG mid = first + (last - first) / 2;
      if (before(d[mid], d[first]))
        KyrSwapElements(d[mid], d[first]);
      if (before(d[last], d[mid])) {
        KyrSwapElements(d[last], d[mid]);
        if (before(d[mid], d[first]))
          KyrSwapElements(d[mid], d[first]);
      }
      const TYPE pivot = d[mid];
      LONGLONG i = first + 1;
      LONGLONG j = last - 1;
      while (i <= j) {
        while (i < last && before(d[i], pivot))
          ++i;
        while (j > first && after(d[j], pivot))
          --j;
        if (i <= j) {
          if (i != j)
            KyrSwapElements(d[i], d[j]);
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
    InsertionSort(first, last, before);
  }

  template <class BEFORE> void InsertionSort(LONGLONG first, LONGLONG last, BEFORE before) {
    TYPE* const d = m_pData;
    for (LONGLONG k = first + 1; k <= last; ++k) {
      if constexpr (std::is_trivially_copyable_v<TYPE>) {
        const TYPE held = d[k];
        LONGLONG j = k;
        for (; j > first && before(held, d[j - 1]); --j)
          d[j] = d[j - 1];
        d[j] = held;
      } else {
        for (LONGLONG j = k; j > first && before(d[j], d[j - 1]); --j)
          KyrSwapElements(d[j], d[j - 1]);
      }
    }
  }

  TYPE* m_pData;  // the block of m_nMaxSize slots, or null
  int m_nSize;    // constructed elements
  int m_nMaxSize; // slots in the block
  int m_nGrowBy;  // slots per growth; 0: automatic
};

// ---------------------------------------------------------------------------------
// Typed arrays: no fields of their own; their constructors and destructors are the
// array's.

class KyrIntArray : public KyrArray<int, int> {};

// The host's array of work ids, which its entity dependency interface fills.
class kyrWorkIDArray : public KyrArray<kyrWorkID, const kyrWorkID&> {};

// ---------------------------------------------------------------------------------
// The string's split into an array (declared with the string by the core library).

inline int KyrStringW::Split(const WCHAR* chars, KyrArray<KyrStringW, const WCHAR*>& out) const {
  // This string may be one of out's elements: keep its buffer while out is emptied.
  const KyrStringW self(*this);
  out.SetSize(0);
  const WCHAR* text = self.m_pchData;
  const int length = self.GetLength();
  const auto separates = [chars](WCHAR ch) {
    for (const WCHAR* p = chars; p && *p; ++p)
      if (*p == ch)
        return true;
    return false;
  };
  int start = 0;
  for (int i = 0; i <= length; ++i) {
    if (i == length || separates(text[i])) {
      if (i > start)
        out.Add(KyrStringW(text + start, i - start));
      start = i + 1;
    }
  }
  return out.GetSize();
}
