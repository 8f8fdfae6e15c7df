// The tests' seam into the routing command: a test sets up or reads the command's state
// (kyrCmdPipingFields) directly, where the product reaches it only through the command's
// operations. Tests, fuzz targets and benchmarks only.
#pragma once

#include "RouteCmd/kyrCmdPiping.h"

#include <memory>

struct kyrCmdPipingTestAccess {
  static kyrCmdPipingFields& Of(kyrCmdPiping& command) { return command; }
  static const kyrCmdPipingFields& Of(const kyrCmdPiping& command) { return command; }
};

inline kyrCmdPipingFields& TestFields(kyrCmdPiping& command) { return kyrCmdPipingTestAccess::Of(command); }
inline kyrCmdPipingFields& TestFields(kyrCmdPiping* command) { return kyrCmdPipingTestAccess::Of(*command); }
inline const kyrCmdPipingFields& TestFields(const kyrCmdPiping& command) { return kyrCmdPipingTestAccess::Of(command); }
inline const kyrCmdPipingFields& TestFields(const kyrCmdPiping* command) {
  return kyrCmdPipingTestAccess::Of(*command);
}
inline kyrCmdPipingFields& TestFields(const std::unique_ptr<kyrCmdPiping>& command) {
  return kyrCmdPipingTestAccess::Of(*command);
}
