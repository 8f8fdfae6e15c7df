// The route module's script functions, which the template of a pipe part built by the route
// builder calls when the user changes the part with the host's own tools. Called by the
// host's parser with its function signature (argument count, arguments, the part's id, a
// further pointer of the host's); each answers 1 when done, 0 when it does not apply and -1
// when it refuses or fails. None shows a message; failures of the pipe engine are traced.
#pragma once

#include <KyrGeometry.h>
#include <kyrWorkID.h>

// The type identifier of the route's pipe parts (IKyPartObject::getPartType); every other
// object is refused.
inline constexpr ULONGLONG kRoutePipePartType = 0x568D865CF0A2F1FFull;

// How far a path end lies back inside its fitting, along the end's direction: for the
// external-cone joint kinds 1 and 3 (D - sin 57deg x 1.54 x s) x 0.5 x tan 53deg with the
// outer diameter D and the wall s; 0 for every other kind.
double ExternalConeShift(int kind, double d, double wall);

// Arguments: the new first work point (point), its direction (vector), the new second work
// point, its direction, the new Dn, s and passage (numbers). Refused: a null id, fewer than
// seven arguments, no pipe part, a named value missing; while a routing command runs, a part
// of another route, a size change the catalogue has no tube for or whose tube does not give
// the sizes asked for, an end the pipe engine cannot move; without one, the same size tests.
// Every test runs before a value is written, so a refusal changes nothing. A size change
// writes "Dn", "s", "D" and "Passage" from the tube, its name and the flags 0x2001; moved ends
// while a command runs move the path (flags 0x2003); without a command the change is queued
// in the pending list (PendingPipeChanges), into the record of its route when that route has
// one already (QueueRouteChange). 1 also when nothing changed.
int URP_ChangeParametersEx(int argc, EntityParam* args, const kyrWorkID& object, void* extra);
// Writes the pipe's end point ("pntEnd"), direction ("vecEnd") and length ("rPipeLen") from
// its path; flags 0x2000. 0 for a part without a path; -1 for no pipe part or a failing engine.
int URP_MakeParameters(int argc, EntityParam* args, const kyrWorkID& object, void* extra);
// 1 for one argument whose joint kind, truncated, is 1 or 3 (the external-cone kinds); else 0.
int URP_IsExternalCone(int argc, EntityParam* args, const kyrWorkID& object, void* extra);
// Runs the routing command in mode 1 on the pipe's route ("widRoute"); flags 0x2001, 1. 0 while
// a routing command runs; -1 for no pipe part or no route id.
int URP_ModifyRoute(int argc, EntityParam* args, const kyrWorkID& object, void* extra);
