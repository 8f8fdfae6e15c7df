// The header library's containers, one concept per header:
//
//   KyrElementOps.h  element operations, the debug switches on element storage, argument types
//   KyrArray.h       the growable array KyrArray and the typed arrays
//   KyrHash.h        KyrHashKey and the bucket-count rule of the hash maps
//   KyrNodePool.h    the node pool of the chained maps
//   KyrChainedMap.h  the bucket table shared by KyrMapEx (KyrMap.h) and KyrIndexedMap
//   KyrIndexedMap.h  the indexed hash map and its positions
//
// Code that includes this header gets all of them; KyrMap.h adds KyrMapEx and the sets.
#pragma once

#include <KyrElementOps.h>
#include <KyrArray.h>
#include <KyrHash.h>
#include <KyrNodePool.h>
#include <KyrChainedMap.h>
#include <KyrIndexedMap.h>
