// The helpers in the routing command's own files (RouteCmd) reach the state of the command they
// are handed through PipingState; nothing outside RouteCmd includes this header.
#pragma once

#include "RouteCmd/kyrCmdPiping.h"

struct kyrCmdPipingInternal {
  static kyrCmdPipingFields& Of(kyrCmdPiping& command) { return command; }
};

inline kyrCmdPipingFields& PipingState(kyrCmdPiping& command) { return kyrCmdPipingInternal::Of(command); }
