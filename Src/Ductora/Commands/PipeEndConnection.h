// What the 2D pipe command and the 3D pipe creation dialog share when a pipe's end goes to
// a picked fitting, kit or pipe: which objects may be connected, the size checks against a
// linked start, the fitting kit of an internal-cone end and the link call itself.
#pragma once

#include <KYRTypes.h>
#include <KyManagers.h>

#include "PipeTools/PipeTools.h"

// The picked object (the engine's m_fitType and m_fitName) as a place for the pipe's end.
struct EndConnectionKind {
  // An angle fitting with a matching cone, a nipple or choke kit, a pipe or a connection kind.
  bool connectable = false;
  bool isPipe = false;
  // An internal-cone end that gets its fitting kit once the connection is sure.
  bool kitEnd = false;
};

// Reads the pipe's kit settings ("KitSelected", "KitAction2") for an internal-cone pipe.
EndConnectionKind ClassifyEndConnection(CManipulationTools& tools);

// With the pipe's start linked, the port must have the pipe's diameter and, on a VOSS pipe,
// its series: the refusal's string id, or 0 when the node fits.
UINT NodeSizeRefusal(const CManipulationTools& tools);

// The kit at the end: the port becomes the end's kit point and direction ("pntKit2",
// "vecKit2", where the pipe has them) and the kit is chosen. A failure puts both parameters
// back; so does a choice that made no kit (result 1) unless noKitIsFine. Returns the
// choice's result.
HRESULT ChooseEndKit(CManipulationTools& tools, int flags, bool noKitIsFine);

// Links the pipe's end to the object at the point ("rPart" 1, "bConnect" 1, "pntConnect").
HRESULT LinkPipeEnd(IKyPartObject* pipe, const kyrWorkID& object, const KyGePoint3d& point);
