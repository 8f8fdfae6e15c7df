// The route module's script functions, called by the host's parser with its function
// signature: 0 when the call is not handled, 1 when done. Not built yet: each answers
// E_NOTIMPL.
#pragma once

#include <KyrGeometry.h>
#include <kyrWorkID.h>

int URP_ChangeParametersEx(int argc, EntityParam* args, const kyrWorkID& object, void* extra);
int URP_MakeParameters(int argc, EntityParam* args, const kyrWorkID& object, void* extra);
int URP_IsExternalCone(int argc, EntityParam* args, const kyrWorkID& object, void* extra);
int URP_ModifyRoute(int argc, EntityParam* args, const kyrWorkID& object, void* extra);
