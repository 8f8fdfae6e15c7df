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

#include <cstddef>
#include <vector>

template <class T> class RouteObjectStore {
public:
  typedef KyrMap<int, T> Map;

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

  // The record of that id, a new default one when there is none.
  T& operator[](int id) {
    const int before = m_map.GetCount();
    T& value = m_map[id];
    if (m_map.GetCount() != before)
      Index(id, &value);
    return value;
  }
  void SetAt(int id, const T& value) { (*this)[id] = value; }

  bool RemoveKey(int id) {
    if (!m_map.RemoveKey(id))
      return false;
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

  // Exchanges the records with a map's (a whole route read in); the index is made anew.
  void Swap(Map& other) {
    m_map.Swap(other);
    ClearIndex();
    ForEachRecord([&](int id, T& value) { Index(id, &value); });
  }

  // Asks for the record's memory ahead of a look-up of that id.
  void Prefetch(int id) const noexcept {
    if (id >= 0 && static_cast<size_t>(id) < m_byId.size())
      if (const T* value = m_byId[static_cast<size_t>(id)])
        __builtin_prefetch(value);
  }
  void PrefetchSlot(int id) const noexcept {
    if (id >= 0 && static_cast<size_t>(id) < m_byId.size())
      __builtin_prefetch(&m_byId[static_cast<size_t>(id)]);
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
  std::vector<T*> m_byId; // null where no record has that id
  int m_nOutside = 0;     // records whose id the table does not reach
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
