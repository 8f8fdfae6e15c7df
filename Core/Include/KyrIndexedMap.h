// The indexed hash map KyrIndexedMap and its positions (KyrIndexedMapPos).
//
// Contract: a chained hash map of the same design as KyrMapEx (the shared core in
// KyrChainedMap.h) that grows by doubling, has no removal of single entries and can list
// its entries in insertion order. Keys and values go through the element operations and
// keys are hashed through KyrHashKey. Positions stay safe to hold after the map is gone.
#pragma once

#include <KyrArray.h>
#include <KyrChainedMap.h>
#include <KyrHash.h>

#include <climits>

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
    kyrmap_detail::ChainedMap::InitHashTable(*this, requested, allocNow, KYRTEMPL_PATH, __LINE__);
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
      KyrMemFreeArray(table, KYRTEMPL_PATH, __LINE__);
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
  friend struct kyrmap_detail::NodePool;

  // The node of the key, or null; long chains grow the table first.
  KyrIndexedMapAssoc* GetAssocAt(ARG_KEY key, UINT& bucket) {
    return kyrmap_detail::ChainedMap::GetAssocAt<ARG_KEY>(
        *this, key, bucket, true, "Increase the size of a hash table or optimize an KyrHashKey function", KYRTEMPL_PATH,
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
    kyrmap_detail::ChainedMap::Rehash<ARG_KEY>(*this, newSize, KYRTEMPL_PATH, __LINE__);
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
