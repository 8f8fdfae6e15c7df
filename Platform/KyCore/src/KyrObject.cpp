// The generic object's reference count and interface table, which the object bases of the
// core header library (IMObject, IKyObject) keep and call into.

#include <KyrObjectCore.h>

#include <cstdlib>

LONG KyrObjectAddRef(LONG* pCount) { return __atomic_add_fetch(pCount, 1, __ATOMIC_RELAXED); }

LONG KyrObjectRelease(LONG* pCount) { return __atomic_sub_fetch(pCount, 1, __ATOMIC_ACQ_REL); }

HRESULT KyrInterfaceTableEnter(KyrInterfaceTable* pTable, REFIID iid, LONG_PTR offset) {
  for (LONG i = 0; i < pTable->nCount; ++i)
    if (pTable->pEntries[i].iid == iid) {
      pTable->pEntries[i].offset = offset;
      return S_OK;
    }
  if (pTable->nCount == pTable->nCapacity) {
    const LONG capacity = pTable->nCapacity ? pTable->nCapacity * 2 : 4;
    void* entries = std::realloc(pTable->pEntries, sizeof(KyrInterfaceEntry) * capacity);
    if (!entries)
      return E_OUTOFMEMORY;
    pTable->pEntries = static_cast<KyrInterfaceEntry*>(entries);
    pTable->nCapacity = capacity;
  }
  pTable->pEntries[pTable->nCount++] = KyrInterfaceEntry{iid, offset};
  return S_OK;
}

bool KyrInterfaceTableHas(const KyrInterfaceTable* pTable, REFIID iid) {
  for (LONG i = 0; i < pTable->nCount; ++i)
    if (pTable->pEntries[i].iid == iid)
      return true;
  return false;
}

void KyrInterfaceTableFree(KyrInterfaceTable* pTable) {
  std::free(pTable->pEntries);
  *pTable = KyrInterfaceTable{nullptr, 0, 0};
}
