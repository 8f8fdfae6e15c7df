// Element operations for the element types the host supplies, the text hash and the
// node-block chain.

#include "KyrStringBuffer.h"

#include <KyrElements.h>
#include <kywin/collation.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

template <class T> void ZeroFill(T* elements, LONGLONG count) noexcept {
  if (count > 0)
    std::memset(static_cast<void*>(elements), 0, static_cast<size_t>(count) * sizeof(T));
}

template <class T> void CopyPlain(T* destination, const T* source, LONGLONG count) noexcept {
  for (LONGLONG i = 0; i < count; ++i)
    destination[i] = source[i];
}

} // namespace

// Plain numbers: construction zero-fills, copying copies values, nothing to destroy.
#define KYCORE_PLAIN_ELEMENT_OPERATIONS(TYPE)                                                                 \
  template <> void KyrConstructElements<TYPE>(TYPE * elements, LONGLONG count) { ZeroFill(elements, count); } \
  template <> void KyrCopyElements<TYPE>(TYPE * destination, const TYPE* source, LONGLONG count) {            \
    CopyPlain(destination, source, count);                                                                    \
  }                                                                                                           \
  template <> void KyrDestructElements<TYPE>(TYPE*, LONGLONG) {}

KYCORE_PLAIN_ELEMENT_OPERATIONS(int)
KYCORE_PLAIN_ELEMENT_OPERATIONS(unsigned int)
KYCORE_PLAIN_ELEMENT_OPERATIONS(BYTE)
KYCORE_PLAIN_ELEMENT_OPERATIONS(double)
KYCORE_PLAIN_ELEMENT_OPERATIONS(LONGLONG)
KYCORE_PLAIN_ELEMENT_OPERATIONS(ULONGLONG)

#undef KYCORE_PLAIN_ELEMENT_OPERATIONS

// kyrWorkID: a new element is the null id (16 zero bytes, sub-identifier -1).
template <> void KyrConstructElements<kyrWorkID>(kyrWorkID* elements, LONGLONG count) {
  ZeroFill(elements, count);
  for (LONGLONG i = 0; i < count; ++i)
    elements[i].subId = -1;
}
template <> void KyrCopyElements<kyrWorkID>(kyrWorkID* destination, const kyrWorkID* source, LONGLONG count) {
  CopyPlain(destination, source, count);
}
template <> void KyrDestructElements<kyrWorkID>(kyrWorkID*, LONGLONG) {}

// KyrStringW: zero-filled slots become empty strings; copies share buffers.
template <> void KyrConstructElements<KyrStringW>(KyrStringW* elements, LONGLONG count) {
  ZeroFill(elements, count);
  for (LONGLONG i = 0; i < count; ++i)
    new (&elements[i]) KyrStringW();
}
template <> void KyrCopyElements<KyrStringW>(KyrStringW* destination, const KyrStringW* source, LONGLONG count) {
  for (LONGLONG i = 0; i < count; ++i)
    destination[i] = source[i];
}
template <> void KyrDestructElements<KyrStringW>(KyrStringW* elements, LONGLONG count) {
  for (LONGLONG i = 0; i < count; ++i)
    elements[i].~KyrStringW();
}

// The hash of the platform's compare, so that texts lstrcmpW calls equal hash alike.
template <> UINT KyrHashKey<const WCHAR*>(const WCHAR* key) { return kywin::CollationHash(key); }

// Blocks come from the C heap, not from the tracked allocator: they are the library's
// own bookkeeping and are released together by FreeDataChain.
KyrPlex* KyrPlex::Create(KyrPlex*& head, UINT_PTR nodeCount, UINT_PTR nodeSize) {
  if (nodeSize != 0 && nodeCount > (SIZE_MAX - sizeof(KyrPlex)) / nodeSize)
    kycore_detail::ThrowOutOfMemory();
  auto* block = static_cast<KyrPlex*>(std::malloc(sizeof(KyrPlex) + nodeCount * nodeSize));
  if (!block)
    kycore_detail::ThrowOutOfMemory();
  block->pNext = head;
  head = block;
  return block;
}

void KyrPlex::FreeDataChain() noexcept {
  KyrPlex* block = this;
  while (block) {
    KyrPlex* next = block->pNext;
    std::free(block);
    block = next;
  }
}
