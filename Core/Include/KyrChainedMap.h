// The bucket table shared by the two chained hash maps, KyrMapEx (KyrMap.h) and
// KyrIndexedMap (KyrIndexedMap.h).
//
// Contract: bucket counts follow RoundToPrime (KyrHash.h); a lookup that may insert grows
// the table when a chain gets long; growth makes the new table before anything changes,
// so running out of memory leaves the map whole. Nodes come from the node pool
// (KyrNodePool.h). The maps' layouts differ, so the core works on their fields by name.
#pragma once

#include <KyrElementOps.h>
#include <KyrHash.h>
#include <KyrNodePool.h>

#include <cstring>

namespace kyrmap_detail {

// Nodes that keep their key's full hash (KyrKeepsFullHash): the hash is compared before
// the keys, so that a node of another key costs no key comparison.
template <class ASSOC> constexpr bool kHasFullHash = requires(ASSOC* a) { a->nFullHash; };
template <class ASSOC> inline bool MayMatch(const ASSOC* assoc, UINT hash) noexcept {
  if constexpr (kHasFullHash<ASSOC>)
    return assoc->nFullHash == hash;
  else
    return true;
}
template <class ASSOC> inline void SetFullHash(ASSOC* assoc, UINT hash) noexcept {
  if constexpr (kHasFullHash<ASSOC>)
    assoc->nFullHash = hash;
}

struct ChainedMap : NodePool {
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

  // The key's node, or null; the bucket goes to the out argument (and the key's hash to
  // the other one, when given). With autoGrow, a walk past the fifth node of a chain grows
  // the table (the map's Rehash) and starts again; where it cannot grow, it traces the
  // warning once per map and goes on.
  template <class ARG_KEY, class MAP> static Assoc<MAP>* GetAssocAt(MAP& map, ARG_KEY key, UINT& bucket, bool autoGrow,
                                                                    const char* warning, const char* path, int line,
                                                                    UINT* fullHash = nullptr) {
    const UINT hash = KyrHashKey<ARG_KEY>(key);
    if (fullHash)
      *fullHash = hash;
    for (;;) {
      bucket = hash % static_cast<UINT>(map.m_nHashTableSize);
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
        if (MayMatch(assoc, hash) && KyrCompareElements(KyrAddressOf(assoc->key), KyrAddressOf(key)))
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
        UINT hash;
        if constexpr (kHasFullHash<Assoc<MAP>>)
          hash = assoc->nFullHash;
        else
          hash = KyrHashKey<ARG_KEY>(assoc->key);
        const UINT nb = hash % newSize;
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