#include "RouteTools/RouteScriptFunctions.h"

#include "DuctoraModule.h"

int URP_ChangeParametersEx(int, EntityParam*, const kyrWorkID&, void*) {
  return DuctoraNotImplemented("URP_ChangeParametersEx");
}

int URP_MakeParameters(int, EntityParam*, const kyrWorkID&, void*) {
  return DuctoraNotImplemented("URP_MakeParameters");
}

int URP_IsExternalCone(int, EntityParam*, const kyrWorkID&, void*) {
  return DuctoraNotImplemented("URP_IsExternalCone");
}

int URP_ModifyRoute(int, EntityParam*, const kyrWorkID&, void*) { return DuctoraNotImplemented("URP_ModifyRoute"); }
