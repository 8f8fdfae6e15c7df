// Records of the route model. Only what start-up creates is here so far: the record of
// the tube-joint catalogue and the two caches of the routing runs. Their contents, and
// the code that fills them, come with the route builder.
#pragma once

#include <windows.h>

#include <KyrAlloc.h>
#include <KyrMap.h>
#include <KyrString.h>

// The pipeline settings of one joint kind in the tube-joint catalogue (and of one route).
struct PipelineSettings {
  DECLARE_KYRMEM_OPERATORS()
};

// Standard part descriptions shared by all routing runs, found by their database key.
class PartInfoCache {
public:
  DECLARE_KYRMEM_OPERATORS()

  PartInfoCache() { m_index.InitHashTable(499); }

  // Key of a part description -> its index in the cache.
  KyrMap<KyrStringW, int> m_index;
};

// Tube types shared by all routing runs, found by their key.
class TubeTypeCache {
public:
  DECLARE_KYRMEM_OPERATORS()

  TubeTypeCache() { m_index.InitHashTable(199); }

  KyrMap<KyrStringW, int> m_index;
};
