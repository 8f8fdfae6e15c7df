// The chained hash map KyrMapEx (KyrMap) and its set form KyrHashsetEx.
//
// Bucket counts are primes from a fixed rule (RoundToPrime); entries live in nodes
// carved from blocks of the core library's node pool (KyrPlex) and recycled through a
// free list; lookups that may insert grow the table by themselves when a chain gets
// long. Keys and values are made, copied, compared and destroyed only through the
// element operations of kyrtempl.h, and keys are hashed only through KyrHashKey. The
// bucket tables come from the tracked allocator (array form) with this header's path.
#pragma once

#include <windows.h>

#include <KyCore.h>
#include <KyrAlloc.h>
#include <KyrDebug.h>
#include <kyrtempl.h>

#include <cstring>

// A place in a map's iteration: null when no entry is left, KYR_BEFORE_START before
// the first entry, otherwise the node that comes next.
struct KyrPositionTag;
typedef KyrPositionTag* KYRPOSITION;
#define KYR_BEFORE_START (reinterpret_cast<KYRPOSITION>(~static_cast<uintptr_t>(0)))

// One entry: the next node of its chain (or of the free list), its bucket (all bits
// set once freed), the key and the value, in this order. Unlike the map object, the node
// is not byte-packed: keys and values are handed out by address, and packed, an 8-byte
// key would sit at offset 12, where reading it through that address is a misaligned
// access (undefined behaviour; the sanitizer build stops on it). Nodes of keys that keep
// their full hash (KyrKeepsFullHash: text keys) hold it after these four fields, which
// stay where they are. Nothing reads the nodes but this header: no stored format holds
// them, every caller goes through the map's operations, and the one map the host's
// interfaces share is keyed by object pointers, whose nodes carry no hash.
template <class KEY, class VALUE, bool FULL_HASH = KyrKeepsFullHash<KEY>::value> struct KyrMapAssoc {
  KyrMapAssoc* pNext;
  UINT nHashValue;
  KEY key;
  VALUE value;
};
template <class KEY, class VALUE> struct KyrMapAssoc<KEY, VALUE, true> {
  KyrMapAssoc* pNext;
  UINT nHashValue;
  KEY key;
  VALUE value;
  UINT nFullHash; // KyrHashKey of the key: compared before the keys
};

// The map object itself is byte-packed, as the host's interfaces share it (the host
// object's _onAppendGrpObjPtrs takes a KyrMapEx<IKyObject*, IKyObject*, int, int>).
#pragma pack(push, 1)
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE> class KyrMapEx {
public:
  typedef ::KyrMapAssoc<KEY, VALUE> KyrMapAssoc;

  // An empty map with 11 buckets and no table yet. A block size below 1 (or of 2^32 and
  // more) is taken as 10, the size every map of the system uses, so that the map is
  // always fully made.
  explicit KyrMapEx(LONGLONG blockSize = 10)
      : m_pHashTable(nullptr), m_nHashTableSize(11), m_nCount(0), m_pFreeList(nullptr), m_pBlocks(nullptr),
        m_nBlockSize(blockSize >= 1 && blockSize <= INT_MAX ? static_cast<int>(blockSize) : 10), m_bWarned(0),
        m_bValuesNotOwned(0) {}
  // Nodes point into the map's own blocks: a map is never copied bitwise.
  KyrMapEx(const KyrMapEx&) = delete;
  KyrMapEx& operator=(const KyrMapEx&) = delete;
  ~KyrMapEx() { RemoveAll(); }

  int GetCount() const noexcept { return m_nCount; }
  bool IsEmpty() const noexcept { return m_nCount == 0; }

  static UINT RoundToPrime(ULONGLONG requested) noexcept { return kyrmap_detail::RoundToPrime(requested); }

  // Sets the bucket count and, when asked, makes the table now. A request equal to the
  // current count is taken as it is, any other is rounded (RoundToPrime); a map that
  // holds entries is left alone.
  void InitHashTable(ULONGLONG requested, bool allocNow = true) {
    kyrmap_detail::ChainedMap::InitHashTable(*this, requested, allocNow, __FILE__, __LINE__);
  }

  // The key's value copied to out; false (out untouched) when absent. Never grows.
  bool Lookup(ARG_KEY key, VALUE& out) const {
    const KyrMapAssoc* assoc = Find(key);
    if (!assoc)
      return false;
    out = assoc->value;
    return true;
  }
  VALUE* Lookup(ARG_KEY key) {
    KyrMapAssoc* assoc = Find(key);
    return assoc ? KyrAddressOf(assoc->value) : nullptr;
  }
  const VALUE* Lookup(ARG_KEY key) const {
    const KyrMapAssoc* assoc = Find(key);
    return assoc ? KyrAddressOf(assoc->value) : nullptr;
  }
  bool Contains(ARG_KEY key) const { return Find(key) != nullptr; }

  // Hints for a run of look-ups whose keys are known ahead, each a few look-ups before the
  // next: the key's bucket asked from memory, then (once it came in) its chain's first node.
  // Over a large map each look-up otherwise waits for both in turn.
  void PrefetchBucket(ARG_KEY key) const noexcept {
    if (m_pHashTable)
      __builtin_prefetch(&m_pHashTable[KyrHashKey<ARG_KEY>(key) % static_cast<UINT>(m_nHashTableSize)]);
  }
  void PrefetchChain(ARG_KEY key) const noexcept {
    if (m_pHashTable)
      if (const KyrMapAssoc* head = m_pHashTable[KyrHashKey<ARG_KEY>(key) % static_cast<UINT>(m_nHashTableSize)])
        __builtin_prefetch(head);
  }

  // Visits every entry, visit(key, value), in the order GetNextAssoc hands them out, the first
  // node of a bucket some buckets ahead asked from memory: over a large map a walk is otherwise
  // mostly the wait for each node in turn. The map must not change during the walk.
  template <class VISIT> void ForEachAhead(VISIT visit) const {
    if (!m_pHashTable || m_nCount == 0)
      return;
    constexpr UINT kAhead = 16;
    const UINT size = static_cast<UINT>(m_nHashTableSize);
    for (UINT b = 0; b < size; ++b) {
      if (b + kAhead < size)
        if (const KyrMapAssoc* ahead = m_pHashTable[b + kAhead])
          __builtin_prefetch(ahead);
      for (const KyrMapAssoc* assoc = m_pHashTable[b]; assoc; assoc = assoc->pNext)
        visit(*KyrAddressOf(assoc->key), *KyrAddressOf(assoc->value));
    }
  }

  // The key's value, a new default one when the key is absent; the key's and value's
  // addresses go to the out pointers. May grow the table.
  VALUE* FindOrAdd(ARG_KEY key, const KEY*& outKey, VALUE*& outValue) {
    outKey = nullptr;
    outValue = nullptr;
    UINT bucket;
    UINT hash;
    KyrMapAssoc* assoc = GetAssocAt(key, bucket, true, &hash);
    if (!assoc) {
      if (!m_pHashTable)
        InitHashTable(static_cast<UINT>(m_nHashTableSize), true);
      assoc = kyrmap_detail::ChainedMap::NewAssoc(*this);
      assoc->nHashValue = bucket;
      kyrmap_detail::SetFullHash(assoc, hash);
      try {
        assoc->key = key;
      } catch (...) {
        ReleaseAssoc(assoc);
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

  // Removes the key's entry; false when absent. Never grows. The last removal gives the
  // table and the blocks back.
  bool RemoveKey(ARG_KEY key) {
    if (!m_pHashTable)
      return false;
    const UINT hash = KyrHashKey<ARG_KEY>(key);
    const UINT bucket = hash % static_cast<UINT>(m_nHashTableSize);
    KyrMapAssoc* previous = nullptr;
    for (KyrMapAssoc* assoc = m_pHashTable[bucket]; assoc; previous = assoc, assoc = assoc->pNext) {
      if (kyrmap_detail::MayMatch(assoc, hash) && KyrCompareElements(KyrAddressOf(assoc->key), KyrAddressOf(key))) {
        if (previous)
          previous->pNext = assoc->pNext;
        else
          m_pHashTable[bucket] = assoc->pNext;
        FreeAssoc(assoc);
        return true;
      }
    }
    return false;
  }

  // Exchanges the contents of two maps: nothing is allocated or copied. A map holds
  // only its own table and node blocks, never a pointer to itself, so exchanging the
  // bytes of the two (packed) objects exchanges what they hold.
  void Swap(KyrMapEx& other) noexcept {
    unsigned char held[sizeof(KyrMapEx)];
    std::memcpy(held, static_cast<void*>(this), sizeof held);
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof held);
    std::memcpy(static_cast<void*>(&other), held, sizeof held);
  }

  // Destroys every entry and gives the table and the blocks back; the bucket count and
  // the warned flag stay.
  void RemoveAll() {
    RemoveAll([](const KEY&, VALUE&) noexcept {});
  }
  // The same, handing each entry to visit just before it is destroyed, in iteration order:
  // work on every entry and its destruction read the entry once instead of twice.
  template <class VISIT> void RemoveAll(VISIT&& visit) noexcept {
    if (!m_pHashTable && !m_pBlocks)
      return;
    KyrMapAssoc** table = m_pHashTable;
    KyrPlex* blocks = m_pBlocks;
    const UINT size = static_cast<UINT>(m_nHashTableSize);
    m_nCount = 0;
    m_pFreeList = nullptr;
    m_pHashTable = nullptr;
    m_pBlocks = nullptr;
    if (table) {
      for (UINT b = 0; b < size; ++b)
        for (KyrMapAssoc* assoc = table[b]; assoc; assoc = assoc->pNext) {
          visit(static_cast<const KEY&>(assoc->key), *KyrAddressOf(assoc->value));
          DestroyEntry(assoc);
        }
      KyrMemFreeArray(table, __FILE__, __LINE__);
    }
    if (blocks)
      blocks->FreeDataChain();
  }

  // Iteration: by bucket, lowest first, and within a bucket newest first.
  KYRPOSITION GetStartPosition() const noexcept { return m_nCount != 0 ? KYR_BEFORE_START : nullptr; }
  // Hands out the entry at the position (null pointers when there is none) and moves the
  // position to the next entry.
  void GetNextAssoc(KYRPOSITION& pos, const KEY*& outKey, VALUE*& outValue) const {
    outKey = nullptr;
    outValue = nullptr;
    if (!m_pHashTable || !pos)
      return;
    const UINT size = static_cast<UINT>(m_nHashTableSize);
    KyrMapAssoc* assoc;
    if (pos == KYR_BEFORE_START) {
      assoc = FirstFrom(0);
      if (!assoc)
        return;
    } else {
      assoc = reinterpret_cast<KyrMapAssoc*>(pos);
    }
    KyrMapAssoc* next = assoc->pNext;
    if (!next && static_cast<ULONGLONG>(assoc->nHashValue) + 1 < size)
      next = FirstFrom(assoc->nHashValue + 1);
    pos = reinterpret_cast<KYRPOSITION>(next);
    outKey = KyrAddressOf(assoc->key);
    outValue = KyrAddressOf(assoc->value);
  }

  // Sets of keys: inserts the key, leaving the value alone; true when it was new.
  bool AddKey(ARG_KEY key) {
    const int before = m_nCount;
    const KEY* k;
    VALUE* v;
    FindOrAdd(key, k, v);
    return m_nCount > before;
  }
  // Every key of the other map, in its iteration order, by AddKey.
  void CopyFrom(const KyrMapEx& other) {
    if (&other == this)
      return;
    KYRPOSITION pos = other.GetStartPosition();
    while (pos) {
      const KEY* key;
      VALUE* value;
      other.GetNextAssoc(pos, key, value);
      if (key)
        AddKey(*key);
    }
  }

  // The keys in iteration order into keys (emptied first, room made for all); answers
  // the count.
  template <class ARG> int GetKeys(KyrArray<KEY, ARG>& keys) const {
    keys.SetSize(m_nCount, -1);
    keys.SetSize(0, -1);
    KYRPOSITION pos = GetStartPosition();
    while (pos) {
      const KEY* key;
      VALUE* value;
      GetNextAssoc(pos, key, value);
      if (key)
        keys.Add(*key);
    }
    return m_nCount;
  }

protected:
  friend struct kyrmap_detail::ChainedMap;
  friend struct kyrmap_detail::NodePool;

  KyrMapAssoc* FirstFrom(UINT bucket) const noexcept {
    for (UINT b = bucket; b < static_cast<UINT>(m_nHashTableSize); ++b)
      if (m_pHashTable[b])
        return m_pHashTable[b];
    return nullptr;
  }

  // The key's node without growing, or null.
  KyrMapAssoc* Find(ARG_KEY key) const {
    if (!m_pHashTable)
      return nullptr;
    const UINT hash = KyrHashKey<ARG_KEY>(key);
    const UINT bucket = hash % static_cast<UINT>(m_nHashTableSize);
    for (KyrMapAssoc* assoc = m_pHashTable[bucket]; assoc; assoc = assoc->pNext)
      if (kyrmap_detail::MayMatch(assoc, hash) && KyrCompareElements(KyrAddressOf(assoc->key), KyrAddressOf(key)))
        return assoc;
    return nullptr;
  }

  // The key's node, or null (see kyrmap_detail::ChainedMap); with auto-grow, long chains
  // grow the table.
  KyrMapAssoc* GetAssocAt(ARG_KEY key, UINT& bucket, bool autoGrow, UINT* hash = nullptr) {
    return kyrmap_detail::ChainedMap::GetAssocAt<ARG_KEY>(*this, key, bucket, autoGrow,
                                                          "Increase size of hash table or optimize KyrHashKey function",
                                                          __FILE__, __LINE__, hash);
  }

  // Grows the table to about ten times the buckets; false at the largest table.
  bool Rehash() {
    if (!m_pHashTable)
      return false;
    const UINT oldSize = static_cast<UINT>(m_nHashTableSize);
    const UINT newSize = RoundToPrime(10ull * oldSize);
    if (newSize == oldSize)
      return false;
    kyrmap_detail::ChainedMap::Rehash<ARG_KEY>(*this, newSize, __FILE__, __LINE__);
    return true;
  }

  // Destroys the entry, puts its node on the free list and counts it off; the last one
  // gives the table and the blocks back.
  void FreeAssoc(KyrMapAssoc* assoc) {
    ReleaseAssoc(assoc);
    if (m_nCount == 0)
      RemoveAll();
  }
  void ReleaseAssoc(KyrMapAssoc* assoc) noexcept {
    DestroyEntry(assoc);
    assoc->nHashValue = 0xFFFFFFFFu;
    assoc->pNext = m_pFreeList;
    m_pFreeList = assoc;
    --m_nCount;
  }
  void DestroyEntry(KyrMapAssoc* assoc) noexcept { kyrmap_detail::ChainedMap::DestroyEntry(*this, assoc); }

  KyrMapAssoc** m_pHashTable; // the chains' heads; null until needed and after RemoveAll
  int m_nHashTableSize;       // buckets
  int m_nCount;               // entries
  KyrMapAssoc* m_pFreeList;
  KyrPlex* m_pBlocks;
  int m_nBlockSize;       // nodes per block
  BYTE m_bWarned;         // the growth warning was traced for this map
  BYTE m_bValuesNotOwned; // sets: values are neither made nor destroyed
};
#pragma pack(pop)

// The map by its key and value types, with the usual argument types.
template <class KEY, class VALUE, class ARG_KEY = typename KyrArgType<KEY>::type,
          class ARG_VALUE = typename KyrArgType<VALUE>::type>
using KyrMap = KyrMapEx<KEY, ARG_KEY, VALUE, ARG_VALUE>;

// The value of a set's entries: nothing.
struct KyrSetValue {};

// A map that serves as a set of keys: its values are never made or destroyed.
template <class KEY, class ARG_KEY = typename KyrArgType<KEY>::type> class KyrHashsetEx
    : public KyrMapEx<KEY, ARG_KEY, KyrSetValue, const KyrSetValue&> {
public:
  KyrHashsetEx() : KyrMapEx<KEY, ARG_KEY, KyrSetValue, const KyrSetValue&>(10) { this->m_bValuesNotOwned = 1; }
  KyrHashsetEx(const KyrHashsetEx& other) : KyrHashsetEx() { this->CopyFrom(other); }
  KyrHashsetEx& operator=(const KyrHashsetEx&) = delete;
};
