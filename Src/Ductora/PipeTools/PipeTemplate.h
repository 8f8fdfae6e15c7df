// New pipe objects in the active document: made from a template (a catalogue node of the
// host database or another part, whose data the new part takes over), or copied from a
// pipe through a stream and moved to another placement.
#pragma once

#include "PipeTools/PipeTools.h"

// A new part from the template at the placement (the direction and normal made unit
// vectors), flags 0x2021 set, its script event "OnChangeParameters" fired with params and
// the mask 0x1FF. flags bit 1 commits it (IKyObjManager::updateObject), bit 2 asks it to
// refresh. 0 with the part in out; E_FAIL for no template or when no object can be made;
// otherwise the failing host call's code, after which the half-made part is erased again
// and out is empty.
HRESULT CreatePipeFromTemplate(IUnknown* templ, const KyGePoint3d& point, const KyGeVector3d& direction,
                               const KyGeVector3d& normal, const EntityParamArray& params, PipePartPtr& out, int flags);

// A copy of the pipe, saved to a stream and loaded into a new part of the active document,
// moved so that its placement becomes (point, direction, normal). The source comes in a
// holder of its own, so the caller's reference stays as it was. 0 with the copy in out;
// E_FAIL for an empty source or when no object can be made; otherwise the failing host
// call's code, after which a made copy is erased again and out is empty.
HRESULT CopyPipeToPlacement(PipePartPtr source, const KyGePoint3d& point, const KyGeVector3d& direction,
                            const KyGeVector3d& normal, PipePartPtr& out);
