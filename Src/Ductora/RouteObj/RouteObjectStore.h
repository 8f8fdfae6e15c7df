// The route manager's store of points or of segments: the records live in a hash map
// (whose iteration order the stored form, the preview and every listing follow), and a
// table indexed by id points at each record, so that a look-up by id is one read instead
// of a walk down a bucket's chain through nodes that a large route keeps far apart.
//
// The manager's ids come from one counter and lie close together, so the table covers
// them; ids read from a stream may lie anywhere, and those past the table's reach (or
// negative) are found through the map as before. Map nodes never move while they exist,
// so the pointers stay good until their record is removed.
#pragma once

#include <KyrMap.h>

#include <algorithm>
#include <cstddef>
#include <vector>

// The map of a store: a KyrMap that can take a key known to be absent without walking
// the key's chain, given the chain's length. It makes exactly the nodes, chains and
// growth that the map's own find-or-add makes.
template <class T> class RouteRecordMap : public KyrMap<int, T> {
  typedef KyrMap<int, T> Base;

public:
  UINT BucketCount() const noexcept { return static_cast<UINT>(this->m_nHashTableSize); }
  UINT BucketOf(int key) const noexcept { return KyrHashKey<int>(key) % BucketCount(); }

  // Inserts an absent key whose chain holds length nodes; answers the new value, and
  // whether the table grew (every chain length is then to be counted again).
  T* AddAbsent(int key, int length, bool& grown) {
    grown = false;
    if (length > kyrmap_detail::kLongChain) {
      // The walk of find-or-add would grow the table here (or trace that it cannot):
      // left to it.
      const UINT before = BucketCount();
      const int* k = nullptr;
      T* value = nullptr;
      this->FindOrAdd(key, k, value);
      grown = BucketCount() != before;
      return value;
    }
    if (!this->m_pHashTable)
      this->InitHashTable(BucketCount(), true);
    const UINT bucket = BucketOf(key);
    auto* assoc = kyrmap_detail::ChainedMap::NewAssoc(static_cast<Base&>(*this));
    assoc->nHashValue = bucket;
    kyrmap_detail::SetFullHash(assoc, KyrHashKey<int>(key));
    assoc->key = key;
    assoc->pNext = this->m_pHashTable[bucket];
    this->m_pHashTable[bucket] = assoc;
    return KyrAddressOf(assoc->value);
  }

  // Where a walk of the map meets the key: its bucket, and how many newer nodes of that bucket
  // come before it; false when the key is absent.
  bool WalkRank(int key, UINT& bucket, int& rank) const {
    if (!this->m_pHashTable || this->IsEmpty())
      return false;
    bucket = BucketOf(key);
    rank = 0;
    for (const auto* assoc = this->m_pHashTable[bucket]; assoc; assoc = assoc->pNext, ++rank)
      if (*KyrAddressOf(assoc->key) == key)
        return true;
    return false;
  }
};

template <class T> class RouteObjectStore {
public:
  typedef RouteRecordMap<T> Map;

  RouteObjectStore() = default;
  RouteObjectStore(const RouteObjectStore&) = delete;
  RouteObjectStore& operator=(const RouteObjectStore&) = delete;

  void InitHashTable(ULONGLONG requested) { m_map.InitHashTable(requested); }
  int GetCount() const noexcept { return m_map.GetCount(); }
  bool IsEmpty() const noexcept { return m_map.IsEmpty(); }

  T* Lookup(int id) {
    if (id >= 0 && static_cast<size_t>(id) < m_byId.size())
      return m_byId[static_cast<size_t>(id)];
    return m_nOutside ? m_map.Lookup(id) : nullptr;
  }
  const T* Lookup(int id) const { return const_cast<RouteObjectStore*>(this)->Lookup(id); }

  // The record of that id, a new default one when there is none. A new id goes into the
  // map without a walk down its chain, whose nodes a large route keeps far apart.
  T& operator[](int id) {
    if (T* existing = Lookup(id))
      return *existing;
    if (m_nChainBuckets != m_map.BucketCount())
      CountChains();
    const UINT bucket = m_map.BucketOf(id);
    bool grown = false;
    T* value = m_map.AddAbsent(id, static_cast<int>(m_chains[bucket]), grown);
    if (grown)
      CountChains();
    else
      ++m_chains[bucket];
    Index(id, value);
    return *value;
  }
  void SetAt(int id, const T& value) { (*this)[id] = value; }

  bool RemoveKey(int id) {
    if (!m_map.RemoveKey(id))
      return false;
    if (m_nChainBuckets == m_map.BucketCount())
      --m_chains[m_map.BucketOf(id)];
    if (id >= 0 && static_cast<size_t>(id) < m_byId.size())
      m_byId[static_cast<size_t>(id)] = nullptr;
    else
      --m_nOutside;
    if (m_map.IsEmpty())
      ClearIndex();
    return true;
  }

  void RemoveAll() {
    m_map.RemoveAll();
    ClearIndex();
  }
  // The same, handing each record to visit just before it is destroyed. Look-ups during
  // the walk find nothing, not records already destroyed.
  template <class F> void RemoveAll(F&& visit) noexcept {
    ClearIndex();
    m_map.RemoveAll([&visit](const int&, T& value) { visit(value); });
  }

  // Exchanges the records with a map's (a whole route read in); the index is made anew.
  void Swap(KyrMap<int, T>& other) {
    m_map.Swap(other);
    ClearIndex();
    ForEachRecord([&](int id, T& value) { Index(id, &value); });
  }

  // Asks for the record's memory ahead of a look-up of that id: every cache line of it, as
  // a change reads and writes fields all over the record.
  void Prefetch(int id) const noexcept {
    if (id >= 0 && static_cast<size_t>(id) < m_byId.size())
      if (const T* value = m_byId[static_cast<size_t>(id)]) {
        const char* bytes = reinterpret_cast<const char*>(value);
        for (size_t at = 0; at < sizeof(T); at += 64)
          __builtin_prefetch(bytes + at);
        __builtin_prefetch(bytes + sizeof(T) - 1);
      }
  }
  void PrefetchSlot(int id) const noexcept {
    if (id >= 0 && static_cast<size_t>(id) < m_byId.size())
      __builtin_prefetch(&m_byId[static_cast<size_t>(id)]);
  }

  // Calls fn(id, record) for every record in rising id order. When the table reaches every
  // record this is a walk along the table, with no sort and no walk through the map's nodes
  // (which a large route keeps far apart); otherwise the map's ids are gathered and sorted.
  template <class F> void ForEachById(F&& fn) const {
    if (m_nOutside == 0) {
      for (size_t id = 0; id < m_byId.size(); ++id)
        if (const T* value = m_byId[id])
          fn(static_cast<int>(id), *value);
      return;
    }
    std::vector<int> ids;
    ids.reserve(static_cast<size_t>(m_map.GetCount()));
    m_map.ForEachAhead([&](int id, const T&) { ids.push_back(id); });
    std::sort(ids.begin(), ids.end());
    for (const int id : ids)
      if (const T* value = Lookup(id))
        fn(id, *value);
  }

  // The ids that have a record, each once, in the order a walk of the map meets them: a few
  // records redone in the order a walk of them all would take.
  void SortInWalkOrder(std::vector<int>& ids) const {
    struct Ranked {
      UINT bucket;
      int rank;
      int id;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(ids.size());
    for (const int id : ids) {
      Ranked r{0, 0, id};
      if (Lookup(id) && m_map.WalkRank(id, r.bucket, r.rank))
        ranked.push_back(r);
    }
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
      return a.bucket != b.bucket ? a.bucket < b.bucket : a.rank < b.rank;
    });
    ids.clear();
    for (size_t i = 0; i < ranked.size(); ++i)
      if (i == 0 || ranked[i].id != ranked[i - 1].id)
        ids.push_back(ranked[i].id);
  }

  // The map, for walks in its order; entries are not to be added or removed through it.
  const Map& GetMap() const noexcept { return m_map; }
  Map& GetMap() noexcept { return m_map; }
  KYRPOSITION GetStartPosition() const noexcept { return m_map.GetStartPosition(); }
  void GetNextAssoc(KYRPOSITION& pos, const int*& key, T*& value) const { m_map.GetNextAssoc(pos, key, value); }
  template <class VISIT> void ForEachAhead(VISIT visit) const { m_map.ForEachAhead(visit); }

private:
  // How far past the records the table may reach: ids far apart stay in the map alone.
  size_t Reach() const noexcept { return 2 * static_cast<size_t>(m_map.GetCount()) + 4096; }

  void Index(int id, T* value) {
    if (id >= 0 && static_cast<size_t>(id) < m_byId.size()) {
      m_byId[static_cast<size_t>(id)] = value;
      return;
    }
    if (id >= 0 && static_cast<size_t>(id) < Reach()) {
      Widen(static_cast<size_t>(id) + 1, value);
      m_byId[static_cast<size_t>(id)] = value;
      return;
    }
    ++m_nOutside;
  }

  // Grows the table (at least doubling) to cover ids below size, taking in the records
  // it now reaches; added is the record being indexed, which the caller enters.
  void Widen(size_t size, const T* added) {
    const size_t old = m_byId.size();
    size_t grown = old < 512 ? 1024 : 2 * old;
    while (grown < size)
      grown *= 2;
    m_byId.resize(grown, nullptr);
    if (m_nOutside == 0)
      return;
    ForEachRecord([&](int id, T& value) {
      if (&value != added && id >= 0 && static_cast<size_t>(id) >= old && static_cast<size_t>(id) < grown) {
        m_byId[static_cast<size_t>(id)] = &value;
        --m_nOutside;
      }
    });
  }

  void ClearIndex() {
    m_byId.clear();
    m_nOutside = 0;
    m_chains.clear();
    m_nChainBuckets = 0;
  }

  // The length of every chain of the map's table.
  void CountChains() {
    m_nChainBuckets = m_map.BucketCount();
    m_chains.assign(m_nChainBuckets, 0);
    ForEachRecord([&](int id, T&) { ++m_chains[m_map.BucketOf(id)]; });
  }

  template <class F> void ForEachRecord(F&& fn) {
    KYRPOSITION pos = m_map.GetStartPosition();
    while (pos) {
      const int* key = nullptr;
      T* value = nullptr;
      m_map.GetNextAssoc(pos, key, value);
      if (key && value)
        fn(*key, *value);
    }
  }

  Map m_map;
  std::vector<T*> m_byId;     // null where no record has that id
  int m_nOutside = 0;         // records whose id the table does not reach
  std::vector<UINT> m_chains; // nodes per bucket of the map's table
  UINT m_nChainBuckets = 0;   // the bucket count m_chains was counted for; 0: not counted
};

// Where each object of the open undo step has its change: a table indexed by id for the
// manager's own ids, a map for ids past its reach (or negative).
class RouteStepIndex {
public:
  // The change's index, or -1.
  int Lookup(int id) const {
    if (id >= 0 && static_cast<size_t>(id) < m_slots.size())
      return m_slots[static_cast<size_t>(id)] - 1;
    const int* index = m_far.Lookup(id);
    return index ? *index : -1;
  }

  void Set(int id, int index) {
    if (id >= 0 && static_cast<size_t>(id) >= m_slots.size() && static_cast<size_t>(id) < Reach()) {
      size_t grown = m_slots.size() < 512 ? 1024 : 2 * m_slots.size();
      while (grown <= static_cast<size_t>(id))
        grown *= 2;
      // Ids the table now reaches leave the map.
      const size_t old = m_slots.size();
      m_slots.resize(grown, 0);
      if (!m_far.IsEmpty()) {
        std::vector<int> moved;
        KYRPOSITION pos = m_far.GetStartPosition();
        while (pos) {
          const int* key = nullptr;
          int* value = nullptr;
          m_far.GetNextAssoc(pos, key, value);
          if (key && *key >= 0 && static_cast<size_t>(*key) >= old && static_cast<size_t>(*key) < grown) {
            m_slots[static_cast<size_t>(*key)] = *value + 1;
            m_used.push_back(*key);
            moved.push_back(*key);
          }
        }
        for (const int key : moved)
          m_far.RemoveKey(key);
      }
    }
    if (id >= 0 && static_cast<size_t>(id) < m_slots.size()) {
      m_slots[static_cast<size_t>(id)] = index + 1;
      m_used.push_back(id);
    } else {
      m_far.SetAt(id, index);
    }
  }

  // Forgets every entry; the table keeps its room for the next step.
  void Clear() {
    for (const int id : m_used)
      m_slots[static_cast<size_t>(id)] = 0;
    m_used.clear();
    m_far.RemoveAll();
  }

private:
  size_t Reach() const noexcept { return 2 * m_used.size() + 4096; }

  std::vector<int> m_slots; // index + 1; 0 where the id has no change
  std::vector<int> m_used;  // the ids entered in the table
  KyrMap<int, int> m_far;
};
