#include "Commands/kyrCmd4Inv_Pipe.h"

#include "DuctoraModule.h"

kyrCmd4Inv_Pipe gPipe3DCommand;

HRESULT kyrCmd4Inv_Pipe::Run() { return DuctoraNotImplemented("the 3D pipe command"); }
