// The core library's bodies of the plug-ins' object bases (IMObject and IKyObject, declared
// in the core header library): the reference count and the interface table each object
// keeps. The bases call these, so the count and the table behave the same in every module.
#pragma once

#include <windows.h>

#include <KyCoreApi.h>
#include <KyrInterfaceTable.h>

// Adds one reference; returns the new count.
KYCORE_API LONG KyrObjectAddRef(LONG* pCount);
// Drops one reference; returns the new count. At 0 the caller destroys the object.
KYCORE_API LONG KyrObjectRelease(LONG* pCount);

// Enters an interface (its id and its offset from the object's base part). An id already
// there takes the new offset: the most derived constructor's place holds.
KYCORE_API HRESULT KyrInterfaceTableEnter(KyrInterfaceTable* pTable, REFIID iid, LONG_PTR offset);
// True when the id was entered.
KYCORE_API bool KyrInterfaceTableHas(const KyrInterfaceTable* pTable, REFIID iid);
// Frees the table's block and leaves it empty.
KYCORE_API void KyrInterfaceTableFree(KyrInterfaceTable* pTable);
