// Helpers of the route manager's sources.
#pragma once

#include "RouteObj/RouteObjectStore.h"

#include <KyrMap.h>

// Calls fn(key, value) for every entry of the map. The map must not gain or lose entries
// meanwhile.
template <class K, class AK, class V, class AV, class F> void ForEachValue(KyrMapEx<K, AK, V, AV>& map, F&& fn) {
  KYRPOSITION pos = map.GetStartPosition();
  while (pos) {
    const K* key = nullptr;
    V* value = nullptr;
    map.GetNextAssoc(pos, key, value);
    if (key && value)
      fn(*key, *value);
  }
}
template <class K, class AK, class V, class AV, class F> void ForEachValue(const KyrMapEx<K, AK, V, AV>& map, F&& fn) {
  KYRPOSITION pos = map.GetStartPosition();
  while (pos) {
    const K* key = nullptr;
    V* value = nullptr;
    map.GetNextAssoc(pos, key, value);
    if (key && value)
      fn(*key, static_cast<const V&>(*value));
  }
}
template <class V, class F> void ForEachValue(RouteObjectStore<V>& store, F&& fn) { ForEachValue(store.GetMap(), fn); }
template <class V, class F> void ForEachValue(const RouteObjectStore<V>& store, F&& fn) {
  ForEachValue(store.GetMap(), fn);
}
