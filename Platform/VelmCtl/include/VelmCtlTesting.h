// Test control of the entity base: which of its operations were called, on which
// entity. Not for plug-in code.
#pragma once

#include <string>
#include <vector>

#include <KyEntityBaseCalls.h>
#include <VelmCtl.h>

namespace velmctl {

using EntityCall = kytyp::EntityCall;

// Calls of the base operations since the last reset, in order (KyTyp's record).
VELMCTL_API std::vector<EntityCall> EntityCalls();
VELMCTL_API void ResetEntityCalls();

// The next count CxToolBar::Create calls fail as for a missing resource (0: none fail).
VELMCTL_API void FailToolBarCreate(int count);

} // namespace velmctl
