#include "RouteDlg/PdmsImport.h"

#include "DuctoraModule.h"

void ImportPdmsTubes(KYRVariant*) { DuctoraNotImplemented("the command \"ImportPDMStubes\""); }
