// The interface table of the host's generic object (IKyObject): the interfaces an
// object has entered, each with its place in the object.
#pragma once

#include <windows.h>

struct KyrInterfaceEntry {
  IID iid;
  LONG_PTR offset; // of the interface from the object's IKyObject part, in bytes
};

// Kept by the core library inside every IKyObject; its block comes from the ordinary
// heap of the library and goes with the object.
struct KyrInterfaceTable {
  KyrInterfaceEntry* pEntries; // null while empty
  LONG nCount;
  LONG nCapacity;
};
