// Test control of the entity base: which of its operations were called, on which
// entity. Not for plug-in code.
#pragma once

#include <string>
#include <vector>

#include <VelmCtl.h>

class IKyEntity;

namespace velmctl {

struct EntityCall {
  std::string operation; // "writeEnabled", "onEdit", "getDependsOn", ...
  const IKyEntity* entity = nullptr;
  // What onEdit was given: the pick point and the flags.
  double point[3] = {0.0, 0.0, 0.0};
  long flags = 0;
};

// Calls of the base operations since the last reset, in order.
VELMCTL_API std::vector<EntityCall> EntityCalls();
VELMCTL_API void ResetEntityCalls();

// The next count CxToolBar::Create calls fail as for a missing resource (0: none fail).
VELMCTL_API void FailToolBarCreate(int count);

} // namespace velmctl
