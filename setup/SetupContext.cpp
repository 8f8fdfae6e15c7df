// The process-wide run record.
#include "SetupContext.h"

namespace {
SetupContext gContext;
} // namespace

SetupContext& GetSetupContext() { return gContext; }

void ResetSetupContext() { gContext = SetupContext{}; }
