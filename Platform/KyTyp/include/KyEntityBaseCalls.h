// Test control of the entity base (the IKyEntity operations marked "base" in KyEntity.h):
// which of them were called, on which entity. Not for plug-in code.
#pragma once

#include <string>
#include <vector>

#include <KyTypApi.h>

class IKyEntity;

namespace kytyp {

struct EntityCall {
  std::string operation; // "writeEnabled", "onEdit", "getDependsOn", ...
  const IKyEntity* entity = nullptr;
  // What onEdit was given: the pick point and the flags.
  double point[3] = {0.0, 0.0, 0.0};
  long flags = 0;
};

// Adds a call to the record; the host's own entity faces record theirs here too.
KYTYP_API void RecordEntityCall(EntityCall call);
// Calls of the base operations since the last reset, in order.
KYTYP_API std::vector<EntityCall> EntityCalls();
KYTYP_API void ResetEntityCalls();

} // namespace kytyp
