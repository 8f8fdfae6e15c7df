#include "Commands/PipeScriptFunctions.h"

#include "DuctoraModule.h"

int ExecuteCreatePipeDialog(int, EntityParam*, const kyrWorkID&, void*) {
  return DuctoraNotImplemented("ExecuteCreatePipeDialog");
}

int ResetPipePathEnd(int, EntityParam*, const kyrWorkID&, void*) { return DuctoraNotImplemented("ResetPipePathEnd"); }

int GetPipeEnd(int, EntityParam*, const kyrWorkID&, void*) { return DuctoraNotImplemented("GetPipeEnd"); }

int ChooseICEquipmentKit(int, EntityParam*, const kyrWorkID&, void*) {
  return DuctoraNotImplemented("ChooseICEquipmentKit");
}

int UpdatePipeDraw(int, EntityParam*, const kyrWorkID&, void*) { return DuctoraNotImplemented("UpdatePipeDraw"); }

int MovePipePathPoint(int, EntityParam*, const kyrWorkID&, void*) { return DuctoraNotImplemented("MovePipePathPoint"); }
