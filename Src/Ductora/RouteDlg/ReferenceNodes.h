// The database side of the catalogue references that the wizard's pages add and erase: a new
// entry linked into a category's folder, an entry removed, and the module catalogue's entry
// of a pipeline type.
#pragma once

#include "RouteTypes/RouteTypes.h"

#include <KyManagers.h>

// A new entry of the category's folder linked to the part and stored; null when the database
// refuses any step.
MObjPtr<IKyDbNode> LinkReferenceIntoFolder(const FittingCategory& category, IKyDbNode* part);
// The reference's own entry (not the part it links to) removed from the database; false when
// it cannot be opened or the database refuses.
bool RemoveReferenceNode(const DbId& key);
// The module-wide catalogue's entry of the pipeline type, or null.
PipelineSettings* ModuleCatalogueEntry(int pipelineType);
// Whether a cache of part descriptions or tube types knows the key: as a reference's key or
// as the database element a reference leads to.
template <class Cache> bool IsKnownReference(const Cache& cache, const DbId& key) {
  if (cache.IndexOf(key) >= 0)
    return true;
  for (int i = 0; i < cache.m_items.GetSize(); ++i)
    if (cache.m_items[i].m_idElement == key)
      return true;
  return false;
}
