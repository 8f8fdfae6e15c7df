// The pipe script functions, called by the host's parser on pipe and fitting objects:
// (argument count, the arguments, which also take the answers, the object the script
// runs on, a further pointer of the host's). Not built yet: each answers E_NOTIMPL.
#pragma once

#include <KyrGeometry.h>
#include <kyrWorkID.h>

int ExecuteCreatePipeDialog(int argc, EntityParam* args, const kyrWorkID& object, void* extra);
int ResetPipePathEnd(int argc, EntityParam* args, const kyrWorkID& object, void* extra);
int GetPipeEnd(int argc, EntityParam* args, const kyrWorkID& object, void* extra);
int ChooseICEquipmentKit(int argc, EntityParam* args, const kyrWorkID& object, void* extra);
// Registered on the 2D drafting hosts only.
int UpdatePipeDraw(int argc, EntityParam* args, const kyrWorkID& object, void* extra);
int MovePipePathPoint(int argc, EntityParam* args, const kyrWorkID& object, void* extra);
