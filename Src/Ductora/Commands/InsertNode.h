// The command "inshnode": inserts a node (a fitting) into a pipe. Not built yet: the
// handler writes a debug line saying so and does nothing else.
#pragma once

class KYRVariant;

void InsertNodeCommand(KYRVariant* pArg);
