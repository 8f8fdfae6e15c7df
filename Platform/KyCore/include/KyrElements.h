// Element operations of the containers, the text hash and the node-block chain.
//
// The containers call KyrConstructElements, KyrCopyElements and KyrDestructElements
// for every element they create, copy and destroy, and KyrHashKey for every key
// they hash. The generic bodies belong to the container header; the core library
// supplies the specialisations declared here, so a container of one of these types
// reaches the library's operations whichever way it names the template.
#pragma once

#include <windows.h>

#include <KyCoreApi.h>
#include <KyrString.h>
#include <kyrWorkID.h>

// Counts are signed 64-bit; a count of 0 or less does nothing.
template <class TYPE> void KyrConstructElements(TYPE* elements, LONGLONG count);
template <class TYPE> void KyrCopyElements(TYPE* destination, const TYPE* source, LONGLONG count);
template <class TYPE> void KyrDestructElements(TYPE* elements, LONGLONG count);

// Construct zero-fills (a kyrWorkID becomes the null id, a KyrStringW the empty
// string), copy assigns element by element, destruct runs the destructors.
#define KYCORE_ELEMENT_OPERATIONS(TYPE)                                                                      \
  template <> KYCORE_API void KyrConstructElements<TYPE>(TYPE * elements, LONGLONG count);                   \
  template <> KYCORE_API void KyrCopyElements<TYPE>(TYPE * destination, const TYPE* source, LONGLONG count); \
  template <> KYCORE_API void KyrDestructElements<TYPE>(TYPE * elements, LONGLONG count);

KYCORE_ELEMENT_OPERATIONS(int)
KYCORE_ELEMENT_OPERATIONS(unsigned int)
KYCORE_ELEMENT_OPERATIONS(BYTE)
KYCORE_ELEMENT_OPERATIONS(double)
KYCORE_ELEMENT_OPERATIONS(LONGLONG)
KYCORE_ELEMENT_OPERATIONS(ULONGLONG)
KYCORE_ELEMENT_OPERATIONS(kyrWorkID)
KYCORE_ELEMENT_OPERATIONS(KyrStringW)

#undef KYCORE_ELEMENT_OPERATIONS

// Unsigned 32-bit hash of a key; the container header holds the generic body.
template <class ARG_KEY> UINT KyrHashKey(ARG_KEY key);
// Hash of a text, equal for texts that lstrcmpW calls equal: h = h * 33 + c over the
// UTF-16 units from 0, of the text without the characters the compare ignores and with
// canonical equivalents composed, hyphens and apostrophes folded in after by position
// (kywin::CollationHash). Text of printable ASCII and basic Cyrillic (without hyphen or
// apostrophe) hashes over its own units. Null hashes as empty.
template <> KYCORE_API UINT KyrHashKey<const WCHAR*>(const WCHAR* key);

// A block of container nodes. Blocks form a chain through their first field; the
// nodes of a block begin right after that link pointer.
struct KYCORE_API KyrPlex {
  KyrPlex* pNext;

  void* data() noexcept { return this + 1; }

  // A new block of nodeCount nodes of nodeSize bytes, linked in front of head.
  // Out of memory throws E_OUTOFMEMORY as a 32-bit integer, like the containers.
  static KyrPlex* Create(KyrPlex*& head, UINT_PTR nodeCount, UINT_PTR nodeSize);
  // Frees this block and every block after it in the chain.
  void FreeDataChain() noexcept;
};
static_assert(sizeof(KyrPlex) == sizeof(void*), "the nodes follow the link pointer");
