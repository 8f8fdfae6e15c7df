// The contract between the host and the plug-in lives in Include/.
#pragma once

#include <ISpcBase.h>
