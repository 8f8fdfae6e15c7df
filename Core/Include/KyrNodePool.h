// The node pool of the chained hash maps: nodes carved from blocks of the core library
// (KyrPlex) and recycled through a free list.
//
// Contract: NewAssoc hands out a node with a default key (and value, unless the map's
// values are not owned), counted in the map; DestroyEntry destroys what a node holds but
// does not unlink or free it. Nodes go back to the blocks only with the whole chain
// (KyrPlex::FreeDataChain). Works on a map's own fields by name: m_pFreeList, m_pBlocks,
// m_nBlockSize, m_nCount and m_bValuesNotOwned.
#pragma once

#include <KyrElementOps.h>

#include <type_traits>

namespace kyrmap_detail {

struct NodePool {
  template <class MAP> using Assoc = std::remove_pointer_t<decltype(MAP::m_pFreeList)>;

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
};

} // namespace kyrmap_detail
