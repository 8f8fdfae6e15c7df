// The pipe script functions, called by the host's parser on pipe and fitting objects:
// (argument count, the arguments, which also take the answers, the object the script
// runs on, a further pointer of the host's). Each builds the pipe engine in its calling
// order (construct, coordinate system, parameters), so that what it answers is in world
// coordinates. Those not built yet answer E_NOTIMPL.
#pragma once

#include <KyrGeometry.h>
#include <kyrWorkID.h>

#include "PipeTools/PipeTools.h"

int ExecuteCreatePipeDialog(int argc, EntityParam* args, const kyrWorkID& object, void* extra);
// Whether the pipe's own Dn and wall (its parameters as they stand) make no pipe: a size it
// lacks, one that holds no number, or Dn and wall no pipe has. When they do not, a box names the
// size at fault, as every pipe function and dialog 1090 say it, and the answer is true.
bool SaidPipeSizesRefused(CManipulationTools& tools);
// Arguments: 1 the end (1 or 2), 2 its new point, 3 its new direction (into the pipe), 4 to
// 6 optional diameter, cone diameter and wall. 0 for a wrong count, an empty id, another
// end, a pipe without path or an end that is not connected; E_POINTER for no object; -1
// when the end cannot be moved, or an argument holds no value of its kind (message shown);
// the pipe's parameters' failure (sizes of no pipe named); else 1, the drawing rebuilt on the
// 2D drafting hosts (its failure passed on).
int ResetPipePathEnd(int argc, EntityParam* args, const kyrWorkID& object, void* extra);
// Arguments 1 (a point) and 2 (a vector) take the end point of the pipe's path and the
// direction from it into the pipe. 0 for a wrong argument count, an empty id or a pipe
// without path; E_POINTER when the id names no object; the engine's failure; else 1.
int GetPipeEnd(int argc, EntityParam* args, const kyrWorkID& object, void* extra);
// Four number arguments take the answers of the kit dialog 1103 (flags 0, no preset): 1 the
// dialog's end (IDOK 1, IDCANCEL 2); after OK 2 aggressive (1 or 0), 3 spherical head (1 or
// 0), 4 the second-end choice (0 ask, 1 the same kit, 2 none); after cancel -1 each. 0 for a
// wrong count or an empty id (nothing touched); else 1.
int ChooseICEquipmentKit(int argc, EntityParam* args, const kyrWorkID& object, void* extra);
// Registered on the 2D drafting hosts only. Draws the pipe afresh from its stored path,
// rebuilds the risers and saves the path: 1 when done, and at once on the 3D hosts (by
// what start-up was told); 0 for a pipe without path; E_POINTER for no object; the first
// failure of the engine, traced, after which nothing more is saved.
int UpdatePipeDraw(int argc, EntityParam* args, const kyrWorkID& object, void* extra);
// Arguments: 1 the grip index, 2 the move vector, 3 non-zero to keep the moved part lit.
// Moves the grip, redraws, rebuilds and saves the path: 1 when done or refused (nothing
// saved then), and at once on the 3D hosts; 0 for a wrong count, an empty id or a pipe
// without path; E_POINTER for no object; a failing engine call, traced.
int MovePipePathPoint(int argc, EntityParam* args, const kyrWorkID& object, void* extra);

// The path of the pipe with that id in world coordinates: its vertices (versions 1, 2, 4)
// or its arc records (version 3), and link entry 0 (the object at its start) when it has
// one. The outputs are emptied first. E_POINTER when there is no such object; 0 for a pipe
// without path data; a failing engine call is traced and its code returned; a stored path the
// store would not write is not read, and a box says why (LoadPath's judgement).
HRESULT FillPathFromEntity(const kyrWorkID& id, KyrArray<PathVertex>* vertices, KyrArray<PathArcVertex>* arcs,
                           kyrWorkID* startLink);

// A nipple at a pipe's end (point, direction into the pipe) connected to the pipe, and a
// sleeve nut connected to the nipple, both committed and flagged 0x1000. The first failing
// step is traced and answered; what was made before it stays.
HRESULT BuildNippleAndNut(IKyPartObject* pipe, IKyDbNode* nippleTemplate, IKyDbNode* nutTemplate,
                          const KyGePoint3d& point, const KyGeVector3d& direction, const EntityParamArray& params);
