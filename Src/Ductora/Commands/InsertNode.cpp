#include "Commands/InsertNode.h"

#include "DuctoraModule.h"

void InsertNodeCommand(KYRVariant*) { DuctoraNotImplemented("the command \"inshnode\""); }
